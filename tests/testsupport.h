#pragma once

// Helpers shared by the core tests.

#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/messages.h"
#include "operations/lemmalist.h"

namespace lexido::test {

// Records every message shown through the core's sink while it lives.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    std::vector<std::string> m_messages;
    MessageSink m_previous;
};

// A fresh empty folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& path); // sorted names

// Bytes from a list of hex values.
std::string bytes(std::initializer_list<int> values);

// Replaces the core's file operations for the lifetime of the object.
// The lemmata of a list, in list order.
std::vector<std::string> lemmataOf(const LemmaList& list);

// File operations under which every write fails with a full disk (ENOSPC);
// reading still works.
FileOps fullDiskOps();

class ScopedFileOps {
public:
    explicit ScopedFileOps(const FileOps& ops) : m_previous(setFileOpsForTesting(ops)) {}
    ~ScopedFileOps() { setFileOpsForTesting(m_previous); }
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

private:
    FileOps m_previous;
};

} // namespace lexido::test
