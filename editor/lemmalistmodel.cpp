#include "editor/lemmalistmodel.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "base/cp1252.h"
#include "base/localetext.h"
#include "editor/lemmalist.h"

namespace lexido {

LemmaListModel::LemmaListModel(LemmaList& lemmata, QObject* parent) : QAbstractListModel(parent), m_lemmata(lemmata)
{
}

int LemmaListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(std::min<std::size_t>(m_lemmata.count(), INT_MAX));
}

QVariant LemmaListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_lemmata.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return displayText(static_cast<std::size_t>(index.row()));
    case Qt::SizeHintRole:
        if (m_rowHeight > 0)
            return QSize(1, m_rowHeight);
        break;
    default:
        break;
    }
    return {};
}

QString LemmaListModel::displayText(std::size_t row) const
{
    return QString::fromStdU16String(cp1252ToUtf16(m_lemmata.get(row)));
}

void LemmaListModel::setRowHeight(int height)
{
    if (height == m_rowHeight)
        return;
    // The views cache the row size; a layout change makes them ask again.
    emit layoutAboutToBeChanged();
    m_rowHeight = height;
    emit layoutChanged();
}

std::size_t LemmaListModel::add(std::string_view lemma)
{
    if (m_lemmata.count() >= m_lemmata.capacity())
        throw LemmaCapacityError();
    // The row the list will give the lemma: after every lemma that does not
    // sort after it, found by the same comparison the list uses.
    std::size_t low = 0;
    std::size_t high = m_lemmata.count();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (AnsiCompareText(lemma, m_lemmata.get(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    const int row = static_cast<int>(low);
    beginInsertRows(QModelIndex(), row, row);
    const std::size_t placed = m_lemmata.add(lemma);
    endInsertRows();
    if (placed != low) {
        // Cannot happen while both searches use one comparison; keep the
        // views right all the same.
        beginResetModel();
        endResetModel();
    }
    return placed;
}

void LemmaListModel::remove(std::size_t row)
{
    if (row >= m_lemmata.count())
        throw std::out_of_range("LemmaListModel::remove: no such row");
    const int r = static_cast<int>(row);
    beginRemoveRows(QModelIndex(), r, r);
    m_lemmata.remove(row);
    endRemoveRows();
}

void LemmaListModel::listReplaced()
{
    beginResetModel();
    endResetModel();
}

} // namespace lexido
