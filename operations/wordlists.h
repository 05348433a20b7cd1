#pragma once

// Word lists of other spelling tools, read and written without loss.
//
// Reading takes a file's bytes apart into its entries: the format's syntax
// (header, count, flags, comments, byte order mark, line ends, blanks at the
// ends) goes, each entry stays as it is, decoded to UTF-8. Importing turns the
// entries into lemmata by the Lemma list's rules. Writing gives each format as
// its own tools read it, refusing the lemmata that its syntax would change or
// its tools would reject.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/textcodec.h"
#include "codec/packedfile.h"
#include "operations/lemmalist.h"

namespace lexido {

enum class WordListFormat {
    Lines,            // one entry a line
    LibreOffice,      // user dictionary: "OOoUserDict1", "lang: ...", "type: ...", "---", entries in UTF-8
    Hunspell,         // a dictionary: count line, then "word" or "word/FLAGS"; encoding from the .aff beside it
    HunspellPersonal, // a personal dictionary: no count, "*word" forbidden, "word/Model"
    Aspell,           // "personal_ws-1.1 LANG COUNT [ENCODING]", then one word a line
    Word,             // UTF-16 LE with a byte order mark, CR LF
    Firefox,          // UTF-8, one word a line
    Vim,              // UTF-8 spell word list: "#" comments, "/..." flags, "/" directives
};

// "lines", "libreoffice", "hunspell", "hunspell-personal", "aspell", "word", "firefox", "vim".
std::string_view wordListFormatName(WordListFormat format);
std::optional<WordListFormat> parseWordListFormat(std::string_view name);
// Every format's name, ", " between them.
std::string wordListFormatNames();

// The format of a file's bytes when none is given, from its content alone
// (its headers); `name`, the file's name, adds what its extension says.
WordListFormat recogniseWordList(std::string_view bytes, std::string_view name = {});

// ---- Reading ----

struct WordListEntry {
    std::size_t line = 0; // in the file, from 1
    std::string text;     // UTF-8 as decoded (not checked further)
    bool markedWrong = false;
    std::string problem = {}; // why the entry cannot be taken ("not valid utf-8"), or empty
};

struct WordListRead {
    enum class Status {
        Ok,
        NotThisFormat,        // the content contradicts the format asked for (see `detail`)
        Negative,             // a list of words marked wrong (see `detail`)
        UnknownEncoding,      // the file names an encoding not read here (see `encoding`)
        ConflictingEncodings, // the file declares an encoding its bytes contradict (see `detail`)
        NotAWordList,         // binary or otherwise not text (see `detail`)
        CannotTell,           // the name and the content disagree: --format must say
        ReplacementList,      // an aspell replacement list
        UnreadVersion,        // a version of a format that is not read here (see `detail`)
        UnknownLanguage,      // an aspell list of a language aspell does not know (see `detail`)
    };
    Status status = Status::Ok;
    WordListFormat format = WordListFormat::Lines;
    std::string formatReason; // "given", "from its header", "from the name", "from the name and content"
    std::string encoding;     // as shown: "utf-8", "utf-16le", "cp1252", "iso-8859-15 (aspell's it)"...
    std::string detail;       // more about a refusal, for the user
    std::vector<WordListEntry> entries;
    explicit operator bool() const { return status == Status::Ok; }
};

struct WordListReadOptions {
    std::optional<WordListFormat> format;   // recognised when absent
    std::optional<TextEncoding> encoding;   // where the file does not tell
    std::optional<std::string> hunspellAff; // the text of the .aff beside a Hunspell .dic
    std::string name = {};                  // the file's name, whose extension helps recognition
};

// Reads a whole file's bytes into its entries (for tests and fuzzers; the
// import streams the file through WordListParser).
WordListRead readWordList(std::string_view bytes, const WordListReadOptions& options);

// "Format: vim (utf-8, from the name)".
std::string describeWordListRead(const WordListRead& read);

// Why a file cannot be imported, naming it as `shownSource`; empty for Ok.
std::string describeWordListRefusal(const WordListRead& read, const std::string& shownSource);

// The path of the .aff of the same name beside a .dic ("x/en.dic" -> "x/en.aff").
std::string affixFilePath(const std::string& dicPath);

// ---- Importing ----

struct ImportRefusal {
    std::size_t line = 0;
    std::string entry;  // UTF-8, at most 60 characters of it
    std::string reason; // UTF-8
};

// How many refusals a plan keeps to show; the rest are counted.
constexpr std::size_t kKeptRefusals = 100;

// What importing the entries into a list would do.
struct ImportPlan {
    std::vector<std::string> added;     // Windows-1252 lemmata, in the order of the entries
    std::size_t present = 0;            // equal (case ignored) to a lemma present or to an earlier entry
    std::vector<ImportRefusal> refused; // the first kKeptRefusals refusals
    std::size_t refusedCount = 0;       // all of them
};

// What the reading tells as it goes, for a --verbose report.
struct ImportReporting {
    // The format and encoding, once decided, before the first entry.
    std::function<void(const WordListRead&)> decided;
    std::function<void(const ImportRefusal&)> refused;
    // An entry skipped as equal to `lemma` (case ignored) where it differs
    // from it: both UTF-8.
    std::function<void(std::size_t line, const std::string& entry, const std::string& lemma)> same;
};

// Plans the entries one by one: each becomes one lemma as it is (NFC,
// Windows-1252); blanks at its ends go, an empty one is skipped. Refused: an
// entry marked wrong or that did not decode, one with a control or invisible
// character, a character Windows-1252 cannot hold, or more than 255
// characters.
class ImportPlanner {
public:
    explicit ImportPlanner(const LemmaList& lemmata, ImportReporting reporting = {});

    // Takes one entry; false once what the plan adds can no longer fit the
    // list's file, when reading can stop.
    bool take(const WordListEntry& entry);
    // The line of the entry that made the plan too long, 0 when it fits.
    std::size_t overflowLine() const { return m_overflowLine; }

    const ImportPlan& plan() const { return m_plan; }
    ImportPlan takePlan() { return std::move(m_plan); }

private:
    void refuse(std::size_t line, std::string_view entry, std::string reason);

    const LemmaList& m_lemmata;
    ImportReporting m_reporting;
    ImportPlan m_plan;
    std::unordered_map<std::string, std::size_t> m_seen; // sort key -> index in added
    std::size_t m_length = 0;                            // of the would-be text
    std::size_t m_overflowLine = 0;
    std::string m_key;
};

// The plan of entries already read whole (for tests and fuzzers).
ImportPlan planImport(const LemmaList& lemmata, const std::vector<WordListEntry>& entries);

// What the list's file would need after adding the plan's lemmata: its
// text's length and distinct byte values, and whether that can be stored.
struct ImportFit {
    std::size_t length = 0;
    std::size_t distinctBytes = 0;
    PackStatus status = PackStatus::Ok;
};
ImportFit importFit(const TextFit& current, const std::vector<std::string>& added);

// "needs 612345 of 499999 characters" or "needs 255 of 254 byte values".
std::string describeImportFit(const ImportFit& fit);

// "Imported N lemmata (M already present, K refused)".
std::string importOutcomeText(const ImportPlan& plan);

// Reads the word list at `sourcePath` and plans its import into `lemmata`,
// in bounded memory whatever its size: a regular file is read twice (once to
// learn its encoding, once for its entries), anything else once, its
// encoding decided from its beginning. Reading stops as soon as what the
// plan adds cannot fit.
struct WordListImport {
    int error = 0;                 // reading SOURCE failed (errno value)
    WordListRead read;             // format, encoding and status (its entries stay empty)
    ImportPlan plan;               //
    std::size_t stoppedAtLine = 0; // reading stopped there: the plan cannot fit
    bool ok() const { return error == 0 && read && stoppedAtLine == 0; }
};
WordListImport planWordListImport(const std::string& sourcePath, const LemmaList& lemmata,
                                  const WordListReadOptions& options, const ImportReporting& reporting = {});

// The plan's lemmata that `lemmata` (re-read since) now holds move to
// `present`.
void replanImport(ImportPlan& plan, const LemmaList& lemmata);

// "needs more than 499999 characters (stopped at line N of SOURCE); nothing imported".
std::string describeImportStop(const WordListImport& import, const std::string& shownSource);

// ---- Writing ----

struct WordListWriteOptions {
    WordListFormat format = WordListFormat::Lines;
    std::string language;                         // LibreOffice's "lang:" ("<none>"), Aspell's ("en") when empty
    TextEncoding encoding = TextEncoding::utf8(); // for Lines only
    std::vector<std::string> aspellDataDirs = {}; // where aspell's data files are; empty: the system's
};

struct ExportRefusal {
    std::string lemma; // UTF-8
    std::string reason;
};

struct WordListWrite {
    bool unknownLanguage = false; // aspell knows no such language: nothing was written (see `rules`)
    std::string rules;            // whose rules decided what aspell takes, or the languages it knows
    std::string bytes;
    std::size_t written = 0;
    std::vector<ExportRefusal> refused;
};

// The file of the format holding the lemmata (Windows-1252) in their order.
WordListWrite writeWordList(const LemmaList& lemmata, const WordListWriteOptions& options);

enum class ExportStatus {
    Written,
    SameFile,        // the output is the dictionary itself, under some name: nothing written
    UnknownLanguage, // aspell knows no such language (see written.rules): nothing written
    WriteFailed,     // see `error`; the output is as it was
};

struct ExportResult {
    ExportStatus status = ExportStatus::Written;
    int error = 0;
    WordListWrite written;
    explicit operator bool() const { return status == ExportStatus::Written; }
};

// Writes the lemmata of the dictionary at `dictPath` to `outPath` in the
// format, replacing an existing file whole (a temporary file renamed into
// place). Writing over the dictionary itself, under any name or through a
// link, would lose it and is refused.
ExportResult exportWordList(const LemmaList& lemmata, const std::string& dictPath, const std::string& outPath,
                            const WordListWriteOptions& options);

// "Exported N lemmata (K refused)".
std::string exportOutcomeText(const WordListWrite& written);

// "'OUT' and 'DICT' are the same file; nothing was written", or the output
// and the system's reason; the paths as they are to be shown (UTF-8).
std::string describeExportFailure(const ExportResult& result, const std::string& shownOut,
                                  const std::string& shownDict);

} // namespace lexido
