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
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lexido {

// The text up to (not including) its first NUL byte.
std::string_view textUpToNul(std::string_view text);

// Cuts a text that comes in pieces (chunks) into its lines, by the rules
// above, whatever the chunk boundaries: a line may run over several chunks, a
// CR may end one chunk and its LF open the next, and the text ends at the
// first NUL of any chunk.
//
// onLine(std::string_view line) is called for each line in order. The view
// is valid during the call only. A line that lies wholly within one chunk is
// handed on as a view into that chunk; only the start of a line that runs on
// into a later chunk is copied. An onLine that returns bool stops the cutting
// by returning false: that line counts as not taken, and nothing more is cut.
class LineCutter {
public:
    // Cuts the lines that end within `chunk`; its unterminated tail is kept
    // for the next chunk. True when no more input is wanted: the text ended at
    // a NUL (the tail before it still awaits finish) or onLine asked to stop.
    template <typename Fn>
    bool feed(std::string_view chunk, Fn&& onLine)
    {
        return cut(chunk, onLine, false);
    }

    // Cuts `lastChunk`, the end of the text, and hands on the last line when
    // it has no break. Further chunks are ignored.
    template <typename Fn>
    void finish(std::string_view lastChunk, Fn&& onLine)
    {
        cut(lastChunk, onLine, true);
    }

    template <typename Fn>
    void finish(Fn&& onLine)
    {
        cut(std::string_view(), onLine, true);
    }

    // The text has ended (a NUL was seen, or finish was called).
    bool ended() const { return m_ended; }
    // onLine asked to stop.
    bool stopped() const { return m_stopped; }

private:
    template <typename Fn>
    bool cut(std::string_view chunk, Fn& onLine, bool last);

    std::string m_pending;  // the start of a line that began in an earlier chunk
    bool m_afterCr = false; // the last chunk ended with CR: a leading LF belongs to it
    bool m_ended = false;
    bool m_stopped = false;
};

// Calls fn(std::string_view line) for each line of the text, in order; each
// line is a view into the text. The text is first cut at its first NUL. An fn
// that returns bool stops the walk by returning false.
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

// The same for one break after another in one text: the breaks of a block of
// 64 bytes are found at once and kept as a bit mask, so that the many short
// lines of real text cost a bit scan each rather than a search.
class LineBreakScanner {
public:
    explicit LineBreakScanner(std::string_view text) : m_text(text) {}

    std::size_t next(std::size_t from)
    {
        for (;;) {
            const std::size_t block = from & ~std::size_t{63};
            if (block + 64 > m_text.size())
                return findLineBreak(m_text, from);
            if (block != m_block) {
                m_mask = breakMask(m_text.data() + block);
                m_block = block;
            }
            const std::uint64_t bits = m_mask & (~std::uint64_t{0} << (from - block));
            if (bits)
                return block + static_cast<std::size_t>(__builtin_ctzll(bits));
            from = block + 64;
        }
    }

private:
    // Bit i set when byte i of the 64 is CR or LF.
    static std::uint64_t breakMask(const char* block);

    std::string_view m_text;
    std::size_t m_block = std::string_view::npos;
    std::uint64_t m_mask = 0;
};

namespace detail {

// Hands a line to onLine; false when onLine returns false.
template <typename Fn>
inline bool deliverLine(Fn& onLine, std::string_view line)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Fn&, std::string_view>>) {
        onLine(line);
        return true;
    } else {
        return static_cast<bool>(onLine(line));
    }
}

} // namespace detail

template <typename Fn>
bool LineCutter::cut(std::string_view chunk, Fn& onLine, bool last)
{
    if (m_stopped)
        return true;
    if (m_ended) {
        chunk = {}; // nothing after the NUL belongs to the text
    } else {
        const std::string_view text = textUpToNul(chunk);
        if (text.size() < chunk.size())
            m_ended = true;
        chunk = text;
    }
    const std::size_t n = chunk.size();
    std::size_t pos = 0;
    if (m_afterCr && n > 0) {
        if (chunk[0] == '\n')
            pos = 1;
        m_afterCr = false;
    }

    // Past the break at brk: CR LF is one break; a CR that ends the chunk may
    // have its LF in the next one.
    auto skipBreak = [&](std::size_t brk) {
        std::size_t next = brk + 1;
        if (chunk[brk] == '\r') {
            if (next < n) {
                if (chunk[next] == '\n')
                    ++next;
            } else {
                m_afterCr = true;
            }
        }
        return next;
    };

    LineBreakScanner breaks(chunk);
    // A line that began in an earlier chunk ends at the first break here.
    if (!m_pending.empty() && pos < n) {
        const std::size_t brk = breaks.next(pos);
        if (brk != std::string_view::npos) {
            m_pending.append(chunk.data() + pos, brk - pos);
            if (!detail::deliverLine(onLine, std::string_view(m_pending))) {
                m_stopped = true;
                return true;
            }
            m_pending.clear();
            pos = skipBreak(brk);
        }
    }
    if (m_pending.empty()) {
        while (pos < n) {
            const std::size_t brk = breaks.next(pos);
            if (brk == std::string_view::npos)
                break;
            if (!detail::deliverLine(onLine, chunk.substr(pos, brk - pos))) {
                m_stopped = true;
                return true;
            }
            pos = skipBreak(brk);
        }
    }

    if (!last) {
        m_pending.append(chunk.data() + pos, n - pos);
        return m_ended;
    }
    // The last line without a break counts; an empty tail is no line.
    std::string_view tail = chunk.substr(pos);
    if (!m_pending.empty()) {
        m_pending.append(tail);
        tail = m_pending;
    }
    if (!tail.empty() && !detail::deliverLine(onLine, tail))
        m_stopped = true;
    m_pending.clear();
    m_ended = true;
    return true;
}

template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn)
{
    LineCutter cutter;
    cutter.finish(text, fn);
}

} // namespace lexido
