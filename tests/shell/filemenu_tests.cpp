// The file list's context menu: Import and Export of other tools' word lists,
// and Restore previous version.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <functional>
#include <string>
#include <vector>

#include "editor/lexidoedit.h"
#include "operations/aspellrules.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "operations/wordlists.h"
#include "shellfixture.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// Finds an entry of the file list's menu by its object name, or returns null when no action has
// that name. Callers that call through the result depend on the name existing.
QAction* menuAction(TForm1& form, const char* name)
{
    for (QAction* action : form.fileMenu()->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

using FileMenu = ShellTest;

// The letter an "&" marks in a text, upper case; empty for none.
QString accessKey(const QString& text)
{
    // QKeySequence::mnemonic takes the key after a single "&", while "&&" stays a literal
    // ampersand. So "&Export..." gives "E" and "Re&view new words..." gives "V".
    return QKeySequence::mnemonic(text).toString();
}

TEST_F(FileMenu, WithNothingSelectedOnlyTheRestoresAreOffered)
{
    writeDictionary("a.OVD", {"apple"});
    writeDictionary("gone.OVD", {"lost"});
    makeForm();
    const std::vector<std::pair<const char*, QString>> entries = {
        {"ImportWordList", QStringLiteral("&Import word list...")},
        {"Export", QStringLiteral("&Export...")},
        {"ReviewNewWords", QStringLiteral("Re&view new words...")},
        {"RestoreVersion", QStringLiteral("&Restore previous version...")},
        {"RestoreDeleted", QStringLiteral("Restore &deleted dictionary...")},
    };
    // Looks the action up again on every call. A name missing from the menu would be dereferenced
    // as null, which the ASSERT_NE in the first loop catches first.
    const auto enabled = [&](const char* name) { return menuAction(*m_form, name)->isEnabled(); };
    // Each state check below opens the menu for the selection of that moment, and each hide closes
    // it before the selection changes.
    m_form->showFileMenu(QPoint(0, 0));
    for (const auto& [name, text] : entries) {
        ASSERT_NE(menuAction(*m_form, name), nullptr) << name;
        EXPECT_EQ(menuAction(*m_form, name)->text(), text);
        // With nothing selected, only RestoreVersion should be on. RestoreDeleted is off as well,
        // because nothing has been deleted yet.
        EXPECT_EQ(enabled(name), std::string(name) == "RestoreVersion") << name << " with nothing selected";
    }
    m_form->fileMenu()->hide();
    clickEntry(QStringLiteral("a.OVD"));
    m_form->showFileMenu(QPoint(0, 0));
    for (const auto& entry : entries)
        EXPECT_EQ(enabled(entry.first), std::string(entry.first) != "RestoreDeleted") << entry.first;
    m_form->fileMenu()->hide();

    // Once a dictionary is deleted, its restore is offered, whatever is selected.
    selectWithoutLoading(QStringLiteral("gone.OVD"));
    // Scripts "Yes" to the delete question, so DeleteFileClick really removes gone.OVD.
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    // The first pass keeps whatever selection the delete leaves, and the second clicks a.OVD
    // first. RestoreDeleted must be on in both.
    for (const bool withSelection : {false, true}) {
        if (withSelection)
            clickEntry(QStringLiteral("a.OVD"));
        m_form->showFileMenu(QPoint(0, 0));
        EXPECT_TRUE(enabled("RestoreDeleted")) << withSelection;
        m_form->fileMenu()->hide();
    }
}

TEST_F(FileMenu, EveryEntryHasAnAccessKeyOfItsOwn)
{
    makeForm();
    QStringList keys;
    for (const QAction* action : m_form->fileMenu()->actions()) {
        // Separators have no text, so they are skipped rather than counted as entries without a
        // key.
        if (action->isSeparator())
            continue;
        const QString key = accessKey(action->text());
        EXPECT_FALSE(key.isEmpty()) << action->text().toStdString();
        // A key seen twice would make the keyboard pick one of the two entries ambiguously. Each
        // key is compared against those already collected.
        EXPECT_FALSE(keys.contains(key)) << action->text().toStdString() << " repeats " << key.toStdString();
        keys << key;
    }
    // Six comes from the five entries of the first test plus "Choose dictionary &folder...". Their
    // keys I, E, V, R, D and F are all distinct.
    EXPECT_EQ(keys.size(), 6);
}

// Opens the file list's menu as the user does: with the right button at a
// point of the list's viewport (through the window, which turns the press
// into the request for the menu), or with the keyboard's Menu key.
void rightClickAt(TForm1& form, QPoint viewportPoint)
{
    // visualItemRect gives viewport coordinates, so the point is mapped into the form's own
    // coordinates before the click.
    QWidget* viewport = form.FileListBox1->viewport();
    // The click goes to the form's window rather than to the viewport widget. Qt's normal delivery
    // then turns the press into the context-menu request, as a real right click would.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, viewport->mapTo(&form, viewportPoint));
}

void pressMenuKey(TForm1& form)
{
    // A context-menu event with the Keyboard reason, sent straight to the list, as the Menu key
    // produces. The local point (5, 5) is given together with its global position.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), form.FileListBox1->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.FileListBox1, &event);
}

TEST_F(FileMenu, TheRightButtonLoadsTheEntryUnderThePointerFirst)
{
    writeDictionary("a.OVD", {"apple"});
    writeDictionary("b.OVD", {"beta", "gamma"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    // Row 1 is b.OVD, since the entries are listed by name. The centre of its rectangle is where
    // the pointer lands.
    const QRect entry = m_form->FileListBox1->visualItemRect(m_form->FileListBox1->item(1));
    rightClickAt(*m_form, entry.center());
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 1);
    // b.OVD's words show that the right click loaded the entry under the pointer, replacing a.OVD.
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_TRUE(m_form->fileMenu()->isVisible());
    m_form->fileMenu()->hide();
}

// The editor closed with "No" to its question keeps its edits in the list,
// unsaved. Opening the menu on the dictionary already selected reloads
// nothing: Edit and Export still have the edits, Save still offers them.
TEST_F(FileMenu, OpeningTheMenuOnTheSelectedDictionaryKeepsItsUnsavedEdits)
{
    // Pairs a label for the trace with one way of opening the menu, so the same checks run for all
    // three ways.
    struct Case {
        const char* how;
        std::function<void(TForm1&)> open;
    };
    const std::vector<Case> cases = {
        {"the Menu key", pressMenuKey},
        {"a right click on the selected entry",
         [](TForm1& form) {
             rightClickAt(form, form.FileListBox1->visualItemRect(form.FileListBox1->item(0)).center());
         }},
        {"a right click below the entries",
         [](TForm1& form) { rightClickAt(form, QPoint(20, form.FileListBox1->viewport()->height() - 5)); }},
    };
    writeDictionary("a.OVD", {"one", "two"});
    writeDictionary("b.OVD", {"other"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    // Add "keepthree" in the editor, close it with Escape and answer No.
    m_script->answerInput(QStringLiteral("keepthree"));
    m_script->answerBox(platform::IDNO);
    // The single-shot timer runs once the event loop turns while Button7Click has the editor open.
    // It adds the word and presses Escape, which closes the editor.
    QTimer::singleShot(0, m_edit, [&] {
        m_edit->AddButtonClick();
        QTest::keyClick(m_edit, Qt::Key_Escape);
    });
    m_form->Button7Click();
    ASSERT_FALSE(m_edit->isVisible());
    // "keepthree" sorts before "one" and "two", so it comes first.
    const std::vector<std::string> edited = {"keepthree", "one", "two"};
    ASSERT_EQ(lemmata(), edited);
    ASSERT_TRUE(m_edit->unsavedChanges());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        m_script->clear();
        // A reload would change panel 0. Setting it to "Ready" beforehand lets the later check
        // tell that nothing was loaded.
        m_form->setPanelText(0, QStringLiteral("Ready"));
        c.open(*m_form);
        EXPECT_TRUE(m_form->fileMenu()->isVisible());
        m_form->fileMenu()->hide();
        EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0);
        EXPECT_EQ(m_form->panelText(0), "Ready") << "nothing was loaded";
        EXPECT_EQ(lemmata(), edited);
        EXPECT_TRUE(m_edit->unsavedChanges());

        const std::string out = file("out.txt");
        // Entry 1 of the save dialog writes one lemma per line. The file must hold the unsaved
        // word, so Export reads the list in memory.
        m_script->answerSave(QString::fromStdString(out), 1);
        menuAction(*m_form, "Export")->trigger();
        EXPECT_EQ(readFile(out), "keepthree\none\ntwo\n");
    }
    // After all three cases, the file on disk still lacks "keepthree": neither opening the menu
    // nor Export saved the edits.
    EXPECT_EQ(lemmataOfFile("a.OVD"), (std::vector<std::string>{"one", "two"}));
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

    // The words are ordered without regard to case. Plain byte order would put "MP3" and "Roma"
    // before "apple".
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

// A word list whose lines are refused, one of them 200 KB long: the report
// quotes the first twenty, each shortened, and counts the rest.
TEST_F(FileMenu, ImportReportQuotesAFewShortenedRefusalsAndCountsTheRest)
{
    writeDictionary("a.OVD", {"apple"});
    std::string words = "pear\n" + std::string(200 * 1024, 'x') + "\n";
    for (int i = 1; i <= 24; ++i)
        words += "na\xC2\xADive" + std::to_string(i) + "\n";
    writeFile(file("words.txt"), words);
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    m_script->answerOpen(QString::fromStdString(file("words.txt")));
    m_form->ImportWordListClick();

    EXPECT_EQ(lemmataOfFile("a.OVD"), (std::vector<std::string>{"apple", "pear"}));
    const QStringList reports = messages();
    ASSERT_EQ(reports.size(), 1);
    const QStringList lines = reports[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 22) << reports[0].left(2000).toStdString();
    EXPECT_EQ(lines.front(), QStringLiteral("Imported 1 lemmata (0 already present, 25 refused)"));
    // The long line is quoted as its first 60 characters followed by "...".
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("line 2: \"") + QString(60, QLatin1Char('x')) + QStringLiteral("...\": ")))
        << lines[1].toStdString();
    // The soft hyphen, which would show as nothing, is marked and named.
    for (int i = 2; i <= 20; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("line %1: \"na?ive").arg(i + 1)) &&
                    lines[i].endsWith(QStringLiteral(": A lemma cannot contain invisible characters (U+00AD)")))
            << lines[i].toStdString();
    // The lines quoted are the first twenty in file order; the count covers the five after them.
    EXPECT_EQ(lines.back(), QStringLiteral("...and 5 more"));
    // No report line may exceed 120 characters, not even the one quoting the 200 KB line.
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 120) << line.left(200).toStdString();
}

TEST_F(FileMenu, ImportIsRefusedUntilTheDictionaryIsLoadedWhole)
{
    writeDictionary("a.OVD", {"apple"});
    makeForm();
    // The entry is selected but not loaded. Import must then refuse before its file chooser opens
    // and leave a.OVD unchanged.
    selectWithoutLoading(QStringLiteral("a.OVD"));
    m_form->ImportWordListClick();
    EXPECT_EQ(shown(ShownDialog::Kind::Open).size(), 0u);
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"apple"});
}

// Export writes the list as the editor shows it, unsaved edits included, in
// the format of the dialog's chosen entry.
TEST_F(FileMenu, ExportWritesTheListInTheChosenEntrysFormat)
{
    // Each entry is an index into the save dialog's list of formats, paired with the exact bytes
    // that format should produce.
    struct Case {
        int entry;
        std::string expected;
    };
    // é is written as UTF-8 C3 A9 in entries 1, 3 and 5, and as the single byte E9 in entry 2.
    // Entry 5's header names the language "de" and the count 2, because "e-mail" is left out.
    const std::vector<Case> cases = {
        {1, "apple\ncaf\xc3\xa9\ne-mail\n"},
        {2, "apple\ncaf\xe9\ne-mail\n"},
        {3, "OOoUserDict1\nlang: <none>\ntype: positive\n---\napple\ncaf\xc3\xa9\ne-mail\n"},
        {5, "personal_ws-1.1 de 2 utf-8\napple\ncaf\xc3\xa9\n"},
    };
    writeDictionary("a.OVD", {"apple", "e-mail"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    // "café" is added in memory only, so every export must include an edit that is not saved.
    ASSERT_TRUE(m_form->lexidoEdit()->dictionary().add("caf\xe9"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        m_script->clear();
        const std::string out = file("out" + std::to_string(c.entry));
        m_script->answerSave(QString::fromStdString(out), c.entry);
        // The language prompt is only expected for the Aspell entry. m_script->clear() drops any
        // answer left over from a case that did not ask for it.
        m_script->answerInput(QStringLiteral("de")); // the Aspell list's language
        m_form->ExportClick();
        EXPECT_EQ(readFile(out), c.expected);
        const QStringList reports = messages();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Exported "))) << reports[0].toStdString();
    }
    // Aspell would reject the whole list for "e-mail": it is left out and named.
    EXPECT_EQ(messages()[0],
              QStringLiteral("Exported 2 lemmata (1 refused)\n\"e-mail\": ") +
                  QString::fromStdString(writeWordList(m_form->lexidoEdit()->lemmata(),
                                                       {WordListFormat::Aspell, "de", TextEncoding::utf8()})
                                             .refused.at(0)
                                             .reason));
    EXPECT_EQ(lemmataOfFile("a.OVD"), (std::vector<std::string>{"apple", "e-mail"})) << "the dictionary is untouched";
    // Export has its own chooser, so the file name Merge's dialog remembers stays empty.
    EXPECT_TRUE(m_form->OpenDialog1.fileName.isEmpty());
}

TEST_F(FileMenu, ExportNeverWritesOverTheDictionaryItself)
{
    writeDictionary("a.OVD", {"apple"});
    const std::string bytes = readFile(file("a.OVD"));
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    // The chosen target is the dictionary file itself. Its bytes are read before and compared
    // after, to prove nothing was written.
    m_script->answerSave(QString::fromStdString(file("a.OVD")), 1);
    m_form->ExportClick();
    EXPECT_EQ(readFile(file("a.OVD")), bytes);
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("are the same file; nothing was written")))
        << boxes[0].text.toStdString();

    // Cancel writes nothing either.
    m_script->answerSave(std::nullopt);
    m_form->ExportClick();
    EXPECT_EQ(shown(ShownDialog::Kind::Message).size(), 0u);
}

// The Aspell list's language: Cancel, or a language aspell does not know,
// writes nothing, neither a new file nor over an existing one; the question
// and the warning name the languages aspell knows.
TEST_F(FileMenu, AspellExportWritesNothingWhenItsLanguageIsCancelledOrUnknown)
{
    // The offered list is built from aspellLanguages(), so the expected prompt follows whatever
    // languages that call reports. They are joined with ", ".
    QStringList known;
    for (const std::string& language : aspellLanguages())
        known << QString::fromStdString(language);
    const QString offered = known.join(QStringLiteral(", "));
    const std::string existing = "personal_ws-1.1 en 1 utf-8\nkept\n";
    writeFile(file("old.pws"), existing);
    writeDictionary("a.OVD", {"apple"});
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    struct Case {
        const char* target;
        std::optional<QString> answer; // nullopt: Cancel
    };
    // Each target is tried both when it does not exist yet and when it holds a list. Both
    // non-empty answers are expected to be refused as unknown languages.
    const std::vector<Case> cases = {
        {"new.pws", std::nullopt},
        {"old.pws", std::nullopt},
        {"new.pws", QStringLiteral("xx")},
        {"old.pws", QStringLiteral("en_US")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.answer.value_or(QStringLiteral("(Cancel)")).toStdString());
        m_script->clear();
        m_script->answerSave(QString::fromStdString(file(c.target)), 5); // Aspell personal word list
        m_script->answerInput(c.answer);
        m_form->ExportClick();
        // Checked after every case: new.pws must never appear and old.pws must keep its bytes.
        // Writing therefore may only start once a language has been accepted.
        EXPECT_FALSE(fileExists(file("new.pws")));
        EXPECT_EQ(readFile(file("old.pws")), existing);
        const auto questions = shown(ShownDialog::Kind::Input);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, QStringLiteral("Language of the word list (%1)").arg(offered));
        EXPECT_EQ(messages().size(), 0);
        const auto boxes = shown(ShownDialog::Kind::Box);
        // Cancel shows no box at all. An unknown language draws exactly one warning naming the
        // answer and the languages offered.
        if (!c.answer) {
            EXPECT_EQ(boxes.size(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Warning);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Aspell does not know the language \"%1\"; it could be one of %2. "
                                                "Nothing was written.")
                                     .arg(*c.answer, offered));
    }
}

class RestoreVersion : public ShellTest {
protected:
    // Two kept versions of a.OVD, "one" older than "two"; the file holds "three".
    void keepTwoVersions()
    {
        writeDictionary("a.OVD", {"one"});
        // Each keepVersion call keeps a copy of the file as it is now. Two calls leave "one" and
        // "two" kept, while the file itself ends with "three".
        ASSERT_TRUE(keepVersion(file("a.OVD")));
        writeDictionary("a.OVD", {"two"});
        ASSERT_TRUE(keepVersion(file("a.OVD")));
        writeDictionary("a.OVD", {"three"});
    }

    // gone.OVD ("lost", "words") deleted from the window, kept.OVD ("x") left;
    // nothing selected.
    void deleteGoneBesideKept()
    {
        writeDictionary("gone.OVD", {"lost", "words"});
        writeDictionary("kept.OVD", {"x"});
        makeForm();
        selectWithoutLoading(QStringLiteral("gone.OVD"));
        m_script->answerBox(platform::IDYES);
        m_form->DeleteFileClick();
        // Only kept.OVD is left in the list, which shows the delete went through.
        ASSERT_EQ(listed(), QStringList({"kept.OVD"}));
    }
};

TEST_F(RestoreVersion, PutsTheChosenVersionBackAndReloadsIt)
{
    keepTwoVersions();
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    // The version list is ordered newest first, so index 1 is "one". The next test's choice 0
    // restores "two".
    m_script->answerChoice(1); // the older one
    m_form->RestoreVersionClick();

    const auto choices = shown(ShownDialog::Kind::Choice);
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_EQ(choices[0].items.size(), 2);
    // Each version is shown with its lemma count at the end.
    EXPECT_TRUE(choices[0].items[0].endsWith(QStringLiteral("(1 lemmata)"))) << choices[0].items[0].toStdString();
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"one"});
    EXPECT_EQ(lemmata(), std::vector<std::string>{"one"}) << "the restored file is loaded";
    // Restoring loads the file anew, with no undo history from before.
    EXPECT_FALSE(m_form->lexidoEdit()->dictionary().canUndo());
    // The file it replaced is kept in turn, so the restore can be taken back.
    std::vector<DictionaryVersion> versions;
    ASSERT_TRUE(listVersions(file("a.OVD"), versions));
    ASSERT_FALSE(versions.empty());
    // versions[0] is the newest kept copy, which is the "three" file the restore replaced. Cutting
    // off folder() turns its path into the relative name lemmataOfFile takes.
    EXPECT_EQ(lemmataOfFile(versions[0].path.substr(folder().size())), std::vector<std::string>{"three"});
}

TEST_F(RestoreVersion, AsksBeforeDiscardingUnsavedChanges)
{
    keepTwoVersions();
    makeForm();
    clickEntry(QStringLiteral("a.OVD"));
    ASSERT_TRUE(m_form->lexidoEdit()->dictionary().add("four"));

    m_script->answerChoice(0);
    // No keeps the unsaved "four", so neither the file nor the list may change.
    m_script->answerBox(platform::IDNO);
    m_form->RestoreVersionClick();
    const auto boxes = shown(ShownDialog::Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Discard your unsaved changes to a.OVD?"));
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"three"});
    // "four" sorts before "three".
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"four", "three"}));

    m_script->answerChoice(0);
    // Yes discards the edit. Choice 0, the newer version "two", is written to the file and loaded
    // unmodified.
    m_script->answerBox(platform::IDYES);
    m_form->RestoreVersionClick();
    EXPECT_EQ(lemmataOfFile("a.OVD"), std::vector<std::string>{"two"});
    EXPECT_EQ(lemmata(), std::vector<std::string>{"two"});
    EXPECT_FALSE(m_form->lexidoEdit()->dictionary().modified());
}

TEST_F(RestoreVersion, WithNothingSelectedBringsBackADeletedDictionary)
{
    deleteGoneBesideKept();

    // With no selection, RestoreVersionClick offers deleted dictionaries instead of kept versions.
    m_form->FileListBox1->setItemIndex(-1);
    m_script->clear();
    m_script->answerChoice(0);
    m_form->RestoreVersionClick();
    const auto choices = shown(ShownDialog::Kind::Choice);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].items, QStringList({"gone.OVD"}));
    // The restored gone.OVD sorts before kept.OVD, so it comes back at index 0, where it is
    // selected and loaded.
    EXPECT_EQ(listed(), QStringList({"gone.OVD", "kept.OVD"}));
    EXPECT_EQ(lemmataOfFile("gone.OVD"), (std::vector<std::string>{"lost", "words"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0) << "the restored dictionary is selected and loaded";
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"lost", "words"}));

    // Nothing deleted is left: the user is told so, and no list is shown.
    m_form->FileListBox1->setItemIndex(-1);
    m_script->clear();
    // gone.OVD has already been brought back, so the only answer is a message, and no choice list
    // is shown.
    m_form->RestoreVersionClick();
    EXPECT_TRUE(shown(ShownDialog::Kind::Choice).empty());
    EXPECT_EQ(messages(), QStringList({"No deleted dictionary of this folder can be restored."}));
}

TEST_F(RestoreVersion, TheMenuBringsBackADeletedDictionaryWhateverIsSelected)
{
    deleteGoneBesideKept();
    clickEntry(QStringLiteral("kept.OVD"));

    m_script->clear();
    m_script->answerChoice(0);
    m_form->showFileMenu(QPoint(0, 0));
    // Triggering RestoreDeleted from the open menu restores gone.OVD even though kept.OVD was
    // selected.
    menuAction(*m_form, "RestoreDeleted")->trigger();
    m_form->fileMenu()->hide();
    const auto choices = shown(ShownDialog::Kind::Choice);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].items, QStringList({"gone.OVD"}));
    EXPECT_EQ(lemmataOfFile("gone.OVD"), (std::vector<std::string>{"lost", "words"}));
    EXPECT_EQ(m_form->FileListBox1->itemIndex(), 0) << "the restored dictionary is selected and loaded";
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"lost", "words"}));
}

// The restore dialogs as they are shown: the list, OK and Cancel each have
// an access key, none of them twice; a "&" in a name is shown as it is.
TEST_F(RestoreVersion, EveryRestoreDialogHasDistinctAccessKeys)
{
    // The "&" in this name would mark an access key in a label unless it is doubled.
    writeDictionary("R&D.OVD", {"one"});
    ASSERT_TRUE(keepVersion(file("R&D.OVD")));
    writeDictionary("R&D.OVD", {"two"});
    writeDictionary("gone.OVD", {"lost"});
    makeForm();
    selectWithoutLoading(QStringLiteral("gone.OVD"));
    m_script->answerBox(platform::IDYES);
    m_form->DeleteFileClick();
    // Dropping the script brings up the real Qt dialogs, so their labels and buttons can be read.
    m_script.reset(); // the real dialogs

    struct Case {
        const char* what;
        bool selectFirst;
    };
    // The versions case selects R&D.OVD, which has one kept version. The deleted case clears the
    // selection, so gone.OVD is offered.
    for (const Case c : {Case{"versions", true}, Case{"deleted dictionaries", false}}) {
        SCOPED_TRACE(c.what);
        m_form->FileListBox1->setItemIndex(c.selectFirst ? indexOf(QStringLiteral("R&D.OVD")) : -1);
        QStringList keys;
        QString prompt;
        bool seen = false;
        // The timer fires while RestoreVersionClick's modal dialog runs. It collects the keys and
        // rejects the dialog so the call returns. seen shows that a dialog was actually found.
        QTimer::singleShot(0, m_form.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                // Only the label with a buddy gives the list its access key. Its text is kept as
                // the prompt for the check below.
                if (label->buddy()) {
                    keys << accessKey(label->text());
                    prompt = label->text();
                }
            }
            for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                keys << accessKey(button->text());
            dialog->reject();
        });
        m_form->RestoreVersionClick();
        ASSERT_TRUE(seen);
        // Three keys: the list's label, OK and Cancel.
        EXPECT_EQ(keys.size(), 3) << keys.join(' ').toStdString();
        EXPECT_FALSE(keys.contains(QString())) << keys.join(' ').toStdString();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(' ').toStdString();
        if (c.selectFirst) {
            // The name is shown with "&&", which the label displays as one "&" instead of making
            // "D" an access key.
            EXPECT_TRUE(prompt.contains(QStringLiteral("\"R&&D.OVD\""))) << prompt.toStdString();
        }
    }
}

} // namespace
} // namespace lexido::test
