#pragma once

// The Lemma list: the one in-memory copy of the current dictionary.
//
// Lemmata are Windows-1252 texts without NUL, kept sorted by AnsiCompareText
// (case ignored, accents significant). Add and the finder use binary search.
// A loaded text is not checked for duplicates or empty lemmata. The list may
// be given a capacity; an insertion beyond it throws LemmaCapacityError and
// the lemmata taken before stay.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lexido {

class LemmaCapacityError : public std::runtime_error {
public:
    LemmaCapacityError();
};

class LemmaList {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::uint32_t>::max();

    explicit LemmaList(std::size_t capacity = kUnlimited);

    std::size_t count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    // The view stays valid until the list is next changed.
    std::string_view get(std::size_t index) const;

    // Inserts at the sorted position (after the lemmata equal to it) and
    // returns that position. Throws LemmaCapacityError when full.
    std::size_t add(std::string_view lemma);

    // The position add() would give the lemma, and the insertion there, so
    // that a view can be told the row before the list changes.
    std::size_t insertPosition(std::string_view lemma) const;
    void insertAt(std::size_t index, std::string_view lemma);

    // The editor's "find exact": the position of the first lemma equal to
    // `text` with case ignored (by binary search), or -1. It is the duplicate
    // test of Add and Modify.
    std::ptrdiff_t findIgnoringCase(std::string_view text) const;

    void remove(std::size_t index);
    void clear();

    // The Word-list text: every lemma followed by CR LF.
    std::string text() const;
    void appendText(std::string& out) const;
    // Length of text() without building it.
    std::size_t textLength() const;

    // Replaces the content with the lines of `text` (cut at its first NUL).
    // Already-sorted texts load in linear time. Throws LemmaCapacityError when
    // the text holds more lines than the capacity; the list then holds the
    // lines before the refused one, sorted. `textCopied`, when given, is
    // called once the list holds its own copy of the text, before it makes
    // its index of the lines: the caller may give the text's memory back
    // then, so that the text, its copy and the index never take memory all
    // at once.
    void setText(std::string_view text, const std::function<void()>& textCopied = {});

    // The finder: binary search with the case-distinguishing comparison.
    // Returns the lemma equal to `text`, else the first lemma that sorts after
    // it; -1 when the list is empty, and count() when text sorts after every
    // lemma.
    std::ptrdiff_t finderSearch(std::string_view text) const;

    std::size_t capacity() const { return m_capacity; }
    // For tests, which fill a small list to its end.
    void setCapacity(std::size_t capacity) { m_capacity = capacity; }

private:
    struct Item {
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::string_view view(const Item& item) const { return {m_arena.data() + item.offset, item.length}; }
    Item store(std::string_view lemma);
    void sortItems();
    void compactArenaIfWasteful();

    std::string m_arena;       // lemma bytes, one after another
    std::vector<Item> m_items; // in list order
    std::size_t m_capacity;
    std::size_t m_liveBytes = 0;
};

// The count text of the editor: "N lemmata".
std::string lemmataCountText(std::size_t count);

} // namespace lexido
