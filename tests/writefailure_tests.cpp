// Every write of a dictionary, failed or cut short at each of its system
// calls in turn: the file is always either the old one or the whole new one,
// a failure is reported whenever it is not the new one, the words can still be
// written, and no temporary file outlives the next write.
//
// A dry run counts the calls of a write (open, read, write, fsync, close,
// rename, link, rename without replacing, unlink, flock); then the write is
// repeated once per call, with that call failing (a full disk, an I/O error),
// and once per call in a child process that ends right before it, as a
// killed program or a power cut would.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"
#include "codec/packedfile.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "testsupport.h"

namespace lexido::test {
namespace {

// The calls of the file operations, counted, failed at one of them, or
// ending the process right before one of them.
namespace inject {

enum class Action { Count, Fail, Exit };

Action g_action = Action::Count;
FileOps g_filesystem;             // where the calls go when they are let through
int g_target = 0;                 // the call (from 1) that fails or ends the process
int g_error = 0;                  // the errno of the failing call
int g_calls = 0;                  // calls so far
std::vector<std::string> g_names; // Count: every call's name in order
std::string g_struck;             // Fail: the name of the call that failed

bool strikes(const char* name)
{
    ++g_calls;
    if (g_action == Action::Count) {
        g_names.emplace_back(name);
        return false;
    }
    if (g_calls != g_target)
        return false;
    if (g_action == Action::Exit)
        ::_exit(0);
    g_struck = name;
    errno = g_error;
    return true;
}

int open(const char* path, int flags, mode_t mode)
{
    return strikes("open") ? -1 : g_filesystem.open(path, flags, mode);
}

ssize_t write(int fd, const void* data, std::size_t size)
{
    return strikes("write") ? -1 : g_filesystem.write(fd, data, size);
}

int fsync(int fd)
{
    return strikes("fsync") ? -1 : g_filesystem.fsync(fd);
}

// A failing close still lets the descriptor go, as the kernel does.
int close(int fd)
{
    if (strikes("close")) {
        g_filesystem.close(fd);
        errno = g_error;
        return -1;
    }
    return g_filesystem.close(fd);
}

int rename(const char* from, const char* to)
{
    return strikes("rename") ? -1 : g_filesystem.rename(from, to);
}

ssize_t read(int fd, void* buffer, std::size_t size)
{
    return strikes("read") ? -1 : g_filesystem.read(fd, buffer, size);
}

int unlink(const char* path)
{
    return strikes("unlink") ? -1 : g_filesystem.unlink(path);
}

int link(const char* from, const char* to)
{
    return strikes("link") ? -1 : g_filesystem.link(from, to);
}

int renameNoReplace(const char* from, const char* to)
{
    return strikes("renameNoReplace") ? -1 : g_filesystem.renameNoReplace(from, to);
}

int flock(int fd, int operation)
{
    return strikes("flock") ? -1 : g_filesystem.flock(fd, operation);
}

// The calls, armed for one run over `filesystem`.
FileOps arm(Action action, const FileOps& filesystem, int target = 0, int error = 0)
{
    g_action = action;
    g_filesystem = filesystem;
    g_target = target;
    g_error = error;
    g_calls = 0;
    g_names.clear();
    g_struck.clear();
    return FileOps{open, write, fsync, close, rename, read, unlink, link, renameNoReplace, flock};
}

} // namespace inject

// Filesystems that know fewer ways to place a new file without replacing one.
int refuseHardLink(const char*, const char*)
{
    errno = EPERM;
    return -1;
}

int refuseRenameNoReplace(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

FileOps withoutHardLinks()
{
    FileOps ops = systemFileOps();
    ops.link = refuseHardLink;
    return ops;
}

FileOps withoutHardLinksOrRenameNoReplace()
{
    FileOps ops = withoutHardLinks();
    ops.renameNoReplace = refuseRenameNoReplace;
    return ops;
}

// The bytes of a dictionary holding the lemmata (given in order).
std::string packed(const std::vector<std::string>& lemmata)
{
    std::vector<std::uint8_t> bytes;
    encodePackedText(wordList(lemmata), bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> contentOf(const std::string& path)
{
    if (!fileExists(path))
        return std::nullopt;
    return readFile(path);
}

std::string describe(const std::optional<std::string>& content)
{
    return content ? std::to_string(content->size()) + " bytes" : "no file";
}

// One write of a dictionary file, set up in a folder with the real calls.
class Writer {
public:
    explicit Writer(std::string target) : m_target(std::move(target)) {}
    virtual ~Writer() = default;
    const std::string& target() const { return m_target; }
    // The write, through whatever calls are installed; true when it reports
    // success. Asserts nothing: it also runs in child processes.
    virtual bool write() = 0;

protected:
    std::vector<char> m_buffer = std::vector<char>(kDecodeBufferSize);

private:
    std::string m_target;
};

// A loaded dictionary with an added, a modified and a deleted lemma, saved.
class SaveWriter : public Writer {
public:
    explicit SaveWriter(const std::string& folder) : Writer(folder + "/d.OVD")
    {
        writeFile(target(), packed({"apple", "berry", "cherry", "date", "elder"}));
        EXPECT_TRUE(m_dictionary.load(target(), m_buffer.data(), m_buffer.size()));
        EXPECT_TRUE(m_dictionary.add("fig"));
        EXPECT_TRUE(m_dictionary.modify(1, "blueberry"));
        EXPECT_TRUE(m_dictionary.removeExact("date"));
    }
    bool write() override { return static_cast<bool>(m_dictionary.save()); }

private:
    Dictionary m_dictionary;
};

// A loaded dictionary that merges a text. Merged again after a failure: when
// the write failed, the merged words are in the list and go with it.
class MergeWriter : public Writer {
public:
    explicit MergeWriter(const std::string& folder) : Writer(folder + "/d.OVD")
    {
        writeFile(target(), packed({"apple", "berry"}));
        EXPECT_TRUE(m_dictionary.load(target(), m_buffer.data(), m_buffer.size()));
    }
    bool write() override { return static_cast<bool>(m_dictionary.merge("Kiwi lime, mango.\r\nnectarine\r\n", {})); }

private:
    Dictionary m_dictionary;
};

// An empty dictionary created where no file is.
class CreateWriter : public Writer {
public:
    explicit CreateWriter(const std::string& folder) : Writer(folder + "/d.OVD") {}
    bool write() override { return static_cast<bool>(createEmptyDictionary(target(), CreateMode::KeepExisting)); }
};

class NewFileWriter : public Writer {
public:
    explicit NewFileWriter(const std::string& folder) : Writer(folder + "/d.OVD") {}
    bool write() override
    {
        const std::string bytes = packed({"new", "words"});
        return static_cast<bool>(writeNewFile(target(), bytes.data(), bytes.size()));
    }
};

// A file written whole without a sync (the slices of a split), where none is
// (written in place) or over an existing one (through a temporary file).
class WholeFileWriter : public Writer {
public:
    WholeFileWriter(const std::string& folder, bool existing) : Writer(folder + "/d.OVD")
    {
        if (existing)
            writeFile(target(), packed({"old", "target"}));
    }
    bool write() override
    {
        const std::string bytes = packed({"whole", "words"});
        return static_cast<bool>(writeFileWhole(target(), bytes.data(), bytes.size()));
    }
};

// A dictionary copied over an existing one, or where none is.
class CopyWriter : public Writer {
public:
    CopyWriter(const std::string& folder, ExistingTarget existing)
        : Writer(folder + "/d.OVD"), m_source(folder + "/src.OVD"), m_existing(existing)
    {
        writeFile(m_source, packed({"copied", "source"}));
        if (existing == ExistingTarget::Replace)
            writeFile(target(), packed({"old", "target"}));
    }
    bool write() override { return static_cast<bool>(copyFile(m_source, target(), m_existing)); }

private:
    std::string m_source;
    ExistingTarget m_existing;
};

struct WriteCase {
    const char* name; // as the test's name shows it
    std::function<std::unique_ptr<Writer>(const std::string& folder)> make;
    FileOps filesystem;
};

std::unique_ptr<Writer> makeSave(const std::string& folder)
{
    return std::make_unique<SaveWriter>(folder);
}

std::unique_ptr<Writer> makeMerge(const std::string& folder)
{
    return std::make_unique<MergeWriter>(folder);
}

std::unique_ptr<Writer> makeCreate(const std::string& folder)
{
    return std::make_unique<CreateWriter>(folder);
}

std::unique_ptr<Writer> makeNewFile(const std::string& folder)
{
    return std::make_unique<NewFileWriter>(folder);
}

std::unique_ptr<Writer> makeCopyOver(const std::string& folder)
{
    return std::make_unique<CopyWriter>(folder, ExistingTarget::Replace);
}

std::unique_ptr<Writer> makeCopyNew(const std::string& folder)
{
    return std::make_unique<CopyWriter>(folder, ExistingTarget::Keep);
}

std::unique_ptr<Writer> makeWholeNew(const std::string& folder)
{
    return std::make_unique<WholeFileWriter>(folder, false);
}

std::unique_ptr<Writer> makeWholeOver(const std::string& folder)
{
    return std::make_unique<WholeFileWriter>(folder, true);
}

const WriteCase kWriteCases[] = {
    {"DictionarySave", makeSave, systemFileOps()},
    {"DictionaryMerge", makeMerge, systemFileOps()},
    {"CreateEmptyDictionary", makeCreate, systemFileOps()},
    {"CreateEmptyDictionaryWithoutHardLinks", makeCreate, withoutHardLinks()},
    {"CreateEmptyDictionaryWithoutHardLinksOrRenameNoReplace", makeCreate, withoutHardLinksOrRenameNoReplace()},
    {"WriteNewFile", makeNewFile, systemFileOps()},
    {"WriteNewFileWithoutHardLinks", makeNewFile, withoutHardLinks()},
    {"WriteNewFileWithoutHardLinksOrRenameNoReplace", makeNewFile, withoutHardLinksOrRenameNoReplace()},
    {"CopyFileOverAFile", makeCopyOver, systemFileOps()},
    {"CopyFileToANewFile", makeCopyNew, systemFileOps()},
    {"CopyFileToANewFileWithoutHardLinks", makeCopyNew, withoutHardLinks()},
    {"CopyFileToANewFileWithoutHardLinksOrRenameNoReplace", makeCopyNew, withoutHardLinksOrRenameNoReplace()},
};

void PrintTo(const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<WriteCase>& info)
{
    return info.param.name;
}

// The calls of one undisturbed write and the file before and after it.
struct DryRun {
    std::vector<std::string> calls;
    std::optional<std::string> before;
    std::optional<std::string> after;
};

DryRun dryRun(const WriteCase& c)
{
    TempDir dir;
    const std::unique_ptr<Writer> writer = c.make(dir.path());
    DryRun run;
    run.before = contentOf(writer->target());
    bool written = false;
    {
        ScopedFileOps counting(inject::arm(inject::Action::Count, c.filesystem));
        written = writer->write();
    }
    EXPECT_TRUE(written);
    run.calls = inject::g_names;
    run.after = contentOf(writer->target());
    EXPECT_NE(run.before, run.after);
    EXPECT_TRUE(debrisIn(dir.path()).empty());
    return run;
}

// The next writer in the folder, with the real calls: it loads the
// dictionary, adds a lemma and saves it, or creates the dictionary when
// there is none. Either way it removes what killed writers left behind.
void writeOnceMore(const std::string& path)
{
    if (!fileExists(path)) {
        EXPECT_TRUE(createEmptyDictionary(path, CreateMode::KeepExisting));
        return;
    }
    Dictionary next;
    std::vector<char> buffer(kDecodeBufferSize);
    ASSERT_EQ(next.load(path, buffer.data(), buffer.size()).status, LoadStatus::Loaded);
    ASSERT_TRUE(next.add("zucchini"));
    EXPECT_TRUE(next.save());
}

class WriteFailure : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteFailure, EveryFailingCallLeavesTheOldFileOrTheNewOneAndLosesNothing)
{
    const WriteCase& c = GetParam();
    const DryRun run = dryRun(c);
    ASSERT_FALSE(run.calls.empty());
    for (std::size_t target = 1; target <= run.calls.size(); ++target) {
        for (const int error : {ENOSPC, EIO}) {
            SCOPED_TRACE("call " + std::to_string(target) + " of " + std::to_string(run.calls.size()) + " (" +
                         run.calls[target - 1] + ") fails: " + std::strerror(error));
            TempDir dir;
            const std::unique_ptr<Writer> writer = c.make(dir.path());
            bool reported = false;
            {
                ScopedFileOps failing(inject::arm(inject::Action::Fail, c.filesystem, static_cast<int>(target), error));
                reported = writer->write();
            }
            ASSERT_EQ(inject::g_struck, run.calls[target - 1]) << "the calls before the failing one are the same";

            const std::optional<std::string> now = contentOf(writer->target());
            EXPECT_TRUE(now == run.before || now == run.after) << describe(now);
            EXPECT_EQ(reported, now == run.after) << "reported success exactly when the new file is there";
            // A temporary name whose removal failed stays for the next writer.
            if (inject::g_struck != "unlink") {
                EXPECT_EQ(debrisIn(dir.path()), std::vector<std::string>{});
            }

            // Nothing is lost: written again, the words are all there.
            if (now != run.after) {
                EXPECT_TRUE(writer->write());
            }
            EXPECT_EQ(contentOf(writer->target()), run.after);
            writeOnceMore(writer->target());
            EXPECT_EQ(debrisIn(dir.path()), std::vector<std::string>{});
        }
    }
}

// The file left by a writer that ended right before a call: the old one or
// the whole new one (for a created file: none or the whole file, never an
// empty one). The next writer loads it and removes the debris.
class WriterEnded : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterEnded, BeforeAnyCallLeavesTheOldFileOrTheWholeNewOne)
{
    const WriteCase& c = GetParam();
    const DryRun run = dryRun(c);
    for (std::size_t target = 1; target <= run.calls.size() + 1; ++target) {
        SCOPED_TRACE(target <= run.calls.size()
                         ? "ended before call " + std::to_string(target) + " (" + run.calls[target - 1] + ")"
                         : std::string("not ended"));
        TempDir dir;
        const std::unique_ptr<Writer> writer = c.make(dir.path());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setFileOpsForTesting(inject::arm(inject::Action::Exit, c.filesystem, static_cast<int>(target)));
            writer->write();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        const std::optional<std::string> now = contentOf(writer->target());
        EXPECT_TRUE(now == run.before || now == run.after) << describe(now);
        writeOnceMore(writer->target());
        std::vector<std::string> left = listFolder(dir.path());
        std::erase(left, "src.OVD");
        std::erase(left, kFolderLockName);
        std::erase(left, kDataFolderName);
        EXPECT_EQ(left, std::vector<std::string>{"d.OVD"});
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriteFailure, ::testing::ValuesIn(kWriteCases), caseName);

// Unsynced whole writes: a failure leaves no fragment and an older file as it
// was. (A writer killed while it fills a new name may leave its beginning, so
// they are not among the writers above that must survive that.)
const WriteCase kWholeWriteCases[] = {
    {"WriteWholeNewFile", makeWholeNew, systemFileOps()},
    {"WriteWholeOverAFile", makeWholeOver, systemFileOps()},
};
INSTANTIATE_TEST_SUITE_P(WholeWrite, WriteFailure, ::testing::ValuesIn(kWholeWriteCases), caseName);

// Where neither hard links nor a rename without replacing exist, a new file is
// filled in place under its name: a writer ended there leaves a part of it.
std::vector<WriteCase> casesPlacingWholeFiles()
{
    std::vector<WriteCase> cases;
    for (const WriteCase& c : kWriteCases)
        if (c.filesystem.renameNoReplace != refuseRenameNoReplace)
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriterEnded, ::testing::ValuesIn(casesPlacingWholeFiles()), caseName);

} // namespace
} // namespace lexido::test
