// Aspell's rules for the words of a personal list: the built-in rules, rules
// read from a small data folder of our own, and both against the real aspell
// and its installed data files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "operations/aspellrules.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

std::string fixtureFolder()
{
    return std::string(LEXIDO_TEST_DATA) + "/aspell";
}

// A character of the Basic Multilingual Plane in UTF-8.
std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct Verdict {
    const char* language;
    std::string word; // UTF-8
    std::string reason;
};

// With no data files at all, the built-in rules answer.
TEST(AspellBuiltInRules, JudgeWordsAsAspellDoesForEachLanguage)
{
    const TempDir nothing;
    const std::vector<Verdict> cases = {
        {"en", "house", ""},
        {"en", "don't", ""},
        {"en", "rock'n'roll", ""},
        {"en", "don\u2019t", ""}, // the typographic apostrophe is written "'"
        {"en", "na\u00efve", ""},
        {"en", "Stra\u00dfe", ""},
        {"en", "\u0153uvre", ""},      // written "oeuvre"
        {"en", "\u0160\u00e1rka", ""}, // "Š" written "S"
        {"en", "n\u00ba", "\"\u00ba\" is not a letter of aspell's en"},
        {"en", "\u00aa", "\"\u00aa\" is not a letter of aspell's en"},
        {"en", "\u00b5m", "\"\u00b5\" is not a letter of aspell's en"},
        {"en", "\u0192oo", "\"\u0192\" is not in the character set of aspell's en (iso8859-1)"},
        {"en", "2024", "\"2\" is not a letter of aspell's en"},
        {"en", "mp3", "\"3\" is not a letter of aspell's en"},
        {"en", "sous-bois", "\"-\" is not a letter of aspell's en"},
        {"en", "ice cream", "\" \" is not a letter of aspell's en"},
        {"en", "po'", "\"'\" cannot end a word in aspell's en"},
        {"en", "'tis", "\"'\" cannot begin a word in aspell's en"},
        {"en", "a''b", "\"'\" must be followed by a letter in aspell's en"},
        {"en", "etc\u2026", "\"\u2026\" (written \"...\") is not a letter of aspell's en"},
        {"en", "", "an empty word"},
        {"en", "\xc3", "not valid UTF-8"},
        {"en", "\u0301", "nothing is left of it in aspell's en (iso8859-1)"},
        {"de", "Stra\u00dfe", ""},
        {"de", "geht's", "\"'\" is not a letter of aspell's de"},
        {"de", "n\u00ba", "\"\u00ba\" is not a letter of aspell's de"},
        {"fr", "sous-bois", ""},
        {"fr", "l'\u00e9cole", ""},
        {"fr", "a.b.c", ""},
        {"fr", "anti-", "\"-\" cannot end a word in aspell's fr"},
        {"fr", "-isme", "\"-\" cannot begin a word in aspell's fr"},
        {"fr", "a\u2026b", "\"\u2026\" (written \"...\") must be followed by a letter in aspell's fr"},
        {"fr", "po'", "\"'\" cannot end a word in aspell's fr"},
        {"it", "po'", ""},
        {"it", "citt\u00e0", ""},
        {"it", "\u0153uvre", ""}, // a letter of ISO 8859-15
        {"it", "\u20acuro", "\"\u20ac\" is not a letter of aspell's it"},
        {"it", "sous-bois", "\"-\" is not a letter of aspell's it"},
        {"it", "'tis", "\"'\" cannot begin a word in aspell's it"},
        {"it", "po''", "\"'\" must be followed by a letter in aspell's it"},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        const std::optional<AspellRules> rules = aspellRules(c.language, {nothing.path()});
        ASSERT_TRUE(rules);
        EXPECT_EQ(aspellRefusal(*rules, c.word), c.reason);
    }
}

TEST(AspellBuiltInRules, KnowFourLanguagesWithTheirCharsetsAndSpecials)
{
    const TempDir nothing;
    EXPECT_EQ(aspellLanguages({nothing.path()}), (std::vector<std::string>{"de", "en", "fr", "it"}));
    EXPECT_EQ(aspellLanguages({}), (std::vector<std::string>{"de", "en", "fr", "it"}));
    struct Case {
        const char* language;
        const char* charset;
        std::vector<AspellSpecial> specials;
    };
    const std::vector<Case> cases = {
        {"de", "iso8859-1", {}},
        {"en", "iso8859-1", {{U'\'', false, true, false}}},
        {"fr", "iso8859-1", {{U'\'', false, true, false}, {U'.', false, true, false}, {U'-', false, true, false}}},
        {"it", "iso8859-15", {{U'\'', false, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::optional<AspellRules> rules = aspellRules(c.language, {nothing.path()});
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->language, c.language);
        EXPECT_EQ(rules->charset, c.charset);
        EXPECT_EQ(rules->source, "built-in rules");
        EXPECT_EQ(rules->specials, c.specials);
    }
    // Aspell's language names are case sensitive, and en_US is one of its
    // dictionaries, not a language ("The language "en_US" is not known").
    for (const char* unknown : {"en_US", "EN", "xx", "", "../en", "en.dat"})
        EXPECT_FALSE(aspellRules(unknown, {nothing.path()})) << unknown;
}

// tests/data/aspell holds a made-up language zz with a small character set
// "Tiny8" of its own, a French file that overrides the built-in one, and
// files that are not languages.
TEST(AspellDataFiles, RulesComeFromTheLanguageFileAndItsCharacterSet)
{
    const std::optional<AspellRules> zz = aspellRules("zz", {fixtureFolder()});
    ASSERT_TRUE(zz);
    EXPECT_EQ(zz->charset, "Tiny8");
    EXPECT_EQ(zz->source, "aspell's data files in " + fixtureFolder());
    EXPECT_EQ(zz->letters, (std::set<char32_t>{U'7', U'a', U'b', U'c', 0x00E0, 0x03C0}));
    EXPECT_EQ(zz->characters.size(), 13u);
    EXPECT_EQ(zz->specials, (std::vector<AspellSpecial>{{U'\'', true, true, false},
                                                        {U'-', true, false, true},
                                                        {U'.', false, true, true},
                                                        {0x00B7, false, true, false}}));

    // The file's French rules stand in for the built-in ones; the character
    // set, not in the folder, is the built-in one.
    const std::optional<AspellRules> fr = aspellRules("fr", {fixtureFolder()});
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->source, "aspell's data files in " + fixtureFolder() + ", with built-in rules for iso8859-1");
    EXPECT_EQ(fr->specials, (std::vector<AspellSpecial>{{U'-', false, true, false}}));
    EXPECT_TRUE(fr->letters.contains(0x00E9));

    // The first folder that holds a file wins.
    const TempDir first;
    writeFile(first.file("fr.dat"), "name fr\ncharset iso8859-1\nspecial ' *--\n");
    const std::optional<AspellRules> firstFr = aspellRules("fr", {first.path(), fixtureFolder()});
    ASSERT_TRUE(firstFr);
    EXPECT_EQ(firstFr->specials, (std::vector<AspellSpecial>{{U'\'', true, false, false}}));
}

TEST(AspellDataFiles, JudgeWordsByTheFilesRules)
{
    const std::vector<Verdict> cases = {
        {"zz", "abc", ""},
        {"zz", "a7", ""},       // a letter of Tiny8
        {"zz", "\u03c0a", ""},  // Tiny8's byte F0
        {"zz", "\u0101b", ""},  // written "ab"
        {"zz", "\u00e1b", ""},  // the map's first table, not its later ones
        {"zz", "a\u0300b", ""}, // "a" and a combining grave: "à"
        {"zz", "ba\u0301", ""}, // the combining acute is dropped
        {"zz", "a\u2019b", ""}, // written "a'b"
        {"zz", "a\u00b7b", ""}, // special by a byte of Tiny8 in zz.dat
        {"zz", "'ab", ""},
        {"zz", "a'b", ""},
        {"zz", "ab-", ""},
        {"zz", "a.b", ""},
        {"zz", "ab.", ""},
        {"zz", "d", "\"d\" is not in the character set of aspell's zz (Tiny8)"},
        {"zz", "a\u00ba", "\"\u00ba\" is not a letter of aspell's zz"},
        {"zz", "ab'", "\"'\" cannot end a word in aspell's zz"},
        // Allowed at the beginning but not in the middle: aspell checks the
        // first character as a middle one too.
        {"zz", "-ab", "\"-\" cannot begin a word in aspell's zz"},
        {"zz", "a-b", "\"-\" cannot be inside a word in aspell's zz"},
        {"zz", ".ab", "\".\" cannot begin a word in aspell's zz"},
        {"zz", "a..b", "\".\" must be followed by a letter in aspell's zz"},
        {"zz", "'", "\"'\" must be followed by a letter in aspell's zz"},
        {"zz", "a\u00b7", "\"\u00b7\" cannot end a word in aspell's zz"},
        {"fr", "sous-bois", ""},
        {"fr", "l'\u00e9cole", "\"'\" is not a letter of aspell's fr"},
    };
    for (const Verdict& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.word);
        const std::optional<AspellRules> rules = aspellRules(c.language, {fixtureFolder()});
        ASSERT_TRUE(rules);
        EXPECT_EQ(aspellRefusal(*rules, c.word), c.reason);
    }
}

TEST(AspellDataFiles, OnlyFilesNamingTheirLanguageWithAKnownCharacterSetAreLanguages)
{
    // yy.dat names another language, ww.dat a character set that is nowhere,
    // zz_affix.dat no language at all.
    EXPECT_EQ(aspellLanguages({fixtureFolder()}), (std::vector<std::string>{"fr", "zz"}));
    for (const char* notOne : {"yy", "ww", "zz_affix", "other"})
        EXPECT_FALSE(aspellRules(notOne, {fixtureFolder()})) << notOne;
    // A built-in language the folder lacks still has its rules.
    const std::optional<AspellRules> it = aspellRules("it", {fixtureFolder()});
    ASSERT_TRUE(it);
    EXPECT_EQ(it->source, "built-in rules");
}

// The real aspell. Aspell 0.60.8 (Debian 12, aspell-en 2020.12.07, aspell-de
// 20161207, aspell-fr 0.50-3, aspell-it 2.4-20070901) loads a personal list
// only when each of its words is valid, and showed: "nº", "ª", "µm", "ƒoo",
// digits anywhere ("2024", "mp3") invalid in all four languages; "ª", "º",
// "µ" are in ISO 8859-1 but typed as no letters; "œuvre" taken by en, de
// and fr as "oeuvre", "don’t" as "don't"; an apostrophe nowhere in de, only
// between letters in en and fr ("don't", "rock'n'roll", "l'école"), also at
// the end in it ("po'"); "-" and "." between letters in fr only.
class AspellRealTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v aspell >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "aspell is not installed";
    }

    // Aspell's verdict on a personal list that holds the word alone, with a
    // home of its own so that no user's files take part. Empty when aspell
    // loaded it, else its error.
    std::optional<std::string> aspellRefuses(const std::string& language, const std::string& word)
    {
        const std::string list = m_home.file("personal.pws");
        const std::string errors = m_home.file("errors");
        writeFile(list, "personal_ws-1.1 " + language + " 1 utf-8\n" + word + "\n");
        const std::string command = "env -u ASPELL_CONF HOME='" + m_home.path() + "' aspell --lang=" + language +
                                    " --personal='" + list + "' list </dev/null >/dev/null 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return std::nullopt;
        const std::string error = readFile(errors);
        return error.empty() ? std::string("exit status " + std::to_string(status)) : error;
    }

    TempDir m_home;
};

TEST_F(AspellRealTool, PersonalListVerdictsMatchTheRulesOfTheDataFilesAndTheBuiltInOnes)
{
    const std::vector<std::string> words = {
        "house",      "Haus",        "maison",
        "casa",       "n\u00ba",     "\u00aa",
        "\u00b5m",    "\u0192oo",    "geht's",
        "sous-bois",  "po'",         "l'\u00e9cole",
        "o'clock",    "rock'n'roll", "don't",
        "don\u2019t", "-ism",        "anti-",
        "2024",       "mp3",         "a1",
        "na\u00efve", "\u0153uvre",  "Stra\u00dfe",
        "caf\u00e9",  "\u00ffes",    "\u0160\u00e1rka",
        "\u20acuro",  "\u00bd",      "x\u00b2",
        "a.b.c",      "e-mail",      "a''b",
        "'tis",       "etc\u2026",   "\ufb01ne",
        "\u0100bc",   "ice cream",   "po''",
    };
    const TempDir nothing;
    int compared = 0;
    for (const char* language : {"en", "de", "fr", "it"}) {
        SCOPED_TRACE(language);
        const std::optional<AspellRules> installed = aspellRules(language);
        const std::optional<AspellRules> builtIn = aspellRules(language, {nothing.path()});
        ASSERT_TRUE(builtIn);
        if (!installed || installed->source == "built-in rules" || aspellRefuses(language, "house")) {
            std::cout << "aspell's " << language << " is not installed; not compared\n";
            continue;
        }
        for (const std::string& word : words) {
            SCOPED_TRACE(word);
            const std::optional<std::string> aspell = aspellRefuses(language, word);
            EXPECT_EQ(aspellRefusal(*installed, word).empty(), !aspell) << aspell.value_or("aspell took it");
            EXPECT_EQ(aspellRefusal(*builtIn, word).empty(), !aspell) << aspell.value_or("aspell took it");
        }
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "none of aspell's en, de, fr, it is installed";
}

// The built-in rules against the installed data files, character by
// character: every character of the Basic Multilingual Plane at the
// beginning, in the middle and at the end of a word gets the same verdict
// (aspell 0.60.8's iso-8859-1 and iso-8859-15 files).
TEST(AspellInstalledData, BuiltInRulesJudgeEveryCharacterAsTheDataFilesDo)
{
    const TempDir nothing;
    int compared = 0;
    for (const char* language : {"en", "de", "fr", "it"}) {
        SCOPED_TRACE(language);
        const std::optional<AspellRules> installed = aspellRules(language);
        if (!installed || installed->source != "aspell's data files in /usr/lib/aspell")
            continue;
        const std::optional<AspellRules> builtIn = aspellRules(language, {nothing.path()});
        ASSERT_TRUE(builtIn);
        EXPECT_EQ(builtIn->charset, installed->charset);
        EXPECT_EQ(builtIn->letters, installed->letters);
        EXPECT_EQ(builtIn->specials, installed->specials);
        int differences = 0;
        for (char32_t c = 1; c <= 0xFFFF && differences < 10; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const std::string ch = utf8(c);
            for (const std::string& word : {ch + "ab", "a" + ch + "b", "ab" + ch}) {
                const std::string fromFiles = aspellRefusal(*installed, word);
                const std::string fromBuiltIn = aspellRefusal(*builtIn, word);
                if (fromFiles.empty() != fromBuiltIn.empty()) {
                    ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " in \"" << word
                                  << "\": data files \"" << fromFiles << "\", built-in \"" << fromBuiltIn << "\"";
                    ++differences;
                }
            }
        }
        ++compared;
    }
    if (compared == 0)
        GTEST_SKIP() << "aspell's data files for en, de, fr, it are not installed";
}

} // namespace
} // namespace lexido::test
