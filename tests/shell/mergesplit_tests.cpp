// The Merge and Split buttons.

#include <QApplication>
#include <QCursor>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "../editor/lockholder.h"
#include "base/fileio.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "shell/controls.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// Turns the platform's text for an errno value into a QString from the local 8-bit encoding, so
// that it compares equal to the text that the error boxes show.
QString systemText(int error)
{
    return QString::fromLocal8Bit(systemErrorText(error));
}

// Takes the list by value and returns it sorted, for comparisons where only which words are
// present matters and not their order.
std::vector<std::string> sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

// Records the first status panel's texts and the window's enabled state each
// time messages pass inside a command.
class PassWatcher {
public:
    // A zero-interval timer fires each time the event loop processes events. The tests call the
    // click handlers directly, so samples are taken only while the command itself lets messages
    // pass. The form must outlive the watcher, because the lambda reads it through the stored
    // reference.
    explicit PassWatcher(TForm1& form) : m_form(form)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const QString text = m_form.panelText(0);
            // Only a change of text is appended, so a panel that keeps one text across many passes
            // gives one entry.
            if (m_texts.isEmpty() || m_texts.last() != text)
                m_texts << text;
            if (!m_form.isEnabled())
                m_sawDisabled = true;
            // There may be no override cursor at all, so it is checked for null before its shape
            // is read.
            if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
                m_sawHourglass = true;
        });
        m_timer.start();
    }
    const QStringList& texts() const { return m_texts; }
    bool sawDisabled() const { return m_sawDisabled; }
    bool sawHourglass() const { return m_sawHourglass; }

private:
    TForm1& m_form;
    // Owned by the watcher, so the timer stops firing when the watcher is destroyed at the end of
    // the test.
    QTimer m_timer;
    QStringList m_texts;
    bool m_sawDisabled = false;
    bool m_sawHourglass = false;
};

class MergeCommand : public ShellTest {
protected:
    // target.OVD selected and loaded.
    void loadTarget(const std::vector<std::string>& lemmata)
    {
        writeDictionary("target.OVD", lemmata);
        makeForm();
        clickEntry("target.OVD");
        ASSERT_TRUE(m_edit->loadedWhole());
        // Forgets the dialogs and answers from loading, so shown() and messages() then hold only
        // what the command under test produced.
        m_script->clear();
    }

    // Queues the answers before the click. They are used in order: first the file chosen in the
    // open dialog, then Yes (ignore proper nouns) or No for the question that follows.
    void merge(const std::string& sourcePath, bool ignoreProperNouns)
    {
        m_script->answerOpen(QString::fromStdString(sourcePath));
        m_script->answerBox(ignoreProperNouns ? platform::IDYES : platform::IDNO);
        m_form->ExtendFileClick();
    }

    // Every way out of a command, whether success, refusal or error, must reset the progress bar
    // to 0, remove the wait cursor and enable the window again.
    void expectClosedCleanly()
    {
        EXPECT_EQ(m_form->ProgressBar1->value(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(m_form->isEnabled());
    }
};

// Text in UTF-8, as a user's text file usually is.
const char* const kNounSource = "Roma L'acqua \xC3\x89lan roma\ndell'isola 'tis \xC3\xA8ra x \xC3\xA8 mcDonald\n";

// added holds the words expected after the merge, besides the "zebra" the target already had.
struct FilterCase {
    bool ignoreProperNouns;
    std::vector<std::string> added;
};

TEST_F(MergeCommand, AddsTheLoweredWordsOfATextSourceWithOrWithoutProperNouns)
{
    // With the filter on, "Roma", "L'acqua" and the other words that begin with an uppercase
    // letter are dropped. "roma" still comes in from its lowercase occurrence, and "mcDonald" is
    // kept and lowered because it begins in lowercase. The single-letter "x" is in neither list.
    const FilterCase cases[] = {
        {true, {"roma", "dell'isola", "'tis", "\xE8ra", "mcdonald"}},
        {false, {"roma", "l'acqua", "\xE9lan", "dell'isola", "'tis", "\xE8ra", "mcdonald"}},
    };
    writeFile(file("source.txt"), kNounSource);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.ignoreProperNouns ? "filter on" : "filter off");
        loadTarget({"zebra"});
        merge(file("source.txt"), c.ignoreProperNouns);

        std::vector<std::string> expected = c.added;
        expected.push_back("zebra");
        // The lists are sorted before comparing, so only the set of words is checked and not the
        // order in which they are stored.
        EXPECT_EQ(sorted(lemmata()), sorted(expected));
        // The file on disk must equal the list in memory, which shows that the merge also saved.
        EXPECT_EQ(lemmataOfFile("target.OVD"), lemmata());
        // The count includes the word that was already there. With the filter on, 5 added plus
        // "zebra" gives "New size is 6 words".
        EXPECT_EQ(m_form->panelText(0), QStringLiteral("New size is %1 words").arg(expected.size()));
        EXPECT_TRUE(messages().isEmpty());
        expectClosedCleanly();
        // Destroys the form, so that the next case's loadTarget builds a fresh one.
        m_form.reset();
    }
}

TEST_F(MergeCommand, ShowsTheDialogThenAsksAboutProperNouns)
{
    writeFile(file("source.txt"), "word\n");
    loadTarget({});
    merge(file("source.txt"), false);
    // Exactly two dialogs in this order: the source chooser, then the proper-noun question.
    ASSERT_EQ(m_script->shown().size(), 2u);
    const ShownDialog& open = m_script->shown()[0];
    EXPECT_EQ(open.kind, ShownDialog::Kind::Open);
    EXPECT_EQ(open.caption, "Merge - Please choose a file");
    EXPECT_EQ(open.filters, QStringList({"Text Files (*.TXT)", "Orvel Dictionaries (*.OVD)"}));
    const ShownDialog& question = m_script->shown()[1];
    EXPECT_EQ(question.kind, ShownDialog::Kind::Box);
    EXPECT_EQ(question.text, "Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?");
    EXPECT_EQ(question.buttons, platform::DialogButtons::YesNo);
}

TEST_F(MergeCommand, AWordEqualButForCaseKeepsTheExistingLemma)
{
    // "roma" and "ROMA" match "Roma" without regard to case, so none of them is added and the
    // stored spelling stays as it was.
    writeFile(file("source.txt"), "roma roma ROMA\n");
    loadTarget({"Roma"});
    merge(file("source.txt"), false);
    EXPECT_EQ(lemmata(), std::vector<std::string>{"Roma"});
    EXPECT_EQ(m_form->panelText(0), "New size is 1 words");
}

TEST_F(MergeCommand, TakesTheWordsOfAnotherDictionary)
{
    // A dictionary source gives its words lowered ("Delta" becomes "delta"), and the single-letter
    // "x" is not taken.
    writeDictionary("other.OVD", {"Delta", "echo", "x"});
    loadTarget({"alpha"});
    merge(file("other.OVD"), false);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"alpha", "delta", "echo"}));
    EXPECT_EQ(lemmataOfFile("target.OVD"), lemmata());
}

TEST_F(MergeCommand, AnEmptySourceKeepsTheProgressBarAtZeroAndRewritesTheFile)
{
    writeFile(file("empty.txt"), "");
    loadTarget({"b", "a"});
    merge(file("empty.txt"), false);
    // A QProgressBar whose maximum and minimum are both 0 shows a busy indicator instead of
    // progress, so an empty source must still give a maximum of 1 or more.
    EXPECT_GE(m_form->ProgressBar1->maximum(), 1) << "never the busy indicator";
    EXPECT_EQ(m_form->panelText(0), "New size is 2 words");
    // The file is written again even with nothing added, and it now reads back in sorted order
    // ("a", "b") although it was written as "b", "a".
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"a", "b"}));
    expectClosedCleanly();
}

TEST_F(MergeCommand, ABadDictionarySourceChangesNothing)
{
    // The .text extension makes the command treat the file as a dictionary, and plain text does
    // not parse as one.
    writeFile(file("words.text"), "plain text under another extension\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    merge(file("words.text"), false);
    EXPECT_EQ(messages(), QStringList({kNotValidMessage}));
    EXPECT_EQ(m_form->panelText(0), "Bad source file");
    EXPECT_EQ(lemmata(), std::vector<std::string>{"alpha"});
    // The target file must be identical byte for byte, not merely hold the same words.
    EXPECT_EQ(readFile(file("target.OVD")), before);
    expectClosedCleanly();
}

TEST_F(MergeCommand, AnUnreadableTextSourceShowsTheSystemsText)
{
    loadTarget({"alpha"});
    // gone.txt is never written, so opening it fails with ENOENT. The error box carries the path
    // as its caption and the system's text as its message.
    merge(file("gone.txt"), false);
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 2u); // the question, then the error
    EXPECT_EQ(boxes[1].caption, QString::fromStdString(file("gone.txt")));
    EXPECT_EQ(boxes[1].text, systemText(ENOENT));
    EXPECT_EQ(m_form->panelText(0), "Cannot load file");
    EXPECT_EQ(lemmata(), std::vector<std::string>{"alpha"});
    expectClosedCleanly();
}

TEST_F(MergeCommand, NeedsASelectionAndOpensNoDialogWithout)
{
    // No dictionary has been clicked, so the command stops at its first check, before any dialog.
    makeForm();
    m_form->ExtendFileClick();
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));
    EXPECT_TRUE(shown(ShownDialog::Kind::Open).empty());
    expectClosedCleanly();
}

TEST_F(MergeCommand, RefusesADictionaryThatDidNotLoadWhole)
{
    writeDictionary("good.OVD", {"kept"});
    writeFile(file("bad.OVD"), "garbage");
    writeFile(file("source.txt"), "word\n");
    makeForm();
    clickEntry("good.OVD");
    // The second click makes bad.OVD the selection. Because it did not load whole, the merge must
    // refuse it and leave its bytes untouched.
    clickEntry("bad.OVD");
    m_script->clear();
    m_form->ExtendFileClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("\"bad.OVD\" has not been loaded whole")) << messages()[0].toStdString();
    EXPECT_TRUE(shown(ShownDialog::Kind::Open).empty());
    EXPECT_EQ(readFile(file("bad.OVD")), "garbage");
}

TEST_F(MergeCommand, CancellingTheDialogChangesNothing)
{
    loadTarget({"alpha"});
    // std::nullopt stands for the user cancelling the open dialog.
    m_script->answerOpen(std::nullopt);
    m_form->ExtendFileClick();
    EXPECT_EQ(m_script->shown().size(), 1u) << "no question after a cancelled dialog";
    // The panel keeps the count it showed after loading, which shows that the command stopped
    // before it changed anything.
    EXPECT_EQ(m_form->panelText(0), "1 lemmata.");
    expectClosedCleanly();
}

TEST_F(MergeCommand, DisablesTheWindowWhileMessagesPass)
{
    writeFile(file("source.txt"), "word\n");
    loadTarget({});
    // The watcher is created after loading, so it records only the passes made during the merge.
    PassWatcher watcher(*m_form);
    merge(file("source.txt"), false);
    ASSERT_FALSE(watcher.texts().isEmpty());
    EXPECT_EQ(watcher.texts().first(), "Loading. Please wait...");
    EXPECT_TRUE(watcher.sawDisabled());
    EXPECT_TRUE(watcher.sawHourglass());
    expectClosedCleanly();
}

// Distinct words enough for a text longer than a dictionary can hold.
std::string manyWords(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string word = "qq";
        for (int n = i, k = 0; k < 4; ++k, n /= 26)
            word += static_cast<char>('a' + n % 26);
        text += word;
        text += (i % 100 == 99) ? '\n' : ' ';
    }
    return text;
}

TEST_F(MergeCommand, RefusesAResultTheFormatCannotHold)
{
    // Each six-letter word takes 8 characters as a dictionary line with its two-character line
    // end, so 70,000 words need 560,000 characters, more than the test expects the format to hold.
    writeFile(file("huge.txt"), manyWords(70000)); // 70000 x 8 characters
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    merge(file("huge.txt"), false);
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 2u);
    // The second box follows the proper-noun question and explains why nothing was merged.
    EXPECT_TRUE(boxes[1].text.startsWith("Nothing was merged into \"target.OVD\"")) << boxes[1].text.toStdString();
    EXPECT_EQ(m_form->panelText(0), "Not merged");
    EXPECT_EQ(lemmata(), std::vector<std::string>{"alpha"});
    EXPECT_EQ(readFile(file("target.OVD")), before);
    expectClosedCleanly();
}

TEST_F(MergeCommand, RefusesMoreLemmataThanTheListTakes)
{
    writeFile(file("source.txt"), "one two three four\n");
    loadTarget({"alpha"});
    // With a capacity of 3, "alpha" plus four new words would make 5 lemmata, so the whole merge
    // is refused rather than partly applied.
    m_edit->dictionary().setCapacity(3);
    const std::string before = readFile(file("target.OVD"));
    merge(file("source.txt"), false);
    EXPECT_EQ(m_form->panelText(0), "Not merged");
    EXPECT_EQ(lemmata(), std::vector<std::string>{"alpha"});
    EXPECT_EQ(readFile(file("target.OVD")), before);
    expectClosedCleanly();
}

TEST_F(MergeCommand, AFailedWriteKeepsTheMergedWordsUnsavedAndSaysWhereTheyAre)
{
    writeFile(file("source.txt"), "word\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    ASSERT_FALSE(m_edit->unsavedChanges());
    {
        // File operations that fail with ENOSPC are in force only inside this block. Leaving it
        // restores the normal ones, so the later Save can succeed.
        ScopedFileOps fullDisk(fullDiskOps());
        merge(file("source.txt"), false);
    }
    EXPECT_EQ(m_form->panelText(0), "Cannot save");
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("The merged words could not be saved to target.OVD: %1.\n"
                                            "They are only in memory: open Edit and Save them before you select "
                                            "another dictionary or close Lexido.")
                                 .arg(QString::fromStdString(systemErrorText(ENOSPC))));
    EXPECT_EQ(readFile(file("target.OVD")), before);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"alpha", "word"})) << "the merged words stay for a later save";
    // The merged words count as an unsaved edit, which is why Save is enabled and why they can be
    // written later.
    EXPECT_TRUE(m_edit->unsavedChanges());
    EXPECT_TRUE(m_edit->SaveButton->isEnabled()) << "Save is offered for them";
    expectClosedCleanly();

    // Once the disk has room again, the editor's Save writes them.
    EXPECT_TRUE(m_edit->SaveButtonClick());
    EXPECT_FALSE(m_edit->unsavedChanges());
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"alpha", "word"}));
}

TEST_F(MergeCommand, LeavesTheUnsavedStateAsItWasWhenItSucceeds)
{
    writeFile(file("source.txt"), "word\n");
    // A successful merge writes the whole list, including an earlier unsaved "beta". Even so, the
    // unsaved flag must end as it was before the merge: false stays false and true stays true.
    for (const bool unsavedBefore : {false, true}) {
        SCOPED_TRACE(unsavedBefore);
        loadTarget({"alpha"});
        if (unsavedBefore) {
            ASSERT_TRUE(m_edit->dictionary().add("beta"));
            ASSERT_TRUE(m_edit->unsavedChanges());
        }
        merge(file("source.txt"), false);
        EXPECT_EQ(m_form->panelText(0), unsavedBefore ? "New size is 3 words" : "New size is 2 words");
        EXPECT_EQ(m_edit->unsavedChanges(), unsavedBefore);
        EXPECT_EQ(lemmataOfFile("target.OVD"), lemmata());
    }
}

TEST_F(MergeCommand, MergesNothingWhileAnotherProgramHoldsTheLock)
{
    writeFile(file("source.txt"), "word\n");
    loadTarget({"alpha"});
    ASSERT_TRUE(m_edit->dictionary().add("beta"));
    const std::string before = readFile(file("target.OVD"));
    // ShortLockWait shortens how long the command waits for the lock, and OtherLockHolder holds
    // the folder's lock for as long as it lives, so the write gives up quickly.
    const ShortLockWait shortWait;
    OtherLockHolder holder(m_dir.path());
    merge(file("source.txt"), false);

    EXPECT_EQ(m_form->panelText(0), "Not merged");
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 2u) << "the question about proper nouns, then why nothing was merged";
    EXPECT_EQ(boxes[1].text,
              QString::fromStdString(file("target.OVD")) + " is being written by another program; nothing was written");
    EXPECT_EQ(boxes[1].caption, "Lexido");
    EXPECT_EQ(boxes[1].icon, platform::DialogIcon::Warning);
    // The unsaved "beta" added before the merge must survive the refused merge, both in the list
    // and in the unsaved flag.
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(m_edit->unsavedChanges()) << "the unsaved edit is still to be saved";
    EXPECT_EQ(readFile(file("target.OVD")), before);
    expectClosedCleanly();
}

TEST_F(MergeCommand, AsksAboutATargetChangedByAnotherProgram)
{
    // For each answer to the conflict question: the expected panel text, the list afterwards, and
    // whether the file was written.
    struct Case {
        const char* name;
        int answer;
        const char* panel;
        std::vector<std::string> listAfter;
        bool written;
    };
    const Case cases[] = {
        // Yes: the merge starts from the file's current words with the
        // editor's unsaved edit on them.
        {"yes", platform::IDYES, "New size is 4 words", {"beta", "gamma", "other", "word"}, true},
        {"no", platform::IDNO, "New size is 4 words", {"alpha", "beta", "gamma", "word"}, true},
        {"cancel", platform::IDCANCEL, "Not merged", {"alpha", "beta", "gamma"}, false},
    };
    writeFile(file("source.txt"), "word\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadTarget({"alpha", "gamma"});
        ASSERT_TRUE(m_edit->dictionary().add("beta"));
        // The file is overwritten after it was loaded, as another program would do, so on disk it
        // no longer matches what the editor loaded.
        writeDictionary("target.OVD", {"gamma", "other"}); // another program's words
        const std::string others = readFile(file("target.OVD"));
        m_script->answerOpen(QString::fromStdString(file("source.txt")));
        m_script->answerBox(platform::IDNO); // proper nouns
        // The third answer goes to the conflict question that the merge asks before it writes.
        m_script->answerBox(c.answer);
        m_form->ExtendFileClick();

        const auto boxes = shown(ShownDialog::Kind::Box);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, QString::fromStdString(conflictQuestion(DiskChange::Changed, "target.OVD")));
        EXPECT_EQ(boxes[1].buttons, platform::DialogButtons::YesNoCancel);
        EXPECT_EQ(boxes[1].icon, platform::DialogIcon::Question);
        // All three queued answers must have been used: the file, the proper-noun answer and the
        // conflict answer.
        EXPECT_EQ(m_script->unanswered(), 0);
        EXPECT_EQ(m_form->panelText(0), c.panel);
        EXPECT_EQ(lemmata(), c.listAfter);
        if (c.written) {
            EXPECT_EQ(lemmataOfFile("target.OVD"), c.listAfter);
        } else {
            EXPECT_EQ(readFile(file("target.OVD")), others);
        }
        expectClosedCleanly();
        m_form.reset();
    }
}

// ---- Split ----

class SplitCommand : public ShellTest {
protected:
    // Split needs no selected dictionary, so every test starts from one freshly made form.
    void SetUp() override
    {
        ShellTest::SetUp();
        makeForm();
    }

    // Split asks no proper-noun question, so only the open dialog gets an answer.
    void split(const std::string& sourcePath)
    {
        m_script->answerOpen(QString::fromStdString(sourcePath));
        m_form->Splitafile1Click();
    }

    // Each line is ten digits plus CR LF, 12 bytes. The expected slices are built the same way, so
    // they can be compared byte for byte.
    static std::string shortLines(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "0123456789\r\n";
        return text;
    }
};

struct SplitCase {
    int lines;
    // The line count of each slice, in the order of its index.
    std::vector<int> sliceLines;
};

TEST_F(SplitCommand, WritesNumberedSlicesAndReportsTheirCount)
{
    // Slices hold at most 1000 lines. For example, 2500 lines give 1000, 1000 and 500. An empty
    // source still gives one empty slice.
    const SplitCase cases[] = {
        {0, {0}},
        {1000, {1000}},
        {1001, {1000, 1}},
        {2500, {1000, 1000, 500}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case has its own folder, so the count of files there is just the source plus that
        // case's slices.
        TempDir sources;
        const std::string source = sources.file("big.txt");
        writeFile(source, shortLines(c.lines));
        split(source);
        for (std::size_t i = 0; i < c.sliceLines.size(); ++i)
            EXPECT_EQ(readFile(sources.file(std::to_string(i) + "big.txt")), shortLines(c.sliceLines[i]));
        EXPECT_EQ(listFolder(sources.path()).size(), c.sliceLines.size() + 1);
        EXPECT_EQ(m_form->panelText(0), QStringLiteral("%1 file(s) have been created.").arg(c.sliceLines.size()));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(m_form->isEnabled());
    }
}

TEST_F(SplitCommand, ShowsItsStepsWithTheWindowDisabled)
{
    writeFile(file("big.txt"), shortLines(2500));
    PassWatcher watcher(*m_form);
    split(file("big.txt"));
    // The texts are those seen while messages passed, with repeats removed. The test expects
    // exactly this sequence.
    EXPECT_EQ(watcher.texts(), QStringList({"Loading...", "Saving slice 0...", "Saving slice 1..."}));
    EXPECT_TRUE(watcher.sawDisabled());
    EXPECT_TRUE(m_form->isEnabled());
    EXPECT_EQ(m_form->panelText(0), "3 file(s) have been created.");
}

// Logs, in order, each change of the window's enabled state with the first
// panel's text at that moment, and the state and text each time messages pass.
class EnabledLog : public QObject {
public:
    explicit EnabledLog(TForm1& form) : m_form(form)
    {
        m_form.installEventFilter(this);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(QStringLiteral("pass")); });
        m_timer.start();
    }
    ~EnabledLog() override { m_form.removeEventFilter(this); }
    const QStringList& entries() const { return m_entries; }

protected:
    // Returning false only observes the event and lets it go on to the form as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_form && event->type() == QEvent::EnabledChange)
            note(m_form.isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        return false;
    }

private:
    // An entry repeating the previous one is dropped, so the many passes made within one step give
    // a single line.
    void note(const QString& what)
    {
        const QString entry =
            QStringLiteral("%1 (%2) at %3")
                .arg(what, m_form.isEnabled() ? QStringLiteral("on") : QStringLiteral("off"), m_form.panelText(0));
        if (m_entries.isEmpty() || m_entries.last() != entry)
            m_entries << entry;
    }

    TForm1& m_form;
    QTimer m_timer;
    QStringList m_entries;
};

TEST_F(SplitCommand, DisablesTheWindowOnlyOnceTheSourceHasBeenRead)
{
    writeFile(file("big.txt"), shortLines(2500));
    // A directory named like a text file can be opened but not read as one, which gives the second
    // failure case.
    ASSERT_EQ(::mkdir(file("folder.txt").c_str(), 0700), 0);
    struct Case {
        std::string source;
        QStringList log;
    };
    const std::vector<Case> cases = {
        {file("big.txt"),
         {"pass (on) at Loading...", "disabled (off) at Loading...", "pass (off) at Saving slice 0...",
          "pass (off) at Saving slice 1...", "enabled (on) at Saving slice 1..."}},
        // Cannot be opened; opened but cannot be read: the window stays enabled.
        {file("gone.txt"), {"pass (on) at Loading..."}},
        {file("folder.txt"), {"pass (on) at Loading..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Each case must see only its own dialogs and its own answer.
        m_script->clear();
        QStringList log;
        {
            EnabledLog watcher(*m_form);
            split(c.source);
            log = watcher.entries();
        }
        EXPECT_EQ(log.join('\n').toStdString(), c.log.join('\n').toStdString());
        EXPECT_TRUE(m_form->isEnabled());
    }
}

TEST_F(SplitCommand, AnUnreadableSourceShowsTheSystemsTextUnderItsPath)
{
    split(file("gone.txt"));
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromStdString(file("gone.txt")));
    EXPECT_EQ(boxes[0].text, systemText(ENOENT));
    // The panel is left at "Loading..." and no slice is written into the folder, because the
    // source never opened.
    EXPECT_EQ(m_form->panelText(0), "Loading...");
    EXPECT_TRUE(listFolder(m_dir.path()).empty());
    EXPECT_TRUE(m_form->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SplitCommand, AFailedWriteIsShownAsCannotSave)
{
    writeFile(file("big.txt"), shortLines(1001));
    {
        // Every slice write fails with ENOSPC. The loop checks each error box, since there is one
        // for each failed write.
        ScopedFileOps fullDisk(fullDiskOps());
        split(file("big.txt"));
    }
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_FALSE(boxes.empty());
    for (const ShownDialog& box : boxes) {
        EXPECT_EQ(box.caption, "Cannot Save");
        EXPECT_EQ(box.text, systemText(ENOSPC));
    }
    EXPECT_TRUE(m_form->panelText(0).contains("file(s) have been created.")) << m_form->panelText(0).toStdString();
    EXPECT_TRUE(m_form->panelText(0).contains("line 1 ")) << m_form->panelText(0).toStdString();
    EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(SplitCommand, CancellingTheDialogChangesNothing)
{
    m_script->answerOpen(std::nullopt);
    m_form->Splitafile1Click();
    // After a cancelled dialog the panel keeps the text it had when the form was made.
    EXPECT_EQ(m_form->panelText(0), "Ready");
    EXPECT_EQ(m_script->shown().size(), 1u);
}

TEST_F(SplitCommand, StartsFromTheFileTheLastMergeOrSplitChose)
{
    writeFile(file("big.txt"), "x\n");
    split(file("big.txt"));
    // The second open dialog is cancelled so that only its default file is checked: the path
    // chosen by the split before it.
    m_script->answerOpen(std::nullopt);
    m_form->Splitafile1Click();
    const auto opens = shown(ShownDialog::Kind::Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].defaultText, QString::fromStdString(file("big.txt")));
}

} // namespace
} // namespace lexido::test
