/*
 * Finds characters that show as nothing in a word, in UTF-8 or Windows-1252 text, and masks or
 * names them for display. Both searches classify each character with isInvisibleCharacter. They
 * count a no-break space only when endRuns places it in the run at the word's start or end.
 * maskInvisible calls findInvisible again from just past each hit.
 */
#include "base/invisible.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/textcodec.h"

namespace lexido {
namespace {

// The no-break spaces at a word's ends: those that start before `lead` and
// those that start at `trail` or later. A word of no-break spaces only is one
// leading run.
struct EndRuns {
    std::size_t lead = 0;
    std::size_t trail = 0;
};

// The trailing scan stops one space above lead, so a word of spaces only stays one leading run.
// For a no-break space, "a", a no-break space in UTF-8 (five bytes), lead is 2 and trail is 3.
EndRuns endRuns(std::string_view text, std::string_view noBreakSpace)
{
    EndRuns runs;
    while (text.substr(runs.lead).starts_with(noBreakSpace))
        runs.lead += noBreakSpace.size();
    runs.trail = text.size();
    while (runs.trail >= runs.lead + noBreakSpace.size() && text.substr(0, runs.trail).ends_with(noBreakSpace))
        runs.trail -= noBreakSpace.size();
    return runs;
}

bool atAnEnd(const EndRuns& runs, std::size_t offset)
{
    return offset < runs.lead || offset >= runs.trail;
}

} // namespace

bool isInvisibleCharacter(char32_t cp)
{
    // C0 controls, DEL and C1 controls are answered without the ICU lookup; anything else below
    // U+00A0 is visible.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return true;
    if (cp < 0xA0)
        return false;
    const std::int8_t type = u_charType(static_cast<UChar32>(cp));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::optional<InvisibleCharacter> findInvisible(std::string_view utf8, std::size_t from)
{
    // The runs are measured over the whole text, not from `from`, so a later search still knows
    // where the word's ends are.
    const EndRuns runs = endRuns(utf8, "\xC2\xA0");
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    auto i = static_cast<std::int32_t>(from);
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence and has already stepped past
        // it, so the loop just moves on.
        if (c < 0)
            continue;
        const auto cp = static_cast<char32_t>(c);
        if (isInvisibleCharacter(cp) || (cp == kNoBreakSpace && atAnEnd(runs, static_cast<std::size_t>(start))))
            return InvisibleCharacter{static_cast<std::size_t>(start), static_cast<std::size_t>(i - start), cp};
    }
    return std::nullopt;
}

std::optional<InvisibleCharacter> findInvisibleCp1252(std::string_view lemma, std::size_t from)
{
    // Whether each byte is a control or format character, read once.
    static const std::array<bool, 256> invisible = [] {
        // Built from the same classifier, so both encodings agree on every byte.
        std::array<bool, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<std::size_t>(b)] = isInvisibleCharacter(cp1252ToCodePoint(static_cast<unsigned char>(b)));
        return table;
    }();
    const auto noBreakSpace = static_cast<char>(codePointToCp1252(kNoBreakSpace));
    const EndRuns runs = endRuns(lemma, std::string_view(&noBreakSpace, 1));
    for (std::size_t i = from; i < lemma.size(); ++i) {
        const auto byte = static_cast<unsigned char>(lemma[i]);
        if (invisible[byte] || (lemma[i] == noBreakSpace && atAnEnd(runs, i)))
            return InvisibleCharacter{i, 1, cp1252ToCodePoint(byte)};
    }
    return std::nullopt;
}

std::string maskInvisible(std::string_view utf8, std::string_view mark)
{
    std::string shown;
    shown.reserve(utf8.size());
    std::size_t done = 0;
    while (const std::optional<InvisibleCharacter> found = findInvisible(utf8, done)) {
        shown.append(utf8.substr(done, found->offset - done)).append(mark);
        // Resuming just past the hit keeps `from` at a character boundary. For example, "a", a
        // soft hyphen, "b" becomes "a?b".
        done = found->offset + found->length;
    }
    shown.append(utf8.substr(done));
    return shown;
}

std::string codePointName(char32_t cp)
{
    char name[16];
    // At least four hex digits: 0xAD gives "U+00AD", 0x1F600 gives "U+1F600".
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

} // namespace lexido
