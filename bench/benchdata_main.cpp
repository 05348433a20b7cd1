// Writes the benchmark data into a folder, for bench/compare.sh and for
// trying the command-line tool on large inputs by hand.
//
//   words-sorted.txt     the 50,000-lemma list as a Word-list text, in order
//   words-shuffled.txt   the same lemmata shuffled
//   words.OVD            the sorted list as a dictionary
//   words-shuffled.OVD   the shuffled list as a dictionary
//   text-20m.txt         20 MB of free text (LF line ends)
//   text-200m.txt        200 MB of the same text, for split (not with --no-big)

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "base/fileio.h"
#include "base/lines.h"
#include "base/localetext.h"
#include "bench/benchdata.h"
#include "codec/packedfile.h"
#include "operations/merge.h"

namespace {

using namespace lexido;

int usage()
{
    std::fprintf(stderr, "usage: lexido_benchdata OUT_DIR [--no-big] [--big-bytes N]\n");
    return 2;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    const IoResult result = writeFilePlain(path, bytes.data(), bytes.size());
    if (!result)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), systemErrorText(result.error).c_str());
    return static_cast<bool>(result);
}

bool pack(const std::string& path, const std::string& text)
{
    const PackResult result = packTextFile(path, text);
    if (!result)
        std::fprintf(stderr, "%s\n", describePackFailure(result, path).c_str());
    return static_cast<bool>(result);
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir;
    bool big = true;
    std::size_t bigBytes = bench::kBigTextBytes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-big") {
            big = false;
        } else if (arg == "--big-bytes" && i + 1 < argc) {
            bigBytes = std::strtoull(argv[++i], nullptr, 10);
        } else if (!arg.empty() && arg[0] != '-' && outDir.empty()) {
            outDir = arg;
        } else {
            return usage();
        }
    }
    if (outDir.empty())
        return usage();
    if (::mkdir(outDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "%s: %s\n", outDir.c_str(), std::strerror(errno));
        return 1;
    }
    // The order of the sorted list is that of the benchmarks' collation.
    if (!setCollationLocale("en_US")) {
        std::fprintf(stderr, "ICU cannot open the en_US collation\n");
        return 1;
    }

    const bench::WordList list = bench::makeWordList();
    const std::string text = bench::makeText(list, bench::kTextBytes);
    if (!writeFile(outDir + "/words-sorted.txt", list.sortedText) ||
        !writeFile(outDir + "/words-shuffled.txt", list.shuffledText) ||
        !pack(outDir + "/words.OVD", list.sortedText) || !pack(outDir + "/words-shuffled.OVD", list.shuffledText) ||
        !writeFile(outDir + "/text-20m.txt", text))
        return 1;

    // The merge of the text into the list must still fit a dictionary, or the
    // command-line merge could not save it.
    const std::string merged = mergeWords(list.sortedText, prepareTextSource(text), {});
    std::printf("word list: %zu lemmata, %zu bytes\n", countLines(list.sortedText), list.sortedText.size());
    std::printf("text: %zu bytes, %zu lines\n", text.size(), countLines(text));
    std::printf("merged: %zu lemmata, %zu bytes\n", countLines(merged), merged.size());
    if (merged.size() > kMaxTextLength) {
        std::fprintf(stderr, "the merged list (%zu bytes) does not fit a dictionary\n", merged.size());
        return 1;
    }

    if (big) {
        const std::string path = outDir + "/text-200m.txt";
        if (!bench::writeText(list, bigBytes, path)) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        std::printf("big text: %s\n", path.c_str());
    }
    return 0;
}
