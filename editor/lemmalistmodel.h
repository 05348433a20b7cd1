#pragma once

// A Qt list model over the dictionary document's Lemma list. It holds no copy
// of the lemmata: each row is read from the list and converted from
// Windows-1252 when a view asks for it, so a list of tens of thousands of
// lemmata costs the view only the rows it paints. It observes the document:
// insertions and removals are announced row by row, a list replaced as a
// whole (load, create, merge) as a reset.

#include <QAbstractListModel>
#include <QString>

#include <cstddef>

#include "operations/dictionary.h"

namespace lexido {

class LemmaListModel : public QAbstractListModel, private DictionaryObserver {
    Q_OBJECT

public:
    explicit LemmaListModel(Dictionary& dictionary, QObject* parent = nullptr);
    ~LemmaListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The lemma at a row as the user reads it.
    QString displayText(std::size_t row) const;

    // The height every row asks for (0: the delegate's own).
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

private:
    void lemmaAboutToBeInserted(std::size_t index) override;
    void lemmaInserted(std::size_t index) override;
    void lemmaAboutToBeRemoved(std::size_t index) override;
    void lemmaRemoved(std::size_t index) override;
    void lemmataAboutToBeReplaced() override;
    void lemmataReplaced() override;

    Dictionary& m_dictionary;
    const LemmaList& m_lemmata;
    int m_rowHeight = 0;
};

} // namespace lexido
