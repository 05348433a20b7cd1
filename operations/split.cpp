#include "operations/split.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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

// Writes one slice at a time on a second thread, so that the next slice is cut
// while the last one goes to disk.
class BackgroundWriter {
public:
    BackgroundWriter() : m_thread([this] { run(); }) {}
    ~BackgroundWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Starts writing `text` to `path`; the text is held until collect().
    void start(std::string path, std::string& text)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_path = std::move(path);
            m_text.swap(text);
            m_busy = true;
        }
        m_wake.notify_all();
    }

    // Waits for the write started last; gives back its text and its result.
    IoResult collect(std::string& text)
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_busy; });
        text.swap(m_text);
        return m_result;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_quit; });
            if (m_quit)
                return;
            lock.unlock();
            const IoResult written = writeFileWhole(m_path, m_text.data(), m_text.size());
            lock.lock();
            m_result = written;
            m_busy = false;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_path;
    std::string m_text;
    IoResult m_result;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread;
};

// Collects the lines of the slice being built and writes full slices out.
//
// With a background writer a full slice is handed to it and the next one is
// cut meanwhile. Its outcome is taken before the next slice is saved (or the
// loop ends): a failure then puts the failed slice back as the one being
// built, and the lines cut after it count as not handled, exactly as if the
// loop had stopped at the failure.
class Slicer {
public:
    Slicer(const std::string& sourcePath, const SplitCallbacks& callbacks, SplitResult& result, bool background)
        : m_sourcePath(sourcePath), m_callbacks(callbacks), m_result(result)
    {
        m_text.reserve(kSliceMaxText + 2);
        if (background)
            m_writer = std::make_unique<BackgroundWriter>();
    }

    // Handles the next source line; false when a full slice could not be
    // written, and the line was not taken.
    bool addLine(std::string_view line)
    {
        // m_text is the slice text so far, every line followed by CR LF.
        if (m_lines >= kSliceMaxLines || m_text.size() + line.size() > kSliceMaxText) {
            if (!settle())
                return false;
            if (m_callbacks.beforeSave)
                m_callbacks.beforeSave(m_sliceNumber);
            if (m_writer) {
                m_inFlight = Slice{m_sliceNumber, m_lines, m_sliceFirstLine, m_lineNumber};
                m_writer->start(slicePath(m_sourcePath, m_sliceNumber), m_text);
                m_text.swap(m_spare);
                m_text.reserve(kSliceMaxText + 2);
            } else if (!writeSlice()) {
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

    // Takes the outcome of a slice still being written; false when it failed
    // (the loop has then stopped at it).
    bool settle()
    {
        if (!m_inFlight)
            return true;
        const Slice slice = *m_inFlight;
        m_inFlight.reset();
        // The buffers go round: the written text becomes the spare one.
        const IoResult outcome = m_writer->collect(m_spare);
        if (reportWrite(slicePath(m_sourcePath, slice.number), outcome))
            return true;
        // Back to the failed slice, as the sequential loop would have stayed.
        m_text.swap(m_spare);
        m_sliceNumber = slice.number;
        m_lines = slice.lines;
        m_sliceFirstLine = slice.firstLine;
        m_lineNumber = slice.stopLine;
        m_failedInLoop = true;
        m_stopLine = slice.stopLine;
        return false;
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
    // A slice handed to the background writer: what puts it back when it fails.
    struct Slice {
        int number;
        std::size_t lines;
        std::size_t firstLine;
        std::size_t stopLine; // 0-based source line that found it full
    };

    bool reportWrite(const std::string& path, const IoResult& written)
    {
        if (!written) {
            m_result.writeFailed = true;
            if (m_callbacks.writeFailed)
                m_callbacks.writeFailed(path, written.error);
            return false;
        }
        ++m_result.slicesWritten;
        return true;
    }

    bool writeSlice()
    {
        const std::string path = slicePath(m_sourcePath, m_sliceNumber);
        // Whole or not at all: a slice cut short by a full disk would leave
        // fragments of lines that a later merge takes as words. No sync: the
        // slices can be made again from their source.
        return reportWrite(path, writeFileWhole(path, m_text.data(), m_text.size()));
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
    std::unique_ptr<BackgroundWriter> m_writer;
    std::optional<Slice> m_inFlight;
    std::string m_spare; // a slice text's buffer, kept for reuse
};

} // namespace

SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks)
{
    return splitTextFile(sourcePath, callbacks, SplitOptions{});
}

SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks, std::size_t readBufferSize)
{
    SplitOptions options;
    options.readBufferSize = readBufferSize;
    return splitTextFile(sourcePath, callbacks, options);
}

SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks, const SplitOptions& options)
{
    SplitResult result;
    InputFile source;
    if (const IoResult opened = source.open(sourcePath); !opened) {
        result.readError = opened.error;
        return result;
    }
    const std::size_t readBufferSize = std::max<std::size_t>(options.readBufferSize, 1);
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

    Slicer slicer(sourcePath, callbacks, result, options.writeInBackground);
    LineCutter cutter;
    // false from addLine (a slice could not be written) stops the cutting.
    auto addLine = [&slicer](std::string_view line) { return slicer.addLine(line); };
    int readError = 0;
    while (got > 0 && !cutter.feed(std::string_view(buffer.get(), got), addLine)) {
        if (const IoResult read = source.read(buffer.get(), readBufferSize, got); !read) {
            readError = read.error;
            break;
        }
    }
    if (readError == 0)
        cutter.finish(addLine); // the last line without a break; nothing after a stop
    // A slice still being written that failed ends the loop there, before any
    // later read could have failed.
    if (!slicer.settle())
        readError = 0;

    if (callbacks.loopEnded)
        callbacks.loopEnded();
    if (readError != 0) {
        result.sourceRead = false;
        result.readError = readError;
        slicer.abandon();
        return result;
    }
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
