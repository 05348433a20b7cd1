#include "operations/split.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// A full slice handed over for writing, with what puts the cutting back to
// it when it cannot be written.
struct PendingSlice {
    int number = 0;
    std::string text;
    std::size_t lines = 0;     // lines in the slice
    std::size_t firstLine = 0; // 0-based source line that opens it
    std::size_t stopLine = 0;  // 0-based source line that found it full
};

// Writes full slices on two threads: a writer thread takes them in order from
// a short queue, and when the queue is full the cutting thread writes the
// slice itself, so that neither waits for the other. (Handing every slice
// over and waiting for it costs more in wake-ups than it saves.)
//
// The files left are those of writing the slices in turn, which stops at the
// first slice that fails:
//  - a free name is written ahead at once, and that slice is removed again
//    when an earlier slice fails;
//  - an older file is replaced only once every earlier slice is written, so
//    that it stays as it was when one of them fails;
//  - after a failure no later slice is written.
class SliceWriters {
public:
    explicit SliceWriters(const std::string& sourcePath) : m_sourcePath(sourcePath), m_thread([this] { run(); }) {}
    ~SliceWriters()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    SliceWriters(const SliceWriters&) = delete;
    SliceWriters& operator=(const SliceWriters&) = delete;

    // Whether a slice could not be written: the cutting may stop.
    bool failed() const { return m_failed.load(std::memory_order_relaxed); }

    // Takes a full slice (its text included); `buffer` gets a used slice
    // text's storage back for the next slice, or an empty string.
    void hand(PendingSlice slice, std::string& buffer)
    {
        {
            std::unique_lock lock(m_mutex);
            m_states.push_back(State::Pending);
            if (m_queue.size() < kQueueDepth) {
                m_queue.push_back(std::move(slice));
                buffer.clear();
                if (!m_spares.empty()) {
                    buffer.swap(m_spares.back());
                    m_spares.pop_back();
                }
                lock.unlock();
                m_changed.notify_all();
                return;
            }
        }
        write(slice);
        buffer.swap(slice.text);
        buffer.clear();
    }

    // Waits until every slice handed over is written or given up. Returns
    // the number of slices that stay written and, when one failed, the first
    // that did, with its error; the free names written after it are removed.
    struct Outcome {
        int written = 0;
        std::optional<PendingSlice> failedSlice;
        int error = 0;
    };
    Outcome finish()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_settled == m_states.size(); });
        Outcome outcome;
        if (!m_failedSlice) {
            outcome.written = static_cast<int>(m_states.size());
            return outcome;
        }
        const int first = m_failedSlice->number;
        for (std::size_t n = static_cast<std::size_t>(first) + 1; n < m_states.size(); ++n)
            if (m_states[n] == State::Fresh)
                (void)deleteFile(slicePath(m_sourcePath, static_cast<int>(n)));
        outcome.written = first;
        outcome.error = m_error;
        outcome.failedSlice = std::move(m_failedSlice);
        return outcome;
    }

private:
    enum class State : unsigned char { Pending, Fresh, Replaced, Failed, Skipped };
    static constexpr std::size_t kQueueDepth = 8;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return; // quit, with nothing left
            PendingSlice slice = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            write(slice);
            lock.lock();
            slice.text.clear();
            m_spares.push_back(std::move(slice.text));
        }
    }

    // Writes one slice on the calling thread and records how it went.
    void write(PendingSlice& slice)
    {
        const std::string path = slicePath(m_sourcePath, slice.number);
        if (failedBefore(slice.number))
            return settle(slice, State::Skipped, 0);
        const IoResult fresh = writeFreshFileWhole(path, slice.text.data(), slice.text.size());
        if (fresh)
            return settle(slice, State::Fresh, 0);
        if (fresh.error != EEXIST)
            return settle(slice, State::Failed, fresh.error);
        // An older file of that name: replaced only once every earlier slice
        // is written.
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_settled >= static_cast<std::size_t>(slice.number); });
        }
        if (failedBefore(slice.number))
            return settle(slice, State::Skipped, 0);
        const IoResult replaced = writeFileWhole(path, slice.text.data(), slice.text.size());
        settle(slice, replaced ? State::Replaced : State::Failed, replaced.error);
    }

    bool failedBefore(int number)
    {
        const std::lock_guard lock(m_mutex);
        return m_failedSlice && m_failedSlice->number < number;
    }

    void settle(PendingSlice& slice, State state, int error)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_states[static_cast<std::size_t>(slice.number)] = state;
            if (state == State::Failed && (!m_failedSlice || slice.number < m_failedSlice->number)) {
                // The failed slice is kept whole: the cutting goes back to it.
                m_failedSlice = PendingSlice{slice.number, slice.text, slice.lines, slice.firstLine, slice.stopLine};
                m_error = error;
                m_failed.store(true, std::memory_order_relaxed);
            }
            while (m_settled < m_states.size() && m_states[m_settled] != State::Pending)
                ++m_settled;
        }
        m_changed.notify_all();
    }

    const std::string& m_sourcePath;
    std::mutex m_mutex;
    std::condition_variable m_changed; // a slice was queued or settled, or quit
    std::deque<PendingSlice> m_queue;
    std::vector<State> m_states;               // by slice number
    std::size_t m_settled = 0;                 // slices before this one are all written or given up
    std::optional<PendingSlice> m_failedSlice; // the first slice that failed
    int m_error = 0;
    std::atomic<bool> m_failed{false};
    std::vector<std::string> m_spares; // written slices' storage, for reuse
    bool m_quit = false;
    std::thread m_thread;
};

// Collects the lines of the slice being built and writes full slices out.
//
// With the slice writers, full slices are handed to them and the cutting
// goes on meanwhile. Their outcome is taken before the last slice is saved:
// a failure then puts the first failed slice back as the one being built,
// and the lines cut after it count as not handled, exactly as if the loop
// had stopped at the failure.
class Slicer {
public:
    Slicer(const std::string& sourcePath, const SplitCallbacks& callbacks, SplitResult& result, bool background)
        : m_sourcePath(sourcePath), m_callbacks(callbacks), m_result(result)
    {
        m_text.reserve(kSliceMaxText + 2);
        if (background)
            m_writers = std::make_unique<SliceWriters>(sourcePath);
    }

    // Handles the next source line; false when a full slice could not be
    // written, and the line was not taken.
    bool addLine(std::string_view line)
    {
        // m_text is the slice text so far, every line followed by CR LF.
        if (m_lines >= kSliceMaxLines || m_text.size() + line.size() > kSliceMaxText) {
            if (m_writers && m_writers->failed())
                return false; // settle() goes back to the failed slice
            if (m_callbacks.beforeSave)
                m_callbacks.beforeSave(m_sliceNumber);
            if (m_writers) {
                std::string next;
                m_writers->hand(PendingSlice{m_sliceNumber, std::move(m_text), m_lines, m_sliceFirstLine, m_lineNumber},
                                next);
                m_text.swap(next);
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

    // Takes the outcome of the slices handed to the writers; false when one
    // failed (the loop has then stopped at it).
    bool settle()
    {
        if (!m_writers)
            return true;
        SliceWriters::Outcome outcome = m_writers->finish();
        m_writers.reset();
        m_result.slicesWritten += outcome.written;
        if (!outcome.failedSlice)
            return true;
        // Back to the failed slice, as the loop writing in turn would have stayed.
        PendingSlice& slice = *outcome.failedSlice;
        m_result.writeFailed = true;
        if (m_callbacks.writeFailed)
            m_callbacks.writeFailed(slicePath(m_sourcePath, slice.number), outcome.error);
        m_text = std::move(slice.text);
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
    std::unique_ptr<SliceWriters> m_writers;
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
    std::uint64_t bytesRead = got;

    if (callbacks.sourceRead)
        callbacks.sourceRead();
    if (callbacks.sourceProgress)
        callbacks.sourceProgress(bytesRead);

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
        bytesRead += got;
        if (callbacks.sourceProgress)
            callbacks.sourceProgress(bytesRead);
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
