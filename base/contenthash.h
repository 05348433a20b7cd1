#pragma once

// A 64-bit hash of a file's bytes: what tells whether a dictionary on disk is
// still the one that was loaded. Not cryptographic; it only has to make an
// accidental match of two different contents practically impossible.

#include <cstddef>
#include <cstdint>

namespace lexido {

std::uint64_t contentHash(const void* data, std::size_t size);

} // namespace lexido
