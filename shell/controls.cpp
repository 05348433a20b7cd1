#include "shell/controls.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "base/fileio.h"

namespace lexido {
namespace {

constexpr int kItemHeight = 13;
constexpr int kNameRole = Qt::UserRole + 1;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

bool matchesDictionaryMask(const std::string& name)
{
    // "*.OVD": anything followed by ".OVD", the letters in any case.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".ovd") == 0;
}

} // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { emit userSelected(); });
}

std::vector<std::string> TFileListBox::listDictionaryFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !matchesDictionaryMask(name))
            continue;
        struct stat st;
        if (stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int byText =
            QString::compare(QFile::decodeName(a.c_str()), QFile::decodeName(b.c_str()), Qt::CaseInsensitive);
        return byText != 0 ? byText < 0 : a < b;
    });
    return names;
}

void TFileListBox::refresh()
{
    clear();
    for (const std::string& name : listDictionaryFiles(m_directory)) {
        auto* item = new QListWidgetItem(QFile::decodeName(name.c_str()), this);
        item->setData(kNameRole, QByteArray::fromStdString(name));
    }
    setCurrentRow(-1);
    clearSelection();
    if (!m_directory.empty())
        setCurrentFolder(m_directory);
}

int TFileListBox::itemIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TFileListBox::setItemIndex(int index)
{
    const QSignalBlocker blocker(this);
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    viewport()->update();
}

std::string TFileListBox::fileName(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(kNameRole).toByteArray().toStdString() : std::string();
}

QString TFileListBox::displayName(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = itemIndex();
    QListWidget::keyPressEvent(event);
    const int after = itemIndex();
    if (after != before && after >= 0)
        emit userSelected();
}

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, QWidget* parent) : QFrame(parent)
{
    int left = 0;
    for (const int width : panelWidths) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(left, 2, width, 17);
        left += width;
        m_panels.push_back(label);
    }
}

QString TStatusBar::panelText(int index) const
{
    return m_panels.at(static_cast<std::size_t>(index))->text();
}

void TStatusBar::setPanelText(int index, const QString& text)
{
    m_panels.at(static_cast<std::size_t>(index))->setText(text);
}

} // namespace lexido
