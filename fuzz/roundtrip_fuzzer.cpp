// Any text the format can hold comes back unchanged.
//
// The input up to its first NUL is the text; a text that cannot be stored is
// skipped. It is encoded, the header is checked, and both readers must give
// it back exactly into a buffer of just its size plus the NUL. The file is
// not damaged, and neither is one that ranks equal counts the other way round
// and has bytes of the text in its reserved bytes.

#include <algorithm>
#include <array>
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

fuzz::GuardedBuffer<kDecodeBufferSize> arena;

using Reader = bool (*)(const std::uint8_t*, std::size_t, char*, std::size_t, std::size_t&, std::string&);

void checkReadBack(Reader read, const std::vector<std::uint8_t>& encoded, std::string_view text)
{
    const std::size_t capacity = text.size() + 1;
    char* buffer = arena.prepare(capacity);
    std::size_t length = 0;
    std::string message;
    const bool ok = read(encoded.data(), encoded.size(), buffer, capacity, length, message);
    check(arena.guardIntact(), "the reader writes nothing past the buffer");
    check(ok, "an encoded text reads back");
    check(length == text.size(), "the length comes back");
    check(std::memcmp(buffer, text.data(), length) == 0 && buffer[length] == '\0', "the text comes back");
}

std::size_t distinctBytes(std::string_view text)
{
    std::array<bool, 256> seen{};
    for (const char c : text)
        seen[static_cast<unsigned char>(c)] = true;
    std::size_t n = 0;
    for (const bool s : seen)
        n += s;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (checkPackable(text) != PackStatus::Ok)
        return 0;

    std::vector<std::uint8_t> encoded;
    encodePackedText(text, encoded);
    const std::size_t symbols = distinctBytes(text) + 1; // the NUL is always in the table
    check(encoded.size() > 12 + symbols, "header, symbol table and stream are all there");
    check(encoded[0] == 1, "the format mark is 1");
    check(encoded[1] == symbols, "n counts the distinct bytes and the NUL");
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        count |= static_cast<std::uint32_t>(encoded[2 + static_cast<std::size_t>(i)]) << (8 * i);
    check(count == text.size(), "the count is the text's length");
    check(encoded[12 + symbols - 1] == 0, "the NUL ranks last");

    checkReadBack(unpackPackedBytes, encoded, text);
    checkReadBack(unpackPackedBytesReference, encoded, text);
    check(packedBytesMatchText(encoded.data(), encoded.size(), text), "the writer's file is not damaged");

    // Every run of equal counts in reverse order (the NUL kept last).
    std::array<std::size_t, 256> counts{};
    for (const char c : text)
        ++counts[static_cast<unsigned char>(c)];
    std::vector<std::uint8_t> order(encoded.begin() + 12,
                                    encoded.begin() + 12 + static_cast<std::ptrdiff_t>(symbols) - 1);
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        while (end < order.size() && counts[order[end]] == counts[order[begin]])
            ++end;
        std::reverse(order.begin() + static_cast<std::ptrdiff_t>(begin),
                     order.begin() + static_cast<std::ptrdiff_t>(end));
        begin = end;
    }
    order.push_back(0);
    std::vector<std::uint8_t> other(encoded.begin(), encoded.begin() + 12);
    for (std::size_t i = 6; i < 12; ++i)
        other[i] = i - 6 < text.size() ? static_cast<std::uint8_t>(text[i - 6]) : 0xA5;
    other.insert(other.end(), order.begin(), order.end());
    const std::vector<std::uint8_t> stream = fuzz::plainStream(text, order.data(), order.size());
    other.insert(other.end(), stream.begin(), stream.end());
    check(packedBytesMatchText(other.data(), other.size(), text), "another ranking of equal counts is not damage");
    checkReadBack(unpackPackedBytes, other, text);
    return 0;
}
