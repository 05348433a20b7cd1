// The file list's context menu, and Import of another tool's word list.

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "editor/lexidoedit.h"
#include "shellfixture.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

QAction* menuAction(TForm1& form, const char* name)
{
    for (QAction* action : form.fileMenu()->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

using FileMenu = ShellTest;

TEST_F(FileMenu, OffersImportAndReviewOnTheSelectedDictionaryOnly)
{
    writeDictionary("a.OVD", {"apple"});
    makeForm();
    m_form->showFileMenu(QPoint(0, 0));
    for (const char* name : {"ImportWordList", "ReviewNewWords"}) {
        ASSERT_NE(menuAction(*m_form, name), nullptr) << name;
        EXPECT_FALSE(menuAction(*m_form, name)->isEnabled()) << name << " with nothing selected";
    }
    m_form->fileMenu()->hide();
    clickEntry(QStringLiteral("a.OVD"));
    m_form->showFileMenu(QPoint(0, 0));
    EXPECT_TRUE(menuAction(*m_form, "ImportWordList")->isEnabled());
    EXPECT_TRUE(menuAction(*m_form, "ReviewNewWords")->isEnabled());
    EXPECT_EQ(menuAction(*m_form, "ImportWordList")->text(), QStringLiteral("Import word list..."));
    EXPECT_EQ(menuAction(*m_form, "ReviewNewWords")->text(), QStringLiteral("Review new words..."));
    m_form->fileMenu()->hide();
}

TEST_F(FileMenu, TheRightButtonLoadsTheEntryUnderThePointerFirst)
{
    writeDictionary("a.OVD", {"apple"});
    writeDictionary("b.OVD", {"beta", "gamma"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    const QRect entry = m_form->FileListBox1->visualItemRect(m_form->FileListBox1->item(1));
    emit m_form->FileListBox1->customContextMenuRequested(entry.center());
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 1);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_TRUE(m_form->fileMenu()->isVisible());
    m_form->fileMenu()->hide();
}

TEST_F(FileMenu, ImportAddsEveryEntryAsItIsToTheListAndTheFile)
{
    writeDictionary("a.OVD", {"apple"});
    // A LibreOffice user dictionary: its header is no word, its entries stay as they are.
    writeFile(file("user.dic"), "OOoUserDict1\nlang: <none>\ntype: positive\n---\nRoma\ne-mail\nMP3\napple\n\x01x\n");
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    m_script->answerOpen(QString::fromStdString(file("user.dic")));
    m_form->ImportWordListClick();

    const std::vector<std::string> expected = {"apple", "e-mail", "MP3", "Roma"};
    EXPECT_EQ(lemmataOfFile("a.OVD"), expected);
    EXPECT_EQ(lemmata(), expected) << "the written result stays in the list";
    const auto messages = shown(ShownDialog::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].text.startsWith(QStringLiteral("Imported 3 lemmata (1 already present, 1 refused)\nline 9: ")))
        << messages[0].text.toStdString();
    // Its own chooser: Merge's keeps its memory.
    EXPECT_TRUE(m_form->OpenDialog1.fileName.isEmpty());
}

TEST_F(FileMenu, ImportIsRefusedUntilTheDictionaryIsLoadedWhole)
{
    writeDictionary("a.OVD", {"apple"});
    makeForm();
    selectWithoutLoading(QStringLiteral("a.OVD"));
    m_form->ImportWordListClick();
    EXPECT_EQ(shown(ShownDialog::Kind::Open).size(), 0u);
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"apple"});
}

} // namespace
} // namespace lexido::test
