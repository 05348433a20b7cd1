#pragma once

// Writing an empty dictionary file.

#include <string>

#include "base/fileio.h"
#include "codec/packedfile.h"

namespace lexido {

enum class CreateMode { ReplaceExisting, KeepExisting };

// Writes an empty dictionary at `path`. KeepExisting never replaces a file
// that exists (or appears meanwhile): that fails with EEXIST; the file is
// written beside and linked into place, so that it is there whole or not at
// all. The caller holds the folder's lock.
PackResult createEmptyDictionary(const std::string& path, CreateMode mode);

// What Dictionary::create did: the write, and how keeping the file it
// replaced went (see operations/history.h; success also when there was
// nothing to keep).
struct CreateResult {
    PackResult pack;
    IoResult keptVersion;
    explicit operator bool() const { return static_cast<bool>(pack); }
};

// A sentence for the user (UTF-8) about a failed creation; `existed` tells
// whether a file was there before, which a failed write leaves as it was.
std::string describeCreateFailure(const PackResult& result, const std::string& shownPath, bool existed);

} // namespace lexido
