#include "shell/controls.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

#include "base/fileio.h"
#include "helpers/display.h"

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

TBitBtn::TBitBtn(const QIcon& glyph, const QString& caption, QWidget* parent) : QPushButton(glyph, caption, parent)
{
    setIconSize(QSize(kGlyphSize, kGlyphSize));
}

TBitBtn::ContentLayout TBitBtn::contentLayout() const
{
    const QRect glyph(kGlyphMargin, (height() - kGlyphSize) / 2, kGlyphSize, kGlyphSize);
    const QFontMetrics metrics = fontMetrics();
    const QSize captionSize = metrics.size(Qt::TextShowMnemonic, text());
    const QRect caption(glyph.right() + 1 + kGlyphSpacing, (height() - captionSize.height()) / 2, captionSize.width(),
                        captionSize.height());
    return {glyph, caption};
}

void TBitBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The bevel as the style draws it for this state (pressed, default,
    // hovered...), without the style's own centred icon and text.
    QStyleOptionButton bevel = option;
    bevel.text.clear();
    bevel.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &bevel, &painter, this);

    // The contents move with the pressed bevel as the style shifts them.
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const QPoint shift = pressed ? QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this))
                                 : QPoint();
    const ContentLayout layout = contentLayout();
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap glyph = icon().pixmap(QSize(kGlyphSize, kGlyphSize), devicePixelRatio(), mode);
    style()->drawItemPixmap(&painter, layout.glyph.translated(shift), Qt::AlignCenter, glyph);
    // The caption from 1 pixel after the glyph to the right edge, centred
    // vertically, in the palette's ButtonText colour (the disabled group's
    // when disabled).
    const QRect captionArea(layout.caption.left(), 0, width() - layout.caption.left(), height());
    style()->drawItemText(&painter, captionArea.translated(shift),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.palette, isEnabled(), text(),
                          QPalette::ButtonText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        const int byText = QString::compare(displayPath(a), displayPath(b), Qt::CaseInsensitive);
        return byText != 0 ? byText < 0 : a < b;
    });
    return names;
}

void TFileListBox::refresh()
{
    clear();
    for (const std::string& name : listDictionaryFiles(m_directory)) {
        auto* item = new QListWidgetItem(displayPath(name), this);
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

void TFileListBox::mousePressEvent(QMouseEvent* event)
{
    // Any button selects; the first one pressed starts the gesture.
    if (!m_selectedAtPress)
        m_selectedAtPress = itemIndex();
    QListWidget::mousePressEvent(event);
}

void TFileListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The press may have selected one entry and a drag another: what counts
    // is the selection when the button comes up. A click on an entry counts
    // even when it was selected already.
    const QPersistentModelIndex released = indexAt(event->position().toPoint());
    QListWidget::mouseReleaseEvent(event);
    if (!m_selectedAtPress || event->buttons() != Qt::NoButton)
        return;
    const int before = *std::exchange(m_selectedAtPress, std::nullopt);
    const int after = itemIndex();
    if (after < 0)
        return;
    const bool releasedOnSelection = released.isValid() && released.row() == after;
    if (after != before || releasedOnSelection)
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
