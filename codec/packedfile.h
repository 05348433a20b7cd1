#pragma once

// The packed dictionary file (.OVD).
//
//   offset 0   1 byte   format mark, always 1
//   offset 1   1 byte   n, entries of the symbol table (1..255)
//   offset 2   4 bytes  count of characters, signed little-endian
//   offset 6   6 bytes  reserved, written as zeros, never read
//   offset 12  n bytes  byte values in rank order, the NUL last
//   then       the bit stream: every character and the final NUL replaced by
//              the code of its rank, packed most significant bit first, the
//              last byte filled up with 0 bits.
//
// docs/ovd-format.md describes the format and the reader's checks in full.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexido {

// Size of the buffer every dictionary is unpacked into; the longest text the
// program can load has one character less.
constexpr std::size_t kDecodeBufferSize = 500000;
constexpr std::size_t kMaxTextLength = kDecodeBufferSize - 1;
// Distinct byte values a text can use: every value but the NUL, less one,
// since the symbol table holds at most 255 entries with the NUL among them.
constexpr std::size_t kMaxDistinctBytes = 254;

// ---- Writing ----

enum class PackStatus {
    Ok,
    TooManySymbols, // the text uses all 255 non-NUL byte values
    TooLong,        // the text is longer than kMaxTextLength
    WriteFailed,    // the file could not be written (errno in `error`)
};

struct PackResult {
    PackStatus status = PackStatus::Ok;
    int error = 0; // errno of the failing call for WriteFailed
    explicit operator bool() const { return status == PackStatus::Ok; }
};

// Whether a text (up to its first NUL) can be stored and loaded again, by
// one count of the whole text: for tests and benchmarks (the writers keep a
// TextFit along with their text instead).
PackStatus checkPackable(std::string_view text);

// Whether a text of this length and this many distinct byte values (the NUL
// not counted) can be stored: the one rule behind every fit check.
PackStatus fitStatus(std::size_t length, std::size_t distinctBytes);

// Counts what a would-be dictionary text needs as lines are added to it or
// taken out (each with its CR LF): its length and its distinct byte values.
// The writer, the document, import and lexido-cli ask it whether a text fits.
class TextFit {
public:
    void addLine(std::string_view line) { change(line, 1); }
    void removeLine(std::string_view line) { change(line, -1); }
    // Bytes as they stand, line breaks included.
    void addText(std::string_view text);

    std::size_t length() const { return m_length; }
    std::size_t distinctBytes() const;
    PackStatus status() const { return fitStatus(m_length, distinctBytes()); }

private:
    void change(std::string_view line, int sign);

    std::array<std::size_t, 256> m_counts{};
    std::size_t m_length = 0;
};

// Encodes the text (up to its first NUL) into the file format, appending to
// `out`. The text must be packable (checkPackable gives Ok).
void encodePackedText(std::string_view text, std::vector<std::uint8_t>& out);

// Packs the text into the file, replacing it whole or not at all: the bytes go
// to a temporary file beside the target that is renamed over it. A text that
// cannot be stored, or a target that cannot be written, leaves the target
// as it was.
PackResult packTextFile(const std::string& fileName, std::string_view text);

// Packs a NUL-terminated text; true only when the whole file was written.
bool PackTextFile(const std::string& fileName, const char* text);

// A sentence for the user about a failed pack, in UTF-8, naming the file.
std::string describePackFailure(const PackResult& result, const std::string& fileName);

// ---- Reading ----

// Unpacks the file into `buffer` (at least `capacity` bytes), which then holds
// the text followed by a NUL. On failure the reader shows one of its messages
// through showMessage() and returns false; nothing is ever written at or past
// buffer[capacity]. A file whose count is negative or does not fit the buffer,
// one shorter than its 12-byte header, and one whose text holds a NUL are
// refused as not valid.
// A file that cannot be read to its end (a read error part-way) is refused as
// one that cannot be opened, never read as if it ended there.
bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity);

// What the reader learnt about a file it accepted.
struct UnpackDetails {
    // The file reads, but its bytes are not what the writer writes for its
    // text (see packedBytesMatchText).
    bool damaged = false;
    // contentHash() of the bytes read: the whole file, or for a file longer
    // than any text that fits the buffer can need, its first part (such a
    // file is damaged).
    std::uint64_t contentHash = 0;
    std::size_t length = 0; // the text's length
};

// The same, telling on success also whether the file is damaged, the hash of
// its bytes and the text's length. On failure `details` is reset.
bool UnpackTextFile(const std::string& fileName, char* buffer, std::size_t capacity, UnpackDetails& details);

// The same over bytes already in memory. On failure `message` receives the
// text the file reader would show (nothing is shown). On success `length` is
// the text's length.
bool unpackPackedBytes(const std::uint8_t* data, std::size_t size, char* buffer, std::size_t capacity,
                       std::size_t& length, std::string& message);

// The reader step by step, bit by bit, as the format defines it: the reference
// that the fast reader is checked against, and the source of the exact figures
// in the decoding messages. Same contract as unpackPackedBytes.
bool unpackPackedBytesReference(const std::uint8_t* data, std::size_t size, char* buffer, std::size_t capacity,
                                std::size_t& length, std::string& message);

// Whether the bytes of a file are what encodePackedText writes for `text`,
// apart from two things a reader cannot tell from the text: the order among
// byte values of equal count in the symbol table, and the reserved bytes 6 to
// 11. Everything else must match: the count, n, a symbol table that ranks
// exactly the text's byte values by falling count with the NUL last, the bit
// stream, its zero fill bits, and nothing after it. A text the writer refuses
// (too long, too many byte values, a NUL inside) matches no bytes.
bool packedBytesMatchText(const std::uint8_t* data, std::size_t size, std::string_view text);

// The reader's fixed texts.
inline constexpr const char* kNotValidMessage = "LXPK: This is not a valid file";
std::string cannotOpenMessage(const std::string& fileName);

} // namespace lexido
