#include "operations/merge.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "codec/packedfile.h"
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

// ---- Lines ----

// Follows the lines of a text that comes in blocks (by the rules of
// base/lines.h), calling onLine(index) where each line begins.
class LineTracker {
public:
    template <typename Fn>
    void feed(std::string_view block, Fn&& onLine)
    {
        const std::size_t n = block.size();
        std::size_t pos = 0;
        while (pos < n) {
            if (m_afterCr) {
                m_afterCr = false;
                if (block[pos] == '\n') {
                    ++pos; // the LF of a CR LF that the previous block cut
                    continue;
                }
            }
            if (m_atLineStart) {
                onLine(m_lines++);
                m_atLineStart = false;
            }
            const std::size_t brk = findLineBreak(block, pos);
            if (brk == std::string_view::npos)
                return;
            m_atLineStart = true;
            m_afterCr = block[brk] == '\r';
            pos = brk + 1;
        }
    }

    // The same without a call per line: counts the breaks eight bytes at a
    // time. A byte begins a line when a break precedes it (or it is the
    // first), unless it is the LF of a CR LF.
    void feed(std::string_view block)
    {
        const std::size_t n = block.size();
        if (n == 0)
            return;
        const char* s = block.data();
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        const auto zeroBytes = [](std::uint64_t v) { return ~(((v & ~kHigh) + ~kHigh) | v) & kHigh; };
        // How many bytes of a mask of high bits are set (without a population
        // count instruction, which the baseline processor lacks).
        const auto count = [](std::uint64_t highBits) {
            return static_cast<std::size_t>(((highBits >> 7) * kOnes) >> 56);
        };
        std::size_t breaks = 0;
        std::size_t crLf = 0; // CR directly followed by LF within the block
        bool lastCr = false;
        std::size_t i = 0;
        if (!std::memchr(s, '\r', n)) {
            // Most texts break lines with LF alone: the library's search finds them.
            for (const char* p = s;
                 (p = static_cast<const char*>(std::memchr(p, '\n', n - static_cast<std::size_t>(p - s)))) != nullptr;
                 ++p)
                ++breaks;
            i = n;
        }
        for (; i + 8 <= n; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, s + i, 8);
            const std::uint64_t lf = zeroBytes(v ^ ('\n' * kOnes));
            const std::uint64_t cr = zeroBytes(v ^ ('\r' * kOnes));
            breaks += count(lf | cr);
            crLf += count((cr << 8) & lf) + (lastCr && (lf & 0x80));
            lastCr = (cr >> 63) != 0;
        }
        for (; i < n; ++i) {
            const bool isLf = s[i] == '\n';
            breaks += isLf || s[i] == '\r';
            crLf += lastCr && isLf;
            lastCr = s[i] == '\r';
        }
        const bool endsWithBreak = s[n - 1] == '\n' || s[n - 1] == '\r';
        m_lines += (m_atLineStart ? 1 : 0) + breaks - (endsWithBreak ? 1 : 0) - crLf - (m_afterCr && s[0] == '\n');
        m_atLineStart = endsWithBreak;
        m_afterCr = s[n - 1] == '\r';
    }

    std::size_t lines() const { return m_lines; }

private:
    std::size_t m_lines = 0;
    bool m_atLineStart = true; // the next byte begins a line
    bool m_afterCr = false;    // the last byte was a CR: an LF now belongs to its break
};

// ---- Words ----

// Storage for the words kept, side by side so that looking them up again
// stays in cache. Blocks never move, so views stay valid.
class Arena {
public:
    std::string_view copy(std::string_view text)
    {
        if (text.size() > m_left || !m_next) {
            const std::size_t size = std::max(kBlockSize, text.size());
            m_blocks.emplace_back(new char[size]); // not zeroed: written before it is read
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

// The first bytes of a text as one number: with the text's length, they tell
// a text of at most 8 bytes apart from every other one of its length (a
// shorter text is loaded in two overlapping halves, or byte by byte).
[[gnu::always_inline]] inline std::uint64_t headOf(const char* p, std::size_t n)
{
    std::uint64_t v = 0;
    if (n >= 8) {
        std::memcpy(&v, p, 8);
    } else if (n >= 4) {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        v = (std::uint64_t{a} << 32) | b;
    } else if (n > 0) {
        const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        v = (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1);
    }
    return v;
}

// A hash of a byte string, eight bytes at a time; a text of at most 8 bytes
// costs one multiplication or two.
[[gnu::always_inline]] inline std::size_t hashBytes(std::string_view text)
{
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    if (n > 8) {
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            h = (h ^ v) * 0xBF58476D1CE4E5B9ULL;
            h ^= h >> 31;
        }
    }
    if (n > 0) {
        h = (h ^ headOf(p, n)) * 0x94D049BB133111EBULL;
        h ^= h >> 29;
    }
    h *= 0xFF51AFD7ED558CCDULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// A map from byte strings that live elsewhere to a number (the group a
// form or a key belongs to), found again by hashing (open addressing). A slot
// takes 16 bytes: the text's first bytes, a part of its hash with its length,
// and the number; a probe compares a text of at most 8 bytes (most words)
// without touching anything else, and a longer one reads its bytes only when
// its head, hash part and length agree. The texts are at most
// kMaxMergeWordLength long.
class ViewSet {
public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    ViewSet() { resize(1024); }

    // Asks for the memory where a text of this hash and size is looked up
    // first.
    void prefetch(std::size_t hash, std::size_t size) const
    {
        const std::size_t slot = hash & (m_slots.size() - 1);
        __builtin_prefetch(&m_slots[slot]);
        if (size > 8)
            __builtin_prefetch(&m_long[slot]);
    }

    // The number stored with the text, or kAbsent.
    std::uint32_t find(std::string_view text, std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        const std::uint64_t head = headOf(text.data(), text.size());
        const std::uint32_t meta = metaOf(text.size(), hash);
        for (std::size_t slot = hash & mask; m_slots[slot].value != kAbsent; slot = (slot + 1) & mask) {
            const Slot& entry = m_slots[slot];
            if (entry.head != head || entry.meta != meta)
                continue;
            if (text.size() <= 8)
                return entry.value;
            const std::string_view stored = m_long[slot];
            if (stored.size() == text.size() && std::memcmp(stored.data() + 8, text.data() + 8, text.size() - 8) == 0)
                return entry.value;
        }
        return kAbsent;
    }

    // Adds a text that is not there yet.
    void insert(std::string_view stored, std::size_t hash, std::uint32_t value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            resize(m_slots.size() * 2);
        place(stored, hash, value);
        ++m_count;
    }

private:
    struct Slot {
        std::uint64_t head = 0;
        std::uint32_t meta = 0; // a part of the hash, and the length up to 255
        std::uint32_t value = kAbsent;
    };

    static std::uint32_t metaOf(std::size_t size, std::size_t hash)
    {
        return (static_cast<std::uint32_t>(hash >> 40) << 8) |
               static_cast<std::uint32_t>(std::min<std::size_t>(size, 255));
    }

    void place(std::string_view stored, std::size_t hash, std::uint32_t value)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = hash & mask;
        while (m_slots[slot].value != kAbsent)
            slot = (slot + 1) & mask;
        m_slots[slot] = {headOf(stored.data(), stored.size()), metaOf(stored.size(), hash), value};
        m_long[slot] = stored;
    }

    void resize(std::size_t size)
    {
        std::vector<Slot> oldSlots(size);
        std::vector<std::string_view> oldLong(size);
        oldSlots.swap(m_slots);
        oldLong.swap(m_long);
        for (std::size_t i = 0; i < oldSlots.size(); ++i) {
            if (oldSlots[i].value != kAbsent)
                place(oldLong[i], hashBytes(oldLong[i]), oldSlots[i].value);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::vector<std::string_view> m_long; // beside each slot: its text, read only for a text longer than 8 bytes
};

bool isProperNounStart(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE);
}

bool lowersAsciiPlainly(const std::array<unsigned char, 256>& lower)
{
    for (int b = 0; b < 0x80; ++b) {
        const int plain = (b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b;
        if (lower[static_cast<std::size_t>(b)] != plain)
            return false;
    }
    return true;
}

// The word characters of extractword.h, one look-up per byte.
const std::array<bool, 256>& wordCharTable()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = isWordChar(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

// Collects the words of a Windows-1252 text that comes in pieces into the
// groups of the merge.
//
// The outcome is that of adding every item, in order, to a sorted list that
// refuses an item equal under AnsiCompareText to one it holds: for each group
// of equal texts the first one met stays. A group is found by the sort key of
// its texts; the byte forms met are remembered too, so that a word met again
// costs a hash look-up only. The list is sorted once, at the end. Each group
// counts the source words that joined it.
//
// For the merge itself, collecting stops once the groups take more than a
// dictionary can store (Scope::UntilFull); for the list of candidates the
// whole text is read (Scope::WholeText), since every word counts, and a word
// too long for any dictionary is left out instead.
class WordCollector {
public:
    enum class Scope { UntilFull, WholeText };

    // The existing lemmata are looked at, not copied: the text or the list
    // stays unchanged while the collector lives.
    WordCollector(std::string_view existingWordList, const MergeOptions& options, Scope scope)
        : WordCollector(options, scope)
    {
        forEachLine(existingWordList, [&](std::string_view lemma) {
            addForm(lemma, false);
            return !m_full;
        });
        m_existingGroups = m_groups.size();
    }
    WordCollector(const LemmaList& existing, const MergeOptions& options, Scope scope) : WordCollector(options, scope)
    {
        for (std::size_t i = 0; i < existing.count() && !m_full; ++i)
            addForm(existing.get(i), false);
        m_existingGroups = m_groups.size();
    }

    // A copy that goes on independently (the remembered other spellings of
    // groups are left behind).
    WordCollector(const WordCollector& other)
        : m_ignoreProperNouns(other.m_ignoreProperNouns), m_wholeText(other.m_wholeText), m_lower(other.m_lower),
          m_wordChar(other.m_wordChar), m_asciiLowersPlainly(other.m_asciiLowersPlainly),
          m_existingGroups(other.m_existingGroups), m_length(other.m_length), m_full(other.m_full),
          m_partial(other.m_partial), m_skipping(other.m_skipping)
    {
        m_groups.reserve(other.m_groups.size());
        for (const Group& group : other.m_groups) {
            const Group copied{m_words.copy(group.form), m_keyStore.copy(group.key), group.count};
            if (copied.form.size() <= kMaxMergeWordLength) {
                const auto index = static_cast<std::uint32_t>(m_groups.size());
                m_forms.insert(copied.form, hashBytes(copied.form), index);
                m_keys.insert(copied.key, hashBytes(copied.key), index);
            }
            m_groups.push_back(copied);
        }
    }
    WordCollector& operator=(const WordCollector&) = delete;

    // Takes the next piece of text; a word may run on from one piece into
    // the next.
    void feed(std::string_view text)
    {
        feedWords(text);
        takeBatch();
    }

private:
    WordCollector(const MergeOptions& options, Scope scope)
        : m_ignoreProperNouns(options.ignoreProperNouns), m_wholeText(scope == Scope::WholeText),
          m_lower(ansiLowerTable()), m_wordChar(wordCharTable()), m_asciiLowersPlainly(lowersAsciiPlainly(m_lower))
    {
    }

    // Cuts a piece into words 64 bytes at a time: a bit per byte tells the
    // word characters (see classify), and the words are the runs of set bits.
    void feedWords(std::string_view text)
    {
        const std::size_t n = text.size();
        // A word that runs on from the previous piece lies in m_partial (or is
        // being skipped); one that began in this piece starts at wordStart.
        bool inWord = m_skipping || !m_partial.empty();
        bool carried = inWord;
        std::size_t wordStart = 0;
        bool wordMayLower = false;
        for (std::size_t base = 0; base < n; base += 64) {
            const std::size_t length = std::min<std::size_t>(64, n - base);
            std::uint64_t mayLower = 0;
            const std::uint64_t word = classify(text.data() + base, length, mayLower);
            const std::uint64_t shifted = (word << 1) | (inWord ? 1 : 0);
            std::uint64_t edges = (word & ~shifted) | (~word & shifted);
            if (length < 64)
                edges &= (std::uint64_t{1} << length) - 1; // the end of the piece ends no word
            std::size_t from = 0;                          // this block's first bit of the open word
            while (edges) {
                const auto bit = static_cast<std::size_t>(__builtin_ctzll(edges));
                edges &= edges - 1;
                if (!inWord) {
                    inWord = true;
                    wordStart = base + bit;
                    wordMayLower = !m_asciiLowersPlainly;
                    from = bit;
                    continue;
                }
                inWord = false;
                if (carried) {
                    carried = false;
                    if (!m_skipping)
                        runOn(text.substr(0, base + bit));
                    if (!m_skipping)
                        addWord(m_partial, false, true);
                    m_partial.clear();
                    m_skipping = false;
                } else {
                    const std::uint64_t span = (~std::uint64_t{0} << from) & ((std::uint64_t{1} << bit) - 1);
                    addWord(text.substr(wordStart, base + bit - wordStart), true,
                            wordMayLower || (mayLower & span) != 0);
                }
                if (m_full)
                    return;
            }
            if (inWord)
                wordMayLower = wordMayLower || (mayLower & (~std::uint64_t{0} << from)) != 0;
        }
        if (inWord && !(carried && m_skipping))
            runOn(carried ? text : text.substr(wordStart));
    }

    // The word characters of up to 64 bytes, a bit each (bit i for byte i),
    // and in `mayLower` the bytes that lowering might change. ASCII goes
    // eight bytes at a time.
    std::uint64_t classify(const char* bytes, std::size_t length, std::uint64_t& mayLower) const
    {
        std::array<char, 64> padded; // NUL separates
        if (length < 64) {
            padded.fill('\0');
            std::memcpy(padded.data(), bytes, length);
            bytes = padded.data();
        }
        std::uint64_t word = 0;
        for (std::size_t lane = 0; lane < 64; lane += 8) {
            const std::uint64_t v = load8(bytes + lane);
            std::uint64_t laneWord = 0;
            std::uint64_t laneLower = 0;
            if (!(v & kHigh)) {
                std::uint64_t upper;
                laneWord = gatherHighBits(wordBytes(v, upper));
                laneLower = gatherHighBits(upper);
            } else {
                for (std::size_t i = 0; i < 8; ++i) {
                    const auto byte = static_cast<unsigned char>(bytes[lane + i]);
                    laneWord |= std::uint64_t{m_wordChar[byte]} << i;
                    laneLower |= std::uint64_t{m_lower[byte] != byte} << i;
                }
            }
            word |= laneWord << lane;
            mayLower |= laneLower << lane;
        }
        return word;
    }

    // The high bits of the eight bytes, as the low eight bits.
    static std::uint64_t gatherHighBits(std::uint64_t v) { return ((v >> 7) * 0x0102040810204080ULL) >> 56; }

public:
    // The text has ended.
    void finish()
    {
        if (!m_partial.empty() && !m_full && !m_skipping)
            addWord(m_partial, false, true);
        takeBatch();
        m_partial.clear();
        m_skipping = false;
    }

    // The groups met already take more than a dictionary can store.
    bool full() const { return m_full; }

    // The merged lemmata in order as a Word-list text, their fit in a
    // dictionary counted as the text is built.
    MergedLemmata merged() const
    {
        std::vector<std::uint32_t> order(m_groups.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = m_groups[a].key.compare(m_groups[b].key);
            return c < 0 || (c == 0 && a < b);
        });
        MergedLemmata out;
        out.text.reserve(m_length);
        for (const std::uint32_t i : order) {
            out.text.append(m_groups[i].form);
            out.text.append("\r\n", 2);
        }
        out.fit.addText(out.text);
        out.count = order.size();
        return out;
    }

    // The groups that the source added, most words first, then in the order
    // of AnsiCompareText.
    std::vector<MergeCandidate> candidates() const
    {
        std::vector<std::uint32_t> order(m_groups.size() - m_existingGroups);
        std::iota(order.begin(), order.end(), static_cast<std::uint32_t>(m_existingGroups));
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const Group& x = m_groups[a];
            const Group& y = m_groups[b];
            if (x.count != y.count)
                return x.count > y.count;
            const int c = x.key.compare(y.key);
            return c < 0 || (c == 0 && a < b);
        });
        std::vector<MergeCandidate> out;
        out.reserve(order.size());
        for (const std::uint32_t i : order)
            out.push_back({std::string(m_groups[i].form), m_groups[i].count});
        return out;
    }

private:
    // Other spellings of known groups are remembered up to this many bytes.
    static constexpr std::size_t kOtherFormsLimit = 8u << 20;

    struct Group {
        std::string_view form;
        std::string_view key;
        std::size_t count = 0; // words met that joined the group
    };

    // Eight ASCII bytes at a time (see wordBytes): the word characters are
    // the letters and the apostrophe, as extractword.h has them.
    static constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    static constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

    // The high bit of each byte of `v` that is zero.
    static std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & ~kHigh) + ~kHigh) | v) & kHigh; }

    // For eight ASCII bytes: the high bit of each word character, and in
    // `upper` that of each capital.
    static std::uint64_t wordBytes(std::uint64_t v, std::uint64_t& upper)
    {
        const std::uint64_t folded = v | (0x20 * kOnes); // capitals to small letters
        const std::uint64_t letter = (folded + (0x80 - 'a') * kOnes) & ~(folded + (0x80 - 'z' - 1) * kOnes) & kHigh;
        upper = letter & ~(v << 2); // bit 5 clear: a capital
        return letter | zeroBytes(v ^ ('\'' * kOnes));
    }

    static std::uint64_t load8(const char* p)
    {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }

    // Keeps the start of a word that runs on into the next piece, up to one
    // byte more than the longest word taken. A longer word ends the merge
    // (see kMaxMergeWordLength), unless the proper-noun filter drops it.
    void runOn(std::string_view piece)
    {
        const std::size_t room = kMaxMergeWordLength + 1 - m_partial.size();
        if (piece.size() < room) {
            m_partial.append(piece);
            return;
        }
        m_partial.append(piece.substr(0, room));
        if (m_wholeText || (m_ignoreProperNouns && isProperNounStart(static_cast<unsigned char>(m_partial[0]))))
            m_skipping = true;
        else
            addWord(m_partial, false, true);
        m_partial.clear();
    }

    // Judges a word and queues what it becomes for takeBatch. `inPiece`: the
    // word lies in the piece being fed, which outlives the queue; any other
    // word is copied. `mayLower`: false when lowering is known to leave the
    // word as it is.
    void addWord(std::string_view word, bool inPiece, bool mayLower)
    {
        if (word.size() < 2)
            return;
        if (m_ignoreProperNouns && isProperNounStart(static_cast<unsigned char>(word[0])))
            return;
        std::size_t i = mayLower ? 0 : word.size();
        while (i < word.size() && m_lower[static_cast<unsigned char>(word[i])] == static_cast<unsigned char>(word[i]))
            ++i;
        Queued queued{nullptr, m_batchBytes.size(), word.size(), 0};
        if (i == word.size() && inPiece) {
            queued.data = word.data();
        } else {
            m_batchBytes.insert(m_batchBytes.end(), word.begin(), word.end());
            for (; i < word.size(); ++i) {
                char& c = m_batchBytes[queued.offset + i];
                c = static_cast<char>(m_lower[static_cast<unsigned char>(c)]);
            }
        }
        const char* form = queued.data ? queued.data : m_batchBytes.data() + queued.offset;
        queued.hash = hashBytes(std::string_view(form, queued.size));
        if (queued.size <= kRecentLength) {
            // Most words were met a moment ago: those need no queue.
            const Recent& recent = m_recent[queued.hash & (kRecentSize - 1)];
            if (recent == recentOf(form, queued.size)) {
                countWord(recent.group);
                m_batchBytes.resize(queued.offset);
                return;
            }
        }
        m_forms.prefetch(queued.hash, queued.size);
        m_batch.push_back(queued);
        if (m_batch.size() == kBatchSize)
            takeBatch();
    }

    // Adds the queued words in order. Their slots in the table of forms were
    // asked for when they were queued, so that looking them up does not wait
    // for memory one word after the other.
    void takeBatch()
    {
        for (const Queued& queued : m_batch) {
            if (m_full)
                break;
            addQueued(queued.data ? queued.data : m_batchBytes.data() + queued.offset, queued.size, queued.hash);
        }
        m_batch.clear();
        m_batchBytes.clear();
    }

    // Only the list of candidates reports how many words joined a group: the
    // merge leaves the groups untouched, which spares it a memory access per
    // word.
    void countWord(std::uint32_t group)
    {
        if (m_wholeText)
            ++m_groups[group].count;
    }

    // `copy`: the form lives in a buffer that the caller reuses.
    void addForm(std::string_view form, bool copy) { addForm(form, hashBytes(form), copy); }

    // The groups of the forms of at most 16 bytes met last, by their hash:
    // some 200 KB that stay in the processor's cache, where the frequent words
    // of a text are found again without a look into the table of all forms.
    struct Recent {
        std::uint64_t head = 0; // the first 8 bytes (headOf)
        std::uint64_t tail = 0; // bytes 9 to 16: the last 8, or 0
        std::uint32_t size = 0; // 0: empty
        std::uint32_t group = 0;
        // The same form (the group is not compared).
        bool operator==(const Recent& other) const
        {
            return size == other.size && head == other.head && tail == other.tail;
        }
    };
    static constexpr std::size_t kRecentSize = 8192;
    static constexpr std::size_t kRecentLength = 16;

    static Recent recentOf(const char* form, std::size_t size)
    {
        Recent r;
        r.head = headOf(form, std::min<std::size_t>(size, 8));
        if (size > 8)
            std::memcpy(&r.tail, form + size - 8, 8);
        r.size = static_cast<std::uint32_t>(size);
        return r;
    }

    void addQueued(const char* form, std::size_t size, std::size_t hash)
    {
        if (size > kRecentLength) {
            addForm(std::string_view(form, size), hash, true);
            return;
        }
        Recent r = recentOf(form, size);
        Recent& slot = m_recent[hash & (kRecentSize - 1)];
        if (slot == r) {
            countWord(slot.group);
            return;
        }
        r.group = addForm(std::string_view(form, size), hash, true);
        slot = r;
    }

    // Returns the form's group, or ViewSet::kAbsent for a form too long to
    // store.
    std::uint32_t addForm(std::string_view form, std::size_t hash, bool copy)
    {
        if (form.size() > kMaxMergeWordLength) {
            if (m_wholeText)
                return ViewSet::kAbsent; // no dictionary could store it
            // Too long to store whatever else comes (see kMaxMergeWordLength):
            // a group of its own, which needs no key.
            m_groups.push_back({copy ? m_words.copy(form) : form, std::string_view(), 1});
            m_length += form.size() + 2;
            m_full = true;
            return ViewSet::kAbsent;
        }
        if (const std::uint32_t group = m_forms.find(form, hash); group != ViewSet::kAbsent) {
            countWord(group);
            return group;
        }
        m_key.clear();
        appendSortKey(form, m_key);
        const std::size_t keyHash = hashBytes(m_key);
        if (const std::uint32_t group = m_keys.find(m_key, keyHash); group != ViewSet::kAbsent) {
            countWord(group);
            if (m_otherFormBytes + form.size() <= kOtherFormsLimit) {
                m_otherFormBytes += form.size();
                m_forms.insert(copy ? m_words.copy(form) : form, hash, group);
            }
            return group;
        }
        const std::string_view stored = copy ? m_words.copy(form) : form;
        const std::string_view key = m_keyStore.copy(m_key);
        const auto index = static_cast<std::uint32_t>(m_groups.size());
        m_forms.insert(stored, hash, index);
        m_keys.insert(key, keyHash, index);
        m_groups.push_back({stored, key, 1});
        m_length += form.size() + 2;
        if (m_length > kMaxTextLength && !m_wholeText)
            m_full = true;
        return index;
    }

    bool m_ignoreProperNouns;
    bool m_wholeText;
    const std::array<unsigned char, 256>& m_lower;
    const std::array<bool, 256>& m_wordChar;
    bool m_asciiLowersPlainly; // lowering turns A-Z into a-z and leaves every other ASCII byte
    ViewSet m_forms;           // byte forms met, to their groups
    ViewSet m_keys;            // sort keys of the groups, to their groups
    std::vector<Group> m_groups;
    std::size_t m_existingGroups = 0; // the first groups: those of the existing lemmata
    Arena m_words;
    Arena m_keyStore;
    std::size_t m_otherFormBytes = 0;
    std::size_t m_length = 0; // of the merged text
    bool m_full = false;
    std::string m_partial;   // a word that runs on into the next piece
    bool m_skipping = false; // within a proper noun too long to keep
    // Words judged, waiting to be added (see takeBatch).
    struct Queued {
        const char* data; // in the piece being fed; null: at offset in m_batchBytes
        std::size_t offset;
        std::size_t size;
        std::size_t hash;
    };
    static constexpr std::size_t kBatchSize = 16;
    std::array<Recent, kRecentSize> m_recent{};
    std::vector<Queued> m_batch;
    std::vector<char> m_batchBytes;
    std::string m_key;
};

// Collects the text itself.
class TextCollector {
public:
    explicit TextCollector(std::size_t expected) { m_text.reserve(expected); }
    void feed(std::string_view text) { m_text.append(text); }
    void finish() {}
    bool full() const { return false; }
    std::string& text() { return m_text; }

private:
    std::string m_text;
};

// ---- Files ----

class FileSourceReader final : public SourceReader {
public:
    IoResult open(const std::string& path)
    {
        m_path = path;
        if (const IoResult opened = m_file.open(path); !opened)
            return opened;
        // A regular file has a size; a pipe, a FIFO or a device shows none.
        FileIdentity identity;
        m_canRewind = identifyFile(path, identity) && identity.size > 0;
        return {};
    }

    IoResult read(char* buffer, std::size_t size, std::size_t& got) override { return m_file.read(buffer, size, got); }

    bool canRewind() const override { return m_canRewind; }

    IoResult rewind() override { return m_file.open(m_path); }

private:
    std::string m_path;
    InputFile m_file;
    bool m_canRewind = false;
};

} // namespace

// ---- The source text ----

// Reads the text of a MergeText into collectors (see the class comment in
// merge.h).
class TextReading {
public:
    template <typename Collector, typename Make>
    static std::unique_ptr<Collector> read(MergeText& text, const Make& make, const MergeProgress& progress)
    {
        text.m_read = {};
        TextReading blocks(text);
        if (const IoResult started = blocks.start(); !started) {
            text.m_read = started;
            return nullptr;
        }
        const MergeText::Reading reading = text.m_reading;
        std::unique_ptr<Collector> asBytes;
        std::unique_ptr<Collector> asUtf8;
        std::optional<Utf8ToCp1252> decoder;
        if (reading == MergeText::Reading::Utf8) {
            asUtf8 = make();
            decoder.emplace(false);
        } else {
            asBytes = make();
        }
        // Undecided: while the text is ASCII both readings are the same, but
        // for its last character, with which a combining mark that follows
        // may compose. So the bytes reading goes one character behind, and the
        // UTF-8 reading starts as a copy of it at the first other byte.
        bool asciiSoFar = reading == MergeText::Reading::Undecided;
        char lastAscii = 0;
        std::string_view heldBack; // lastAscii, once there is one

        std::string converted;
        auto take = [&](std::string_view piece) {
            if (asBytes && !asBytes->full())
                asBytes->feed(piece);
            if (asUtf8) {
                converted.clear();
                if (!decoder->feed(piece, converted))
                    asUtf8.reset(); // not UTF-8 after all
                else if (!asUtf8->full())
                    asUtf8->feed(converted);
            }
        };
        // No more text can change the outcome.
        auto settled = [&] {
            if (asBytes && asUtf8)
                return asBytes->full() && asUtf8->full();
            return asBytes ? asBytes->full() : asUtf8->full();
        };

        const std::size_t lineCount = progress ? text.lineCount().value_or(0) : 0;
        LineTracker lines;
        bool wholeText = true;
        for (;;) {
            std::string_view block;
            if (const IoResult got = blocks.next(block); !got) {
                text.m_read = got;
                return nullptr;
            }
            if (block.empty())
                break;
            if (progress)
                lines.feed(block, [&](std::size_t index) { progress(index, lineCount); });
            if (asciiSoFar) {
                const std::size_t other = firstNonAscii(block);
                if (other == block.size()) {
                    if (!asBytes->full()) {
                        asBytes->feed(heldBack);
                        asBytes->feed(block.substr(0, block.size() - 1));
                    }
                    lastAscii = block.back();
                    heldBack = std::string_view(&lastAscii, 1);
                } else {
                    asciiSoFar = false;
                    if (other > 0) {
                        asBytes->feed(heldBack);
                        asBytes->feed(block.substr(0, other - 1));
                        heldBack = {};
                        block = block.substr(other - 1);
                    }
                    asUtf8 = std::make_unique<Collector>(*asBytes);
                    decoder.emplace(true);
                    take(heldBack);
                    take(block);
                }
            } else {
                take(block);
            }
            if (settled()) {
                wholeText = false;
                break;
            }
        }
        if (wholeText) {
            if (asciiSoFar && !asBytes->full())
                asBytes->feed(heldBack);
            if (asUtf8) {
                converted.clear();
                if (!decoder->finish(converted))
                    asUtf8.reset();
                else if (!asUtf8->full())
                    asUtf8->feed(converted);
            }
        }
        // Undecided: the UTF-8 reading is there when the text holds other
        // bytes than ASCII and is well-formed UTF-8.
        std::unique_ptr<Collector> chosen = asUtf8 ? std::move(asUtf8) : std::move(asBytes);
        chosen->finish();
        return chosen;
    }

    // A text held in memory whose reading is decided by its bytes.
    static MergeText rawText(std::string_view raw)
    {
        MergeText text;
        text.m_external = textUpToNul(raw);
        text.m_heldOwned = false;
        text.m_reading = readingOf(text.m_external);
        return text;
    }

    static std::size_t heldSize(const MergeText& text) { return text.held().size(); }

    static MergeText::Reading readingOf(std::string_view whole)
    {
        Utf8Check check;
        check.feed(whole);
        check.finish();
        return check.isMultiByteUtf8() ? MergeText::Reading::Utf8 : MergeText::Reading::Windows1252;
    }

private:
    explicit TextReading(MergeText& text) : m_text(text) {}

    IoResult start()
    {
        if (m_text.m_heldIsWhole)
            return {};
        if (m_text.m_reading != MergeText::Reading::Undecided)
            return m_text.m_reader->rewind();
        if (m_text.m_spent)
            return IoResult{ESPIPE}; // read once already
        m_text.m_spent = true;
        return {};
    }

    // The next block of the text up to its first NUL; empty at the end.
    IoResult next(std::string_view& block)
    {
        block = {};
        if (m_ended)
            return {};
        const std::string_view held = m_text.held();
        if (m_heldPos < held.size()) {
            block = held.substr(m_heldPos, pieceSize());
            m_heldPos += block.size();
            return {};
        }
        if (m_text.m_heldIsWhole) {
            m_ended = true;
            return {};
        }
        if (!m_buffer)
            m_buffer.reset(new char[pieceSize()]); // not zeroed: read into
        std::size_t got = 0;
        if (const IoResult read = m_text.m_reader->read(m_buffer.get(), pieceSize(), got); !read)
            return read;
        block = textUpToNul(std::string_view(m_buffer.get(), got));
        if (got == 0 || block.size() < got)
            m_ended = true;
        return {};
    }

    // The text goes through in pieces small enough for the buffers that carry
    // it (this one, the converted text) to stay in the processor's cache
    // beside the tables of the words met.
    std::size_t pieceSize() const { return std::min(m_text.m_blockSize, kPieceSize); }

    static constexpr std::size_t kPieceSize = 64 * 1024;

    MergeText& m_text;
    std::size_t m_heldPos = 0;
    bool m_ended = false;
    std::unique_ptr<char[]> m_buffer;
};

MergeText::MergeText(std::string windows1252) : m_owned(std::move(windows1252))
{
    m_owned.resize(textUpToNul(m_owned).size());
}

MergeText MergeText::windows1252View(std::string_view text)
{
    MergeText result;
    result.m_external = textUpToNul(text);
    result.m_heldOwned = false;
    return result;
}

IoResult MergeText::openFile(const std::string& path, std::size_t blockSize)
{
    auto reader = std::make_unique<FileSourceReader>();
    if (const IoResult opened = reader->open(path); !opened) {
        *this = MergeText();
        return opened;
    }
    return open(std::move(reader), blockSize);
}

IoResult MergeText::open(std::unique_ptr<SourceReader> reader, std::size_t blockSize)
{
    *this = MergeText();
    m_blockSize = std::max<std::size_t>(blockSize, 1);
    auto fail = [this](IoResult failed) {
        *this = MergeText();
        return failed;
    };

    // The first block, or the whole text when it ends within it.
    m_owned.resize(m_blockSize);
    std::size_t used = 0;
    bool ended = false;
    while (used < m_blockSize && !ended) {
        std::size_t got = 0;
        if (const IoResult read = reader->read(m_owned.data() + used, m_blockSize - used, got); !read)
            return fail(read);
        const std::size_t text = textUpToNul(std::string_view(m_owned.data() + used, got)).size();
        used += text;
        ended = got == 0 || text < got;
    }
    m_owned.resize(used);
    if (ended) {
        m_owned.shrink_to_fit();
        m_reading = TextReading::readingOf(m_owned);
        return {};
    }
    m_heldIsWhole = false;
    if (!reader->canRewind()) {
        m_reading = Reading::Undecided;
        m_lineCountKnown = false;
        m_reader = std::move(reader);
        return {};
    }

    // Read through once to choose the reading and count the lines; the merge
    // reads it again.
    Utf8Check check;
    LineTracker lines;
    check.feed(m_owned);
    lines.feed(m_owned);
    m_owned.resize(m_blockSize);
    for (;;) {
        std::size_t got = 0;
        if (const IoResult read = reader->read(m_owned.data(), m_blockSize, got); !read)
            return fail(read);
        const std::string_view text = textUpToNul(std::string_view(m_owned.data(), got));
        check.feed(text);
        lines.feed(text);
        if (got == 0 || text.size() < got)
            break;
    }
    check.finish();
    m_reading = check.isMultiByteUtf8() ? Reading::Utf8 : Reading::Windows1252;
    m_lineCount = lines.lines();
    m_owned.clear();
    m_owned.shrink_to_fit();
    m_reader = std::move(reader);
    return {};
}

std::optional<std::size_t> MergeText::lineCount() const
{
    if (!m_lineCountKnown)
        return std::nullopt;
    if (!m_lineCount)
        m_lineCount = countLines(held());
    return m_lineCount;
}

IoResult readMergeText(MergeText& source, std::string& out)
{
    out.clear();
    const std::size_t expected = TextReading::heldSize(source);
    std::unique_ptr<TextCollector> read =
        TextReading::read<TextCollector>(source, [expected] { return std::make_unique<TextCollector>(expected); }, {});
    if (read)
        out = std::move(read->text());
    return source.readResult();
}

// ---- Merging ----

MergeSourceKind mergeSourceKind(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find_first_of("/\\:", dot) != std::string_view::npos)
        return MergeSourceKind::Dictionary;
    return equalsIgnoringAsciiCase(path.substr(dot), ".TXT") ? MergeSourceKind::Text : MergeSourceKind::Dictionary;
}

std::string prepareTextSource(std::string_view raw)
{
    MergeText text = TextReading::rawText(raw);
    std::string out;
    readMergeText(text, out);
    return out;
}

std::size_t countSourceLines(std::string_view source)
{
    return countLines(source);
}

namespace {

// The one reading of a source's words, for the merge and for its candidates,
// over the existing lemmata as a list or as a Word-list text.
template <typename Existing>
std::unique_ptr<WordCollector> collectWords(const Existing& existing, MergeText& source, const MergeOptions& options,
                                            const MergeProgress& progress, WordCollector::Scope scope)
{
    return TextReading::read<WordCollector>(
        source, [&] { return std::make_unique<WordCollector>(existing, options, scope); }, progress);
}

} // namespace

MergedLemmata mergeLemmata(const LemmaList& existing, MergeText& source, const MergeOptions& options,
                           const MergeProgress& progress)
{
    const std::unique_ptr<WordCollector> collected =
        collectWords(existing, source, options, progress, WordCollector::Scope::UntilFull);
    return collected ? collected->merged() : MergedLemmata();
}

std::vector<MergeCandidate> mergeCandidates(const LemmaList& existing, MergeText& source, const MergeOptions& options,
                                            const MergeProgress& progress)
{
    const std::unique_ptr<WordCollector> collected =
        collectWords(existing, source, options, progress, WordCollector::Scope::WholeText);
    return collected ? collected->candidates() : std::vector<MergeCandidate>();
}

std::string mergeWords(std::string_view existingWordList, MergeText& source, const MergeOptions& options,
                       const MergeProgress& progress)
{
    const std::unique_ptr<WordCollector> collected =
        collectWords(existingWordList, source, options, progress, WordCollector::Scope::UntilFull);
    return collected ? std::move(collected->merged().text) : std::string();
}

std::vector<MergeCandidate> mergeCandidates(std::string_view existingWordList, MergeText& source,
                                            const MergeOptions& options, const MergeProgress& progress)
{
    const std::unique_ptr<WordCollector> collected =
        collectWords(existingWordList, source, options, progress, WordCollector::Scope::WholeText);
    return collected ? collected->candidates() : std::vector<MergeCandidate>();
}

std::vector<MergeCandidate> mergeCandidates(std::string_view existingWordList, std::string_view source,
                                            const MergeOptions& options, const MergeProgress& progress)
{
    MergeText text = MergeText::windows1252View(source);
    return mergeCandidates(existingWordList, text, options, progress);
}

std::string mergeWords(std::string_view existingWordList, std::string_view source, const MergeOptions& options,
                       const MergeProgress& progress)
{
    MergeText text = MergeText::windows1252View(source);
    return mergeWords(existingWordList, text, options, progress);
}

} // namespace lexido
