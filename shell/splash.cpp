/*
 * A fixed-size, frameless white window that shows the splash picture, centred on the primary
 * screen's free area, with a thin border painted in place of a window frame.
 */
#include "shell/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "shell/glyphs.h"

namespace lexido {

TSplash::TSplash(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("Splash"));
    setFixedSize(236, 154);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(splashPicture());
    Image1->setGeometry(8, 24, 222, 102);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With no primary screen, the window keeps its default position.
        move(area.center() - rect().center());
    }
}

void TSplash::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // A dialog frame in place of a title bar.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // Shrunk by one pixel so the right and bottom edges fall inside the widget; the border is
    // drawn after the base paint so it stays on top.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace lexido
