// The Qt model over the dictionary document: rows read from the Lemma list on
// demand, insertions and removals announced row by row, replacement as a
// reset.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSize>

#include <string>
#include <vector>

#include "editor/lemmalistmodel.h"
#include "operations/dictionary.h"

using namespace lexido;

namespace {

// A document holding the text as if loaded from a file.
void load(Dictionary& dictionary, const std::string& text)
{
    // Every test text uses CRLF line ends. The path is only a name the document is given and is
    // not read.
    ASSERT_TRUE(dictionary.loadText("/nowhere/WORDS.OVD", text));
}

} // namespace

// Rows come in sorted order whatever the text's order, so "ab", given last, is row 0. Each row is
// converted from Windows-1252 on reading. An index past the end or an invalid index gives an empty
// QVariant, and a valid parent has no rows.
TEST(LemmaListModel, RowsShowTheLemmataConvertedFromWindows1252)
{
    Dictionary dictionary;
    load(dictionary, "caf\xE9\r\n\x9Cuvre\r\nab\r\n");
    LemmaListModel model(dictionary);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("ab"));
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(model.data(model.index(2)).toString(), QStringLiteral("\u0153uvre"));
    EXPECT_EQ(model.displayText(1), QStringLiteral("caf\u00E9"));
    EXPECT_FALSE(model.data(model.index(3)).isValid()) << "no row past the end";
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0) << "a list has no children";
}

// Each case starts from a fresh three-lemma list. The index add returns is the row announced, with
// first and last both that row: "bananas" sorts after "banana" at row 2, and both "dates" and
// "zebra" land at the end, row 3.
TEST(LemmaListModel, AddAnnouncesTheRowAtItsSortedPlace)
{
    struct Case {
        const char* lemma;
        int row;
    };
    const Case cases[] = {
        {"aardvark", 0}, {"blue", 2}, {"dates", 3}, {"zebra", 3}, {"bananas", 2},
    };
    for (const Case& c : cases) {
        Dictionary dictionary;
        load(dictionary, "apple\r\nbanana\r\ncherry\r\n");
        LemmaListModel model(dictionary);
        QSignalSpy before(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy after(&model, &QAbstractItemModel::rowsInserted);
        EXPECT_EQ(dictionary.add(c.lemma).index, static_cast<std::size_t>(c.row)) << c.lemma;
        ASSERT_EQ(before.count(), 1) << c.lemma;
        ASSERT_EQ(after.count(), 1) << c.lemma;
        // Arguments 1 and 2 of rowsInserted are the first and last row.
        EXPECT_EQ(after.at(0).at(1).toInt(), c.row) << c.lemma;
        EXPECT_EQ(after.at(0).at(2).toInt(), c.row) << c.lemma;
        EXPECT_EQ(model.rowCount(), 4);
        EXPECT_EQ(model.data(model.index(c.row)).toString(), QString::fromLatin1(c.lemma));
    }
}

// The constructor argument caps the list at three lemmata, so adding a fourth is refused as Full.
// Duplicates are found regardless of case, and removing past the end is refused, so none of these
// edits may announce a row.
TEST(LemmaListModel, RefusedEditsAnnounceNothing)
{
    Dictionary dictionary(3);
    load(dictionary, "apple\r\nbanana\r\ncherry\r\n");
    LemmaListModel model(dictionary);
    QSignalSpy inserting(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    EXPECT_EQ(dictionary.add("Banana").status, EditStatus::Duplicate);
    EXPECT_EQ(dictionary.add("date").status, EditStatus::Full);
    EXPECT_EQ(dictionary.modify(0, "CHERRY").status, EditStatus::Duplicate);
    EXPECT_EQ(dictionary.remove(3).status, EditStatus::NoSuchLemma);
    EXPECT_EQ(inserting.count(), 0);
    EXPECT_EQ(removing.count(), 0);
    EXPECT_EQ(model.rowCount(), 3);
}

// Removing announces its one row. Modifying is announced as a removal at the old row followed by
// an insertion at the new sorted row: "zebra" leaves row 0 and lands at row 1, after cherry.
TEST(LemmaListModel, RemoveAndModifyAnnounceTheirRows)
{
    Dictionary dictionary;
    load(dictionary, "apple\r\nbanana\r\ncherry\r\n");
    LemmaListModel model(dictionary);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(dictionary.remove(1));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(dictionary.lemmata().text(), "apple\r\ncherry\r\n");

    ASSERT_TRUE(dictionary.modify(0, "zebra"));
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(1).at(1).toInt(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("zebra"));
}

// Loading new text into the same document is announced as one model reset, not row by row.
TEST(LemmaListModel, ReplacingTheListResetsTheViews)
{
    Dictionary dictionary;
    load(dictionary, "apple\r\n");
    LemmaListModel model(dictionary);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    load(dictionary, "x\r\ny\r\n");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("y"));
}

// Until a height is set, the size hint stays empty so the delegate's own size applies; afterwards
// every row reports the set height.
TEST(LemmaListModel, EveryRowAsksForTheSetHeight)
{
    Dictionary dictionary;
    load(dictionary, "a\r\nb\r\n");
    LemmaListModel model(dictionary);
    EXPECT_FALSE(model.data(model.index(0), Qt::SizeHintRole).isValid()) << "no height set: the delegate's own";
    model.setRowHeight(13);
    EXPECT_EQ(model.data(model.index(1), Qt::SizeHintRole).toSize().height(), 13);
}
