#pragma once

// Locale text operations over Windows-1252 text.
//
// AnsiCompareText orders and equates lemmata: the user's locale collation,
// case ignored, accents significant (ICU collator at secondary strength).
// AnsiCompareStr is the finder's comparison: the same collation with case
// distinguished (tertiary strength). AnsiLowerCase lowers the Windows-1252
// capitals and leaves every other byte alone.
//
// The locale comes from LC_ALL, LC_COLLATE or LANG (the first one set); the
// root collation serves when none is set or it names C or POSIX. Tests and
// callers may fix it with setCollationLocale.

#include <array>
#include <string>
#include <string_view>

namespace lexido {

// <0, 0 or >0, like strcmp, case ignored.
int AnsiCompareText(std::string_view a, std::string_view b);

// <0, 0 or >0, case distinguished where the texts are otherwise equal.
int AnsiCompareStr(std::string_view a, std::string_view b);

// A-Z and the accented capitals 0xC0-0xDE (not 0xD7), plus 0x8A, 0x8C, 0x8E
// and 0x9F, become their small letters; the length never changes.
std::string AnsiLowerCase(std::string_view text);
void AnsiLowerCaseInPlace(std::string& text);
// The lower-case byte of every byte, for callers that lower byte by byte.
const std::array<unsigned char, 256>& ansiLowerTable();

// Appends the case-ignoring sort key of `text` to `out`. Comparing two keys
// with memcmp (shorter key first on a common prefix) gives the order of
// AnsiCompareText; equal keys mean equal texts. The key holds no NUL byte but
// its terminating one, which is appended too.
void appendSortKey(std::string_view text, std::string& out);

// Uses the collation of the named ICU locale ("de_DE", "sv", "" for root).
// Returns false when ICU cannot open it (the previous collation stays). For
// tests and benchmarks, which need one collation whatever the machine's.
bool setCollationLocale(const std::string& icuLocale);

// The ICU locale name derived from the environment (LC_ALL, LC_COLLATE, LANG),
// e.g. "de_DE" from "de_DE.UTF-8@euro"; "" for root.
std::string collationLocaleFromEnvironment();

} // namespace lexido
