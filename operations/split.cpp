#include "operations/split.h"

#include <memory>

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
        const IoResult written = writeFileWhole(path, m_text.data(), m_text.size());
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
    InputFile source;
    if (const IoResult opened = source.open(sourcePath); !opened) {
        result.readError = opened.error;
        return result;
    }
    if (readBufferSize == 0)
        readBufferSize = 1;
    auto buffer = std::make_unique_for_overwrite<char[]>(readBufferSize);

    // The first read comes before anything is written, so that a source that
    // cannot be read leaves no slice behind.
    std::size_t got = 0;
    if (const IoResult read = source.read(buffer.get(), readBufferSize, got); !read) {
        result.readError = read.error;
        return result;
    }
    result.sourceRead = true;

    if (callbacks.sourceRead)
        callbacks.sourceRead();

    Slicer slicer(sourcePath, callbacks, result);
    LineCutter cutter;
    // false from addLine (a slice could not be written) stops the cutting.
    auto addLine = [&slicer](std::string_view line) { return slicer.addLine(line); };
    while (got > 0 && !cutter.feed(std::string_view(buffer.get(), got), addLine)) {
        if (const IoResult read = source.read(buffer.get(), readBufferSize, got); !read) {
            result.sourceRead = false;
            result.readError = read.error;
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
    // A slice that could not be written, or a source that could not be read
    // to its end, leaves lines unwritten: say from where.
    if (result.firstUnwrittenLine > 0)
        text += " Nothing was written from line " + std::to_string(result.firstUnwrittenLine) + " of the source on.";
    else if (result.writeFailed)
        text += " A slice could not be written.";
    return text;
}

} // namespace lexido
