// The two system message boxes: the last error in words, and the Yes/No
// confirmation.

#include "helpers/messageboxes.h"
#include "platform/dialogs.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cerrno>

#include "base/fileio.h"

namespace lexido {
namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::DialogScript;

// The code is turned into the system's own text, ENOENT here; the caption is used as given, with a
// warning icon and Ok.
TEST(ShowLastError, ShowsTheSystemTextOfTheGivenCodeWithoutOwner)
{
    DialogScript script;
    ShowLastError(QStringLiteral("words.OVD"), ENOENT);
    ASSERT_EQ(script.shown().size(), 1u);
    const platform::ShownDialog& shown = script.shown().front();
    EXPECT_EQ(shown.text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(shown.caption, QStringLiteral("words.OVD"));
    EXPECT_EQ(shown.icon, DialogIcon::Warning);
    EXPECT_EQ(shown.buttons, DialogButtons::Ok);
    EXPECT_FALSE(shown.hadOwner);
}

TEST(ShowLastError, ShowsTheCodeOfTheFailingCallWhateverErrnoDoesLater)
{
    DialogScript script;
    // The folder does not exist, so the delete fails with ENOENT, kept in the result.
    const IoResult deleted = deleteFile("/nonexistent-lexido-folder/file.OVD");
    errno = EPERM; // as a library call in between might leave it
    // The code comes from the IoResult, so changing errno after the failing call does not change
    // the text.
    ShowLastError(QStringLiteral("Delete"), deleted.error);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().front().text, QStringLiteral("No such file or directory"));
}

TEST(ShowLastError, ShowsAnEmptyCaptionAsEmpty)
{
    DialogScript script;
    ShowLastError(QString(), EACCES);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown().front().caption.isEmpty());
    EXPECT_EQ(script.shown().front().text, QStringLiteral("Permission denied"));
}

TEST(ShowLastError, ShowsTheSystemTextForSuccess)
{
    DialogScript script;
    // Code 0 still shows a box, with the text for success.
    ShowLastError(QStringLiteral("x"), 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().front().text, QStringLiteral("Success"));
}

TEST(ShowLastError, ShowsTheCodeAsANumberWhenTheSystemHasNoText)
{
    DialogScript script;
    // 4242 has no system text, so the text names the number instead.
    ShowLastError(QStringLiteral("x"), 4242);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().front().text, QStringLiteral("Unknown error 4242"));
}

// Only IDYES gives true; No and a closed box both give false, and each shows the same Yes/No
// question box.
TEST(AskConfirm, IsTrueOnlyForYes)
{
    struct Case {
        std::optional<int> answer; // nullopt: the box is closed
        bool expected;
    };
    const Case cases[] = {{platform::IDYES, true}, {platform::IDNO, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        DialogScript script;
        // Without answerBox the box is treated as closed without an answer.
        if (c.answer)
            script.answerBox(*c.answer);
        // A real owner widget makes hadOwner true; ShowsAnEmptyQuestionToo passes nullptr instead.
        QWidget owner;
        EXPECT_EQ(AskConfirm(QStringLiteral("Delete words.OVD?"), &owner), c.expected);
        ASSERT_EQ(script.shown().size(), 1u);
        const platform::ShownDialog& shown = script.shown().front();
        EXPECT_EQ(shown.caption, QStringLiteral("Please confirm"));
        EXPECT_EQ(shown.text, QStringLiteral("Delete words.OVD?"));
        EXPECT_EQ(shown.icon, DialogIcon::Question);
        EXPECT_EQ(shown.buttons, DialogButtons::YesNo);
        EXPECT_TRUE(shown.hadOwner);
    }
}

TEST(AskConfirm, ShowsAnEmptyQuestionToo)
{
    DialogScript script;
    script.answerBox(platform::IDYES);
    // A null owner and an empty question still show the box and take its answer.
    EXPECT_TRUE(AskConfirm(QString(), nullptr));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown().front().text.isEmpty());
    EXPECT_EQ(script.shown().front().caption, QStringLiteral("Please confirm"));
}

} // namespace
} // namespace lexido
