// Review new words: the source chooser, the proper-noun question, the list of
// words with their counts, and what is added and remembered.

#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    explicit ReviewAnswer(std::function<bool(ReviewDialog&)> answer) { setReviewAnswerForTesting(std::move(answer)); }
    ~ReviewAnswer() { setReviewAnswerForTesting({}); }
    ReviewAnswer(const ReviewAnswer&) = delete;
    ReviewAnswer& operator=(const ReviewAnswer&) = delete;
};

// The rows the dialog shows, as "word count ticked".
std::vector<std::string> shownRows(ReviewDialog& dialog)
{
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

class ReviewCommand : public ShellTest {
protected:
    void loadTarget(const std::vector<std::string>& lemmata)
    {
        writeDictionary("target.OVD", lemmata);
        makeForm();
        clickEntry("target.OVD");
        ASSERT_TRUE(m_edit->loadedWhole());
        m_script->clear();
    }

    void review(const std::string& sourcePath, bool ignoreProperNouns)
    {
        m_script->answerOpen(QString::fromStdString(sourcePath));
        m_script->answerBox(ignoreProperNouns ? platform::IDYES : platform::IDNO);
        m_form->ReviewNewWordsClick();
    }

    std::string ignoredFile() const { return readFile(ignoredWordsPath(file("target.OVD"))); }
};

TEST_F(ReviewCommand, AddsTheTickedWordsAndRemembersTheOthersForTheNextReview)
{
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
            return true;
        });
        review(file("source.txt"), false);
    }
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(lemmata(), (std::vector<std::string>{"bird", "cat", "zebra"}));
    EXPECT_EQ(lemmataOfFile("target.OVD"), lemmata());
    EXPECT_EQ(m_form->panelText(0), "New size is 3 words");
    EXPECT_EQ(ignoredFile(), "ape\r\ndog\r\n");

    // The dialogs: its own source chooser, then the question.
    const std::vector<ShownDialog> dialogs = m_script->shown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].kind, ShownDialog::Kind::Open);
    EXPECT_EQ(dialogs[0].caption, "Review new words - Please choose a file");
    EXPECT_EQ(dialogs[1].text, "Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?");
    EXPECT_EQ(m_form->ReviewOpenDialog.fileName, QString::fromStdString(file("source.txt")));
    EXPECT_TRUE(m_form->OpenDialog1.fileName.isEmpty()) << "Merge's dialog keeps its own memory";

    // Next time the ignored words show only with the box ticked, unticked;
    // ticking one adds it.
    m_script->clear();
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            EXPECT_TRUE(shownRows(dialog).empty());
            dialog.ignoredBox()->setChecked(true);
            EXPECT_EQ(shownRows(dialog), (std::vector<std::string>{"ape 1", "dog 1"}));
            setTicked(dialog, "dog", true);
            return true;
        });
        review(file("source.txt"), false);
    }
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"bird", "cat", "dog", "zebra"}));
    EXPECT_EQ(ignoredFile(), "ape\r\ndog\r\n");
}

TEST_F(ReviewCommand, TheFilterAndTickAllUntickAllWorkOnTheShownWordsAndCancelChangesNothing)
{
    writeFile(file("source.txt"), "cat catalog dog scat bird\n");
    loadTarget({"alpha"});
    const std::string before = readFile(file("target.OVD"));
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            dialog.filterEdit()->setText("CAT");
            EXPECT_EQ(shownRows(dialog),
                      (std::vector<std::string>{"cat 1 ticked", "catalog 1 ticked", "scat 1 ticked"}));
            dialog.untickAll();
            dialog.filterEdit()->clear();
            EXPECT_EQ(dialog.tickedWords(), (std::vector<std::string>{"bird", "dog"}));
            dialog.untickAll();
            dialog.filterEdit()->setText("at");
            dialog.tickAll();
            EXPECT_EQ(dialog.tickedWords(), (std::vector<std::string>{"cat", "catalog", "scat"}));
            EXPECT_EQ(dialog.newlyIgnoredWords(), (std::vector<std::string>{"bird", "dog"}));
            return false;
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
    ASSERT_TRUE(m_edit->dictionary().add("cat"));
    std::vector<std::string> offered;
    {
        const ReviewAnswer answer([&](ReviewDialog& dialog) {
            offered = shownRows(dialog);
            return true;
        });
        review(file("source.txt"), true);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"dog 1 ticked", "roma 1 ticked"}));
    EXPECT_EQ(lemmataOfFile("target.OVD"), (std::vector<std::string>{"alpha", "cat", "dog", "roma"}));
    EXPECT_EQ(lemmata(), lemmataOfFile("target.OVD"));
}

TEST_F(ReviewCommand, NeedsADictionaryLoadedWholeAndASourceWithNewWords)
{
    writeFile(file("source.txt"), "alpha\n");
    bool reviewed = false;
    const ReviewAnswer answer([&](ReviewDialog&) {
        reviewed = true;
        return true;
    });

    makeForm();
    m_form->ReviewNewWordsClick();
    EXPECT_EQ(messages(), QStringList({"You must select a file .OVD"}));

    writeFile(file("bad.OVD"), "garbage");
    m_form.reset();
    makeForm();
    clickEntry("bad.OVD");
    m_script->clear();
    m_form->ReviewNewWordsClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains("\"bad.OVD\" has not been loaded whole")) << messages()[0].toStdString();
    EXPECT_TRUE(shown(ShownDialog::Kind::Open).empty());

    m_form.reset();
    loadTarget({"Alpha"});
    review(file("source.txt"), false);
    EXPECT_EQ(m_form->panelText(0), "No new words");
    EXPECT_EQ(messages().size(), 1);
    EXPECT_FALSE(reviewed);
}

} // namespace
} // namespace lexido::test
