/*
 * Sets up and checks a main window over a temporary dictionary folder, with dialogs recorded by a
 * script. SetUp saves the current folder, message sink, dictionary folder and command line before
 * replacing them, and TearDown puts them back. makeForm must run before any helper that reads
 * m_form or m_edit. Helpers write packed dictionaries, read lemmata back from files or the editor,
 * and drive the file list by a real click or by setting a selection without loading.
 */
#include "shellfixture.h"

#include <QApplication>
#include <QtTest/QTest>

#include "base/fileio.h"
#include "codec/packedfile.h"
#include "editor/lexidoedit.h"
#include "shell/controls.h"
#include "shell/globals.h"

namespace lexido::test {

void ShellTest::SetUp()
{
    // Fills m_previousFolder with the current folder so that TearDown can restore it.
    currentFolder(m_previousFolder);
    m_script = std::make_unique<platform::DialogScript>();
    m_previousSink = setMessageSink([](const std::string& text) { platform::ShowMessage(QString::fromUtf8(text)); });
    setDictionaryFolderForTesting(folder());
    // A command line of only the program name, so no file is named at start.
    setCommandLine({"Lexido"});
}

void ShellTest::TearDown()
{
    // The form goes first, while the script and sink are still in place, so dialogs raised while
    // it is destroyed are still recorded; m_edit came from the form and is cleared with it.
    m_form.reset();
    m_edit = nullptr;
    setMessageSink(m_previousSink);
    setDictionaryFolderForTesting({});
    setCommandLine({});
    m_script.reset();
    setCurrentFolder(m_previousFolder);
    // Pops every override cursor still pushed, so a busy cursor left by one test does not carry
    // into the next.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void ShellTest::makeForm()
{
    m_form = std::make_unique<TForm1>();
    m_edit = m_form->lexidoEdit();
    m_form->show();
}

void ShellTest::writeDictionary(const std::string& name, const std::vector<std::string>& lemmata)
{
    std::string text;
    // Each lemma ends in CRLF: {"one", "two"} packs "one\r\ntwo\r\n".
    for (const std::string& lemma : lemmata)
        text += lemma + "\r\n";
    ASSERT_TRUE(packTextFile(file(name), text));
}

std::vector<std::string> ShellTest::lemmataOfFile(const std::string& name)
{
    std::vector<char> buffer(kDecodeBufferSize);
    // On a failed decode the result is the single entry "<unreadable>", which no expected list
    // matches.
    if (!UnpackTextFile(file(name), buffer.data(), buffer.size()))
        return {"<unreadable>"};
    LemmaList list;
    list.setText(buffer.data());
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.count(); ++i)
        out.emplace_back(list.get(i));
    return out;
}

std::vector<std::string> ShellTest::lemmata() const
{
    std::vector<std::string> out;
    const LemmaList& list = m_edit->lemmata();
    for (std::size_t i = 0; i < list.count(); ++i)
        out.emplace_back(list.get(i));
    return out;
}

QStringList ShellTest::listed() const
{
    QStringList names;
    for (int i = 0; i < m_form->FileListBox1->itemCount(); ++i)
        names << m_form->FileListBox1->displayName(i);
    return names;
}

int ShellTest::indexOf(const QString& name) const
{
    // Gives -1 when the name is not listed.
    return static_cast<int>(listed().indexOf(name));
}

void ShellTest::clickEntry(const QString& name)
{
    TFileListBox* list = m_form->FileListBox1;
    const int row = indexOf(name);
    ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
    const QRect rect = list->visualItemRect(list->item(row));
    // Clicks the centre of the row on the viewport, so the list's own mouse handling runs as for
    // the user.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void ShellTest::selectWithoutLoading(const QString& name)
{
    const int row = indexOf(name);
    ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
    // Only moves the selection; nothing is clicked.
    m_form->FileListBox1->setItemIndex(row);
}

std::vector<platform::ShownDialog> ShellTest::shown(platform::ShownDialog::Kind kind) const
{
    std::vector<platform::ShownDialog> out;
    // Keeps the script's recording order.
    for (const platform::ShownDialog& dialog : m_script->shown())
        if (dialog.kind == kind)
            out.push_back(dialog);
    return out;
}

QStringList ShellTest::messages() const
{
    QStringList texts;
    for (const platform::ShownDialog& dialog : shown(platform::ShownDialog::Kind::Message))
        texts << dialog.text;
    return texts;
}

} // namespace lexido::test
