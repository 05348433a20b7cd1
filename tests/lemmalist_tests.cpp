// The Lemma list: order, duplicates, loading, the finder and the capacity.

#include <gtest/gtest.h>

#include <random>

#include "base/localetext.h"
#include "operations/lemmalist.h"
#include "testsupport.h"

using namespace lexido;
using test::lemmataOf;

namespace {

// Builds a list from line text through setText, the same path a file load takes.
LemmaList listOf(const std::string& text)
{
    LemmaList list;
    list.setText(text);
    return list;
}

} // namespace

// An empty line loads as an empty lemma. In the last case the text stops at its NUL, so "zzz"
// after it is never read and only "b" and "a" load.
TEST(LemmaList, LoadsLinesSortedWithoutCheckingDuplicates)
{
    struct Case {
        std::string text;
        std::vector<std::string> lemmata;
    };
    const Case cases[] = {
        {"", {}},
        {"apple\r\nbanana\r\ncherry\r\n", {"apple", "banana", "cherry"}},
        {"cherry\nApple\rbanana", {"Apple", "banana", "cherry"}},
        {"b\r\n\r\na\r\n", {"", "a", "b"}},
        {"roma\r\nRoma\r\nroma\r\n", {"roma", "Roma", "roma"}}, // equal ones keep their text order
        {std::string("b\r\na\0zzz\r\n", 10), {"a", "b"}},
    };
    for (const auto& c : cases) {
        LemmaList list = listOf(c.text);
        EXPECT_EQ(lemmataOf(list), c.lemmata) << c.text;
    }
}

TEST(LemmaList, TextIsEveryLemmaWithCrLf)
{
    LemmaList list = listOf("b\nab");
    // Every lemma, the last one included, ends in CRLF: "b\nab" becomes "ab\r\nb\r\n".
    EXPECT_EQ(list.text(), "ab\r\nb\r\n");
    EXPECT_EQ(list.textLength(), list.text().size());
    list.clear();
    EXPECT_EQ(list.text(), "");
    EXPECT_EQ(list.count(), 0u);
}

TEST(LemmaList, AddKeepsOrderAndFindExactIgnoresCase)
{
    LemmaList list = listOf("apple\r\ncherry\r\nmango\r\n");
    // add returns the index the lemma took: "zebra" goes to 3 after apple, cherry and mango;
    // "Banana" goes to 1.
    EXPECT_EQ(list.add("zebra"), 3u);
    EXPECT_EQ(list.add("Banana"), 1u);
    EXPECT_EQ(lemmataOf(list), (std::vector<std::string>{"apple", "Banana", "cherry", "mango", "zebra"}));
    EXPECT_EQ(list.findIgnoringCase("APPLE"), 0);
    EXPECT_EQ(list.findIgnoringCase("banana"), 1);
    // Only whole lemmata match; a prefix gives -1.
    EXPECT_EQ(list.findIgnoringCase("zebr"), -1);
    // \xE1 is á in Windows-1252, which must not match "apple".
    EXPECT_EQ(list.findIgnoringCase("\xE1pple"), -1) << "accents are significant";
    list.remove(0);
    EXPECT_EQ(list.findIgnoringCase("apple"), -1);
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(list.text(), "Banana\r\ncherry\r\nmango\r\nzebra\r\n");
}

TEST(LemmaList, FinderSelectsTheLemmaOrTheFirstOneAfter)
{
    const LemmaList list = listOf("apple\r\nbanana\r\ncherry\r\n");
    struct Case {
        const char* typed;
        std::ptrdiff_t index;
    };
    // The finder returns the exact lemma or the first one after it: "bz" sorts past banana and
    // gives cherry (2), and "d" sorts past everything and gives 3, the count.
    const Case cases[] = {{"apple", 0}, {"a", 0}, {"b", 1}, {"bz", 2}, {"banana", 1}, {"cherry", 2}, {"d", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(list.finderSearch(c.typed), c.index) << c.typed;
    EXPECT_EQ(LemmaList().finderSearch("a"), -1) << "an empty list has nothing to select";
}

TEST(LemmaList, CapacityRefusalKeepsTheLemmataBefore)
{
    // Capacity 3. The fourth line is refused, and the three read before it (d, c, b) stay, sorted.
    LemmaList list(3);
    EXPECT_THROW(list.setText("d\r\nc\r\nb\r\na\r\n"), LemmaCapacityError);
    EXPECT_EQ(lemmataOf(list), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_THROW(list.add("e"), LemmaCapacityError);
    EXPECT_EQ(list.count(), 3u);
    // Removing a lemma frees room, so the next add fits.
    list.remove(0);
    EXPECT_NO_THROW(list.add("e"));
}

TEST(LemmaList, UnorderedLoadSortsLikeInsertionOneByOne)
{
    // The fixed seed makes the 3000 words the same on every run.
    std::mt19937 rng(5);
    const char* stems[] = {"rom", "Rom", "\xE9t", "et", "pi\xF9", "piu", "co-op", "zeb", "\xC6", "ae", "'t"};
    std::string text;
    LemmaList oneByOne;
    for (int i = 0; i < 3000; ++i) {
        // The stems pair accented and plain, capital and small, and hyphen and apostrophe forms,
        // so many words compare equal or close under the collation.
        std::string w = stems[rng() % std::size(stems)];
        w += static_cast<char>('a' + rng() % 26);
        if (rng() % 4 == 0)
            w += static_cast<char>('A' + rng() % 26);
        text += w + "\r\n";
        oneByOne.add(w);
    }
    const LemmaList loaded = listOf(text);
    ASSERT_EQ(loaded.count(), oneByOne.count());
    // A bulk load must give exactly the order of adding one at a time, position by position under
    // AnsiCompareText.
    for (std::size_t i = 0; i < loaded.count(); ++i)
        ASSERT_EQ(AnsiCompareText(loaded.get(i), oneByOne.get(i)), 0) << i;
    for (std::size_t i = 1; i < loaded.count(); ++i)
        ASSERT_LE(AnsiCompareText(loaded.get(i - 1), loaded.get(i)), 0) << i;
    // Saving and loading again keeps the list exactly.
    EXPECT_EQ(listOf(loaded.text()).text(), loaded.text());
}

TEST(LemmaList, CountText)
{
    EXPECT_EQ(lemmataCountText(0), "0 lemmata");
    // The word stays "lemmata" for a count of 1 too.
    EXPECT_EQ(lemmataCountText(1), "1 lemmata");
    EXPECT_EQ(lemmataCountText(1234), "1234 lemmata");
}
