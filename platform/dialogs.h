#pragma once

// Every dialog of the program goes through here: plain message boxes, the
// system-style boxes with icons and Yes/No/Cancel, the input box, the open
// and save dialogs and the choice from a list. The real implementation shows Qt dialogs; a test installs a
// DialogScript, which answers in advance and records what would have been
// shown, so that no test ever blocks on a dialog.

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace lexido::platform {

// Style bits of the system-style box, as the callers give them.
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_YESNOCANCEL = 0x0003;
constexpr unsigned MB_YESNO = 0x0004;
// No and Cancel only: a choice between two refusals of different weight
// (this program's own set; the system's boxes have none such).
constexpr unsigned MB_NOCANCEL = 0x0007;
constexpr unsigned MB_ICONHAND = 0x0010; // stop
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONWARNING = 0x0030;
constexpr unsigned MB_ICONINFORMATION = 0x0040;
// The second button (No of Yes/No) answers Enter, for questions whose first
// answer should be given on purpose.
constexpr unsigned MB_DEFBUTTON2 = 0x0100;
constexpr unsigned MB_TASKMODAL = 0x2000;

// Answers of the system-style box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum class DialogIcon { None, Information, Warning, Question, Stop };
enum class DialogButtons { Ok, YesNo, YesNoCancel, NoCancel };

// What one dialog showed, for tests.
struct ShownDialog {
    enum class Kind { Message, Box, Input, Open, Save, Choice, Folder };
    Kind kind = Kind::Message;
    QString caption;
    QString text; // message, or the input box's prompt
    DialogIcon icon = DialogIcon::None;
    DialogButtons buttons = DialogButtons::Ok;
    QString defaultText;          // input box: the preset text; file dialogs: the preset file name
    QStringList filters;          // file dialogs: their filter entries ("Text Files (*.TXT)", ...)
    int filterIndex = 0;          // file dialogs: the entry active when they opened
    QStringList items;            // choice, folder: the entries offered
    int preselected = -1;         // folder: the entry selected when it opened, -1 for none
    bool hadOwner = false;        // the box was shown over a window
    bool secondIsDefault = false; // system-style box: Enter gives the second button (MB_DEFBUTTON2)
};

// The title of the application: the plain boxes' caption ("Lexido").
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The plain message box: the text, an OK button, no icon, the application
// title as caption. This box and the system-style one below stay within the
// screen: a text that would make them taller shows its first line, and the
// whole text under "Show Details...".
void ShowMessage(const QString& text);

// The system-style box. `style` combines one button set and one icon of the
// MB_ values above; returns IDOK, IDYES, IDNO or IDCANCEL (closing the box
// gives IDCANCEL, or IDNO where there is no Cancel button). `owner` may be
// null.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);

// The input box: caption, prompt and an edit field of at most 255 characters
// preset with `defaultText`. Returns the edited text on OK and `defaultText`
// on Cancel or close.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText);

// The same box for a caller that must tell Cancel from OK: the edited text on
// OK, nothing on Cancel or close.
std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& defaultText);

// The program's one open dialog (`OpenDialog1`): it remembers the last file
// and filter entry chosen within the run, whichever command used it.
class OpenDialog {
public:
    OpenDialog();
    QString title;       // "Merge - Please choose a file"
    QString filter;      // "Text Files|*.TXT|Orvel Dictionaries|*.OVD"
    QString fileName;    // the last file chosen (full path), empty at first
    int filterIndex = 1; // 1-based, as the filter's entries are counted

    // Runs the dialog modally; true with fileName set when a file was chosen.
    bool execute(QWidget* owner);
};

// A save dialog with a memory of its own: the file to write and the filter
// entry it was chosen under (which may say what to write, such as a format).
// Replacing an existing file is confirmed in the dialog.
class SaveDialog {
public:
    QString title;
    QString filter;      // "Name|*.ext|Other|*.oth", as for OpenDialog
    QString fileName;    // preset, then the last file chosen (full path)
    int filterIndex = 1; // 1-based; the entry chosen

    // Runs the dialog modally; true with fileName and filterIndex set when a
    // file was chosen. A name typed without an extension gets the chosen
    // entry's.
    bool execute(QWidget* owner);
};

// A choice of one entry from a list: caption, prompt and the entries, the
// first one selected. An "&" in the prompt marks the access key that moves
// to the list ("&&" for an ampersand); the buttons' keys are O and C. The chosen entry's index, or nothing on Cancel or
// close (and at once, without a dialog, for an empty list).
std::optional<int> ChooseItem(QWidget* owner, const QString& caption, const QString& prompt, const QStringList& items);

// The choice of a folder: caption, prompt, the folders offered (full paths)
// with `preselected` selected (-1: none), and "Other folder..." for a folder
// dialog that picks any other. Enter takes the selected entry. The folder
// chosen, or nothing on Cancel or close.
std::optional<QString> ChooseFolder(QWidget* owner, const QString& caption, const QString& prompt,
                                    const QStringList& offered, int preselected);

// Answers dialogs in place of the user while it lives, and records them.
// Answers are taken in the order they were queued, each by the next dialog
// of its kind; a dialog with no answer queued is recorded as unanswered and
// answered with Cancel (or No, or OK where that is the only button).
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void answerBox(int id);                        // next MessageBox
    void answerInput(std::optional<QString> text); // next InputBox or InputQuery; nullopt: Cancel
    void answerOpen(std::optional<QString> path);  // next OpenDialog; nullopt: Cancel
    // Next SaveDialog: the file, and the filter entry (1-based) chosen, 0 for
    // the one it opened with; nullopt: Cancel.
    void answerSave(std::optional<QString> path, int filterIndex = 0);
    void answerChoice(std::optional<int> index); // next ChooseItem; nullopt: Cancel
    // Next ChooseFolder: the folder chosen (an offered one or another);
    // nullopt: Cancel. answerFolderPreselected: Enter on the entry it opened
    // with.
    void answerFolder(std::optional<QString> folder);
    void answerFolderPreselected();

    const std::vector<ShownDialog>& shown() const { return m_shown; }
    int unanswered() const { return m_unanswered; }
    void clear() { m_shown.clear(); }

    // Used by the dialogs themselves.
    static DialogScript* active();
    void record(const ShownDialog& dialog) { m_shown.push_back(dialog); }
    std::optional<int> takeBox();
    std::optional<std::optional<QString>> takeInput();
    struct FileAnswer {
        std::optional<QString> path; // nullopt: Cancel
        int filterIndex = 0;         // 0: the entry it opened with
    };
    std::optional<FileAnswer> takeOpen() { return takeFile(m_opens); }
    std::optional<FileAnswer> takeSave() { return takeFile(m_saves); }
    std::optional<std::optional<int>> takeChoice();
    struct FolderAnswer {
        bool preselected = false;
        std::optional<QString> folder; // nullopt: Cancel
    };
    std::optional<FolderAnswer> takeFolder();
    void noteUnanswered() { ++m_unanswered; }

private:
    std::deque<int> m_boxes;
    std::deque<std::optional<QString>> m_inputs;
    static std::optional<FileAnswer> takeFile(std::deque<FileAnswer>& answers);
    std::deque<FileAnswer> m_opens;
    std::deque<FileAnswer> m_saves;
    std::deque<std::optional<int>> m_choices;
    std::deque<FolderAnswer> m_folders;
    std::vector<ShownDialog> m_shown;
    int m_unanswered = 0;
    DialogScript* m_previous = nullptr;
};

} // namespace lexido::platform
