#include "shell/glyphs.h"

#include <QPainter>
#include <QPolygon>

// The pictures that hold lettering, as images: drawing their text would load
// two more faces of a font at start-up than the windows need.
#include "shell/pictures/help.xpm"
#include "shell/pictures/splash.xpm"

namespace lexido {
namespace {

// A small palette of plain colours, as a 16-colour glyph would use.
const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlue(0, 0, 160);
const QColor kTeal(0, 128, 128);
const QColor kGreen(0, 128, 0);
const QColor kRed(192, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);

// A sheet of paper with a folded corner, at (x, y), 10 x 13.
void drawPage(QPainter& p, int x, int y)
{
    const QPolygon outline(
        {QPoint(x, y), QPoint(x + 7, y), QPoint(x + 10, y + 3), QPoint(x + 10, y + 13), QPoint(x, y + 13)});
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    p.drawLine(x + 7, y, x + 7, y + 3);
    p.drawLine(x + 7, y + 3, x + 10, y + 3);
}

void drawLines(QPainter& p, int x, int y, int count, int width)
{
    p.setPen(kGrey);
    for (int i = 0; i < count; ++i)
        p.drawLine(x, y + 2 * i, x + width, y + 2 * i);
}

void paintGlyph(QPainter& p, Glyph glyph)
{
    switch (glyph) {
    case Glyph::NewFile:
        drawPage(p, 2, 1);
        drawLines(p, 4, 6, 3, 4);
        p.setPen(QPen(kGreen, 2));
        p.drawLine(12, 9, 12, 15);
        p.drawLine(9, 12, 15, 12);
        break;
    case Glyph::EditFile:
        drawPage(p, 1, 1);
        drawLines(p, 3, 6, 4, 5);
        // a pencil across the page
        p.setPen(kInk);
        p.setBrush(kYellow);
        p.drawPolygon(QPolygon({QPoint(13, 3), QPoint(15, 5), QPoint(8, 12), QPoint(6, 10)}));
        p.setBrush(kOlive);
        p.drawPolygon(QPolygon({QPoint(6, 10), QPoint(8, 12), QPoint(5, 13)}));
        break;
    case Glyph::ExtendFile:
        drawPage(p, 5, 2);
        drawLines(p, 7, 7, 3, 5);
        p.setPen(QPen(kBlue, 2));
        p.drawLine(0, 8, 4, 8);
        p.setPen(kBlue);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygon({QPoint(3, 5), QPoint(6, 8), QPoint(3, 11)}));
        break;
    case Glyph::DupFile:
        drawPage(p, 1, 0);
        drawPage(p, 5, 3);
        drawLines(p, 7, 8, 3, 5);
        break;
    case Glyph::DeleteFile:
        drawPage(p, 1, 1);
        drawLines(p, 3, 6, 4, 5);
        p.setPen(QPen(kRed, 2));
        p.drawLine(8, 8, 14, 14);
        p.drawLine(14, 8, 8, 14);
        break;
    case Glyph::RenameFile:
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(0, 4, 15, 8);
        p.setPen(kBlue);
        p.drawLine(2, 7, 2, 9);
        p.drawLine(4, 7, 4, 9);
        p.drawLine(6, 7, 6, 9);
        p.drawLine(8, 7, 8, 9);
        // the text cursor
        p.setPen(kInk);
        p.drawLine(11, 2, 11, 14);
        p.drawLine(10, 2, 12, 2);
        p.drawLine(10, 14, 12, 14);
        break;
    case Glyph::SplitFile:
        drawPage(p, 0, 0);
        drawLines(p, 2, 5, 3, 5);
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(9, 9, 6, 6);
        p.setPen(QPen(kTeal, 1, Qt::DashLine));
        p.drawLine(6, 15, 15, 6);
        break;
    case Glyph::Help: // an image (kHelpGlyphXpm)
        break;
    }
}

} // namespace

QIcon commandGlyph(Glyph glyph)
{
    if (glyph == Glyph::Help) {
        QIcon icon;
        icon.addPixmap(QPixmap(kHelpGlyphXpm), QIcon::Normal);
        return icon;
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        paintGlyph(p, glyph);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    return icon;
}

QPixmap splashPicture()
{
    return QPixmap(kSplashXpm);
}

} // namespace lexido
