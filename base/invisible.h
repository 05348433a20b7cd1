#pragma once

// What is never part of a word, whichever way the word arrives (typed in the
// editor, given to lexido-cli, imported from a word list, or already stored):
// characters that show as nothing, so that two lemmata that look alike could
// differ by them.
//
// - every control character (Unicode general category Cc): the C0 controls,
//   DEL and the C1 controls U+0080-U+009F, among them the five Windows-1252
//   bytes without a character of their own (0x81, 0x8D, 0x8F, 0x90, 0x9D),
//   which base/textcodec.h reads as the C1 controls of the same number;
// - every format character (category Cf): the soft hyphen U+00AD, the
//   zero-width space, joiners and direction marks U+200B-U+200F, the word
//   joiner U+2060, the byte order mark U+FEFF and the like;
// - a no-break space (U+00A0, Windows-1252 byte 0xA0) at either end of a
//   word, where it shows as a plain blank. Inside a word it is a character
//   of the word ("a\u00A0priori").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lexido {

inline constexpr char32_t kNoBreakSpace = 0x00A0;

// A control or format character. The no-break space is not one: whether it is
// invisible depends on where it stands, which the searches below look at.
bool isInvisibleCharacter(char32_t cp);

// An invisible character found in a word.
struct InvisibleCharacter {
    std::size_t offset = 0; // where it starts in the searched text, in bytes
    std::size_t length = 0; // how many bytes it takes there
    char32_t codePoint = 0;
};

// The first invisible character of a UTF-8 word that starts at byte `from` or
// later (`from` is the start of a character, or the end of a character found
// before), a no-break space at either end included. Bytes that are not
// well-formed UTF-8 are passed over: judging them is the conversion's job.
std::optional<InvisibleCharacter> findInvisible(std::string_view utf8, std::size_t from = 0);

// The same over a Windows-1252 lemma (one byte per character).
std::optional<InvisibleCharacter> findInvisibleCp1252(std::string_view lemma, std::size_t from = 0);

// A UTF-8 word with each invisible character replaced by `mark`, for showing
// it where an invisible character would hide (or, for a control, act).
std::string maskInvisible(std::string_view utf8, std::string_view mark = "?");

// How a character is named to the user: "U+00AD".
std::string codePointName(char32_t cp);

} // namespace lexido
