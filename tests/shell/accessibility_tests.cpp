// What screen readers are told about the main window and the editor, read
// in the process through the toolkit's accessibility interfaces (the same
// that the accessibility bus serves; accessibility-test.sh reads them over
// the bus): names, roles, descriptions, the status bar's text.

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include "editor/lexidoedit.h"
#include "shell/accessibility.h"
#include "shell/controls.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

class Accessibility : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installAccessibleInterfaces();
    }
};

TEST_F(Accessibility, EveryControlOfTheMainWindowHasItsNameAndRole)
{
    makeForm();
    struct Case {
        QObject* object;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {m_form.get(), QAccessible::Window, QStringLiteral("Orvel Dictionary Manager 1.9 r1")},
        {m_form->FileListBox1, QAccessible::List, QStringLiteral("Dictionaries")},
        {m_form->ProgressBar1, QAccessible::ProgressBar, QStringLiteral("Progress")},
        {m_form->StatusBar1, QAccessible::StatusBar, QStringLiteral("Status")},
        {m_form->Bevel1, QAccessible::Pane, QString()},
        {m_edit->ListBox1, QAccessible::List, QStringLiteral("Lemmata")},
        {m_edit, QAccessible::Dialog, QStringLiteral("LexidoEdit")},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* iface = accessible(c.object);
        ASSERT_NE(iface, nullptr) << c.object->objectName().toStdString();
        EXPECT_EQ(iface->role(), c.role) << c.object->objectName().toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.object->objectName().toStdString();
    }
}

TEST_F(Accessibility, TheButtonsHintsAreTheirDescriptionsAndTheirCaptionsStay)
{
    makeForm();
    struct Case {
        QPushButton* button;
        QString caption;
        QString hint;
    };
    const Case cases[] = {
        {m_form->NewFile, QStringLiteral("Create &new"), QStringLiteral("Creates a blank dictionary")},
        {m_form->EditFile, QStringLiteral("&Edit"), QStringLiteral("Manually add, modify and delete lemmas")},
        {m_form->HelpBtn, QStringLiteral("&Help"), QStringLiteral("Yeah, help!")},
        {m_form->SplitFile, QStringLiteral("&Split a file"), QStringLiteral("...leaving the original file untouched")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(accessible(c.button)->text(QAccessible::Description), c.hint);
        EXPECT_EQ(hintOf(c.button), c.hint);
    }
}

TEST_F(Accessibility, TheApplicationIsAnnouncedAsLexidoWhateverTheToolkitCallsIt)
{
    const QString toolkitName = QCoreApplication::applicationName();
    ASSERT_NE(toolkitName, QStringLiteral("Lexido"));
    QAccessibleInterface* application = accessible(qApp);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->role(), QAccessible::Application);
    EXPECT_EQ(application->text(QAccessible::Name), QStringLiteral("Lexido"));
    // The toolkit's own name, which the window titles rely on, is left alone.
    EXPECT_EQ(QCoreApplication::applicationName(), toolkitName);
}

TEST_F(Accessibility, TheStatusMessageIsTheStatusBarsTextAndOnlyPanelsWithATextAreRead)
{
    writeDictionary("Four.OVD", {"alpha", "beta", "gamma", "delta"});
    makeForm();
    QAccessibleInterface* bar = accessible(m_form->StatusBar1);
    ASSERT_NE(bar->textInterface(), nullptr);
    EXPECT_EQ(bar->textInterface()->text(0, bar->textInterface()->characterCount()), QStringLiteral("Ready"));
    // The empty hint panel is left out; the message panel is a label.
    ASSERT_EQ(bar->childCount(), 1);
    EXPECT_EQ(bar->child(0)->text(QAccessible::Name), QStringLiteral("Ready"));

    // The update of that text reaches the bus only while a screen reader
    // listens, which accessibility-test.sh checks.
    clickEntry(QStringLiteral("Four.OVD"));
    EXPECT_EQ(bar->textInterface()->text(0, bar->textInterface()->characterCount()), QStringLiteral("4 lemmata."));
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Status"));

    // The hint panel, once it shows a text, is read too.
    m_form->setPanelText(1, QStringLiteral("Yeah, help!"));
    ASSERT_EQ(bar->childCount(), 2);
    EXPECT_EQ(bar->child(1)->text(QAccessible::Name), QStringLiteral("Yeah, help!"));
    EXPECT_EQ(bar->indexOfChild(bar->child(1)), 1);
}

} // namespace
} // namespace lexido::test
