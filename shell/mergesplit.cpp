// The Merge and Split buttons of the main window.

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <string>

#include "base/fileio.h"
#include "base/lines.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "helpers/messageboxes.h"
#include "operations/merge.h"
#include "operations/split.h"
#include "platform/dialogs.h"
#include "shell/busy.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/globals.h"

namespace lexido {
namespace {

// Progress and message passes at most this often while words are extracted:
// a pass per line would cost more than the merge itself on a long source.
constexpr qint64 kProgressIntervalMs = 30;

// Re-enables a window when the command ends, whatever way it ends.
class DisabledWhile {
public:
    explicit DisabledWhile(QWidget* window) : m_window(window) { m_window->setEnabled(false); }
    ~DisabledWhile() { m_window->setEnabled(true); }
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    QWidget* m_window;
};

QString refusedMergeText(PackStatus status, const QString& name)
{
    if (status == PackStatus::TooManySymbols)
        return QStringLiteral("Nothing was merged into \"%1\": the merged words would use all 255 possible "
                              "characters, and a dictionary can hold at most 254 different ones.\n"
                              "The dictionary and its file are unchanged.")
            .arg(name);
    return QStringLiteral("Nothing was merged into \"%1\": the merged words would take more than %2 characters "
                          "(one line break after each word included), the most a dictionary can hold.\n"
                          "The dictionary and its file are unchanged.")
        .arg(name)
        .arg(kMaxTextLength);
}

} // namespace

void TForm1::ExtendFileClick()
{
    // The closing step runs on every road out: progress back to 0.
    struct Closing {
        QProgressBar* bar;
        ~Closing() { bar->setValue(0); }
    } closing{ProgressBar1};

    const int index = FileListBox1->itemIndex();
    if (index < 0) {
        platform::ShowMessage(QStringLiteral("You must select a file .OVD"));
        return;
    }
    const std::string target = DictionaryFolder + FileListBox1->fileName(index);
    const QString targetName = FileListBox1->displayName(index);
    // The merge starts from the list and writes it over the selected file:
    // the list must hold that file whole.
    if (!listHoldsSelectedFile()) {
        refuseNotLoaded(QStringLiteral("nothing can be merged into it"));
        return;
    }

    if (!OpenDialog1.execute(this))
        return;
    const std::string sourcePath = QFile::encodeName(OpenDialog1.fileName).toStdString();

    MergeOptions options;
    options.ignoreProperNouns = AskConfirm(
        QStringLiteral("Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?"), this);

    setPanelText(0, QStringLiteral("Loading. Please wait..."));
    const HourglassCursor hourglass;
    // Messages pass during the merge; no other command may start inside it.
    const DisabledWhile disabled(this);
    passMessages();

    const std::string existing = m_lexidoEdit->lemmata().text();

    std::string textSource;
    std::string_view source;
    if (mergeSourceKind(sourcePath) == MergeSourceKind::Text) {
        std::string raw;
        if (const IoResult read = readWholeFile(sourcePath, raw); !read) {
            ShowLastError(OpenDialog1.fileName, read.error);
            setPanelText(0, QStringLiteral("Cannot load file"));
            return;
        }
        textSource = prepareTextSource(raw);
        source = textSource;
    } else {
        if (!UnpackTextFile(sourcePath, DecodeBuffer, kDecodeBufferSize)) {
            setPanelText(0, QStringLiteral("Bad source file"));
            return;
        }
        source = textUpToNul(std::string_view(DecodeBuffer, kDecodeBufferSize));
    }

    const std::size_t lineCount = countSourceLines(source);
    // A source without lines keeps the bar at 0 (a maximum of 0 would make
    // it a busy indicator).
    ProgressBar1->setMaximum(static_cast<int>(std::clamp<std::size_t>(lineCount, 1, INT_MAX)));
    setPanelText(0, QStringLiteral("Extracting words..."));

    QElapsedTimer sincePass;
    sincePass.start();
    const MergeProgress progress = [this, &sincePass](std::size_t lineIndex, std::size_t) {
        if (lineIndex != 0 && sincePass.elapsed() < kProgressIntervalMs)
            return;
        ProgressBar1->setValue(static_cast<int>(std::min<std::size_t>(lineIndex, INT_MAX)));
        passMessages();
        sincePass.restart();
    };
    const std::string merged = mergeWords(existing, source, options, progress);

    setPanelText(0, QStringLiteral("Saving extended dictionary..."));

    // A result the file format cannot hold, or more lemmata than the list
    // takes, is refused before anything changes.
    const PackStatus packable = checkPackable(merged);
    if (packable != PackStatus::Ok) {
        setPanelText(0, QStringLiteral("Not merged"));
        platform::MessageBox(this, refusedMergeText(packable, targetName), platform::applicationTitle(),
                             platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    LemmaList& lemmata = m_lexidoEdit->lemmata();
    if (countLines(merged) > lemmata.capacity()) {
        setPanelText(0, QStringLiteral("Not merged"));
        platform::MessageBox(this,
                             QStringLiteral("Nothing was merged into \"%1\": the merged words are more than the "
                                            "list of lemmata can hold.\nThe dictionary and its file are unchanged.")
                                 .arg(targetName),
                             platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    lemmata.setText(merged);
    m_lexidoEdit->lemmataReplaced();

    try {
        const PackResult result = packTextFile(target, lemmata.text());
        if (result) {
            setPanelText(0, QStringLiteral("New size is %1 words").arg(lemmata.count()));
        } else {
            setPanelText(0, QStringLiteral("Cannot save"));
            platform::MessageBox(this, QString::fromUtf8(describePackFailure(result, target)),
                                 platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
        }
    } catch (const std::exception&) {
        platform::ShowMessage(QStringLiteral("Cannot save"));
    }
}

void TForm1::Splitafile1Click()
{
    if (!OpenDialog1.execute(this))
        return;
    const std::string sourcePath = QFile::encodeName(OpenDialog1.fileName).toStdString();

    setPanelText(0, QStringLiteral("Loading..."));
    passMessages();
    const HourglassCursor hourglass;

    // Disabled while the slices are cut; enabled again before the last one
    // is written, and in any case when the command ends.
    const DisabledWhile disabled(this);
    SplitCallbacks callbacks;
    callbacks.beforeSave = [this](int sliceNumber) {
        setPanelText(0, QStringLiteral("Saving slice %1...").arg(sliceNumber));
        passMessages();
    };
    callbacks.writeFailed = [](const std::string&, int error) { ShowLastError(QStringLiteral("Cannot Save"), error); };
    callbacks.loopEnded = [this] { setEnabled(true); };

    const SplitResult result = splitTextFile(sourcePath, callbacks);
    if (!result.sourceRead) {
        ShowLastError(OpenDialog1.fileName, result.readError);
        if (result.slicesWritten == 0)
            return;
    }
    setPanelText(0, QString::fromUtf8(splitOutcomeText(result)));
}

} // namespace lexido
