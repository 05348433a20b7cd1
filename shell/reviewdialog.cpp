#include "shell/reviewdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "helpers/display.h"

namespace lexido {

namespace {

std::function<bool(ReviewDialog&)>& testAnswer()
{
    static std::function<bool(ReviewDialog&)> answer;
    return answer;
}

} // namespace

void setReviewAnswerForTesting(std::function<bool(ReviewDialog& dialog)> answer)
{
    testAnswer() = std::move(answer);
}

// ---- The words ----

ReviewWordsModel::ReviewWordsModel(std::vector<ReviewWord> words, QObject* parent)
    : QAbstractListModel(parent), m_words(std::move(words))
{
    m_shown.reserve(m_words.size());
    for (const ReviewWord& word : m_words) {
        m_shown.push_back(fromCp1252(word.word));
        m_tickedCount += word.ticked;
    }
}

int ReviewWordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_words.size());
}

QVariant ReviewWordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const ReviewWord& word = m_words[row];
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1 (%2)").arg(m_shown[row]).arg(word.count);
    case Qt::CheckStateRole:
        return word.ticked ? Qt::Checked : Qt::Unchecked;
    case WordRole:
        return m_shown[row];
    case CountRole:
        return static_cast<qulonglong>(word.count);
    case IgnoredRole:
        return word.ignored;
    default:
        return {};
    }
}

bool ReviewWordsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    setTicked({index.row()}, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ReviewWordsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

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
    invalidateRowsFilter();
}

void ReviewFilterModel::setShowIgnored(bool show)
{
    m_showIgnored = show;
    invalidateRowsFilter();
}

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
    m_filter->setSourceModel(m_model);

    auto* layout = new QVBoxLayout(this);
    auto* explanation =
        new QLabel(QStringLiteral("The ticked words will be added to %1. Unticked words are remembered and not "
                                  "offered again.")
                       .arg(dictionaryName),
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* filterRow = new QHBoxLayout;
    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter"));
    m_filterEdit->setClearButtonEnabled(true);
    filterRow->addWidget(m_filterEdit, 1);
    m_ignoredBox = new QCheckBox(QStringLiteral("Ignored words"), this);
    m_ignoredBox->setObjectName(QStringLiteral("IgnoredBox"));
    filterRow->addWidget(m_ignoredBox);
    layout->addLayout(filterRow);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("WordList"));
    m_list->setUniformItemSizes(true);
    m_list->setModel(m_filter);
    layout->addWidget(m_list, 1);

    auto* tickRow = new QHBoxLayout;
    auto* tickAllButton = new QPushButton(QStringLiteral("Tick all"), this);
    tickAllButton->setObjectName(QStringLiteral("TickAllButton"));
    auto* untickAllButton = new QPushButton(QStringLiteral("Untick all"), this);
    untickAllButton->setObjectName(QStringLiteral("UntickAllButton"));
    tickRow->addWidget(tickAllButton);
    tickRow->addWidget(untickAllButton);
    tickRow->addStretch(1);
    m_counts = new QLabel(this);
    tickRow->addWidget(m_counts);
    layout->addLayout(tickRow);

    auto* buttons = new QDialogButtonBox(this);
    m_addButton = buttons->addButton(QStringLiteral("Add ticked words"), QDialogButtonBox::AcceptRole);
    m_addButton->setObjectName(QStringLiteral("AddButton"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showCounts();
    resize(420, 520);
}

void ReviewDialog::tickAll()
{
    setTickedShown(true);
}

void ReviewDialog::untickAll()
{
    setTickedShown(false);
}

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
    m_counts->setText(QStringLiteral("%1 shown, %2 ticked").arg(m_filter->rowCount()).arg(m_model->tickedCount()));
}

std::vector<std::string> ReviewDialog::tickedWords() const
{
    std::vector<std::string> out;
    for (const ReviewWord& word : m_model->words())
        if (word.ticked)
            out.push_back(word.word);
    return out;
}

std::vector<std::string> ReviewDialog::newlyIgnoredWords() const
{
    std::vector<std::string> out;
    for (const ReviewWord& word : m_model->words())
        if (!word.ticked && !word.ignored)
            out.push_back(word.word);
    return out;
}

bool ReviewDialog::run()
{
    if (const auto& answer = testAnswer())
        return answer(*this);
    return exec() == QDialog::Accepted;
}

} // namespace lexido
