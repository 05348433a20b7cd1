/*
 * Loads a merge source by the kind its path names: a text file is opened as a MergeText
 * (CannotLoad with its error on failure), any other file is unpacked as a dictionary (BadSource on
 * failure).
 */
#include "operations/mergesource.h"

#include "base/lines.h"
#include "base/textcodec.h"
#include "codec/packedfile.h"

namespace lexido {

MergeSource loadMergeSource(const std::string& path, char* decodeBuffer, std::size_t capacity)
{
    MergeSource source;
    if (mergeSourceKind(path) == MergeSourceKind::Text) {
        if (const IoResult opened = source.text.openFile(path); !opened) {
            source.status = MergeSource::Status::CannotLoad;
            source.error = opened.error;
        }
        return source;
    }
    if (!UnpackTextFile(path, decodeBuffer, capacity)) {
        source.status = MergeSource::Status::BadSource;
        return source;
    }
    // The unpacked text, up to its first NUL, is copied, so the source no longer depends on
    // decodeBuffer.
    source.text = MergeText(std::string(textUpToNul(std::string_view(decodeBuffer, capacity))));
    return source;
}

} // namespace lexido
