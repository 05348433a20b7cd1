// Start-up pieces: the application title, the error box, the splash window
// and the globals.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPalette>

#include <stdexcept>

#include "codec/packedfile.h"
#include "platform/dialogs.h"
#include "shell/application.h"
#include "shell/form1.h"
#include "shell/globals.h"
#include "shell/splash.h"

namespace lexido::test {
namespace {

// One executable path and the title expected from it.
struct TitleCase {
    const char* executable;
    const char* title;
};

TEST(ApplicationTitle, IsTheExecutablesNameWithoutExtensionFirstLetterKeptRestLowered)
{
    // Only the last extension is dropped and only the first letter keeps its case: "My.Tool.EXE"
    // gives "My.tool", and "./lexido" stays lowercase.
    const TitleCase cases[] = {
        {"LEXIDO.exe", "Lexido"}, {"/opt/dicts/Lexido", "Lexido"}, {"./lexido", "lexido"},
        {"LeXiDo", "Lexido"},     {"My.Tool.EXE", "My.tool"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(applicationTitleFromExecutable(QString::fromLatin1(c.executable)), c.title) << c.executable;
}

TEST(ErrorBox, ShowsTheFailureFollowedByADotUnderTheApplicationTitle)
{
    platform::DialogScript script;
    // The thrown error is turned into a box and the fallback value false is returned.
    const bool result = runGuarded([]() -> bool { throw std::runtime_error("Disk on fire."); }, false);
    EXPECT_FALSE(result);
    ASSERT_EQ(script.shown().size(), 1u);
    const platform::ShownDialog& box = script.shown()[0];
    // A dot is added even after one already there, giving two.
    EXPECT_EQ(box.text, "Disk on fire..");
    EXPECT_EQ(box.caption, platform::applicationTitle());
    EXPECT_EQ(box.icon, platform::DialogIcon::Stop);
    EXPECT_EQ(box.buttons, platform::DialogButtons::Ok);
    // The box is shown with no owner window.
    EXPECT_FALSE(box.hadOwner);
}

TEST(ErrorBox, AHandlerThatSucceedsShowsNothing)
{
    platform::DialogScript script;
    // A handler that returns normally has its value passed through unchanged.
    EXPECT_EQ(runGuarded([] { return 7; }, 0), 7);
    EXPECT_TRUE(script.shown().empty());
}

TEST(Splash, IsAWhiteWindowWithoutTitleBarAndItsPicture)
{
    TSplash splash;
    EXPECT_EQ(splash.windowTitle(), "Splash");
    EXPECT_EQ(splash.size(), QSize(236, 154));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(splash.Image1->geometry(), QRect(8, 24, 222, 102));
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(222, 102));
}

TEST(Globals, TheDecodeBufferExistsBeforeAnyWindow)
{
    // Writes at both ends of the buffer to show that the whole kDecodeBufferSize is usable.
    ASSERT_NE(DecodeBuffer, nullptr);
    DecodeBuffer[0] = 'x';
    DecodeBuffer[kDecodeBufferSize - 1] = '\0';
    EXPECT_EQ(DecodeBuffer[0], 'x');
}

TEST(Globals, TheDictionaryFolderDefaultsToTheExecutablesFolder)
{
    // With no folder set, the start folder is the executable's folder with a trailing slash.
    setDictionaryFolderForTesting({});
    const std::string folder = dictionaryFolderForStart();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath().toStdString() + "/");
}

} // namespace
} // namespace lexido::test
