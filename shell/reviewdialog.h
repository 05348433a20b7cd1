#pragma once

// The review of new words: the words a merge would add from a source, each
// with the number of source words that became it and a tick box. The ticked
// words are to be added; the unticked ones are remembered as ignored.
//
// The list is a model and a view (uniform rows, filtered through a proxy), so
// that it stays quick with tens of thousands of words.

#include <QAbstractListModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace lexido {

struct ReviewWord {
    std::string word; // Windows-1252
    std::size_t count = 0;
    bool ignored = false; // left out in an earlier review
    bool ticked = true;
};

// The words, one row each: shown as "word (count)", checkable.
class ReviewWordsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { WordRole = Qt::UserRole + 1, CountRole, IgnoredRole };

    explicit ReviewWordsModel(std::vector<ReviewWord> words, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<ReviewWord>& words() const { return m_words; }
    // The word of a row as shown, for the filter.
    const QString& shownWord(int row) const { return m_shown[static_cast<std::size_t>(row)]; }
    // Ticks or unticks the given rows at once.
    void setTicked(const std::vector<int>& rows, bool ticked);
    std::size_t tickedCount() const { return m_tickedCount; }

signals:
    void tickedCountChanged();

private:
    std::vector<ReviewWord> m_words;
    std::vector<QString> m_shown;
    std::size_t m_tickedCount = 0;
};

// The rows whose word holds the filter text (case ignored), the ignored
// words only while they are to be shown.
class ReviewFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ReviewFilterModel(QObject* parent = nullptr);
    void setText(const QString& text);
    void setShowIgnored(bool show);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
    bool m_showIgnored = false;
};

class ReviewDialog : public QDialog {
    Q_OBJECT

public:
    ReviewDialog(std::vector<ReviewWord> words, const QString& dictionaryName, QWidget* parent = nullptr);

    ReviewWordsModel& model() { return *m_model; }
    ReviewFilterModel& filter() { return *m_filter; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    QCheckBox* ignoredBox() const { return m_ignoredBox; }
    QListView* listView() const { return m_list; }
    QPushButton* addButton() const { return m_addButton; }

    // Tick or untick the rows the filter shows.
    void tickAll();
    void untickAll();

    // The ticked words, in list order.
    std::vector<std::string> tickedWords() const;
    // The unticked words that were not ignored before: the ones to remember.
    std::vector<std::string> newlyIgnoredWords() const;

    // Shows the dialog modally; true when the user chose to add.
    bool run();

private:
    void setTickedShown(bool ticked);
    void showCounts();

    ReviewWordsModel* m_model;
    ReviewFilterModel* m_filter;
    QLineEdit* m_filterEdit;
    QCheckBox* m_ignoredBox;
    QListView* m_list;
    QLabel* m_counts;
    QPushButton* m_addButton;
};

// Tests: answers the review in place of the user, who would see `dialog`; the
// answer is whether to add. An empty function restores the real dialog.
void setReviewAnswerForTesting(std::function<bool(ReviewDialog& dialog)> answer);

} // namespace lexido
