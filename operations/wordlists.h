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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/packedfile.h"
#include "operations/lemmalist.h"

namespace lexido {

enum class WordListFormat {
    Lines,       // one entry a line; UTF-8, UTF-8 or UTF-16 with a byte order mark, else Windows-1252
    LibreOffice, // user dictionary: "OOoUserDict1", "lang: ...", "type: ...", "---", entries in UTF-8
    Hunspell,    // count line, then "word" or "word/FLAGS"; encoding from the .aff beside it
    Aspell,      // "personal_ws-1.1 LANG COUNT [ENCODING]", then one word a line
    Word,        // UTF-16 LE with a byte order mark, CR LF
    Firefox,     // UTF-8, one word a line
    Vim,         // UTF-8 spell word list: "#" comments, "/..." flags, "/" directives
};

enum class TextEncoding { Utf8, Cp1252, Latin1, Latin9 };

// "lines", "libreoffice", "hunspell", "aspell", "word", "firefox", "vim".
std::string_view wordListFormatName(WordListFormat format);
std::optional<WordListFormat> parseWordListFormat(std::string_view name);

// "utf-8", "cp1252", "iso-8859-1", "iso-8859-15".
std::string_view textEncodingName(TextEncoding encoding);
std::optional<TextEncoding> parseTextEncoding(std::string_view name);

// The format of a file's bytes when none is given: a first line
// "OOoUserDict1" is LibreOffice's, one starting "personal_ws-" Aspell's, one
// of digits alone followed by a line holding "/" or by as many lines as it
// says (within a tenth) Hunspell's; anything else is read as lines.
WordListFormat recogniseWordList(std::string_view bytes);

// ---- Reading ----

struct WordListEntry {
    std::size_t line = 0; // in the file, from 1
    std::string text;     // UTF-8 as decoded (not checked further)
    bool markedWrong = false;
};

struct WordListRead {
    enum class Status {
        Ok,
        NotThisFormat,   // the content contradicts the format asked for
        Negative,        // a LibreOffice dictionary of words marked wrong
        UnknownEncoding, // the file names an encoding not read here (see `encoding`)
    };
    Status status = Status::Ok;
    WordListFormat format = WordListFormat::Lines;
    std::string encoding; // as shown: "utf-8", "utf-16le", "utf-16be", "cp1252", ...
    std::vector<WordListEntry> entries;
    explicit operator bool() const { return status == Status::Ok; }
};

struct WordListReadOptions {
    std::optional<WordListFormat> format;   // recognised when absent
    std::optional<TextEncoding> encoding;   // where the file does not tell
    std::optional<std::string> hunspellAff; // the text of the .aff beside a Hunspell .dic
};

WordListRead readWordList(std::string_view bytes, const WordListReadOptions& options);

// The path of the .aff of the same name beside a .dic ("x/en.dic" -> "x/en.aff").
std::string affixFilePath(const std::string& dicPath);

// ---- Importing ----

struct ImportRefusal {
    std::size_t line = 0;
    std::string entry;  // UTF-8
    std::string reason; // UTF-8
};

// What importing the entries into a list would do.
struct ImportPlan {
    std::vector<std::string> added; // Windows-1252 lemmata, in the order of the entries
    std::size_t present = 0;        // equal (case ignored) to a lemma present or to an earlier entry
    std::vector<ImportRefusal> refused;
};

// Each entry becomes one lemma as it is (NFC, Windows-1252); blanks at its
// ends go, an empty one is skipped. Refused: an entry marked wrong, one with a
// control character, a character Windows-1252 cannot hold, or more than 255
// characters.
ImportPlan planImport(const LemmaList& lemmata, const std::vector<WordListEntry>& entries);

// What the list's file would need after adding the plan's lemmata: its
// text's length and distinct byte values, and whether that can be stored.
struct ImportFit {
    std::size_t length = 0;
    std::size_t distinctBytes = 0;
    PackStatus status = PackStatus::Ok;
};
ImportFit importFit(const LemmaList& lemmata, const std::vector<std::string>& added);

// "needs 612345 of 499999 characters" or "needs 255 of 254 byte values".
std::string describeImportFit(const ImportFit& fit);

// "Imported N lemmata (M already present, K refused)".
std::string importOutcomeText(const ImportPlan& plan);

// ---- Writing ----

struct WordListWriteOptions {
    WordListFormat format = WordListFormat::Lines;
    std::string language;                       // LibreOffice's "lang:" ("<none>"), Aspell's ("en") when empty
    TextEncoding encoding = TextEncoding::Utf8; // for Lines only
};

struct ExportRefusal {
    std::string lemma; // UTF-8
    std::string reason;
};

struct WordListWrite {
    std::string bytes;
    std::size_t written = 0;
    std::vector<ExportRefusal> refused;
};

// The file of the format holding the lemmata (Windows-1252) in their order.
WordListWrite writeWordList(const LemmaList& lemmata, const WordListWriteOptions& options);

enum class ExportStatus {
    Written,
    SameFile,    // the output is the dictionary itself, under some name: nothing written
    WriteFailed, // see `error`; the output is as it was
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
