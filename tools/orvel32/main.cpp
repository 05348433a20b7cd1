// Orvel32: a small stand-in for the host editor whose dictionaries Lexido
// manages. Its main window is titled "Orvel32" (the title Lexido looks for,
// kept whatever file is open), and its menu bar is laid out so that the keys
// Lexido's Help button types -- Alt+F, Left, Left, Down, Down, Down, Enter --
// open the guide to the dictionary manager: Alt+F opens the first menu with
// its first entry active, Left goes to the previous menu (from the first to
// the last), so two Lefts reach the fourth of the five menus, and three Downs
// its fourth entry. Keep that layout: the menus in this order, the guide the
// fourth entry of the fourth menu, and no separator or disabled entry before
// it.
//
// It edits one plain text in Windows-1252, the dictionaries' character set.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringConverter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <functional>

namespace lexido {
namespace {

const QString kTitle = QStringLiteral("Orvel32");

const char* const kGuide = R"html(
<h2>Orvel32 Help</h2>
<p>Topics: <a href="#using">Using Orvel32</a> &middot; <a href="#keyboard">Keyboard</a> &middot;
<a href="#spelling">Spelling</a> &middot; <a href="#manager">Dictionary manager</a></p>

<h3><a name="using"></a>Using Orvel32</h3>
<p>Orvel32 edits one plain text at a time. <b>File</b> opens and saves it in the Windows-1252 character
set, the one the dictionaries use; <b>Edit</b> holds the usual clipboard commands and <b>View</b> switches
line wrapping.</p>

<h3><a name="keyboard"></a>Keyboard</h3>
<p>Alt and a menu's underlined letter open that menu; Left and Right move between the menus, Up and Down
between the entries, Enter runs the active entry and Escape closes the menu. Ctrl+O opens a file, Ctrl+S
saves it, F1 shows this help.</p>

<h3><a name="spelling"></a>Spelling</h3>
<p>The spelling dictionaries are the <tt>.OVD</tt> files in the editor's folder. They are kept with the
dictionary manager, Lexido, which is installed in the same folder.</p>

<h3><a name="manager"></a>Dictionary manager</h3>
<p>A <b>dictionary</b> is a sorted list of words, the <i>lemmata</i>, packed into one <tt>.OVD</tt> file.
Lexido lists the dictionaries of its own folder; select one to load it, and the status bar tells how many
lemmata it holds. Only one Lexido runs at a time: starting it again restores the running one's window and
makes it the active window.</p>

<h4>The buttons</h4>
<ul>
<li><b>Create new</b> makes an empty dictionary; give its name without the extension.</li>
<li><b>Edit</b> opens the lemma editor on the selected dictionary: type in the finder to jump to a lemma,
use Add, Modify and Delete, and Save to write the file. Ctrl+Z takes back the last Add, Modify or Delete,
Ctrl+Shift+Z or Ctrl+Y makes it again, many steps deep (also from the list's right-button menu).</li>
<li><b>Merge</b> adds words to the selected dictionary (see below).</li>
<li><b>Duplicate</b>, <b>Delete</b> and <b>Rename</b> copy, remove and rename the selected file.</li>
<li><b>Split a file</b> cuts a large text file into slices (see below).</li>
<li><b>Help</b> brings Orvel32 to the front, starting it when it is not running, and opens this page.</li>
</ul>

<h4>Keys</h4>
<ul>
<li>Alt and a button's underlined letter runs that button. <b>Duplicate</b> and <b>Delete</b> share the D:
Alt+D moves the focus between the two and runs neither; press Space or Enter to run the one in focus.</li>
<li>In the lemma editor, Escape closes the window as its close button does, asking first whether to save
unsaved changes.</li>
</ul>

<h4>Merge and split</h4>
<p><b>Merge</b> asks for a source: a text file (<tt>.TXT</tt>) or another dictionary. It can leave out the
words that begin with a capital letter (proper nouns). Every other word of two letters or more is put in
lower case and added unless the dictionary has it already (case is ignored, accents are not), and the
dictionary is saved at once.</p>
<p><b>Split a file</b> cuts a text file that is too large to merge in one go into numbered slices beside it
(<tt>0big.txt</tt>, <tt>1big.txt</tt>, ...), each of at most 1000 lines and about 64 KiB. The file itself
is left untouched. Merge the slices one by one.</p>

<h4>The file list's menu</h4>
<p>The right mouse button on a dictionary (or the Menu key on the selected one) opens a menu:</p>
<ul>
<li><b>Import word list...</b> adds the words of another spelling tool's list exactly as they are (case,
hyphens, digits, apostrophes and accents stay): LibreOffice user dictionaries, Hunspell <tt>.dic</tt>
files, Aspell personal lists, Word custom dictionaries, Firefox's <tt>persdict.dat</tt>, Vim word lists,
or plain lists of one word a line. A report tells how many were added, already present or refused, and
why.</li>
<li><b>Export...</b> writes the lemmata as one of those lists; choose the format in the dialog's file type.
A lemma that the format or its tool cannot take is left out and named.</li>
<li><b>Review new words...</b> lists the words a merge of a chosen file would add, with how often each
occurs. Untick the ones you do not want, then add the rest; the unticked ones are not offered again.</li>
<li><b>Restore previous version...</b> puts back one of the last 10 versions of the dictionary that Save,
Merge, Import, Create or Delete replaced. With no dictionary selected it lists the deleted dictionaries
of the folder, which it brings back as they were.</li>
</ul>

<h4>Limits</h4>
<ul>
<li>A dictionary holds at most 499,999 characters, counting two for the line break after each lemma.</li>
<li>Its lemmata may use at most 254 distinct characters (byte values).</li>
<li>Lemmata are written in Windows-1252, the Western European 8-bit character set: characters outside it
cannot be stored.</li>
</ul>
)html";

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget* parent) : QDialog(parent)
    {
        resize(520, 420);
        m_browser = new QTextBrowser(this);
        m_browser->setHtml(QString::fromUtf8(kGuide));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_browser);
        layout->addWidget(buttons);
    }

    // Shows the guide at a topic, named in the window's title.
    void showTopic(const QString& anchor, const QString& topic)
    {
        setWindowTitle(QStringLiteral("Orvel32 Help - ") + topic);
        show();
        raise();
        activateWindow();
        m_browser->scrollToAnchor(anchor);
    }

private:
    QTextBrowser* m_browser;
};

class MainWindow : public QMainWindow {
public:
    MainWindow()
    {
        setWindowTitle(kTitle);
        resize(480, 340);
        m_text = new QPlainTextEdit(this);
        setCentralWidget(m_text);
        m_help = new HelpWindow(this);

        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        add(file, QStringLiteral("&New"), QKeySequence::New, [this] { m_text->clear(); });
        add(file, QStringLiteral("&Open..."), QKeySequence::Open, [this] { openFile(); });
        add(file, QStringLiteral("&Save"), QKeySequence::Save, [this] { saveFile(false); });
        add(file, QStringLiteral("Save &As..."), [this] { saveFile(true); });
        file->addSeparator();
        add(file, QStringLiteral("E&xit"), [this] { close(); });

        QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
        add(edit, QStringLiteral("&Undo"), QKeySequence::Undo, [this] { m_text->undo(); });
        add(edit, QStringLiteral("&Redo"), QKeySequence::Redo, [this] { m_text->redo(); });
        edit->addSeparator();
        add(edit, QStringLiteral("Cu&t"), QKeySequence::Cut, [this] { m_text->cut(); });
        add(edit, QStringLiteral("&Copy"), QKeySequence::Copy, [this] { m_text->copy(); });
        add(edit, QStringLiteral("&Paste"), QKeySequence::Paste, [this] { m_text->paste(); });
        edit->addSeparator();
        add(edit, QStringLiteral("Select &All"), QKeySequence::SelectAll, [this] { m_text->selectAll(); });

        QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
        QAction* wrap = add(view, QStringLiteral("&Word Wrap"), [this](bool on) {
            m_text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
        wrap->setCheckable(true);
        wrap->setChecked(true);

        // The fourth menu; its fourth entry is the one the typed keys reach.
        QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
        QAction* contents = addTopic(help, QStringLiteral("&Using Orvel32"), QStringLiteral("using"));
        contents->setShortcut(QKeySequence::HelpContents);
        addTopic(help, QStringLiteral("&Keyboard"), QStringLiteral("keyboard"));
        addTopic(help, QStringLiteral("&Spelling"), QStringLiteral("spelling"));
        addTopic(help, QStringLiteral("&Dictionary Manager"), QStringLiteral("manager"));
        help->addSeparator();
        add(help, QStringLiteral("&About Orvel32"), [this] {
            QMessageBox::about(this, QStringLiteral("About Orvel32"),
                               QStringLiteral("Orvel32, a small text editor that stands in for the host editor "
                                              "of the Lexido dictionary manager."));
        });

        QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
        add(window, QStringLiteral("Mi&nimize"), [this] { showMinimized(); });
        add(window, QStringLiteral("&Zoom"), [this] { isMaximized() ? showNormal() : showMaximized(); });
    }

private:
    template <typename Slot>
    QAction* add(QMenu* menu, const QString& text, Slot slot)
    {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    }

    template <typename Slot>
    QAction* add(QMenu* menu, const QString& text, const QKeySequence& keys, Slot slot)
    {
        QAction* action = add(menu, text, slot);
        action->setShortcut(keys);
        return action;
    }

    // An entry that shows the guide at a topic, named as the entry is.
    QAction* addTopic(QMenu* menu, const QString& text, const QString& anchor)
    {
        QString topic = text;
        topic.remove(QLatin1Char('&'));
        return add(menu, text, [this, anchor, topic] { m_help->showTopic(anchor, topic); });
    }

    void openFile()
    {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), {},
                                                          QStringLiteral("Text Files (*.txt *.TXT);;All Files (*)"));
        if (path.isEmpty())
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(this, kTitle, file.errorString());
            return;
        }
        m_text->setPlainText(decode(file.readAll()));
        m_path = path;
    }

    void saveFile(bool askName)
    {
        QString path = m_path;
        if (askName || path.isEmpty())
            path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), m_path,
                                                QStringLiteral("Text Files (*.txt *.TXT);;All Files (*)"));
        if (path.isEmpty())
            return;
        QStringEncoder encoder("Windows-1252");
        const QString text = m_text->toPlainText();
        const QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            QMessageBox::warning(this, kTitle, file.errorString());
            return;
        }
        m_path = path;
    }

    static QString decode(const QByteArray& bytes)
    {
        QStringDecoder decoder("Windows-1252");
        return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
    }

    QPlainTextEdit* m_text;
    HelpWindow* m_help;
    QString m_path;
};

} // namespace
} // namespace lexido

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt titles a hidden window of its own with the application's name, which
    // would otherwise be "Orvel32" too, and the main window must be the one
    // window titled so.
    QApplication::setApplicationName(QStringLiteral("Orvel32-qt"));
    lexido::MainWindow window;
    window.show();
    return QApplication::exec();
}
