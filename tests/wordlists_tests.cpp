// Word lists of other tools: each format read from a small file of its own,
// recognition, the import rule, the limits, the written forms and the round
// trip of export and import.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "base/textcodec.h"
#include "operations/dictionary.h"
#include "operations/wordlists.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

// Each test runs with the collation locale set to en_US, so results that depend on collation, such
// as the order A, b, c expected in the last test, do not vary with the machine's locale.
class WordListTest : public ::testing::Test {
protected:
    void SetUp() override { setCollationLocale("en_US"); }
};

// Reads a whole file from the wordlists folder under the data directory that LEXIDO_TEST_DATA
// names. The expectations below are written against these exact bytes.
std::string fixture(const std::string& name)
{
    return readFile(std::string(LEXIDO_TEST_DATA) + "/wordlists/" + name);
}

// Flattens a read into strings and appends " (wrong)" to entries marked wrong, so one vector
// comparison checks both the text and the mark. For example, Vim's "teh/!" becomes "teh (wrong)".
std::vector<std::string> entryTexts(const WordListRead& read)
{
    std::vector<std::string> texts;
    for (const WordListEntry& entry : read.entries)
        texts.push_back(entry.text + (entry.markedWrong ? " (wrong)" : ""));
    return texts;
}

// Each fixture is read either with a format asked for or with none, which leaves recognition to
// the name and bytes. The read must report the expected format, encoding label and entries, with
// the format's own syntax removed. CUSTOM.DIC appears in both ways, so asking and recognising must
// agree.
TEST_F(WordListTest, ReadsEachFormatsFileLeavingOnlyItsSyntaxOut)
{
    struct Case {
        const char* file;
        // std::nullopt means no format is asked, so the format comes from recognition.
        std::optional<WordListFormat> asked;
        WordListFormat format;
        const char* encoding;
        std::vector<std::string> entries;
        // The name of an affix fixture, set only for latin.dic. Its text goes into hunspellAff.
        const char* aff = nullptr;
    };
    const Case cases[] = {
        {"user.dic",
         std::nullopt,
         WordListFormat::LibreOffice,
         "utf-8",
         {"Roma", "e-mail", "MP3", "Lexido", "O'Neill"}},
        {"personal.pws", std::nullopt, WordListFormat::Aspell, "utf-8", {"café", "rock'n'roll", "MP3"}},
        {"latin.dic",
         std::nullopt,
         WordListFormat::Hunspell,
         "iso-8859-1",
         {"Roma", "naïve", "x/y", "MP3"},
         "latin.aff"},
        {"CUSTOM.DIC", WordListFormat::Word, WordListFormat::Word, "utf-16le", {"Roma", "e-mail", "€"}},
        {"CUSTOM.DIC", std::nullopt, WordListFormat::Word, "utf-16le", {"Roma", "e-mail", "€"}},
        {"persdict.dat", WordListFormat::Firefox, WordListFormat::Firefox, "utf-8", {"Roma", "e-mail", "café"}},
        {"spell.add",
         WordListFormat::Vim,
         WordListFormat::Vim,
         "utf-8",
         {"Roma", "teh (wrong)", "yon", "MP3", "colour"}},
        {"utf16be.txt", std::nullopt, WordListFormat::Lines, "utf-16be", {"Roma", "café"}},
        {"cp1252.txt", std::nullopt, WordListFormat::Lines, "cp1252", {"café", "€uro"}},
        {"utf8bom.txt", std::nullopt, WordListFormat::Lines, "utf-8 with BOM", {"café", "Roma"}},
    };
    for (const Case& c : cases) {
        WordListReadOptions options;
        options.format = c.asked;
        options.name = c.file;
        // The affix text lets the Hunspell read take its encoding from the file itself, which
        // outranks the option and the bytes, as the next test shows.
        if (c.aff)
            options.hunspellAff = fixture(c.aff);
        const WordListRead read = readWordList(fixture(c.file), options);
        // ASSERT rather than EXPECT: when a read fails, the comparisons below would only repeat
        // the failure. The file name in the message tells which case broke.
        ASSERT_TRUE(read) << c.file;
        EXPECT_EQ(read.format, c.format) << c.file;
        EXPECT_EQ(read.encoding, c.encoding) << c.file;
        EXPECT_EQ(entryTexts(read), c.entries) << c.file;
    }
}

TEST_F(WordListTest, EncodingComesFromTheFileThenTheOptionThenTheBytes)
{
    // Latin-1 bytes: with no .aff, the option decides; without it they hold
    // no multi-byte UTF-8 and are read as Windows-1252.
    const std::string dic = fixture("latin.dic");
    WordListReadOptions options;
    options.name = "latin.dic";
    // An encoding option with no .aff file, so the option decides.
    options.encoding = TextEncoding::latin9();
    EXPECT_EQ(readWordList(dic, options).encoding, "iso-8859-15");
    // The braces fill, in order, format, encoding, hunspellAff and name. With only the name given,
    // the guess falls to the bytes.
    EXPECT_EQ(readWordList(dic, {std::nullopt, std::nullopt, std::nullopt, "latin.dic"}).encoding, "cp1252");
    // The option still says Latin-9 here, but the .aff declaration wins.
    options.hunspellAff = "SET ISO8859-1\n";
    EXPECT_EQ(readWordList(dic, options).encoding, "iso-8859-1");
    // A character set the reader does not know refuses the file. The encoding field then echoes
    // the declared name as written, in upper case.
    options.hunspellAff = "SET ISCII-DEVANAGARI\n";
    const WordListRead unknown = readWordList(dic, options);
    EXPECT_EQ(unknown.status, WordListRead::Status::UnknownEncoding);
    EXPECT_EQ(unknown.encoding, "ISCII-DEVANAGARI");

    // With no name and no format, only the option decides. Under Latin-9, the byte A4 reads as €.
    const WordListRead latin9 = readWordList("\xA4uro\n", {std::nullopt, TextEncoding::latin9(), std::nullopt});
    EXPECT_EQ(entryTexts(latin9), std::vector<std::string>{"€uro"});
}

// The encoding is decided once for the whole file. A line that does not decode under that decision
// is kept as an entry with a problem, and it does not switch the file to another encoding.
TEST_F(WordListTest, OneDecisionPerFileAndLinesThatDoNotDecodeAreRefusedAlone)
{
    struct Case {
        const char* what;
        std::string bytes;
        WordListReadOptions options;
        const char* encoding;
        std::vector<std::string> entries; // the problem after " !" when refused
    };
    // Builds options in the order format, encoding, hunspellAff, name, always leaving hunspellAff
    // empty.
    auto given = [](std::optional<WordListFormat> format, std::optional<TextEncoding> encoding = std::nullopt,
                    std::string name = {}) {
        return WordListReadOptions{format, encoding, std::nullopt, name};
    };
    // A single Latin-1 line in a UTF-8 file is marked alone, while a file with no multi-byte UTF-8
    // sequence is read as cp1252. Firefox and Vim without a declaration are read as UTF-8 only. An
    // explicit encoding overrides a declaration that the bytes contradict. In UTF-16, a dangling
    // last byte gives the last line a cut-off problem: "al" in the 11-byte case, and an empty text
    // in the 7-byte case.
    const Case cases[] = {
        {"one Latin-1 line among UTF-8",
         "na\xC3\xAFve\nZ\xC3\xBCrich\ncaf\xE9\n",
         {},
         "utf-8",
         {"naïve", "Zürich", "café !not valid utf-8"}},
        {"no multi-byte UTF-8 at all", "caf\xE9\nna\xEFve\n", {}, "cp1252", {"café", "naïve"}},
        {"Firefox is UTF-8 only",
         "caf\xE9\nna\xC3\xAFve\n",
         given(WordListFormat::Firefox),
         "utf-8",
         {"café !not valid utf-8", "naïve"}},
        {"Vim without /encoding= is UTF-8",
         "caf\xE9\n",
         given(std::nullopt, std::nullopt, "x.add"),
         "utf-8",
         {"café !not valid utf-8"}},
        {"Vim's /encoding= is honoured",
         "/encoding=iso-8859-15\n\xBDuvre\n",
         given(WordListFormat::Vim),
         "iso-8859-15",
         {"œuvre"}},
        {"aspell without an encoding: the language's character set",
         "personal_ws-1.1 it 1 \n\xBDuvre\n",
         {},
         "iso-8859-15 (aspell's it)",
         {"œuvre"}},
        {"--encoding settles a contradicted declaration",
         "personal_ws-1.1 en 1 iso-8859-1\ncaf\xC3\xA9\n",
         given(std::nullopt, TextEncoding::utf8()),
         "utf-8",
         {"café"}},
        {"KOI8-R by its name",
         "\xD3\xCC\xCF\xD7\xCF\n",
         given(std::nullopt, TextEncoding::named("KOI8-R")),
         "koi8-r",
         {"слово"}},
        {"UTF-32 is named as it is", std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0", 12), {}, "utf-32le", {"a"}},
        {"UTF-16 with an odd byte count",
         std::string("\xFF\xFE"
                     "a\0\n\0a\0l\0p",
                     11),
         {},
         "utf-16le",
         {"a", "al !cut off at the end of the file"}},
        {"UTF-16 cut off after a line break",
         std::string("\xFF\xFE"
                     "a\0\n\0p",
                     7),
         {},
         "utf-16le",
         {"a", " !cut off at the end of the file"}},
    };
    for (const Case& c : cases) {
        const WordListRead read = readWordList(c.bytes, c.options);
        // The detail is streamed so that a refused file shows why it was refused.
        ASSERT_TRUE(read) << c.what << ": " << read.detail;
        EXPECT_EQ(read.encoding, c.encoding) << c.what;
        std::vector<std::string> entries;
        for (const WordListEntry& entry : read.entries)
            entries.push_back(entry.text + (entry.problem.empty() ? "" : " !" + entry.problem));
        EXPECT_EQ(entries, c.entries) << c.what;
    }

    // A declaration that the bytes contradict refuses the file, naming both.
    const WordListRead contradicted = readWordList("personal_ws-1.1 en 1 iso-8859-1\ncaf\xC3\xA9\n", {});
    // These are the same bytes as the case where the encoding option settles the contradiction.
    // Only the missing option turns them into a refusal.
    EXPECT_EQ(contradicted.status, WordListRead::Status::ConflictingEncodings);
    EXPECT_NE(contradicted.detail.find("iso-8859-1"), std::string::npos);
    EXPECT_NE(contradicted.detail.find("utf-8"), std::string::npos);
}

// Recognition and reading must never take a format's mark for part of a word. Vim's "/!", a
// Hunspell count line, Hunspell's flags and fields, and LibreOffice's "=" and bracketed parts all
// stay out of the texts. A plain list keeps its slashes and digits as words.
TEST_F(WordListTest, RecognitionNeverTakesAMarkForAWord)
{
    using Status = WordListRead::Status;
    struct Case {
        const char* name;
        std::string bytes;
        Status status;
        WordListFormat format;
        std::vector<std::string> entries = {};
    };
    // Cases whose status is not Ok expect no entries, through the empty default. Two Hunspell
    // cases show the count line is dropped even when it disagrees with the number of words. A .pws
    // file without its header gives CannotTell. A LibreOffice header with no "---" line is
    // NotThisFormat. Word's exclusion lists are Negative. An ELF header or escape and bell bytes
    // make the file NotAWordList.
    const Case cases[] = {
        {"spell.add",
         "teh/!\nwierd/!\n#ndoneword\ngood\n",
         Status::Ok,
         WordListFormat::Vim,
         {"teh (wrong)", "wierd (wrong)", "good"}},
        {"words.txt",
         "2024\n24/7\nkm/h\ncolour\nTCP/IP\n",
         Status::Ok,
         WordListFormat::Lines,
         {"2024", "24/7", "km/h", "colour", "TCP/IP"}},
        {"en.dic", "3\nhello/S\nworld\n", Status::Ok, WordListFormat::Hunspell, {"hello", "world"}},
        {"en.dic", "5\nhello/S\n", Status::Ok, WordListFormat::Hunspell, {"hello"}}, // a count that is off
        {"fr.dic",
         "2\nBakersfield po:npr is:epi is:inv\nrock'n'roll\tst:rock\n",
         Status::Ok,
         WordListFormat::Hunspell,
         {"Bakersfield", "rock'n'roll"}},
        {"personal.dic",
         "colour\n*colour\ngoogle/Google\n",
         Status::Ok,
         WordListFormat::HunspellPersonal,
         {"colour", "colour (wrong)", "google"}},
        {"plain.dic", "colour\nhello\n", Status::Ok, WordListFormat::HunspellPersonal, {"colour", "hello"}},
        {"x.pws", "colour\n", Status::CannotTell, WordListFormat::Lines},
        {"anything", "personal_repl-1.1 en 0\n", Status::ReplacementList, WordListFormat::Aspell},
        {"anything", "OOoUserDict2\nlang: <none>\n---\nx\n", Status::UnreadVersion, WordListFormat::LibreOffice},
        {"old.dic", "WBSWG6\x01\x02", Status::UnreadVersion, WordListFormat::LibreOffice},
        {"user.dic", "OOoUserDict1\nlang: <none>\ntype: positive\n", Status::NotThisFormat,
         WordListFormat::LibreOffice},
        {"user.dic",
         "OOoUserDict1\nlang: <none>\ntype: positive\n---\n# a comment line\nQua=xo=lo\nabc[=b]de\nteh==the\n",
         Status::Ok,
         WordListFormat::LibreOffice,
         {"Quaxolo", "abcde", "teh"}},
        {"persdict.dat", "Roma\n2024\n", Status::Ok, WordListFormat::Firefox, {"Roma", "2024"}},
        {"Custom.exc", "teh\n", Status::Negative, WordListFormat::Word},
        {"ExcludeDictionaryEN0409.lex", std::string("\xFF\xFEt\0e\0h\0", 8), Status::Negative, WordListFormat::Word},
        {"CUSTOM.DIC", std::string("\xFF\xFEt\0o\0\r\0\n\0", 10), Status::Ok, WordListFormat::Word, {"to"}},
        {"true.dat",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         Status::NotAWordList, WordListFormat::Lines},
        {"controls.txt", "a\x1B[0m\nb\x07\x08\n", Status::NotAWordList, WordListFormat::Lines},
    };
    for (const Case& c : cases) {
        // Only the name is given, so both the status and the format come from recognition alone.
        const WordListRead read = readWordList(c.bytes, {std::nullopt, std::nullopt, std::nullopt, c.name});
        EXPECT_EQ(read.status, c.status) << c.name << " " << c.bytes;
        EXPECT_EQ(read.format, c.format) << c.name << " " << c.bytes;
        EXPECT_EQ(entryTexts(read), c.entries) << c.name << " " << c.bytes;
    }
}

// The dictionaries Debian installs for hunspell (hunspell-en-us, hunspell-fr;
// hunspell 1.7.1): every line is one word, read without its flags and without
// the morphological fields that follow a blank ("Bakersfield po:npr is:epi").
// fr.dic's count line says 84172 for 84139 words: the count only sizes
// hunspell's tables.
TEST_F(WordListTest, DebiansHunspellDictionariesGiveOneWordALine)
{
    // Records whether any dictionary was found. Without one, the test skips rather than passing
    // with nothing checked.
    bool readOne = false;
    for (const char* language : {"en_US", "fr"}) {
        const std::string dic = std::string("/usr/share/hunspell/") + language + ".dic";
        std::string bytes;
        std::string aff;
        // A language whose .dic or .aff file is missing is passed over.
        if (!readWholeFile(dic, bytes) || !readWholeFile(affixFilePath(dic), aff))
            continue;
        readOne = true;
        WordListReadOptions options;
        options.name = dic;
        options.hunspellAff = aff;
        const WordListRead read = readWordList(bytes, options);
        ASSERT_TRUE(read) << dic << ": " << read.detail;
        // Checks that the read took its format from the name and the content, and its encoding as
        // UTF-8.
        EXPECT_EQ(describeWordListRead(read), "Format: hunspell (utf-8, from the name and content)");
        // Counts the non-empty lines of the raw bytes. The first of them is the count line, so the
        // entries should number one fewer.
        std::size_t words = 0;
        forEachLine(bytes, [&](std::string_view line) {
            words += !line.empty();
            return true;
        });
        EXPECT_EQ(read.entries.size(), words - 1) << dic; // all but the count line
        for (const WordListEntry& entry : read.entries) {
            // Every entry must have decoded and must have lost its flags (after "/" or a tab) and
            // its morphological fields (" po:").
            ASSERT_TRUE(entry.problem.empty()) << dic << " line " << entry.line << ": " << entry.problem;
            ASSERT_EQ(entry.text.find_first_of("/\t"), std::string::npos) << dic << " line " << entry.line;
            ASSERT_EQ(entry.text.find(" po:"), std::string::npos) << dic << " line " << entry.line;
        }
        // In fr.dic, "Bakersfield" carries morphological fields on its line. It must still come
        // through as the bare word.
        if (std::string_view(language) == "fr") {
            const bool found = std::any_of(read.entries.begin(), read.entries.end(),
                                           [](const WordListEntry& entry) { return entry.text == "Bakersfield"; });
            EXPECT_TRUE(found);
        }
    }
    // The skip happens only when neither language was installed.
    if (!readOne)
        GTEST_SKIP() << "no hunspell dictionary of Debian's is installed";
}

// A format asked for that the content plainly does not match gives NotThisFormat, rather than a
// read that turns the syntax into words.
TEST_F(WordListTest, AFormatTheContentContradictsIsRefused)
{
    const std::pair<std::string, WordListFormat> cases[] = {
        {fixture("persdict.dat"), WordListFormat::LibreOffice}, {fixture("user.dic"), WordListFormat::Aspell},
        {fixture("user.dic"), WordListFormat::Hunspell},        {fixture("persdict.dat"), WordListFormat::Word},
        {"colour\n*colour\n", WordListFormat::Hunspell},        {fixture("CUSTOM.DIC"), WordListFormat::Vim},
        {fixture("utf16be.txt"), WordListFormat::Firefox},
    };
    for (const auto& [bytes, format] : cases) {
        WordListReadOptions options;
        options.format = format;
        EXPECT_EQ(readWordList(bytes, options).status, WordListRead::Status::NotThisFormat)
            << wordListFormatName(format);
    }
    WordListReadOptions lines;
    lines.format = WordListFormat::Lines;
    // Lines asks nothing of the content, so the same LibreOffice file is accepted under it.
    EXPECT_TRUE(readWordList(fixture("user.dic"), lines));
}

TEST_F(WordListTest, ANegativeLibreOfficeDictionaryIsRefusedWhole)
{
    // A negative LibreOffice dictionary gives no entries at all, not just some of them.
    const WordListRead read = readWordList(fixture("negative.dic"), {});
    EXPECT_EQ(read.status, WordListRead::Status::Negative);
    EXPECT_TRUE(read.entries.empty());
}

TEST_F(WordListTest, ImportKeepsEntriesAsTheyAreAndCountsWhatItSkips)
{
    // The list already holds "Roma", so the entry "roma" counts as present.
    LemmaList lemmata;
    lemmata.add("Roma");
    std::vector<WordListEntry> entries = {
        {1, "roma"},                // present, case ignored
        {2, "e-mail"},              // kept
        {3, "E-Mail"},              // an earlier entry, case ignored
        {4, "cafe\xCC\x81"},        // e + combining acute: NFC gives é
        {5, "tab\there"},           // control character
        {6, "\xCE\xA9mega"},        // Greek: no Windows-1252 byte
        {7, std::string(256, 'x')}, // too long
        {8, std::string(255, 'y')}, // just fits
        {9, "teh", true},           // marked wrong
        {10, "   "},                // empty: skipped, not counted
        {11, "\xFF\xFE"},           // not UTF-8
        {12, "  MP3 "},             // blanks at the ends go
    };
    const ImportPlan plan = planImport(lemmata, entries);
    // Added lemmata come back in entry order and as Windows-1252 bytes. "cafe" followed by the
    // combining acute becomes the single byte E9 after NFC. "  MP3 " loses its blanks.
    EXPECT_EQ(plan.added, (std::vector<std::string>{"e-mail", "caf\xE9", std::string(255, 'y'), "MP3"}));
    // The two present entries are "roma" and "E-Mail".
    EXPECT_EQ(plan.present, 2u);
    std::vector<std::size_t> refusedLines;
    for (const ImportRefusal& refusal : plan.refused)
        refusedLines.push_back(refusal.line);
    EXPECT_EQ(refusedLines, (std::vector<std::size_t>{5, 6, 7, 9, 11}));
    EXPECT_EQ(plan.refused[0].reason, "A lemma cannot contain control characters");
    EXPECT_EQ(plan.refused[3].reason, "marked wrong");
    // The 4 added, 2 present and 5 refused counts come straight from the plan.
    EXPECT_EQ(importOutcomeText(plan), "Imported 4 lemmata (2 already present, 5 refused)");
}

TEST_F(WordListTest, LimitsAreMeasuredOnTheWouldBeText)
{
    TextFit lemmata;
    // "abcde" plus its CRLF is 7 characters of the text.
    lemmata.addLine("abcde");
    // 7 + 166664 * 3 = 499,999 characters: fits; one more lemma does not.
    std::vector<std::string> added(166664, "x");
    // The fit measures the text the list would have with the additions, not the additions alone.
    ImportFit fit = importFit(lemmata, added);
    EXPECT_EQ(fit.status, PackStatus::Ok);
    EXPECT_EQ(fit.length, 499999u);
    // "yz" adds 2 characters plus 2 for its line end: 499999 + 4 = 500003, over the limit.
    added.push_back("yz");
    fit = importFit(lemmata, added);
    EXPECT_EQ(fit.status, PackStatus::TooLong);
    EXPECT_EQ(describeImportFit(fit), "needs 500003 of 499999 characters");

    // Byte values 1 to 255 without CR and LF give 253 one-byte lemmata. Together with CR and LF in
    // the text, that makes 255 distinct byte values against a limit of 254.
    std::vector<std::string> everyByte;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            everyByte.emplace_back(1, static_cast<char>(b));
    fit = importFit(TextFit(), everyByte);
    EXPECT_EQ(fit.status, PackStatus::TooManySymbols);
    EXPECT_EQ(describeImportFit(fit), "needs 255 of 254 byte values");
}

TEST_F(WordListTest, AnEmptyListGivesEachFormatsEmptyForm)
{
    const std::pair<WordListFormat, std::string> cases[] = {
        {WordListFormat::Lines, ""},
        {WordListFormat::LibreOffice, "OOoUserDict1\nlang: <none>\ntype: positive\n---\n"},
        {WordListFormat::Hunspell, "0\n"},
        {WordListFormat::HunspellPersonal, ""},
        {WordListFormat::Aspell, "personal_ws-1.1 en 0 utf-8\n"},
        {WordListFormat::Word, "\xFF\xFE"},
        {WordListFormat::Firefox, ""},
        {WordListFormat::Vim, "/encoding=utf-8\n"},
    };
    // An empty list still gets each format's frame. Hunspell gets a count of 0, Aspell a header
    // with 0 words, Word a bare UTF-16LE byte-order mark, and Vim its encoding line. Lines,
    // HunspellPersonal and Firefox get nothing.
    for (const auto& [format, bytes] : cases) {
        WordListWriteOptions options;
        options.format = format;
        EXPECT_EQ(writeWordList(LemmaList(), options).bytes, bytes) << wordListFormatName(format);
    }
}

TEST_F(WordListTest, ExportWritesEachFormatAsItsToolsReadIt)
{
    // Lemmata are held as Windows-1252 bytes, so "caf\xE9" is café.
    LemmaList lemmata;
    for (const char* lemma : {"caf\xE9", "x/y"})
        lemmata.add(lemma);
    // The options are format, language and encoding. Hunspell writes the count 2 and escapes the
    // slash as "\/". Vim, HunspellPersonal and Aspell drop "x/y", so Aspell's header counts 1.
    // Word writes UTF-16LE with a byte-order mark and CRLF even though UTF-8 is asked.
    const std::pair<WordListWriteOptions, std::string> cases[] = {
        {{WordListFormat::Lines, "", TextEncoding::utf8()}, "café\nx/y\n"},
        {{WordListFormat::Lines, "", TextEncoding::cp1252()}, "caf\xE9\nx/y\n"},
        {{WordListFormat::LibreOffice, "de-DE", TextEncoding::utf8()},
         "OOoUserDict1\nlang: de-DE\ntype: positive\n---\ncafé\nx/y\n"},
        {{WordListFormat::Hunspell, "", TextEncoding::utf8()}, "2\ncafé\nx\\/y\n"},
        {{WordListFormat::Vim, "", TextEncoding::utf8()}, "/encoding=utf-8\ncafé\n"},
        {{WordListFormat::HunspellPersonal, "", TextEncoding::utf8()}, "café\n"},
        {{WordListFormat::Aspell, "fr", TextEncoding::utf8()}, "personal_ws-1.1 fr 1 utf-8\ncafé\n"},
        {{WordListFormat::Word, "", TextEncoding::utf8()},
         std::string("\xFF\xFE"
                     "c\0a\0f\0\xE9\0\r\0\n\0x\0/\0y\0\r\0\n\0",
                     24)},
    };
    for (const auto& [options, bytes] : cases)
        EXPECT_EQ(writeWordList(lemmata, options).bytes, bytes) << wordListFormatName(options.format);
}

TEST_F(WordListTest, ExportRefusesWhatTheFormatWouldChangeOrItsToolReject)
{
    struct Case {
        WordListFormat format;
        std::string lemma;
        bool refused;
    };
    // Aspell refuses a hyphen or a leading apostrophe but keeps inner ones. Vim refuses "#" and
    // "/". For Vim, 232 q plus é is 234 bytes of UTF-8 and fits, while 233 q plus é is 235 bytes
    // and does not. HunspellPersonal counts characters: 99 é fit, 100 q do not. Lines refuses
    // lemmata that open like another format's header. Firefox refuses a tab, a soft hyphen or a
    // trailing no-break space, but keeps an inner one.
    const Case cases[] = {
        {WordListFormat::Aspell, "e-mail", true},
        {WordListFormat::Aspell, "'tis", true},
        {WordListFormat::Aspell, "rock'n'roll", false},
        {WordListFormat::Aspell, "na\xEFve", false},
        {WordListFormat::Aspell, "n\xBA", true},
        {WordListFormat::Aspell, "\x83oo", true},
        {WordListFormat::Vim, "#hash", true},
        {WordListFormat::Vim, "/slash", true},
        {WordListFormat::Vim, "and/or", true},
        // Vim counts the bytes of UTF-8: 234 of them fit.
        {WordListFormat::Vim, std::string(232, 'q') + "\xE9", false},
        {WordListFormat::Vim, std::string(233, 'q') + "\xE9", true},
        {WordListFormat::Lines, "OOoUserDict1", true},
        {WordListFormat::Lines, "personal_ws-x", true},
        {WordListFormat::Lines, "2024", false},
        {WordListFormat::Firefox, "2024", false},
        {WordListFormat::Word, "2024", false},
        {WordListFormat::Hunspell, "2024", false},
        {WordListFormat::Hunspell, "a/b", false},
        {WordListFormat::Hunspell, "Bakersfield po:npr", true},
        {WordListFormat::HunspellPersonal, "*starred", true},
        {WordListFormat::HunspellPersonal, "a/b", true},
        {WordListFormat::HunspellPersonal, "st*r", false},
        // hunspell counts characters; 99 fit.
        {WordListFormat::HunspellPersonal, std::string(99, '\xE9'), false},
        {WordListFormat::HunspellPersonal, std::string(100, 'q'), true},
        {WordListFormat::LibreOffice, "a//b", true},
        {WordListFormat::LibreOffice, "#hashtag", true},
        {WordListFormat::LibreOffice, "Qua=xo", true},
        {WordListFormat::LibreOffice, "a[b]", true},
        {WordListFormat::LibreOffice, "a/b", false},
        {WordListFormat::Lines, "", true},
        {WordListFormat::Hunspell, " lead", true},
        {WordListFormat::Firefox, "ta\tb", true},
        {WordListFormat::Firefox, "na\xADive", true},
        {WordListFormat::Firefox, "word\xA0", true},
        {WordListFormat::Firefox, "a\xA0priori", false},
    };
    for (const Case& c : cases) {
        LemmaList lemmata;
        // The lemma becomes the list's whole text as one CRLF-ended line. Even an empty lemma or
        // one led by a blank is then in the list for the writer to judge.
        lemmata.setText(c.lemma + "\r\n");
        WordListWriteOptions options;
        options.format = c.format;
        const WordListWrite written = writeWordList(lemmata, options);
        // Each lemma is either refused or written, never both and never neither.
        EXPECT_EQ(written.refused.size(), c.refused ? 1u : 0u) << wordListFormatName(c.format) << " " << c.lemma;
        EXPECT_EQ(written.written, c.refused ? 0u : 1u) << wordListFormatName(c.format) << " " << c.lemma;
    }

    // 0x80 is € in Windows-1252, and Latin-1 has no such character, so it is refused. Latin-9 has
    // € at A4, giving the bytes written below.
    LemmaList latin;
    latin.add("\x80uro");
    WordListWriteOptions options;
    options.encoding = TextEncoding::latin1();
    EXPECT_EQ(writeWordList(latin, options).refused.size(), 1u);
    options.encoding = TextEncoding::latin9();
    EXPECT_EQ(writeWordList(latin, options).bytes, "\xA4uro\n");
}

// Random lemmata of Windows-1252 characters that a list holds: not empty, no
// control character, no blank at the ends, at most 255 characters, different
// with case ignored.
LemmaList randomLemmata(std::mt19937& random, bool lettersOnly)
{
    // Letters include some Windows-1252 bytes above 0x7F. Other rounds add digits, punctuation,
    // the blank and further high bytes, which exercise each format's refusals.
    std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xE9\xE8\xFC\xDF\x9C\x8A\xC6";
    if (!lettersOnly)
        alphabet += "0123456789 -'/\\#.,!?=\x80\x85\xA0\xAB\xBF\x81";
    LemmaList lemmata;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> rare(0, 40);
    // 200 tries. Rejected tries are not replaced, so a list usually holds fewer than 200 lemmata.
    for (int i = 0; i < 200; ++i) {
        std::string lemma;
        // About one lemma in 41 has the maximum of 255 characters, to reach the formats' length
        // limits. The others have 1 to 12.
        const int n = rare(random) == 0 ? 255 : length(random);
        for (int k = 0; k < n; ++k)
            lemma.push_back(alphabet[pick(random)]);
        // A lemma with a blank at either end, or one equal to an earlier one with case ignored, is
        // dropped rather than repaired.
        if (lemma.front() == ' ' || lemma.back() == ' ' || lemmata.findIgnoringCase(lemma) >= 0)
            continue;
        lemmata.add(lemma);
    }
    return lemmata;
}

TEST_F(WordListTest, ExportThenImportGivesTheSameLemmataInEveryFormat)
{
    // The fixed seed makes every run draw the same lists, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Each name is a file name that recognition should match to its format.
    const std::pair<WordListFormat, const char*> formats[] = {
        {WordListFormat::Lines, "x.txt"},          {WordListFormat::LibreOffice, "x.dic"},
        {WordListFormat::Hunspell, "x.dic"},       {WordListFormat::HunspellPersonal, "x.dic"},
        {WordListFormat::Aspell, "x.pws"},         {WordListFormat::Word, "x.dic"},
        {WordListFormat::Firefox, "persdict.dat"}, {WordListFormat::Vim, "x.add"}};
    for (int round = 0; round < 20; ++round) {
        // Rounds 0, 4, 8, 12 and 16 use letters only.
        const bool lettersOnly = round % 4 == 0;
        const LemmaList lemmata = randomLemmata(random, lettersOnly);
        for (const auto& [format, name] : formats) {
            WordListWriteOptions options;
            options.format = format;
            const WordListWrite written = writeWordList(lemmata, options);
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < lemmata.count(); ++i) {
                // Refusals name lemmata in UTF-8, so the list's Windows-1252 bytes are converted
                // before comparing. The expected list keeps the Windows-1252 form, as planImport's
                // added does.
                const std::string utf8 = cp1252ToUtf8(lemmata.get(i));
                bool refused = false;
                for (const ExportRefusal& refusal : written.refused)
                    refused = refused || refusal.lemma == utf8;
                if (!refused)
                    expected.emplace_back(lemmata.get(i));
            }
            // Only what the format cannot hold is left out: letters always go,
            // but for words longer than Vim or hunspell checks.
            if (lettersOnly) {
                // In letters-only rounds, any refusal must come from Vim or HunspellPersonal and
                // be at least 100 bytes long.
                for (const ExportRefusal& refusal : written.refused)
                    EXPECT_TRUE((format == WordListFormat::Vim || format == WordListFormat::HunspellPersonal) &&
                                refusal.lemma.size() >= 100)
                        << wordListFormatName(format) << " " << refusal.lemma;
            }

            WordListReadOptions read;
            read.format = format;
            // The read-back asks for the written format, so recognition is tested separately
            // below.
            const WordListRead back = readWordList(written.bytes, read);
            ASSERT_TRUE(back) << wordListFormatName(format);
            // Recognition by content and name finds the same format (a
            // personal list of plain words looks like any list of lines).
            const WordListFormat recognised = recogniseWordList(written.bytes, name);
            EXPECT_TRUE(recognised == format ||
                        (format == WordListFormat::HunspellPersonal && recognised == WordListFormat::Lines))
                << wordListFormatName(format);
            // Planned against an empty list, every entry read back must be added, in the written
            // order, with nothing refused and nothing present.
            const ImportPlan plan = planImport(LemmaList(), back.entries);
            EXPECT_EQ(plan.added, expected) << wordListFormatName(format) << " round " << round;
            EXPECT_TRUE(plan.refused.empty()) << wordListFormatName(format);
            EXPECT_EQ(plan.present, 0u) << wordListFormatName(format);
        }
    }
}

TEST_F(WordListTest, AddAllAddsEveryLemmaInOneChangeOrNoneWhenTheyDoNotFit)
{
    Dictionary dictionary;
    // The dictionary starts with the single lemma "b".
    ASSERT_TRUE(dictionary.loadText("x.OVD", "b\r\n"));
    // Both lemmata go in, and the list keeps collation order, so "A" comes before "b".
    ASSERT_TRUE(dictionary.addAll({"c", "A"}));
    EXPECT_EQ(lemmataOf(dictionary.lemmata()), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_TRUE(dictionary.modified());

    // A single lemma of kMaxTextLength characters cannot fit beside the existing text. The status
    // names why, and the count shows nothing was added.
    const EditResult tooLong = dictionary.addAll({std::string(kMaxTextLength, 'z')});
    EXPECT_EQ(tooLong.status, EditStatus::WouldNotFit);
    EXPECT_EQ(tooLong.fit, PackStatus::TooLong);
    EXPECT_EQ(dictionary.lemmata().count(), 3u);

    // With room for 4 lemmata and 3 present, "d" alone would fit. The change is refused whole, so
    // neither "d" nor "e" is added.
    dictionary.setCapacity(4);
    EXPECT_EQ(dictionary.addAll({"d", "e"}).status, EditStatus::Full);
    EXPECT_EQ(dictionary.lemmata().count(), 3u);
}

} // namespace
} // namespace lexido::test
