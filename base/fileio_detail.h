#pragma once

// Parts of the file operations that tests reach directly.

#include "base/fileio.h"

#include <string>
#include <string_view>

namespace lexido::detail {

// The rename without replacing for filesystems that refuse the kernel's flag
// for it: a hard link and unlink, or where there are no hard links a test for
// the target first. EEXIST when the target is there.
IoResult renameNoReplaceWithoutFlag(const std::string& from, const std::string& to);

// Whether `name` has the pattern of the writers' temporary files,
// ".lexido-XXXXXXXX.tmp".
bool isTemporaryFileName(std::string_view name);

} // namespace lexido::detail
