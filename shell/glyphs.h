#pragma once

// The pictures of the program: the 16 x 16 glyphs of the main window's
// command buttons, drawn in code, and the pictures that hold lettering (the
// Help glyph and the splash picture), kept as images in shell/pictures.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace lexido {

enum class Glyph { NewFile, EditFile, ExtendFile, DupFile, DeleteFile, RenameFile, SplitFile, Help };

QIcon commandGlyph(Glyph glyph);

// 222 x 102 pixels.
QPixmap splashPicture();

// The image of an XPM picture held in the program, as the toolkit's own
// reader gives it, read in one pass. Pictures of one or two characters a
// pixel with "#rrggbb" and "None" colours are read here; any other form goes
// to the toolkit's reader.
QImage imageFromXpm(const char* const* xpm);

} // namespace lexido
