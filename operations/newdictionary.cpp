#include "operations/newdictionary.h"

#include <cstdint>
#include <vector>

namespace lexido {

PackResult createEmptyDictionary(const std::string& path, CreateMode mode)
{
    if (mode == CreateMode::ReplaceExisting)
        return packTextFile(path, "");
    // Written beside and linked into place: a file appearing meanwhile is
    // never replaced, and a kill leaves either nothing or the whole file.
    std::vector<std::uint8_t> packed;
    encodePackedText("", packed);
    PackResult result;
    if (const IoResult written = writeNewFile(path, packed.data(), packed.size()); !written) {
        result.status = PackStatus::WriteFailed;
        result.error = written.error;
    }
    return result;
}

std::string describeCreateFailure(const PackResult& result, const std::string& shownPath, bool existed)
{
    if (result.status == PackStatus::WriteFailed && !existed)
        return "Cannot create \"" + shownPath + "\": " + systemErrorText(result.error) + ". No file was written.";
    return describePackFailure(result, shownPath);
}

} // namespace lexido
