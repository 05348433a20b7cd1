#pragma once

// The pictures of the program, drawn in code: the 16 x 16 glyphs of the main
// window's command buttons and the splash picture.

#include <QIcon>
#include <QPixmap>

namespace lexido {

enum class Glyph { NewFile, EditFile, ExtendFile, DupFile, DeleteFile, RenameFile, SplitFile, Help };

QIcon commandGlyph(Glyph glyph);

// 222 x 102 pixels.
QPixmap splashPicture();

} // namespace lexido
