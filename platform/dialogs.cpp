/*
 * Shows message boxes, text input, open and save dialogs, a list choice and a folder choice. Each
 * one first describes itself in a ShownDialog record. While a DialogScript is active, that record
 * goes to the script and the answer comes from the script's queue for that kind of dialog, so
 * nothing appears on screen. Otherwise a Qt dialog is built and run. A scripted dialog with no
 * queued answer is noted through noteUnanswered and returns what closing it would. Boxes answer
 * with the IDYES/IDNO/IDCANCEL/IDOK values, and their style bits are decoded by masks.
 */
#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace lexido::platform {
namespace {

// A function-local static, created on first use; applicationTitle reads it and ShowMessage uses it
// as its caption.
QString& titleStore()
{
    static QString title = QStringLiteral("Lexido");
    return title;
}

// The innermost DialogScript, or null when none is active; returned by reference so the script
// constructor and destructor can replace it.
DialogScript*& activeScript()
{
    static DialogScript* script = nullptr;
    return script;
}

// Only the icon bits (mask 0xF0) are looked at; any value other than the four listed gives no
// icon.
DialogIcon iconOf(unsigned style)
{
    switch (style & 0xF0) {
    case MB_ICONHAND:
        return DialogIcon::Stop;
    case MB_ICONQUESTION:
        return DialogIcon::Question;
    case MB_ICONWARNING:
        return DialogIcon::Warning;
    case MB_ICONINFORMATION:
        return DialogIcon::Information;
    default:
        return DialogIcon::None;
    }
}

// Only the button bits (mask 0x0F) are looked at; any combination not listed, the plain OK one
// included, gives a single OK button.
DialogButtons buttonsOf(unsigned style)
{
    switch (style & 0x0F) {
    case MB_YESNOCANCEL:
        return DialogButtons::YesNoCancel;
    case MB_YESNO:
        return DialogButtons::YesNo;
    case MB_NOCANCEL:
        return DialogButtons::NoCancel;
    default:
        return DialogButtons::Ok;
    }
}

// What closing a box without a button means.
int dismissAnswer(DialogButtons buttons)
{
    switch (buttons) {
    case DialogButtons::YesNoCancel:
    case DialogButtons::NoCancel:
        return IDCANCEL;
    case DialogButtons::YesNo:
        return IDNO;
    case DialogButtons::Ok:
        break;
    }
    return IDOK;
}

QMessageBox::Icon qtIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::Stop:
        return QMessageBox::Critical;
    case DialogIcon::None:
        break;
    }
    // DialogIcon::None falls out of the switch to here, so a box without an icon gets no icon at
    // all from Qt.
    return QMessageBox::NoIcon;
}

// What the box's icon says, for screen readers.
QString iconName(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information:
        return QStringLiteral("Information");
    case DialogIcon::Warning:
        return QStringLiteral("Warning");
    case DialogIcon::Question:
        return QStringLiteral("Question");
    case DialogIcon::Stop:
        return QStringLiteral("Error");
    case DialogIcon::None:
        break;
    }
    // No name for a box without an icon.
    return {};
}

// A message box no taller than its screen. The box grows with its text, so a
// text that would make it taller (a long list, a line without a break that
// wraps into thousands of rows) is cut to its first line, and the whole text
// is offered under "Show Details...", where it scrolls.
class ScreenFittedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // Checked once the base class has laid the box out. For example, with 1040 available pixels
    // and the 48-pixel allowance, a box 1100 high is cut and one 900 high is left as it is. m_cut
    // keeps a box that is shown again from moving its already short text into the details.
    void showEvent(QShowEvent* event) override
    {
        // The box has its size for the text now, and is not on the screen yet.
        QMessageBox::showEvent(event);
        const QScreen* shownOn = screen();
        if (m_cut || !shownOn || height() <= shownOn->availableGeometry().height() - kFrameAllowance)
            return;
        m_cut = true;
        const QString whole = text();
        setDetailedText(whole);
        // The details get the whole text first, then the box's own text becomes the short line,
        // which lets the box shrink.
        setText(firstLine(whole));
    }

private:
    // What the window manager's title bar and borders may add.
    static constexpr int kFrameAllowance = 48;
    static constexpr int kFirstLineCharacters = 120;

    // Only the text before the first '\n' is kept. A line of more than 120 UTF-16 units is cut to
    // 120, or to 119 when the 120th is a high surrogate so that a pair is not split, and "..." is
    // added. A 130-unit line therefore becomes 123 units.
    static QString firstLine(const QString& text)
    {
        QString line = text.section(QLatin1Char('\n'), 0, 0);
        if (line.size() <= kFirstLineCharacters)
            return line;
        int end = kFirstLineCharacters;
        if (line[end - 1].isHighSurrogate())
            --end;
        return line.left(end) + QStringLiteral("...");
    }

    // Set on the first cut so that later show events leave the text alone.
    bool m_cut = false;
};

// Runs a modal box and turns the clicked button into an ID. A box without an owner is made
// application-modal so it still blocks every window.
int runBox(QWidget* owner, const QString& text, const QString& caption, DialogIcon icon, DialogButtons buttons,
           bool secondIsDefault = false)
{
    // Qt shows the application name in place of an empty title; a blank
    // keeps the caption bar empty.
    const QString title = caption.isEmpty() ? QStringLiteral(" ") : caption;
    ScreenFittedMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, owner);
    switch (buttons) {
    case DialogButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case DialogButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case DialogButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case DialogButtons::NoCancel:
        box.setStandardButtons(QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The "second" button is Cancel when the buttons are No and Cancel, and No otherwise; a box
    // with only OK has no second button.
    if (secondIsDefault && buttons != DialogButtons::Ok)
        box.setDefaultButton(buttons == DialogButtons::NoCancel ? QMessageBox::Cancel : QMessageBox::No);
    if (!owner)
        box.setWindowModality(Qt::ApplicationModal);
    // The label is found by Qt's internal object name; when it is not found, the icon simply gets
    // no accessible name.
    if (auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        iconLabel->setAccessibleName(iconName(icon));
    // Wide enough for the caption to stand whole in the title bar: a message
    // box sizes itself by its text alone.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer is added as a new last row spanning every column, so it only sets a minimum
        // width: a caption 200 pixels wide gives a 340-pixel spacer.
        const int captionWidth = box.fontMetrics().horizontalAdvance(caption) + 140;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.exec();
    // A box closed without a button (Escape or the close button) matches none of these cases, so
    // dismissAnswer decides its answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Ok:
        return IDOK;
    default:
        return dismissAnswer(buttons);
    }
}

// "Text Files|*.TXT|Orvel Dictionaries|*.OVD" -> "Text Files (*.TXT)", ...
QStringList qtFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs of name and patterns, and a trailing unpaired part is dropped. A
    // ';' between patterns becomes a space: "*.a;*.b" gives "(*.a *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return filters;
}

} // namespace

QString applicationTitle()
{
    return titleStore();
}

void setApplicationTitle(const QString& title)
{
    // Changes the caption of every later ShowMessage.
    titleStore() = title;
}

// A plain notice on the active window, with the application title, no icon and only OK. Under a
// script it is only recorded, and no answer is consumed.
void ShowMessage(const QString& text)
{
    ShownDialog shown;
    shown.kind = ShownDialog::Kind::Message;
    shown.caption = applicationTitle();
    shown.text = text;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        return;
    }
    runBox(QApplication::activeWindow(), text, shown.caption, DialogIcon::None, DialogButtons::Ok);
}

// The default-button bit is honoured only when there is a second button. Under a script, an
// OK-only box is recorded and answered IDOK without taking a queued answer. Any other box takes
// the next box answer in order; when none is queued, it is noted and the dismissal answer is
// returned.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style)
{
    ShownDialog shown;
    shown.kind = ShownDialog::Kind::Box;
    shown.caption = caption;
    shown.text = text;
    shown.icon = iconOf(style);
    shown.buttons = buttonsOf(style);
    shown.hadOwner = owner != nullptr;
    shown.secondIsDefault = (style & MB_DEFBUTTON2) != 0 && shown.buttons != DialogButtons::Ok;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        if (shown.buttons == DialogButtons::Ok)
            return IDOK;
        if (std::optional<int> answer = script->takeBox())
            return *answer;
        script->noteUnanswered();
        return dismissAnswer(shown.buttons);
    }
    return runBox(owner, text, caption, shown.icon, shown.buttons, shown.secondIsDefault);
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    // Both Cancel and an unanswered script give back the default text.
    return InputQuery(caption, prompt, defaultText).value_or(defaultText);
}

// The outer optional from the script is empty when no input answer is queued, and the inner one is
// empty for a scripted Cancel. Scripted text is cut to 255 characters, the same limit the edit
// field enforces.
std::optional<QString> InputQuery(const QString& caption, const QString& prompt, const QString& defaultText)
{
    ShownDialog shown;
    shown.kind = ShownDialog::Kind::Input;
    shown.caption = caption;
    shown.text = prompt;
    shown.defaultText = defaultText;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        if (std::optional<std::optional<QString>> answer = script->takeInput())
            return answer->has_value() ? std::optional<QString>((*answer)->left(255)) : std::nullopt;
        script->noteUnanswered();
        return std::nullopt;
    }

    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(defaultText, &dialog);
    edit->setMaxLength(255);
    // Selected so that typing replaces the default text.
    edit->selectAll();
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(320);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

// The filter uses the "name|patterns|..." form that qtFilters converts for Qt.
OpenDialog::OpenDialog()
    : title(QStringLiteral("Merge - Please choose a file")),
      filter(QStringLiteral("Text Files|*.TXT|Orvel Dictionaries|*.OVD"))
{
}

namespace {

// The extension of a filter entry's first pattern ("dic" of "Name (*.dic
// *.txt)"), empty for "*".
QString patternExtension(const QString& entry)
{
    // For "Name (*.dic *.txt)" it finds "*." at index 6 and reads letters and digits up to the
    // space, which gives "dic". "*.*" gives an empty extension, as does an entry with no "*.".
    const qsizetype star = entry.indexOf(QStringLiteral("*."));
    if (star < 0)
        return {};
    qsizetype end = star + 2;
    while (end < entry.size() && entry[end].isLetterOrNumber())
        ++end;
    return entry.mid(star + 2, end - star - 2);
}

// A save dialog's name follows the chosen entry: a name typed bare gets its
// extension, and a name that bears the previous entry's extension takes the
// new one.
void followChosenExtension(QFileDialog& dialog, const QString& firstEntry)
{
    // The default suffix is added to a name typed without one. The lambda keeps the previous
    // entry's extension in its mutable copy. For example, "words.TXT" under the text entry becomes
    // "words.OVD" when the dictionary entry is chosen; the comparison ignores case and the new
    // extension takes the pattern's case.
    dialog.setDefaultSuffix(patternExtension(firstEntry));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, extension = patternExtension(firstEntry)](const QString& entry) mutable {
                         const QString chosen = patternExtension(entry);
                         dialog.setDefaultSuffix(chosen);
                         // Qt's internal name for the name field of its own dialog; when it is not
                         // found, only the default suffix changes.
                         auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                         const QString oldEnding = QLatin1Char('.') + extension;
                         // Both extensions must be non-empty, so switching to or from a "*" entry
                         // leaves the typed name as it is.
                         if (nameEdit && !extension.isEmpty() && !chosen.isEmpty() &&
                             nameEdit->text().endsWith(oldEnding, Qt::CaseInsensitive))
                             nameEdit->setText(nameEdit->text().chopped(oldEnding.size()) + QLatin1Char('.') + chosen);
                         extension = chosen;
                     });
}

// The open and save dialogs: answered by the script when one is active, else
// Qt's own dialog, the same on every desktop, whose patterns match whatever
// the case of the names ("words.txt" as "WORDS.TXT").
bool runFileDialog(QWidget* owner, ShownDialog::Kind kind, const QString& title, const QString& filter,
                   QString& fileName, int& filterIndex)
{
    const bool saving = kind == ShownDialog::Kind::Save;
    const QStringList filters = qtFilters(filter);
    // filterIndex counts from 1. It is clamped into the range of the entries, so 5 with two
    // entries becomes 2, and it is 1 when there are no entries.
    const int index = std::clamp(filterIndex, 1, std::max(1, static_cast<int>(filters.size())));
    ShownDialog shown;
    shown.kind = kind;
    shown.caption = title;
    shown.defaultText = fileName;
    shown.filters = filters;
    shown.filterIndex = index;
    shown.hadOwner = owner != nullptr;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        // A missing answer is noted and counts as a Cancel; an answer without a path is a Cancel.
        // A filterIndex of 0, which every scripted open answer has, leaves the caller's index
        // unchanged.
        const std::optional<DialogScript::FileAnswer> answer = saving ? script->takeSave() : script->takeOpen();
        if (!answer) {
            script->noteUnanswered();
            return false;
        }
        if (!answer->path)
            return false;
        fileName = *answer->path;
        if (answer->filterIndex > 0)
            filterIndex = answer->filterIndex;
        return true;
    }

    QFileDialog dialog(owner, title);
    // The non-native dialog is needed for the case-insensitive filter and for the internal child
    // names looked up below and in followChosenExtension.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Clearing CaseSensitive lets "*.TXT" match "words.txt".
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // The toolkit leaves the containers of its places and file views
    // without a name for screen readers.
    if (auto* splitter = dialog.findChild<QWidget*>(QStringLiteral("splitter")))
        splitter->setAccessibleName(QStringLiteral("Places and files"));
    if (auto* views = dialog.findChild<QWidget*>(QStringLiteral("stackedWidget")))
        views->setAccessibleName(QStringLiteral("Files"));
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        // index - 1 is in range, since the list is non-empty and index was clamped to its size.
        dialog.selectNameFilter(filters[index - 1]);
        if (saving)
            followChosenExtension(dialog, filters[index - 1]);
    }
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    // When the chosen filter is not found in the list, indexOf gives -1 and the caller's index
    // stays.
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        filterIndex = chosen + 1;
    return true;
}

} // namespace

bool OpenDialog::execute(QWidget* owner)
{
    // On success fileName and filterIndex hold the choice; on Cancel they keep the values they
    // had.
    return runFileDialog(owner, ShownDialog::Kind::Open, title, filter, fileName, filterIndex);
}

bool SaveDialog::execute(QWidget* owner)
{
    return runFileDialog(owner, ShownDialog::Kind::Save, title, filter, fileName, filterIndex);
}

std::optional<int> ChooseItem(QWidget* owner, const QString& caption, const QString& prompt, const QStringList& items)
{
    // With nothing to choose from, no dialog is recorded or shown and the result is a Cancel.
    if (items.isEmpty())
        return std::nullopt;
    ShownDialog shown;
    shown.kind = ShownDialog::Kind::Choice;
    shown.caption = caption;
    shown.text = prompt;
    shown.items = items;
    shown.hadOwner = owner != nullptr;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        std::optional<std::optional<int>> answer = script->takeChoice();
        if (!answer) {
            script->noteUnanswered();
            return std::nullopt;
        }
        // A scripted index outside the items counts as a Cancel. The result counts from 0.
        if (*answer && (**answer < 0 || **answer >= items.size()))
            return std::nullopt;
        return *answer;
    }

    QDialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    // The prompt's "&" marks the access key that moves to the list; the
    // buttons have theirs whatever the platform's theme gives them.
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    auto* list = new QListWidget(&dialog);
    list->addItems(items);
    // The first row starts selected, so pressing OK straight away returns 0.
    list->setCurrentRow(0);
    label->setBuddy(list);
    // The list is called what the prompt calls it, without its access key
    // marker and closing colon.
    QString listName;
    // "&Words:" gives "Words", and "&&" gives a single "&". A lone "&" at the very end stays in
    // the name.
    for (qsizetype i = 0; i < prompt.size(); ++i) {
        if (prompt[i] == QLatin1Char('&') && i + 1 < prompt.size())
            ++i; // "&V" reads "V", "&&" reads "&"
        listName += prompt[i];
    }
    if (listName.endsWith(QLatin1Char(':')))
        listName.chop(1);
    list->setAccessibleName(listName);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a row or pressing Enter on it accepts the dialog with that row.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(360);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

std::optional<QString> ChooseFolder(QWidget* owner, const QString& caption, const QString& prompt,
                                    const QStringList& offered, int preselected)
{
    // An index past the end means no preselection, as a negative index already does.
    if (preselected >= offered.size())
        preselected = -1;
    ShownDialog shown;
    shown.kind = ShownDialog::Kind::Folder;
    shown.caption = caption;
    shown.text = prompt;
    shown.items = offered;
    shown.preselected = preselected;
    shown.hadOwner = owner != nullptr;
    if (DialogScript* script = DialogScript::active()) {
        script->record(shown);
        std::optional<DialogScript::FolderAnswer> answer = script->takeFolder();
        if (!answer) {
            script->noteUnanswered();
            return std::nullopt;
        }
        // A "preselected" answer stands for accepting the preselected row; with no such row it
        // counts as a Cancel.
        if (answer->preselected)
            return preselected >= 0 ? std::optional<QString>(offered[preselected]) : std::nullopt;
        return answer->folder;
    }

    QDialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* list = new QListWidget(&dialog);
    list->addItems(offered);
    if (preselected >= 0)
        list->setCurrentRow(preselected);
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&OK"));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // An ActionRole button does not close the dialog. Turning off auto-default keeps Enter on OK.
    QPushButton* other = buttons->addButton(QStringLiteral("O&ther folder..."), QDialogButtonBox::ActionRole);
    other->setAutoDefault(false);
    std::optional<QString> otherFolder;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    // Captures the locals by reference; this is safe because it can only run inside exec below.
    // The folder browser starts at the selected row's folder, and cancelling it leaves this dialog
    // open.
    QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
        const QString start = list->currentItem() ? list->currentItem()->text() : QString();
        const QString folder = QFileDialog::getExistingDirectory(
            &dialog, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (folder.isEmpty())
            return;
        otherFolder = folder;
        dialog.accept();
    });
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(480);
    list->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // A folder picked with the other-folder button takes precedence over the list's selection.
    if (otherFolder)
        return otherFolder;
    if (!list->currentItem())
        return std::nullopt;
    return list->currentItem()->text();
}

// Makes this script the active one and remembers the one it hides, so scripts nest like a stack.
DialogScript::DialogScript() : m_previous(activeScript())
{
    activeScript() = this;
}

// Brings back the script that was active before this one, so scripts must end in the reverse order
// of their creation, as scoped objects do.
DialogScript::~DialogScript()
{
    activeScript() = m_previous;
}

DialogScript* DialogScript::active()
{
    return activeScript();
}

// Each kind of dialog has its own first-in, first-out queue; answers are consumed in the order the
// dialogs come up.
void DialogScript::answerBox(int id)
{
    m_boxes.push_back(id);
}

void DialogScript::answerInput(std::optional<QString> text)
{
    m_inputs.push_back(std::move(text));
}

void DialogScript::answerOpen(std::optional<QString> path)
{
    // Open answers carry filter index 0, which runFileDialog reads as "keep the caller's index".
    m_opens.push_back(FileAnswer{std::move(path), 0});
}

void DialogScript::answerSave(std::optional<QString> path, int filterIndex)
{
    m_saves.push_back(FileAnswer{std::move(path), filterIndex});
}

void DialogScript::answerChoice(std::optional<int> index)
{
    m_choices.push_back(index);
}

// The outer optional is empty when nothing is queued, which the caller notes as unanswered; an
// empty path stands for a Cancel.
std::optional<DialogScript::FileAnswer> DialogScript::takeFile(std::deque<FileAnswer>& answers)
{
    if (answers.empty())
        return std::nullopt;
    // Built field by field: GCC takes a moved optional<QString> for
    // uninitialised.
    FileAnswer answer;
    if (answers.front().path)
        answer.path = *answers.front().path;
    answer.filterIndex = answers.front().filterIndex;
    answers.pop_front();
    return std::optional<FileAnswer>(answer);
}

// Empty when no choice is queued; an empty inner value stands for a Cancel.
std::optional<std::optional<int>> DialogScript::takeChoice()
{
    if (m_choices.empty())
        return std::nullopt;
    const std::optional<int> answer = m_choices.front();
    m_choices.pop_front();
    return std::optional<std::optional<int>>(answer);
}

// An empty folder stands for a Cancel.
void DialogScript::answerFolder(std::optional<QString> folder)
{
    FolderAnswer answer;
    if (folder)
        answer.folder = *folder;
    m_folders.push_back(answer);
}

void DialogScript::answerFolderPreselected()
{
    m_folders.push_back(FolderAnswer{true, std::nullopt});
}

std::optional<DialogScript::FolderAnswer> DialogScript::takeFolder()
{
    if (m_folders.empty())
        return std::nullopt;
    // Copied field by field, in the same way as takeFile.
    FolderAnswer answer;
    answer.preselected = m_folders.front().preselected;
    if (m_folders.front().folder)
        answer.folder = *m_folders.front().folder;
    m_folders.pop_front();
    return std::optional<FolderAnswer>(answer);
}

std::optional<int> DialogScript::takeBox()
{
    if (m_boxes.empty())
        return std::nullopt;
    int id = m_boxes.front();
    m_boxes.pop_front();
    return id;
}

// The same two levels as takeChoice: nothing queued, or a Cancel given as an empty inner value.
std::optional<std::optional<QString>> DialogScript::takeInput()
{
    if (m_inputs.empty())
        return std::nullopt;
    std::optional<QString> answer;
    if (m_inputs.front())
        answer = *m_inputs.front();
    m_inputs.pop_front();
    return std::optional<std::optional<QString>>(answer);
}

} // namespace lexido::platform
