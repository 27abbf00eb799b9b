#pragma once
// The transaction grid's model: it stores no cell texts; every cell it is asked for is the
// conversion session's text of that transaction and column, in the grid's display formats.

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

#include "session/ConversionSession.h"

class TTransactionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TTransactionGridModel(const TConversionSession *session, QObject *parent);

    struct Column {
        QString Header;
        bool RightAlign = false;
        int Width = 0;
    };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void AddColumn(const Column &c);
    const QVector<Column> &Columns() const { return FColumns; }
    // The number of rows the grid shows.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int n);
    // The formats the cells are shown in (the "Show Dates as:" choice).
    void SetFormats(const TCellFormats &formats) { FFormats = formats; }
    const TCellFormats &Formats() const { return FFormats; }
    // Makes the views fetch every cell again.
    void Repaint();

private:
    const TConversionSession *FSession;
    TCellFormats FFormats;
    QVector<Column> FColumns;
    int FRowCount = 0;
};
