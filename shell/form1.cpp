/*
 * Builds and runs the main window: a fixed-size layout with a file list of dictionaries, a
 * progress bar, eight command buttons and a two-panel status bar, plus the document m_dictionary
 * and the modal editor window that views it. The constructor builds the controls and the editor,
 * links lock-wait messages to status panel 0, starts a 100 ms timer that highlights the button
 * under the pointer, and then runs FormCreate, which installs an application-wide event filter and
 * shows the dictionary folder. Panel 1 shows the hint of the widget under the pointer. Selecting a
 * file loads it, and the commands refuse to act on a file that was not loaded whole. On first
 * show, the dictionary named on the command line is selected.
 */
#include "shell/form1.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "base/fileio.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "helpers/busy.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "operations/dictionaryfolder.h"
#include "platform/windowlook.h"
#include "shell/controls.h"
#include "shell/folderchoice.h"
#include "shell/globals.h"
#include "shell/glyphs.h"
#include "shell/splash.h"

namespace lexido {
namespace {

// The dynamic property name under which setHint stores a widget's hint.
const char* const kHintProperty = "lexidoHint";

// Every command button shares this left edge and size; only its top differs.
constexpr int kButtonLeft = 260;
constexpr int kButtonWidth = 83;
constexpr int kButtonHeight = 25;

QFrame* makeBevel(QWidget* parent, const QString& objectName, const QRect& bounds)
{
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(objectName);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(bounds);
    return bevel;
}

} // namespace

// The hint lives in a dynamic property, so any widget can carry one without subclassing.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setProperty(kHintProperty, hint);
    // Screen readers tell the hint as the control's description.
    widget->setAccessibleDescription(hint);
}

// A null widget gives an empty hint. A stored property wins over the status tip, even when it is
// empty.
QString hintOf(const QWidget* widget)
{
    if (!widget)
        return {};
    const QVariant hint = widget->property(kHintProperty);
    if (hint.isValid())
        return hint.toString();
    // Widgets of other windows may keep their hint as a status tip.
    return widget->statusTip();
}

// Walks from the widget up through its parents and stops at the first non-empty hint. It never
// climbs past the top-level window, so one window never shows another window's hints.
QString effectiveHint(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QString hint = hintOf(widget);
        if (!hint.isEmpty())
            return hint;
        if (widget->isWindow())
            break;
    }
    return {};
}

// Example: "/opt/x/LEXIDO.exe" gives "LEXIDO", then "Lexido": the first letter is kept as it is
// and the rest is lowered. "a.b.c" gives "A.b", and ".rc" gives an empty title.
QString applicationTitleFromExecutable(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

// The `--folder` option and its value are removed first. The arguments from the second one on are
// joined with spaces up to the first empty argument, and only the part after the last "/", "\" or
// ":" is kept. Example: {"prog", "C:\\d\\My", "Dict.ovd"} gives "My Dict.ovd".
std::string commandLineDictionaryName(const std::vector<std::string>& commandLine)
{
    const std::vector<std::string> arguments = takeFolderOption(commandLine).arguments;
    std::string joined;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty())
            break;
        if (i > 1)
            joined += ' ';
        joined += arguments[i];
    }
    const std::size_t cut = joined.find_last_of("/\\:");
    return cut == std::string::npos ? joined : joined.substr(cut + 1);
}

// The window flags give a title bar with minimise and close buttons but no maximise button, to
// match the fixed size.
TForm1::TForm1(QWidget* parent, TLexidoEdit::Controls editorControls)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    // The title: "Orvel Dictionary Manager 1.9 r1" (FormCreate adds a chosen
    // dictionary folder).
    setFixedSize(351, 276);
    // The font the layout was drawn for (11 pixels), so that the captions and
    // the status texts fit their controls.
    setFont(platform::windowFont());

    buildControls();
    buildFileMenu();
    // The editor window: a view of the document, made with this window.
    m_lexidoEdit = new TLexidoEdit(this, m_dictionary, editorControls);
    // A wait for another program's lock says so in the first panel.
    setLockWaitStatus({[this] { return panelText(0); }, [this](const QString& text) { setPanelText(0, text); }});

    // Centred on the screen, frame included.
    platform::keepCentredOnScreen(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 100 ms, the button under the pointer is checked; see Timer1Timer.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    FormCreate();
}

// QWidget's destructor deletes child windows only after this class's members, m_dictionary among
// them, are gone. Deleting the editor here makes sure it never outlives the document it observes.
TForm1::~TForm1()
{
    // The editor observes the document, which goes with this object's
    // members: before the child windows.
    delete m_lexidoEdit;
    m_lexidoEdit = nullptr;
    setLockWaitStatus({});
    // Removed so the application stops sending every event to a window being destroyed.
    qApp->removeEventFilter(this);
}

TBitBtn* TForm1::makeButton(const QString& objectName, const QString& caption, const QString& hint, int top,
                            QIcon glyph)
{
    auto* button = new TBitBtn(glyph, caption, this);
    button->setObjectName(objectName);
    button->setGeometry(kButtonLeft, top, kButtonWidth, kButtonHeight);
    // Off so that a button with the focus does not become the default button that Enter presses.
    button->setAutoDefault(false);
    setHint(button, hint);
    return button;
}

void TForm1::buildControls()
{
    // The bevels first, so that the buttons lie above them.
    Bevel1 = makeBevel(this, QStringLiteral("Bevel1"), QRect(258, 16, 87, 81));
    Bevel2 = makeBevel(this, QStringLiteral("Bevel2"), QRect(258, 102, 87, 81));
    Bevel3 = makeBevel(this, QStringLiteral("Bevel3"), QRect(258, 190, 87, 29));
    Bevel4 = makeBevel(this, QStringLiteral("Bevel4"), QRect(258, 224, 87, 29));

    FileListBox1 = new TFileListBox(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setGeometry(8, 16, 241, 221);
    FileListBox1->setAccessibleName(QStringLiteral("Dictionaries"));
    connect(FileListBox1, &TFileListBox::userSelected, this, &TForm1::FileListBox1Click);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 239, 241, 14);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));

    NewFile = makeButton(QStringLiteral("NewFile"), QStringLiteral("Create &new"),
                         QStringLiteral("Creates a blank dictionary"), 18, commandGlyph(Glyph::NewFile));
    EditFile = makeButton(QStringLiteral("EditFile"), QStringLiteral("&Edit"),
                          QStringLiteral("Manually add, modify and delete lemmas"), 44, commandGlyph(Glyph::EditFile));
    ExtendFile =
        makeButton(QStringLiteral("ExtendFile"), QStringLiteral("&Merge"),
                   QStringLiteral("Extends a dictionary (more info in help)"), 70, commandGlyph(Glyph::ExtendFile));
    DupFile = makeButton(QStringLiteral("DupFile"), QStringLiteral("&Duplicate"),
                         QStringLiteral("Duplicates the selected dictionary file"), 104, commandGlyph(Glyph::DupFile));
    DeleteFile =
        makeButton(QStringLiteral("DeleteFile"), QStringLiteral("&Delete"),
                   QStringLiteral("Deletes the selected dictionary file"), 130, commandGlyph(Glyph::DeleteFile));
    RenameFile =
        makeButton(QStringLiteral("RenameFile"), QStringLiteral("&Rename"),
                   QStringLiteral("Renames the selected dictionary file"), 156, commandGlyph(Glyph::RenameFile));
    SplitFile =
        makeButton(QStringLiteral("SplitFile"), QStringLiteral("&Split a file"),
                   QStringLiteral("...leaving the original file untouched"), 192, commandGlyph(Glyph::SplitFile));
    HelpBtn = makeButton(QStringLiteral("HelpBtn"), QStringLiteral("&Help"), QStringLiteral("Yeah, help!"), 226,
                         commandGlyph(Glyph::Help));
    // The order here gives the indices that Timer1Timer and setButtonHighlighted use, and
    // m_hoverIndex holds one of them.
    m_buttons = {NewFile, EditFile, ExtendFile, DupFile, DeleteFile, RenameFile, SplitFile, HelpBtn};

    connect(NewFile, &QPushButton::clicked, this, &TForm1::NewFileClick);
    connect(EditFile, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(ExtendFile, &QPushButton::clicked, this, &TForm1::ExtendFileClick);
    connect(DupFile, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(DeleteFile, &QPushButton::clicked, this, &TForm1::DeleteFileClick);
    connect(RenameFile, &QPushButton::clicked, this, &TForm1::RenameFileClick);
    connect(SplitFile, &QPushButton::clicked, this, &TForm1::Splitafile1Click);
    connect(HelpBtn, &QPushButton::clicked, this, &TForm1::HelpBtnClick);

    // The Rename button comes last, after Help.
    setTabOrder(FileListBox1, NewFile);
    setTabOrder(NewFile, EditFile);
    setTabOrder(EditFile, ExtendFile);
    setTabOrder(ExtendFile, DupFile);
    setTabOrder(DupFile, DeleteFile);
    setTabOrder(DeleteFile, SplitFile);
    setTabOrder(SplitFile, HelpBtn);
    setTabOrder(HelpBtn, RenameFile);
    // The progress bar only shows progress, so Tab skips it.
    ProgressBar1->setFocusPolicy(Qt::NoFocus);

    StatusBar1 = new TStatusBar({130, 400}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 257, 351, 19);
    StatusBar1->setAccessibleName(QStringLiteral("Status"));
    StatusBar1->setPanelText(0, QStringLiteral("Ready"));
}

QString TForm1::panelText(int index) const
{
    return StatusBar1->panelText(index);
}

void TForm1::setPanelText(int index, const QString& text)
{
    StatusBar1->setPanelText(index, text);
}

void TForm1::FormCreate()
{
    // The hints of the controls go to the second status panel: every
    // widget's Enter and Leave pass through eventFilter.
    qApp->installEventFilter(this);

    DictionaryFolder = dictionaryFolderForStart();
    showFolderInTitle();

    FileListBox1->setDirectory(DictionaryFolder);
    FileListBox1->refresh();
    // Lets the file list draw its entries before the window goes on.
    passMessages();
}

void TForm1::changeDictionaryFolder(const std::string& folder)
{
    // The trailing slash is enforced because selectedPath joins the folder and a file name with no
    // separator between them: "/d" becomes "/d/" and then "/d/x.OVD".
    DictionaryFolder = folder;
    if (DictionaryFolder.empty() || DictionaryFolder.back() != '/')
        DictionaryFolder += '/';
    showFolderInTitle();
    FileListBox1->setDirectory(DictionaryFolder);
    FileListBox1->refresh();
}

// A chosen folder is added after " - " without its trailing slashes; an unchosen one, the
// executable's own, is not shown.
void TForm1::showFolderInTitle()
{
    QString title = QStringLiteral("Orvel Dictionary Manager 1.9 r1");
    if (dictionaryFolderChosen()) {
        std::string shown = DictionaryFolder;
        while (shown.size() > 1 && shown.back() == '/')
            shown.pop_back();
        title += QStringLiteral(" - ") + displayPath(shown);
    }
    setWindowTitle(title);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show, not each time the window is shown again after being
    // hidden.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // The name is matched against the list's display names without regard to case; no match sets
    // the index to -1, and FileListBox1Click then returns at once without loading anything.
    const std::string name = commandLineDictionaryName(commandLine());
    if (!name.empty()) {
        const QString wanted = displayPath(name);
        int found = -1;
        for (int i = 0; i < FileListBox1->itemCount(); ++i) {
            if (FileListBox1->displayName(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        FileListBox1->setItemIndex(found);
        passMessages();
        FileListBox1Click();
    }
    // The splash screen is hidden whether or not a dictionary was named.
    if (m_splash)
        m_splash->hide();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Enter || type == QEvent::Leave) && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        // On Enter, the hint of the widget or its nearest ancestor with a hint is shown. On Leave,
        // the pointer goes back to the parent, so the parent's hint is shown; leaving a top-level
        // window clears the panel.
        if (type == QEvent::Enter)
            setApplicationHint(effectiveHint(widget));
        else
            setApplicationHint(widget->isWindow() ? QString() : effectiveHint(widget->parentWidget()));
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::setApplicationHint(const QString& hint)
{
    // Skips repeats, because every Enter and Leave in the application passes through here.
    if (hint == m_applicationHint)
        return;
    m_applicationHint = hint;
    ShowHint();
}

void TForm1::ShowHint()
{
    setPanelText(1, m_applicationHint);
}

std::string TForm1::selectedPath() const
{
    const int index = FileListBox1->itemIndex();
    // Empty when nothing is selected, which the callers use as "no file".
    return index < 0 ? std::string() : DictionaryFolder + FileListBox1->fileName(index);
}

bool TForm1::listHoldsSelectedFile() const
{
    return m_dictionary.holds(selectedPath());
}

// The name comes from the current selection, so there must be one when this is called.
void TForm1::refuseNotLoaded(const QString& action)
{
    platform::ShowMessage(QStringLiteral("The dictionary \"%1\" has not been loaded whole, so %2.\n"
                                         "Select it in the list to load it again.")
                              .arg(FileListBox1->displayName(FileListBox1->itemIndex()), action));
}

bool TForm1::selectedFileLoadedWhole(const QString& action)
{
    // Nothing selected and a file not loaded whole get different messages; only true lets the
    // caller's command go on.
    if (FileListBox1->itemIndex() < 0) {
        platform::ShowMessage(QStringLiteral("You must select a file .OVD"));
        return false;
    }
    if (!listHoldsSelectedFile()) {
        refuseNotLoaded(action);
        return false;
    }
    return true;
}

void TForm1::FileListBox1Click()
{
    if (FileListBox1->itemIndex() < 0)
        return;
    setPanelText(0, QStringLiteral("Loading. Please wait..."));
    const HourglassCursor hourglass;
    // Lets the status text and the hourglass appear before the load, which may take time.
    passMessages();

    // The selection as it is after the pass (a click handled there may have
    // moved it).
    const std::string path = selectedPath();
    if (path.empty())
        return;
    // The document takes the path first, whatever the outcome: the editor's
    // Save writes there, and only after a whole load.
    const LoadResult loaded = m_dictionary.load(path, DecodeBuffer, kDecodeBufferSize);
    switch (loaded.status) {
    // A partial load still reports its lemma count after the warning; only BadFile and Failed
    // leave no count.
    case LoadStatus::Partial:
        platform::ShowMessage(QStringLiteral("Cannot read dictionary (too many words?)"));
        [[fallthrough]];
    case LoadStatus::Loaded:
        setPanelText(0, QString::number(m_dictionary.lemmata().count()) + QStringLiteral(" lemmata."));
        break;
    case LoadStatus::BadFile:
        setPanelText(0, QStringLiteral("Bad file"));
        break;
    case LoadStatus::Failed:
        ShowLastError(QStringLiteral("Cannot load file"), loaded.error);
        break;
    }
    // A file that reads but is not what Lexido writes for its text: its
    // lemmata may not be the ones saved, and a save would keep them so.
    FileIdentity identity;
    // Each damaged file, recognised by its identity rather than by its path, is reported once per
    // run; m_damageShown only grows. A BadFile result gets no damage message on top of "Bad file".
    if (loaded.status != LoadStatus::BadFile && m_dictionary.damaged() && identifyFile(path, identity) &&
        std::find(m_damageShown.begin(), m_damageShown.end(), identity) == m_damageShown.end()) {
        m_damageShown.push_back(identity);
        platform::ShowMessage(
            QString::fromStdString(damagedFileText(toUtf8(FileListBox1->displayName(FileListBox1->itemIndex())))));
    }
}

void TForm1::Button7Click()
{
    if (FileListBox1->itemIndex() < 0) {
        platform::ShowMessage(QStringLiteral("You must select a dictionary"));
        return;
    }
    if (!listHoldsSelectedFile()) {
        refuseNotLoaded(QStringLiteral("it cannot be edited"));
        return;
    }
    // The editor is modal: control comes back here only after it closes.
    m_lexidoEdit->exec();
    // Whatever the editor's answer, this window is the active one again, so
    // that its access keys work at once: neither the window system (with no
    // window manager) nor every window manager hands the focus back when a
    // modal window goes.
    raise();
    activateWindow();
}

QPoint TForm1::pointerInClient() const
{
    // When set, the fixed point replaces the real pointer, so the highlight can be driven without
    // a mouse.
    if (m_testPointer)
        return *m_testPointer;
    return mapFromGlobal(QCursor::pos());
}

void TForm1::setButtonHighlighted(int index, bool highlighted)
{
    // at() throws on a bad index; Timer1Timer's catch block absorbs that.
    TBitBtn* button = m_buttons.at(static_cast<std::size_t>(index));
    // The highlighted caption stands out from the button face in any palette
    // (see hoverCaptionColour); the normal one is the window-text colour.
    QPalette pal = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::ButtonText,
                     highlighted ? hoverCaptionColour(palette(), group) : palette().color(group, QPalette::WindowText));
    button->setPalette(pal);
}

void TForm1::Timer1Timer()
{
    // Stopped while it works and restarted at the end, so a slow tick never stacks up behind
    // another.
    Timer1->stop();
    try {
        // There is no highlight while the window is disabled or inactive; the last highlight stays
        // until the next tick that runs.
        if (isEnabled() && isActiveWindow()) {
            const QPoint point = pointerInClient();
            int found = -1;
            for (std::size_t i = 0; i < m_buttons.size(); ++i) {
                const QRect r = m_buttons[i]->geometry();
                // Both edges count: the line x = left + width still is the button.
                if (r.left() <= point.x() && point.x() <= r.left() + r.width() && r.top() <= point.y() &&
                    point.y() <= r.top() + r.height()) {
                    found = static_cast<int>(i);
                    break;
                }
            }
            // When the pointer moves from one button to another, the new one is lit first and the
            // old one cleared next. Staying on the same button changes nothing.
            if (found >= 0 && found != m_hoverIndex) {
                setButtonHighlighted(found, true);
                if (m_hoverIndex != -1)
                    setButtonHighlighted(m_hoverIndex, false);
                m_hoverIndex = found;
            } else if (found < 0 && m_hoverIndex != -1) {
                setButtonHighlighted(m_hoverIndex, false);
                m_hoverIndex = -1;
            }
        }
    } catch (...) {
        // A failed highlight is of no consequence; the next tick tries again.
    }
    Timer1->start();
}

} // namespace lexido
