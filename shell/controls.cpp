#include "shell/controls.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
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

// The relative luminance of an sRGB colour (0 for black, 1 for white).
double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor hoverCaptionColour(const QPalette& palette, QPalette::ColorGroup group)
{
    const QColor face = palette.color(group, QPalette::Button);
    const QColor start = palette.color(group, QPalette::Highlight).toRgb();
    // Towards black or white, whichever stands out more from the face: one of
    // them always reaches 4.5 (at least 4.58 against any colour).
    const QColor end =
        contrastRatio(Qt::black, face) >= contrastRatio(Qt::white, face) ? QColor(Qt::black) : QColor(Qt::white);
    constexpr int kSteps = 20;
    for (int step = 0; step <= kSteps; ++step) {
        const double t = static_cast<double>(step) / kSteps;
        const QColor mixed = QColor::fromRgbF(static_cast<float>(start.redF() + (end.redF() - start.redF()) * t),
                                              static_cast<float>(start.greenF() + (end.greenF() - start.greenF()) * t),
                                              static_cast<float>(start.blueF() + (end.blueF() - start.blueF()) * t));
        if (contrastRatio(mixed, face) >= kHoverCaptionContrast)
            return mixed;
    }
    return end;
}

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

void TFileListBox::contextMenuEvent(QContextMenuEvent* event)
{
    int row = -1;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(globalPos));
        row = under.isValid() ? under.row() : -1;
    } else if (const int selected = itemIndex(); selected >= 0) {
        // From the keyboard, the menu opens on the selected entry.
        globalPos = viewport()->mapToGlobal(visualItemRect(item(selected)).center());
    } else {
        globalPos = viewport()->mapToGlobal(QPoint(0, 0));
    }
    event->accept();
    emit menuRequested(globalPos, row);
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
    // The right button only asks for the context menu, which decides whether
    // the entry under the pointer is a new selection; left unhandled here, so
    // that the menu is asked for.
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    // Any other button selects; the first one pressed starts the gesture.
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

TStatusBar::TStatusBar(const std::vector<int>& panelWidths, QWidget* parent) : QFrame(parent), m_widths(panelWidths)
{
    for (std::size_t i = 0; i < panelWidths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
        label->setTextFormat(Qt::PlainText);
        m_panels.push_back(label);
    }
    placePanels();
}

void TStatusBar::placePanels()
{
    int left = 0;
    int growth = 0; // how far the panels placed so far reach past their widths
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        QLabel* label = m_panels[i];
        int width = m_widths[i];
        if (i + 1 < m_panels.size()) {
            // The text's own width, frame and indent included; never past the
            // bar's right edge.
            const int needed = label->text().isEmpty() ? 0 : label->sizeHint().width();
            if (needed > width)
                width = std::max(width, std::min(needed, this->width() - left));
            growth += width - m_widths[i];
        } else {
            width = std::max(0, width - growth);
        }
        label->setGeometry(left, 2, width, 17);
        left += width;
    }
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placePanels();
}

QString TStatusBar::panelText(int index) const
{
    return m_panels.at(static_cast<std::size_t>(index))->text();
}

void TStatusBar::setPanelText(int index, const QString& text)
{
    QLabel* label = m_panels.at(static_cast<std::size_t>(index));
    const QString before = label->text();
    label->setText(text);
    placePanels();
    // The first panel's message is the status bar's text to screen readers:
    // a new message is sent to them as that text replaced.
    if (index == 0 && before != text) {
        QAccessibleTextUpdateEvent update(this, 0, before, text);
        QAccessible::updateAccessibility(&update);
    }
}

} // namespace lexido
