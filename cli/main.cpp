// lexido-cli: the dictionaries of the host editor from the command line.
//
// Every command is one function over the core; the table of commands below
// drives the argument checks, the help texts and the dispatch. Text in the
// dictionaries is Windows-1252: words from the command line arrive in UTF-8
// and are converted on the way in, lemmata are converted back on the way out.
//
// Exit status: 0 success, 1 failure (the reason on stderr), 2 usage error.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "base/invisible.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "base/messages.h"
#include "base/textcodec.h"
#include "codec/packedfile.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "operations/ignoredwords.h"
#include "operations/lemmalist.h"
#include "operations/merge.h"
#include "operations/split.h"
#include "operations/wordlists.h"
#include "progressbar.h"

#ifndef LEXIDO_VERSION
// Used only when the build passes no version of its own; `--version` then prints "lexido-cli
// unknown".
#define LEXIDO_VERSION "unknown"
#endif

namespace lexido::cli {
namespace {

// The prefix of every error line that printError writes, and the program name shown in the usage
// lines and help texts.
const std::string kProgram = "lexido-cli";

// Every command returns one of these three; kExitUsage comes only from usageError, and flushOutput
// can still turn a success into kExitFailure when standard output fails.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// How many examples of each kind of problem `check` shows.
constexpr std::size_t kShownExamples = 10;

// ---- Output ----

void printError(std::string_view text)
{
    // The whole line is built first and handed to stderr in a single fwrite. The reserve of name
    // plus text plus 3 covers the ": " and the newline, so the string allocates once.
    std::string line;
    line.reserve(kProgram.size() + text.size() + 3);
    line.append(kProgram).append(": ").append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Prints the reason and yields kExitFailure, so that a command can end a failing path with `return
// fail(...)`.
int fail(std::string_view text)
{
    printError(text);
    return kExitFailure;
}

// "path: No such file or directory"
int failFile(const std::string& path, int error)
{
    // `error` is an errno value from the caller's I/O result; systemErrorText turns it into the
    // system's wording, after the path.
    return fail(path + ": " + systemErrorText(error));
}

void printOut(std::string_view text)
{
    // Raw bytes, with no conversion. Standard output is buffered, so a failed write here goes
    // unnoticed until flushOutput checks the stream at the end.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string quoted(std::string_view cp1252)
{
    // A Windows-1252 lemma for a message: converted to UTF-8 and put in double quotes, so that an
    // accented lemma shows correctly on a UTF-8 terminal.
    std::string text(1, '"');
    text += cp1252ToUtf8(cp1252);
    text += '"';
    return text;
}

// ---- Dictionaries ----

// Unpacks a dictionary into the process's one decode buffer, as large as the
// editor's, so that every dictionary this tool accepts is one the editor can
// load. The view stays valid until the next call. On failure the reader has
// shown its message (on stderr, through the sink installed in run()).
char* decodeBuffer();

std::optional<std::string_view> unpackDictionary(const std::string& path)
{
    // Every caller shares the one buffer. The size passed is the editor's limit, so a text that
    // would not fit the editor is refused here as well.
    if (!UnpackTextFile(path, decodeBuffer(), kDecodeBufferSize))
        return std::nullopt;
    // Built from a bare char*, so the view's length is found by scanning for the first NUL. A
    // later load or unpack into the same buffer overwrites what the view shows.
    return std::string_view(decodeBuffer());
}

// The one decode buffer of the process, as large as the editor's.
char* decodeBuffer()
{
    // Not value-initialised: only the pages the text fills are touched.
    static const std::unique_ptr<char[]> buffer(new char[kDecodeBufferSize]);
    // The static is created on the first call and lives until the process ends. unpack, list,
    // check, loadDictionary, openMergeSource and import's two loads all use it, so its contents
    // belong to whichever call came last.
    return buffer.get();
}

// Loads a dictionary file into the document; false after the reader (or
// this function) has told why it was refused.
bool loadDictionary(Dictionary& dictionary, const std::string& path)
{
    // Only a Failed load carries an errno to print here. Other refusals have been reported by the
    // reader through the message sink, and the conversion to bool decides success for all of them.
    const LoadResult loaded = dictionary.load(path, decodeBuffer(), kDecodeBufferSize);
    if (loaded.status == LoadStatus::Failed)
        printError(path + ": " + systemErrorText(loaded.error));
    return static_cast<bool>(loaded);
}

// Packs a text into a dictionary file, replaced whole or not at all.
bool saveDictionary(const std::string& path, std::string_view text)
{
    // The caller gets a bare success flag; describePackFailure words the failure from its status
    // and the path, so the reason is printed here and not at the call site.
    const PackResult result = packTextFile(path, text);
    if (!result) {
        printError(describePackFailure(result, path));
        return false;
    }
    return true;
}

// ---- Command line ----

struct Invocation {
    // Filled by runCommand in the order given, after `--` included.
    std::vector<std::string> args;         // the positional arguments
    // Views into the command's own option table, not into argv, so they stay valid for as long as
    // the table. Options that take a value, --wait among them, are listed here too.
    std::vector<std::string_view> flags;   // the options given, each one accepted by the command
    // Set only through parseSeconds; the default gives 10 s, the figure the help texts state.
    std::chrono::milliseconds wait{10000}; // --wait SECONDS: how long a writer waits for the folder's lock
    // --wait never lands here: its value goes to `wait`. Repeated options are all kept, and
    // value() picks the last.
    std::vector<std::pair<std::string_view, std::string>> values; // the other options' values, the last one given wins

    // A linear search over the few options given, enough for the two or three flags a command can
    // take.
    bool flag(std::string_view name) const { return std::find(flags.begin(), flags.end(), name) != flags.end(); }
    std::optional<std::string> value(std::string_view name) const
    {
        // Scanned from the back, so "--format lines --format vim" yields "vim".
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            if (it->first == name)
                return it->second;
        return std::nullopt;
    }
};

using CommandFn = int (*)(const Invocation&);

// One row of kCommands. runCommand uses options to accept or refuse each dash argument and checks
// the positional count against minArgs and maxArgs before it calls run. printOverview and
// printCommandHelp format the three texts.
struct Command {
    std::string_view name;
    std::string_view synopsis;    // the arguments, as shown in the usage line
    std::string_view summary;     // one line for the overview
    std::string_view description; // the body of `help COMMAND`
    // Inclusive bounds on the positional arguments: for example, unpack takes 1 to 2 and add takes
    // 2 to kAnyNumber.
    std::size_t minArgs;
    std::size_t maxArgs;
    // A span over one of the constexpr option arrays below. An empty `{}` means any argument that
    // starts with '-', other than `--` or a help option, is a usage error for that command.
    std::span<const std::string_view> options;
    CommandFn run;
};

// The largest size_t, so the too-many-arguments check can never trip for add and delete.
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// ---- Writers ----

// The options of the commands that write a dictionary.
constexpr std::string_view kWait = "--wait";   // takes a value: SECONDS
// Only commands that load and rewrite an existing dictionary accept it; see refuseDamaged.
constexpr std::string_view kForce = "--force"; // rewrite a damaged dictionary
// For commands that write a new file or a kept version without loading the old text (pack, create,
// restore), so there is no damage to guard.
constexpr std::array<std::string_view, 1> kWriterOptions = {kWait};
// For commands that load DICT_FILE and write it back (add, delete), where refuseDamaged applies.
constexpr std::array<std::string_view, 2> kRewriterOptions = {kWait, kForce};

// The options of import and export, which take a value.
constexpr std::string_view kFormat = "--format";
// Its accepted names come from TextEncoding::named; kEncodingNames below is only the hint shown on
// an error.
constexpr std::string_view kEncoding = "--encoding";
// Export only; checked there to be printable ASCII.
constexpr std::string_view kLang = "--lang";

// The options that take a value.
bool takesValue(std::string_view option)
{
    // Only these four consume a value, from "=value" or from the next argument. runCommand gives
    // any other option written with "=" a usage error.
    return option == kWait || option == kFormat || option == kEncoding || option == kLang;
}

// A number of seconds, whole or with a fraction, up to a day.
std::optional<std::chrono::milliseconds> parseSeconds(const std::string& text)
{
    // The character filter comes before strtod, which would also take a sign, an exponent,
    // hexadecimal, "inf" or "nan". All of these are refused here.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    // "1.2.3" passes the filter but strtod stops at the second '.', and "." alone parses nothing.
    // Both leave `end` short of the string's end and are refused.
    const double seconds = std::strtod(text.c_str(), &end);
    // `!(seconds >= 0)` also catches a NaN. The upper bound is one day, 86400 s.
    if (end != text.c_str() + text.size() || !(seconds >= 0) || seconds > 86400)
        return std::nullopt;
    // Rounded to the nearest millisecond: "2.5" gives 2500 ms, "0.0004" gives 0 ms and so no wait
    // at all.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 + 0.5));
}

// Takes the lock of the folder of DICT_FILE for the rest of the command: its
// reading, changing and writing form one span that no other of our writers
// can enter. Nothing when the lock cannot be had, after telling why.
std::optional<FolderLock> lockFolderOf(const std::string& path, const Invocation& in)
{
    // Kept in a local and returned by value, so the caller's optional holds the lock for as long
    // as the caller keeps it.
    FolderLock lock;
    FolderLockWait wait;
    wait.limit = in.wait;
    // Unguarded is taken as success too: the command goes on exactly as with Locked.
    switch (lock.acquire(path, wait)) {
    case FolderLockStatus::Locked:
    case FolderLockStatus::Unguarded:
        return lock;
    case FolderLockStatus::Busy:
        printError(lockBusyText(path));
        return std::nullopt;
    case FolderLockStatus::Failed:
        printError(lockFailedText(folderLockPath(path), lock.error()));
        return std::nullopt;
    }
    // Reached only by a status outside the four cases; it is treated as a failure without a
    // message.
    return std::nullopt;
}

// A dictionary that is to be rewritten: a damaged one only with --force,
// since the rewrite would make the damage permanent.
bool refuseDamaged(const Dictionary& dictionary, const std::string& path, const Invocation& in)
{
    // Returns true only when it refuses, after printing why. An undamaged dictionary, or one given
    // --force, passes.
    if (!dictionary.damaged() || in.flag(kForce))
        return false;
    printError(path + " looks damaged (see " + kProgram + " check); nothing was written; --force rewrites it");
    return true;
}

// The lock keeps our own writers out from the load on; a change on disk can
// then only come from a program that takes no lock (the host editor): the
// words of this command go onto its current content.
WriteSettings applyToCurrentContent()
{
    WriteSettings settings;
    // Changed means someone else's new content on disk: the words are applied to it. Any other
    // change cancels, which merge reports as Cancelled and save reports through
    // describeSaveFailure.
    settings.resolveConflict = [](DiskChange change) {
        return change == DiskChange::Changed ? ConflictAnswer::ApplyToCurrent : ConflictAnswer::Cancel;
    };
    return settings;
}

// Takes the folder's lock and loads DICT_FILE under it, to be rewritten:
// the lock for the rest of the command, or nothing after telling why.
std::optional<FolderLock> lockAndLoad(const std::string& path, const Invocation& in, Dictionary& dictionary)
{
    // The lock comes first and the load second, so that the text loaded is the one rewritten with
    // no other of our writers in between. Every early return drops the lock along with the
    // optional.
    std::optional<FolderLock> lock = lockFolderOf(path, in);
    if (!lock)
        return std::nullopt;
    // Refusing a damaged file after the load still returns nothing, so the caller writes nothing
    // and exits with 1.
    if (!loadDictionary(dictionary, path) || refuseDamaged(dictionary, path, in))
        return std::nullopt;
    return lock;
}

// A write goes on when the version it replaces cannot be kept; the user
// hears of it.
void warnVersionNotKept(const std::string& path, const IoResult& kept)
{
    // `kept` is the outcome of copying the old file into its history. A failure is only announced:
    // the write that follows is not stopped by it.
    if (!kept)
        printError(versionNotKeptText(path, kept.error));
}

// ---- pack ----

// Reading TEXT_FILE goes block by block: it stops at the first NUL, which ends
// the text, and as soon as the text is longer than a dictionary can hold, so
// that a huge file or an endless device never fills the memory.
constexpr std::size_t kPackBlockSize = 65536;

// Reads TEXT_FILE in blocks before it takes the lock, so a slow source keeps no other writer
// waiting. It then keeps the old DICT_FILE as a version and packs the text as it is, without
// loading, sorting or checking it.
int runPack(const Invocation& in)
{
    const std::string& textPath = in.args[0];
    const std::string& dictPath = in.args[1];
    InputFile source;
    if (const IoResult opened = source.open(textPath); !opened)
        return failFile(textPath, opened.error);
    std::string text;
    std::vector<char> block(kPackBlockSize);
    for (;;) {
        std::size_t got = 0;
        // `got` may be short of the block without the end being reached. Only a zero `got` or a
        // NUL in the piece ends the loop.
        if (const IoResult read = source.read(block.data(), block.size(), got); !read)
            return failFile(textPath, read.error);
        const std::string_view piece = textUpToNul(std::string_view(block.data(), got));
        // Appends no more than one byte past the limit, and that byte shows the text is too long.
        // For example, with 499,990 bytes held and a full block read, 10 are appended, the size
        // becomes 500,000 and the pack is refused. The count never underflows, since the size is
        // at most the limit here.
        text.append(piece.substr(0, kMaxTextLength + 1 - text.size()));
        if (text.size() > kMaxTextLength) {
            PackResult tooLong;
            tooLong.status = PackStatus::TooLong;
            return fail(describePackFailure(tooLong, dictPath));
        }
        // A piece shorter than what was read means textUpToNul found a NUL, which ends the text
        // even if more bytes follow.
        if (got == 0 || piece.size() < got)
            break;
    }
    const std::optional<FolderLock> lock = lockFolderOf(dictPath, in);
    if (!lock)
        return kExitFailure;
    warnVersionNotKept(dictPath, keepVersion(dictPath));
    return saveDictionary(dictPath, text) ? kExitOk : kExitFailure;
}

// ---- unpack ----

int runUnpack(const Invocation& in)
{
    // Writing the text over its own dictionary, under any name, would lose it.
    if (in.args.size() == 2) {
        // The comparison is by device and inode, so a hard link or a symlink to DICT_FILE is
        // caught as well as the same name.
        FileIdentity dictionary;
        FileIdentity out;
        // When either file cannot be identified, for example an OUT_FILE that does not exist yet,
        // the check is skipped and the write goes on.
        if (identifyFile(in.args[0], dictionary) && identifyFile(in.args[1], out) && dictionary.device == out.device &&
            dictionary.inode == out.inode)
            return fail("'" + in.args[1] + "' and '" + in.args[0] + "' are the same file; nothing was written");
    }
    // Unpacks into the shared decode buffer; the reader has printed its own message when this
    // fails.
    const std::optional<std::string_view> text = unpackDictionary(in.args[0]);
    if (!text)
        return kExitFailure;
    // With no OUT_FILE the text goes to standard output byte for byte, CR LF and all, with no
    // conversion to UTF-8.
    if (in.args.size() == 1) {
        printOut(*text);
        return kExitOk;
    }
    // A plain file is opened by the kernel, never through a link resolved
    // here: the kernel's rules for links in shared folders apply.
    const std::string& outPath = in.args[1];
    // Writes the view's bytes, so only the text before the first NUL in the buffer.
    if (const IoResult written = writeFilePlain(outPath, text->data(), text->size()); !written)
        return failFile(outPath, written.error);
    return kExitOk;
}

// ---- list ----

// Appends a lemma with every control byte (0x01-0x1F, 0x7F) written as
// \xHH, so that a stored escape sequence cannot reach the terminal.
void appendVisible(std::string& out, std::string_view lemma)
{
    // `char` may be signed, so bytes at 0x80 and above compare as negative, fail the range test
    // and are copied unchanged. The five undefined Windows-1252 bytes are not escaped here, unlike
    // in Utf8LineWriter.
    for (const char c : lemma) {
        if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) {
            char escaped[8];
            // For example, ESC (0x1B) becomes the four characters `\x1B`; eight bytes hold those
            // four and the terminating NUL.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
}

// Lines of Windows-1252 text written to standard output in UTF-8, gathered in
// a buffer the caller lends and written whenever it is full. With a terminal
// as the output, the control bytes a dictionary may hold (from pack or older
// versions: 0x01-0x1F, 0x7F, and the five C1 controls of the undefined bytes) are written as \xHH, so that a stored
// escape sequence cannot reach it; a pipe or a file gets the lemmata unchanged.
class Utf8LineWriter {
public:
    // `buffer` is lent, not owned, and must outlive the writer. The constructor builds a 256-entry
    // table from each Windows-1252 byte to its output bytes, so each line needs only lookups.
    Utf8LineWriter(char* buffer, std::size_t capacity, bool terminal)
        : m_terminal(terminal), m_buffer(buffer), m_capacity(capacity)
    {
        const std::array<Utf8Sequence, 256>& utf8 = cp1252Utf8Table();
        for (int b = 0; b < 256; ++b) {
            Sequence& s = m_sequence[static_cast<std::size_t>(b)];
            // The five bytes without a character stand for C1 controls, which
            // a terminal may act on as well.
            const bool control =
                (b >= 0x01 && b <= 0x1F) || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            if (terminal && control) {
                // "\xHH" is four characters plus the NUL, which just fills the five-byte `bytes`;
                // `length` excludes the NUL.
                std::snprintf(s.bytes, sizeof s.bytes, "\\x%02X", static_cast<unsigned>(b));
                s.length = 4;
            } else {
                const Utf8Sequence& sequence = utf8[static_cast<std::size_t>(b)];
                std::memcpy(s.bytes, sequence.bytes, sequence.length);
                s.length = sequence.length;
            }
            // A byte is plain when its output is that very byte: 'a' (0x61) is, 0xE9 is not (two
            // UTF-8 bytes), and on a terminal 0x1B is not (four bytes). copyPlain relies on this
            // flag.
            m_plain[static_cast<std::size_t>(b)] = s.length == 1 && s.bytes[0] == static_cast<char>(b);
        }
    }

    void line(std::string_view text)
    {
        // Most lemmata are written as they are: copied whole, their bytes
        // checked as they go.
        if (text.size() >= m_capacity - m_used)
            flush();
        // Copies whole only when the line fits the buffer. The flush above leaves room for the
        // text and the newline when it can, so the copy writes within capacity. copyAscii always
        // copies; when it reports a high byte, m_used is not advanced, and the loop below writes
        // over those bytes.
        const bool copied = text.size() < m_capacity &&
                            (m_terminal ? copyPlain(text) : copyAscii(text.data(), text.size(), m_buffer + m_used));
        if (copied) {
            m_used += text.size();
        } else {
            // The byte-by-byte path, for lines longer than the buffer or holding bytes that
            // change. Each step makes room for the longest sequence first, so no sequence is split
            // across two flushes.
            for (const char c : text) {
                if (m_capacity - m_used < kLongestSequence)
                    flush();
                const Sequence& s = m_sequence[static_cast<unsigned char>(c)];
                std::memcpy(m_buffer + m_used, s.bytes, s.length);
                m_used += s.length;
            }
        }
        // Keeps m_used within the capacity: the newline is written only after there is room for
        // it.
        if (m_used == m_capacity)
            flush();
        m_buffer[m_used++] = '\n';
    }

    // Must be called once after the last line, or the buffered remainder is never written.
    void flush()
    {
        printOut(std::string_view(m_buffer, m_used));
        m_used = 0;
    }

private:
    // Copies `size` bytes to `out`, eight at a time; whether all of them are
    // below 0x80 (and so the same in UTF-8).
    static bool copyAscii(const char* text, std::size_t size, char* out)
    {
        // Every byte is ORed into `bits`, so any byte at 0x80 or above leaves its top bit set. For
        // example, "café" in Windows-1252 holds 0xE9 and returns false.
        std::uint64_t bits = 0;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            // memcpy reads eight bytes at a time without any alignment needs on `text` or `out`.
            std::memcpy(&word, text + i, 8);
            std::memcpy(out + i, &word, 8);
            bits |= word;
        }
        for (; i < size; ++i) {
            out[i] = text[i];
            bits |= static_cast<unsigned char>(text[i]);
        }
        return (bits & 0x8080808080808080ull) == 0;
    }

    // For a terminal: copies the text when no byte of it needs a sequence.
    bool copyPlain(std::string_view text)
    {
        // Checks before it copies, so a false result leaves the buffer untouched, unlike
        // copyAscii.
        if (!std::all_of(text.begin(), text.end(), [this](char c) { return m_plain[static_cast<unsigned char>(c)]; }))
            return false;
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        return true;
    }

    // The longest entry is the four-character "\xHH"; a UTF-8 sequence from the table is copied
    // with its own length.
    static constexpr std::size_t kLongestSequence = 4;
    struct Sequence {
        char bytes[kLongestSequence + 1] = {};
        std::size_t length = 0;
    };
    // The output bytes for each Windows-1252 byte value, indexed by the byte read as unsigned.
    std::array<Sequence, 256> m_sequence;
    std::array<bool, 256> m_plain;
    bool m_terminal;
    char* m_buffer;
    std::size_t m_capacity;
    // Bytes filled so far; it stays at or below m_capacity between calls.
    std::size_t m_used = 0;
};

int runList(const Invocation& in)
{
    Dictionary dictionary;
    if (!loadDictionary(dictionary, in.args[0]))
        return kExitFailure;
    // The lemma list holds its own copy of the text: the decode buffer, whose
    // pages are in memory already, gathers the output. (A fresh buffer as
    // large would cost a page fault for every 4 KiB.)
    Utf8LineWriter out(decodeBuffer(), kDecodeBufferSize, ::isatty(STDOUT_FILENO) == 1);
    const LemmaList& lemmata = dictionary.lemmata();
    for (std::size_t i = 0; i < lemmata.count(); ++i)
        out.line(lemmata.get(i));
    out.flush();
    return kExitOk;
}

// ---- create ----

int runCreate(const Invocation& in)
{
    // Takes the lock even though nothing is loaded, so the file does not appear while another of
    // our writers works in the folder.
    const std::string& path = in.args[0];
    const std::optional<FolderLock> lock = lockFolderOf(path, in);
    if (!lock)
        return kExitFailure;
    const PackResult created = createEmptyDictionary(path, CreateMode::KeepExisting);
    // With KeepExisting, a WriteFailed carrying EEXIST can only mean a file of that name exists
    // already, which gets its own wording.
    if (created.status == PackStatus::WriteFailed && created.error == EEXIST)
        return fail(path + ": a file of that name exists already; create does not replace it");
    if (!created)
        return fail(describeCreateFailure(created, path, false));
    return kExitOk;
}

// ---- add, delete ----

// A WORD argument as a lemma, read by `rules` (typedLemma for a new one,
// namedLemma for one to find), or nothing after telling why it cannot be one.
std::optional<std::string> lemmaFromWord(const std::string& word, TypedLemma (*rules)(std::string_view))
{
    // `rules` is typedLemma for add (strict) or namedLemma for delete (which also accepts
    // invisible characters). The word in a message is shown as typed, in UTF-8.
    TypedLemma lemma = rules(word);
    if (lemma.status == TypedLemma::Status::Empty) {
        printError("an empty word cannot be a lemma");
        return std::nullopt;
    }
    if (!lemma.ok()) {
        printError("\"" + word + "\": " + lemma.problem);
        return std::nullopt;
    }
    // Moves the converted lemma out of the result, so the UTF-8 word and the stored form may
    // differ.
    return std::move(lemma.text);
}

// One change to the document; false after telling why the lemma was refused.
using LemmaEdit = bool (*)(Dictionary& dictionary, const std::string& lemma);

bool addLemma(Dictionary& dictionary, const std::string& lemma)
{
    // On a refusal, describeEditFailure words the reason from the result, after the quoted lemma.
    const EditResult added = dictionary.add(lemma);
    if (!added) {
        printError(quoted(lemma) + ": " + describeEditFailure(added));
        return false;
    }
    return true;
}

bool deleteLemma(Dictionary& dictionary, const std::string& lemma)
{
    // Only an exact match, case included, is removed.
    if (dictionary.removeExact(lemma))
        return true;
    // The case-insensitive search only improves the message. For example, deleting "paris" when
    // "Paris" is stored prints `"paris": no such lemma in the dictionary (it holds "Paris")`. A
    // negative index means no match.
    const std::ptrdiff_t similar = dictionary.lemmata().findIgnoringCase(lemma);
    if (similar < 0)
        printError(quoted(lemma) + ": no such lemma in the dictionary");
    else
        printError(quoted(lemma) + ": no such lemma in the dictionary (it holds " +
                   quoted(dictionary.lemmata().get(static_cast<std::size_t>(similar))) + ")");
    return false;
}

// Applies the edit to every WORD in order and saves the list, or saves
// nothing at all when any word is refused.
int editDictionary(const Invocation& in, LemmaEdit edit, TypedLemma (*rules)(std::string_view))
{
    // Shared by add and delete: it locks and loads, applies `edit` to every WORD in memory, and
    // saves once under the same lock.
    const std::string& path = in.args[0];
    Dictionary dictionary;
    const std::optional<FolderLock> lock = lockAndLoad(path, in, dictionary);
    if (!lock)
        return kExitFailure;

    bool refused = false;
    // Goes on past a refusal, so that every problem among the words is reported in one run.
    for (std::size_t i = 1; i < in.args.size(); ++i) {
        const std::optional<std::string> lemma = lemmaFromWord(in.args[i], rules);
        if (!lemma || !edit(dictionary, *lemma))
            refused = true;
    }
    // Refused edits may have left the in-memory dictionary partly changed; it is dropped without
    // saving.
    if (refused)
        return fail("nothing written; " + path + " is unchanged");
    // Saved under the lock still held. A change the host editor made on disk meanwhile takes these
    // edits on top of it.
    const SaveResult saved = dictionary.save(applyToCurrentContent());
    warnVersionNotKept(path, saved.keptVersion);
    if (!saved)
        return fail(describeSaveFailure(saved, path));
    // The count after the edits, through the same wording as history and restore.
    printOut(lemmataCountText(dictionary.lemmata().count()) + "\n");
    return kExitOk;
}

int runAdd(const Invocation& in)
{
    // typedLemma applies the rules for a new word: control or invisible characters, length and
    // Windows-1252 are all checked.
    return editDictionary(in, addLemma, typedLemma);
}

// A stored lemma that holds a control or invisible character can be named,
// and so taken out.
int runDelete(const Invocation& in)
{
    // The named form lets such a lemma be matched, where typedLemma would refuse it before the
    // search.
    return editDictionary(in, deleteLemma, namedLemma);
}

// ---- merge ----

// Opens SOURCE for merge and new-words; nothing after telling why it cannot
// be read.
std::optional<MergeSource> openMergeSource(const std::string& sourcePath)
{
    // The source goes into the shared decode buffer; merge and new-words load the dictionary
    // before they call this.
    MergeSource source = loadMergeSource(sourcePath, decodeBuffer(), kDecodeBufferSize);
    // A load failure prints two lines, the system reason and then the fixed kCannotLoadFile
    // message.
    if (source.status == MergeSource::Status::CannotLoad) {
        printError(sourcePath + ": " + systemErrorText(source.error));
        printError(kCannotLoadFile);
        return std::nullopt;
    }
    if (source.status == MergeSource::Status::BadSource) {
        printError(kBadSourceFile);
        return std::nullopt;
    }
    return source;
}

// The progress of a reading of SOURCE on the bar, when the bar is shown.
MergeProgress progressOn(ProgressBar& bar)
{
    // An empty MergeProgress gives the reader no callback when the bar is hidden.
    if (!bar.enabled())
        return {};
    // Captures the bar by reference; both callers declare the bar before the call and keep it past
    // it.
    return [&bar](std::size_t lineIndex, std::size_t lineCount) { bar.update(lineIndex, lineCount); };
}

constexpr std::string_view kIgnoreProperNouns = "--ignore-proper-nouns";
constexpr std::array<std::string_view, 3> kMergeOptions = {kIgnoreProperNouns, kWait, kForce};

// Locks and loads DICT_FILE, opens SOURCE, and hands both to Dictionary::merge, which saves the
// result itself. Each failure status is then turned into its message.
int runMerge(const Invocation& in)
{
    const std::string& dictPath = in.args[0];
    Dictionary dictionary;
    const std::optional<FolderLock> lock = lockAndLoad(dictPath, in, dictionary);
    if (!lock)
        return kExitFailure;

    const std::string& sourcePath = in.args[1];
    std::optional<MergeSource> source = openMergeSource(sourcePath);
    if (!source)
        return kExitFailure;

    MergeOptions options;
    options.ignoreProperNouns = in.flag(kIgnoreProperNouns);
    ProgressBar bar("Extracting words...");
    const MergeProgress progress = progressOn(bar);
    // The conflict rule applies if the editor changed DICT_FILE on disk during the merge.
    const MergeResult merged = dictionary.merge(*source, options, progress, applyToCurrentContent());
    bar.finish();
    // The warning is printed whatever the outcome, after the bar is finished.
    warnVersionNotKept(dictPath, merged.keptVersion);

    switch (merged.status) {
    case MergeStatus::Merged:
        break;
    case MergeStatus::WouldNotFit: {
        PackResult refused;
        // The fit status is put into a PackResult so that the too-large result is worded exactly
        // as pack words it.
        refused.status = merged.fit;
        return fail(describePackFailure(refused, dictPath));
    }
    case MergeStatus::CannotLoad:
        // The reason printed is the errno kept from opening the source.
        printError(sourcePath + ": " + systemErrorText(source->error));
        return fail(kCannotLoadFile);
    case MergeStatus::TooManyLemmata:
    case MergeStatus::NotLoadedWhole:
        return fail(dictPath + ": nothing merged; the file is unchanged");
    case MergeStatus::SaveFailed:
        return fail(describePackFailure(merged.save, dictPath));
    case MergeStatus::Busy:
        return fail(lockBusyText(dictPath));
    case MergeStatus::LockFailed:
        return fail(lockFailedText(folderLockPath(dictPath), merged.lockError));
    case MergeStatus::Cancelled:
        return fail(dictPath + " was deleted or replaced by an unreadable file during the merge; nothing was written");
    }
    // Reached only through Merged; every other case returns.
    printOut(newSizeText(merged.count) + "\n");
    return kExitOk;
}

// ---- new-words ----

constexpr std::string_view kWordsOnly = "--words-only";
constexpr std::string_view kShowIgnored = "--show-ignored";
constexpr std::array<std::string_view, 3> kNewWordsOptions = {kIgnoreProperNouns, kWordsOnly, kShowIgnored};

// Lists what merge would add, by the same reading of SOURCE; the dictionary
// is only read, so no lock is taken.
int runNewWords(const Invocation& in)
{
    // Loads DICT_FILE without a lock, filters the candidates against the words ignored in earlier
    // reviews, and prints them in the order mergeCandidates returns.
    const std::string& dictPath = in.args[0];
    Dictionary dictionary;
    if (!loadDictionary(dictionary, dictPath))
        return kExitFailure;
    IgnoredWords ignored;
    // With --show-ignored the file is not even read, so `ignored` stays empty and filters nothing
    // out.
    if (!in.flag(kShowIgnored)) {
        if (const IoResult read = readIgnoredWords(dictPath, ignored); !read)
            return failFile(ignoredWordsPath(dictPath), read.error);
    }

    const std::string& sourcePath = in.args[1];
    std::optional<MergeSource> source = openMergeSource(sourcePath);
    if (!source)
        return kExitFailure;

    MergeOptions options;
    options.ignoreProperNouns = in.flag(kIgnoreProperNouns);
    ProgressBar bar("Extracting words...");
    const MergeProgress progress = progressOn(bar);
    // Uses the same reading as merge, on the lemmata loaded above, so the list matches what merge
    // would add.
    const std::vector<MergeCandidate> candidates =
        mergeCandidates(dictionary.lemmata(), source->text, options, progress);
    bar.finish();
    // A read error in the source shows only after the whole pass, so the candidates are dropped
    // and nothing is printed.
    if (const IoResult read = source->text.readResult(); !read) {
        printError(sourcePath + ": " + systemErrorText(read.error));
        return fail(kCannotLoadFile);
    }

    const bool wordsOnly = in.flag(kWordsOnly);
    std::string lines;
    for (const MergeCandidate& candidate : candidates) {
        // Ignored words are skipped only in the output, after counting, so they do not change the
        // other words' counts.
        if (ignored.contains(candidate.word))
            continue;
        if (!wordsOnly)
            lines.append(std::to_string(candidate.count)).push_back('\t');
        lines.append(candidate.word).push_back('\n');
    }
    // Converted once for the whole list rather than line by line.
    printOut(cp1252ToUtf8(lines));
    return kExitOk;
}

// ---- split ----

std::uint64_t fileSize(const std::string& path)
{
    struct stat st;
    // 0 when stat fails; only the progress bar uses the size.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Splits TEXT_FILE through splitTextFile, which reports into callbacks. The bar's callbacks are
// added only when the bar is shown.
int runSplit(const Invocation& in)
{
    const std::string& path = in.args[0];
    SplitCallbacks callbacks;
    // Called for each slice that cannot be written, with that slice's name and errno.
    callbacks.writeFailed = [](const std::string& slice, int error) {
        printError("Cannot Save: " + slice + ": " + systemErrorText(error));
    };

    // The bar follows the source read so far against its size.
    ProgressBar bar("Splitting...");
    std::uint64_t sourceSize = 0;
    if (bar.enabled()) {
        // `sourceSize` and `bar` are captured by reference; both outlive splitTextFile, which
        // returns before they go.
        sourceSize = fileSize(path);
        callbacks.beforeSave = [&](int sliceNumber) {
            bar.setLabel("Saving slice " + std::to_string(sliceNumber) + "...");
        };
        callbacks.sourceProgress = [&](std::uint64_t bytesRead) { bar.update(bytesRead, sourceSize); };
    }
    // The slices are written on a second thread as well as on this one.
    SplitOptions options;
    options.writeInBackground = true;
    const SplitResult result = splitTextFile(path, callbacks, options);
    bar.finish();

    // A source that could not be read fails at once; the outcome text is then not printed.
    if (!result.sourceRead)
        return failFile(path, result.readError);
    printOut(splitOutcomeText(result) + "\n");
    // The outcome is printed even when a slice failed, and that failure still gives exit status 1.
    return result.writeFailed ? kExitFailure : kExitOk;
}

// ---- check ----

// Prints one kind of finding: its count, then the first few examples.
void reportFindings(std::string_view title, const std::vector<std::string>& examples)
{
    // For example, 13 duplicates print "13", the first ten, then "... and 3 more".
    printOut("  " + std::string(title) + ": " + std::to_string(examples.size()) + "\n");
    const std::size_t shown = std::min(examples.size(), kShownExamples);
    for (std::size_t i = 0; i < shown; ++i)
        printOut("    " + examples[i] + "\n");
    if (shown < examples.size())
        printOut("    ... and " + std::to_string(examples.size() - shown) + " more\n");
}

std::string share(std::size_t used, std::size_t limit)
{
    char text[96];
    // For example, share(250000, 499999) gives "250000 of 499999 (50.0%)". The limits passed are
    // the format's constants, never zero.
    std::snprintf(text, sizeof text, "%zu of %zu (%.1f%%)", used, limit, 100.0 * double(used) / double(limit));
    return text;
}

std::size_t distinctByteValues(std::string_view text)
{
    // TextFit counts the distinct byte values of the text, the figure compared with
    // kMaxDistinctBytes.
    TextFit fit;
    fit.addText(text);
    return fit.distinctBytes();
}

// Unpacks with details, which gives the length and the damage flag. Every check runs over the text
// as stored, the whole report is printed, and only then does the exit status say whether anything
// was found.
int runCheck(const Invocation& in)
{
    const std::string& path = in.args[0];
    UnpackDetails details;
    if (!UnpackTextFile(path, decodeBuffer(), kDecodeBufferSize, details))
        return kExitFailure;
    // Uses the length from the details rather than the first NUL, so the whole stored text is
    // checked.
    const std::string_view text(decodeBuffer(), details.length);

    // Empty lemmata, order and invisible characters, as stored (line numbers
    // count from 1).
    const std::vector<std::string_view> stored = splitLines(text);
    std::vector<std::string> empty;
    std::vector<std::string> outOfOrder;
    std::vector<std::string> invisible;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].empty())
            empty.push_back("line " + std::to_string(i + 1));
        // The locale's collation with case ignored, as the list is kept. For example, "zebra"
        // followed by "apple" marks the line of "apple".
        if (i > 0 && AnsiCompareText(stored[i - 1], stored[i]) > 0)
            outOfOrder.push_back("line " + std::to_string(i + 1) + ": " + quoted(stored[i]) + " after " +
                                 quoted(stored[i - 1]));
        // Each different character named once; the lemma shown with a "?"
        // in its place, so that it neither hides nor acts on the terminal.
        std::string names;
        // Each search starts one byte past the last hit, so every occurrence is visited while
        // `names` keeps each name once.
        for (auto found = findInvisibleCp1252(stored[i]); found;
             found = findInvisibleCp1252(stored[i], found->offset + 1)) {
            const std::string name = codePointName(found->codePoint);
            if (names.find(name) == std::string::npos)
                names += (names.empty() ? "" : ", ") + name;
        }
        if (!names.empty())
            invisible.push_back("line " + std::to_string(i + 1) + ": \"" + maskInvisible(cp1252ToUtf8(stored[i])) +
                                "\" holds " + names);
    }

    // Duplicates: equal neighbours once sorted, empty lemmata counted above.
    LemmaList sorted;
    // The lemma list sorts its copy, so equal lemmata end up next to each other wherever they were
    // stored.
    sorted.setText(text);
    std::vector<std::string> duplicates;
    for (std::size_t i = 1; i < sorted.count(); ++i) {
        const std::string_view previous = sorted.get(i - 1);
        const std::string_view current = sorted.get(i);
        // Empty lemmata are skipped here, being reported under their own heading. For example,
        // "Rome" beside "rome" is reported as `"rome" repeats "Rome"`.
        if (!current.empty() && AnsiCompareText(previous, current) == 0)
            duplicates.push_back(quoted(current) + " repeats " + quoted(previous));
    }

    printOut(path + "\n");
    printOut("  lemmata: " + std::to_string(stored.size()) + "\n");
    printOut("  characters: " + share(text.size(), kMaxTextLength) + "\n");
    printOut("  distinct byte values: " + share(distinctByteValues(text), kMaxDistinctBytes) + "\n");
    reportFindings("duplicate lemmata (case ignored)", duplicates);
    reportFindings("empty lemmata", empty);
    reportFindings("lemmata out of order", outOfOrder);
    reportFindings("lemmata holding invisible characters", invisible);
    // A file that reads but is not what the writer makes of its text: some
    // bytes were changed, and the text may not be the one that was saved.
    if (details.damaged)
        printOut("  damaged: its bytes are not what Lexido writes for its text\n");

    // Each finding counts once, and damage adds one. For example, 2 duplicates and 1 out of order
    // in a damaged file give "4 problem(s) found".
    const std::size_t problems =
        duplicates.size() + empty.size() + outOfOrder.size() + invisible.size() + (details.damaged ? 1 : 0);
    if (problems > 0)
        return fail(path + ": " + std::to_string(problems) + " problem(s) found");
    printOut("  no problems found\n");
    return kExitOk;
}

// ---- import, export ----

constexpr std::string_view kVerbose = "--verbose";
// Import writes DICT_FILE, so it takes the writers' options too.
constexpr std::array<std::string_view, 5> kImportOptions = {kFormat, kEncoding, kVerbose, kWait, kForce};
// Export only reads DICT_FILE and takes no lock, so it has no --wait or --force.
constexpr std::array<std::string_view, 3> kExportOptions = {kFormat, kLang, kEncoding};
// ---- history, restore ----

constexpr std::string_view kClear = "--clear";
// --wait matters only with --clear, the one form that takes the lock.
constexpr std::array<std::string_view, 2> kHistoryOptions = {kClear, kWait};

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string localTimeText(std::int64_t time)
{
    // The stored value is read as seconds since the epoch and shown in the local time zone.
    const auto seconds = static_cast<std::time_t>(time);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    char text[32];
    // The nineteen characters of the format fit the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Without --clear the kept versions are only listed, so no lock is taken.
int runHistory(const Invocation& in)
{
    const std::string& path = in.args[0];
    if (in.flag(kClear)) {
        const std::optional<FolderLock> lock = lockFolderOf(path, in);
        if (!lock)
            return kExitFailure;
        // Clearing happens under the lock, so it cannot remove versions while another of our
        // writers is keeping one.
        if (const IoResult cleared = clearHistory(path); !cleared)
            return failFile(historyFolder(path), cleared.error);
        return kExitOk;
    }
    std::vector<DictionaryVersion> versions;
    if (const IoResult listed = listVersions(path, versions); !listed)
        return failFile(historyFolder(path), listed.error);
    std::string lines;
    for (const DictionaryVersion& version : versions) {
        // A version whose lemmata cannot be counted shows "unreadable" in place of the count, and
        // the listing goes on.
        const std::optional<std::size_t> count = versionLemmaCount(version.path);
        lines += std::to_string(version.number) + "\t" + localTimeText(version.replacedAt) + "\t" +
                 (count ? lemmataCountText(*count) : std::string("unreadable")) + "\n";
    }
    printOut(lines);
    return kExitOk;
}

// Declared ahead because the command functions above need them while the table they search comes
// later.
const Command* findCommand(std::string_view name);
int usageError(std::string_view problem, const Command* command);

// Only the hint shown on an unknown encoding; TextEncoding::named decides what is accepted.
constexpr std::string_view kEncodingNames = "utf-8, cp1252, iso-8859-1, iso-8859-15, koi8-r, utf-16le, ...";

// Reads --format and --encoding; false after a usage error.
bool wordListOptions(const Invocation& in, std::string_view command, std::optional<WordListFormat>& format,
                     std::optional<TextEncoding>& encoding, int& status)
{
    // An absent option leaves its optional empty. An unknown name sets `status` to usageError's
    // exit status 2 and returns false: for example, "--format xyz" prints "unknown format 'xyz';
    // known: ..." and exits with 2.
    if (const std::optional<std::string> name = in.value(kFormat)) {
        format = parseWordListFormat(*name);
        if (!format) {
            status =
                usageError("unknown format '" + *name + "'; known: " + wordListFormatNames(), findCommand(command));
            return false;
        }
    }
    if (const std::optional<std::string> name = in.value(kEncoding)) {
        encoding = TextEncoding::named(*name);
        if (!encoding) {
            status = usageError("unknown encoding '" + *name + "'; known: " + std::string(kEncodingNames),
                                findCommand(command));
            return false;
        }
    }
    return true;
}

void printRefusal(const ImportRefusal& refusal)
{
    // The entry goes through appendVisible, so its control bytes show as \xHH. The line goes to
    // stderr without the program prefix.
    std::string line = "line " + std::to_string(refusal.line) + ": \"";
    appendVisible(line, refusal.entry);
    line += "\": " + refusal.reason + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Plans the import from SOURCE against an unlocked load, then locks, reloads and replans against
// the current lemmata. DICT_FILE is written once, and only when something is still to be added.
int runImport(const Invocation& in)
{
    const std::string& dictPath = in.args[0];
    const std::string& sourcePath = in.args[1];
    WordListReadOptions options;
    int status = kExitOk;
    if (!wordListOptions(in, "import", options.format, options.encoding, status))
        return status;
    // A Hunspell list takes its encoding from the .aff beside it.
    constexpr std::size_t kLargestAffixFile = 64u << 20;
    if (std::string aff; readWholeFile(affixFilePath(sourcePath), aff, kLargestAffixFile))
        options.hunspellAff = std::move(aff);

    // SOURCE is read and planned before the folder's lock is taken, so that
    // a slow source (a pipe) keeps no other writer waiting; the plan is
    // checked again against the dictionary as it is under the lock.
    Dictionary planned;
    if (!loadDictionary(planned, dictPath))
        return kExitFailure;
    ImportReporting reporting;
    // Always set, so the chosen format and encoding are shown on stderr whether or not --verbose
    // is given.
    reporting.decided = [](const WordListRead& read) {
        const std::string line = describeWordListRead(read) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
    if (in.flag(kVerbose)) {
        reporting.refused = printRefusal;
        reporting.same = [](std::size_t line, const std::string& entry, const std::string& lemma) {
            std::string text = "line " + std::to_string(line) + ": \"";
            appendVisible(text, entry);
            text += "\": same as the lemma ";
            appendVisible(text, lemma);
            text += "\n";
            std::fwrite(text.data(), 1, text.size(), stderr);
        };
    }
    WordListImport import = planWordListImport(sourcePath, planned.lemmata(), options, reporting);
    if (import.error)
        return failFile(sourcePath, import.error);
    if (!import.read)
        return fail(describeWordListRefusal(import.read, sourcePath));
    // A positive stop line means reading stopped because the result would not fit; nothing has
    // been written.
    if (import.stoppedAtLine > 0)
        return fail(dictPath + ": the result " + describeImportStop(import, sourcePath));

    ImportPlan& plan = import.plan;
    if (!plan.added.empty()) {
        Dictionary dictionary;
        const std::optional<FolderLock> lock = lockAndLoad(dictPath, in, dictionary);
        if (!lock)
            return kExitFailure;
        // Entries another writer added between the two loads are taken out of `added` here.
        replanImport(plan, dictionary.lemmata());
        if (!plan.added.empty()) {
            // Checked before any change, so a result too large is refused without touching the
            // loaded dictionary.
            const ImportFit fit = importFit(dictionary.fit(), plan.added);
            if (fit.status != PackStatus::Ok)
                return fail(dictPath + ": the result " + describeImportFit(fit) + "; nothing imported");
            if (const EditResult added = dictionary.addAll(plan.added); !added)
                return fail(dictPath + ": " + describeEditFailure(added) + "; nothing imported");
            const SaveResult saved = dictionary.save(applyToCurrentContent());
            warnVersionNotKept(dictPath, saved.keptVersion);
            if (!saved)
                return fail(describeSaveFailure(saved, dictPath));
        }
    }
    // Printed also when nothing was added and no lock was taken.
    printOut(importOutcomeText(plan) + "\n");
    return kExitOk;
}

// Checks the options before loading anything, then exports the loaded lemmata through
// exportWordList. Aspell's rules and each left-out lemma go to stderr, the count to stdout.
int runExport(const Invocation& in)
{
    const std::string& dictPath = in.args[0];
    const std::string& outPath = in.args[1];
    std::optional<WordListFormat> format;
    std::optional<TextEncoding> encoding;
    int status = kExitOk;
    if (!wordListOptions(in, "export", format, encoding, status))
        return status;
    // There is no default format: an export without --format is a usage error.
    if (!format)
        return usageError("export needs --format F (" + wordListFormatNames() + ")", findCommand("export"));
    // An encoding other than UTF-8 is allowed only for --format lines: "--format vim --encoding
    // cp1252" is a usage error.
    if (encoding && !(*encoding == TextEncoding::utf8()) && *format != WordListFormat::Lines)
        return usageError("--encoding " + encoding->name() + " applies to --format lines only", findCommand("export"));
    // Refuses any encoding whose bytePerLine() is false, even with --format lines.
    if (encoding && !encoding->bytePerLine())
        return usageError("--encoding " + encoding->name() + " is not one a list of lines is written in",
                          findCommand("export"));
    WordListWriteOptions options;
    options.format = *format;
    options.encoding = encoding.value_or(TextEncoding::utf8());
    if (const std::optional<std::string> lang = in.value(kLang)) {
        // Every character must lie between '!' and '~'. A signed char at 0x80 or above is negative
        // and fails too: "en_US" passes, "en US" and "" are refused.
        const bool plain =
            !lang->empty() && std::all_of(lang->begin(), lang->end(), [](char c) { return c > ' ' && c < 0x7F; });
        if (!plain)
            return usageError("'" + *lang + "' is not a language name for --lang", findCommand("export"));
        options.language = *lang;
    }

    Dictionary dictionary;
    if (!loadDictionary(dictionary, dictPath))
        return kExitFailure;
    const ExportResult exported = exportWordList(dictionary.lemmata(), dictPath, outPath, options);
    if (!exported)
        return fail(describeExportFailure(exported, outPath, dictPath));
    // An empty language is shown as "en" in this message only; options.language stays empty.
    if (*format == WordListFormat::Aspell) {
        const std::string rules = "Aspell's rules for " +
                                  (options.language.empty() ? std::string("en") : options.language) + ": " +
                                  exported.written.rules + "\n";
        std::fwrite(rules.data(), 1, rules.size(), stderr);
    }
    for (const ExportRefusal& refusal : exported.written.refused) {
        std::string line = "\"";
        appendVisible(line, refusal.lemma);
        printError(line + "\": " + refusal.reason);
    }
    printOut(exportOutcomeText(exported.written) + "\n");
    return kExitOk;
}

// Version 1, the newest, unless N is given. The lock is held across the restore, and the count is
// read back from DICT_FILE afterwards.
int runRestore(const Invocation& in)
{
    const std::string& path = in.args[0];
    std::size_t number = 1;
    if (in.args.size() > 1) {
        const std::string& given = in.args[1];
        // Digits only and at most nine of them, so std::stoul cannot overflow and never throws
        // here. "0" is refused. An argument "-1" does not get this far unless it follows "--",
        // since runCommand takes it for an option.
        if (given.empty() || given.size() > 9 || given.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(given) == 0)
            return usageError("'" + given + "' is not a version number (1 is the newest; see history)",
                              findCommand("restore"));
        number = std::stoul(given);
    }
    const std::optional<FolderLock> lock = lockFolderOf(path, in);
    if (!lock)
        return kExitFailure;
    const RestoreResult restored = restoreVersion(path, number);
    // restoreVersion keeps the file it replaces first; a failure there is only warned about.
    warnVersionNotKept(path, restored.kept);
    if (!restored)
        return fail(describeRestoreFailure(restored, path, number));
    // The count is printed only when it can be read back; the restore succeeds either way.
    if (const std::optional<std::size_t> count = versionLemmaCount(path))
        printOut(lemmataCountText(*count) + "\n");
    return kExitOk;
}

// ---- The table of commands ----

// The help texts below name the format's limits.
static_assert(kMaxTextLength == 499999 && kMaxDistinctBytes == 254 && kMaxTypedLemmaLength == 255);

// clang-format off
const std::array<Command, 14> kCommands = {{
    {"pack", "TEXT_FILE DICT_FILE [--wait SECONDS]", "pack a text file into a dictionary file as it is",
     "Packs the bytes of TEXT_FILE, up to its first NUL byte, into DICT_FILE exactly\n"
     "as they are: nothing is sorted, converted or checked. DICT_FILE is replaced\n"
     "whole or not at all. A text longer than 499,999 characters, or one that uses\n"
     "all 255 non-NUL byte values, cannot be stored and is refused. TEXT_FILE is\n"
     "read no further than its first NUL byte, nor past the longest text a\n"
     "dictionary can hold.\n"
     "\n"
     "A low-level command: the text should be a word list in Windows-1252 with\n"
     "every lemma followed by CR LF, sorted. To build a dictionary from free text,\n"
     "use create and merge.\n"
     "\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n",
     2, 2, kWriterOptions, runPack},
    {"unpack", "DICT_FILE [OUT_FILE]", "write the text stored in a dictionary",
     "Writes the text stored in DICT_FILE byte for byte (Windows-1252, every lemma\n"
     "followed by CR LF) to OUT_FILE, or to standard output without OUT_FILE.\n"
     "OUT_FILE is created or overwritten; when it is the same file as DICT_FILE\n"
     "(under another name or through a link), nothing is written.\n"
     "A damaged file is reported with the reader's message.\n",
     1, 2, {}, runUnpack},
    {"list", "DICT_FILE", "list the lemmata, one per line, in UTF-8",
     "Prints the lemmata of DICT_FILE in list order (alphabetical by the collation\n"
     "of the locale, case ignored), one per line, converted to UTF-8.\n"
     "On a terminal, a control character in a lemma (bytes 0x01-0x1F and 0x7F,\n"
     "such as ESC) is shown as \\xHH, e.g. \\x1B; to a pipe or a file the lemmata\n"
     "are written unchanged.\n",
     1, 1, {}, runList},
    {"create", "DICT_FILE [--wait SECONDS]", "create an empty dictionary",
     "Creates DICT_FILE as an empty dictionary. An existing file of that name is\n"
     "never replaced: the file is written beside it and then linked into place,\n"
     "so that it is there whole or not at all.\n"
     "\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n",
     1, 1, kWriterOptions, runCreate},
    {"add", "DICT_FILE WORD... [--wait SECONDS] [--force]", "add lemmata",
     "Adds every WORD to DICT_FILE at its sorted place and prints the new count.\n"
     "Words are read as UTF-8 and must be storable in Windows-1252. A word is\n"
     "refused when it is empty, holds a control character (bytes 0x01-0x1F and\n"
     "0x7F: tab, line breaks, ESC...) or another invisible character (a C1\n"
     "control, a format character such as the soft hyphen U+00AD, a no-break space\n"
     "at either end), is longer than 255 characters, equals a lemma already\n"
     "present with case ignored (\"Lemma already persent\"), or would make the\n"
     "dictionary larger than its file can hold.\n"
     "When any word is refused, nothing is written. A DICT_FILE that looks damaged\n"
     "(see check) is not rewritten without --force.\n"
     "\n"
     "Put -- before words that begin with '-'.\n"
     "\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n"
     "  --force          rewrite DICT_FILE even when it looks damaged (see check)\n",
     2, kAnyNumber, kRewriterOptions, runAdd},
    {"delete", "DICT_FILE WORD... [--wait SECONDS] [--force]", "delete lemmata",
     "Deletes every WORD from DICT_FILE and prints the new count. A WORD must match\n"
     "a lemma exactly, case included, and may hold the invisible characters that\n"
     "add refuses, to take out a lemma stored with them. When any word is refused,\n"
     "nothing is written. A DICT_FILE that looks damaged (see check) is not\n"
     "rewritten without --force.\n"
     "\n"
     "Put -- before words that begin with '-'.\n"
     "\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n"
     "  --force          rewrite DICT_FILE even when it looks damaged (see check)\n",
     2, kAnyNumber, kRewriterOptions, runDelete},
    {"merge", "DICT_FILE SOURCE [--ignore-proper-nouns] [--wait SECONDS] [--force]", "merge the words of a text file or dictionary",
     "Merges the words of SOURCE into DICT_FILE and prints \"New size is N words\".\n"
     "\n"
     "SOURCE is read as plain text when its name ends in .TXT (any case), and as a\n"
     "dictionary file otherwise. A text in UTF-8 is converted to Windows-1252, a\n"
     "character that Windows-1252 cannot hold separating words; any other text is\n"
     "taken as Windows-1252. Every line is cut into words; words of one character\n"
     "are dropped, the others lowered, and a word equal to a lemma already present\n"
     "(case ignored) is not added again. The result is sorted.\n"
     "\n"
     "  --ignore-proper-nouns   drop the words that begin with a capital letter\n"
     "  --wait SECONDS          wait at most this long (default 10) while another\n"
     "                          Lexido program writes in the same folder\n"
     "  --force                 rewrite DICT_FILE even when it looks damaged\n"
     "\n"
     "DICT_FILE is replaced whole, or left as it was when the result cannot be\n"
     "stored (more than 499,999 characters). A damaged dictionary is still\n"
     "accepted as SOURCE.\n",
     2, 2, kMergeOptions, runMerge},
    {"new-words", "DICT_FILE SOURCE [--ignore-proper-nouns] [--words-only] [--show-ignored]", "list the words a merge would add, most frequent first",
     "Lists the words that merge would add from SOURCE to DICT_FILE, read and cut\n"
     "into words exactly as merge reads them, one a line as COUNT, a tab and the\n"
     "word, in UTF-8. COUNT is the number of words of SOURCE that become this word\n"
     "once lowered. The most frequent come first, words of equal count in\n"
     "alphabetical order. DICT_FILE is only read, never changed.\n"
     "\n"
     "Words left out in a review of new words in Lexido are kept beside the\n"
     "dictionary (.lexido/NAME/ignored) and not listed again.\n"
     "\n"
     "  --ignore-proper-nouns   drop the words that begin with a capital letter\n"
     "  --words-only            print the words alone, ready to edit and add\n"
     "  --show-ignored          list the words left out in a review too\n",
     2, 2, kNewWordsOptions, runNewWords},
    {"split", "TEXT_FILE", "split a text file into numbered slices",
     "Splits TEXT_FILE into numbered plain-text slices beside it (0NAME, 1NAME, ...),\n"
     "each of at most 1000 lines and about 64 KiB, so that they can be merged one\n"
     "by one. Existing files of those names are replaced; TEXT_FILE is only read.\n"
     "Prints \"N file(s) have been created.\"\n",
     1, 1, {}, runSplit},
    {"check", "DICT_FILE", "check a dictionary for problems",
     "Reads DICT_FILE and reports the number of lemmata, the characters used\n"
     "against the limit of 499,999, the distinct byte values against the limit of\n"
     "254, and any duplicate lemmata (equal with case ignored), empty lemmata,\n"
     "lemmata stored out of order and lemmata holding invisible characters (control\n"
     "characters, format characters such as the soft hyphen, a no-break space at\n"
     "either end), each shown with \"?\" in place of the character and named by its\n"
     "code, such as U+00AD. A file that reads but whose bytes are not what\n"
     "Lexido writes for its text is reported as damaged: some of its bytes were\n"
     "changed, and its text may not be the one that was saved. Exits with status 1\n"
     "when it finds a problem.\n",
     1, 1, {}, runCheck},
    {"import", "DICT_FILE SOURCE [--format F] [--encoding E] [--verbose] [--wait SECONDS] [--force]",
     "import another tool's word list, every entry as it is",
     "Adds every entry of the word list SOURCE to DICT_FILE as one lemma, exactly\n"
     "as it is: case, hyphens, digits, apostrophes and accents stay; only the\n"
     "format's syntax goes (header, count, flags, comments, byte order mark, line\n"
     "ends, blanks at the ends). Entries are normalised to NFC and stored in\n"
     "Windows-1252. Prints \"Imported N lemmata (M already present, K refused)\".\n"
     "\n"
     "An entry equal to a lemma already present or to an earlier entry (case\n"
     "ignored) is skipped; one that does not decode, one with a character\n"
     "Windows-1252 cannot hold, a control or invisible character (soft hyphen,\n"
     "zero-width space, a no-break space at either end) or more than 255\n"
     "characters is refused, and so is a word the list marks as wrong; empty lines\n"
     "are skipped. A list of words marked wrong (a negative LibreOffice dictionary,\n"
     "a Word exclusion list) and a file that is not text are refused whole.\n"
     "SOURCE is read before the folder's lock is taken; DICT_FILE is written once,\n"
     "whole, and only when something was added. Reading stops as soon as the\n"
     "result could not fit (499,999 characters, 254 byte values): then nothing is\n"
     "written and the figures are shown.\n"
     "\n"
     "Formats (the one used is shown on stderr, \"Format: vim (utf-8, from the name)\"):\n"
     "  lines              one entry a line\n"
     "  libreoffice        a LibreOffice user dictionary (\"OOoUserDict1\"): \"#\" lines\n"
     "                     are skipped, \"=\" and \"[...]\" (hyphenation) go, and what\n"
     "                     follows \"==\" (a replacement) too\n"
     "  hunspell           a Hunspell dictionary: count line, \"word/FLAGS\" and fields\n"
     "                     after a tab or a morphological field (\"po:noun\")\n"
     "  hunspell-personal  what hunspell -p keeps: \"*word\" is refused as marked\n"
     "                     wrong, \"word/Model\" gives the word\n"
     "  aspell             an Aspell personal list (\"personal_ws-1.1 LANG COUNT ENC\")\n"
     "  word               a Word custom dictionary (UTF-16 LE); an exclusion list\n"
     "                     (.exc, ExcludeDictionary*) is refused as marked wrong\n"
     "  firefox            Firefox's persdict.dat (UTF-8)\n"
     "  vim                a Vim spell word list: \"#\" comments, the first \"/\" starts\n"
     "                     the flags; \"/!\" is refused as marked wrong, \"/?\" (rare)\n"
     "                     is a good word\n"
     "Without --format: the content's headers (OOoUserDict1, personal_ws-,\n"
     "a UTF-16 byte order mark), then the name: .dic with a count line or an .aff\n"
     "beside is hunspell, without a count line but with *word or word/Model lines\n"
     "hunspell-personal, .add vim, .pws aspell, persdict.dat firefox, .exc an\n"
     "exclusion list; anything else is lines. A name the content contradicts is\n"
     "refused: cannot tell the format; use --format.\n"
     "\n"
     "Encoding: a byte order mark; the one the format fixes (firefox, libreoffice,\n"
     "vim: UTF-8; word: UTF-16); the one the file declares (aspell's header,\n"
     "hunspell's SET in the .aff beside, vim's /encoding=) or, for an aspell list\n"
     "without one, its language's; --encoding; else UTF-8 unless the file holds no\n"
     "multi-byte UTF-8 at all (then Windows-1252). A line that does not decode is\n"
     "refused alone; a declared encoding the bytes contradict refuses the file\n"
     "unless --encoding says which.\n"
     "\n"
     "  --format F       read SOURCE as this format; exits with 1 when its content\n"
     "                   says otherwise\n"
     "  --encoding E     utf-8, cp1252, iso-8859-1, iso-8859-15, koi8-r, utf-16le...\n"
     "                   for a file that does not tell its encoding\n"
     "  --verbose        list each refused entry on stderr as it is met:\n"
     "                   line L: \"ENTRY\": REASON, and each entry skipped as equal\n"
     "                   to a lemma spelt otherwise: line L: \"ENTRY\": same as the\n"
     "                   lemma LEMMA\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n"
     "  --force          rewrite DICT_FILE even when it looks damaged (see check)\n"
     "\n"
     "Exit status 0 when DICT_FILE was written or nothing was new, refusals or not.\n",
     2, 2, kImportOptions, runImport},
    {"export", "DICT_FILE OUT_FILE --format F [--lang L] [--encoding E]",
     "write the lemmata as another tool's word list",
     "Writes the lemmata of DICT_FILE to OUT_FILE in the format F, as that format's\n"
     "own tools read it, and prints \"Exported N lemmata (K refused)\". OUT_FILE is\n"
     "replaced whole (through a temporary file); OUT_FILE being DICT_FILE itself is\n"
     "refused.\n"
     "\n"
     "  lines              one lemma a line, UTF-8 (or --encoding cp1252,\n"
     "                     iso-8859-1, iso-8859-15...)\n"
     "  libreoffice        a LibreOffice user dictionary, \"lang: L\" (default\n"
     "                     <none>), type positive\n"
     "  hunspell           a Hunspell dictionary: the count line, then the lemmata,\n"
     "                     \"/\" as \"\\/\"\n"
     "  hunspell-personal  a personal dictionary for hunspell -p\n"
     "  aspell             an Aspell personal list: \"personal_ws-1.1 L COUNT utf-8\"\n"
     "                     (L defaults to en)\n"
     "  word               a Word custom dictionary: UTF-16 LE with BOM, CR LF\n"
     "  firefox            Firefox's persdict.dat, UTF-8\n"
     "  vim                a Vim spell word list, UTF-8, \"/encoding=utf-8\" first\n"
     "\n"
     "A lemma that the format's tools would read otherwise or reject is left out and\n"
     "listed on stderr: an empty lemma, one with a control or invisible character\n"
     "or a blank at an end; for vim a leading \"#\", any \"/\" or more than 234\n"
     "bytes; for hunspell-personal a leading \"*\", any \"/\" or 100 characters or\n"
     "more; for libreoffice a leading \"#\",\n"
     "\"=\", \"[\", \"]\" or \"//\"; for lines a first lemma that reads as a header; for\n"
     "aspell whatever aspell for language L would not take (a whole list is\n"
     "rejected for one such word): characters that are not letters of the\n"
     "language's character set, and the language's special characters (\"'\", \"-\")\n"
     "where it does not allow them. Aspell's rules come from its data files when\n"
     "it is installed, else built-in rules for en, de, fr and it; which were used\n"
     "is shown on stderr. A language aspell does not know is refused.\n",
     2, 2, kExportOptions, runExport},
    {"history", "DICT_FILE [--clear] [--wait SECONDS]", "list or clear the kept versions of a dictionary",
     "Lists the versions of DICT_FILE that Lexido and lexido-cli kept before they\n"
     "replaced or deleted it, newest first, one a line:\n"
     "\n"
     "  N<TAB>YYYY-MM-DD HH:MM:SS<TAB>COUNT lemmata\n"
     "\n"
     "N is the number restore takes, the time (local) when that version was\n"
     "replaced. The last 10 versions of every dictionary are kept, in the hidden\n"
     "folder .lexido/NAME/history/ beside it; DICT_FILE need not exist any more.\n"
     "\n"
     "  --clear          remove the kept versions of DICT_FILE\n"
     "  --wait SECONDS   with --clear: wait at most this long (default 10) while\n"
     "                   another Lexido program writes in the same folder\n",
     1, 1, kHistoryOptions, runHistory},
    {"restore", "DICT_FILE [N] [--wait SECONDS]", "put a kept version of a dictionary back",
     "Puts version N (default 1, the newest; see history) of DICT_FILE back, byte\n"
     "for byte, and prints its number of lemmata. DICT_FILE is replaced whole or\n"
     "not at all; the file it replaces is first kept as the newest version, so a\n"
     "restore can be undone the same way. A deleted dictionary is restored by its\n"
     "path.\n"
     "\n"
     "  --wait SECONDS   wait at most this long (default 10) while another Lexido\n"
     "                   program writes in the same folder; then nothing is written\n",
     1, 2, kWriterOptions, runRestore},
}};
// clang-format on

const Command* findCommand(std::string_view name)
{
    // A linear search over the fourteen rows; nullptr for an unknown name, which callers report as
    // a usage error.
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

// ---- Help ----

std::string usageLine(const Command& command)
{
    // For example, "Usage: lexido-cli list DICT_FILE\n".
    return "Usage: " + kProgram + " " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
}

void printOverview()
{
    std::string text = "Usage: " + kProgram +
                       " COMMAND [ARGUMENTS]\n"
                       "\n"
                       "Manages the spelling dictionaries (.OVD files) of the host editor.\n"
                       "\n"
                       "Commands:\n";
    for (const Command& command : kCommands) {
        std::string left = "  " + std::string(command.name) + " " + std::string(command.synopsis);
        // The summaries start in column 34. "  list DICT_FILE" is padded out to it; a synopsis too
        // long for it, such as merge's, puts the summary on the next line indented 34 spaces.
        if (left.size() < 34)
            left.resize(34, ' ');
        else
            left += "\n" + std::string(34, ' ');
        text += left + std::string(command.summary) + "\n";
    }
    text += "\n"
            "Options:\n"
            "  -h, --help                      show this help\n"
            "  --version                       show the version\n"
            "\n"
            "'" +
            kProgram + " help COMMAND' or '" + kProgram +
            " COMMAND --help' describes a command.\n"
            "\n"
            "Dictionaries hold Windows-1252 text; words given on the command line are\n"
            "UTF-8. Lemmata are ordered and compared by the collation of the locale\n"
            "(LC_ALL, LC_COLLATE or LANG), case ignored.\n"
            "\n"
            "Exit status: 0 on success, 1 on failure, 2 on a usage error.\n";
    printOut(text);
}

void printCommandHelp(const Command& command)
{
    // A blank line separates the usage line from the description, which ends in its own newline.
    printOut(usageLine(command) + "\n" + std::string(command.description));
}

int usageError(std::string_view problem, const Command* command)
{
    // Always returns 2. With a command, the hint shows that command's usage line; without one, the
    // general usage.
    printError(problem);
    std::string hint;
    if (command) {
        hint = usageLine(*command) + "Try '" + kProgram + " help " + std::string(command->name) +
               "' for more information.\n";
    } else {
        hint = "Usage: " + kProgram + " COMMAND [ARGUMENTS]\nTry '" + kProgram + " --help' for more information.\n";
    }
    std::fputs(hint.c_str(), stderr);
    return kExitUsage;
}

bool isHelpOption(std::string_view arg)
{
    // Before a command these show the overview; after one, that command's help.
    return arg == "--help" || arg == "-h";
}

int runHelp(std::span<const std::string> args)
{
    // "help" alone, -h and --help all lead here for the overview.
    if (args.empty()) {
        printOverview();
        return kExitOk;
    }
    if (args.size() > 1)
        return usageError("help takes at most one command", nullptr);
    const Command* command = findCommand(args[0]);
    if (!command)
        return usageError("unknown command '" + args[0] + "'", nullptr);
    printCommandHelp(*command);
    return kExitOk;
}

// Sorts the arguments of a command into options and positional arguments and
// runs it.
int runCommand(const Command& command, std::span<const std::string> args)
{
    // Sorts the arguments into Invocation: options before "--" are checked against the command's
    // table, "--" ends them, and the rest are positional. It then checks the positional count and
    // runs the command.
    Invocation in;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && isHelpOption(arg)) {
            printCommandHelp(command);
            return kExitOk;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // The name is the part before any '=': "--wait=2.5" gives "--wait".
            const std::string name = arg.substr(0, arg.find('='));
            const auto accepted = std::find(command.options.begin(), command.options.end(), name);
            if (accepted == command.options.end())
                return usageError("unknown option '" + arg + "' for " + std::string(command.name), &command);
            if (takesValue(name)) {
                std::string value;
                // The "=value" form, or else the next argument whatever it holds: "--format -x"
                // takes "-x" as the format.
                if (name.size() < arg.size())
                    value = arg.substr(name.size() + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    return usageError("option '" + name + "' needs a value", &command);
                if (name == kWait) {
                    const std::optional<std::chrono::milliseconds> seconds = parseSeconds(value);
                    if (!seconds)
                        return usageError("'" + value + "' is not a number of seconds for " + name, &command);
                    // "--wait 2.5" gives 2500 ms; the value is kept apart from `values`.
                    in.wait = *seconds;
                } else {
                    // Stored under the table's own view of the name, which outlives `name`.
                    in.values.emplace_back(*accepted, value);
                }
            } else if (name.size() < arg.size()) {
                return usageError("option '" + name + "' takes no value", &command);
            }
            // Every accepted option, value-taking or not, is recorded as given.
            in.flags.push_back(*accepted);
        } else {
            in.args.push_back(arg);
        }
    }
    if (in.args.size() < command.minArgs)
        return usageError("missing argument for " + std::string(command.name), &command);
    if (in.args.size() > command.maxArgs)
        return usageError("too many arguments for " + std::string(command.name), &command);
    return command.run(in);
}

int run(int argc, char** argv)
{
    // The collation of the environment's locale is opened on first use (see
    // base/localetext.h): commands that never compare lemmata never load it.
    setMessageSink([](const std::string& text) { printError(text); });

    // `std::min(argc, 1)` skips the program name and still copes with an argc of 0.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty())
        return usageError("no command given", nullptr);
    const std::string& first = args[0];
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    if (isHelpOption(first))
        return runHelp({});
    if (first == "--version") {
        // LEXIDO_VERSION is a string literal, appended to the std::string on its left.
        printOut(kProgram + " " + LEXIDO_VERSION + "\n");
        return kExitOk;
    }
    // "help" is not in the table, so it is recognised here before the table is searched.
    if (first == "help")
        return runHelp(rest);
    const Command* command = findCommand(first);
    if (!command)
        return usageError("unknown command '" + first + "'", nullptr);
    return runCommand(*command, rest);
}

// Standard output is buffered: a full disk or a closed pipe shows up here.
int flushOutput(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // errno is read at once, before printError can change it.
        const int error = errno;
        printError("cannot write to standard output: " + systemErrorText(error));
        return kExitFailure;
    }
    // The command's own status stands only when all output reached its target.
    return status;
}

} // namespace
} // namespace lexido::cli

int main(int argc, char** argv)
{
    using namespace lexido::cli;
    int status;
    try {
        // An exception from any command ends it with status 1 and its what() text as the reason.
        status = run(argc, argv);
    } catch (const std::exception& e) {
        printError(e.what());
        status = kExitFailure;
    }
    // Output is flushed on both paths, so a failed write on standard output turns even a success
    // into 1.
    return flushOutput(status);
}
