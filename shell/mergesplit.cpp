// The Merge and Split buttons of the main window.

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "base/fileio.h"
#include "base/lines.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "helpers/busy.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "operations/dictionary.h"
#include "operations/merge.h"
#include "operations/split.h"
#include "platform/dialogs.h"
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

QString refusedMergeText(const MergeResult& refused, const QString& name)
{
    if (refused.status == MergeStatus::TooManyLemmata)
        return QStringLiteral("Nothing was merged into \"%1\": the merged words are more than the list of lemmata "
                              "can hold.\nThe dictionary and its file are unchanged.")
            .arg(name);
    if (refused.fit == PackStatus::TooManySymbols)
        return QStringLiteral("Nothing was merged into \"%1\": the merged words would use all %2 possible "
                              "characters, and a dictionary can hold at most %3 different ones.\n"
                              "The dictionary and its file are unchanged.")
            .arg(name)
            .arg(kMaxDistinctBytes + 1)
            .arg(kMaxDistinctBytes);
    return QStringLiteral("Nothing was merged into \"%1\": the merged words would take more than %2 characters "
                          "(one line break after each word included), the most a dictionary can hold.\n"
                          "The dictionary and its file are unchanged.")
        .arg(name)
        .arg(kMaxTextLength);
}

QString mergeNotSavedText(const PackResult& save, const QString& name)
{
    return QStringLiteral("The merged words could not be saved to %1: %2.\n"
                          "They are only in memory: open Edit and Save them before you select another dictionary "
                          "or close Lexido.")
        .arg(name, QString::fromStdString(systemErrorText(save.error)));
}

} // namespace

std::optional<MergeSource> TForm1::openSourceForMerge(const std::string& sourcePath, const QString& shownName)
{
    MergeSource source = loadMergeSource(sourcePath, DecodeBuffer, kDecodeBufferSize);
    if (source.status == MergeSource::Status::CannotLoad) {
        ShowLastError(shownName, source.error);
        setPanelText(0, QString::fromLatin1(kCannotLoadFile));
        return std::nullopt;
    }
    if (source.status == MergeSource::Status::BadSource) {
        setPanelText(0, QString::fromLatin1(kBadSourceFile));
        return std::nullopt;
    }
    return source;
}

MergeProgress TForm1::startMergeProgress(const MergeSource& source, QElapsedTimer& sincePass)
{
    // A source without lines keeps the bar at 0 (a maximum of 0 would make
    // it a busy indicator); one whose lines are not known in advance (a pipe)
    // shows it busy.
    const std::optional<std::size_t> lineCount = source.text.lineCount();
    ProgressBar1->setMaximum(lineCount ? static_cast<int>(std::clamp<std::size_t>(*lineCount, 1, INT_MAX)) : 0);
    setPanelText(0, QStringLiteral("Extracting words..."));

    sincePass.start();
    return [this, &sincePass](std::size_t lineIndex, std::size_t) {
        // This runs for every line, and reading the clock costs more than
        // most lines do: it is read on every 16th line only.
        if (lineIndex != 0 && (lineIndex % 16 != 0 || sincePass.elapsed() < kProgressIntervalMs))
            return;
        ProgressBar1->setValue(static_cast<int>(std::min<std::size_t>(lineIndex, INT_MAX)));
        passMessages();
        sincePass.restart();
    };
}

void TForm1::ExtendFileClick()
{
    // The closing step runs on every road out: progress back to 0.
    struct Closing {
        QProgressBar* bar;
        ~Closing() { bar->setValue(0); }
    } closing{ProgressBar1};

    // The merge starts from the list and writes it over the selected file.
    if (!selectedFileLoadedWhole(QStringLiteral("nothing can be merged into it")))
        return;
    const QString targetName = FileListBox1->displayName(FileListBox1->itemIndex());

    if (!OpenDialog1.execute(this))
        return;
    const std::string sourcePath = pathBytes(OpenDialog1.fileName);

    MergeOptions options;
    options.ignoreProperNouns = AskConfirm(
        QStringLiteral("Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?"), this);

    setPanelText(0, QStringLiteral("Loading. Please wait..."));
    const HourglassCursor hourglass;
    // Messages pass during the merge; no other command may start inside it.
    const DisabledWhile disabled(this);
    passMessages();

    std::optional<MergeSource> opened = openSourceForMerge(sourcePath, OpenDialog1.fileName);
    if (!opened)
        return;
    MergeSource& source = *opened;

    QElapsedTimer sincePass;
    const MergeProgress progress = startMergeProgress(source, sincePass);
    const bool linesKnown = source.text.lineCount().has_value();
    // The document merges into its list and writes the result; a result the
    // file format or the list cannot hold changes nothing.
    const MergeResult merged = [&] {
        const WindowWrite write(m_dictionary, this);
        return m_dictionary.merge(source, options, progress, write.settings());
    }();
    if (!linesKnown)
        ProgressBar1->setMaximum(1); // busy no more
    setPanelText(0, QStringLiteral("Saving extended dictionary..."));

    switch (merged.status) {
    case MergeStatus::Merged:
        setPanelText(0, QString::fromStdString(newSizeText(merged.count)));
        reportVersionNotKept(m_dictionary.path(), merged.keptVersion);
        break;
    case MergeStatus::NotLoadedWhole:
        refuseNotLoaded(QStringLiteral("nothing can be merged into it"));
        break;
    case MergeStatus::CannotLoad:
        // The source failed part-way; nothing was merged.
        ShowLastError(OpenDialog1.fileName, source.error);
        setPanelText(0, QString::fromLatin1(kCannotLoadFile));
        break;
    case MergeStatus::WouldNotFit:
    case MergeStatus::TooManyLemmata:
        // Refused before anything changed.
        setPanelText(0, QStringLiteral("Not merged"));
        platform::MessageBox(this, refusedMergeText(merged, targetName), platform::applicationTitle(),
                             platform::MB_OK | platform::MB_ICONWARNING);
        break;
    case MergeStatus::Busy:
    case MergeStatus::LockFailed: {
        // Nothing changed: the list and its unsaved state are as they were.
        setPanelText(0, QStringLiteral("Not merged"));
        const std::string shown = toUtf8(displayPath(m_dictionary.path()));
        const std::string text = merged.status == MergeStatus::Busy
                                     ? lockBusyText(shown)
                                     : lockFailedText(folderLockPath(shown), merged.lockError);
        platform::MessageBox(this, QString::fromStdString(text), platform::applicationTitle(),
                             platform::MB_OK | platform::MB_ICONWARNING);
        break;
    }
    case MergeStatus::Cancelled:
        setPanelText(0, QStringLiteral("Not merged"));
        break;
    case MergeStatus::SaveFailed:
        // The merged words are in the list, marked unsaved: say where they are.
        setPanelText(0, QStringLiteral("Cannot save"));
        platform::MessageBox(this, mergeNotSavedText(merged.save, targetName), platform::applicationTitle(),
                             platform::MB_OK | platform::MB_ICONWARNING);
        break;
    }
}

void TForm1::Splitafile1Click()
{
    if (!OpenDialog1.execute(this))
        return;
    const std::string sourcePath = pathBytes(OpenDialog1.fileName);

    setPanelText(0, QStringLiteral("Loading..."));
    passMessages();
    const HourglassCursor hourglass;

    // Disabled once the source has been read, while the slices are cut;
    // enabled again before the last one is written, and in any case when the
    // command ends. A source that cannot be read never disables the window.
    std::optional<DisabledWhile> disabled;
    SplitCallbacks callbacks;
    callbacks.sourceRead = [this, &disabled] { disabled.emplace(this); };
    callbacks.beforeSave = [this](int sliceNumber) {
        setPanelText(0, QStringLiteral("Saving slice %1...").arg(sliceNumber));
        passMessages();
    };
    callbacks.writeFailed = [](const std::string&, int error) { ShowLastError(QStringLiteral("Cannot Save"), error); };
    callbacks.loopEnded = [&disabled] { disabled.reset(); };

    const SplitResult result = splitTextFile(sourcePath, callbacks);
    if (!result.sourceRead) {
        ShowLastError(OpenDialog1.fileName, result.readError);
        if (result.slicesWritten == 0)
            return;
    }
    setPanelText(0, QString::fromUtf8(splitOutcomeText(result)));
}

} // namespace lexido
