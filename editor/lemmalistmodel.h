#pragma once

// A Qt list model over the editor's Lemma list. It holds no copy of the
// lemmata: each row is read from the list and converted from Windows-1252
// when a view asks for it, so a list of tens of thousands of lemmata costs
// the view only the rows it paints. Changes made through the model are
// announced row by row; a list replaced from outside is announced as a reset.

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <string_view>

namespace lexido {

class LemmaList;

class LemmaListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit LemmaListModel(LemmaList& lemmata, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The lemma at a row as the user reads it.
    QString displayText(std::size_t row) const;

    // The height every row asks for (0: the delegate's own).
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    // Inserts the lemma at its sorted place and returns that row. Throws
    // LemmaCapacityError, with nothing changed, when the list is full.
    std::size_t add(std::string_view lemma);

    // Removes the lemma at the row.
    void remove(std::size_t row);

    // Tells the views that the list was changed as a whole (set text, clear).
    void listReplaced();

private:
    LemmaList& m_lemmata;
    int m_rowHeight = 0;
};

} // namespace lexido
