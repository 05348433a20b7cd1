/*
 * Converts between the core's byte strings and QString: paths go through Qt's file-name encoding
 * both ways, lemmata from Windows-1252 by way of UTF-16, and typed text to UTF-8.
 */
#include "helpers/display.h"

#include <QByteArray>
#include <QFile>

#include "base/textcodec.h"

namespace lexido {

QString displayPath(const std::string& path)
{
    // The size is passed along, so bytes after an embedded NUL are kept.
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string pathBytes(const QString& shown)
{
    return QFile::encodeName(shown).toStdString();
}

QString fromCp1252(std::string_view cp1252)
{
    return QString::fromStdU16String(cp1252ToUtf16(cp1252));
}

std::string toUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

} // namespace lexido
