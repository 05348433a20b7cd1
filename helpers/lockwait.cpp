/*
 * Makes a write that waits on another program's folder lock visible in the windows, and wraps
 * saving, locking and the disk-change question in message boxes. On its first step the wait shows
 * the hourglass and disables the visible, enabled top-level windows. Each step restarts a 250 ms
 * timer, and the status text is swapped for the waiting text until that timer ends or the scope
 * does.
 */
#include "helpers/lockwait.h"

#include <QApplication>

#include <set>
#include <utility>

#include "helpers/display.h"
#include "helpers/messageboxes.h"
#include "operations/history.h"
#include "platform/dialogs.h"

namespace lexido {
namespace {

std::chrono::milliseconds& waitLimit()
{
    // Shared by every scope; ten seconds unless setLimitForTesting has changed it.
    static std::chrono::milliseconds limit = std::chrono::seconds(10);
    return limit;
}

LockWaitStatus& lockWaitStatus()
{
    static LockWaitStatus status;
    return status;
}

bool statusShown()
{
    // Both callbacks must be set, since waiting() and endStatus read the text and then show
    // another.
    return lockWaitStatus().text && lockWaitStatus().show;
}

// The wait calls back every 50 ms while it lasts; this long without a call,
// it is over.
constexpr int kWaitOverMs = 250;

// The file name at the end of a path as the windows show it.
QString shownFileName(const std::string& path)
{
    const QString shown = displayPath(path);
    // lastIndexOf gives -1 without a slash, so mid(0) keeps the whole name; for "a/b.dic" it gives
    // 1, and mid(2) is "b.dic".
    return shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString lockWaitText(const QString& name)
{
    return QStringLiteral("Waiting for another program to finish writing %1...").arg(name);
}

void setLockWaitStatus(LockWaitStatus status)
{
    lockWaitStatus() = std::move(status);
}

LockWaitScope::LockWaitScope(const std::string& path) : m_name(shownFileName(path))
{
    // Each waiting() call restarts it, so it fires only once the 50 ms calls have been missing for
    // 250 ms.
    m_waitOver.setSingleShot(true);
    m_waitOver.setInterval(kWaitOverMs);
    QObject::connect(&m_waitOver, &QTimer::timeout, [this] { endStatus(); });
}

void LockWaitScope::endStatus()
{
    // A text the command showed since stays.
    if (m_replacedStatus && statusShown() && lockWaitStatus().text() == lockWaitText(m_name))
        lockWaitStatus().show(*m_replacedStatus);
    m_replacedStatus.reset();
}

std::chrono::milliseconds LockWaitScope::setLimitForTesting(std::chrono::milliseconds limit)
{
    // Returns the old limit so that a test can put it back.
    return std::exchange(waitLimit(), limit);
}

LockWaitScope::~LockWaitScope()
{
    // Only windows that this scope disabled come back; QPointer skips any that were destroyed
    // meanwhile.
    for (const QPointer<QWidget>& window : m_disabled)
        if (window)
            window->setEnabled(true);
    // Restores the status text if the timer has not fired yet.
    endStatus();
}

FolderLockWait LockWaitScope::wait()
{
    FolderLockWait wait;
    wait.limit = waitLimit();
    wait.step = std::chrono::milliseconds(50);
    // The callback captures this, so the scope must outlive every use of the returned wait.
    wait.whileWaiting = [this] { waiting(); };
    return wait;
}

void LockWaitScope::waiting()
{
    if (!m_hourglass) {
        // Nothing may start another command while this one waits.
        m_hourglass.emplace();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Windows already hidden or disabled are not recorded, so the destructor enables only
            // what this wait disabled.
            if (window->isVisible() && window->isEnabled()) {
                window->setEnabled(false);
                m_disabled.emplace_back(window);
            }
        }
    }
    // Why nothing happens, until the wait is over.
    if (!m_replacedStatus && statusShown()) {
        // Saved once per wait, so the status from before the wait comes back, not the waiting
        // text.
        m_replacedStatus = lockWaitStatus().text();
        lockWaitStatus().show(lockWaitText(m_name));
    }
    m_waitOver.start();
    // The windows repaint (the text above too) and the hourglass shows.
    passMessages();
}

WindowWrite::WindowWrite(const Dictionary& document, QWidget* owner) : m_waiting(document.path())
{
    // m_waiting is built before the body hands its wait to the settings, and it lives as long as
    // this object.
    m_settings.lockWait = m_waiting.wait();
    m_settings.resolveConflict = [&document, owner](DiskChange change) {
        const QString path = displayPath(document.path());
        return askAboutDiskChange(owner, change, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    };
}

bool saveFromWindows(Dictionary& document, QWidget* owner)
{
    SaveResult saved;
    {
        // Both end at the closing brace, before any message box, so the windows are enabled again
        // and the cursor is normal when one shows.
        const HourglassCursor hourglass;
        const WindowWrite write(document, owner);
        saved = document.save(write.settings());
    }
    if (saved.status == SaveStatus::Cancelled)
        return false; // the user chose to write nothing; the changes stay
    if (!saved) {
        // Nothing was written: the changes stay, and so does the flag.
        warn(owner, QString::fromStdString(describeSaveFailure(saved, toUtf8(displayPath(document.path())))));
        return false;
    }
    reportVersionNotKept(document.path(), saved.keptVersion);
    return true;
}

bool takeFolderLock(FolderLock& lock, const std::string& path, QWidget* owner)
{
    LockWaitScope scope(path);
    // Locked and Unguarded both let the caller go on; Busy and Failed warn and return false.
    switch (lock.acquire(path, scope.wait())) {
    case FolderLockStatus::Locked:
    case FolderLockStatus::Unguarded:
        return true;
    case FolderLockStatus::Busy:
        platform::MessageBox(owner, QString::fromStdString(lockBusyText(toUtf8(displayPath(path)))),
                             platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    case FolderLockStatus::Failed:
        break;
    }
    platform::MessageBox(
        owner, QString::fromStdString(lockFailedText(toUtf8(displayPath(folderLockPath(path))), lock.error())),
        platform::applicationTitle(), platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

ConflictAnswer askAboutDiskChange(QWidget* owner, DiskChange change, const QString& shownName)
{
    const QString question = QString::fromStdString(conflictQuestion(change, shownName.toStdString()));
    switch (change) {
    case DiskChange::None:
        return ConflictAnswer::Replace;
    case DiskChange::Deleted:
        return platform::MessageBox(owner, question, platform::applicationTitle(),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES
                   ? ConflictAnswer::Replace
                   : ConflictAnswer::Cancel;
    case DiskChange::Undecodable:
        return platform::MessageBox(owner, question, platform::applicationTitle(),
                                    platform::MB_NOCANCEL | platform::MB_ICONQUESTION) == platform::IDNO
                   ? ConflictAnswer::Replace
                   : ConflictAnswer::Cancel;
    case DiskChange::Changed:
        break;
    }
    switch (platform::MessageBox(owner, question, platform::applicationTitle(),
                                 platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
    // Yes applies the changes to the current file, No replaces it, and any other answer cancels.
    case platform::IDYES:
        return ConflictAnswer::ApplyToCurrent;
    case platform::IDNO:
        return ConflictAnswer::Replace;
    default:
        return ConflictAnswer::Cancel;
    }
}

void reportVersionNotKept(const std::string& path, const IoResult& kept)
{
    // Every later write of the same dictionary would most likely fail the
    // same way: once is enough.
    static std::set<std::string> told;
    // A kept version returns before the path is recorded; insert fails for a path already told,
    // which then returns silently.
    if (kept || !told.insert(path).second)
        return;
    const QString shown = displayPath(path);
    const QString name = shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
    platform::ShowMessage(QString::fromStdString(versionNotKeptText(toUtf8(name), kept.error)));
}

} // namespace lexido
