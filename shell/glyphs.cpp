#include "shell/glyphs.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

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
        icon.addPixmap(QPixmap::fromImage(imageFromXpm(kHelpGlyphXpm)), QIcon::Normal);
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
    return QPixmap::fromImage(imageFromXpm(kSplashXpm));
}

namespace {

// The pixel characters of XPM pictures are printable ASCII.
constexpr int kFirstXpmChar = 32;
constexpr int kXpmChars = 95;

// A colour key of one or two characters as a number below kXpmChars squared;
// -1 for a character outside printable ASCII.
int xpmKey(const char* chars, int charsPerPixel)
{
    int key = 0;
    for (int i = 0; i < charsPerPixel; ++i) {
        const int c = static_cast<unsigned char>(chars[i]) - kFirstXpmChar;
        if (c < 0 || c >= kXpmChars)
            return -1;
        key = key * kXpmChars + c;
    }
    return key;
}

// Six hexadecimal digits, and nothing else, as a number.
bool hexValue(std::string_view digits, unsigned& value)
{
    value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return digits.size() == 6;
}

} // namespace

QImage imageFromXpm(const char* const* xpm)
{
    // The toolkit's reader looks every pixel up in a hash of its characters;
    // the 22,644 pixels of the splash picture took it a millisecond of the
    // start-up. Here a pixel is an index into a table.
    int width = 0;
    int height = 0;
    int colours = 0;
    int charsPerPixel = 0;
    char rest = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d%c", &width, &height, &colours, &charsPerPixel, &rest) != 4 || width <= 0 ||
        height <= 0 || colours <= 0 || (charsPerPixel != 1 && charsPerPixel != 2))
        return QImage(xpm);
    constexpr QRgb kUnknown = 0x00ffffffu; // no colour of a picture has this value: transparent is 0
    std::vector<QRgb> table(charsPerPixel == 1 ? kXpmChars : kXpmChars * kXpmChars, kUnknown);
    bool transparent = false;
    for (int i = 1; i <= colours; ++i) {
        const char* line = xpm[i];
        if (std::strlen(line) < static_cast<std::size_t>(charsPerPixel) + 3)
            return QImage(xpm);
        const int key = xpmKey(line, charsPerPixel);
        const std::string_view spec(line + charsPerPixel);
        QRgb colour = 0;
        unsigned value = 0;
        if (key < 0 || table[static_cast<std::size_t>(key)] != kUnknown)
            return QImage(xpm);
        if (spec == " c None") {
            colour = 0;
            transparent = true;
        } else if (spec.size() == 10 && spec.substr(0, 4) == " c #" && hexValue(spec.substr(4), value)) {
            colour = 0xff000000u | value;
        } else {
            return QImage(xpm);
        }
        table[static_cast<std::size_t>(key)] = colour;
    }
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        if (std::strlen(row) != static_cast<std::size_t>(width * charsPerPixel))
            return QImage(xpm);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int key = xpmKey(row + x * charsPerPixel, charsPerPixel);
            if (key < 0 || table[static_cast<std::size_t>(key)] == kUnknown)
                return QImage(xpm);
            out[x] = table[static_cast<std::size_t>(key)];
        }
    }
    return image;
}

} // namespace lexido
