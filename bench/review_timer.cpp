// The review of new words as a whole process, for bench/review.sh to time
// beside `lexido-cli new-words` on the same dictionary and text: the main
// window over the dictionary's folder loads the dictionary, the review reads
// the text, and the process ends as soon as the dialog has painted its list.
//
// Usage: lexido_review_timer DICT_FILE SOURCE
// Prints the number of rows the list shows (all words, the ignored ones
// included), so that the script can check them against new-words.
//
// The dialogs before the list (the source chooser, the proper-noun question)
// are answered in advance through the dialog seam, as the window tests do.

#include <QApplication>
#include <QFileInfo>
#include <QListView>

#include <clocale>
#include <cstdio>
#include <string>

#include "base/messages.h"
#include "editor/lexidoedit.h"
#include "platform/dialogs.h"
#include "platform/windowlook.h"
#include "shell/controls.h"
#include "shell/form1.h"
#include "shell/globals.h"
#include "shell/reviewdialog.h"

int main(int argc, char** argv)
{
    using namespace lexido;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DICT_FILE SOURCE\n", argv[0]);
        return 2;
    }
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    // The window lists the dictionary's folder, named in full.
    const QFileInfo dictionary(QString::fromLocal8Bit(argv[1]));
    const std::string folder = dictionary.absolutePath().toStdString() + "/";
    const QString name = dictionary.fileName();
    QApplication::setFont(platform::windowFont());
    setMessageSink([](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    setDictionaryFolderForTesting(folder);

    platform::DialogScript script;
    script.answerOpen(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    script.answerBox(platform::IDNO); // proper nouns are kept

    int rows = -1;
    setReviewAnswerForTesting([&](ReviewDialog& dialog) {
        // The list as the user first sees it, painted.
        dialog.repaint();
        rows = dialog.model().rowCount();
    });

    TForm1 form(nullptr, TLexidoEdit::Controls::OnFirstShow);
    form.show();
    const int entry = [&] {
        for (int i = 0; i < form.FileListBox1->itemCount(); ++i)
            if (form.FileListBox1->displayName(i) == name)
                return i;
        return -1;
    }();
    if (entry < 0) {
        std::fprintf(stderr, "%s: %s is not listed\n", argv[0], argv[1]);
        return 1;
    }
    form.FileListBox1->setItemIndex(entry);
    form.FileListBox1Click();
    form.ReviewNewWordsClick();
    if (rows < 0) {
        std::fprintf(stderr, "%s: no review was shown (%s)\n", argv[0], qPrintable(form.panelText(0)));
        return 1;
    }
    std::printf("%d\n", rows);
    return 0;
}
