// The review of new words: the words a merge of a source would add to the
// selected dictionary, ticked or left out by the user before anything is
// written.

#include <QElapsedTimer>
#include <QProgressBar>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "base/lines.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "helpers/busy.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "operations/dictionary.h"
#include "operations/ignoredwords.h"
#include "operations/merge.h"
#include "platform/dialogs.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/globals.h"
#include "shell/reviewdialog.h"

namespace lexido {
namespace {

// The words, with the ones left out before marked (and unticked).
std::vector<ReviewWord> reviewWords(std::vector<MergeCandidate> candidates, const IgnoredWords& ignored)
{
    std::vector<ReviewWord> words;
    words.reserve(candidates.size());
    for (MergeCandidate& candidate : candidates) {
        const bool wasIgnored = ignored.contains(candidate.word);
        words.push_back({std::move(candidate.word), candidate.count, wasIgnored, !wasIgnored});
    }
    return words;
}

} // namespace

void TForm1::ReviewNewWordsClick()
{
    struct Closing {
        QProgressBar* bar;
        ~Closing() { bar->setValue(0); }
    } closing{ProgressBar1};

    // The words go into the list and the list is written over the selected
    // file.
    if (!selectedFileLoadedWhole(QStringLiteral("no words can be added to it")))
        return;
    const QString targetName = FileListBox1->displayName(FileListBox1->itemIndex());
    Dictionary& dictionary = m_dictionary;
    const std::string dictionaryPath = dictionary.path();

    ReviewOpenDialog.title = QStringLiteral("Review new words - Please choose a file");
    if (!ReviewOpenDialog.execute(this))
        return;
    const std::string sourcePath = pathBytes(ReviewOpenDialog.fileName);

    MergeOptions options;
    options.ignoreProperNouns = AskConfirm(
        QStringLiteral("Do you want to ignore proper nouns\n(any words beginning with uppercase c.)?"), this);

    std::vector<ReviewWord> words;
    {
        setPanelText(0, QStringLiteral("Loading. Please wait..."));
        const HourglassCursor hourglass;
        setEnabled(false);
        struct Enable {
            QWidget* window;
            ~Enable() { window->setEnabled(true); }
        } enable{this};
        passMessages();

        std::optional<MergeSource> opened = openSourceForMerge(sourcePath, ReviewOpenDialog.fileName);
        if (!opened)
            return;
        MergeSource& source = *opened;
        QElapsedTimer sincePass;
        const MergeProgress progress = startMergeProgress(source, sincePass);
        const bool linesKnown = source.text.lineCount().has_value();
        std::vector<MergeCandidate> candidates = mergeCandidates(dictionary.lemmata(), source.text, options, progress);
        if (!linesKnown)
            ProgressBar1->setMaximum(1); // busy no more
        if (const IoResult read = source.text.readResult(); !read) {
            ShowLastError(ReviewOpenDialog.fileName, read.error);
            setPanelText(0, QString::fromLatin1(kCannotLoadFile));
            return;
        }
        IgnoredWords ignored;
        if (const IoResult read = readIgnoredWords(dictionaryPath, ignored); !read) {
            ShowLastError(displayPath(ignoredWordsPath(dictionaryPath)), read.error);
            setPanelText(0, QStringLiteral("Not reviewed"));
            return;
        }
        words = reviewWords(std::move(candidates), ignored);
    }
    ProgressBar1->setValue(0);

    if (words.empty()) {
        setPanelText(0, QStringLiteral("No new words"));
        platform::ShowMessage(QStringLiteral("%1 holds no words that \"%2\" does not have already.")
                                  .arg(displayPath(sourcePath), targetName));
        return;
    }
    // The words go in while the dialog is open: when they cannot, it stays
    // open with the user's ticks. The dialog is modal: the list is still the
    // one the candidates came from.
    bool added = false;
    bool refused = false; // the list no longer holds its file: nothing to remember either
    ReviewDialog review(std::move(words), targetName, this);
    review.setAddHandler([&](ReviewDialog& dialog) {
        const std::vector<std::string> ticked = dialog.tickedWords();
        if (ticked.empty())
            return true;
        // The ticked words are whole lowered words: merged as a list of them,
        // each is added as it is, under the list's rules, and written once.
        std::string text;
        appendWordListText(text, ticked);
        const HourglassCursor hourglass;
        // A wait for the lock disables the windows, the dialog too, until
        // this attempt ends: a refused one leaves the dialog usable.
        const MergeResult merged = [&] {
            const WindowWrite write(dictionary, &dialog);
            return dictionary.merge(text, MergeOptions{}, {}, write.settings());
        }();
        const QString keepTicks = QStringLiteral("\nUntick some of the words to add fewer, or Cancel.");
        switch (merged.status) {
        case MergeStatus::Merged:
            setPanelText(0, QString::fromStdString(newSizeText(merged.count)));
            reportVersionNotKept(dictionary.path(), merged.keptVersion);
            added = true;
            return true;
        case MergeStatus::NotLoadedWhole:
            refuseNotLoaded(QStringLiteral("no words can be added to it"));
            refused = true;
            return true;
        case MergeStatus::CannotLoad:
        case MergeStatus::Cancelled:
            return false;
        case MergeStatus::WouldNotFit: {
            PackResult refused;
            refused.status = merged.fit;
            warn(&dialog,
                 QStringLiteral("%1\nNothing was added: the dictionary and its file are unchanged.%2")
                     .arg(QString::fromStdString(describePackFailure(refused, toUtf8(targetName))), keepTicks));
            return false;
        }
        case MergeStatus::TooManyLemmata:
            warn(&dialog, QStringLiteral("Nothing was added to \"%1\": the words are more than the list of lemmata can "
                                         "hold.\nThe dictionary and its file are unchanged.%2")
                              .arg(targetName, keepTicks));
            return false;
        case MergeStatus::Busy:
        case MergeStatus::LockFailed: {
            const std::string shown = toUtf8(displayPath(dictionaryPath));
            warn(&dialog, QString::fromStdString(merged.status == MergeStatus::Busy
                                                     ? lockBusyText(shown)
                                                     : lockFailedText(folderLockPath(shown), merged.lockError)));
            return false;
        }
        case MergeStatus::SaveFailed:
            // The words are in the list, marked unsaved.
            setPanelText(0, QStringLiteral("Cannot save"));
            warn(&dialog, QStringLiteral("The added words could not be saved to %1: %2.\n"
                                         "They are only in memory: open Edit and Save them before you select another "
                                         "dictionary or close Lexido.")
                              .arg(targetName, QString::fromStdString(systemErrorText(merged.save.error))));
            added = true;
            return true;
        }
        return false;
    });
    const bool accepted = review.run();
    if (refused)
        return;
    if (!accepted) {
        setPanelText(0, QStringLiteral("Nothing added"));
        return;
    }
    if (!added)
        setPanelText(0, QStringLiteral("Nothing added"));

    // The unticked words are remembered; the ignored ones ticked again, now
    // in the list, are forgotten.
    const std::vector<std::string> leftOut = review.newlyIgnoredWords();
    const std::vector<std::string> reticked = added ? review.retickedWords() : std::vector<std::string>{};
    LockWaitScope waiting(dictionaryPath);
    const IoResult remembered = updateIgnoredWords(dictionaryPath, leftOut, reticked, waiting.wait());
    if (!remembered) {
        const std::string shown = toUtf8(displayPath(ignoredWordsPath(dictionaryPath)));
        warn(this,
             QStringLiteral("The words left out could not be remembered in %1: %2")
                 .arg(QString::fromStdString(shown),
                      QString::fromStdString(remembered.error == EWOULDBLOCK ? lockBusyText(shown)
                                                                             : systemErrorText(remembered.error))));
    }
}

} // namespace lexido
