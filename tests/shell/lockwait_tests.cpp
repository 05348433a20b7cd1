// The windows while another program holds the folder's lock: the first
// status panel says what they wait for, and they keep painting meanwhile.

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "editor/lexidoedit.h"
#include "editor/lockholder.h"
#include "helpers/lockwait.h"
#include "shell/controls.h"
#include "shellfixture.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// Notes whether a label was painted while it showed a given text.
class PaintedWith : public QObject {
public:
    // Checks the first status panel of the main window and the editor while another program holds
    // the folder's lock. An OtherLockHolder keeps the lock on the fixture's folder while Import,
    // Merge, the editor's Save and Delete each run. PaintedWith is an event filter on the panel's
    // label: it records whether a paint event arrived while the label showed the waiting text,
    // which proves the text was painted during the wait and not only set. Each command must then
    // end with the text gone, a box that says the file is being written by another program, the
    // window enabled and no override cursor. A second test checks the wording for an import that
    // met the lock and the state it leaves behind.
    PaintedWith(QLabel* label, QString text) : m_label(label), m_text(std::move(text))
    {
        m_label->installEventFilter(this);
    }
    // Removes the filter, so the label never calls back into a destroyed object.
    ~PaintedWith() override { m_label->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a paint that happens while the label holds exactly the expected text counts; paints
        // before or after the wait leave the flag false.
        if (watched == m_label && event->type() == QEvent::Paint && m_label->text() == m_text)
            m_painted = true;
        // Returning false lets the label paint as usual.
        return false;
    }

private:
    QLabel* m_label;
    QString m_text;
    bool m_painted = false;
};

using LockWait = ShellTest;

TEST_F(LockWait, TheFirstPanelNamesTheDictionaryWaitedForAndIsPaintedDuringTheWait)
{
    struct Case {
        const char* command;
        std::function<void()> run;
    };
    // Each case runs one command against the held lock. Merge is given a file and the answer No to
    // its question, and Delete is given Yes so that it goes on to reach the lock.
    const std::vector<Case> cases = {
        {"Import",
         [this] {
             m_script->answerOpen(QString::fromStdString(file("words.txt")));
             m_form->ImportWordListClick();
         }},
        {"Merge",
         [this] {
             m_script->answerOpen(QString::fromStdString(file("words.txt")));
             m_script->answerBox(platform::IDNO);
             m_form->ExtendFileClick();
         }},
        {"the editor's Save", [this] { m_edit->SaveButtonClick(); }},
        {"Delete",
         [this] {
             m_script->answerBox(platform::IDYES);
             m_form->DeleteFileClick();
         }},
    };
    writeDictionary("Long name of a dictionary.OVD", {"apple"});
    writeFile(file("words.txt"), "pear\n");
    makeForm();
    clickEntry(QStringLiteral("Long name of a dictionary.OVD"));
    const QString waitText =
        QStringLiteral("Waiting for another program to finish writing Long name of a dictionary.OVD...");
    // Fixes the exact waiting text for this name, so the filter below compares against what the
    // form writes.
    ASSERT_EQ(lockWaitText(QStringLiteral("Long name of a dictionary.OVD")), waitText);
    const ShortLockWait shortWait;
    // The lock stays held for all the cases in the loop, and is released when the holder goes out
    // of scope at the end of the test.
    OtherLockHolder holder(m_dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Forgets the previous case's dialogs, so that boxes.back() belongs to this command.
        m_script->clear();
        // Resets the panel to "Ready", so the check after the run shows the waiting text left the
        // panel when the wait ended.
        m_form->setPanelText(0, QStringLiteral("Ready"));
        // A new filter for each case, so a paint recorded for one command cannot count for the
        // next.
        const PaintedWith painted(m_form->StatusBar1->panel(0), waitText);
        c.run();
        EXPECT_TRUE(painted.painted()) << "the text was shown and painted while the lock was held";
        EXPECT_NE(m_form->panelText(0), waitText) << "and went when the wait ended";
        const auto boxes = shown(ShownDialog::Kind::Box);
        ASSERT_FALSE(boxes.empty());
        EXPECT_TRUE(boxes.back().text.contains(QStringLiteral(" is being written by another program")))
            << boxes.back().text.toStdString();
        EXPECT_TRUE(m_form->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// An import that met the lock added its words to the list but wrote
// nothing: the message says where they are.
TEST_F(LockWait, AnImportThatMetTheLockSaysItsWordsAreInTheEditorUnsaved)
{
    writeDictionary("a.OVD", {"apple"});
    writeFile(file("words.txt"), "pear\nplum\n");
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    const ShortLockWait shortWait;
    OtherLockHolder holder(m_dir.path());
    m_script->clear();
    m_script->answerOpen(QString::fromStdString(file("words.txt")));
    m_form->ImportWordListClick();

    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromStdString(file("a.OVD")) +
                                 " is being written by another program; nothing was written.\n"
                                 "The imported words are in the editor, not saved yet.");
    // The imported words are merged sorted into the editor's list and marked unsaved, while the
    // file on disk still holds only "apple".
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"apple", "pear", "plum"}));
    EXPECT_TRUE(m_edit->unsavedChanges());
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"apple"});
}

} // namespace
} // namespace lexido::test
