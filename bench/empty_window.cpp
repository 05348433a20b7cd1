// The reference for the start-up benchmark: the same start as Lexido's with
// nothing to load. A frameless window titled "Splash" is shown and painted,
// then an empty window of the main window's size is shown, and the splash is
// hidden as that window shows, where Lexido hides its splash once the
// dictionary is loaded. The program runs until it is ended; the timer stops
// when the splash is unmapped, for both programs alike.

#include <QApplication>
#include <QWidget>

namespace {

class MainWindow : public QWidget {
public:
    explicit MainWindow(QWidget* splash) : m_splash(splash) { setFixedSize(351, 276); }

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

    MainWindow window(&splash);
    window.show();
    return QApplication::exec();
}
