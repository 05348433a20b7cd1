#pragma once

// A main window over a fresh dictionary folder, with every dialog answered
// in advance and recorded, and the core's messages shown as plain boxes.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/dialogs.h"
#include "shell/form1.h"
#include "testsupport.h"

namespace lexido {
class TLexidoEdit;
}

namespace lexido::test {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the main window (FormCreate lists the folder) and the editor,
    // then shows the main window (FormShow).
    void makeForm();

    std::string folder() const { return m_dir.path() + "/"; }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    // A dictionary holding these lemmata, in this order.
    void writeDictionary(const std::string& name, const std::vector<std::string>& lemmata);
    std::vector<std::string> lemmataOfFile(const std::string& name);
    // The editor's lemmata in list order.
    std::vector<std::string> lemmata() const;

    // The entries of the file list as the user reads them.
    QStringList listed() const;
    int indexOf(const QString& name) const;
    // A mouse click on the entry, as the user makes it.
    void clickEntry(const QString& name);
    // Selects the entry without loading it (as code sets a selection).
    void selectWithoutLoading(const QString& name);

    // What the dialogs showed, of one kind.
    std::vector<platform::ShownDialog> shown(platform::ShownDialog::Kind kind) const;
    QStringList messages() const; // the plain message boxes' texts

    TempDir m_dir;
    std::unique_ptr<platform::DialogScript> m_script;
    std::unique_ptr<TForm1> m_form;
    TLexidoEdit* m_edit = nullptr;

private:
    MessageSink m_previousSink;
    std::string m_previousFolder;
};

} // namespace lexido::test
