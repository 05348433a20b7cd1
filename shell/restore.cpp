// Restore previous version: a kept version of the selected dictionary put
// back, or a deleted dictionary of the folder brought back.

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "editor/lexidoedit.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "platform/dialogs.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/globals.h"

namespace lexido {
namespace {

const QString kCaption = QStringLiteral("Restore previous version");

// "2026-12-12 23:01:53  (1234 lemmata)": when the version was replaced, in
// local time, and its size.
QString versionEntry(const DictionaryVersion& version)
{
    const QString when =
        QDateTime::fromSecsSinceEpoch(version.replacedAt).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const std::optional<std::size_t> count = versionLemmaCount(version.path);
    return when + QStringLiteral("  (") +
           (count ? QString::fromStdString(lemmataCountText(*count)) : QStringLiteral("unreadable")) + QLatin1Char(')');
}

// A text shown as it is in a label whose "&" marks the access key.
QString escapedAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void TForm1::RestoreVersionClick()
{
    // With nothing selected, the deleted dictionaries of the folder.
    if (FileListBox1->itemIndex() < 0) {
        RestoreDeletedClick();
        return;
    }
    const std::string path = selectedPath();
    const QString name = FileListBox1->displayName(FileListBox1->itemIndex());
    std::vector<DictionaryVersion> versions;
    if (const IoResult listed = listVersions(path, versions); !listed) {
        ShowLastError(displayPath(historyFolder(path)), listed.error);
        return;
    }
    if (versions.empty()) {
        platform::ShowMessage(QStringLiteral("No previous version of \"%1\" is kept.").arg(name));
        return;
    }
    QStringList entries;
    for (const DictionaryVersion& version : versions)
        entries << versionEntry(version);
    // "&V" moves to the list; the dialog's buttons have O and C.
    const std::optional<int> chosen = platform::ChooseItem(
        this, kCaption,
        QStringLiteral("&Versions of \"%1\" that its writes replaced, newest first:").arg(escapedAmpersands(name)),
        entries);
    if (!chosen)
        return;
    restoreDictionary(path, versions[static_cast<std::size_t>(*chosen)].number);
}

void TForm1::RestoreDeletedClick()
{
    const std::vector<std::string> deleted = deletedDictionaries(DictionaryFolder);
    if (deleted.empty()) {
        platform::ShowMessage(QStringLiteral("No deleted dictionary of this folder can be restored."));
        return;
    }
    QStringList entries;
    for (const std::string& name : deleted)
        entries << displayPath(name);
    const std::optional<int> chosen =
        platform::ChooseItem(this, QStringLiteral("Restore deleted dictionary"),
                             QStringLiteral("&Deleted dictionaries; each comes back as it was when deleted:"), entries);
    if (!chosen)
        return;
    restoreDictionary(DictionaryFolder + deleted[static_cast<std::size_t>(*chosen)], 1);
}

void TForm1::restoreDictionary(const std::string& path, std::size_t number)
{
    // The restored file replaces what the editor's list holds: unsaved
    // changes to it would be lost.
    Dictionary& dictionary = m_dictionary;
    const bool loaded = dictionary.path() == path;
    const QString shownName = displayPath(path.substr(DictionaryFolder.size()));
    const bool discarding = loaded && dictionary.modified();
    if (discarding && platform::MessageBox(this, QStringLiteral("Discard your unsaved changes to %1?").arg(shownName),
                                           platform::applicationTitle(),
                                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;

    FolderLock lock;
    if (!takeFolderLock(lock, path, this))
        return;
    const RestoreResult restored = restoreVersion(path, number);
    lock.release();
    reportVersionNotKept(path, restored.kept);
    if (!restored) {
        platform::MessageBox(this, QString::fromStdString(describeRestoreFailure(restored, toUtf8(shownName), number)),
                             platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
        FileListBox1->refresh();
        return;
    }

    // The restored dictionary is selected and loaded, as a click on it does.
    FileListBox1->refresh();
    const std::string name = path.substr(DictionaryFolder.size());
    for (int i = 0; i < FileListBox1->itemCount(); ++i) {
        if (FileListBox1->fileName(i) == name) {
            FileListBox1->setItemIndex(i);
            FileListBox1Click();
            if (discarding && dictionary.holds(path))
                dictionary.discardUnsavedState();
            break;
        }
    }
}

} // namespace lexido
