#include "codec/packedfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "base/contenthash.h"
#include "base/fileio.h"
#include "base/lines.h"
#include "base/messages.h"
#include "codec/codetable.h"

namespace lexido {
namespace {

constexpr std::size_t kHeaderSize = 12;

// ---------------------------------------------------------------- writing

struct Histogram {
    SymbolCounts counts{};
    std::size_t length = 0; // characters before the first NUL
};

// Counts the bytes of the text (no NUL inside) plus the terminating NUL.
void countBytes(std::string_view text, SymbolCounts& counts)
{
    // Four tables break the dependency between equal neighbouring bytes.
    std::array<std::array<std::uint32_t, 256>, 4> c{};
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++c[0][p[i]];
        ++c[1][p[i + 1]];
        ++c[2][p[i + 2]];
        ++c[3][p[i + 3]];
    }
    for (; i < n; ++i)
        ++c[0][p[i]];
    for (int v = 0; v < 256; ++v)
        counts[static_cast<std::size_t>(v)] = static_cast<std::int32_t>(c[0][v] + c[1][v] + c[2][v] + c[3][v]);
    ++counts[0];
}

PackStatus checkCounts(const SymbolCounts& counts, std::size_t length)
{
    std::size_t distinct = 0;
    for (int v = 1; v < 256; ++v)
        distinct += counts[static_cast<std::size_t>(v)] > 0;
    return fitStatus(length, distinct);
}

// The code of every byte value of a text whose byte values (the NUL
// included) stand in `order` by rank, `n` of them, and the exact size of its
// stream; counts[v] is how often v occurs, the NUL once.
struct RankedCodes {
    std::array<std::uint32_t, 256> value{};
    std::array<std::uint8_t, 256> length{};
    std::size_t streamBytes = 0;
};

RankedCodes rankedCodes(const std::uint8_t* order, int n, const SymbolCounts& counts)
{
    const auto& codes = codeTable();
    RankedCodes c;
    std::uint64_t totalBits = 0;
    for (int r = 0; r < n; ++r) {
        const std::size_t v = order[r];
        c.value[v] = codes[static_cast<std::size_t>(r)].value;
        c.length[v] = codes[static_cast<std::size_t>(r)].length;
        totalBits += static_cast<std::uint64_t>(counts[v]) * c.length[v];
    }
    c.streamBytes = static_cast<std::size_t>((totalBits + 7) / 8);
    return c;
}

// Writes the bit stream of the text and its NUL into `piece`, `room` bytes,
// handing every part to flush(bytes, length) before the piece would
// overflow, and the rest at the end. Every byte of the text must have a code.
template <class Flush>
void writeStream(std::string_view text, const RankedCodes& c, std::uint8_t* piece, std::size_t room, Flush&& flush)
{
    std::size_t used = 0;
    // Codes are at most 13 bits: the accumulator takes two before it must be
    // emptied, and is emptied 32 bits at a time.
    std::uint64_t acc = 0;
    int bits = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (; p + 2 <= end; p += 2) {
        acc = (acc << c.length[p[0]]) | c.value[p[0]];
        acc = (acc << c.length[p[1]]) | c.value[p[1]];
        bits += c.length[p[0]] + c.length[p[1]];
        if (bits >= 32) {
            bits -= 32;
            const auto word = static_cast<std::uint32_t>(acc >> bits);
            if (used + 8 > room) {
                flush(piece, used);
                used = 0;
            }
            std::uint8_t* o = piece + used;
            o[0] = static_cast<std::uint8_t>(word >> 24);
            o[1] = static_cast<std::uint8_t>(word >> 16);
            o[2] = static_cast<std::uint8_t>(word >> 8);
            o[3] = static_cast<std::uint8_t>(word);
            used += 4;
        }
    }
    if (p < end) {
        acc = (acc << c.length[*p]) | c.value[*p];
        bits += c.length[*p];
    }
    acc = (acc << c.length[0]) | c.value[0]; // the terminating NUL
    bits += c.length[0];
    // At most 58 bits are left: 8 bytes.
    if (used + 8 > room) {
        flush(piece, used);
        used = 0;
    }
    while (bits >= 8) {
        bits -= 8;
        piece[used++] = static_cast<std::uint8_t>(acc >> bits);
    }
    if (bits > 0)
        piece[used++] = static_cast<std::uint8_t>(acc << (8 - bits));
    flush(piece, used);
}

// Writes the file for a text whose byte values (the NUL included) stand in
// `order` by rank, `n` of them; counts[v] is how often v occurs, the NUL
// once. Every byte of the text must be in the order.
void encodeRanked(std::string_view text, const std::uint8_t* order, int n, const SymbolCounts& counts,
                  std::vector<std::uint8_t>& out)
{
    const RankedCodes c = rankedCodes(order, n, counts);
    const std::size_t start = out.size();
    out.resize(start + kHeaderSize + static_cast<std::size_t>(n) + c.streamBytes);
    std::uint8_t* o = out.data() + start;

    const auto count = static_cast<std::uint32_t>(text.size());
    o[0] = 1;
    o[1] = static_cast<std::uint8_t>(n);
    o[2] = static_cast<std::uint8_t>(count);
    o[3] = static_cast<std::uint8_t>(count >> 8);
    o[4] = static_cast<std::uint8_t>(count >> 16);
    o[5] = static_cast<std::uint8_t>(count >> 24);
    std::memset(o + 6, 0, 6);
    std::memcpy(o + kHeaderSize, order, static_cast<std::size_t>(n));
    o += kHeaderSize + static_cast<std::size_t>(n);
    // The stream fits as a whole: written in place, in one part.
    writeStream(text, c, o, c.streamBytes + 8, [](const std::uint8_t*, std::size_t) {});
}

// Writes the file for a text with its counts, ranked as the format says.
void encodeCounted(std::string_view text, SymbolCounts& counts, std::vector<std::uint8_t>& out)
{
    RankTable ranks;
    RankSymbols(ranks, counts);
    std::uint8_t order[256];
    int n = 0;
    for (; n < 256 && ranks[static_cast<std::size_t>(n)].first >= 0; ++n) {
        const auto v = static_cast<std::size_t>(ranks[static_cast<std::size_t>(n)].first);
        order[n] = static_cast<std::uint8_t>(v);
        counts[v] = -counts[v];
    }
    encodeRanked(text, order, n, counts, out);
}

// ---------------------------------------------------------------- reading

struct Header {
    int n = 0;
    std::int32_t count = 0;
};

std::uint8_t byteAt(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    return pos < size ? data[pos] : 0xFF;
}

// The checks before the stream: mark, header size, count against the buffer.
bool readHeader(const std::uint8_t* data, std::size_t size, std::size_t capacity, Header& h, std::string& message)
{
    if (size == 0 || data[0] != 1 || size < kHeaderSize) {
        message = kNotValidMessage;
        return false;
    }
    h.n = data[1];
    h.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8 |
                                        static_cast<std::uint32_t>(data[4]) << 16 |
                                        static_cast<std::uint32_t>(data[5]) << 24);
    if (h.count < 0 || capacity == 0 || static_cast<std::size_t>(h.count) > capacity - 1) {
        message = kNotValidMessage;
        return false;
    }
    return true;
}

// A decoded text must not hold a NUL: it would cut the text short on load,
// and saving it again would lose the rest.
bool finishText(char* buffer, std::size_t count, std::size_t& length, std::string& message)
{
    if (count > 0 && std::memchr(buffer, 0, count)) {
        message = kNotValidMessage;
        return false;
    }
    buffer[count] = '\0';
    length = count;
    return true;
}

// Rank of every code value (255: not a code).
const std::array<std::uint8_t, kMaxCodeValue + 1>& rankOfValue()
{
    static const auto table = [] {
        std::array<std::uint8_t, kMaxCodeValue + 1> t;
        t.fill(255);
        const auto& codes = codeTable();
        for (int r = 0; r < 255; ++r)
            t[codes[static_cast<std::size_t>(r)].value] = static_cast<std::uint8_t>(r);
        return t;
    }();
    return table;
}

// Finds the code at the front of `bits` (most significant first, `valid` of
// them meaningful): the first pair of 0 bits, and one more bit after it that
// tells whether the body ended in 0. Returns the code's length, or 0 when no
// complete code is there.
inline int codeLength(std::uint64_t bits, int valid)
{
    if (valid < 3)
        return 0;
    const std::uint64_t zeros = ~bits;
    const std::uint64_t pairs = zeros & (zeros << 1) & (~0ULL << (64 - (valid - 2)));
    if (!pairs)
        return 0;
    const int p = __builtin_clzll(pairs);
    return ((bits >> (61 - p)) & 1) ? p + 2 : p + 3;
}

inline int rankOfCode(std::uint64_t bits, int len)
{
    if (len > 14)
        return 255;
    const auto value = static_cast<std::size_t>(bits >> (64 - len));
    return value <= kMaxCodeValue ? rankOfValue()[value] : 255;
}

inline std::uint64_t load64be(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The fast reader looks at the next kPeekBits bits and resolves up to
// kMaxPerEntry codes with one table lookup. What those bits resolve to in
// ranks is the same for every file; a table of the file's own bytes is made
// from it for each file.
constexpr int kPeekBits = 12;
constexpr int kMaxPerEntry = 3;
constexpr std::size_t kPeekEntries = std::size_t{1} << kPeekBits;

struct PeekCodes {
    std::uint8_t count = 0; // complete codes in the peek (with the bit that ends the last)
    std::uint8_t length[kMaxPerEntry] = {};
    std::uint8_t rank[kMaxPerEntry] = {}; // 255: no code of the table
};

const std::array<PeekCodes, kPeekEntries>& peekCodes()
{
    static const auto table = [] {
        std::array<PeekCodes, kPeekEntries> t{};
        for (std::uint32_t idx = 0; idx < t.size(); ++idx) {
            PeekCodes& e = t[idx];
            std::uint64_t bits = static_cast<std::uint64_t>(idx) << (64 - kPeekBits);
            int left = kPeekBits;
            while (e.count < kMaxPerEntry) {
                const int len = codeLength(bits, left);
                if (len == 0)
                    break;
                e.length[e.count] = static_cast<std::uint8_t>(len);
                e.rank[e.count] = static_cast<std::uint8_t>(rankOfCode(bits, len));
                ++e.count;
                bits <<= len;
                left -= len;
            }
        }
        return t;
    }();
    return table;
}

// One file's decoding tables. An entry of `peek` holds, for the next
// kPeekBits bits, the bytes of the codes they resolve (the low three bytes,
// the first code's lowest), how many codes that is (byte 6) and the bits they
// take (byte 7). It stops before the first code that is not an ordinary
// character of the file: a rank the symbol table does not hold, or the NUL,
// which no text may contain. An entry that resolves nothing is 0: the cursor
// stays where it is, and a careful step decodes that code.
struct FileCodes {
    std::array<std::uint64_t, kPeekEntries> peek;
    std::array<std::uint8_t, 256> symbol;
    std::array<bool, 256> usable;
};

inline unsigned entryCodes(std::uint64_t e)
{
    return static_cast<unsigned>(e >> 48) & 0xFFu;
}

inline unsigned entryBits(std::uint64_t e)
{
    return static_cast<unsigned>(e >> 56);
}

void buildFileCodes(FileCodes& f, const std::uint8_t* data, std::size_t size, int n)
{
    for (int r = 0; r < 256; ++r) {
        const std::uint8_t byte = r < n ? byteAt(data, size, kHeaderSize + static_cast<std::size_t>(r)) : 0;
        f.symbol[static_cast<std::size_t>(r)] = byte;
        f.usable[static_cast<std::size_t>(r)] = r < n && byte != 0;
    }
    const auto& codes = peekCodes();
    for (std::size_t idx = 0; idx < kPeekEntries; ++idx) {
        const PeekCodes& c = codes[idx];
        std::uint64_t bits = 0;
        std::uint64_t bytes = 0;
        std::uint64_t resolved = 0;
        for (int j = 0; j < c.count && f.usable[c.rank[j]]; ++j) {
            bytes |= static_cast<std::uint64_t>(f.symbol[c.rank[j]]) << (8 * j);
            bits += c.length[j];
            ++resolved;
        }
        f.peek[idx] = bytes | resolved << 48 | bits << 56;
    }
}

// The 64 bits at bit `position` of `data`, of which at least 57 are the
// file's; 8 bytes there must be readable.
inline std::uint64_t bitsAt(const std::uint8_t* data, std::size_t position)
{
    return load64be(data + position / 8) << (position % 8);
}

// One code at `position`, outside the table: a long one, or one the table
// stops at. Writes its byte at out[i] and moves on; false, with nothing
// changed, when the code is not an ordinary character of the file.
inline bool decodeOne(std::uint64_t bits, const FileCodes& f, std::size_t& position, char* out, std::size_t& i)
{
    const int len = codeLength(bits, 57);
    if (len == 0)
        return false;
    const auto rank = static_cast<std::size_t>(rankOfCode(bits, len));
    if (!f.usable[rank])
        return false;
    out[i++] = static_cast<char>(f.symbol[rank]);
    position += static_cast<std::size_t>(len);
    return true;
}

// A reading position: the bit in the file and the characters written before
// it. Each cursor reads its own part of the stream; `bitEnd` and `outEnd`
// bound it, so that its 4-byte stores never reach the next part's bytes.
struct Cursor {
    std::size_t position = 0;
    std::size_t out = 0;
    std::size_t bitEnd = 0;
    std::size_t outEnd = 0;
    bool running = true;
};

// A round is four lookups after one load, each taking at most 12 bits and
// storing 4 bytes but moving on by at most 3, and then, when the table
// stopped at a code, a careful step of at most 14 bits.
constexpr std::size_t kRoundBits = 4 * kPeekBits + 14;
constexpr std::size_t kRoundBytesOut = 4 * kMaxPerEntry + 2;

// Runs N cursors in one loop, so that their lookups do not wait for each
// other. A cursor stops when it is near its bounds or at a code that is no
// ordinary character of the file; where it stands then is exact.
template <int N>
void runCursors(Cursor (&cursors)[N], const FileCodes& f, const std::uint8_t* data, std::size_t size, char* out)
{
    // Local copies: the bytes written through `out` could otherwise alias
    // the cursors, and the compiler would keep them in memory.
    std::size_t position[N];
    std::size_t written[N];
    std::size_t positionEnd[N];
    std::size_t writtenEnd[N];
    bool running[N];
    // Both loads of a round stay inside the file.
    const std::size_t loadEnd = size >= 24 ? 8 * (size - 24) : 0;
    for (int k = 0; k < N; ++k) {
        position[k] = cursors[k].position;
        written[k] = cursors[k].out;
        positionEnd[k] = std::min(cursors[k].bitEnd, loadEnd);
        writtenEnd[k] = cursors[k].outEnd;
        running[k] = cursors[k].running;
    }
    const std::uint64_t* peek = f.peek.data();
    for (;;) {
        bool any = false;
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) {
            running[k] = running[k] && position[k] + kRoundBits <= positionEnd[k] &&
                         written[k] + kRoundBytesOut <= writtenEnd[k];
            if (!running[k])
                continue;
            any = true;
            std::uint64_t bits = bitsAt(data, position[k]);
            std::size_t pos = position[k];
            std::size_t o = written[k];
            std::uint64_t e = 0;
#pragma GCC unroll 4
            for (int step = 0; step < 4; ++step) {
                e = peek[bits >> (64 - kPeekBits)];
                const auto bytes = static_cast<std::uint32_t>(e);
                std::memcpy(out + o, &bytes, 4);
                o += entryCodes(e);
                bits <<= entryBits(e);
                pos += entryBits(e);
            }
            if (entryCodes(e) == 0 && !decodeOne(bitsAt(data, pos), f, pos, out, o))
                running[k] = false;
            position[k] = pos;
            written[k] = o;
        }
        if (!any)
            break;
    }
    for (int k = 0; k < N; ++k) {
        cursors[k].position = position[k];
        cursors[k].out = written[k];
    }
}

// The stream read code by code from bit positions counted from the file's
// start, with the bytes after the end read as 0xFF, as the format says.
class SlowStream {
public:
    SlowStream(const std::uint8_t* data, std::size_t size, const FileCodes& f) : m_data(data), m_size(size), m_f(f) {}

    // Decodes one code at `position` into out[i]; false when it is not an
    // ordinary character of the file.
    bool step(std::size_t& position, char* out, std::size_t& i) const
    {
        const std::size_t byte = position / 8;
        std::uint64_t bits = 0;
        if (byte <= m_size && m_size - byte >= 8) {
            bits = load64be(m_data + byte);
        } else {
            for (std::size_t k = 0; k < 8; ++k)
                bits = bits << 8 | byteAt(m_data, m_size, byte + k);
        }
        bits <<= position % 8;
        return decodeOne(bits, m_f, position, out, i);
    }

    // Decodes from `position` until out holds `count` characters.
    bool finish(std::size_t position, char* out, std::size_t i, std::size_t count) const
    {
        while (i < count)
            if (!step(position, out, i))
                return false;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    const FileCodes& m_f;
};

// Code starts: a 1 bit after two 0 bits, as every code but the first
// begins. `before` holds the two bits before the word in its low bits.
inline std::uint64_t codeStarts(std::uint64_t word, std::uint64_t before)
{
    return word & ~(word >> 1 | before << 63) & ~(word >> 2 | before << 62);
}

// The first code start at or after bit `from` of `data`, or 0 when there is
// none within the next 64 bytes or too near the end. The first "00" after a code's start always
// ends that code, so in a stream without four 0 bits in a row this is where
// a code begins.
std::size_t codeStartAfter(const std::uint8_t* data, std::size_t size, std::size_t from)
{
    // The word after the start's byte stays readable too.
    for (std::size_t byte = from / 8; byte + 16 <= size && byte < from / 8 + 64; byte += 6) {
        // Bits 63 and 62 lack the two bits before them in this word.
        const std::uint64_t starts = codeStarts(load64be(data + byte), 0) & (~0ULL >> 2);
        if (starts)
            return 8 * byte + static_cast<std::size_t>(__builtin_clzll(starts));
    }
    return 0;
}

// How many code starts lie in the stream before each of the bits `marks`
// (rising, each with 8 bytes after its byte): for a stream without four 0
// bits in a row, how many codes come before each mark. The stream's first
// bit counts as a start when it is 1.
template <int N>
[[gnu::always_inline]] inline void countCodeStartsBody(const std::uint8_t* data, std::size_t streamStart,
                                                       const std::size_t (&marks)[N], std::size_t (&counts)[N])
{
    std::size_t total = 0;
    std::uint64_t before = 0;
    std::size_t byte = streamStart;
    for (int k = 0; k < N; ++k) {
        const std::size_t markByte = marks[k] / 8;
        for (; byte + 8 <= markByte; byte += 8) {
            const std::uint64_t word = load64be(data + byte);
            total += static_cast<std::size_t>(__builtin_popcountll(codeStarts(word, before)));
            before = word & 3;
        }
        // The part of the next word before the mark.
        const std::uint64_t word = load64be(data + byte);
        const std::size_t inWord = marks[k] - 8 * byte;
        const std::uint64_t below = inWord == 0 ? 0 : ~0ULL << (64 - inWord);
        counts[k] = total + static_cast<std::size_t>(__builtin_popcountll(codeStarts(word, before) & below));
    }
}

#if defined(__x86_64__)
template <int N>
[[gnu::target("popcnt")]] void countCodeStartsPopcnt(const std::uint8_t* data, std::size_t streamStart,
                                                     const std::size_t (&marks)[N], std::size_t (&counts)[N])
{
    countCodeStartsBody(data, streamStart, marks, counts);
}
#endif

template <int N>
void countCodeStarts(const std::uint8_t* data, std::size_t streamStart, const std::size_t (&marks)[N],
                     std::size_t (&counts)[N])
{
#if defined(__x86_64__)
    // The processor's population count, where it has one, is several times
    // faster than the portable one.
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt) {
        countCodeStartsPopcnt(data, streamStart, marks, counts);
        return;
    }
#endif
    countCodeStartsBody(data, streamStart, marks, counts);
}

// Cursors reading one stream at once, and the stream's least length per cursor.
constexpr int kCursors = 4;
constexpr std::size_t kStreamBytesPerCursor = 64;

// The fast reader: exactly the codes the format's reader finds, with the
// same bytes after the end. Returns false when the stream holds anything
// unusual (a code that is no ordinary character of the file, no code where
// one should be); the reference reader then decides, and words the message.
//
// A long stream is read by several cursors at once, each from a code start
// found near an equal share of the stream. Every code ends at the first "00"
// after its start, so code starts are found in the bits alone, and counting
// them tells where each cursor's characters go. A cursor's characters count
// only if the cursor before it, reading code by code, arrives exactly at its
// start with exactly that many characters; otherwise that one reads on alone.
bool decodeFast(const std::uint8_t* data, std::size_t size, int n, char* buffer, std::size_t count)
{
    thread_local const std::unique_ptr<FileCodes> codes = std::make_unique<FileCodes>();
    FileCodes& f = *codes;
    buildFileCodes(f, data, size, n);
    const SlowStream slow(data, size, f);
    const std::size_t streamStart = kHeaderSize + static_cast<std::size_t>(n);
    const std::size_t streamBytes = size > streamStart ? size - streamStart : 0;

    Cursor cursors[kCursors];
    int used = 1;
    cursors[0].position = 8 * streamStart;
    if (streamBytes >= kCursors * kStreamBytesPerCursor) {
        std::size_t marks[kCursors - 1];
        for (int k = 1; k < kCursors; ++k) {
            marks[k - 1] =
                codeStartAfter(data, size, 8 * (streamStart + streamBytes * static_cast<std::size_t>(k) / kCursors));
        }
        bool found = true;
        for (const std::size_t mark : marks)
            found = found && mark != 0;
        if (found) {
            std::size_t before[kCursors - 1];
            countCodeStarts(data, streamStart, marks, before);
            for (int k = 1; k < kCursors; ++k) {
                cursors[k].position = marks[k - 1];
                cursors[k].out = before[k - 1];
            }
            used = kCursors;
            // Each part must begin after the one before it, and before the end.
            for (int k = 1; k < kCursors; ++k)
                if (cursors[k].out <= cursors[k - 1].out || cursors[k].out >= count)
                    used = 1;
        }
    }
    for (int k = 0; k < used; ++k) {
        cursors[k].bitEnd = k + 1 < used ? cursors[k + 1].position : ~std::size_t{0};
        cursors[k].outEnd = k + 1 < used ? cursors[k + 1].out : count;
    }
    for (int k = used; k < kCursors; ++k)
        cursors[k].running = false;
    runCursors(cursors, f, data, size, buffer);

    // Each part ends code by code; the parts join where they meet exactly.
    for (int k = 0; k + 1 < used; ++k) {
        std::size_t position = cursors[k].position;
        std::size_t i = cursors[k].out;
        while (position < cursors[k].bitEnd && i < cursors[k].outEnd && slow.step(position, buffer, i)) {
        }
        if (position == cursors[k].bitEnd && i == cursors[k].outEnd)
            continue;
        // No join: this part reads on alone, to the end.
        Cursor alone[1];
        alone[0].position = position;
        alone[0].out = i;
        alone[0].bitEnd = ~std::size_t{0};
        alone[0].outEnd = count;
        runCursors(alone, f, data, size, buffer);
        return slow.finish(alone[0].position, buffer, alone[0].out, count);
    }
    const Cursor& last = cursors[used - 1];
    return slow.finish(last.position, buffer, last.out, count);
}

std::string decimal(long long v)
{
    return std::to_string(v);
}

// Whether the pending bits hold a pair of 0 bits with one more bit after it.
bool completeCodePending(std::uint32_t reg, int fill)
{
    for (int p = 0; p + 1 < fill && p + 1 <= 30; ++p)
        if (!TestBit(reg, 30 - p) && !TestBit(reg, 30 - (p + 1)))
            return p + 2 < fill;
    return false;
}

} // namespace

// ---------------------------------------------------------------- public

std::string cannotOpenMessage(const std::string& fileName)
{
    return "LXPK: Cannot open \"" + fileName + "\"";
}

PackStatus checkPackable(std::string_view text)
{
    text = textUpToNul(text);
    SymbolCounts counts;
    countBytes(text, counts);
    return checkCounts(counts, text.size());
}

void encodePackedText(std::string_view text, std::vector<std::uint8_t>& out)
{
    text = textUpToNul(text);
    SymbolCounts counts;
    countBytes(text, counts);
    encodeCounted(text, counts, out);
}

PackResult packTextFile(const std::string& fileName, std::string_view text)
{
    text = textUpToNul(text);
    PackResult result;
    SymbolCounts counts;
    countBytes(text, counts);
    result.status = checkCounts(counts, text.size());
    if (result.status != PackStatus::Ok)
        return result;
    thread_local std::vector<std::uint8_t> packed;
    packed.clear();
    encodeCounted(text, counts, packed);
    IoResult io = writeFileAtomically(fileName, packed.data(), packed.size());
    if (!io) {
        result.status = PackStatus::WriteFailed;
        result.error = io.error;
    }
    return result;
}

bool PackTextFile(const std::string& fileName, const char* text)
{
    return static_cast<bool>(packTextFile(fileName, std::string_view(text)));
}

std::string describePackFailure(const PackResult& result, const std::string& fileName)
{
    switch (result.status) {
    case PackStatus::Ok:
        return {};
    case PackStatus::TooManySymbols:
        return "Cannot save \"" + fileName + "\": the words use all " + std::to_string(kMaxDistinctBytes + 1) +
               " possible characters, and a dictionary can hold at most " + std::to_string(kMaxDistinctBytes) +
               " different ones.";
    case PackStatus::TooLong:
        return "Cannot save \"" + fileName + "\": the words take more than " + std::to_string(kMaxTextLength) +
               " characters (one line break after each word included), the most a dictionary can hold.";
    case PackStatus::WriteFailed:
        break;
    }
    return "Cannot save \"" + fileName + "\": " + systemErrorText(result.error) + ". The file was left as it was.";
}

bool unpackPackedBytes(const std::uint8_t* data, std::size_t size, char* buffer, std::size_t capacity,
                       std::size_t& length, std::string& message)
{
    Header h;
    if (!readHeader(data, size, capacity, h, message))
        return false;
    const auto count = static_cast<std::size_t>(h.count);
    if (count > 0 && !decodeFast(data, size, h.n, buffer, count))
        return unpackPackedBytesReference(data, size, buffer, capacity, length, message);
    // The fast reader writes no NUL: it leaves a text with one to the reference reader.
    buffer[count] = '\0';
    length = count;
    return true;
}

bool unpackPackedBytesReference(const std::uint8_t* data, std::size_t size, char* buffer, std::size_t capacity,
                                std::size_t& length, std::string& message)
{
    Header h;
    if (!readHeader(data, size, capacity, h, message))
        return false;

    // Decode table by code value; -1 where no rank has that code.
    std::array<int, kMaxCodeValue + 1> decode;
    decode.fill(-1);
    const auto& codes = codeTable();
    for (int r = 0; r < h.n; ++r)
        decode[codes[static_cast<std::size_t>(r)].value] =
            byteAt(data, size, kHeaderSize + static_cast<std::size_t>(r));

    std::size_t pos = kHeaderSize + static_cast<std::size_t>(h.n);
    std::uint32_t reg = 0;
    int fill = 0;
    const auto count = static_cast<std::size_t>(h.count);
    std::size_t i = 0;
    while (i < count) {
        while (!completeCodePending(reg, fill)) {
            const std::uint32_t shifted = static_cast<std::uint32_t>(byteAt(data, size, pos++)) << 23;
            AppendBits(reg, fill, shifted, 8);
            if (fill > 31) {
                message = "Max.length of vByte exceeded:\nnbyte=" + decimal(static_cast<long long>(i)) +
                          "\nLEN_dbuffer=" + decimal(fill) + "\nV=" + decimal(reg) +
                          "\nb=" + IntToBin(static_cast<std::uint16_t>(shifted & 0xFFFFu));
                return false;
            }
        }
        int p = 0;
        while (TestBit(reg, 30 - p) || TestBit(reg, 30 - (p + 1)))
            ++p;
        const int len = (p + 2 <= 30 && !TestBit(reg, 30 - (p + 2))) ? p + 3 : p + 2;
        const std::uint32_t value = reg >> (31 - len);
        if (value > static_cast<std::uint32_t>(kMaxCodeValue) || decode[value] < 0) {
            const std::uint32_t codeReg = TopBits(reg, len - 1);
            message = "Decompression failed\nByte=" + decimal(static_cast<long long>(i)) + "\nIndx=" + decimal(value) +
                      "\nBuffer=" + IntToBin(static_cast<std::uint16_t>(reg & 0xFFFFu)) +
                      "\nbitstr=" + IntToBin(static_cast<std::uint16_t>(codeReg & 0xFFFFu));
            return false;
        }
        buffer[i++] = static_cast<char>(decode[value]);
        reg = (reg << len) & 0x7FFFFFFFu;
        fill -= len;
    }
    return finishText(buffer, count, length, message);
}

bool packedBytesMatchText(const std::uint8_t* data, std::size_t size, std::string_view text)
{
    if (text.size() > kMaxTextLength || size < kHeaderSize || data[0] != 1)
        return false;
    const auto count = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        if (data[2 + i] != static_cast<std::uint8_t>(count >> (8 * i)))
            return false;
    SymbolCounts counts;
    countBytes(text, counts);
    if (counts[0] != 1)
        return false; // a NUL inside: no file reads as this text
    int distinct = 0;
    for (const std::int32_t c : counts)
        distinct += c > 0;
    const int n = data[1];
    if (n != distinct || size < kHeaderSize + static_cast<std::size_t>(n))
        return false; // distinct is at most 255 here, as n is

    // The table must rank exactly the text's byte values, each once, by
    // falling count (equal counts in any order), the NUL last.
    const std::uint8_t* order = data + kHeaderSize;
    if (order[n - 1] != 0)
        return false;
    std::array<bool, 256> seen{};
    std::int32_t previous = counts[order[0]];
    for (int r = 0; r < n; ++r) {
        const std::uint8_t v = order[r];
        const std::int32_t c = counts[v];
        if (c == 0 || seen[v] || c > previous)
            return false;
        seen[v] = true;
        previous = c;
    }

    // With that order, the stream must be what the writer writes: compared
    // part by part as it is made, never held whole.
    const RankedCodes codes = rankedCodes(order, n, counts);
    std::size_t offset = kHeaderSize + static_cast<std::size_t>(n);
    if (size - offset != codes.streamBytes)
        return false;
    bool same = true;
    std::array<std::uint8_t, 4096> piece;
    writeStream(text, codes, piece.data(), piece.size(), [&](const std::uint8_t* bytes, std::size_t length) {
        same = same && std::memcmp(bytes, data + offset, length) == 0;
        offset += length;
    });
    return same;
}

namespace {

// Reads as much of the file as the reader can need for a buffer of
// `capacity` bytes into `file`, which then holds the bytes read. On failure
// `message` receives the reader's message.
bool readPackedFile(const std::string& fileName, std::size_t capacity, std::vector<std::uint8_t>& file,
                    std::string& message)
{
    InputFile input;
    struct stat st;
    if (!input.open(fileName) || ::fstat(input.fd(), &st) != 0) {
        message = cannotOpenMessage(fileName);
        return false;
    }
    // The reader never looks further than the longest stream a text that fits
    // the buffer can have; reading stops there (a device such as /dev/zero
    // would otherwise never end).
    // A decoded character takes at most 14 bits (a 13-bit code, or a shorter
    // one preceded by a 0 bit).
    const std::size_t useful = kHeaderSize + 255 + (14 * std::min<std::size_t>(capacity, 1u << 30) + 7) / 8 + 16;
    const std::size_t expected = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    file.resize(std::min(useful, expected));
    std::size_t used = 0;
    while (used < useful) {
        if (used == file.size())
            file.resize(std::min(useful, file.size() * 2));
        std::size_t got = 0;
        if (!input.read(file.data() + used, file.size() - used, got)) {
            // The rest of the file is unknown: reading on as if it ended here
            // could give another text.
            message = cannotOpenMessage(fileName);
            return false;
        }
        if (got == 0)
            break;
        used += got;
    }
    file.resize(used);
    return true;
}

// The file reader; with `details`, it also tells what it learnt of the file.
// The file's bytes are held only while it reads: the text is all that stays.
bool unpackFile(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails* details,
                std::string& message)
{
    std::vector<std::uint8_t> file;
    if (!readPackedFile(fileName, capacity, file, message))
        return false;
    const std::uint8_t* data = file.data();
    const std::size_t size = file.size();
    std::size_t length = 0;
    if (!unpackPackedBytes(data, size, buffer, capacity, length, message))
        return false;
    if (details) {
        details->damaged = !packedBytesMatchText(data, size, std::string_view(buffer, length));
        details->contentHash = contentHash(data, size);
        details->length = length;
    }
    return true;
}

// The file reader that shows its message on failure.
bool unpackFileShowingFailure(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails* details)
{
    std::string message;
    if (unpackFile(fileName, buffer, capacity, details, message))
        return true;
    showMessage(message);
    return false;
}

} // namespace

bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity)
{
    return unpackFileShowingFailure(fileName, buffer, capacity, nullptr);
}

bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails& details)
{
    details = {};
    return unpackFileShowingFailure(fileName, buffer, capacity, &details);
}

// ---- Fit ----

PackStatus fitStatus(std::size_t length, std::size_t distinctBytes)
{
    if (length > kMaxTextLength)
        return PackStatus::TooLong;
    return distinctBytes > kMaxDistinctBytes ? PackStatus::TooManySymbols : PackStatus::Ok;
}

void TextFit::change(std::string_view line, int sign)
{
    const auto step = static_cast<std::size_t>(sign);
    for (const char c : line)
        m_counts[static_cast<unsigned char>(c)] += step;
    m_counts['\r'] += step;
    m_counts['\n'] += step;
    m_length += step * (line.size() + 2);
}

void TextFit::addText(std::string_view text)
{
    for (const char c : text)
        ++m_counts[static_cast<unsigned char>(c)];
    m_length += text.size();
}

std::size_t TextFit::distinctBytes() const
{
    std::size_t distinct = 0;
    for (std::size_t v = 1; v < m_counts.size(); ++v)
        distinct += m_counts[v] > 0;
    return distinct;
}

} // namespace lexido
