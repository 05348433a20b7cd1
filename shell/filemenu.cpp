// The file list's context menu, and Import and Export of other tools' word
// lists.

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/invisible.h"
#include "editor/lexidoedit.h"
#include "helpers/busy.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "operations/aspellrules.h"
#include "operations/dictionary.h"
#include "operations/history.h"
#include "operations/wordlists.h"
#include "platform/dialogs.h"
#include "shell/controls.h"
#include "shell/folderchoice.h"
#include "shell/form1.h"
#include "shell/globals.h"

namespace lexido {
namespace {

// How many refusals a report lists before it only counts the rest.
constexpr std::size_t kListedRefusals = 20;

// An affix file is far smaller; a device that never ends is refused instead
// of filling the memory.
constexpr std::size_t kLargestAffixFile = 64u << 20;

// A refused entry as a report quotes it: its first kQuotedCharacters
// characters, and "..." when there is more. A line of a word list may be of
// any length (a whole file without line breaks), and a message box grows with
// its text.
QString quotedEntry(const std::string& entry)
{
    constexpr int kQuotedCharacters = 60;
    const QString text = QString::fromStdString(maskInvisible(entry));
    int end = 0;
    for (int characters = 0; end < text.size() && characters < kQuotedCharacters; ++characters)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return end < text.size() ? text.left(end) + QStringLiteral("...") : text;
}

QString importReport(const ImportPlan& plan)
{
    QString text = QString::fromStdString(importOutcomeText(plan));
    for (std::size_t i = 0; i < plan.refused.size() && i < kListedRefusals; ++i) {
        const ImportRefusal& refusal = plan.refused[i];
        text += QStringLiteral("\nline %1: \"%2\": %3")
                    .arg(refusal.line)
                    .arg(quotedEntry(refusal.entry), QString::fromStdString(refusal.reason));
    }
    const std::size_t refused = std::max(plan.refusedCount, plan.refused.size());
    if (refused > kListedRefusals)
        text += QStringLiteral("\n...and %1 more").arg(refused - kListedRefusals);
    return text;
}

// The formats Export offers, in the order of its dialog's filter entries.
struct ExportChoice {
    const char* name;
    const char* pattern;
    WordListFormat format;
    TextEncoding encoding;
};

// The Word list entries come first, and new types go at the end, so that
// the dialog's entry numbers stay what they were.
const std::array<ExportChoice, 9> kExportChoices = {{
    {"Word list, one a line, UTF-8", "*.txt", WordListFormat::Lines, TextEncoding::utf8()},
    {"Word list, one a line, Windows-1252", "*.txt", WordListFormat::Lines, TextEncoding::cp1252()},
    {"LibreOffice user dictionary", "*.dic", WordListFormat::LibreOffice, TextEncoding::utf8()},
    {"Hunspell dictionary", "*.dic", WordListFormat::Hunspell, TextEncoding::utf8()},
    {"Aspell personal word list", "*.pws", WordListFormat::Aspell, TextEncoding::utf8()},
    {"Word custom dictionary", "*.dic", WordListFormat::Word, TextEncoding::utf8()},
    {"Firefox personal dictionary", "*.dat", WordListFormat::Firefox, TextEncoding::utf8()},
    {"Vim spell word list", "*.add", WordListFormat::Vim, TextEncoding::utf8()},
    {"Hunspell personal dictionary", "*.dic", WordListFormat::HunspellPersonal, TextEncoding::utf8()},
}};

QString exportFilter()
{
    QStringList parts;
    for (const ExportChoice& choice : kExportChoices)
        parts << QString::fromLatin1(choice.name) << QString::fromLatin1(choice.pattern);
    return parts.join(QLatin1Char('|'));
}

QString exportReport(const WordListWrite& written)
{
    QString text = QString::fromStdString(exportOutcomeText(written));
    for (std::size_t i = 0; i < written.refused.size() && i < kListedRefusals; ++i) {
        const ExportRefusal& refusal = written.refused[i];
        text += QStringLiteral("\n\"%1\": %2")
                    .arg(QString::fromStdString(refusal.lemma), QString::fromStdString(refusal.reason));
    }
    if (written.refused.size() > kListedRefusals)
        text += QStringLiteral("\n...and %1 more").arg(written.refused.size() - kListedRefusals);
    return text;
}

} // namespace

void TForm1::buildFileMenu()
{
    m_fileMenu = new QMenu(this);
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    m_fileMenu->setAccessibleName(QStringLiteral("Dictionary file"));
    // Each entry has an access key of its own.
    QAction* import = m_fileMenu->addAction(QStringLiteral("&Import word list..."));
    import->setObjectName(QStringLiteral("ImportWordList"));
    connect(import, &QAction::triggered, this, &TForm1::ImportWordListClick);
    QAction* exportAction = m_fileMenu->addAction(QStringLiteral("&Export..."));
    exportAction->setObjectName(QStringLiteral("Export"));
    connect(exportAction, &QAction::triggered, this, &TForm1::ExportClick);
    QAction* review = m_fileMenu->addAction(QStringLiteral("Re&view new words..."));
    review->setObjectName(QStringLiteral("ReviewNewWords"));
    connect(review, &QAction::triggered, this, &TForm1::ReviewNewWordsClick);
    m_fileMenu->addSeparator();
    QAction* restore = m_fileMenu->addAction(QStringLiteral("&Restore previous version..."));
    restore->setObjectName(QStringLiteral("RestoreVersion"));
    connect(restore, &QAction::triggered, this, &TForm1::RestoreVersionClick);
    QAction* restoreDeleted = m_fileMenu->addAction(QStringLiteral("Restore &deleted dictionary..."));
    restoreDeleted->setObjectName(QStringLiteral("RestoreDeleted"));
    connect(restoreDeleted, &QAction::triggered, this, &TForm1::RestoreDeletedClick);
    m_fileMenu->addSeparator();
    QAction* chooseFolder = m_fileMenu->addAction(QStringLiteral("Choose dictionary &folder..."));
    chooseFolder->setObjectName(QStringLiteral("ChooseDictionaryFolder"));
    connect(chooseFolder, &QAction::triggered, this, &TForm1::ChooseDictionaryFolderClick);

    // A right click on another entry is a change of selection: it loads that
    // entry, as a left click does (the menu takes the mouse, so the release
    // that would load it never reaches the list). The entry already selected
    // is not loaded again, nor by the keyboard's request: the list keeps what
    // it holds, unsaved edits included.
    connect(FileListBox1, &TFileListBox::menuRequested, this, [this](const QPoint& globalPos, int row) {
        if (row >= 0 && row != FileListBox1->itemIndex()) {
            FileListBox1->setItemIndex(row);
            FileListBox1Click();
        }
        showFileMenu(globalPos);
    });
}

void TForm1::showFileMenu(const QPoint& globalPos)
{
    const bool selected = FileListBox1->itemIndex() >= 0;
    const bool anyDeleted = !deletedDictionaries(DictionaryFolder).empty();
    // Every entry acts on the selected dictionary; Restore previous version,
    // with nothing selected, on the folder's deleted ones, as Restore deleted
    // dictionary always does.
    for (QAction* action : m_fileMenu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("RestoreDeleted"))
            action->setEnabled(anyDeleted);
        else if (!action->isSeparator())
            action->setEnabled(selected || name == QLatin1String("RestoreVersion") ||
                               name == QLatin1String("ChooseDictionaryFolder"));
    }
    m_fileMenu->popup(globalPos);
}

void TForm1::ChooseDictionaryFolderClick()
{
    // The editor's question about unsaved changes first: Yes saves, No
    // gives them up once another folder is chosen, Cancel stays.
    bool canGo = true;
    m_lexidoEdit->FormCloseQuery(canGo);
    if (!canGo)
        return;
    const bool givingUp = m_dictionary.modified();
    const std::string folder = askDictionaryFolder(this, DictionaryFolder);
    if (folder.empty())
        return;
    if (const IoResult found = folderExists(folder); !found) {
        warn(this, QStringLiteral("%1 cannot be the dictionary folder: %2.")
                       .arg(displayPath(folder), QString::fromStdString(systemErrorText(found.error))));
        return;
    }
    if (givingUp)
        m_dictionary.discardUnsavedState();
    setDictionaryFolderChosen(true);
    changeDictionaryFolder(folder);
    rememberDictionaryFolder(this, DictionaryFolder);
}

void TForm1::ImportWordListClick()
{
    // The import starts from the list, unsaved edits included, and writes it
    // over the selected file.
    if (!selectedFileLoadedWhole(QStringLiteral("nothing can be imported into it")))
        return;
    ImportOpenDialog.title = QStringLiteral("Import word list - Please choose a file");
    ImportOpenDialog.filter = QStringLiteral("Word lists|*.dic;*.txt;*.dat;*.pws;*.add;*.exc;*.lex|All files|*");
    if (!ImportOpenDialog.execute(this))
        return;
    const std::string sourcePath = pathBytes(ImportOpenDialog.fileName);

    WordListReadOptions options;
    if (std::string aff; readWholeFile(affixFilePath(sourcePath), aff, kLargestAffixFile))
        options.hunspellAff = std::move(aff);
    Dictionary& dictionary = m_dictionary;
    const WordListImport import = [&] {
        const HourglassCursor hourglass;
        return planWordListImport(sourcePath, dictionary.lemmata(), options);
    }();
    const QString sourceName = displayPath(sourcePath);
    if (import.error) {
        ShowLastError(ImportOpenDialog.fileName, import.error);
        return;
    }
    if (!import.read) {
        warn(this, QString::fromStdString(describeWordListRefusal(import.read, toUtf8(sourceName))));
        return;
    }
    if (import.stoppedAtLine > 0) {
        warn(this, QStringLiteral("Nothing was imported into \"%1\": it %2")
                       .arg(FileListBox1->displayName(FileListBox1->itemIndex()),
                            QString::fromStdString(describeImportStop(import, toUtf8(sourceName)))));
        return;
    }
    const ImportPlan& plan = import.plan;
    if (!plan.added.empty()) {
        const ImportFit fit = importFit(dictionary.fit(), plan.added);
        if (fit.status != PackStatus::Ok) {
            warn(this, QStringLiteral("Nothing was imported into \"%1\": it %2.")
                           .arg(FileListBox1->displayName(FileListBox1->itemIndex()),
                                QString::fromStdString(describeImportFit(fit))));
            return;
        }
        if (const EditResult added = dictionary.addAll(plan.added); !added) {
            warn(this, QString::fromStdString(describeEditFailure(added)));
            return;
        }
        const SaveResult saved = [&] {
            const WindowWrite write(dictionary, this);
            return dictionary.save(write.settings());
        }();
        if (!saved) {
            // The imported lemmata stay in the list, unsaved: the user is told
            // where they are, so that they are not lost by loading another
            // dictionary or closing the program.
            if (saved.status != SaveStatus::Cancelled) {
                QString text =
                    QString::fromStdString(describeSaveFailure(saved, toUtf8(displayPath(dictionary.path()))));
                if (!text.endsWith(QLatin1Char('.')))
                    text += QLatin1Char('.');
                warn(this, text + QStringLiteral("\nThe imported words are in the editor, not saved yet."));
            }
            return;
        }
        reportVersionNotKept(dictionary.path(), saved.keptVersion);
        setPanelText(0, QString::number(dictionary.lemmata().count()) + QStringLiteral(" lemmata."));
    }
    platform::ShowMessage(importReport(plan));
}

} // namespace lexido

namespace lexido {

void TForm1::ExportClick()
{
    // What is exported is the list as the editor shows it, unsaved edits
    // included.
    if (!selectedFileLoadedWhole(QStringLiteral("it cannot be exported")))
        return;
    const std::string dictPath = selectedPath();
    ExportSaveDialog.title = QStringLiteral("Export - Please choose a file and a format");
    ExportSaveDialog.filter = exportFilter();
    if (ExportSaveDialog.fileName.isEmpty()) {
        // The dictionary's name with the first format's extension, beside it.
        QString base = displayPath(dictPath);
        if (base.endsWith(QLatin1String(".OVD"), Qt::CaseInsensitive))
            base.chop(4);
        ExportSaveDialog.fileName = base + QStringLiteral(".txt");
    }
    if (!ExportSaveDialog.execute(this))
        return;
    const int entry = std::clamp(ExportSaveDialog.filterIndex, 1, static_cast<int>(kExportChoices.size()));
    const ExportChoice& choice = kExportChoices[static_cast<std::size_t>(entry - 1)];
    WordListWriteOptions options;
    options.format = choice.format;
    options.encoding = choice.encoding;
    if (choice.format == WordListFormat::Aspell) {
        // Aspell loads a personal list only for a language it knows, named
        // exactly: the question offers those, Cancel writes nothing.
        QStringList known;
        for (const std::string& language : aspellLanguages())
            known << QString::fromStdString(language);
        const QString offered = known.join(QStringLiteral(", "));
        const QString prompt = QStringLiteral("Language of the word list (%1)").arg(offered);
        const QString preset = known.contains(QStringLiteral("en")) ? QStringLiteral("en") : known.value(0);
        const std::optional<QString> typed = platform::InputQuery(QStringLiteral("Export"), prompt, preset);
        if (!typed)
            return;
        const QString lang = typed->trimmed();
        if (!known.contains(lang)) {
            warn(this, QStringLiteral("Aspell does not know the language \"%1\"; it could be one of %2. Nothing was "
                                      "written.")
                           .arg(lang, offered));
            return;
        }
        options.language = lang.toStdString();
    }

    const std::string outPath = pathBytes(ExportSaveDialog.fileName);
    const ExportResult exported = [&] {
        const HourglassCursor hourglass;
        return exportWordList(m_dictionary.lemmata(), dictPath, outPath, options);
    }();
    if (!exported) {
        warn(this, QString::fromStdString(
                       describeExportFailure(exported, toUtf8(displayPath(outPath)), toUtf8(displayPath(dictPath)))));
        return;
    }
    platform::ShowMessage(exportReport(exported.written));
}

} // namespace lexido
