#pragma once

// Parts of the operating-system services that tests reach directly.

#include <string>

namespace lexido::platform::detail {

// The rename without replacing for filesystems that refuse the kernel's flag
// for it: a hard link and unlink, or where there are no hard links a test for
// the target first. False with lastError() set (EEXIST when the target is
// there).
bool renameNoReplaceWithoutFlag(const std::string& from, const std::string& to);

} // namespace lexido::platform::detail
