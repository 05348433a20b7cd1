/*
 * Test helpers for the core: guards that swap the message sink or the file operations for a scope
 * and a private temporary folder, small read, write, exist and list helpers, builders of test
 * texts and byte strings, and a FileOps set whose every write open fails with ENOSPC.
 */
#include "testsupport.h"

#include <cerrno>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

#include "operations/history.h"

namespace lexido::test {

MessageRecorder::MessageRecorder()
{
    // The lambda captures `this`, and the previous sink is restored in the destructor, so nested
    // recorders must end in reverse order of creation.
    m_previous = setMessageSink([this](const std::string& text) { m_messages.push_back(text); });
}

MessageRecorder::~MessageRecorder()
{
    setMessageSink(m_previous);
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the trailing six X in place.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lexido-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // One check after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // lstat, so a dangling symbolic link still counts as present.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Sorted so results do not depend on the order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> debrisIn(const std::string& folder)
{
    std::vector<std::string> found;
    // Keeps names beginning with ".lexido" except the lock file and the data folder.
    for (const std::string& name : listFolder(folder))
        if (name.starts_with(".lexido") && name != kFolderLockName && name != kDataFolderName)
            found.push_back(name);
    return found;
}

std::string digitShape(std::string text)
{
    for (char& c : text)
        if (c >= '0' && c <= '9')
            c = '9';
    return text;
}

std::string wordList(const std::vector<std::string>& lemmata)
{
    std::string text;
    for (const std::string& lemma : lemmata)
        text += lemma + "\r\n";
    return text;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    // Values above 127 wrap into char, so 0xE9 gives that single byte.
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

namespace {

int openFailingWrites(const char* path, int flags, mode_t mode)
{
    // O_RDONLY is zero, so the test is on the write bits: any open for writing fails before
    // touching the file, while read-only opens reach the real open.
    if (flags & (O_WRONLY | O_RDWR)) {
        errno = ENOSPC;
        return -1;
    }
    return ::open(path, flags, mode);
}

} // namespace

std::vector<std::string> lemmataOf(const LemmaList& list)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.count(); ++i)
        out.emplace_back(list.get(i));
    return out;
}

FileOps fullDiskOps()
{
    FileOps ops = systemFileOps();
    // Only `open` is replaced; every other operation stays the system one.
    ops.open = openFailingWrites;
    return ops;
}

} // namespace lexido::test
