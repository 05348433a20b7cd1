// The reference for the start-up benchmark: the same start as Lexido's with
// nothing to load. A frameless window titled "Splash" is shown and painted,
// then an empty window of the main window's size is shown, and the splash is
// hidden as that window shows, where Lexido hides its splash once the
// dictionary is loaded. The program runs until it is ended; the timer stops
// when the splash is unmapped, for both programs alike.
//
// With --text the window shows one line of text in a label, as Lexido's status
// bar does: the cost of the first text drawn (the font configuration, the
// font database, a face loaded and shaped with), which the empty window never
// pays.

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

namespace {

class MainWindow : public QWidget {
public:
    MainWindow(QWidget* splash, bool text) : m_splash(splash)
    {
        setFixedSize(351, 276);
        if (text) {
            // Measured before the window shows, as Lexido's labels are.
            auto* label = new QLabel(QStringLiteral("50000 lemmata."), this);
            label->move(4, 259);
            label->adjustSize();
        }
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        QApplication::processEvents();
        m_splash->hide();
    }

private:
    QWidget* m_splash;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget splash(nullptr, Qt::Window | Qt::FramelessWindowHint);
    splash.setWindowTitle(QStringLiteral("Splash"));
    splash.setFixedSize(236, 154);
    splash.show();
    splash.repaint();
    QApplication::processEvents();

    MainWindow window(&splash, argc > 1 && std::strcmp(argv[1], "--text") == 0);
    window.show();
    return QApplication::exec();
}
