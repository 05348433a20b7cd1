#pragma once

// Splitting a text file into numbered plain-text slices beside it.
//
// A slice holds at most 1000 lines, and before a line is added the slice is
// full when the length of its text (every line followed by CR LF) plus the
// length of the next line is greater than 65536. Slice N of "dir/big.txt" is
// "dir/Nbig.txt"; an existing file of that name is replaced. Each slice is
// written whole or not at all (writeFileWhole): a slice that cannot be written
// leaves no file under its name, and an older file of that name stays as it
// was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lexido {

constexpr std::size_t kSliceMaxLines = 1000;
constexpr std::size_t kSliceMaxText = 65536;

// Folder part (up to and including the last "/", "\" or ":"), the number in
// decimal, then the name part.
std::string slicePath(std::string_view sourcePath, int sliceNumber);

struct SplitCallbacks {
    // The first piece of the source has been read: the slicing begins (the
    // main window is disabled from here). Not called when the source cannot
    // be opened or read at all.
    std::function<void()> sourceRead;
    // Before a full slice inside the loop is written ("Saving slice N...").
    std::function<void(int sliceNumber)> beforeSave;
    // A slice could not be written (path, errno).
    std::function<void(const std::string& path, int error)> writeFailed;
    // After each piece of the source is read, with the bytes read so far.
    std::function<void(std::uint64_t bytesRead)> sourceProgress;
    // The loop over the source lines has ended (the main window is enabled
    // again before the last slice is written).
    std::function<void()> loopEnded;
};

struct SplitResult {
    bool sourceRead = false;            // false: the source could not be read (see splitTextFile)
    int readError = 0;                  // errno when the source could not be read
    int slicesWritten = 0;              // slices actually written
    int reportedSlices = 0;             // the count "N file(s) have been created." reports: the slices written
    bool writeFailed = false;           // at least one slice could not be written
    std::size_t firstUnwrittenLine = 0; // 1-based source line from which nothing was written (0: no line lost)
};

// Splits the file. Reads it as 8-bit text; the source is never changed.
// A source that cannot be opened or read gives sourceRead false and readError,
// with nothing written and no callback called; otherwise the sourceRead
// callback comes first. The source is read in pieces,
// so a read that fails after slices were written ends the split there:
// sourceRead is false, readError is set, loopEnded has been called, the slices
// already written stay and firstUnwrittenLine tells where they stop.
SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks = {});

// The size of those pieces; the source is never read whole.
constexpr std::size_t kSplitReadBufferSize = std::size_t{1} << 20;

struct SplitOptions {
    // The size of the pieces the source is read in (tests use tiny ones to put
    // line breaks on every piece boundary).
    std::size_t readBufferSize = kSplitReadBufferSize;
    // Full slices are written on a second thread, and on the calling thread
    // when that one is behind, while the next ones are cut. The callbacks
    // still come on the calling thread, and the slices and the result are the
    // same as without; only "beforeSave" may come for a few slices more when
    // one fails.
    bool writeInBackground = false;
};

// The same with a chosen piece size.
SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks, std::size_t readBufferSize);
SplitResult splitTextFile(const std::string& sourcePath, const SplitCallbacks& callbacks, const SplitOptions& options);

// The status text for a finished split: "N file(s) have been created.", and
// when a slice could not be written, which source line on was not written.
std::string splitOutcomeText(const SplitResult& result);

} // namespace lexido
