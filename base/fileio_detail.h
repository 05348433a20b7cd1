#pragma once

// Parts of the file operations that tests reach directly.

#include "base/fileio.h"

#include <string>

namespace lexido::detail {

// The rename without replacing for filesystems that refuse the kernel's flag
// for it: a hard link and unlink, or where there are no hard links a test for
// the target first. EEXIST when the target is there.
IoResult renameNoReplaceWithoutFlag(const std::string& from, const std::string& to);

} // namespace lexido::detail
