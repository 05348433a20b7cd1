// Speed of the core on generated data (bench/benchdata.h): the dictionary
// codec against zlib, loading a dictionary into the lemma list, merging a
// large text, splitting a large file, word extraction, the finder and editing.
//
// Times are wall-clock (UseRealTime) so that they compare with the command-line
// runs of bench/compare.sh. Buffers are made once and reused by every
// iteration, as the program reuses its decode buffer.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fileio.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "bench/benchdata.h"
#include "codec/packedfile.h"
#include "operations/extractword.h"
#include "operations/lemmalist.h"
#include "operations/merge.h"
#include "operations/split.h"

namespace {

using namespace lexido;
namespace fs = std::filesystem;

// ---- data, made on first use ----

struct ListData {
    // The generated lemmata and their sorted and shuffled Word-list texts, from which every
    // encoded form below is made.
    bench::WordList list;
    // The sorted and shuffled texts run through the dictionary encoder: the input of the unpack
    // and load benchmarks.
    std::vector<std::uint8_t> packedSorted;
    std::vector<std::uint8_t> packedShuffled;
    std::vector<Bytef> deflated; // the sorted text, zlib level 6
};

// Builds every form of the list once, in a function-local static, so the first benchmark to call
// it pays for generation and encoding and every later one shares the same bytes; C++ makes that
// first initialisation thread-safe.
const ListData& listData()
{
    static const ListData data = [] {
        ListData d;
        d.list = bench::makeWordList();
        encodePackedText(d.list.sortedText, d.packedSorted);
        encodePackedText(d.list.shuffledText, d.packedShuffled);
        // compressBound gives deflate's worst-case size, so the buffer is sized for it first and
        // shrunk afterwards to the length compress2 writes back into size.
        uLongf size = compressBound(d.list.sortedText.size());
        d.deflated.resize(size);
        if (compress2(d.deflated.data(), &size, reinterpret_cast<const Bytef*>(d.list.sortedText.data()),
                      d.list.sortedText.size(), 6) != Z_OK) {
            // Without the deflated text the zlib benchmarks would have nothing valid to inflate,
            // so the whole run ends here rather than measuring a failed decode.
            std::fprintf(stderr, "zlib cannot compress the word list\n");
            std::exit(1);
        }
        d.deflated.resize(size);
        return d;
    }();
    return data;
}

// The 20 MB free text, generated on first use from the same word list, so that most of its words
// are lemmata of that list; calling it also triggers listData's generation.
const std::string& text20()
{
    static const std::string text = bench::makeText(listData().list, bench::kTextBytes);
    return text;
}

// Words that the list does not hold: the ones that follow its lemmata in the
// same draw.
const std::vector<std::string>& wordsNotInList()
{
    static const std::vector<std::string> words = [] {
        // With the list's seed, the first kListLemmata words of a draw do not change with the
        // count, so the 1024 drawn after them (words 50,000 to 51,023) differ from those, even
        // once lowered.
        std::vector<std::string> all = bench::generateVocabulary(bench::kListLemmata + 1024, bench::kSeed);
        return std::vector<std::string>(all.begin() + bench::kListLemmata, all.end());
    }();
    return words;
}

// A folder holding the 20 MB text as a file, removed at exit.
class SplitFolder {
public:
    SplitFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern goes into a writable
        // std::string whose data() is passed, and the folder name is read back from that same
        // string.
        const fs::path base = fs::temp_directory_path() / "lexido-bench-XXXXXX";
        std::string pattern = base.string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_folder = pattern;
        m_source = (m_folder / "text-20m.txt").string();
        // The split reads a real file, so the text is written here once; any failure ends the
        // process, since the split benchmark could not run.
        const std::string& text = text20();
        if (!writeFilePlain(m_source, text.data(), text.size())) {
            std::fprintf(stderr, "cannot write %s\n", m_source.c_str());
            std::exit(1);
        }
    }
    ~SplitFolder()
    {
        // The error_code overload keeps remove_all from throwing inside a destructor that runs at
        // static destruction, after main returns.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    SplitFolder(const SplitFolder&) = delete;
    SplitFolder& operator=(const SplitFolder&) = delete;

    const std::string& source() const { return m_source; }

    // Removes the slices of the last split, so that every run writes new files.
    void removeSlices() const
    {
        // Every entry other than the source is taken for a slice; the paths compare equal because
        // both the listed entries and m_source are built on m_folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
            if (entry.path() != m_source)
                fs::remove(entry.path());
        }
    }

private:
    fs::path m_folder;
    std::string m_source;
};

SplitFolder& splitFolder()
{
    // A function-local static, so the folder and its 20 MB file are made only when the split
    // benchmark first asks for them, and removed by the destructor at exit.
    static SplitFolder folder;
    return folder;
}

// The total bytes for SetBytesProcessed: iterations times the bytes of one iteration, multiplied
// in 64 bits so that, say, 1,000 runs over 20,000,000 bytes (2e10) fit.
std::int64_t iterationsTimes(const benchmark::State& state, std::size_t bytes)
{
    return static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes);
}

// ---- codec against zlib ----

void BM_Unpack(benchmark::State& state)
{
    const ListData& d = listData();
    std::vector<char> buffer(kDecodeBufferSize);
    // Outputs of unpackPackedBytes: length receives the decoded size and message the text passed
    // to SkipWithError on failure.
    std::size_t length = 0;
    std::string message;
    for (auto _ : state) {
        if (!unpackPackedBytes(d.packedSorted.data(), d.packedSorted.size(), buffer.data(), buffer.size(), length,
                               message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        // DoNotOptimize and ClobberMemory make the written buffer count as used, so the compiler
        // cannot drop the decode as dead work.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    // Throughput is counted in decoded text bytes, the same measure the zlib benchmarks use, so
    // their rates compare directly.
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMicrosecond)->UseRealTime();

// zlib's one-call interface, as most programs use it.
void BM_ZlibUncompress(benchmark::State& state)
{
    const ListData& d = listData();
    std::vector<Bytef> buffer(kDecodeBufferSize);
    for (auto _ : state) {
        // uncompress takes size as the buffer's capacity and returns the decoded length in it, so
        // it is reset before each call.
        uLongf size = buffer.size();
        if (uncompress(buffer.data(), &size, d.deflated.data(), d.deflated.size()) != Z_OK) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMicrosecond)->UseRealTime();

// zlib with its stream state kept between runs (inflateReset): no allocation.
void BM_ZlibInflateReused(benchmark::State& state)
{
    const ListData& d = listData();
    std::vector<Bytef> buffer(kDecodeBufferSize);
    // Value-initialising zeroes zalloc, zfree and opaque, which tells inflateInit to use zlib's
    // default allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        state.SkipWithError("inflateInit failed");
        return;
    }
    for (auto _ : state) {
        // inflateReset keeps the state and window that inflateInit allocated, so only decoding is
        // timed; the in and out fields must be set again because inflate advances them.
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(d.deflated.data());
        stream.avail_in = static_cast<uInt>(d.deflated.size());
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        // All input is given at once, so one call with Z_FINISH must reach the stream's end; any
        // other result skips the benchmark.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
}
BENCHMARK(BM_ZlibInflateReused)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Pack(benchmark::State& state)
{
    const ListData& d = listData();
    std::vector<std::uint8_t> out;
    // Reserving the packed size and then only clearing keeps the vector's capacity across
    // iterations, so later runs find that memory already held.
    out.reserve(d.packedSorted.size());
    for (auto _ : state) {
        out.clear();
        encodePackedText(d.list.sortedText, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
    // The encoded size of the last run, shown beside the rate so the output size can be compared
    // with zlib's.
    state.counters["packed_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ZlibCompress2Level1(benchmark::State& state)
{
    const ListData& d = listData();
    const auto* text = reinterpret_cast<const Bytef*>(d.list.sortedText.data());
    std::vector<Bytef> out(compressBound(d.list.sortedText.size()));
    uLongf size = 0;
    for (auto _ : state) {
        // size is the capacity on entry and the compressed length on return, so it is reset every
        // run; its last value becomes packed_bytes.
        size = out.size();
        if (compress2(out.data(), &size, text, d.list.sortedText.size(), 1) != Z_OK) {
            state.SkipWithError("compress2 failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
    state.counters["packed_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ZlibCompress2Level1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Level 1 with the stream state kept between runs (deflateReset).
void BM_ZlibDeflateLevel1Reused(benchmark::State& state)
{
    const ListData& d = listData();
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK) {
        state.SkipWithError("deflateInit failed");
        return;
    }
    // deflateBound needs an initialised stream, so the output is sized only after deflateInit; a
    // buffer of that bound lets one Z_FINISH call complete the stream.
    std::vector<Bytef> out(deflateBound(&stream, d.list.sortedText.size()));
    for (auto _ : state) {
        deflateReset(&stream);
        // The casts only meet next_in's non-const pointer type.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.list.sortedText.data()));
        stream.avail_in = static_cast<uInt>(d.list.sortedText.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            state.SkipWithError("deflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    deflateEnd(&stream);
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
}
BENCHMARK(BM_ZlibDeflateLevel1Reused)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- loading a dictionary: unpack, then the lemma list ----

enum class ListOrder { Sorted, Shuffled };
enum class ListReuse { Reused, Fresh };

// Times loading as the program loads: unpack into the buffer, then setText builds the lemma list
// from the decoded bytes. order picks the sorted or shuffled encoding; Fresh builds and destroys a
// new list inside each iteration, so that cost is timed too.
void BM_Load(benchmark::State& state, ListOrder order, ListReuse reuse)
{
    const ListData& d = listData();
    const std::vector<std::uint8_t>& packed = order == ListOrder::Sorted ? d.packedSorted : d.packedShuffled;
    std::vector<char> buffer(kDecodeBufferSize);
    std::size_t length = 0;
    std::string message;
    LemmaList reused;
    for (auto _ : state) {
        if (!unpackPackedBytes(packed.data(), packed.size(), buffer.data(), buffer.size(), length, message)) {
            state.SkipWithError(message.c_str());
            break;
        }
        if (reuse == ListReuse::Reused) {
            // The view covers only the decoded length, not the whole buffer; count() is kept alive
            // so the load is not optimised away.
            reused.setText(std::string_view(buffer.data(), length));
            benchmark::DoNotOptimize(reused.count());
        } else {
            LemmaList list;
            list.setText(std::string_view(buffer.data(), length));
            benchmark::DoNotOptimize(list.count());
        }
    }
    // Both orders are counted as the sorted text's size, since the shuffled text holds the same
    // lemmata in another order.
    state.SetBytesProcessed(iterationsTimes(state, d.list.sortedText.size()));
}
// Each capture registers BM_Load under its own suffix (BM_Load/sorted and so on), with the two
// enum values bound as extra arguments.
BENCHMARK_CAPTURE(BM_Load, sorted, ListOrder::Sorted, ListReuse::Reused)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, shuffled, ListOrder::Shuffled, ListReuse::Reused)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// A list made anew each time: its first load, memory included.
BENCHMARK_CAPTURE(BM_Load, sorted_fresh, ListOrder::Sorted, ListReuse::Fresh)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Load, shuffled_fresh, ListOrder::Shuffled, ListReuse::Fresh)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// ---- merge, split, word extraction ----

void BM_MergeWords20MB(benchmark::State& state)
{
    const ListData& d = listData();
    const std::string& raw = text20();
    std::size_t lemmata = 0;
    for (auto _ : state) {
        // prepareTextSource runs inside the loop, so the time covers preparing the raw text as
        // well as the merge.
        const std::string source = prepareTextSource(raw);
        const std::string merged = mergeWords(d.list.sortedText, source, MergeOptions{});
        benchmark::DoNotOptimize(merged.data());
        // Counting lines is timed too; only the last merge's count reaches the lemmata counter.
        lemmata = countLines(merged);
    }
    state.SetBytesProcessed(iterationsTimes(state, raw.size()));
    state.counters["lemmata"] = static_cast<double>(lemmata);
}
BENCHMARK(BM_MergeWords20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines of the 20 MB text, walked as a whole and in the read pieces of a
// split: the line cutting alone, without files.
void BM_Lines20MB(benchmark::State& state)
{
    const std::string& text = text20();
    const bool inPieces = state.range(0) != 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        // bytes sums line lengths only so that the callback has work the compiler must keep.
        std::size_t bytes = 0;
        auto onLine = [&](std::string_view line) {
            ++lines;
            bytes += line.size();
        };
        if (inPieces) {
            LineCutter cutter;
            // Pieces of kSplitReadBufferSize imitate the split's reads, so a line crossing a piece
            // boundary must be joined by the cutter; finish hands over what remains after the last
            // piece.
            for (std::size_t pos = 0; pos < text.size(); pos += kSplitReadBufferSize)
                cutter.feed(std::string_view(text).substr(pos, kSplitReadBufferSize), onLine);
            cutter.finish(onLine);
        } else {
            forEachLine(text, onLine);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(iterationsTimes(state, text.size()));
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Lines20MB)->Arg(0)->Arg(1)->ArgName("pieces")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Split20MB(benchmark::State& state)
{
    const SplitFolder& folder = splitFolder();
    int slices = 0;
    for (auto _ : state) {
        // Each run writes its slices beside the source; they are removed with the clock paused, so
        // deletion is not timed and the next split starts from the source alone.
        const SplitResult result = splitTextFile(folder.source());
        if (!result.sourceRead || result.writeFailed) {
            state.SkipWithError("the split failed");
            break;
        }
        slices = result.slicesWritten;
        state.PauseTiming();
        folder.removeSlices();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(iterationsTimes(state, text20().size()));
    state.counters["slices"] = slices;
}
BENCHMARK(BM_Split20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractWordWalk20MB(benchmark::State& state)
{
    const std::string& text = text20();
    const char* data = text.data();
    // end is the index of the last byte, so the walk covers every position; a text of about
    // 20,000,000 bytes keeps it well inside int32.
    const auto end = static_cast<std::int32_t>(text.size()) - 1;
    std::size_t words = 0;
    for (auto _ : state) {
        words = 0;
        std::int32_t h = 0;
        while (h <= end) {
            std::int32_t wordStart = 0;
            std::int32_t stopPos = 0;
            // The scan resumes one byte past the stopPos that extractWordView reports; calls that
            // return no word are not counted.
            const std::string_view word = extractWordView(data, h, end, wordStart, stopPos);
            h = stopPos + 1;
            words += word.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(iterationsTimes(state, text.size()));
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_ExtractWordWalk20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the lemma list in the editor ----

void BM_FinderSearch(benchmark::State& state)
{
    const ListData& d = listData();
    LemmaList list;
    list.setText(d.list.sortedText);
    // Half the queries are lemmata (some typed with a capital), half are not.
    std::vector<std::string> queries;
    // A seed apart from the data's, so the picks are the same on every run without repeating the
    // generator's own draws.
    bench::Rng rng(bench::kSeed + 10);
    for (const std::string& word : wordsNotInList()) {
        // An index drawn uniformly in [0, count); with 1024 missing words this loop makes 2048
        // queries, a lemma and a missing word alternately.
        std::string lemma(list.get(rng.below(static_cast<std::uint32_t>(list.count()))));
        // chance is drawn first, so the generator advances the same way whatever the lemma; about
        // one lemma in five that starts with a small ASCII letter is capitalised, to time the
        // finder on a case the list does not hold.
        if (rng.chance(0.2) && lemma[0] >= 'a' && lemma[0] <= 'z')
            lemma[0] = static_cast<char>(lemma[0] - 'a' + 'A');
        queries.push_back(std::move(lemma));
        queries.push_back(word);
    }
    for (auto _ : state) {
        for (const std::string& query : queries)
            benchmark::DoNotOptimize(list.finderSearch(query));
    }
    // Items are single queries, 2048 per iteration, so the rate reported is searches per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * queries.size()));
}
BENCHMARK(BM_FinderSearch)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AddRemove(benchmark::State& state)
{
    const ListData& d = listData();
    LemmaList list;
    list.setText(d.list.sortedText);
    const std::vector<std::string>& words = wordsNotInList();
    for (auto _ : state) {
        // remove takes what add returns, so each word is inserted and taken out again; none of
        // them is a lemma, and the list is back as loaded after every iteration.
        for (const std::string& word : words)
            list.remove(list.add(word));
    }
    // Checked once, after the timing: a count other than the loaded text's line count means add
    // and remove did not undo each other.
    if (list.count() != countLines(d.list.sortedText))
        state.SkipWithError("add and remove changed the list");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_AddRemove)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Every figure is taken with one collation, whatever the machine's locale.
    if (!lexido::setCollationLocale("en_US")) {
        std::fprintf(stderr, "ICU cannot open the en_US collation\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Any option the benchmark library does not recognise ends the run with status 1 rather than
    // being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
