#pragma once

// Lines of a text and the Word-list text.
//
// Wherever a list is set from a text, the text ends at its first NUL byte and
// is cut into lines at CR LF, at a lone CR and at a lone LF (CR directly
// followed by LF is one break). A last line without a break counts; a break at
// the very end adds no empty line; an empty line between two breaks is an
// empty item.
//
// The Word-list text of a list is every item followed by CR LF, the last one
// too; the empty list gives the empty text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lexido {

// The text up to (not including) its first NUL byte.
std::string_view textUpToNul(std::string_view text);

// Calls fn(std::string_view line) for each line of the text, in order. The
// text is first cut at its first NUL.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn);

// The lines of a text as views into it.
std::vector<std::string_view> splitLines(std::string_view text);

// Number of lines the text holds (same rules as splitLines).
std::size_t countLines(std::string_view text);

// Appends item + CR LF for every item.
template <typename Range>
void appendWordListText(std::string& out, const Range& items)
{
    for (const auto& item : items) {
        out.append(item);
        out.append("\r\n", 2);
    }
}

// ---- implementation ----

// Position of the first CR or LF at or after `from`, or npos.
std::size_t findLineBreak(std::string_view text, std::size_t from);

template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn)
{
    text = textUpToNul(text);
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        std::size_t brk = findLineBreak(text, pos);
        if (brk == std::string_view::npos) {
            fn(text.substr(pos));
            return;
        }
        fn(text.substr(pos, brk - pos));
        pos = brk + 1;
        if (text[brk] == '\r' && pos < n && text[pos] == '\n')
            ++pos;
    }
}

} // namespace lexido
