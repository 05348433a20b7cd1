// The dictionary file commands of the main window: create, delete, duplicate
// and rename.

#include <QFile>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fileio.h"
#include "codec/packedfile.h"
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

// The system's text for an error, as the user reads it.
QString systemText(int error)
{
    return QString::fromLocal8Bit(systemErrorText(error));
}

// A warning box: what failed, then the system's reason.
void reportFailure(QWidget* owner, const QString& what, int error)
{
    platform::MessageBox(owner, what + QLatin1Char('\n') + systemText(error), platform::applicationTitle(),
                         platform::MB_OK | platform::MB_ICONWARNING);
}

// Whether anything at all (file, folder, link) bears the path: such a name
// cannot take a copy.
bool nameTaken(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

void TForm1::NewFileClick()
{
    const QString answer = platform::InputBox(QStringLiteral("New dictionary"),
                                              QStringLiteral("Please enter the name (no ext)"), QString());
    if (answer.isEmpty())
        return;
    const std::string name = pathBytes(answer) + ".OVD";
    const std::string path = DictionaryFolder + name;

    // Packing the empty list would replace an existing dictionary: ask first.
    const bool existed = static_cast<bool>(fileExists(path));
    if (existed && !AskConfirm(QStringLiteral("The dictionary \"%1\" exists already.\n"
                                              "Replace it with an empty dictionary?")
                                   .arg(displayPath(name)),
                               this))
        return;

    // Taken here, after the question, so that the wait shows as the other
    // commands' waits do; the document's write below shares it.
    FolderLock lock;
    if (!takeFolderLock(lock, path, this)) {
        FileListBox1->refresh();
        return;
    }
    // The file is written first; the list is emptied only once it is there,
    // so a failed write keeps the list's words.
    // A name that was free is never taken from a file that appears meanwhile.
    const CreateResult created =
        m_dictionary.create(path, existed ? CreateMode::ReplaceExisting : CreateMode::KeepExisting);
    if (!created) {
        setPanelText(0, QStringLiteral("Unable to save"));
        platform::MessageBox(
            this, QString::fromStdString(describeCreateFailure(created.pack, toUtf8(displayPath(path)), existed)),
            QStringLiteral("Unable to save"), platform::MB_OK | platform::MB_ICONWARNING);
    } else {
        reportVersionNotKept(path, created.keptVersion);
    }
    FileListBox1->refresh();
}

void TForm1::DeleteFileClick()
{
    const int index = FileListBox1->itemIndex();
    if (index < 0) {
        platform::ShowMessage(QStringLiteral("You must select a file .OVD"));
        return;
    }
    const QString name = FileListBox1->displayName(index);
    const std::string path = selectedPath();

    setEnabled(false);
    FolderLock lock;
    if (AskConfirm(QStringLiteral("Delete dictionary file\n\"%1\"\n(no undo!)").arg(name), this) &&
        takeFolderLock(lock, path, this)) {
        // The file stays in the history, from where it can be restored; it is
        // deleted even when it cannot stay there.
        const IoResult kept = keepVersion(path);
        const int error = deleteFile(path).error;
        lock.release();
        if (error == 0)
            reportVersionNotKept(path, kept);
        else if (error == ENOENT)
            platform::ShowMessage(QStringLiteral("No such file or directory"));
        else if (error == EACCES)
            platform::ShowMessage(QStringLiteral("Permission denied"));
        else if (error != 0)
            platform::ShowMessage(systemText(error));
    }
    setEnabled(true);
    FileListBox1->refresh();
    setPanelText(0, QStringLiteral("Done"));
}

void TForm1::Button5Click()
{
    const int index = FileListBox1->itemIndex();
    if (index < 0)
        return;
    const std::string name = FileListBox1->fileName(index);
    const std::string source = selectedPath();
    // The copy lands in the source's folder: the name is chosen and the copy
    // made under that folder's lock.
    FolderLock lock;
    if (!takeFolderLock(lock, source, this)) {
        FileListBox1->refresh();
        return;
    }
    // copy of NAME, copy 2 of NAME, copy 3 of NAME, ...: the first free one.
    std::string target;
    for (int n = 1;; ++n) {
        const std::string middle = n == 1 ? std::string() : std::to_string(n) + " ";
        target = DictionaryFolder + "copy " + middle + "of " + name;
        if (!nameTaken(target))
            break;
    }

    // The copy is made under a hidden name and moved into place only when
    // complete, so a failed copy never leaves a partial dictionary behind;
    // the move never replaces a file that appeared in the meantime.
    if (const IoResult copied = copyFile(source, target, ExistingTarget::Keep); !copied) {
        reportFailure(this,
                      QStringLiteral("Cannot duplicate \"%1\" as \"%2\".")
                          .arg(FileListBox1->displayName(index), displayPath(target.substr(DictionaryFolder.size()))),
                      copied.error);
    }
    FileListBox1->refresh();
}

void TForm1::RenameFileClick()
{
    const int index = FileListBox1->itemIndex();
    if (index < 0) {
        platform::ShowMessage(QStringLiteral("You must select a file .OVD"));
        return;
    }
    const QString oldName = FileListBox1->displayName(index);
    const std::string oldBytes = FileListBox1->fileName(index);
    const QString answer =
        platform::InputBox(QStringLiteral("Rename dictionary"), QStringLiteral("Please enter new name"), oldName);
    if (answer.isEmpty())
        return;

    // The same name (also what Cancel gives) changes nothing: only the
    // list is read again.
    if (answer != oldName) {
        // A name is taken relative to the dictionary folder, the working
        // folder; a folder part moves the file there.
        const std::string newBytes = pathBytes(answer);
        const std::string from = DictionaryFolder + oldBytes;
        const std::string to = newBytes.front() == '/' ? newBytes : DictionaryFolder + newBytes;
        FolderLock fromLock;
        FolderLock toLock;
        if (newBytes != oldBytes && takeFolderLock(fromLock, from, this) && takeFolderLock(toLock, to, this)) {
            if (const IoResult renamed = renameNoReplace(from, to); !renamed) {
                reportFailure(this, QStringLiteral("Cannot rename \"%1\" to \"%2\".").arg(oldName, answer),
                              renamed.error);
            } else if (const IoResult moved = moveDictionaryData(from, to); !moved) {
                // The kept versions go along with the file where they can.
                reportFailure(this,
                              QStringLiteral("\"%1\" was renamed to \"%2\", but its previous versions stay under "
                                             "the old name.")
                                  .arg(oldName, answer),
                              moved.error);
            }
        }
    }
    FileListBox1->refresh();
}

} // namespace lexido
