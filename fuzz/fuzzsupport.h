#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

} // namespace lexido::fuzz
