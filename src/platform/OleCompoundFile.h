#pragma once
// A read-only reader of OLE2 compound files (the container of legacy workbooks).
// The whole file is held in memory; every sector number, chain and size is checked, chains
// that loop or leave the file fail, and streams are capped at a given size.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace rtl {

class OleCompoundFile {
public:
    // Parses the header, the sector allocation tables and the directory. False for anything
    // that is not a well-formed compound file (error in *error).
    bool open(const QByteArray &data, QString *error = nullptr);

    static bool HasSignature(const QByteArray &data);

    // Names of the streams directly under the root storage.
    QStringList rootStreamNames() const;
    bool hasRootStream(const QString &name) const;  // case-insensitive

    // Reads a stream under the root storage by name (case-insensitive). False when it is
    // missing, damaged or larger than maxBytes.
    bool readRootStream(const QString &name, QByteArray &out, qint64 maxBytes, QString *error = nullptr) const;

private:
    struct Entry {
        QString name;
        int type = 0;         // 1 storage, 2 stream, 5 root
        quint32 left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
        quint32 start = 0;
        quint64 size = 0;
    };

    bool readChain(quint32 start, quint64 size, bool mini, QByteArray &out, QString *error) const;
    const Entry *findRoot(const QString &name) const;

    QByteArray data_;
    quint32 sectorSize_ = 512;
    quint32 miniSectorSize_ = 64;
    quint32 miniCutoff_ = 4096;
    quint32 sectorCount_ = 0;
    QVector<quint32> fat_;
    QVector<quint32> miniFat_;
    QVector<Entry> dir_;
    QByteArray miniStream_;
};

} // namespace rtl
