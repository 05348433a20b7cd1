// The dictionary reader on arbitrary bytes.
//
// The first input byte chooses the capacity of the buffer:
//   0x00-0x3F  that many bytes (0..63); the file follows;
//   0x40-0x7F  (low six bits << 8) + the next byte (0..16383); the file follows;
//   0x80-0xFF  kDecodeBufferSize, the size the program uses; the file follows.
//
// Checked for every input: nothing is written at or past the buffer's end;
// the fast reader and the bit-by-bit reference agree on the outcome, the
// length, the text and the message; a text that was read has no NUL and fits
// the buffer with its own NUL; and when it can be stored, encoding it again
// and reading that back gives the same text. The damage check calls a file
// that was read undamaged exactly when it is the writer's file for its text
// but for the order among equal counts and the reserved bytes, and never
// calls the writer's own file damaged.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/packedfile.h"
#include "fuzzsupport.h"

using namespace lexido;
using lexido::fuzz::check;

namespace {

struct Input {
    std::size_t capacity = 0;
    const std::uint8_t* file = nullptr;
    std::size_t size = 0;
};

bool splitInput(const std::uint8_t* data, std::size_t size, Input& in)
{
    if (size < 1)
        return false;
    const std::uint8_t selector = data[0];
    std::size_t header = 1;
    if (selector < 0x40) {
        in.capacity = selector;
    } else if (selector < 0x80) {
        if (size < 2)
            return false;
        in.capacity = (static_cast<std::size_t>(selector & 0x3F) << 8) | data[1];
        header = 2;
    } else {
        in.capacity = kDecodeBufferSize;
    }
    in.file = data + header;
    in.size = size - header;
    return true;
}

fuzz::GuardedBuffer<kDecodeBufferSize> fastArena;
fuzz::GuardedBuffer<kDecodeBufferSize> referenceArena;
fuzz::GuardedBuffer<kDecodeBufferSize> roundTripArena;

void checkReEncoding(std::string_view text)
{
    if (checkPackable(text) != PackStatus::Ok)
        return;
    std::vector<std::uint8_t> encoded;
    encodePackedText(text, encoded);
    const std::size_t capacity = text.size() + 1;
    char* buffer = roundTripArena.prepare(capacity);
    std::size_t length = 0;
    std::string message;
    const bool ok = unpackPackedBytes(encoded.data(), encoded.size(), buffer, capacity, length, message);
    check(roundTripArena.guardIntact(), "re-encoded read stays inside its buffer");
    check(ok, "re-encoded text reads back");
    check(length == text.size() && std::memcmp(buffer, text.data(), length) == 0, "re-encoded text is unchanged");
    check(packedBytesMatchText(encoded.data(), encoded.size(), text), "the writer's file is not damaged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in;
    if (!splitInput(data, size, in))
        return 0;

    char* fast = fastArena.prepare(in.capacity);
    std::size_t fastLength = 0;
    std::string fastMessage;
    const bool fastOk = unpackPackedBytes(in.file, in.size, fast, in.capacity, fastLength, fastMessage);
    check(fastArena.guardIntact(), "the reader writes nothing past the buffer");

    char* reference = referenceArena.prepare(in.capacity);
    std::size_t referenceLength = 0;
    std::string referenceMessage;
    const bool referenceOk =
        unpackPackedBytesReference(in.file, in.size, reference, in.capacity, referenceLength, referenceMessage);
    check(referenceArena.guardIntact(), "the reference reader writes nothing past the buffer");

    check(fastOk == referenceOk, "both readers agree on the outcome");
    if (!fastOk) {
        check(fastMessage == referenceMessage, "both readers give the same message");
        check(!fastMessage.empty(), "a refused file has a message");
        return 0;
    }
    check(fastLength == referenceLength, "both readers give the same length");
    check(fastLength < in.capacity, "the text and its NUL fit the buffer");
    check(std::memcmp(fast, reference, fastLength + 1) == 0, "both readers give the same text");
    check(fast[fastLength] == '\0', "the text is NUL-terminated");
    check(std::memchr(fast, '\0', fastLength) == nullptr, "a text that was read holds no NUL");

    const std::string_view text(fast, fastLength);
    checkReEncoding(text);
    const bool undamaged = packedBytesMatchText(in.file, in.size, text);
    const bool writers =
        checkPackable(text) == PackStatus::Ok && fuzz::writersFileButTiesAndReserved(in.file, in.size, text);
    check(undamaged == writers, "undamaged exactly when the bytes are the writer's but for ties and reserved bytes");
    return 0;
}
