#pragma once

// How the windows wait for a folder's lock that another program holds, how
// they ask about a dictionary that another program changed, and how they tell
// of a replaced version that could not be kept.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/folderlock.h"
#include "helpers/busy.h"
#include "operations/dictionary.h"

namespace lexido {

// While a write of the dictionary at `path` waits for the lock: the
// hourglass, the program's windows disabled, the messages passing every
// 50 ms (so the windows keep painting), and in the main window's first status
// panel "Waiting for another program to finish writing NAME..."; at most
// 10 s. The panel's text comes back once the wait is over (no call of the
// wait for a while), unless the command has shown another meanwhile; the
// rest when the object goes.
class LockWaitScope {
public:
    explicit LockWaitScope(const std::string& path);
    ~LockWaitScope();
    LockWaitScope(const LockWaitScope&) = delete;
    LockWaitScope& operator=(const LockWaitScope&) = delete;

    // The wait to hand to the core; valid while this object lives.
    FolderLockWait wait();

    // Sets how long every later wait lasts at most; returns the limit it
    // replaces. For tests, which cannot wait 10 s for a lock they hold.
    static std::chrono::milliseconds setLimitForTesting(std::chrono::milliseconds limit);

private:
    void waiting();
    void endStatus();

    QString m_name;
    QTimer m_waitOver;
    std::optional<HourglassCursor> m_hourglass;
    std::vector<QPointer<QWidget>> m_disabled;
    // The status text the wait replaced, while its own shows.
    std::optional<QString> m_replacedStatus;
};

// One write of the dictionary document from the windows: the wait for the
// folder's lock as LockWaitScope makes it, and the question about a file
// changed on disk (askAboutDiskChange) over `owner`, naming the document's
// file. The settings are valid while this object lives.
class WindowWrite {
public:
    WindowWrite(const Dictionary& document, QWidget* owner);
    WindowWrite(const WindowWrite&) = delete;
    WindowWrite& operator=(const WindowWrite&) = delete;

    const WriteSettings& settings() const { return m_settings; }

private:
    LockWaitScope m_waiting;
    WriteSettings m_settings;
};

// Saves the document from the windows: the hourglass and the write as
// above, then over `owner` the warning about a save that failed, or the
// notice of a replaced version that could not be kept. True when the list
// was written; a save the user called off at the question says nothing more.
bool saveFromWindows(Dictionary& document, QWidget* owner);

// The text a wait shows while another program holds the lock of the folder
// of the dictionary NAME (its file name as the windows show it).
QString lockWaitText(const QString& name);

// Where the waits show that text: the main window's first status panel, its
// text and how to set it. Empty functions: nowhere.
struct LockWaitStatus {
    std::function<QString()> text;
    std::function<void(const QString& text)> show;
};
void setLockWaitStatus(LockWaitStatus status);

// Takes the lock of the folder that holds `path` for a command of the
// windows, waiting as above; false after telling the user why it could not
// (`owner` owns the box).
bool takeFolderLock(FolderLock& lock, const std::string& path, QWidget* owner);

// Asks the user about a dictionary that another program changed since it was
// loaded (Yes/No/Cancel; Yes/No for a deleted file; No/Cancel for one that no
// longer reads), captioned with the application's title.
ConflictAnswer askAboutDiskChange(QWidget* owner, DiskChange change, const QString& shownName);

// Tells the user, in a plain message box, that the version of the
// dictionary at `path` that a write replaced could not be kept ("The previous
// version of NAME could not be kept: REASON"): once per run and dictionary.
// Nothing when `kept` is a success.
void reportVersionNotKept(const std::string& path, const IoResult& kept);

} // namespace lexido
