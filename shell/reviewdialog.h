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
    // The word of a row as shown, for the filter; converted when first asked
    // for, so that a long list shows without converting every word.
    const QString& shownWord(int row) const;
    // Ticks or unticks the given rows at once.
    void setTicked(const std::vector<int>& rows, bool ticked);
    std::size_t tickedCount() const { return m_tickedCount; }
    // The words left out in an earlier review.
    std::size_t ignoredCount() const { return m_ignoredCount; }

signals:
    void tickedCountChanged();

private:
    std::vector<ReviewWord> m_words;
    mutable std::vector<QString> m_shown; // null until converted
    std::size_t m_tickedCount = 0;
    std::size_t m_ignoredCount = 0;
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
    // What Add does with the ticked words while the dialog is still open:
    // true when the dialog may close, false to keep it open with its ticks
    // (the words could not go in; the handler has told the user why).
    using AddHandler = std::function<bool(ReviewDialog& dialog)>;

    // With nothing new (every word was left out before) the dialog says so
    // and shows the ignored words at once.
    ReviewDialog(std::vector<ReviewWord> words, const QString& dictionaryName, QWidget* parent = nullptr);
    void setAddHandler(AddHandler handler) { m_addHandler = std::move(handler); }

    ReviewWordsModel& model() { return *m_model; }
    ReviewFilterModel& filter() { return *m_filter; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    QCheckBox* ignoredBox() const { return m_ignoredBox; }
    QListView* listView() const { return m_list; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* noticeLabel() const { return m_notice; }
    QLabel* countsLabel() const { return m_counts; }

    // Tick or untick the rows the filter shows.
    void tickAll();
    void untickAll();

    // The ticked words, in list order.
    std::vector<std::string> tickedWords() const;
    // The unticked words that were not ignored before: the ones to remember.
    std::vector<std::string> newlyIgnoredWords() const;
    // The ticked words that were ignored before: the ones to forget.
    std::vector<std::string> retickedWords() const;
    // The ticked words that the filter hides.
    std::size_t hiddenTickedCount() const;

    // What the Add button does: asks first when ticked words are hidden,
    // then hands the words to the add handler.
    void addTicked();

    // Shows the dialog modally; true when the user chose to add.
    bool run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTickedShown(bool ticked);
    void showCounts();
    bool confirmHidden();

    ReviewWordsModel* m_model;
    ReviewFilterModel* m_filter;
    QLineEdit* m_filterEdit;
    QCheckBox* m_ignoredBox;
    QListView* m_list;
    QLabel* m_counts;
    QLabel* m_notice;
    QPushButton* m_addButton;
    AddHandler m_addHandler;
};

// Tests: acts in place of the user on the dialog, shown modally, from inside
// its loop (clicks, keys, ticks); a dialog still open when it returns is
// cancelled. An empty function restores the user.
void setReviewAnswerForTesting(std::function<void(ReviewDialog& dialog)> answer);

} // namespace lexido
