// The Qt model over the Lemma list: rows read from the list on demand,
// insertions and removals announced row by row, replacement as a reset.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSize>

#include <string>
#include <vector>

#include "editor/lemmalist.h"
#include "editor/lemmalistmodel.h"

using namespace lexido;

namespace {

LemmaList listOf(const std::string& text)
{
    LemmaList list;
    list.setText(text);
    return list;
}

} // namespace

TEST(LemmaListModel, RowsShowTheLemmataConvertedFromWindows1252)
{
    LemmaList list = listOf("caf\xE9\r\n\x9Cuvre\r\nab\r\n");
    LemmaListModel model(list);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("ab"));
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(model.data(model.index(2)).toString(), QStringLiteral("\u0153uvre"));
    EXPECT_EQ(model.displayText(1), QStringLiteral("caf\u00E9"));
    EXPECT_FALSE(model.data(model.index(3)).isValid()) << "no row past the end";
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0) << "a list has no children";
}

TEST(LemmaListModel, RowsFollowChangesOfTheListWithoutCopies)
{
    LemmaList list = listOf("a\r\n");
    LemmaListModel model(list);
    list.setText("x\r\ny\r\n");
    model.listReplaced();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("y"));
}

TEST(LemmaListModel, AddAnnouncesTheRowAtItsSortedPlace)
{
    struct Case {
        const char* lemma;
        int row;
    };
    const Case cases[] = {
        {"aardvark", 0}, {"Banana", 2}, {"blue", 2}, {"cherry", 3}, {"zebra", 3}, {"banana", 2},
    };
    for (const Case& c : cases) {
        LemmaList list = listOf("apple\r\nbanana\r\ncherry\r\n");
        LemmaListModel model(list);
        QSignalSpy before(&model, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy after(&model, &QAbstractItemModel::rowsInserted);
        EXPECT_EQ(model.add(c.lemma), static_cast<std::size_t>(c.row)) << c.lemma;
        ASSERT_EQ(before.count(), 1) << c.lemma;
        ASSERT_EQ(after.count(), 1) << c.lemma;
        EXPECT_EQ(after.at(0).at(1).toInt(), c.row) << c.lemma;
        EXPECT_EQ(after.at(0).at(2).toInt(), c.row) << c.lemma;
        EXPECT_EQ(model.rowCount(), 4);
        EXPECT_EQ(model.data(model.index(c.row)).toString(), QString::fromLatin1(c.lemma));
    }
}

TEST(LemmaListModel, RemoveAnnouncesTheRow)
{
    LemmaList list = listOf("apple\r\nbanana\r\ncherry\r\n");
    LemmaListModel model(list);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.remove(1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 1);
    EXPECT_EQ(list.text(), "apple\r\ncherry\r\n");
    EXPECT_THROW(model.remove(2), std::out_of_range);
    EXPECT_EQ(removed.count(), 1) << "a missing row is refused before anything is announced";
}

TEST(LemmaListModel, ReplacingTheListResetsTheViews)
{
    LemmaList list = listOf("apple\r\n");
    LemmaListModel model(list);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    list.clear();
    model.listReplaced();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(LemmaListModel, FullListRefusesAddWithNothingAnnounced)
{
    LemmaList list(2);
    list.setText("a\r\nb\r\n");
    LemmaListModel model(list);
    QSignalSpy inserting(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    EXPECT_THROW(model.add("c"), LemmaCapacityError);
    EXPECT_EQ(inserting.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(LemmaListModel, EveryRowAsksForTheSetHeight)
{
    LemmaList list = listOf("a\r\nb\r\n");
    LemmaListModel model(list);
    EXPECT_FALSE(model.data(model.index(0), Qt::SizeHintRole).isValid()) << "no height set: the delegate's own";
    model.setRowHeight(13);
    EXPECT_EQ(model.data(model.index(1), Qt::SizeHintRole).toSize().height(), 13);
}
