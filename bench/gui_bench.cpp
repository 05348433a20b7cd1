// The editor window on a dictionary of 50,000 lemmata: one keystroke in the
// finder (the search, the selection and the view's update of it), and the
// time from a click on the main window's Edit button until the editor window
// is shown with its list painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "base/localetext.h"
#include "base/textcodec.h"
#include "bench/benchdata.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "platform/windowlook.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/globals.h"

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

// A folder of its own holding the word list as Words.OVD, removed at the end.
class DictionaryFolder {
public:
    DictionaryFolder()
    {
        char pattern[] = "/tmp/lexido-gui-bench.XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
        m_file = m_path + "/Words.OVD";
        const lexido::bench::WordList list = lexido::bench::makeWordList();
        if (!lexido::packTextFile(m_file, list.sortedText))
            throw std::runtime_error("cannot write " + m_file);
        lexido::setDictionaryFolderForTesting(m_path);
    }
    ~DictionaryFolder()
    {
        lexido::setDictionaryFolderForTesting({});
        unlink(m_file.c_str());
        rmdir(m_path.c_str());
    }
    DictionaryFolder(const DictionaryFolder&) = delete;
    DictionaryFolder& operator=(const DictionaryFolder&) = delete;

private:
    std::string m_path;
    std::string m_file;
};

// The main window and the editor as the program makes them, shown, with the
// dictionary selected in the file list and loaded as a click loads it.
struct Windows {
    Windows()
    {
        form = std::make_unique<lexido::TForm1>(nullptr, lexido::TLexidoEdit::Controls::OnFirstShow);
        editor = form->lexidoEdit();
        form->show();
        for (int i = 0; i < form->FileListBox1->itemCount(); ++i) {
            if (form->FileListBox1->displayName(i) == QLatin1String("Words.OVD"))
                form->FileListBox1->setItemIndex(i);
        }
        form->FileListBox1Click();
        if (!editor->loadedWhole())
            throw std::runtime_error("the dictionary did not load");
        // Shown and settled, as the window is when the user reaches for Edit.
        QElapsedTimer waited;
        waited.start();
        while (!(form->windowHandle() && form->windowHandle()->isExposed()) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (waited.elapsed() < kSettleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    static constexpr int kSettleMs = 100;
    std::unique_ptr<lexido::TForm1> form;
    lexido::TLexidoEdit* editor = nullptr;
};

// Stops the clock once the editor's list has been painted (the window's
// contents go to the screen in the same pass) and closes the editor, which
// ends the modal showing that the click started.
class PaintedStop : public QObject {
public:
    // Watches the whole application: the editor may make its list only when
    // it is first shown.
    PaintedStop(lexido::TLexidoEdit* editor, QElapsedTimer& clock) : m_editor(editor), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~PaintedStop() override { qApp->removeEventFilter(this); }
    std::int64_t elapsedNs() const { return m_elapsed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_elapsed < 0 && m_editor->ListBox1 &&
            watched == m_editor->ListBox1->viewport()) {
            m_elapsed = 0;
            QTimer::singleShot(0, m_editor, [this] {
                m_elapsed = m_clock.nsecsElapsed();
                m_editor->close();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    lexido::TLexidoEdit* m_editor;
    QElapsedTimer& m_clock;
    std::int64_t m_elapsed = -1;
};

// One click on Edit: the milliseconds until the editor is shown with its list
// painted, or a negative number when it never was.
double timeEditClick(Windows& windows)
{
    QElapsedTimer clock;
    PaintedStop stop(windows.editor, clock);
    clock.start();
    windows.form->EditFile->click();
    return static_cast<double>(stop.elapsedNs()) * 1e-6;
}

// From the click on Edit until the editor is shown with its list painted.
// state.range(0): 1 for windows made afresh before every click (the first
// Edit after the program started, as users meet it), 0 for the same windows
// clicked again.
void BM_EditShowsList(benchmark::State& state)
{
    const bool fresh = state.range(0) != 0;
    const DictionaryFolder folder;
    std::unique_ptr<Windows> windows = std::make_unique<Windows>();
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            windows.reset();
            windows = std::make_unique<Windows>();
            state.ResumeTiming();
        }
        const double ms = timeEditClick(*windows);
        if (ms < 0) {
            state.SkipWithError("the editor's list was never painted");
            break;
        }
        state.SetIterationTime(ms * 1e-3);
        // The main window takes the activation back, as after the user closed the editor.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_EditShowsList)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// --first-edit: the first click on Edit in a process whose windows are made
// as the program makes them (the window font for the whole application), as
// the user meets it after the start; prints the milliseconds.
int firstEdit()
{
    QApplication::setFont(lexido::platform::windowFont());
    const DictionaryFolder folder;
    Windows windows;
    const double ms = timeEditClick(windows);
    if (ms < 0) {
        std::fprintf(stderr, "the editor's list was never painted\n");
        return 1;
    }
    std::printf("%.2f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    lexido::setCollationLocale("en_US");
    if (argc > 1 && std::strcmp(argv[1], "--first-edit") == 0)
        return firstEdit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
