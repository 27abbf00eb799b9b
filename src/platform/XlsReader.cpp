// Legacy workbooks: BIFF8 (Excel 97 to 2003) and BIFF5/7 (Excel 5 and 95) records inside
// an OLE2 compound file.

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/OleCompoundFile.h"
#include "platform/Spreadsheet.h"
#include "platform/SpreadsheetCells.h"

namespace rtl::sheetio {

namespace {

// Record type numbers compared against the 16-bit type field of each record header; the parsers
// below act only on these types and skip every other record.
enum : quint16 {
    rFORMULA = 0x0006,
    rEOF = 0x000A,
    rDATEMODE = 0x0022,
    rFILEPASS = 0x002F,
    rCONTINUE = 0x003C,
    rWINDOW1 = 0x003D,
    rCODEPAGE = 0x0042,
    rBOUNDSHEET = 0x0085,
    rMULRK = 0x00BD,
    rRSTRING = 0x00D6,
    rXF = 0x00E0,
    rSST = 0x00FC,
    rLABELSST = 0x00FD,
    rNUMBER = 0x0203,
    rLABEL = 0x0204,
    rBOOLERR = 0x0205,
    rSTRING = 0x0207,
    rRK = 0x027E,
    rFORMAT = 0x041E,
    rBOF = 0x0809,
};

// Reads a little-endian 16-bit value from two bytes. The bytes are taken as unsigned so that a
// byte of 0x80 or more does not sign-extend into the result. The caller must already have checked
// that both bytes lie inside the record.
inline quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint16(b[0] | b[1] << 8);
}

inline quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// Rebuilds an IEEE double from eight little-endian bytes, assembling from byte 7 down to byte 0 so
// the result does not depend on the host byte order. The bits are then copied with memcpy rather
// than through a pointer cast.
inline double f64(const char *p)
{
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(p[i]);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Decodes a 32-bit RK value. With bit 1 set, the upper 30 bits are a signed integer, taken by
// arithmetic shift; otherwise they are the top 30 bits of a double whose low 32 bits are zero. Bit
// 0 then divides by 100. Example: 402 has bit 1 set and bit 0 clear, giving 402 >> 2 = 100; 403
// gives 100 / 100 = 1.0.
double decodeRk(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    if (rk & 1)
        v /= 100.0;
    return v;
}

// A record with its CONTINUE records appended; `breaks` are the offsets where each
// CONTINUE's data starts (strings that cross them restart with an options byte).
struct Record {
    quint16 type = 0;
    QByteArray data;
    // The offsets are ascending, since each is the data size just before a CONTINUE is appended;
    // readUnicode relies on this order for its binary searches.
    QVector<int> breaks;
};

// Walks records one at a time from a start offset in the workbook stream. It holds a reference to
// the stream, so the stream must outlive the reader; pos_ always points at the next record header.
class RecordReader {
public:
    RecordReader(const QByteArray &stream, qint64 pos) : s_(stream), pos_(pos) {}

    // False at the end of the stream or on a record that runs past it (damaged).
    bool next(Record &r, bool &damaged)
    {
        // Cleared on every call, so a false return leaves an empty record, and damaged tells a
        // clean end (false) from a cut-off record (true).
        damaged = false;
        r.data.clear();
        r.breaks.clear();
        if (pos_ + 4 > s_.size())
            return false;
        r.type = u16(s_.constData() + pos_);
        const quint16 len = u16(s_.constData() + pos_ + 2);
        // The length is checked against the stream before copying. The sum is computed in qint64
        // because pos_ is qint64, so a large length cannot wrap.
        if (pos_ + 4 + len > s_.size()) {
            damaged = true;
            return false;
        }
        r.data = s_.mid(pos_ + 4, len);
        pos_ += 4 + len;
        // Every CONTINUE that follows directly is merged into this record, so callers see one
        // payload. The loop stops at the first record of another type, or when fewer than four
        // bytes remain.
        while (pos_ + 4 <= s_.size() && u16(s_.constData() + pos_) == rCONTINUE) {
            const quint16 cl = u16(s_.constData() + pos_ + 2);
            if (pos_ + 4 + cl > s_.size()) {
                damaged = true;
                return false;
            }
            // The break is the payload size before this CONTINUE's bytes are appended, that is,
            // the offset in data where they start. Example: a 100-byte record followed by a
            // 20-byte CONTINUE yields 120 bytes of data and breaks {100}.
            r.breaks.append(int(r.data.size()));
            r.data.append(s_.constData() + pos_ + 4, cl);
            pos_ += 4 + cl;
        }
        return true;
    }

private:
    const QByteArray &s_;
    qint64 pos_;
};

// The global state that parseGlobals collects; parseSheet and the string readers only read it.
struct Workbook {
    bool biff8 = true;
    // Replaced by parseGlobals according to the BOF version and then by any CODEPAGE record, so
    // this initial value is never used for decoding.
    int codePage = 1252;
    bool date1904 = false;
    QHash<int, QString> formats;  // FORMAT records
    // XF records are appended in file order, so the position in this vector is the XF index that
    // cells refer to.
    QVector<int> xfFormat;        // XF index -> format id
    QVector<QString> sst;
    struct Sheet {
        // Stream offset of the sheet's BOF record, as given by BOUNDSHEET; parseSheet checks it
        // against the stream size.
        quint32 offset;
        QString name;
    };
    QVector<Sheet> sheets;
    // Tab index from the first WINDOW1 record; ReadXlsActiveSheet falls back to 0 when it is
    // outside sheets.
    int activeTab = 0;
    bool sawWindow1 = false;
};

// Turns 8-bit text into a QString using the workbook's code page. Code pages 367 and 0 are read as
// 1252, and a code page the platform cannot decode falls back to Latin-1, so any byte sequence
// yields some text.
QString decodeBytes(const Workbook &wb, const char *p, int n)
{
    const QByteArray bytes(p, n);
    int cp = wb.codePage;
    if (cp == 367 || cp == 0)
        cp = 1252;
    if (cp == 1200) {  // BIFF8 marker; 8-bit text is then Latin-1
        return QString::fromLatin1(bytes);
    }
    if (IsCodePageAvailable(cp)) {
        // DecodeText stops at NUL; cells never legitimately hold one.
        return DecodeText(bytes, cp);
    }
    return QString::fromLatin1(bytes);
}

// BIFF8 unicode string at pos (cch 16-bit or 8-bit, options byte, optional runs and
// extended data), honouring CONTINUE breaks.
bool readUnicode(const Record &r, int &pos, QString &out, bool shortLength)
{
    const int size = int(r.data.size());
    const char *d = r.data.constData();
    int cch;
    if (shortLength) {
        if (pos + 2 > size)
            return false;
        // On a false return pos is left partly advanced; every caller treats false as a damaged
        // string and stops reading.
        cch = static_cast<unsigned char>(d[pos]);
        pos += 1;
    } else {
        if (pos + 3 > size)
            return false;
        cch = u16(d + pos);
        pos += 2;
    }
    if (pos + 1 > size)
        return false;
    // The options byte works as follows: bit 0x01 selects two-byte characters, 0x08 announces a
    // 16-bit count of formatting runs, and 0x04 a 32-bit size of extended data. Both the runs and
    // the extended data are only skipped, after the text.
    const unsigned char flags = static_cast<unsigned char>(d[pos]);
    pos += 1;
    int runs = 0;
    qint64 ext = 0;
    if (flags & 0x08) {
        if (pos + 2 > size)
            return false;
        runs = u16(d + pos);
        pos += 2;
    }
    if (flags & 0x04) {
        if (pos + 4 > size)
            return false;
        ext = u32(d + pos);
        pos += 4;
    }
    bool high = flags & 0x01;
    out.clear();
    out.reserve(cch);
    int remaining = cch;
    // The first CONTINUE break after pos (breaks are in increasing order; searched, not
    // walked, so a table of many strings over many breaks stays linear).
    int bi = int(std::upper_bound(r.breaks.begin(), r.breaks.end(), pos) - r.breaks.begin());
    while (remaining > 0) {
        while (bi < r.breaks.size() && r.breaks[bi] <= pos)
            ++bi;
        const int segEnd = bi < r.breaks.size() ? r.breaks[bi] : size;
        const int per = high ? 2 : 1;
        // Takes characters from this segment only. (segEnd − pos) / per rounds down, so a two-byte
        // character is never counted across the segment end. Example: with 5 one-byte characters
        // and 3 bytes before the break, 3 are taken here; then the options byte at the break is
        // read and the remaining 2 follow.
        const int take = std::min(remaining, (segEnd - pos) / per);
        if (take > 0) {
            if (high) {
                for (int i = 0; i < take; ++i)
                    out += QChar(u16(d + pos + 2 * i));
            } else {
                for (int i = 0; i < take; ++i)
                    out += QChar(static_cast<unsigned char>(d[pos + i]));
            }
            pos += take * per;
            remaining -= take;
        }
        if (remaining > 0) {
            // Must now stand at a CONTINUE break, which starts with a new options byte.
            const bool atBreak = std::binary_search(r.breaks.begin(), r.breaks.end(), pos);
            if (!atBreak || pos >= size)
                return false;
            // A continued string may change width at each break; only bit 0x01 of the new options
            // byte is used, and the run and extended-data bits are not read again.
            high = static_cast<unsigned char>(d[pos]) & 0x01;
            pos += 1;
            ++bi;
        }
    }
    // Computed in 64 bits because ext alone can reach 2^32 − 1; each formatting run takes four
    // bytes.
    const qint64 skip = qint64(runs) * 4 + ext;
    if (pos + skip > size)
        return false;
    pos += int(skip);
    return true;
}

// A string of a record in the workbook's version: BIFF8 unicode, BIFF5 bytes in the code page.
bool readString(const Workbook &wb, const Record &r, int pos, QString &out, bool shortLength = false)
{
    // BIFF8 strings go through readUnicode. pos is taken by value here, so the caller's offset
    // never moves.
    if (wb.biff8)
        return readUnicode(r, pos, out, shortLength);
    const int size = int(r.data.size());
    int cch;
    if (shortLength) {
        if (pos + 1 > size)
            return false;
        cch = static_cast<unsigned char>(r.data.at(pos));
        pos += 1;
    } else {
        if (pos + 2 > size)
            return false;
        cch = u16(r.data.constData() + pos);
        pos += 2;
    }
    // BIFF5 text has no options byte and no CONTINUE handling, so all cch bytes must lie within
    // the record.
    if (pos + cch > size)
        return false;
    out = decodeBytes(wb, r.data.constData() + pos, cch);
    return true;
}

// Fills wb.sst in order from an SST record: a 4-byte total count (unused), a 4-byte unique count
// at offset 4, then the strings from offset 8. LABELSST indexes therefore match positions in
// wb.sst.
bool parseSst(const Record &r, Workbook &wb, QString *error)
{
    if (r.data.size() < 8)
        return SetError(error, QStringLiteral("damaged shared string table"));
    const quint32 unique = u32(r.data.constData() + 4);
    // Each string needs at least three bytes: a count beyond that is a lie.
    const quint32 possible = quint32(r.data.size() / 3);
    // Example: a 30-byte record that claims 1,000,000 strings reads at most 10, so the reserve
    // below stays bounded by the record size.
    const quint32 count = std::min(unique, possible);
    wb.sst.reserve(int(count));
    int pos = 8;
    for (quint32 i = 0; i < count; ++i) {
        QString s;
        if (!readUnicode(r, pos, s, false))
            return SetError(error, QStringLiteral("damaged shared string table"));
        wb.sst.append(s);
    }
    return true;
}

// Reads the globals substream from offset 0 up to its EOF. Strings are decoded as their records
// arrive, so a FORMAT or BOUNDSHEET name that comes before the CODEPAGE record is decoded with the
// default code page.
bool parseGlobals(const QByteArray &stream, Workbook &wb, QString *error)
{
    RecordReader rr(stream, 0);
    Record r;
    bool damaged = false;
    if (!rr.next(r, damaged) || r.type != rBOF || r.data.size() < 4)
        return SetError(error, QStringLiteral("not a BIFF5/BIFF8 workbook"));
    // The first BOF field is the version. Only two values are accepted, and the choice decides how
    // every later string is read.
    const quint16 vers = u16(r.data.constData());
    if (vers == 0x0600)
        wb.biff8 = true;
    else if (vers == 0x0500)
        wb.biff8 = false;
    else
        return SetError(error, QStringLiteral("unsupported workbook version"));
    // This default holds until a CODEPAGE record overrides it; 1200 makes decodeBytes use Latin-1.
    wb.codePage = wb.biff8 ? 1200 : 1252;
    bool sawEof = false;
    while (rr.next(r, damaged)) {
        const char *d = r.data.constData();
        const int n = int(r.data.size());
        switch (r.type) {
        case rFILEPASS:
            return SetError(error, QStringLiteral("the workbook is encrypted (password protected)"));
        case rCODEPAGE:
            if (n >= 2)
                wb.codePage = u16(d);
            break;
        case rDATEMODE:
            if (n >= 2)
                wb.date1904 = u16(d) != 0;
            break;
        case rFORMAT: {
            if (n < 2)
                break;
            QString code;
            // In BIFF8 the format code has a 16-bit character count, in BIFF5 an 8-bit one. A
            // format that fails to read is left out, and a later FORMAT with the same id replaces
            // an earlier one.
            if (readString(wb, r, 2, code, !wb.biff8))
                wb.formats.insert(u16(d), code);
            break;
        }
        case rXF:
            if (n >= 4)
                wb.xfFormat.append(u16(d + 2));
            break;
        case rSST:
            if (!parseSst(r, wb, error))
                return false;
            break;
        case rBOUNDSHEET: {
            if (n < 6)
                break;
            Workbook::Sheet s;
            // A name that fails to read is left empty, but the sheet is still appended, so tab
            // positions stay aligned with WINDOW1's index.
            s.offset = u32(d);
            readString(wb, r, 6, s.name, true);
            wb.sheets.append(s);
            break;
        }
        case rWINDOW1:
            // Only the first WINDOW1 record sets the active tab.
            if (!wb.sawWindow1 && n >= 12) {
                wb.activeTab = u16(d + 10);
                wb.sawWindow1 = true;
            }
            break;
        default:
            break;
        }
        // Checked after the switch so that EOF ends the globals; the records after it belong to
        // the sheets.
        if (r.type == rEOF) {
            sawEof = true;
            break;
        }
    }
    // A stream that runs out, or a cut-off record, before EOF fails the whole read.
    if (damaged || !sawEof)
        return SetError(error, QStringLiteral("truncated or damaged workbook"));
    if (wb.sheets.isEmpty())
        return SetError(error, QStringLiteral("the workbook has no sheets"));
    return true;
}

// Appends cells to out, turning numbers and text into display strings through the workbook's
// XF-to-format table. add refuses once kSpreadsheetMaxCells cells are held, and callers turn that
// false into the too-many-cells error.
class CellSink {
public:
    CellSink(const Workbook &wb, SheetCells &out) : wb_(wb), out_(out), formats_(wb.xfFormat, wb.formats) {}

    const NumberFormat &formatOf(int xf) { return formats_.ForXf(xf); }

    bool add(int row, int col, QString text)
    {
        if (qint64(out_.cells.size()) >= kSpreadsheetMaxCells)
            return false;
        out_.cells.append(CellText{row, col, std::move(text)});
        return true;
    }

    // Numbers are passed along with the date system, so a date format can render the serial
    // against either base.
    bool number(int row, int col, int xf, double v) { return add(row, col, formats_.NumberText(xf, v, wb_.date1904)); }
    bool text(int row, int col, int xf, const QString &s) { return add(row, col, formatOf(xf).formatText(s)); }

private:
    const Workbook &wb_;
    SheetCells &out_;
    CellFormats formats_;
};

// Reads one worksheet substream, from its BOF at offset to the matching EOF, adding one cell per
// value record in file order.
bool parseSheet(const QByteArray &stream, const Workbook &wb, quint32 offset, SheetCells &out, QString *error)
{
    if (qint64(offset) + 4 > stream.size())
        return SetError(error, QStringLiteral("sheet offset outside the workbook"));
    RecordReader rr(stream, offset);
    Record r;
    bool damaged = false;
    if (!rr.next(r, damaged) || r.type != rBOF)
        return SetError(error, QStringLiteral("damaged sheet"));
    CellSink sink(wb, out);
    int depth = 0;  // nested substreams (embedded charts)
    bool sawEof = false;
    bool pendingString = false;
    int pRow = 0, pCol = 0, pXf = 0;
    const auto tooMany = [&] { return SetError(error, QStringLiteral("too many cells")); };
    while (rr.next(r, damaged)) {
        const char *d = r.data.constData();
        const int n = int(r.data.size());
        // BOF and EOF of nested substreams are counted so that their records are skipped. Example:
        // sheet BOF (read above), chart BOF (depth 1), chart EOF (depth 0), then the sheet EOF at
        // depth 0 ends the loop.
        if (r.type == rBOF) {
            ++depth;
            continue;
        }
        if (r.type == rEOF) {
            if (depth == 0) {
                sawEof = true;
                break;
            }
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        if (pendingString && r.type != rSTRING)
            pendingString = false;  // no string followed: the formula's text is empty
        switch (r.type) {
        case rNUMBER:
            // For NUMBER, row, column and XF are 16-bit fields at offsets 0, 2 and 4, followed by
            // an 8-byte double at 6. Records shorter than 14 bytes are skipped.
            if (n >= 14 && !sink.number(u16(d), u16(d + 2), u16(d + 4), f64(d + 6)))
                return tooMany();
            break;
        case rRK:
            if (n >= 10 && !sink.number(u16(d), u16(d + 2), u16(d + 4), decodeRk(u32(d + 6))))
                return tooMany();
            break;
        case rMULRK: {
            if (n < 6)
                break;
            const int row = u16(d);
            const int first = u16(d + 2);
            // Entries of 6 bytes (XF, then RK) start at offset 4. The final two bytes are not an
            // entry, hence n − 6. Example: n = 18 gives two cells, in columns first and first + 1.
            const int count = (n - 6) / 6;
            for (int i = 0; i < count; ++i) {
                const char *p = d + 4 + 6 * i;
                if (!sink.number(row, first + i, u16(p), decodeRk(u32(p + 2))))
                    return tooMany();
            }
            break;
        }
        case rLABELSST: {
            if (n < 10)
                break;
            const quint32 idx = u32(d + 6);
            // An index past the table fails the whole sheet rather than yielding an empty cell.
            if (idx >= quint32(wb.sst.size()))
                return SetError(error, QStringLiteral("string index outside the shared string table"));
            if (!sink.text(u16(d), u16(d + 2), u16(d + 4), wb.sst[int(idx)]))
                return tooMany();
            break;
        }
        case rLABEL:
        case rRSTRING: {
            if (n < 8)
                break;
            QString s;
            if (!readString(wb, r, 6, s))
                return SetError(error, QStringLiteral("damaged text cell"));
            if (!sink.text(u16(d), u16(d + 2), u16(d + 4), s))
                return tooMany();
            break;
        }
        case rBOOLERR: {
            if (n < 8)
                break;
            // Byte 6 holds the value and byte 7 says whether it is an error code rather than a
            // boolean. Booleans are written as TRUE or FALSE without applying the XF format.
            const int v = static_cast<unsigned char>(d[6]);
            const bool isError = d[7] != 0;
            const QString s = isError ? ErrorCodeText(v) : (v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            if (!sink.add(u16(d), u16(d + 2), s))
                return tooMany();
            break;
        }
        case rFORMULA: {
            if (n < 20)
                break;
            const int row = u16(d), col = u16(d + 2), xf = u16(d + 4);
            const char *res = d + 6;
            // The 8-byte result at offset 6 is a double unless its last two bytes are 0xFFFF. In
            // that case byte 0 is the kind and byte 2 holds the boolean or error value.
            if (u16(res + 6) == 0xFFFF) {
                const int kind = static_cast<unsigned char>(res[0]);
                if (kind == 0) {
                    // The text arrives in a following STRING record. An empty cell is added now,
                    // and the position and XF are kept for that record.
                    pendingString = true;
                    pRow = row;
                    pCol = col;
                    pXf = xf;
                    if (!sink.add(row, col, QString()))
                        return tooMany();
                } else if (kind == 1) {
                    if (!sink.add(row, col, res[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")))
                        return tooMany();
                } else if (kind == 2) {
                    if (!sink.add(row, col, ErrorCodeText(static_cast<unsigned char>(res[2]))))
                        return tooMany();
                } else if (kind == 3) {
                    // Kind 3 adds an empty cell; any other kind adds nothing.
                    if (!sink.add(row, col, QString()))
                        return tooMany();
                }
            } else if (!sink.number(row, col, xf, f64(res))) {
                return tooMany();
            }
            break;
        }
        case rSTRING:
            // A STRING record counts only directly after a FORMULA with a string result; any other
            // STRING record is ignored.
            if (pendingString) {
                QString s;
                if (!readString(wb, r, 0, s))
                    return SetError(error, QStringLiteral("damaged formula result"));
                if (!sink.text(pRow, pCol, pXf, s))
                    return tooMany();
                pendingString = false;
            }
            break;
        default:
            break;
        }
    }
    if (damaged || !sawEof)
        return SetError(error, QStringLiteral("truncated or damaged sheet"));
    return true;
}

} // namespace

// Maps a one-byte error code to its display text; a code not listed also yields #N/A.
QString ErrorCodeText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    default: return QStringLiteral("#N/A");
    }
}

// Opens the compound file and takes the workbook stream, trying the Workbook name first and then
// Book. It then reads the globals and only the active sheet. out.sheetName is set before the cells
// are read, so it stays filled even when the sheet then fails.
bool ReadXlsActiveSheet(const QByteArray &fileData, SheetCells &out, QString *error)
{
    OleCompoundFile ole;
    if (!ole.open(fileData, error))
        return false;
    QByteArray stream;
    if (ole.hasRootStream(QStringLiteral("Workbook"))) {
        if (!ole.readRootStream(QStringLiteral("Workbook"), stream, kSpreadsheetMaxPartBytes, error))
            return false;
    } else if (ole.hasRootStream(QStringLiteral("Book"))) {
        if (!ole.readRootStream(QStringLiteral("Book"), stream, kSpreadsheetMaxPartBytes, error))
            return false;
    } else if (ole.hasRootStream(QStringLiteral("EncryptedPackage")) || ole.hasRootStream(QStringLiteral("EncryptionInfo"))) {
        return SetError(error, QStringLiteral("the workbook is encrypted (password protected)"));
    } else {
        return SetError(error, QStringLiteral("the compound file holds no workbook"));
    }
    Workbook wb;
    if (!parseGlobals(stream, wb, error))
        return false;
    int tab = wb.activeTab;
    // A tab outside the list falls back to the first sheet. parseGlobals has already refused an
    // empty list, so index 0 exists.
    if (tab < 0 || tab >= wb.sheets.size())
        tab = 0;
    out.sheetName = wb.sheets[tab].name;
    return parseSheet(stream, wb, wb.sheets[tab].offset, out, error);
}

} // namespace rtl::sheetio
