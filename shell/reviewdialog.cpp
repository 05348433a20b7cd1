/*
 * Shows the words a caller hands in, lets the user tick which to add, and reports the choice
 * afterwards. ReviewWordsModel owns the words and their tick count. ReviewFilterModel sits between
 * it and the list view and picks the rows shown, by text and by whether a word was ignored before.
 * The dialog wires the filter field, the ignored box and the tick buttons to those models, and
 * refreshes its counts through tickedCountChanged. Add first asks about hidden ticked words, then
 * calls the optional add handler, and only then accepts, after which the caller reads the three
 * word lists.
 */
#include "shell/reviewdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "helpers/display.h"
#include "platform/dialogs.h"

namespace lexido {

namespace {

// A function-local static, so the hook exists on first use and stays set for every later run()
// until it is replaced.
std::function<void(ReviewDialog&)>& testAnswer()
{
    static std::function<void(ReviewDialog&)> answer;
    return answer;
}

// For example, 1 gives "1 word", 3 gives "3 words" and 0 gives "0 words".
QString wordsText(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(count);
}

} // namespace

void setReviewAnswerForTesting(std::function<void(ReviewDialog& dialog)> answer)
{
    testAnswer() = std::move(answer);
}

// ---- The words ----

ReviewWordsModel::ReviewWordsModel(std::vector<ReviewWord> words, QObject* parent)
    : QAbstractListModel(parent), m_words(std::move(words))
{
    // One null QString per row, filled by shownWord on first use; shownWord indexes this without a
    // bounds check, so its size must match m_words.
    m_shown.resize(m_words.size());
    // The counts start from the incoming flags, so words that arrive already unticked are counted;
    // setTicked keeps m_tickedCount in step later, and m_ignoredCount never changes after this.
    for (const ReviewWord& word : m_words) {
        m_tickedCount += word.ticked;
        m_ignoredCount += word.ignored;
    }
}

int ReviewWordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_words.size());
}

QVariant ReviewWordsModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end are refused as well as invalid indexes.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const ReviewWord& word = m_words[row];
    switch (role) {
    case Qt::DisplayRole:
        // A word "cafe" with count 3 shows as "cafe (3)".
        return QStringLiteral("%1 (%2)").arg(shownWord(index.row())).arg(word.count);
    case Qt::CheckStateRole:
        return word.ticked ? Qt::Checked : Qt::Unchecked;
    case WordRole:
        return shownWord(index.row());
    case CountRole:
        // Held as qulonglong so the whole std::size_t value fits in the QVariant.
        return static_cast<qulonglong>(word.count);
    case IgnoredRole:
        return word.ignored;
    default:
        return {};
    }
}

// Const, yet it fills the mutable cache; a null string marks a row not yet converted, and row must
// already be in range.
const QString& ReviewWordsModel::shownWord(int row) const
{
    QString& shown = m_shown[static_cast<std::size_t>(row)];
    if (shown.isNull())
        shown = fromCp1252(m_words[static_cast<std::size_t>(row)].word);
    return shown;
}

bool ReviewWordsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any value but Qt::Checked unticks. Going through setTicked keeps the count and the signals
    // the same as for batch ticking.
    setTicked({index.row()}, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ReviewWordsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsUserCheckable lets the view toggle the box through setData with CheckStateRole; no
    // editable flag is set, so no other role is written.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

// Rows already in the wanted state are skipped, so the count moves only by real flips. One
// dataChanged spans the lowest to the highest flipped row: flipping rows {7, 2, 5} reports rows 2
// to 7 in a single signal.
void ReviewWordsModel::setTicked(const std::vector<int>& rows, bool ticked)
{
    int first = -1;
    int last = -1;
    for (const int row : rows) {
        ReviewWord& word = m_words[static_cast<std::size_t>(row)];
        if (word.ticked == ticked)
            continue;
        word.ticked = ticked;
        m_tickedCount = ticked ? m_tickedCount + 1 : m_tickedCount - 1;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    // Nothing flipped: no signals at all.
    if (first < 0)
        return;
    emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
    emit tickedCountChanged();
}

// ---- The filter ----

ReviewFilterModel::ReviewFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Ticking changes no row's place: nothing to filter again then.
    setDynamicSortFilter(false);
}

void ReviewFilterModel::setText(const QString& text)
{
    m_text = text;
    // Re-runs filterAcceptsRow on every source row, since dynamic filtering is off.
    invalidateRowsFilter();
}

void ReviewFilterModel::setShowIgnored(bool show)
{
    m_showIgnored = show;
    invalidateRowsFilter();
}

// Ignored rows are dropped first unless they are to be shown. The text then matches anywhere in
// the converted word, case ignored: "EA" keeps "bread". The cast relies on the dialog having made
// a ReviewWordsModel the source.
bool ReviewFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* words = static_cast<const ReviewWordsModel*>(sourceModel());
    if (!m_showIgnored && words->words()[static_cast<std::size_t>(sourceRow)].ignored)
        return false;
    return m_text.isEmpty() || words->shownWord(sourceRow).contains(m_text, Qt::CaseInsensitive);
}

// ---- The dialog ----

ReviewDialog::ReviewDialog(std::vector<ReviewWord> words, const QString& dictionaryName, QWidget* parent)
    : QDialog(parent), m_model(new ReviewWordsModel(std::move(words), this)), m_filter(new ReviewFilterModel(this))
{
    setObjectName(QStringLiteral("ReviewDialog"));
    setWindowTitle(QStringLiteral("Review new words - %1").arg(dictionaryName));
    // The view is given only the proxy, so its indexes are proxy indexes and must be mapped back
    // before the words are read.
    m_filter->setSourceModel(m_model);

    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(QStringLiteral("The ticked words will be added to %1. Unticked words are remembered and not "
                                  "offered again.")
                       .arg(dictionaryName),
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    // Shown only when the review finds nothing new.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("NoticeLabel"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    layout->addWidget(m_notice);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Part of a word"));
    m_filterEdit->setClearButtonEnabled(true);
    // Enter there only filters: it must not add the words it hides.
    m_filterEdit->installEventFilter(this);
    // The label's &F shortcut moves the focus to the field.
    filterLabel->setBuddy(m_filterEdit);
    m_filterEdit->setAccessibleName(QStringLiteral("Filter"));
    // The field's own button that empties it.
    for (QToolButton* clear : m_filterEdit->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("Clear filter"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterEdit, 1);
    m_ignoredBox = new QCheckBox(QStringLiteral("&Ignored words"), this);
    m_ignoredBox->setObjectName(QStringLiteral("IgnoredBox"));
    filterRow->addWidget(m_ignoredBox);
    layout->addLayout(filterRow);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("WordList"));
    m_list->setAccessibleName(QStringLiteral("New words"));
    // The view sizes every row from one row instead of measuring each, which keeps long lists
    // quick.
    m_list->setUniformItemSizes(true);
    m_list->setModel(m_filter);
    layout->addWidget(m_list, 1);

    auto* tickRow = new QHBoxLayout;
    auto* tickAllButton = new QPushButton(QStringLiteral("&Tick all"), this);
    tickAllButton->setObjectName(QStringLiteral("TickAllButton"));
    // Without auto-default, Enter pressed while this button has focus does not tick or untick
    // everything.
    tickAllButton->setAutoDefault(false);
    auto* untickAllButton = new QPushButton(QStringLiteral("&Untick all"), this);
    untickAllButton->setObjectName(QStringLiteral("UntickAllButton"));
    untickAllButton->setAutoDefault(false);
    tickRow->addWidget(tickAllButton);
    tickRow->addWidget(untickAllButton);
    tickRow->addStretch(1);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("CountsLabel"));
    tickRow->addWidget(m_counts);
    layout->addLayout(tickRow);

    auto* buttons = new QDialogButtonBox(this);
    // AcceptRole makes the box emit accepted, which goes to addTicked rather than straight to
    // accept.
    m_addButton = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("AddButton"));
    QPushButton* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton->setText(QStringLiteral("&Cancel"));
    layout->addWidget(buttons);

    // A new filter changes the shown count but not the ticked count; both are redrawn anyway.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter->setText(text);
        showCounts();
    });
    connect(m_ignoredBox, &QCheckBox::toggled, this, [this](bool show) {
        m_filter->setShowIgnored(show);
        showCounts();
    });
    connect(tickAllButton, &QPushButton::clicked, this, &ReviewDialog::tickAll);
    connect(untickAllButton, &QPushButton::clicked, this, &ReviewDialog::untickAll);
    connect(m_model, &ReviewWordsModel::tickedCountChanged, this, &ReviewDialog::showCounts);
    // Add may keep the dialog open; Cancel always closes it.
    connect(buttons, &QDialogButtonBox::accepted, this, &ReviewDialog::addTicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const std::size_t ignored = m_model->ignoredCount();
    // The notice appears only when there is at least one word and every word is ignored; an empty
    // list shows none.
    if (ignored > 0 && ignored == m_model->words().size()) {
        m_notice->setText(ignored == 1
                              ? QStringLiteral("Nothing new: the one word that %1 lacks was left out in an earlier "
                                               "review. It is shown below; tick it to add it.")
                                    .arg(dictionaryName)
                              : QStringLiteral("Nothing new: all %1 words that %2 lacks were left out in earlier "
                                               "reviews. They are shown below; tick the ones to add.")
                                    .arg(QString::number(ignored), dictionaryName));
        m_notice->show();
        // Must follow the connections above: the toggled signal turns on the filter's ignored
        // rows, without which the list would be empty.
        m_ignoredBox->setChecked(true);
    }
    // Sets the first counts and the Add label, for example "8 shown, 5 ticked" and "Add 5 words".
    showCounts();
    resize(420, 520);
}

bool ReviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // On to the words the filter left.
            m_list->setFocus(Qt::TabFocusReason);
            // The first shown row becomes current so the keyboard lands on a word; with no rows,
            // only the focus moves.
            if (!m_list->currentIndex().isValid() && m_filter->rowCount() > 0)
                m_list->setCurrentIndex(m_filter->index(0, 0));
            // The key is consumed, so neither the field nor the dialog reacts to it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReviewDialog::tickAll()
{
    setTickedShown(true);
}

void ReviewDialog::untickAll()
{
    setTickedShown(false);
}

// Maps each shown proxy row to its source row so only visible words change, and hidden ticked
// words keep their ticks. If a filter "ca" shows 2 of 10 words, Untick all touches those 2. A
// single setTicked call means one repaint and one count update.
void ReviewDialog::setTickedShown(bool ticked)
{
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(m_filter->rowCount()));
    for (int row = 0; row < m_filter->rowCount(); ++row)
        rows.push_back(m_filter->mapToSource(m_filter->index(row, 0)).row());
    m_model->setTicked(rows, ticked);
}

void ReviewDialog::showCounts()
{
    const std::size_t ticked = m_model->tickedCount();
    // The ticked count covers hidden words too, so "2 shown, 5 ticked" can appear.
    m_counts->setText(QStringLiteral("%1 shown, %2 ticked").arg(m_filter->rowCount()).arg(ticked));
    m_addButton->setText(QStringLiteral("&Add %1").arg(wordsText(ticked)));
}

// Returns the stored bytes in model order, not the converted text shown.
std::vector<std::string> ReviewDialog::tickedWords() const
{
    std::vector<std::string> out;
    for (const ReviewWord& word : m_model->words())
        if (word.ticked)
            out.push_back(word.word);
    return out;
}

// A word that was ignored before and is still unticked appears in none of the three lists.
std::vector<std::string> ReviewDialog::newlyIgnoredWords() const
{
    std::vector<std::string> out;
    for (const ReviewWord& word : m_model->words())
        if (!word.ticked && !word.ignored)
            out.push_back(word.word);
    return out;
}

std::vector<std::string> ReviewDialog::retickedWords() const
{
    std::vector<std::string> out;
    for (const ReviewWord& word : m_model->words())
        if (word.ticked && word.ignored)
            out.push_back(word.word);
    return out;
}

// Counts the ticked words among the shown rows and takes that from the total: with 5 ticked and 2
// of them shown, 3 are hidden. The shown ones are a subset of all ticked, so this cannot go below
// zero.
std::size_t ReviewDialog::hiddenTickedCount() const
{
    std::size_t shown = 0;
    for (int row = 0; row < m_filter->rowCount(); ++row)
        shown +=
            m_model->words()[static_cast<std::size_t>(m_filter->mapToSource(m_filter->index(row, 0)).row())].ticked;
    return m_model->tickedCount() - shown;
}

bool ReviewDialog::confirmHidden()
{
    const std::size_t hidden = hiddenTickedCount();
    if (hidden == 0)
        return true;
    const std::size_t ticked = m_model->tickedCount();
    QString text;
    // With 1 ticked and hidden: "The ticked word is hidden by the filter." and "Add 1 word
    // anyway?". With 2 of 5 hidden: "2 of the 5 ticked words are hidden by the filter." and "Add 5
    // words, the hidden ones too?".
    if (hidden == ticked)
        text = (ticked == 1 ? QStringLiteral("The ticked word is hidden by the filter.")
                            : QStringLiteral("All %1 ticked words are hidden by the filter.").arg(ticked)) +
               QStringLiteral("\nAdd %1 anyway?").arg(wordsText(ticked));
    else
        text = QStringLiteral("%1 of the %2 ticked words %3 hidden by the filter.\nAdd %4, the hidden %5 too?")
                   .arg(hidden)
                   .arg(ticked)
                   .arg(hidden == 1 ? QStringLiteral("is") : QStringLiteral("are"), wordsText(ticked),
                        hidden == 1 ? QStringLiteral("one") : QStringLiteral("ones"));
    // No is the default button, so Enter declines; any answer but Yes keeps the dialog open.
    return platform::MessageBox(this, text, windowTitle(),
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) ==
           platform::IDYES;
}

void ReviewDialog::addTicked()
{
    // Declining leaves the ticks and the filter as they were.
    if (!confirmHidden())
        return;
    // The handler runs while the dialog is still open so it can read the word lists. With no
    // handler set, Add accepts at once.
    if (m_addHandler && !m_addHandler(*this))
        return;
    accept();
}

bool ReviewDialog::run()
{
    // The hook is copied into the lambda, so replacing it meanwhile leaves this run alone. The
    // zero timer fires only once exec has begun its modal loop. If the hook leaves the dialog
    // open, reject ends exec with false.
    if (const auto& answer = testAnswer()) {
        QTimer::singleShot(0, this, [this, answer = answer] {
            answer(*this);
            if (isVisible())
                reject();
        });
    }
    // True only when addTicked reached accept().
    return exec() == QDialog::Accepted;
}

} // namespace lexido
