#include "shell/accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "shell/controls.h"

namespace lexido {
namespace {

class ApplicationAccessible : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return kAccessibleApplicationName;
        return QAccessibleApplication::text(t);
    }
};

// The status bar: its role, and the message of its first panel as its text,
// so that a change of the message reaches screen readers as a text change of
// the status bar. Its children are the panels that show a text, each a
// label.
class StatusBarAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusBarAccessible(TStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return message();
        return QAccessibleWidget::text(t);
    }

    // The text interface: read-only, without caret or selection.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return message().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(message().size()); }
    QRect characterRect(int offset) const override
    {
        const QString text = message();
        if (offset < 0 || offset >= text.size())
            return {};
        const QLabel* label = bar()->panel(0);
        const QFontMetrics metrics(label->font());
        const QRect contents = label->contentsRect();
        const int left = contents.left() + label->indent() + metrics.horizontalAdvance(text.left(offset));
        const QRect local(left, contents.top(), metrics.horizontalAdvance(text.at(offset)), contents.height());
        return QRect(label->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint&) const override { return -1; }

    // The children: the panels that show a text. An empty panel says
    // nothing; its text, once there, is read with the status bar's.
    int childCount() const override { return static_cast<int>(shownPanels().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QLabel*> panels = shownPanels();
        if (index < 0 || index >= static_cast<int>(panels.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(panels[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QLabel*> panels = shownPanels();
        const auto found = std::find(panels.begin(), panels.end(), child ? child->object() : nullptr);
        return found == panels.end() ? -1 : static_cast<int>(found - panels.begin());
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    TStatusBar* bar() const { return static_cast<TStatusBar*>(widget()); }
    QString message() const { return bar()->panelCount() > 0 ? bar()->panelText(0) : QString(); }
    std::vector<QLabel*> shownPanels() const
    {
        std::vector<QLabel*> panels;
        for (int i = 0; i < bar()->panelCount(); ++i)
            if (!bar()->panelText(i).isEmpty())
                panels.push_back(bar()->panel(i));
        return panels;
    }
};

QAccessibleInterface* interfaceFactory(const QString& className, QObject* object)
{
    if (object == QCoreApplication::instance())
        return new ApplicationAccessible;
    if (className == QLatin1String(TStatusBar::staticMetaObject.className()))
        return new StatusBarAccessible(static_cast<TStatusBar*>(object));
    // A plain frame (a bevel, a panel of controls), not a subclass.
    if (className == QLatin1String("QFrame") && object->metaObject() == &QFrame::staticMetaObject)
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    // The handles that resize (a splitter's, the file dialog's corner grip)
    // have no role a screen reader knows: shown as separators, passed over.
    if (className == QLatin1String("QSplitterHandle") || className == QLatin1String("QSizeGrip"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    // Asked for the base class: no interface was found for the object's own
    // class or the classes between.
    if (className == QLatin1String("QWidget")) {
        auto* widget = static_cast<QWidget*>(object);
        if (widget->isWindow() && widget->windowType() == Qt::Window)
            return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // The factory installed last is asked first: after the toolkit's own,
    // which the application object installs, so that ours decides for the
    // classes both know (QFrame).
    QAccessible::installFactory(interfaceFactory);
}

} // namespace lexido
