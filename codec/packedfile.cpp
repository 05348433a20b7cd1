#include "codec/packedfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>

#include "base/contenthash.h"
#include "base/fileio.h"
#include "base/lines.h"
#include "base/messages.h"
#include "codec/codetable.h"

namespace lexido {
namespace {

constexpr std::size_t kHeaderSize = 12;
// Bytes past the end of a file read as 0xFF. The fast reader keeps this many
// of them after the data so that it can load whole words without a bound
// check; it never needs more than a couple for a file that decodes.
constexpr std::size_t kPadding = 32;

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
    if (length > kMaxTextLength)
        return PackStatus::TooLong;
    int distinct = 0;
    for (int v = 1; v < 256; ++v)
        distinct += counts[static_cast<std::size_t>(v)] > 0;
    return static_cast<std::size_t>(distinct) > kMaxDistinctBytes ? PackStatus::TooManySymbols : PackStatus::Ok;
}

// Writes the file for a text whose byte values (the NUL included) stand in
// `order` by rank, `n` of them; counts[v] is how often v occurs, the NUL
// once. Every byte of the text must be in the order.
void encodeRanked(std::string_view text, const std::uint8_t* order, int n, const SymbolCounts& counts,
                  std::vector<std::uint8_t>& out)
{
    const auto& codes = codeTable();

    // Code of every byte value, and the exact size of the stream.
    std::array<std::uint32_t, 256> value{};
    std::array<std::uint8_t, 256> length{};
    std::uint64_t totalBits = 0;
    for (int r = 0; r < n; ++r) {
        const std::size_t v = order[r];
        value[v] = codes[static_cast<std::size_t>(r)].value;
        length[v] = codes[static_cast<std::size_t>(r)].length;
        totalBits += static_cast<std::uint64_t>(counts[v]) * length[v];
    }
    const std::size_t streamBytes = static_cast<std::size_t>((totalBits + 7) / 8);
    const std::size_t start = out.size();
    out.resize(start + kHeaderSize + static_cast<std::size_t>(n) + streamBytes);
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

    // Codes are at most 13 bits: the accumulator takes two before it must be
    // emptied, and is emptied 32 bits at a time.
    std::uint64_t acc = 0;
    int bits = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (; p + 2 <= end; p += 2) {
        acc = (acc << length[p[0]]) | value[p[0]];
        acc = (acc << length[p[1]]) | value[p[1]];
        bits += length[p[0]] + length[p[1]];
        if (bits >= 32) {
            bits -= 32;
            const auto word = static_cast<std::uint32_t>(acc >> bits);
            o[0] = static_cast<std::uint8_t>(word >> 24);
            o[1] = static_cast<std::uint8_t>(word >> 16);
            o[2] = static_cast<std::uint8_t>(word >> 8);
            o[3] = static_cast<std::uint8_t>(word);
            o += 4;
        }
    }
    if (p < end) {
        acc = (acc << length[*p]) | value[*p];
        bits += length[*p];
    }
    acc = (acc << length[0]) | value[0]; // the terminating NUL
    bits += length[0];
    while (bits >= 8) {
        bits -= 8;
        *o++ = static_cast<std::uint8_t>(acc >> bits);
    }
    if (bits > 0)
        *o++ = static_cast<std::uint8_t>(acc << (8 - bits));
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

// One lookup of the next kPeekBits resolves up to kMaxPerEntry codes. Entries
// are built once per process from the fixed code table; only the mapping of
// ranks to bytes belongs to a file.
constexpr int kPeekBits = 12;
constexpr int kMaxPerEntry = 3;

struct Entry {
    std::uint8_t rank[kMaxPerEntry];
    std::uint8_t count;     // codes resolved (0: the first code is longer)
    std::uint8_t bits;      // bits they take
    std::uint8_t firstBits; // bits the first one takes
    std::uint8_t maxRank;   // highest rank among them (255: not a code)
    std::uint8_t unused;
};

const std::array<Entry, 1u << kPeekBits>& peekTable()
{
    static const auto table = [] {
        std::array<Entry, 1u << kPeekBits> t{};
        for (std::uint32_t idx = 0; idx < t.size(); ++idx) {
            Entry& e = t[idx];
            std::uint64_t bits = static_cast<std::uint64_t>(idx) << (64 - kPeekBits);
            int left = kPeekBits;
            while (e.count < kMaxPerEntry) {
                const int len = codeLength(bits, left);
                if (len == 0)
                    break;
                const auto rank = static_cast<std::uint8_t>(rankOfCode(bits, len));
                e.rank[e.count] = rank;
                if (e.count == 0)
                    e.firstBits = static_cast<std::uint8_t>(len);
                e.maxRank = std::max(e.maxRank, rank);
                ++e.count;
                e.bits = static_cast<std::uint8_t>(e.bits + len);
                bits <<= len;
                left -= len;
            }
        }
        return t;
    }();
    return table;
}

inline std::uint64_t load64be(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The fast reader. Returns false when the stream holds anything unusual; the
// reference reader then decides, and words the message.
bool decodeFast(const std::uint8_t* stream, const std::uint8_t* streamEnd, const std::uint8_t* symbols, int n,
                char* out, std::size_t count)
{
    const auto& table = peekTable();
    const std::uint8_t* in = stream;
    // A file that decodes never needs more than a byte past its end.
    const std::uint8_t* const limit = streamEnd + 8;
    std::uint64_t buf = 0;
    int valid = 0;
    std::size_t i = 0;
    const auto nRanks = static_cast<std::uint8_t>(n);
    while (i < count) {
        if (in > limit)
            return false;
        buf |= load64be(in) >> valid;
        in += (63 - valid) >> 3;
        valid |= 56;
        // At least 56 bits: four lookups of up to 12 bits each.
        for (int step = 0; step < 4 && i < count; ++step) {
            const Entry& e = table[buf >> (64 - kPeekBits)];
            if (e.maxRank < nRanks && e.count > 0 && i + kMaxPerEntry <= count) {
                out[i] = static_cast<char>(symbols[e.rank[0]]);
                out[i + 1] = static_cast<char>(symbols[e.rank[1]]);
                out[i + 2] = static_cast<char>(symbols[e.rank[2]]);
                i += e.count;
                buf <<= e.bits;
                valid -= e.bits;
                continue;
            }
            int len;
            int rank;
            if (e.count > 0) {
                len = e.firstBits;
                rank = e.rank[0];
            } else {
                // A code longer than the peek (a rank of 142 or more).
                len = codeLength(buf, valid);
                if (len == 0)
                    return false;
                rank = rankOfCode(buf, len);
            }
            if (rank >= n)
                return false;
            out[i++] = static_cast<char>(symbols[rank]);
            buf <<= len;
            valid -= len;
            if (valid < 16)
                break;
        }
    }
    return true;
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
    if (count > 0) {
        // The fast reader wants the padding after the data in memory.
        thread_local std::vector<std::uint8_t> padded;
        const std::size_t streamStart = kHeaderSize + static_cast<std::size_t>(h.n);
        const std::size_t needed = std::max(size, streamStart) + kPadding;
        if (padded.size() < needed)
            padded.resize(needed);
        std::memcpy(padded.data(), data, size);
        std::memset(padded.data() + size, 0xFF, needed - size);
        std::uint8_t symbols[256];
        std::memset(symbols, 0xFF, sizeof symbols);
        std::memcpy(symbols, padded.data() + kHeaderSize, static_cast<std::size_t>(h.n));
        const std::uint8_t* stream = padded.data() + streamStart;
        const std::uint8_t* streamEnd = padded.data() + std::max(size, streamStart);
        if (!decodeFast(stream, streamEnd, symbols, h.n, buffer, count))
            return unpackPackedBytesReference(data, size, buffer, capacity, length, message);
    }
    return finishText(buffer, count, length, message);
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

    // With that order, the rest must be what the writer writes.
    thread_local std::vector<std::uint8_t> expected;
    expected.clear();
    encodeRanked(text, order, n, counts, expected);
    return expected.size() == size && std::memcmp(expected.data(), data, 6) == 0 &&
           std::memcmp(expected.data() + kHeaderSize, data + kHeaderSize, size - kHeaderSize) == 0;
}

namespace {

// Reads as much of the file as the reader can need for a buffer of
// `capacity` bytes into a buffer of the thread: `data` and `size` then show
// the bytes read. On failure the reader's message has been shown.
bool readPackedFile(const std::string& fileName, std::size_t capacity, const std::uint8_t*& data, std::size_t& size)
{
    InputFile input;
    struct stat st;
    if (!input.open(fileName) || ::fstat(input.fd(), &st) != 0) {
        showMessage(cannotOpenMessage(fileName));
        return false;
    }
    // The reader never looks further than the longest stream a text that fits
    // the buffer can have; reading stops there (a device such as /dev/zero
    // would otherwise never end).
    // A decoded character takes at most 14 bits (a 13-bit code, or a shorter
    // one preceded by a 0 bit).
    const std::size_t useful = kHeaderSize + 255 + (14 * std::min<std::size_t>(capacity, 1u << 30) + 7) / 8 + 16;
    thread_local std::vector<std::uint8_t> file;
    const std::size_t expected = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    file.resize(std::min(useful, std::max(file.size(), expected)));
    std::size_t used = 0;
    while (used < useful) {
        if (used == file.size())
            file.resize(std::min(useful, file.size() * 2));
        std::size_t got = 0;
        if (!input.read(file.data() + used, file.size() - used, got)) {
            // The rest of the file is unknown: reading on as if it ended here
            // could give another text.
            showMessage(cannotOpenMessage(fileName));
            return false;
        }
        if (got == 0)
            break;
        used += got;
    }
    data = file.data();
    size = used;
    return true;
}

// The file reader; with `details`, it also tells what it learnt of the file.
bool unpackFile(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails* details)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!readPackedFile(fileName, capacity, data, size))
        return false;
    std::size_t length = 0;
    std::string message;
    if (!unpackPackedBytes(data, size, buffer, capacity, length, message)) {
        showMessage(message);
        return false;
    }
    if (details) {
        details->damaged = !packedBytesMatchText(data, size, std::string_view(buffer, length));
        details->contentHash = contentHash(data, size);
        details->length = length;
    }
    return true;
}

} // namespace

bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity)
{
    return unpackFile(fileName, buffer, capacity, nullptr);
}

bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails& details)
{
    details = {};
    return unpackFile(fileName, buffer, capacity, &details);
}

} // namespace lexido
