#pragma once

// The source of a merge: a text file, or another dictionary.

#include <cstddef>
#include <string>

#include "operations/merge.h"

namespace lexido {

inline constexpr const char* kCannotLoadFile = "Cannot load file";
inline constexpr const char* kBadSourceFile = "Bad source file";

struct MergeSource {
    enum class Status { Loaded, CannotLoad, BadSource };
    Status status = Status::Loaded;
    int error = 0;  // CannotLoad: why the text file could not be read
    MergeText text; // Loaded: the Windows-1252 text the merge reads, in blocks
    explicit operator bool() const { return status == Status::Loaded; }
};

// Opens a merge source: a file named "*.TXT" (any case) as text, converted
// from UTF-8 where it is UTF-8 and read in blocks by the merge (see
// MergeText); any other file as a dictionary, unpacked into `decodeBuffer`
// (the reader shows its own message when it refuses the file).
MergeSource loadMergeSource(const std::string& path, char* decodeBuffer, std::size_t capacity);

} // namespace lexido
