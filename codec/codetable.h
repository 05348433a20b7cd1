#pragma once

// Symbol ranking and the fixed table of 256 variable-length bit codes.
//
// Every code is a "body" that starts with 1 and holds no two adjacent 0 bits,
// followed by the terminator "00". Entry r of the table is the (r+1)-th
// smallest positive number whose binary numeral has no "00", plus "00"; the
// lengths run from 3 to 13 bits. Byte values are ranked by falling frequency
// (ties to the higher byte value) and rank r is written with entry r.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lexido {

using SymbolCounts = std::array<std::int32_t, 256>;

// first: byte value at rank j; second: rank of byte value v. -1 where unused.
using RankTable = std::array<std::pair<std::int32_t, std::int32_t>, 256>;

// Counts the bytes of a NUL-terminated text, the terminating NUL included
// (so counts[0] is always 1). Nothing after the first NUL is looked at.
void CountSymbols(const char* text, SymbolCounts& counts);

// Ranks the counted byte values by falling count; among equal counts the
// higher byte value comes first. The count of every ranked value is negated.
void RankSymbols(RankTable& ranks, SymbolCounts& counts);

// Fills an empty list with the 256 codes as texts of '0' and '1', rank order.
void BuildCodeTable(std::vector<std::string>& list);

// 16 binary digits, most significant first.
std::string IntToBin(std::uint16_t value);

// The value of at most 16 binary digits; any character but '1' counts as 0.
std::uint16_t BinToInt(const std::string& digits);

// Bit-level helpers of the packed-file reader. The register keeps pending bits
// in bits 30..0, the first pending bit in bit 30.
bool TestBit(std::uint32_t value, int bit);
void AppendBits(std::uint32_t& reg, int& fill, std::uint32_t source, int n);
std::uint32_t TopBits(std::uint32_t reg, int k);

// The code table as numbers, built once per process.
struct Code {
    std::uint16_t value; // the code's digits read as a binary number
    std::uint8_t length; // number of digits, terminator included (3..13)
};
const std::array<Code, 256>& codeTable();

// Largest code value (rank 255).
constexpr int kMaxCodeValue = 5816;

} // namespace lexido
