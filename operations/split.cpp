#include "operations/split.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "base/fileio.h"
#include "base/lines.h"

namespace lexido {

std::string slicePath(std::string_view sourcePath, int sliceNumber)
{
    const std::size_t sep = sourcePath.find_last_of("/\\:");
    const std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    std::string path(sourcePath.substr(0, nameStart));
    path += std::to_string(sliceNumber);
    path += sourcePath.substr(nameStart);
    return path;
}

namespace {

class SourceFile {
public:
    explicit SourceFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
    ~SourceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Bytes read (0 at the end of the file), or -1 with errno set.
    ssize_t read(char* buffer, std::size_t size)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, size);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

private:
    int m_fd;
};

// Collects the lines of the slice being built and writes full slices out.
class Slicer {
public:
    Slicer(const std::string& sourcePath, const SplitCallbacks& callbacks, SplitResult& result)
        : m_sourcePath(sourcePath), m_callbacks(callbacks), m_result(result)
    {
        m_text.reserve(kSliceMaxText + 2);
    }

    // Handles the next source line; false when a full slice could not be
    // written, and the line was not taken.
    bool addLine(std::string_view line)
    {
        // m_text is the slice text so far, every line followed by CR LF.
        if (m_lines >= kSliceMaxLines || m_text.size() + line.size() > kSliceMaxText) {
            if (m_callbacks.beforeSave)
                m_callbacks.beforeSave(m_sliceNumber);
            if (!writeSlice()) {
                m_failedInLoop = true;
                m_stopLine = m_lineNumber;
                return false;
            }
            ++m_sliceNumber;
            m_text.clear();
            m_lines = 0;
            m_sliceFirstLine = m_lineNumber;
        }
        m_text.append(line);
        m_text.append("\r\n", 2);
        ++m_lines;
        ++m_lineNumber;
        return true;
    }

    // Writes the last slice (after a failure inside the loop, the same slice
    // once more) and completes the result.
    void finish()
    {
        if (!writeSlice()) {
            // The slice's own lines are lost; an empty last slice loses none.
            if (m_lines > 0 || m_failedInLoop)
                m_result.firstUnwrittenLine = m_sliceFirstLine + 1;
        } else if (m_failedInLoop) {
            m_result.firstUnwrittenLine = m_stopLine + 1;
        }
        m_result.reportedSlices = m_result.slicesWritten;
    }

    // When a read fails part-way: nothing from the slice being built on is written.
    void abandon()
    {
        m_result.firstUnwrittenLine = m_sliceFirstLine + 1;
        m_result.reportedSlices = m_result.slicesWritten;
    }

private:
    bool writeSlice()
    {
        const std::string path = slicePath(m_sourcePath, m_sliceNumber);
        // Whole or not at all: a slice cut short by a full disk would leave
        // fragments of lines that a later merge takes as words. No sync: the
        // slices can be made again from their source.
        const IoResult written = writeFileAtomically(path, m_text.data(), m_text.size(), Durability::Unsynced);
        if (!written) {
            m_result.writeFailed = true;
            if (m_callbacks.writeFailed)
                m_callbacks.writeFailed(path, written.error);
            return false;
        }
        ++m_result.slicesWritten;
        return true;
    }

    const std::string& m_sourcePath;
    const SplitCallbacks& m_callbacks;
    SplitResult& m_result;
    std::string m_text;
    std::size_t m_lines = 0;          // lines in the slice being built
    std::size_t m_lineNumber = 0;     // source lines taken so far
    std::size_t m_sliceFirstLine = 0; // 0-based source line that opens the slice being built
    std::size_t m_stopLine = 0;       // 0-based source line at which the loop stopped
    int m_sliceNumber = 0;
    bool m_failedInLoop = false;
};

} // namespace

SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks)
{
    return splitTextFile(sourcePath, callbacks, kSplitReadBufferSize);
}

SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks, std::size_t readBufferSize)
{
    SplitResult result;
    SourceFile source(sourcePath);
    if (!source.isOpen()) {
        result.readError = errno;
        return result;
    }
    if (readBufferSize == 0)
        readBufferSize = 1;
    auto buffer = std::make_unique_for_overwrite<char[]>(readBufferSize);

    // The first read comes before anything is written, so that a source that
    // cannot be read (a folder, say) leaves no slice behind.
    ssize_t got = source.read(buffer.get(), readBufferSize);
    if (got < 0) {
        result.readError = errno;
        return result;
    }
    result.sourceRead = true;

    if (callbacks.sourceRead)
        callbacks.sourceRead();

    Slicer slicer(sourcePath, callbacks, result);
    LineCutter cutter;
    // false from addLine (a slice could not be written) stops the cutting.
    auto addLine = [&slicer](std::string_view line) { return slicer.addLine(line); };
    while (got > 0 && !cutter.feed(std::string_view(buffer.get(), static_cast<std::size_t>(got)), addLine)) {
        got = source.read(buffer.get(), readBufferSize);
        if (got < 0) {
            result.sourceRead = false;
            result.readError = errno;
            if (callbacks.loopEnded)
                callbacks.loopEnded();
            slicer.abandon();
            return result;
        }
    }
    cutter.finish(addLine); // the last line without a break; nothing after a stop

    if (callbacks.loopEnded)
        callbacks.loopEnded();
    slicer.finish();
    return result;
}

std::string splitOutcomeText(const SplitResult& result)
{
    std::string text = std::to_string(result.reportedSlices) + " file(s) have been created.";
    if (result.writeFailed) {
        if (result.firstUnwrittenLine > 0)
            text +=
                " Nothing was written from line " + std::to_string(result.firstUnwrittenLine) + " of the source on.";
        else
            text += " A slice could not be written.";
    }
    return text;
}

} // namespace lexido
