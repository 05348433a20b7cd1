#pragma once

// Helpers shared by the fuzz targets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codetable.h"
#include "codec/packedfile.h"

namespace lexido::fuzz {

// Stops the run with a reason when an expectation fails; libFuzzer keeps the
// input that caused it.
inline void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A decode buffer of any capacity up to kMax, followed by a guard region that
// must keep its pattern. The allocation ends right after the guard, so that
// AddressSanitizer catches a write that jumps over it; it is made once and
// reused, since a fresh half-megabyte per input would slow the run down.
template <std::size_t kMax>
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr unsigned char kPattern = 0xA5;

    GuardedBuffer() : m_storage(new char[kMax + kGuard]) {}

    // A buffer of `capacity` bytes with a fresh guard right after it.
    char* prepare(std::size_t capacity)
    {
        check(capacity <= kMax, "capacity within the arena");
        char* buffer = m_storage.get() + (kMax - capacity);
        std::memset(buffer + capacity, kPattern, kGuard);
        return buffer;
    }

    bool guardIntact() const
    {
        const char* guard = m_storage.get() + kMax;
        for (std::size_t i = 0; i < kGuard; ++i)
            if (static_cast<unsigned char>(guard[i]) != kPattern)
                return false;
        return true;
    }

private:
    std::unique_ptr<char[]> m_storage;
};

// The bit stream for a text as the format defines it, built digit by digit
// from the code table as texts: the code of each character's rank in `order`
// (n byte values), the NUL's code, 0 bits up to a whole byte. Slow and plain,
// to hold the fast writer to.
inline std::vector<std::uint8_t> plainStream(std::string_view text, const std::uint8_t* order, std::size_t n)
{
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> list;
        BuildCodeTable(list);
        return list;
    }();
    std::array<std::size_t, 256> rank{};
    for (std::size_t r = 0; r < n; ++r)
        rank[order[r]] = r;
    std::string bits;
    for (const char c : text)
        bits += codes[rank[static_cast<unsigned char>(c)]];
    bits += codes[rank[0]];
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < bits.size(); i += 8)
        stream.push_back(static_cast<std::uint8_t>(BinToInt(bits.substr(i, 8))));
    return stream;
}

// Whether a file is the writer's for a packable text but for what may
// differ: the order among byte values of equal count, and bytes 6 to 11.
// Told from the writer's own file for the text, and a stream built plainly
// from the file's table.
inline bool writersFileButTiesAndReserved(const std::uint8_t* file, std::size_t size, std::string_view text)
{
    std::vector<std::uint8_t> writer;
    encodePackedText(text, writer);
    if (size != writer.size() || std::memcmp(file, writer.data(), 6) != 0)
        return false;
    std::array<std::size_t, 256> counts{};
    for (const char c : text)
        ++counts[static_cast<unsigned char>(c)];
    ++counts[0];
    const std::size_t n = writer[1];
    std::array<bool, 256> seen{};
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t v = file[12 + r];
        if (seen[v] || counts[v] == 0 || counts[v] != counts[writer[12 + r]])
            return false;
        seen[v] = true;
    }
    if (file[12 + n - 1] != 0)
        return false;
    const std::vector<std::uint8_t> stream = plainStream(text, file + 12, n);
    return 12 + n + stream.size() == size && std::memcmp(file + 12 + n, stream.data(), stream.size()) == 0;
}

} // namespace lexido::fuzz
