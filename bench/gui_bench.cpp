// The editor window on a dictionary of 50,000 lemmata: one keystroke in the
// finder (the search, the selection and the view's update of it).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

#include <cstdlib>

#include "base/localetext.h"
#include "base/textcodec.h"
#include "bench/benchdata.h"
#include "editor/lexidoedit.h"

namespace {

// state.range(0): 1 to let the window paint after every keystroke.
void BM_FinderKeystroke(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    const lexido::bench::WordList list = lexido::bench::makeWordList();
    lexido::Dictionary document;
    lexido::TLexidoEdit editor(nullptr, document);
    editor.dictionary().loadText("Words.OVD", list.sortedText);
    editor.show();
    QCoreApplication::processEvents();

    // Words typed letter by letter, as a user looks them up.
    std::vector<QString> keystrokes;
    for (std::size_t i = 0; i < list.lemmata.size() && keystrokes.size() < 4000; i += 97) {
        const QString word = QString::fromStdU16String(lexido::cp1252ToUtf16(list.lemmata[i]));
        for (qsizetype n = 1; n <= word.size(); ++n)
            keystrokes.push_back(word.left(n));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        editor.Edit1->setText(keystrokes[k]);
        if (paint)
            QCoreApplication::processEvents();
        k = (k + 1) % keystrokes.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// The search, the selection and the scroll to it; then the same with the
// window painted after every keystroke.
BENCHMARK(BM_FinderKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    lexido::setCollationLocale("en_US");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
