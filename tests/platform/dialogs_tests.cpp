// The dialog seam: what a box shows for the callers' style bits, and how a
// script answers dialogs in order.

#include "platform/dialogs.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>

namespace lexido::platform {
namespace {

// One style case: the bits passed to MessageBox, the icon and button set the script should record
// for them, and the answer when the box is closed with no button.
struct StyleCase {
    unsigned style;
    DialogIcon icon;
    DialogButtons buttons;
    int dismissed; // the answer of the box closed without a button
};

// The dismiss answer follows the set: Cancel where the set has it, No for YesNo, OK for Ok alone.
// MB_TASKMODAL appears with and without, and does not change the icon or buttons; MB_ICONHAND
// records as Stop.
const StyleCase kStyleCases[] = {
    {MB_OK, DialogIcon::None, DialogButtons::Ok, IDOK},
    {MB_TASKMODAL | MB_ICONHAND, DialogIcon::Stop, DialogButtons::Ok, IDOK},
    {MB_TASKMODAL | MB_ICONWARNING, DialogIcon::Warning, DialogButtons::Ok, IDOK},
    {MB_ICONINFORMATION, DialogIcon::Information, DialogButtons::Ok, IDOK},
    {MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO, DialogIcon::Question, DialogButtons::YesNo, IDNO},
    {MB_YESNOCANCEL | MB_ICONWARNING, DialogIcon::Warning, DialogButtons::YesNoCancel, IDCANCEL},
    {MB_NOCANCEL | MB_ICONQUESTION, DialogIcon::Question, DialogButtons::NoCancel, IDCANCEL},
};

// Each row runs twice under one script: the first call records the box and can take the queued
// IDYES, and the second finds no answer and gives the dismiss answer. Boxes with only OK take no
// answer, so for those rows IDYES stays queued and the second call still gives IDOK.
TEST(MessageBoxStyle, MapsStyleBitsToIconAndButtons)
{
    for (const StyleCase& c : kStyleCases) {
        // A fresh script per row, so shown() holds only this row's boxes.
        DialogScript script;
        script.answerBox(IDYES);
        MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style);
        // An ASSERT inside the loop ends the whole test at the first row that records other than
        // one box.
        ASSERT_EQ(script.shown().size(), 1u);
        const ShownDialog& shown = script.shown().front();
        // Streaming c.style names the failing row in the message.
        EXPECT_EQ(shown.kind, ShownDialog::Kind::Box) << c.style;
        EXPECT_EQ(shown.icon, c.icon) << c.style;
        EXPECT_EQ(shown.buttons, c.buttons) << c.style;
        EXPECT_EQ(shown.caption, QStringLiteral("caption"));
        EXPECT_EQ(shown.text, QStringLiteral("text"));
        // A null owner is recorded as hadOwner false.
        EXPECT_FALSE(shown.hadOwner);

        // Closed without an answer.
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style), c.dismissed)
            << c.style;
    }
}

// The box itself, with no script: the buttons of its set, and closed without
// one, the same answer as the script gives.
TEST(MessageBoxShown, HasTheButtonsOfItsSetAndClosedGivesTheDismissAnswer)
{
    // The standard buttons the real QMessageBox must carry for each set; at() below needs every
    // set in the table to be here.
    const std::map<DialogButtons, QMessageBox::StandardButtons> buttonsOfSet = {
        {DialogButtons::Ok, QMessageBox::Ok},
        {DialogButtons::YesNo, QMessageBox::Yes | QMessageBox::No},
        {DialogButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {DialogButtons::NoCancel, QMessageBox::No | QMessageBox::Cancel},
    };
    // No DialogScript is alive, so MessageBox shows a real modal box; the timer below finds it
    // from inside its event loop.
    for (const StyleCase& c : kStyleCases) {
        std::optional<QMessageBox::StandardButtons> shownButtons;
        // The timer fires every 10 ms while the box runs its own loop, and it stops when destroyed
        // at the end of the iteration.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Timeouts before the box is visible, or while another widget is the modal one, give
            // null or a hidden box and are skipped.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            shownButtons = box->standardButtons();
            // Closing without clicking a button is the dismissal whose answer is checked against
            // c.dismissed.
            box->close();
        });
        watch.start(10);
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style), c.dismissed)
            << c.style;
        // Stays empty if the timer never saw a visible box.
        ASSERT_TRUE(shownButtons.has_value()) << c.style;
        EXPECT_EQ(*shownButtons, buttonsOfSet.at(c.buttons)) << c.style;
    }
}

// MB_DEFBUTTON2: Enter gives the second button of the set, in the box itself
// and as the script records it.
TEST(MessageBoxShown, TheSecondButtonIsTheDefaultWhenAskedFor)
{
    // A style carrying MB_DEFBUTTON2 and the standard button the real box should make its default.
    // For example, the NoCancel set makes Cancel, its second button, the default.
    struct Case {
        unsigned style;
        QMessageBox::StandardButton enter;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::No},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, QMessageBox::No},
        {MB_NOCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        {
            DialogScript script;
            // No answers are queued; only the recorded secondIsDefault is checked.
            MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style);
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_TRUE(script.shown().front().secondIsDefault) << c.style;
            // Clearing the bit must clear the flag; back() is this second record.
            MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style & ~MB_DEFBUTTON2);
            EXPECT_FALSE(script.shown().back().secondIsDefault) << c.style;
        }
        std::optional<QMessageBox::StandardButton> defaultButton;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // With no default button, NoButton is stored, and it never equals c.enter.
            defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            box->close();
        });
        watch.start(10);
        // The return value is ignored; only the default button read by the timer matters.
        MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style);
        ASSERT_TRUE(defaultButton.has_value()) << c.style;
        EXPECT_EQ(*defaultButton, c.enter) << c.style;
    }
}

// Both boxes stay within the screen: a text that would make them taller
// shows its first line (shortened when that is long) and holds the whole text
// in the details; a text that fits is shown whole.
TEST(MessageBoxShown, ATextTallerThanTheScreenShowsItsFirstLineAndTheWholeInTheDetails)
{
    // The first line of the long text, expected as the shown text when the whole would not fit.
    const QString summary = QStringLiteral("Imported 0 lemmata (0 already present, 200 refused)");
    QString list = summary;
    // 200 further lines make the text taller than the screen.
    for (int i = 1; i <= 200; ++i)
        list += QStringLiteral("\nline %1: \"entry\": A lemma has at most 255 characters.").arg(i);
    // One 20000-character line with no break, so even the first line is too long. It is expected
    // cut to 120 characters plus "...".
    const QString unbroken(20000, QLatin1Char('x'));
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Cannot load file\nSecond line"), QStringLiteral("Cannot load file\nSecond line")},
        {"long list", list, summary},
        {"one line without a break", unbroken, QString(120, QLatin1Char('x')) + QStringLiteral("...")},
    };
    // Both ShowMessage and a warning MessageBox must keep to the screen with the same shortening.
    for (const bool plain : {true, false}) {
        for (const Case& c : cases) {
            // Labels each failure with the case name and the kind of box.
            SCOPED_TRACE(std::string(c.name) + (plain ? " (plain box)" : " (warning)"));
            struct Seen {
                QString text;
                QString details;
                int height = 0;
                int screenHeight = 0;
            };
            std::optional<Seen> seen;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->isVisible())
                    return;
                // frameGeometry includes the window frame; availableGeometry is the part of the
                // box's screen left for windows.
                seen = Seen{box->text(), box->detailedText(), box->frameGeometry().height(),
                            box->screen()->availableGeometry().height()};
                box->close();
            });
            watch.start(10);
            if (plain)
                ShowMessage(c.text);
            else
                MessageBox(nullptr, c.text, QStringLiteral("caption"), MB_OK | MB_ICONWARNING);
            ASSERT_TRUE(seen.has_value());
            EXPECT_EQ(seen->text, c.shown);
            // The details stay empty when the text is shown whole, and otherwise hold the whole
            // original text.
            EXPECT_EQ(seen->details, c.shown == c.text ? QString() : c.text);
            EXPECT_LE(seen->height, seen->screenHeight);
        }
    }
}

TEST(MessageBoxStyle, RecordsTheOwner)
{
    DialogScript script;
    // The owner is never shown; only its pointer is passed.
    QWidget owner;
    MessageBox(&owner, QString(), QString(), MB_OK);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_TRUE(script.shown().front().hadOwner);
}

// Box answers form one queue taken in call order; calls that find it empty are counted.
TEST(DialogScriptAnswers, AreTakenInOrderAndMissingOnesCounted)
{
    DialogScript script;
    script.answerBox(IDNO);
    script.answerBox(IDYES);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("1"), QString(), MB_YESNO), IDNO);
    // A box with only OK takes no answer.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("2"), QString(), MB_OK), IDOK);
    // IDYES was queued second, but box 2 took none, so box 3 gets it.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("3"), QString(), MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(script.unanswered(), 0);
    // Unanswered: closed, which is Cancel where there is one, else No.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("4"), QString(), MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("5"), QString(), MB_YESNO), IDNO);
    // Boxes 4 and 5 found the queue empty.
    EXPECT_EQ(script.unanswered(), 2);
    // Every box is recorded, OK-only ones included, so index 2 is box "3".
    ASSERT_EQ(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[2].text, QStringLiteral("3"));
}

// The caption is the application title at the time of each call.
TEST(ShowMessage, IsCaptionedWithTheApplicationTitle)
{
    DialogScript script;
    ShowMessage(QStringLiteral("You must select a dictionary"));
    setApplicationTitle(QStringLiteral("Pellix"));
    ShowMessage(QStringLiteral("again"));
    // The title is shared state; it is set back to the value the first call recorded, so later
    // tests see it unchanged.
    setApplicationTitle(QStringLiteral("Lexido"));
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, ShownDialog::Kind::Message);
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Lexido"));
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("You must select a dictionary"));
    EXPECT_EQ(script.shown()[0].icon, DialogIcon::None);
    EXPECT_EQ(script.shown()[1].caption, QStringLiteral("Pellix"));
    // A message takes no answer, so it never counts as unanswered.
    EXPECT_EQ(script.unanswered(), 0);
}

// Input answers share one queue: a text is OK with that text, nullopt is Cancel.
TEST(InputBoxScript, GivesTheTextOnOkAndTheDefaultOtherwise)
{
    DialogScript script;
    script.answerInput(QStringLiteral("new name"));
    script.answerInput(std::nullopt);
    script.answerInput(QString(300, QLatin1Char('x')));
    EXPECT_EQ(InputBox(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("old")),
              QStringLiteral("new name"));
    // Cancel gives back the default text "old".
    EXPECT_EQ(InputBox(QStringLiteral("Rename"), QStringLiteral("New name"), QStringLiteral("old")),
              QStringLiteral("old"));
    // The 300-character answer comes back cut to 255.
    EXPECT_EQ(InputBox(QString(), QString(), QString()).size(), 255);
    // No answer left: the call counts as unanswered and gives the default.
    EXPECT_EQ(InputBox(QString(), QString(), QStringLiteral("kept")), QStringLiteral("kept"));
    EXPECT_EQ(script.unanswered(), 1);
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[0].kind, ShownDialog::Kind::Input);
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Rename"));
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("New name"));
    EXPECT_EQ(script.shown()[0].defaultText, QStringLiteral("old"));
}

// Unlike InputBox, Cancel gives nullopt rather than the default.
TEST(InputQueryScript, GivesTheTextOnOkAndNothingOnCancel)
{
    DialogScript script;
    script.answerInput(QStringLiteral("de"));
    script.answerInput(std::nullopt);
    EXPECT_EQ(InputQuery(QStringLiteral("Export"), QStringLiteral("Language"), QStringLiteral("en")),
              QStringLiteral("de"));
    EXPECT_EQ(InputQuery(QStringLiteral("Export"), QStringLiteral("Language"), QStringLiteral("en")), std::nullopt);
    // Unanswered is closed.
    EXPECT_EQ(InputQuery(QStringLiteral("Export"), QStringLiteral("Language"), QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(script.unanswered(), 1);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].kind, ShownDialog::Kind::Input);
    EXPECT_EQ(script.shown()[0].defaultText, QStringLiteral("en"));
}

TEST(OpenDialogScript, ShowsTheFiltersAndRemembersTheLastFile)
{
    DialogScript script;
    // One dialog object across all calls, so fileName carries over.
    OpenDialog dialog;
    script.answerOpen(QStringLiteral("/data/words.txt"));
    script.answerOpen(std::nullopt);
    ASSERT_TRUE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.fileName, QStringLiteral("/data/words.txt"));
    // Cancel returns false and leaves the last chosen file in place.
    EXPECT_FALSE(dialog.execute(nullptr));
    EXPECT_EQ(dialog.fileName, QStringLiteral("/data/words.txt"));
    // No answer left: false again, and one unanswered.
    EXPECT_FALSE(dialog.execute(nullptr));
    EXPECT_EQ(script.unanswered(), 1);

    ASSERT_EQ(script.shown().size(), 3u);
    const ShownDialog& first = script.shown()[0];
    EXPECT_EQ(first.kind, ShownDialog::Kind::Open);
    // The default caption, filters and filter index of a fresh OpenDialog.
    EXPECT_EQ(first.caption, QStringLiteral("Merge - Please choose a file"));
    EXPECT_EQ(first.filters,
              QStringList({QStringLiteral("Text Files (*.TXT)"), QStringLiteral("Orvel Dictionaries (*.OVD)")}));
    EXPECT_EQ(first.filterIndex, 1);
    EXPECT_TRUE(first.defaultText.isEmpty());
    // The second showing starts from the file the first one chose.
    EXPECT_EQ(script.shown()[1].defaultText, QStringLiteral("/data/words.txt"));
}

} // namespace
} // namespace lexido::platform

namespace lexido::platform {
namespace {

// The folder choice opens with its entry preselected, which Enter takes;
// Escape cancels. The script records what was offered and preselected.
TEST(ChooseFolderShown, EnterTakesThePreselectedFolderAndEscapeCancels)
{
    const QStringList offered = {QStringLiteral("/home/u/.wine/drive_c/Orvel"),
                                 QStringLiteral("/home/u/.local/share/lexido")};
    // Preselected index, key sent to the real dialog, and the expected result.
    struct Case {
        int preselected;
        Qt::Key key;
        std::optional<QString> chosen;
    };
    // Return and the keypad Enter both accept the preselected entry; Escape gives nullopt.
    const Case cases[] = {
        {0, Qt::Key_Return, offered[0]},
        {1, Qt::Key_Enter, offered[1]},
        {0, Qt::Key_Escape, std::nullopt},
    };
    for (const Case& c : cases) {
        // The key is sent once per dialog, even though the timer keeps firing until the dialog
        // closes.
        bool pressed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (pressed || !dialog || !dialog->isVisible())
                return;
            pressed = true;
            // The key goes to the focused widget if there is one, else to the dialog.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        });
        watch.start(10);
        EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("caption"), QStringLiteral("&Folder"), offered, c.preselected),
                  c.chosen)
            << c.preselected << " " << c.key;
        // Proves the dialog actually appeared and the key reached it.
        EXPECT_TRUE(pressed);
    }

    DialogScript script;
    // Takes whatever entry the call preselects: index 1 here, so offered[1].
    script.answerFolderPreselected();
    // A path outside the offered list is returned as given.
    script.answerFolder(QStringLiteral("/elsewhere"));
    script.answerFolder(std::nullopt);
    EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("caption"), QStringLiteral("prompt"), offered, 1), offered[1]);
    EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("caption"), QStringLiteral("prompt"), offered, 1),
              QStringLiteral("/elsewhere"));
    EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("caption"), QStringLiteral("prompt"), offered, 0), std::nullopt);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].kind, ShownDialog::Kind::Folder);
    EXPECT_EQ(script.shown()[0].items, offered);
    EXPECT_EQ(script.shown()[0].preselected, 1);
    EXPECT_EQ(script.shown()[2].preselected, 0);
    // All three calls found an answer.
    EXPECT_EQ(script.unanswered(), 0);
}

} // namespace
} // namespace lexido::platform
