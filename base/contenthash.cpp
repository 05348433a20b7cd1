/*
 * Reduces a byte block to a 64-bit value in three stages. Each full 32-byte block feeds four
 * lanes, one 8-byte word per lane. The lanes are then folded into a seed taken from the length.
 * Any remaining whole 8-byte words are mixed in one at a time, and the last 0–7 bytes go in as a
 * single packed word.
 */
#include "base/contenthash.h"

#include <cstring>

namespace lexido {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

std::uint64_t load64(const unsigned char* p)
{
    std::uint64_t v;
    // memcpy reads eight bytes from any address, so `p + i` needs no alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

std::uint64_t contentHash(const void* data, std::size_t size)
{
    // Four independent lanes of multiply-rotate rounds, eight bytes at a time,
    // folded together with the length.
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[4] = {kPrime1, kPrime2, kPrime1 ^ kPrime2, ~kPrime1};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        for (int l = 0; l < 4; ++l) {
            std::uint64_t v = lanes[l] + load64(p + i + 8 * static_cast<std::size_t>(l)) * kPrime2;
            v = (v << 31) | (v >> 33);
            lanes[l] = v * kPrime1;
        }
    }
    std::uint64_t h = static_cast<std::uint64_t>(size) * kPrime1;
    for (const std::uint64_t lane : lanes)
        h = mix(h ^ lane) * kPrime1;
    for (; i + 8 <= size; i += 8)
        h = mix(h ^ load64(p + i)) + kPrime2;
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < size; ++k)
        tail |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
    // Adding the count of tail bytes keeps inputs apart whose packed tails are equal. A trailing
    // single zero byte and no tail both give tail 0, with counts 1 and 0. For size 45 the trace is
    // one block (i=32), one word (i=40), then five tail bytes.
    return mix(h ^ mix(tail + static_cast<std::uint64_t>(size - i)));
}

} // namespace lexido
