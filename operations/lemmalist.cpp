/*
 * Keeps lemmata ordered by AnsiCompareText, with the bytes of every lemma in one arena string and
 * the list made of offset-and-length items pointing into it. add finds a place by binary search
 * and appends the bytes to the arena. remove drops only the item; m_liveBytes counts the bytes
 * that items still point to, which lets compactArenaIfWasteful tell when to rebuild the arena.
 * setText makes the arena a copy of a whole text, points one item at each line, and sorts only
 * when the lines are out of order. Offsets and lengths are 32-bit, and the list never holds more
 * than m_capacity items.
 */
#include "operations/lemmalist.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/lines.h"
#include "base/localetext.h"

namespace lexido {

LemmaCapacityError::LemmaCapacityError() : std::runtime_error("The lemma list cannot take more lemmata")
{
}

// Capacities above kUnlimited are cut down to it.
LemmaList::LemmaList(std::size_t capacity) : m_capacity(std::min(capacity, kUnlimited))
{
}

std::string_view LemmaList::get(std::size_t index) const
{
    // at() throws std::out_of_range for an index past the end.
    return view(m_items.at(index));
}

LemmaList::Item LemmaList::store(std::string_view lemma)
{
    // The new offset is the arena's size before the append.
    Item item{static_cast<std::uint32_t>(m_arena.size()), static_cast<std::uint32_t>(lemma.size())};
    m_arena.append(lemma);
    m_liveBytes += lemma.size();
    return item;
}

std::size_t LemmaList::insertPosition(std::string_view lemma) const
{
    // upper_bound places a lemma after any lemmata equal to it with case ignored. With "a" and "b"
    // held, adding "B" gives index 2.
    auto pos = std::upper_bound(m_items.begin(), m_items.end(), lemma, [this](std::string_view text, const Item& item) {
        return AnsiCompareText(text, view(item)) < 0;
    });
    return static_cast<std::size_t>(pos - m_items.begin());
}

void LemmaList::insertAt(std::size_t index, std::string_view lemma)
{
    // Thrown before anything is stored, so a full list stays as it was. Order holds only if
    // `index` is a right place for the lemma, as add supplies.
    if (m_items.size() >= m_capacity)
        throw LemmaCapacityError();
    index = std::min(index, m_items.size());
    const Item item = store(lemma);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
}

std::size_t LemmaList::add(std::string_view lemma)
{
    const std::size_t index = insertPosition(lemma);
    insertAt(index, lemma);
    return index;
}

std::ptrdiff_t LemmaList::findIgnoringCase(std::string_view text) const
{
    // lower_bound lands on the first of a run of equal lemmata, so that one's index is returned.
    auto pos = std::lower_bound(m_items.begin(), m_items.end(), text, [this](const Item& item, std::string_view t) {
        return AnsiCompareText(view(item), t) < 0;
    });
    if (pos == m_items.end() || AnsiCompareText(view(*pos), text) != 0)
        return -1;
    return pos - m_items.begin();
}

void LemmaList::remove(std::size_t index)
{
    const Item item = m_items.at(index);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    // The lemma's bytes stay in the arena until a compaction.
    m_liveBytes -= item.length;
    compactArenaIfWasteful();
}

void LemmaList::clear()
{
    m_items.clear();
    m_arena.clear();
    m_liveBytes = 0;
}

void LemmaList::compactArenaIfWasteful()
{
    // Compacts only from 1 MiB of arena, and only when at least half of it is dead. An arena of 3
    // MiB with 1 MiB live is rebuilt; one of 1.5 MiB with 1 MiB live is not.
    if (m_arena.size() < (1u << 20) || m_arena.size() < 2 * m_liveBytes)
        return;
    std::string arena;
    arena.reserve(m_liveBytes);
    // Copies the lemmata in list order and rewrites each offset, so the new arena holds exactly
    // the live bytes.
    for (Item& item : m_items) {
        const std::string_view v = view(item);
        item.offset = static_cast<std::uint32_t>(arena.size());
        arena.append(v);
    }
    m_arena.swap(arena);
}

std::size_t LemmaList::textLength() const
{
    // Each lemma plus its CR LF: three lemmata of 5 bytes give 21.
    return m_liveBytes + 2 * m_items.size();
}

void LemmaList::appendText(std::string& out) const
{
    out.reserve(out.size() + textLength());
    for (const Item& item : m_items) {
        out.append(m_arena, item.offset, item.length);
        out.append("\r\n", 2);
    }
}

std::string LemmaList::text() const
{
    std::string out;
    appendText(out);
    return out;
}

void LemmaList::setText(std::string_view text, const std::function<void()>& textCopied)
{
    clear();
    text = textUpToNul(text);
    // The lines stay where they are in one copy of the text.
    m_arena.assign(text);
    // Called once the text is copied, before any line is taken.
    if (textCopied)
        textCopied();
    // Room for every line at once: a growing list would hold its old and
    // new storage together, over and over.
    m_items.reserve(std::min(countLines(m_arena), m_capacity));
    bool full = false;
    forEachLine(std::string_view(m_arena), [&](std::string_view line) {
        if (full)
            return;
        // Past capacity, the remaining lines are skipped. The list keeps the first m_capacity
        // lines, still sorted below, when the error is thrown.
        if (m_items.size() >= m_capacity) {
            full = true;
            return;
        }
        m_items.push_back(
            Item{static_cast<std::uint32_t>(line.data() - m_arena.data()), static_cast<std::uint32_t>(line.size())});
        m_liveBytes += line.size();
    });
    // Dictionaries are saved in order, so the usual text needs no sorting.
    bool ordered = true;
    for (std::size_t i = 1; i < m_items.size() && ordered; ++i)
        ordered = AnsiCompareText(view(m_items[i - 1]), view(m_items[i])) <= 0;
    if (!ordered)
        sortItems();
    if (full)
        throw LemmaCapacityError();
}

void LemmaList::sortItems()
{
    // Sort keys once per lemma; the first eight key bytes as a number settle
    // most comparisons without touching the keys.
    const std::size_t n = m_items.size();
    std::string keys;
    // Reserves about three key bytes per lemma byte plus eight per lemma, to spare regrowth.
    keys.reserve(m_liveBytes * 3 + n * 8);
    std::vector<std::uint32_t> keyOffset(n);
    for (std::size_t i = 0; i < n; ++i) {
        keyOffset[i] = static_cast<std::uint32_t>(keys.size());
        appendSortKey(view(m_items[i]), keys);
    }
    struct Ref {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Ref> refs(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* k = keys.data() + keyOffset[i];
        std::uint64_t prefix = 0;
        // Keys end with their only NUL: stop there, the rest of the prefix is 0.
        for (int b = 0; b < 8; ++b) {
            const auto c = static_cast<unsigned char>(k[b]);
            // Bytes go in big-endian, so comparing prefixes as numbers compares the first eight
            // key bytes as strcmp would. Example: key bytes 0x41 0x42 0x00 stop at b = 2, and the
            // 40-bit shift gives 0x4142000000000000.
            prefix = (prefix << 8) | c;
            if (c == 0) {
                prefix <<= 8 * (7 - b);
                break;
            }
        }
        refs[i] = Ref{prefix, static_cast<std::uint32_t>(i)};
    }
    // Order by prefix (ties by position, which keeps equal lemmata in text
    // order), then settle runs of equal prefixes by the rest of their keys.
    std::sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
    });
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && refs[j].prefix == refs[i].prefix)
            ++j;
        // Keys that end inside the prefix are whole and equal already.
        if (j - i > 1 && (refs[i].prefix & 0xFF) != 0) {
            std::stable_sort(refs.begin() + static_cast<std::ptrdiff_t>(i),
                             refs.begin() + static_cast<std::ptrdiff_t>(j), [&](const Ref& a, const Ref& b) {
                                 return std::strcmp(keys.data() + keyOffset[a.index] + 8,
                                                    keys.data() + keyOffset[b.index] + 8) < 0;
                             });
        }
        i = j;
    }
    std::vector<Item> sorted(n);
    // Items are gathered in the sorted order of their references.
    for (std::size_t i = 0; i < n; ++i)
        sorted[i] = m_items[refs[i].index];
    m_items.swap(sorted);
}

std::ptrdiff_t LemmaList::finderSearch(std::string_view text) const
{
    if (m_items.empty())
        return -1;
    // low and high bound the search: items at or before low compare less than `text`, and items at
    // or after high compare greater.
    std::ptrdiff_t low = -1;
    auto high = static_cast<std::ptrdiff_t>(m_items.size());
    while (high - low > 1) {
        const std::ptrdiff_t middle = (low + high) / 2;
        const int c = AnsiCompareStr(view(m_items[static_cast<std::size_t>(middle)]), text);
        if (c == 0)
            return middle;
        if (c < 0)
            low = middle;
        else
            high = middle;
    }
    // With no exact match, the result is the index of the first item greater than `text`, or the
    // size when there is none. Example: items "b" and "d" with text "c" give 1.
    return high;
}

std::string lemmataCountText(std::size_t count)
{
    return std::to_string(count) + " lemmata";
}

} // namespace lexido
