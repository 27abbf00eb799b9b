/*
 * Presents the conversion session's transactions as a flat table for a Qt view. The model keeps
 * only the column descriptions, the row count and the display formats, and answers each display
 * request by asking the session for that cell's text. Columns are appended one at a time with
 * insert notifications, the row count changes through a full reset, and Repaint tells views that
 * every cell and header may have changed without changing the table's shape.
 */
#include "app/TransactionGridModel.h"

TTransactionGridModel::TTransactionGridModel(const TConversionSession *session, QObject *parent)
    : QAbstractTableModel(parent), FSession(session)
{
}

// A valid parent would be a cell; cells have no children in a flat table.
int TTransactionGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRowCount; }

int TTransactionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TTransactionGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The session receives the column, the row and the current formats, and produces the text.
    if (role == Qt::DisplayRole)
        return FSession->CellText(index.column(), index.row(), FFormats);
    // The column is checked because the alignment comes from FColumns.
    if (role == Qt::TextAlignmentRole && index.column() < FColumns.size())
        return int((FColumns.at(index.column()).RightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

QVariant TTransactionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return FColumns.at(section).Header;
    if (role == Qt::TextAlignmentRole)
        return int((FColumns.at(section).RightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

void TTransactionGridModel::AddColumn(const Column &c)
{
    // Appends at the end: with 3 columns, the first and last new index are both 3.
    beginInsertColumns(QModelIndex(), int(FColumns.size()), int(FColumns.size()));
    FColumns.append(c);
    endInsertColumns();
}

void TTransactionGridModel::SetRowCount(int n)
{
    beginResetModel();
    // A negative count is clamped to 0; the reset makes views drop their rows and fetch everything
    // again.
    FRowCount = n < 0 ? 0 : n;
    endResetModel();
}

void TTransactionGridModel::Repaint()
{
    // The changed area spans the whole table, e.g. 10 rows by 4 columns gives (0,0) to (9,3); an
    // empty table has no valid corner index.
    if (FRowCount > 0 && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, int(FColumns.size()) - 1));
    emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
}
