/*
 * Presents the dictionary's Lemma list to Qt views without copying it, converting each row from
 * Windows-1252 to UTF-16 only when a view asks for it. The model registers as the dictionary's
 * observer for its lifetime and turns each announced change into Qt's notifications. Every "about
 * to" call opens a begin step that the matching completed call closes, so the dictionary must call
 * them in pairs.
 */
#include "editor/lemmalistmodel.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "base/localetext.h"
#include "base/textcodec.h"

namespace lexido {

LemmaListModel::LemmaListModel(Dictionary& dictionary, QObject* parent)
    : QAbstractListModel(parent), m_dictionary(dictionary), m_lemmata(dictionary.lemmata())
{
    m_dictionary.addObserver(this);
}

LemmaListModel::~LemmaListModel()
{
    m_dictionary.removeObserver(this);
}

int LemmaListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Qt rows are int, so a larger count is clamped: 3,000,000,000 lemmata show as 2,147,483,647
    // rows.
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
        // Zero gives no size hint, so the delegate's own height applies.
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
    // Converts on every call; nothing is cached between paints.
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

void LemmaListModel::lemmaAboutToBeInserted(std::size_t index)
{
    const int row = static_cast<int>(index);
    beginInsertRows(QModelIndex(), row, row);
}

void LemmaListModel::lemmaInserted(std::size_t)
{
    endInsertRows();
}

void LemmaListModel::lemmaAboutToBeRemoved(std::size_t index)
{
    const int row = static_cast<int>(index);
    beginRemoveRows(QModelIndex(), row, row);
}

void LemmaListModel::lemmaRemoved(std::size_t)
{
    endRemoveRows();
}

void LemmaListModel::lemmataAboutToBeReplaced()
{
    beginResetModel();
}

void LemmaListModel::lemmataReplaced()
{
    endResetModel();
}

} // namespace lexido
