#include "base/lines.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexido {

std::string_view textUpToNul(std::string_view text)
{
    if (text.empty())
        return text;
    const void* nul = std::memchr(text.data(), 0, text.size());
    if (!nul)
        return text;
    return text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

namespace {

// Eight bytes at a time: a bit is set in the result at the first byte of `v`
// that equals the byte repeated in `pattern` (later bits may be spurious).
inline std::uint64_t matchBytes(std::uint64_t v, std::uint64_t pattern)
{
    const std::uint64_t x = v ^ pattern;
    return (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
}

} // namespace

std::size_t findLineBreak(std::string_view text, std::size_t from)
{
    const char* p = text.data() + from;
    const char* end = text.data() + text.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time: the lines of real text are short, so the
    // search must be quick to start as well as quick over long lines.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; p + 16 <= end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (hit)
            return static_cast<std::size_t>(p - text.data()) + static_cast<std::size_t>(__builtin_ctz(hit));
    }
#endif
    for (; p + 8 <= end; p += 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        const std::uint64_t hit = matchBytes(v, 0x0A0A0A0A0A0A0A0AULL) | matchBytes(v, 0x0D0D0D0D0D0D0D0DULL);
        if (hit)
            return static_cast<std::size_t>(p - text.data()) + static_cast<std::size_t>(__builtin_ctzll(hit) / 8);
    }
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r')
            return static_cast<std::size_t>(p - text.data());
    return std::string_view::npos;
}

std::uint64_t LineBreakScanner::breakMask(const char* block)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto bits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        mask |= std::uint64_t{bits} << (16 * part);
    }
#else
    for (int i = 0; i < 64; ++i)
        if (block[i] == '\n' || block[i] == '\r')
            mask |= std::uint64_t{1} << i;
#endif
    return mask;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    forEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::size_t countLines(std::string_view text)
{
    std::size_t n = 0;
    forEachLine(text, [&](std::string_view) { ++n; });
    return n;
}

} // namespace lexido
