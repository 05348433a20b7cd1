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

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget* parent) : QDialog(parent)
    {
        resize(520, 420);
        m_browser = new QTextBrowser(this);
        // The guide, shared with the Windows build (guide.html, built in).
        QFile guide(QStringLiteral(":/guide.html"));
        if (guide.open(QIODevice::ReadOnly))
            m_browser->setHtml(QString::fromUtf8(guide.readAll()));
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
    // An X11 client wherever there is an X display, as the program that
    // brings it forward and types into it needs (a user's own choice of
    // platform stands).
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Qt titles a hidden window of its own with the application's name, which
    // would otherwise be "Orvel32" too, and the main window must be the one
    // window titled so.
    QApplication::setApplicationName(QStringLiteral("Orvel32-qt"));
    lexido::MainWindow window;
    window.show();
    return QApplication::exec();
}
