/*
 * Reads an OLE2 compound file held in memory and hands out the streams directly under its root
 * storage. open() must succeed before any other call: it copies the bytes, checks the header,
 * builds the sector allocation table from the header list and the DIFAT chain, decodes the
 * 128-byte directory entries, and loads the mini allocation table and mini stream. readChain() is
 * the one path for turning a start sector and a size into bytes, for both regular and mini
 * sectors. The lookups walk the root's sibling tree in dir_ and read a stream through readChain().
 */
#include "platform/OleCompoundFile.h"

#include <QSet>
#include <cstring>
#include <vector>

namespace rtl {

namespace {

// Both markers end a chain; a sibling or child of kNoStream means none, and sector numbers at or
// above kMaxRegSect are not regular sectors.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kMaxRegSect = 0xFFFFFFFA;

// Little-endian reads with no bounds check: each caller keeps off + 4 (or + 2) within the array.
quint32 le32(const QByteArray &d, qint64 off)
{
    const auto *p = reinterpret_cast<const unsigned char *>(d.constData()) + off;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &d, qint64 off)
{
    const auto *p = reinterpret_cast<const unsigned char *>(d.constData()) + off;
    return quint16(p[0] | p[1] << 8);
}

// Returns false so a caller can fail in one statement; the message is kept only when error is
// given.
bool fail(QString *error, const char *text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

} // namespace

bool OleCompoundFile::HasSignature(const QByteArray &data)
{
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return data.size() >= 8 && std::memcmp(data.constData(), sig, 8) == 0;
}

bool OleCompoundFile::open(const QByteArray &data, QString *error)
{
    // Every table is cleared first, so a failed or repeated open never keeps entries from an
    // earlier file.
    data_ = data;
    fat_.clear();
    miniFat_.clear();
    dir_.clear();
    miniStream_.clear();
    if (!HasSignature(data_) || data_.size() < 512)
        return fail(error, "not a compound file");
    if (le16(data_, 0x1C) != 0xFFFE)
        return fail(error, "bad byte order mark in compound file");
    const quint16 shift = le16(data_, 0x1E);
    const quint16 miniShift = le16(data_, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return fail(error, "unsupported sector size");
    sectorSize_ = 1u << shift;
    miniSectorSize_ = 1u << miniShift;
    miniCutoff_ = le32(data_, 0x38);
    if (miniCutoff_ != 4096)
        return fail(error, "unsupported mini stream cutoff");
    // The header takes one sector-sized block, so sector s starts at (s + 1) * sectorSize_; a
    // 2560-byte file with 512-byte sectors has (2560 - 512) / 512 = 4 sectors.
    if (quint64(data_.size()) < sectorSize_)
        return fail(error, "truncated compound file");
    sectorCount_ = quint32((quint64(data_.size()) - sectorSize_) / sectorSize_);

    const quint32 fatSectors = le32(data_, 0x2C);
    const quint32 dirStart = le32(data_, 0x30);
    const quint32 miniFatStart = le32(data_, 0x3C);
    const quint32 miniFatSectors = le32(data_, 0x40);
    quint32 difatSector = le32(data_, 0x44);
    const quint32 difatSectors = le32(data_, 0x48);
    if (fatSectors == 0 || fatSectors > sectorCount_ || difatSectors > sectorCount_ || miniFatSectors > sectorCount_)
        return fail(error, "bad allocation table size");

    // The list of FAT sectors: 109 in the header, the rest in the DIFAT chain.
    QVector<quint32> fatList;
    for (int i = 0; i < 109 && quint32(fatList.size()) < fatSectors; ++i)
        fatList.append(le32(data_, 0x4C + 4 * i));
    const quint32 perSector = sectorSize_ / 4;
    QSet<quint32> seenDifat;
    // Each DIFAT sector holds perSector - 1 FAT sector numbers and, in its last slot, the next
    // DIFAT sector; with 512-byte sectors that is 127 numbers, and a sector seen twice means a
    // loop.
    while (quint32(fatList.size()) < fatSectors) {
        if (difatSector >= sectorCount_ || seenDifat.contains(difatSector))
            return fail(error, "damaged allocation table list");
        seenDifat.insert(difatSector);
        const qint64 off = qint64(difatSector + 1) * sectorSize_;
        for (quint32 i = 0; i + 1 < perSector && quint32(fatList.size()) < fatSectors; ++i)
            fatList.append(le32(data_, off + 4 * i));
        difatSector = le32(data_, off + 4 * (perSector - 1));
    }
    // Each FAT sector gives perSector entries, 128 with 512-byte sectors, indexed by sector
    // number.
    fat_.reserve(int(fatSectors * perSector));
    for (quint32 s : fatList) {
        if (s >= sectorCount_)
            return fail(error, "allocation table outside the file");
        const qint64 off = qint64(s + 1) * sectorSize_;
        for (quint32 i = 0; i < perSector; ++i)
            fat_.append(le32(data_, off + 4 * i));
    }

    // Directory.
    QByteArray dirBytes;
    // The directory has no stored size, so the whole file is the upper bound and readChain accepts
    // the chain ending early.
    if (!readChain(dirStart, quint64(sectorCount_) * sectorSize_, false, dirBytes, error))
        return false;
    const int entries = int(dirBytes.size() / 128);
    if (entries < 1)
        return fail(error, "empty directory");
    for (int i = 0; i < entries; ++i) {
        const qint64 off = qint64(i) * 128;
        Entry e;
        // The stored length counts bytes including a terminating null, capped at 64; 18 bytes give
        // 18 / 2 - 1 = 8 characters.
        const int nameBytes = std::min<int>(le16(dirBytes, off + 0x40), 64);
        const int chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
        for (int c = 0; c < chars; ++c)
            e.name += QChar(le16(dirBytes, off + 2 * c));
        e.type = static_cast<unsigned char>(dirBytes.at(off + 0x42));
        e.left = le32(dirBytes, off + 0x44);
        e.right = le32(dirBytes, off + 0x48);
        e.child = le32(dirBytes, off + 0x4C);
        e.start = le32(dirBytes, off + 0x74);
        e.size = quint64(le32(dirBytes, off + 0x78));
        // Only 4096-byte-sector files take the high 32 bits of the size.
        if (shift == 12)
            e.size |= quint64(le32(dirBytes, off + 0x7C)) << 32;
        dir_.append(e);
    }
    if (dir_[0].type != 5)
        return fail(error, "no root entry");

    // Mini FAT and mini stream (only when some stream needs them).
    if (miniFatSectors > 0 && miniFatStart < kMaxRegSect) {
        QByteArray mf;
        if (!readChain(miniFatStart, quint64(miniFatSectors) * sectorSize_, false, mf, error))
            return false;
        miniFat_.reserve(int(mf.size() / 4));
        for (qint64 i = 0; i + 4 <= mf.size(); i += 4)
            miniFat_.append(le32(mf, i));
        const Entry &root = dir_[0];
        if (root.size > quint64(data_.size()))
            return fail(error, "mini stream larger than the file");
        if (root.size > 0 && !readChain(root.start, root.size, false, miniStream_, error))
            return false;
    }
    return true;
}

bool OleCompoundFile::readChain(quint32 start, quint64 size, bool mini, QByteArray &out, QString *error) const
{
    out.clear();
    const QVector<quint32> &table = mini ? miniFat_ : fat_;
    const quint32 unit = mini ? miniSectorSize_ : sectorSize_;
    const QByteArray &src = mini ? miniStream_ : data_;
    // Regular sectors are offset past the header block; mini sectors are counted from the start of
    // the mini stream.
    const quint64 base = mini ? 0 : sectorSize_;
    const quint64 available = mini ? quint64(miniStream_.size()) / unit : sectorCount_;
    if (size == 0)
        return true;
    if (size > quint64(src.size()))
        return fail(error, "stream larger than its container");
    out.reserve(int(size));
    quint32 s = start;
    // Each sector may be visited once, which turns a looping chain into a failure instead of an
    // endless read.
    std::vector<bool> visited(size_t(available), false);
    while (quint64(out.size()) < size) {
        if (s == kEndOfChain || s == kFreeSect)
            break;
        if (s >= available || s >= quint32(table.size()))
            return fail(error, "sector chain leaves the file");
        if (visited[s])
            return fail(error, "sector chain loops");
        visited[s] = true;
        const quint64 off = base + quint64(s) * unit;
        if (off + unit > quint64(src.size()))
            return fail(error, "truncated compound file");
        // The last sector contributes only what is still needed: size 1000 with 512-byte sectors
        // takes 512, then 488.
        const quint64 take = std::min<quint64>(unit, size - quint64(out.size()));
        out.append(src.constData() + off, qsizetype(take));
        s = table[int(s)];
    }
    if (quint64(out.size()) < size) {
        // Directory chains are read with an upper bound: a short chain is their real end.
        if (!mini && size == quint64(sectorCount_) * sectorSize_ && !out.isEmpty())
            return true;
        return fail(error, "stream shorter than its size");
    }
    return true;
}

const OleCompoundFile::Entry *OleCompoundFile::findRoot(const QString &name) const
{
    if (dir_.isEmpty())
        return nullptr;
    // Walk the root's children tree (left/right siblings), guarding against cycles.
    QVector<quint32> stack;
    QSet<quint32> seen;
    // Iterative walk from the root's child over left and right siblings; children of storages are
    // never entered, so only entries directly under the root are reached.
    stack.append(dir_[0].child);
    while (!stack.isEmpty()) {
        const quint32 i = stack.takeLast();
        if (i == kNoStream || i >= quint32(dir_.size()) || seen.contains(i))
            continue;
        seen.insert(i);
        const Entry &e = dir_[int(i)];
        // Only stream entries match, but a storage's siblings are still walked.
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
        stack.append(e.left);
        stack.append(e.right);
    }
    return nullptr;
}

QStringList OleCompoundFile::rootStreamNames() const
{
    QStringList names;
    if (dir_.isEmpty())
        return names;
    // Every entry reachable in the root's sibling tree is listed, whatever its type, in walk
    // order.
    QVector<quint32> stack{dir_[0].child};
    QSet<quint32> seen;
    while (!stack.isEmpty()) {
        const quint32 i = stack.takeLast();
        if (i == kNoStream || i >= quint32(dir_.size()) || seen.contains(i))
            continue;
        seen.insert(i);
        const Entry &e = dir_[int(i)];
        names.append(e.name);
        stack.append(e.left);
        stack.append(e.right);
    }
    return names;
}

bool OleCompoundFile::hasRootStream(const QString &name) const { return findRoot(name) != nullptr; }

bool OleCompoundFile::readRootStream(const QString &name, QByteArray &out, qint64 maxBytes, QString *error) const
{
    const Entry *e = findRoot(name);
    if (!e)
        return fail(error, "stream not found");
    if (e->size > quint64(maxBytes))
        return fail(error, "stream too large");
    // Streams under the cutoff of 4096 bytes sit in the mini stream in 64-byte units: a 100-byte
    // stream takes one full mini sector and 36 bytes of the next.
    const bool mini = e->size < miniCutoff_;
    if (mini && miniStream_.isEmpty() && e->size > 0)
        return fail(error, "missing mini stream");
    return readChain(e->start, e->size, mini, out, error);
}

} // namespace rtl
