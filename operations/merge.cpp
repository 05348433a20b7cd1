#include "operations/merge.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cp1252.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "operations/extractword.h"

namespace lexido {

namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Storage for the distinct words of the source, side by side so that looking
// them up again stays in cache. Blocks never move, so views stay valid.
class Arena {
public:
    std::string_view copy(std::string_view text)
    {
        if (text.size() > m_left || !m_next) {
            const std::size_t size = std::max(kBlockSize, text.size());
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_next = m_blocks.back().get();
            m_left = size;
        }
        std::memcpy(m_next, text.data(), text.size());
        std::string_view stored(m_next, text.size());
        m_next += text.size();
        m_left -= text.size();
        return stored;
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// The distinct byte forms met, in the order they were first met. An open
// addressing table finds a form again; each slot holds the form's view itself,
// so that a probe touches the table and the bytes only.
class DistinctForms {
public:
    DistinctForms() { m_slots.assign(1024, std::string_view()); }

    // Adds the form unless the same bytes are already there. `store` is called
    // only for a new form and returns the view to keep (the form may live in a
    // buffer that the caller reuses).
    template <typename Store>
    void add(std::string_view text, Store&& store)
    {
        if ((m_forms.size() + 1) * 2 > m_slots.size())
            grow();
        const std::size_t hash = std::hash<std::string_view>{}(text);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = hash & mask;
        // An empty slot has a null data pointer; a stored form, even an empty
        // one, never has.
        while (m_slots[slot].data()) {
            if (m_slots[slot] == text)
                return;
            slot = (slot + 1) & mask;
        }
        const std::string_view stored = store(text);
        m_forms.push_back(stored);
        m_hashes.push_back(hash);
        m_slots[slot] = stored;
    }

    const std::vector<std::string_view>& forms() const { return m_forms; }

private:
    void grow()
    {
        m_slots.assign(m_slots.size() * 2, std::string_view());
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t index = 0; index < m_forms.size(); ++index) {
            std::size_t slot = m_hashes[index] & mask;
            while (m_slots[slot].data())
                slot = (slot + 1) & mask;
            m_slots[slot] = m_forms[index];
        }
    }

    std::vector<std::string_view> m_forms;
    std::vector<std::size_t> m_hashes;
    std::vector<std::string_view> m_slots;
};

bool isProperNounStart(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE);
}

} // namespace

MergeSourceKind mergeSourceKind(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find_first_of("/\\:", dot) != std::string_view::npos)
        return MergeSourceKind::Dictionary;
    return equalsIgnoringAsciiCase(path.substr(dot), ".TXT") ? MergeSourceKind::Text : MergeSourceKind::Dictionary;
}

std::string prepareTextSource(std::string_view raw)
{
    const std::string_view text = textUpToNul(raw);
    if (isMultiByteUtf8(text))
        return utf8ToCp1252Lossy(text, ' '); // a space separates words
    return std::string(text);
}

std::size_t countSourceLines(std::string_view source)
{
    return countLines(source);
}

std::string mergeWords(std::string_view existingWordList, std::string_view source, const MergeOptions& options,
                       const MergeProgress& progress)
{
    // The outcome is that of adding every item, in order, to a sorted list that
    // refuses an item equal under AnsiCompareText to one it holds: for each
    // group of equal texts the first one met stays. Equal bytes are found by
    // hashing, equal texts by their sort keys, and the list is sorted once.
    DistinctForms distinct;
    Arena arena;
    auto keepView = [](std::string_view text) { return text; };
    auto keepCopy = [&arena](std::string_view text) { return arena.copy(text); };

    forEachLine(existingWordList, [&](std::string_view lemma) { distinct.add(lemma, keepView); });

    std::array<unsigned char, 256> lower{};
    for (int b = 0; b < 256; ++b)
        lower[static_cast<std::size_t>(b)] = ansiLowerByte(static_cast<unsigned char>(b));

    const std::size_t lineCount = progress ? countSourceLines(source) : 0;
    std::size_t lineIndex = 0;
    std::string lowered;
    forEachLine(source, [&](std::string_view line) {
        if (progress)
            progress(lineIndex, lineCount);
        ++lineIndex;
        // The line's break (or the end of the text) separates a word that runs
        // to the line's end, so scanning up to its last character is enough.
        const auto n = static_cast<std::int32_t>(line.size());
        std::int32_t h = 0;
        while (h < n) {
            std::int32_t wordStart = 0;
            std::int32_t stopPos = 0;
            const std::string_view word = extractWordView(line.data(), h, n - 1, wordStart, stopPos);
            h = stopPos + 1;
            if (word.size() < 2)
                continue;
            if (options.ignoreProperNouns && isProperNounStart(static_cast<unsigned char>(word[0])))
                continue;
            std::size_t i = 0;
            while (i < word.size() && lower[static_cast<unsigned char>(word[i])] == static_cast<unsigned char>(word[i]))
                ++i;
            if (i == word.size()) {
                distinct.add(word, keepCopy);
                continue;
            }
            lowered.assign(word);
            for (; i < lowered.size(); ++i)
                lowered[i] = static_cast<char>(lower[static_cast<unsigned char>(lowered[i])]);
            distinct.add(lowered, keepCopy);
        }
    });

    const std::vector<std::string_view>& forms = distinct.forms();
    std::string keys;
    keys.reserve(forms.size() * 16);
    std::vector<std::size_t> keyStart(forms.size() + 1);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        keyStart[i] = keys.size();
        appendSortKey(forms[i], keys);
    }
    keyStart[forms.size()] = keys.size();

    auto keyOf = [&](std::uint32_t i) {
        return std::string_view(keys.data() + keyStart[i], keyStart[i + 1] - keyStart[i]);
    };
    std::vector<std::uint32_t> order(forms.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // Equal keys keep the order in which their texts were met.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keyOf(a).compare(keyOf(b));
        return c < 0 || (c == 0 && a < b);
    });

    std::vector<std::string_view> merged;
    merged.reserve(order.size());
    std::size_t textLength = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && keyOf(order[k]) == keyOf(order[k - 1]))
            continue;
        merged.push_back(forms[order[k]]);
        textLength += forms[order[k]].size() + 2;
    }
    std::string out;
    out.reserve(textLength);
    appendWordListText(out, merged);
    return out;
}

} // namespace lexido
