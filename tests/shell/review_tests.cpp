// Review new words: the source chooser, the proper-noun question, the list of
// words with their counts, and what is added and remembered.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../editor/lockholder.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "operations/dictionary.h"
#include "operations/ignoredwords.h"
#include "shell/reviewdialog.h"
#include "shellfixture.h"

namespace lexido::test {
namespace {

using platform::ShownDialog;

// The review answered by `answer` while the object lives.
class ReviewAnswer {
public:
    // Installs the callback that stands in for the user while a review dialog is open, and removes
    // it when the object goes out of scope so that later tests do not use it. Copying is disabled
    // so that only one object removes it.
    explicit ReviewAnswer(std::function<void(ReviewDialog&)> answer) { setReviewAnswerForTesting(std::move(answer)); }
    ~ReviewAnswer() { setReviewAnswerForTesting({}); }
    ReviewAnswer(const ReviewAnswer&) = delete;
    ReviewAnswer& operator=(const ReviewAnswer&) = delete;
};

// The rows the dialog shows, as "word count ticked".
std::vector<std::string> shownRows(ReviewDialog& dialog)
{
    // Reads through the filter model, so rows hidden by the filter text or by the ignored-words
    // box are left out. In the tests' expected lists the rows come by count, higher first, then
    // alphabetically.
    std::vector<std::string> rows;
    const ReviewFilterModel& filter = dialog.filter();
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex index = filter.index(row, 0);
        rows.push_back(index.data(ReviewWordsModel::WordRole).toString().toStdString() + " " +
                       std::to_string(index.data(ReviewWordsModel::CountRole).toULongLong()) +
                       (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? " ticked" : ""));
    }
    return rows;
}

// Ticks or unticks a shown word as a click on its box does.
void setTicked(ReviewDialog& dialog, const QString& word, bool ticked)
{
    // Goes through the filter model's setData with the check-state role, as a click on a row's box
    // does. The search covers only shown rows, so a word hidden by the filter is reported as a
    // failure.
    ReviewFilterModel& filter = dialog.filter();
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex index = filter.index(row, 0);
        if (index.data(ReviewWordsModel::WordRole).toString() == word) {
            ASSERT_TRUE(filter.setData(index, ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
            return;
        }
    }
    ADD_FAILURE() << "not shown: " << word.toStdString();
}

// A click on the Add button.
void clickAdd(ReviewDialog& dialog)
{
    // A real mouse click, so the click reaches the button through its normal signal path and not
    // by a direct call.
    QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
}

class ReviewCommand : public ShellTest {
protected:
    void loadTarget(const std::vector<std::string>& lemmata)
    {
        writeDictionary("target.OVD", lemmata);
        makeForm();
        clickEntry("target.OVD");
        ASSERT_TRUE(m_edit->loadedWhole());
        // Clears what loading produced, so that the checks see only the review's own dialogs.
        m_script->clear();
    }

    // Answers the review's source chooser, then the proper-noun question, in that order, before
    // starting the command.
    void review(const std::string& sourcePath, bool ignoreProperNouns)
    {
        m_script->answerOpen(QString::fromStdString(sourcePath));
        m_script->answerBox(ignoreProperNouns ? platform::IDYES : platform::IDNO);
        m_form->ReviewNewWordsClick();
    }

    // The words left out are kept in a file of their own that belongs to the target dictionary,
    // one word per CR LF line.
    std::string ignoredFile() const { return readFile(ignoredWordsPath(file("target.OVD"))); }
};

TEST_F(ReviewCommand, AddsTheTickedWordsAndRemembersTheOthersForTheNextReview)
{
    // Counts ignore case: "cat Cat" is "cat 2". "zebra" is already in the dictionary and "x" has a
    // single letter, so neither is offered. Every offered word starts ticked.
    writeFile(file("source.txt"), "cat Cat dog bird bird Zebra zebra Ape x\n");
    loadTarget({"zebra"});
    bool reviewed = false;
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            reviewed = true;
            EXPECT_EQ(shownRows(dialog),
                      (std::vector<std::string>{"bird 2 ticked", "cat 2 ticked", "ape 1 ticked", "dog 1 ticked"}));
            setTicked(dialog, "dog", false);
            setTicked(dialog, "ape", false);
            clickAdd(dialog);
        });
        review(file("source.txt"), false);
    }
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"bird", "cat", "zebra"}));
    EXPECT_EQ(lemmataOfFile("target.OVD"), lemmata());
    EXPECT_EQ(m_form->panelText(0), "New size is 3 words");
    // The unticked words are remembered in alphabetical order, each ending with CR LF.
    EXPECT_EQ(ignoredFile(), "ape\r\ndog\r\n");

    // The dialogs: its own source chooser, then the question.
    const std::vector<ShownDialog> dialogs = m_script->shown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, ShownDialog::Kind::Open);
    EXPECT_EQ(dialogs[0].caption, "Review new words - Please choose a file");
    EXPECT_EQ(dialogs[1].text, "Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?");
    // The review's chooser remembers its own last file, and Merge's chooser is left unchanged.
    EXPECT_EQ(m_form->ReviewOpenDialog.fileName, QString::fromStdString(file("source.txt")));
    EXPECT_TRUE(m_form->OpenDialog1.fileName.isEmpty()) << "Merge's dialog keeps its own memory";

    // Next time the ignored words show only with the box ticked, unticked;
    // ticking one adds it.
    m_script->clear();
    // "cat" is now in the dictionary, so it is not offered. "ape" and "dog" were ignored last
    // time, so they show only after the ignored-words box is checked, and then unticked.
    writeFile(file("source.txt"), "cat dog Ape emu\n");
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            EXPECT_EQ(shownRows(dialog), std::vector<std::string>{"emu 1 ticked"});
            EXPECT_FALSE(dialog.noticeLabel()->isVisible());
            dialog.ignoredBox()->setChecked(true);
            EXPECT_EQ(shownRows(dialog), (std::vector<std::string>{"ape 1", "dog 1", "emu 1 ticked"}));
            setTicked(dialog, "dog", true);
            clickAdd(dialog);
        });
        review(file("source.txt"), false);
    }
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"bird", "cat", "dog", "emu", "zebra"}));
    // The word ticked again is in the dictionary and ignored no more.
    EXPECT_EQ(ignoredFile(), "ape\r\n");
}

TEST_F(ReviewCommand, TheFilterAndTickAllUntickAllWorkOnTheShownWordsAndCancelChangesNothing)
{
    writeFile(file("source.txt"), "cat catalog dog scat bird\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            // The filter matches anywhere in the word and ignores case, so "CAT" also shows
            // "scat".
            dialog.filterEdit()->setText("CAT");
            EXPECT_EQ(shownRows(dialog),
                      (std::vector<std::string>{"cat 1 ticked", "catalog 1 ticked", "scat 1 ticked"}));
            // Untick all acts only on the shown rows. Once the filter is cleared, "bird" and "dog"
            // are still ticked.
            dialog.untickAll();
            dialog.filterEdit()->clear();
            EXPECT_EQ(dialog.tickedWords(), (std::vector<std::string>{"bird", "dog"}));
            dialog.untickAll();
            dialog.filterEdit()->setText("at");
            dialog.tickAll();
            EXPECT_EQ(dialog.tickedWords(), (std::vector<std::string>{"cat", "catalog", "scat"}));
            // The words left unticked are the ones that would be newly ignored.
            EXPECT_EQ(dialog.newlyIgnoredWords(), (std::vector<std::string>{"bird", "dog"}));
            // Cancel adds nothing and remembers nothing, so no ignored-words file is created.
            dialog.reject();
        });
        review(file("source.txt"), false);
    }
    EXPECT_EQ(m_form->panelText(0), "Nothing added");
    EXPECT_EQ(lemmata(), std::vector<std::string>{"alpha"});
    EXPECT_EQ(readFile(file("target.OVD")), before);
    EXPECT_FALSE(fileExists(ignoredWordsPath(file("target.OVD"))));
}

TEST_F(ReviewCommand, StartsFromTheListWithItsUnsavedEditsAndDropsProperNounsOnYes)
{
    writeFile(file("source.txt"), "Roma roma cat dog Dog\n");
    loadTarget({"alpha"});
    // The unsaved "cat" counts as already in the dictionary, so it is not offered. With Yes,
    // "Roma" and "Dog" are dropped, and their lowercase forms are each counted once.
    ASSERT_TRUE(m_edit->dictionary().add("cat"));
    std::vector<std::string> offered;
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            offered = shownRows(dialog);
            clickAdd(dialog);
        });
        review(file("source.txt"), true);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"dog 1 ticked", "roma 1 ticked"}));
    // The file gets the editor's unsaved "cat" together with the reviewed words.
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"alpha", "cat", "dog", "roma"}));
    EXPECT_EQ(lemmata(), lemmataOfFile("target.OVD"));
}

TEST_F(ReviewCommand, NeedsADictionaryLoadedWholeAndASourceWithNewWords)
{
    writeFile(file("source.txt"), "alpha\n");
    bool reviewed = false;
    const ReviewAnswer answer([&](ReviewDialog&) { reviewed = true; });

    makeForm();
    m_form->ReviewNewWordsClick();
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));

    writeFile(file("bad.OVD"), "garbage");
    // The form is rebuilt between steps, so each refusal starts without the previous selection.
    m_form.reset();
    makeForm();
    clickEntry("bad.OVD");
    m_script->clear();
    m_form->ReviewNewWordsClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("\"bad.OVD\" has not been loaded whole")) << messages()[0].toStdString();
    EXPECT_TRUE(shown(ShownDialog::Kind::Open).empty());

    m_form.reset();
    // The source's only word, "alpha", matches "Alpha" without regard to case, so there is nothing
    // new. One message is shown and the review dialog never opens.
    loadTarget({"Alpha"});
    review(file("source.txt"), false);
    EXPECT_EQ(m_form->panelText(0), "No new words");
    EXPECT_EQ(messages().size(), 1);
    EXPECT_FALSE(reviewed);
}

TEST_F(ReviewCommand, EnterInTheFilterBoxOnlyFiltersAndTheAddButtonCountsTheTickedWords)
{
    writeFile(file("source.txt"), "cat catalog dog scat bird\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    bool stillOpen = false;
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            // The label counts all ticked words, including those the filter hides.
            EXPECT_EQ(dialog.addButton()->text(), "&Add 5 words");
            QTest::keyClicks(dialog.filterEdit(), "cat");
            // Neither Return nor keypad Enter in the filter box may trigger the Add button. The
            // dialog stays open and focus moves to the list.
            QTest::keyClick(dialog.filterEdit(), Qt::Key_Return);
            QTest::keyClick(dialog.filterEdit(), Qt::Key_Enter, Qt::KeypadModifier);
            stillOpen = dialog.isVisible();
            EXPECT_EQ(dialog.countsLabel()->text(), "3 shown, 5 ticked");
            EXPECT_EQ(dialog.focusWidget(), dialog.listView()) << "Enter goes on to the words shown";
            setTicked(dialog, "cat", false);
            setTicked(dialog, "scat", false);
            // Two of the five ticked words were unticked, which leaves 3. The label uses "word"
            // for exactly one.
            EXPECT_EQ(dialog.addButton()->text(), "&Add 3 words");
            dialog.untickAll();
            dialog.filterEdit()->clear();
            setTicked(dialog, "dog", false);
            setTicked(dialog, "bird", false);
            EXPECT_EQ(dialog.addButton()->text(), "&Add 0 words");
            setTicked(dialog, "bird", true);
            EXPECT_EQ(dialog.addButton()->text(), "&Add 1 word");
        });
        review(file("source.txt"), false);
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(shown(ShownDialog::Kind::Box).size() == 1u) << "only the proper-noun question";
    // The callback returns without accepting, so nothing is added and no ignored-words file is
    // written.
    EXPECT_EQ(m_form->panelText(0), "Nothing added");
    EXPECT_EQ(readFile(file("target.OVD")), before);
    EXPECT_FALSE(fileExists(ignoredWordsPath(file("target.OVD"))));
}

TEST_F(ReviewCommand, TickedWordsHiddenByTheFilterAreAddedOnlyAfterAQuestion)
{
    struct Case {
        const char* filter;
        std::vector<QString> unticked;
        std::optional<int> answer; // nothing: no question is expected
        QString question;
        std::vector<std::string> lemmata; // after the review
    };
    // The question's wording depends on how many ticked words are hidden and how many there are in
    // all. No question is asked when no ticked word is hidden: with an empty filter, or with "at"
    // when only "bird" and "dog", the words it hides, are unticked.
    const Case cases[] = {
        {"cat",
         {},
         platform::IDNO,
         "2 of the 5 ticked words are hidden by the filter.\nAdd 5 words, the hidden ones too?",
         {"alpha"}},
        {"cat",
         {},
         platform::IDYES,
         "2 of the 5 ticked words are hidden by the filter.\nAdd 5 words, the hidden ones too?",
         {"alpha", "bird", "cat", "catalog", "dog", "scat"}},
        {"cat",
         {"bird"},
         platform::IDYES,
         "1 of the 4 ticked words is hidden by the filter.\nAdd 4 words, the hidden one too?",
         {"alpha", "cat", "catalog", "dog", "scat"}},
        {"zzz", {}, platform::IDNO, "All 5 ticked words are hidden by the filter.\nAdd 5 words anyway?", {"alpha"}},
        {"dog",
         {"dog", "cat", "catalog", "scat"},
         platform::IDYES,
         "The ticked word is hidden by the filter.\nAdd 1 word anyway?",
         {"alpha", "bird"}},
        {"", {"bird"}, std::nullopt, "", {"alpha", "cat", "catalog", "dog", "scat"}},
        {"at", {"bird", "dog"}, std::nullopt, "", {"alpha", "cat", "catalog", "scat"}},
    };
    writeFile(file("source.txt"), "cat catalog dog scat bird\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.unticked.size()) + " unticked");
        m_form.reset();
        // Removes the folder that holds the remembered ignored words, so a case does not see the
        // words left out in the one before it.
        std::filesystem::remove_all(file(".lexido"));
        loadTarget({"alpha"});
        bool openAfterNo = false;
        std::vector<std::string> tickedAfterNo;
        {
            const ReviewAnswer answer([&](ReviewDialog& dialog) {
                for (const QString& word : c.unticked)
                    setTicked(dialog, word, false);
                dialog.filterEdit()->setText(c.filter);
                // The answer is queued just before the click, because the question is asked from
                // inside the dialog when Add is pressed.
                if (c.answer)
                    m_script->answerBox(*c.answer);
                clickAdd(dialog);
                openAfterNo = dialog.isVisible();
                tickedAfterNo = dialog.tickedWords();
            });
            review(file("source.txt"), false);
        }
        const auto boxes = shown(ShownDialog::Kind::Box);
        ASSERT_EQ(boxes.size(), c.answer ? 2u : 1u);
        if (c.answer) {
            EXPECT_EQ(boxes[1].text, c.question);
            EXPECT_EQ(boxes[1].buttons, platform::DialogButtons::YesNo);
            EXPECT_TRUE(boxes[1].secondIsDefault) << "Enter answers No";
        }
        EXPECT_EQ(lemmataOfFile("target.OVD"), c.lemmata);
        if (c.answer == platform::IDNO) {
            EXPECT_TRUE(openAfterNo) << "No keeps the dialog open";
            // After No, all the ticks that were set before the click are still there.
            EXPECT_EQ(tickedAfterNo.size(), 5u - c.unticked.size()) << "with its ticks";
            EXPECT_FALSE(fileExists(ignoredWordsPath(file("target.OVD"))));
        } else {
            EXPECT_FALSE(openAfterNo);
        }
    }
}

TEST_F(ReviewCommand, WordsThatWouldOverfillTheDictionaryKeepTheDialogOpenWithItsTicks)
{
    // Six-letter words that leave room for exactly one more short word in
    // the file: 62,499 lines of 8 characters are 7 short of the longest text.
    std::vector<std::string> nearlyFull;
    nearlyFull.reserve((kMaxTextLength - 7) / 8);
    // The loop checks the list's size, so it stops exactly at (kMaxTextLength - 7) / 8 words.
    for (int i = 0; nearlyFull.size() < (kMaxTextLength - 7) / 8; ++i) {
        std::string word = "a";
        for (int n = i, k = 0; k < 5; ++k, n /= 26)
            word += static_cast<char>('a' + n % 26);
        nearlyFull.push_back(word);
    }
    struct Case {
        const char* name;
        std::vector<std::string> lemmata;
        std::size_t capacity; // of the list, 0: unlimited
        QString why;
    };
    const Case cases[] = {
        {"the list's capacity", {"alpha"}, 2, "the words are more than the list of lemmata can hold"},
        {"the file's format", nearlyFull, 0, "Nothing was added: the dictionary and its file are unchanged."},
    };
    writeFile(file("source.txt"), "cat dog\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form.reset();
        std::filesystem::remove_all(file(".lexido"));
        loadTarget(c.lemmata);
        if (c.capacity != 0)
            m_edit->dictionary().setCapacity(c.capacity);
        const std::string before = readFile(file("target.OVD"));
        std::vector<QString> warnings;
        std::vector<std::string> tickedAfterRefusal;
        bool openAfterRefusal = false;
        bool fileKept = false;
        {
            const ReviewAnswer answer([&](ReviewDialog& dialog) {
                clickAdd(dialog);
                // Only the first click's warning is collected here. The later check for exactly
                // one warning shows that the second, smaller add succeeds without one.
                for (const ShownDialog& box : m_script->shown())
                    if (box.icon == platform::DialogIcon::Warning)
                        warnings.push_back(box.text);
                openAfterRefusal = dialog.isVisible();
                tickedAfterRefusal = dialog.tickedWords();
                fileKept = readFile(file("target.OVD")) == before;
                // Fewer words fit.
                setTicked(dialog, "dog", false);
                clickAdd(dialog);
            });
            review(file("source.txt"), false);
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains(c.why)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].contains("Untick some of the words")) << warnings[0].toStdString();
        EXPECT_TRUE(openAfterRefusal);
        EXPECT_EQ(tickedAfterRefusal, (std::vector<std::string>{"cat", "dog"}));
        EXPECT_TRUE(fileKept);
        const std::vector<std::string> after = lemmataOfFile("target.OVD");
        EXPECT_EQ(after.size(), c.lemmata.size() + 1);
        EXPECT_TRUE(std::find(after.begin(), after.end(), "cat") != after.end());
        // "dog" was unticked before the add that succeeded, so it is remembered as ignored.
        EXPECT_EQ(ignoredFile(), "dog\r\n");
    }
}

TEST_F(ReviewCommand, AWriteRefusedWhileAnotherProgramHoldsTheLockLeavesTheDialogOpenAndUsable)
{
    writeFile(file("source.txt"), "cat dog\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    const ShortLockWait shortWait;
    // Held in an optional so the callback can release the lock halfway through the dialog by
    // calling reset().
    std::optional<OtherLockHolder> holder(std::in_place, m_dir.path());
    QStringList warnings;
    bool openAndEnabled = false;
    bool fileKept = false;
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            setTicked(dialog, "dog", false);
            clickAdd(dialog);
            for (const ShownDialog& box : m_script->shown())
                if (box.icon == platform::DialogIcon::Warning)
                    warnings << box.text;
            // After the refusal, the dialog and the main window must both still accept input, so a
            // second Add is possible.
            openAndEnabled = dialog.isVisible() && dialog.isEnabled() && m_form->isEnabled();
            fileKept = readFile(file("target.OVD")) == before;
            holder.reset();
            // The lock is now free, so this second click writes "cat" and remembers "dog".
            clickAdd(dialog);
        });
        review(file("source.txt"), false);
    }
    EXPECT_EQ(warnings, QStringList({QString::fromStdString(file("target.OVD")) +
                                     " is being written by another program; nothing was written"}));
    EXPECT_TRUE(openAndEnabled);
    EXPECT_TRUE(fileKept);
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"alpha", "cat"}));
    EXPECT_EQ(ignoredFile(), "dog\r\n");
    EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(ReviewCommand, AReviewWithNothingNewSaysHowManyWordsAreIgnoredAndShowsThem)
{
    struct Case {
        const char* source;
        std::vector<std::string> ignored;
        QString notice;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"dog dog ape\n",
         {"ape", "dog"},
         "Nothing new: all 2 words that target.OVD lacks were left out in earlier reviews. They are shown below; "
         "tick the ones to add.",
         {"dog 2", "ape 1"}},
        {"ape alpha\n",
         {"ape"},
         "Nothing new: the one word that target.OVD lacks was left out in an earlier review. It is shown below; "
         "tick it to add it.",
         {"ape 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        m_form.reset();
        std::filesystem::remove_all(file(".lexido"));
        writeFile(file("source.txt"), c.source);
        loadTarget({"alpha"});
        // The ignored words are stored before the review, so the source holds nothing that is not
        // either in the dictionary or already ignored.
        ASSERT_TRUE(addIgnoredWords(file("target.OVD"), c.ignored));
        {
            const ReviewAnswer answer([&](ReviewDialog& dialog) {
                EXPECT_TRUE(dialog.noticeLabel()->isVisible());
                // The notice says how many of the missing words were left out earlier, using
                // singular or plural wording.
                EXPECT_EQ(dialog.noticeLabel()->text(), c.notice);
                // When nothing is new, the ignored-words box starts checked and the ignored words
                // are shown unticked.
                EXPECT_TRUE(dialog.ignoredBox()->isChecked());
                EXPECT_EQ(shownRows(dialog), c.rows);
                setTicked(dialog, "ape", true);
                clickAdd(dialog);
            });
            review(file("source.txt"), false);
        }
        EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"alpha", "ape"}));
        std::vector<std::string> stillIgnored = c.ignored;
        // Ticking "ape" adds it and removes it from the remembered list, while the other ignored
        // words stay.
        stillIgnored.erase(std::find(stillIgnored.begin(), stillIgnored.end(), "ape"));
        EXPECT_EQ(ignoredFile(), wordList(stillIgnored));
    }

    // With new words the notice stays hidden.
    m_form.reset();
    writeFile(file("source.txt"), "emu\n");
    loadTarget({"alpha"});
    // This object lives until the end of the test, so it answers the last review.
    const ReviewAnswer answer([&](ReviewDialog& dialog) {
        EXPECT_FALSE(dialog.noticeLabel()->isVisible());
        EXPECT_FALSE(dialog.ignoredBox()->isChecked());
    });
    review(file("source.txt"), false);
}

TEST_F(ReviewCommand, EveryControlOfTheDialogHasAnAccessKeyOfItsOwn)
{
    writeFile(file("source.txt"), "cat\n");
    loadTarget({"alpha"});
    QStringList controls;
    std::set<QChar> keys;
    const ReviewAnswer answer([&](ReviewDialog& dialog) {
        std::vector<std::pair<QString, QString>> texts; // control, its text
        // Only visible buttons and labels that have a buddy are checked, since only these show an
        // access key.
        for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            if (button->isVisible())
                texts.emplace_back(button->metaObject()->className(), button->text());
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy())
                texts.emplace_back("label of " + label->buddy()->objectName(), label->text());
        for (const auto& [control, text] : texts) {
            const qsizetype amp = text.indexOf('&');
            // A '&' must be present and must have a character after it, which is the access key.
            ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << control.toStdString() << " " << text.toStdString();
            controls << text;
            // Keys are compared in lowercase, so "&Add" and "&add" would count as the same key.
            EXPECT_TRUE(keys.insert(text[amp + 1].toLower()).second)
                << "the key of " << text.toStdString() << " is taken";
        }
    });
    review(file("source.txt"), false);
    controls.sort();
    // The sorted list shows that every expected control was checked and no other.
    EXPECT_EQ(controls,
              QStringList({"&Add 1 word", "&Cancel", "&Filter:", "&Ignored words", "&Tick all", "&Untick all"}));
}

} // namespace
} // namespace lexido::test
