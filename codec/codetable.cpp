/*
 * Ranks byte values by count and builds the fixed code list twice over: as digit strings in
 * BuildCodeTable and as value-length pairs in codeTable, both enumerating the same bodies in
 * rising order. The remaining helpers convert numerals and move bits within bits 30..0 of a
 * register.
 */
#include "codec/codetable.h"

#include <algorithm>

namespace lexido {

void CountSymbols(const char* text, SymbolCounts& counts)
{
    counts.fill(0);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (;; ++p) {
        ++counts[*p];
        if (*p == 0)
            break;
    }
}

void RankSymbols(RankTable& ranks, SymbolCounts& counts)
{
    for (auto& entry : ranks)
        entry = {-1, -1};
    // Falling count; among equal counts the higher byte value first. This is
    // the order a repeated "greatest count, last one wins" selection gives.
    std::array<int, 256> order;
    int n = 0;
    for (int v = 0; v < 256; ++v)
        if (counts[v] > 0)
            order[n++] = v;
    std::sort(order.begin(), order.begin() + n, [&](int a, int b) {
        if (counts[a] != counts[b])
            return counts[a] > counts[b];
        return a > b;
    });
    // For example, counts of 3 for 97 and 98 put 98 at rank 0 and 97 at rank 1, so ranks[0].first
    // is 98 and ranks[98].second is 0.
    for (int j = 0; j < n; ++j) {
        const int v = order[j];
        ranks[j].first = v;
        ranks[v].second = j;
        counts[v] = -counts[v];
    }
}

void BuildCodeTable(std::vector<std::string>& list)
{
    int candidate = 0;
    while (list.size() < 256) {
        ++candidate;
        for (;;) {
            const std::string rendered = IntToBin(static_cast<std::uint16_t>(candidate));
            // Cutting at the first '1' drops the leading zeros; candidate is at least 1 here. For
            // candidate 4, "100" holds one pair, so candidate steps to 5, "101", giving "10100".
            const std::string digits = rendered.substr(rendered.find('1'));
            int pairs = 0;
            for (std::size_t i = 0; i + 1 < digits.size(); ++i)
                if (digits[i] == '0' && digits[i + 1] == '0')
                    ++pairs;
            if (pairs == 0) {
                list.push_back(digits + "00");
                break;
            }
            // Stepping over by the number of "00" pairs never passes over
            // an acceptable numeral.
            candidate += pairs;
        }
    }
}

std::string IntToBin(std::uint16_t value)
{
    std::string out(16, '0');
    for (int i = 0; i < 16; ++i)
        if (value & (0x8000u >> i))
            out[static_cast<std::size_t>(i)] = '1';
    return out;
}

std::uint16_t BinToInt(const std::string& digits)
{
    std::uint32_t value = 0;
    const std::size_t len = digits.size();
    for (std::size_t i = 0; i < len; ++i)
        if (digits[i] == '1' && len - 1 - i < 32)
            value += 1u << (len - 1 - i);
    return static_cast<std::uint16_t>(value);
}

bool TestBit(std::uint32_t value, int bit)
{
    return (value >> bit) & 1u;
}

void AppendBits(std::uint32_t& reg, int& fill, std::uint32_t source, int n)
{
    for (int k = 0; k < n; ++k) {
        // Source bits are taken from bit 30 downward and placed from bit 30 - fill downward; once
        // fill passes 30 the bits are dropped, but fill still counts them.
        const int target = 30 - fill;
        if (target >= 0 && TestBit(source, 30 - k))
            reg |= 1u << target;
        ++fill;
    }
}

std::uint32_t TopBits(std::uint32_t reg, int k)
{
    if (k <= 0)
        return 0;
    if (k >= 31)
        return reg & 0x7FFFFFFFu;
    // For k = 3 the mask is 7 << 28, keeping bits 30..28.
    const std::uint32_t mask = ((1u << k) - 1u) << (31 - k);
    return reg & mask;
}

namespace {

// True when the binary numeral of `body` holds two adjacent 0 digits.
bool hasDoubleZero(unsigned body)
{
    const int width = 32 - __builtin_clz(body);
    // For body 4, "100": width is 3, zeros is 011, and 011 & 001 is nonzero, so it has a double
    // zero.
    const unsigned zeros = ~body & ((1u << width) - 1u);
    return (zeros & (zeros >> 1)) != 0;
}

} // namespace

const std::array<Code, 256>& codeTable()
{
    static const std::array<Code, 256> table = [] {
        std::array<Code, 256> t{};
        unsigned body = 0;
        for (auto& code : t) {
            do
                ++body;
            while (hasDoubleZero(body));
            const int width = 32 - __builtin_clz(body);
            // Shifting left by two appends the "00" terminator: body 1 gives value 4, "100", of
            // length 3.
            code = Code{static_cast<std::uint16_t>(body << 2), static_cast<std::uint8_t>(width + 2)};
        }
        return t;
    }();
    return table;
}

} // namespace lexido
