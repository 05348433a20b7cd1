#include "editor/lexidoedit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string_view>

#include "base/textcodec.h"
#include "editor/lemmalistmodel.h"
#include "helpers/busy.h"
#include "helpers/display.h"
#include "helpers/lockwait.h"
#include "helpers/messageboxes.h"
#include "platform/dialogs.h"
#include "platform/windowlook.h"

namespace lexido {
namespace {

constexpr int kClientWidth = 231;
constexpr int kClientHeight = 273;
constexpr int kItemHeight = 13;

const char* const kFinderHint = "Word to find";

QPushButton* makeButton(const QString& caption, int left, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, 4, 55, 21);
    // Enter in the finder must not press a button behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TLexidoEdit::TLexidoEdit(QWidget* mainWindow, Dictionary& dictionary, Controls controls)
    : QDialog(mainWindow), m_dictionary(dictionary), m_model(new LemmaListModel(m_dictionary, this)),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("LexidoEdit"));
    setWindowTitle(QStringLiteral("LexidoEdit"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);
    // Modal however it is shown: the main window takes no input meanwhile.
    setModal(true);
    // The font the layout was drawn for (11 pixels), so that captions fit.
    setFont(platform::windowFont());

    if (controls == Controls::Now)
        buildControls();
    installEventFilter(this);
    m_dictionary.addObserver(this);
    // Centred on the screen, frame included, at each showing.
    platform::keepCentredOnScreen(this);
}

void TLexidoEdit::buildControls()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(29);
    // The lowered inner bevel, two pixels in from the panel's edge.
    auto* bevel = new QFrame(Panel1);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(1);
    bevel->setGeometry(2, 2, kClientWidth - 4, 29 - 4);
    SaveButton = makeButton(QStringLiteral("&Save"), 4, Panel1);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setEnabled(false);
    AddButton = makeButton(QStringLiteral("&Add"), 60, Panel1);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    DeleteButton = makeButton(QStringLiteral("&Delete"), 116, Panel1);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    ModifyButton = makeButton(QStringLiteral("&Modify"), 172, Panel1);
    ModifyButton->setObjectName(QStringLiteral("ModifyButton"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(36);
    Label3 = new QLabel(QStringLiteral("Lemma &Finder"), Panel2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(0, 0);
    Label3->adjustSize();
    Edit1 = new QLineEdit(QString::fromLatin1(kFinderHint), Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 16, kClientWidth, 20);
    Label3->setBuddy(Edit1);

    ListBox1 = new QListView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Lemmata"));
    ListBox1->setModel(m_model);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setTextElideMode(Qt::ElideNone);
    m_model->setRowHeight(kItemHeight);

    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    ListMenu->setAccessibleName(QStringLiteral("Lemma list"));
    UndoItem = ListMenu->addAction(QStringLiteral("&Undo"));
    UndoItem->setObjectName(QStringLiteral("UndoItem"));
    // Shown beside the items; the keys themselves are handled by the window
    // (eventFilter), so that the finder keeps its own undo.
    UndoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoItem = ListMenu->addAction(QStringLiteral("&Redo"));
    RedoItem->setObjectName(QStringLiteral("RedoItem"));
    RedoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);

    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);

    // Panels at the top, the labels at the bottom growing with their wrapped
    // text, the list in between.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    setFixedSize(kClientWidth, kClientHeight);

    setTabOrder(ListBox1, SaveButton);
    setTabOrder(SaveButton, AddButton);
    setTabOrder(AddButton, DeleteButton);
    setTabOrder(DeleteButton, ModifyButton);
    setTabOrder(ModifyButton, Edit1);
    ListBox1->setFocus();

    connect(SaveButton, &QPushButton::clicked, this, &TLexidoEdit::SaveButtonClick);
    connect(AddButton, &QPushButton::clicked, this, &TLexidoEdit::AddButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TLexidoEdit::DeleteButtonClick);
    connect(ModifyButton, &QPushButton::clicked, this, &TLexidoEdit::ModifyButtonClick);
    connect(Edit1, &QLineEdit::textChanged, this, &TLexidoEdit::Edit1Change);
    connect(UndoItem, &QAction::triggered, this, &TLexidoEdit::UndoClick);
    connect(RedoItem, &QAction::triggered, this, &TLexidoEdit::RedoClick);
    connect(ListBox1, &QListView::customContextMenuRequested, this, &TLexidoEdit::ListBox1ContextPopup);
    Edit1->installEventFilter(this);
    stateChanged();
}

void TLexidoEdit::setVisible(bool visible)
{
    if (visible && !Panel1)
        buildControls();
    QDialog::setVisible(visible);
}

TLexidoEdit::~TLexidoEdit()
{
    // The view and the model go while the list they read is still there.
    m_dictionary.removeObserver(this);
    delete ListBox1;
    delete m_model;
}

void TLexidoEdit::stateChanged()
{
    // Set when the controls are made.
    if (!SaveButton)
        return;
    SaveButton->setEnabled(m_dictionary.modified());
    // "Label1" until a dictionary is first named.
    if (!m_dictionary.path().empty())
        Label1->setText(displayPath(m_dictionary.path()));
}

bool TLexidoEdit::unsavedChanges() const
{
    return m_dictionary.modified();
}

int TLexidoEdit::selectedIndex() const
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TLexidoEdit::setSelectedIndex(int index)
{
    QItemSelectionModel* selection = ListBox1->selectionModel();
    if (index < 0 || static_cast<std::size_t>(index) >= lemmata().count()) {
        selection->clear();
        return;
    }
    const QModelIndex item = m_model->index(index);
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    ListBox1->scrollTo(item);
}

namespace {

// A text typed by the user as a lemma: Windows-1252 bytes, or nothing when it
// is empty or cannot be one (the user has then been told why).
std::optional<std::string> lemmaFromInput(const QString& typed)
{
    TypedLemma lemma = typedLemma(toUtf8(typed));
    if (lemma.status == TypedLemma::Status::Invalid)
        platform::ShowMessage(QString::fromStdString(lemma.problem));
    if (!lemma.ok())
        return std::nullopt;
    return std::move(lemma.text);
}

// Tells the user why an edit was refused: the plain box for a duplicate, as
// ever, a warning for what the file could not store.
void reportRefusedEdit(QWidget* owner, const EditResult& result)
{
    const QString text = QString::fromStdString(describeEditFailure(result));
    if (result.status == EditStatus::Duplicate)
        platform::ShowMessage(text);
    else
        warn(owner, text);
}

} // namespace

void TLexidoEdit::AddButtonClick()
{
    const QString typed = platform::InputBox(QStringLiteral("New lemma"), QStringLiteral("Please enter the word"), {});
    if (typed.isEmpty())
        return;
    const std::optional<std::string> lemma = lemmaFromInput(typed);
    if (!lemma)
        return;
    // The selection model follows the inserted row, so the lemma selected
    // before stays selected at its shifted row.
    if (const EditResult added = m_dictionary.add(*lemma); !added) {
        reportRefusedEdit(this, added);
        return;
    }
    Label2->setText(QString::fromStdString(lemmataCountText(lemmata().count())));
}

void TLexidoEdit::ModifyButtonClick()
{
    const int selected = selectedIndex();
    if (selected < 0)
        return;
    const std::string old(lemmata().get(static_cast<std::size_t>(selected)));
    const QString oldShown = fromCp1252(old);
    const QString typed = platform::InputBox(QStringLiteral("Modify lemma"), QString(), oldShown);
    if (typed.isEmpty() || typed == oldShown)
        return;
    const std::optional<std::string> lemma = lemmaFromInput(typed);
    if (!lemma || *lemma == old)
        return;
    if (const EditResult modified = m_dictionary.modify(static_cast<std::size_t>(selected), *lemma); !modified) {
        reportRefusedEdit(this, modified);
        return;
    }
    setSelectedIndex(-1);
}

void TLexidoEdit::DeleteButtonClick()
{
    const int selected = selectedIndex();
    if (selected < 0)
        return;
    const QString question = QStringLiteral("Remove lemma \"") +
                             fromCp1252(lemmata().get(static_cast<std::size_t>(selected))) +
                             QStringLiteral("\" from dictionary");
    if (!AskConfirm(question, this))
        return;
    m_dictionary.remove(static_cast<std::size_t>(selected));
    setSelectedIndex(-1);
    Label2->setText(QString::fromStdString(lemmataCountText(lemmata().count())));
}

bool TLexidoEdit::SaveButtonClick()
{
    const std::size_t before = lemmata().count();
    if (!saveFromWindows(m_dictionary, this))
        return false;
    // A save may have put the edits onto another program's content: the
    // count follows the list as written.
    if (Label2 && lemmata().count() != before)
        Label2->setText(QString::fromStdString(lemmataCountText(lemmata().count())));
    return true;
}

void TLexidoEdit::FormActivate()
{
    Label2->setText(QString::fromStdString(lemmataCountText(lemmata().count())));
}

void TLexidoEdit::UndoClick()
{
    const UndoResult step = m_dictionary.undo();
    if (step.change == UndoChange::Blocked)
        warn(this, QStringLiteral("The edit cannot be undone: %1.").arg(QString::fromStdString(step.reason)));
    showStep(step);
}

void TLexidoEdit::RedoClick()
{
    const UndoResult step = m_dictionary.redo();
    if (step.change == UndoChange::Blocked)
        warn(this, QStringLiteral("The edit cannot be made again: %1.").arg(QString::fromStdString(step.reason)));
    showStep(step);
}

void TLexidoEdit::showStep(const UndoResult& step)
{
    switch (step.change) {
    case UndoChange::None:
    case UndoChange::Blocked:
        return;
    case UndoChange::Replaced:
        setSelectedIndex(static_cast<int>(step.index));
        return;
    case UndoChange::Inserted:
        setSelectedIndex(static_cast<int>(step.index));
        break;
    case UndoChange::Removed:
        // As after Delete.
        setSelectedIndex(-1);
        break;
    }
    Label2->setText(QString::fromStdString(lemmataCountText(lemmata().count())));
}

void TLexidoEdit::ListBox1ContextPopup(const QPoint& pos)
{
    UndoItem->setEnabled(m_dictionary.canUndo());
    RedoItem->setEnabled(m_dictionary.canRedo());
    ListMenu->popup(ListBox1->viewport()->mapToGlobal(pos));
}

bool TLexidoEdit::undoKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) {
        UndoClick();
        return true;
    }
    if ((key->key() == Qt::Key_Z && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) ||
        (key->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        RedoClick();
        return true;
    }
    return false;
}

void TLexidoEdit::FormCloseQuery(bool& CanClose)
{
    if (!unsavedChanges())
        return;
    const int answer =
        platform::MessageBox(m_mainWindow, QStringLiteral("File not saved. Save Changes?"),
                             QStringLiteral("Confimation"), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    switch (answer) {
    case platform::IDYES:
        // A save that was refused or failed keeps the editor open, with the
        // changes, so that nothing is lost.
        if (!SaveButtonClick())
            CanClose = false;
        break;
    case platform::IDNO:
        break;
    default:
        CanClose = false;
        break;
    }
}

void TLexidoEdit::Edit1Enter()
{
    if (Edit1->text() == QLatin1String(kFinderHint))
        Edit1->setText(QString());
}

void TLexidoEdit::Edit1Change()
{
    const QString typed = Edit1->text();
    if (typed.isEmpty())
        return;
    const QByteArray utf8 = typed.toUtf8();
    const Cp1252Conversion text = utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    // A character no lemma can hold: nothing to find.
    if (!text.ok)
        return;
    const std::ptrdiff_t found = lemmata().finderSearch(text.text);
    // -1: the list is empty; count(): the text sorts after every lemma, and
    // the selection stays where it is.
    if (found < 0 || static_cast<std::size_t>(found) >= lemmata().count())
        return;
    setSelectedIndex(static_cast<int>(found));
}

void TLexidoEdit::closeEvent(QCloseEvent* event)
{
    // A hidden editor (the program ending) closes without a question.
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    // Hides the window and ends its modal showing.
    QDialog::closeEvent(event);
}

void TLexidoEdit::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TLexidoEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusIn) {
        // Entering the box, not the window coming back to the front.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit1Enter();
    } else if (watched == this) {
        if (event->type() == QEvent::KeyPress) {
            // Escape closes the window the way its close button does, through
            // the close query, instead of dismissing the dialog outright.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                close();
                return true;
            }
            // The list and the buttons let these keys through to the window;
            // one the finder let through is not the document's.
            if (focusWidget() != Edit1 && undoKey(key))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lexido
