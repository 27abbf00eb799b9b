// Office Open XML workbooks (XLSX, XLSM, and their templates): a zip package read with
// libzip, its parts read with QXmlStreamReader (no external entity is ever resolved). The
// big parts, the worksheet and the shared strings, are first walked by the single-pass
// reader of XlsxXml.h; a part it leaves (anything outside plain XML) is read again with
// QXmlStreamReader, so both give the same cells.

#include <zip.h>

#include <QDate>
#include <QFile>
#include <QTime>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Spreadsheet.h"
#include "platform/SpreadsheetCells.h"
#include "platform/XlsxXml.h"

namespace rtl::sheetio {

namespace {

// Total inflated bytes allowed across every part read through one Package, on top of the per-part
// cap kSpreadsheetMaxPartBytes; Package::read counts against it.
constexpr qint64 kMaxPackageInflated = 768LL * 1024 * 1024;  // all parts read from one package

// zip_discard closes the archive without writing anything back, which fits an archive only ever
// opened read-only.
struct ZipCloser {
    void operator()(zip_t *z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Wraps one libzip archive opened from a path or from memory. read is the only place parts are
// inflated, so the running total in inflated_ covers every part one workbook read touches.
class Package {
public:
    bool open(const QString &path)
    {
        int err = 0;
        const QByteArray native = QFile::encodeName(path);
        // The path is encoded to the file-system form before libzip sees it; the libzip error code
        // in err is not reported.
        zip_.reset(zip_open(native.constData(), ZIP_RDONLY, &err));
        return zip_ != nullptr;
    }

    // A package held in memory; the bytes are kept for the life of the package.
    bool open(const QByteArray &data)
    {
        data_ = data;
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t *src = zip_source_buffer_create(data_.constData(), zip_uint64_t(data_.size()), 0, &ze);
        if (src) {
            zip_.reset(zip_open_from_source(src, ZIP_RDONLY, &ze));
            // When zip_open_from_source fails, no archive has taken the source, so it is freed
            // here.
            if (!zip_)
                zip_source_free(src);
        }
        zip_error_fini(&ze);
        return zip_ != nullptr;
    }

    bool has(const QString &name) const { return locate(name) >= 0; }

    // Reads a member; false when it is missing, encrypted, damaged or inflates past the cap.
    bool read(const QString &name, QByteArray &out, QString *error)
    {
        out.clear();
        const zip_int64_t idx = locate(name);
        if (idx < 0)
            return SetError(error, QStringLiteral("missing package part ") + name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_.get(), zip_uint64_t(idx), 0, &st) != 0)
            return SetError(error, QStringLiteral("damaged package"));
        // Encrypted members are refused before any bytes are inflated.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return SetError(error, QStringLiteral("the workbook is encrypted (password protected)"));
        // The declared size allows an early refusal. The loop below still counts the bytes
        // actually inflated, so a member whose declared size is wrong is held to both caps.
        if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > kSpreadsheetMaxPartBytes)
            return SetError(error, QStringLiteral("package part too large"));
        zip_file_t *zf = zip_fopen_index(zip_.get(), zip_uint64_t(idx), 0);
        if (!zf)
            return SetError(error, QStringLiteral("cannot read package part ") + name);
        const qint64 hint = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        // The reserve uses the declared size, clamped to the per-part cap, or 0 when no size was
        // recorded.
        out.reserve(qsizetype(std::min<qint64>(hint, kSpreadsheetMaxPartBytes)));
        char buf[65536];
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // Example: with 700 MiB already inflated from earlier parts, a part that would push
            // the total past 768 MiB fails even when it is under the per-part cap. The output is
            // cleared so that no partial part is returned.
            if (qint64(out.size()) + n > kSpreadsheetMaxPartBytes || inflated_ + n > kMaxPackageInflated) {
                zip_fclose(zf);
                out.clear();
                return SetError(error, QStringLiteral("package part inflates beyond the size limit"));
            }
            inflated_ += n;
            out.append(buf, qsizetype(n));
        }
        zip_fclose(zf);
        if (!ok) {
            out.clear();
            return SetError(error, QStringLiteral("damaged package part ") + name);
        }
        return true;
    }

private:
    // Name lookup ignores case, so a target that differs from the member name only in case still
    // matches. Returns −1 when no archive is open or no member matches.
    zip_int64_t locate(const QString &name) const
    {
        if (!zip_)
            return -1;
        const QByteArray n = name.toUtf8();
        return zip_name_locate(zip_.get(), n.constData(), ZIP_FL_NOCASE);
    }

    QByteArray data_;
    ZipPtr zip_;
    qint64 inflated_ = 0;
};

// A stream reader over a part held in memory. It hands the part to the parser one piece at
// a time, so the parser never holds a decoded copy of the whole part and stops reading where
// the part turns out to be damaged. It refuses elements nested deeper than
// kSpreadsheetMaxXmlDepth: the parser keeps every open element, so unbounded nesting would
// cost memory and time in proportion to a depth that no workbook needs. Past the limit it
// raises an error, which ends the reading (atEnd) and makes the part damaged (hasError).
// It hides the base class's readNext and is always used through its own type.
class XmlReader : public QXmlStreamReader {
public:
    // The first piece is queued at construction; later pieces are added only when the parser runs
    // out of data.
    explicit XmlReader(const QByteArray &xml) : xml_(xml) { feed(); }

    TokenType readNext()
    {
        TokenType tok = QXmlStreamReader::readNext();
        // PrematureEndOfDocumentError here only means the queued bytes are used up. While bytes
        // remain, the next piece is added and parsing resumes; once everything has been fed, the
        // error stands and ends the read.
        while (tok == Invalid && error() == PrematureEndOfDocumentError && fed_ < xml_.size()) {
            feed();
            tok = QXmlStreamReader::readNext();
        }
        if (tok == StartElement) {
            // depth_ counts open elements. The error raised here ends the read, so deeper elements
            // are never parsed.
            if (++depth_ > kSpreadsheetMaxXmlDepth)
                raiseError(QStringLiteral("elements nested too deep"));
        } else if (tok == EndElement) {
            --depth_;
        }
        return tok;
    }

    // Lets the templates below append text in the same way for this reader and for FastXmlReader.
    void appendText(QString &out) const { out += text(); }

private:
    void feed()
    {
        // Each piece is 1 MiB.
        constexpr qsizetype kPiece = 1 << 20;
        // Never reads past the end: the last piece is whatever remains, and a part of 0 bytes
        // feeds one empty piece.
        const qsizetype n = std::min(kPiece, xml_.size() - fed_);
        addData(xml_.sliced(fed_, n));
        fed_ += n;
    }

    const QByteArray xml_;
    qsizetype fed_ = 0;
    int depth_ = 0;
};

// The text of the element the reader stands on, child elements' text included; the reader
// ends on its end element.
template <class Reader>
QString elementText(Reader &x)
{
    // depth starts at 1 for the element the reader stands on. Nested start and end elements move
    // it, and the loop ends on the matching end element. Text and entity-reference tokens both
    // append through appendText. Example: <v>1<x>2</x>3</v> yields 123.
    QString out;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            x.appendText(out);
            break;
        default:
            break;
        }
    }
    return out;
}

// Resolves a relationship target against the folder of its source part ("xl/").
QString resolveTarget(const QString &baseFolder, const QString &target)
{
    // Backslashes become slashes. A target starting with / is taken from the package root,
    // otherwise from baseFolder. Segments that are . are dropped, and .. removes the previous
    // segment but never climbs above the root. With base xl: worksheets/sheet1.xml gives
    // xl/worksheets/sheet1.xml, ../docProps/app.xml gives docProps/app.xml, and /xl/styles.xml
    // gives xl/styles.xml.
    QString t = target;
    t.replace(u'\\', u'/');
    QStringList parts;
    if (!t.startsWith(u'/'))
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &seg : t.split(u'/', Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(seg);
    }
    return parts.join(u'/');
}

QString folderOf(const QString &part)
{
    // Everything before the last slash: xl/workbook.xml gives xl, and a name without a slash gives
    // an empty folder.
    const int slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relsPathOf(const QString &part)
{
    // The relationships part sits in a _rels folder beside the part: xl/workbook.xml gives
    // xl/_rels/workbook.xml.rels, and workbook.xml at the root gives _rels/workbook.xml.rels.
    const QString folder = folderOf(part);
    const QString file = part.mid(part.lastIndexOf(u'/') + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

struct Rel {
    QString id, type, target;
};

// Collects every Relationship element, with its target resolved against baseFolder. Relationships
// marked External are skipped, so only targets inside the package are kept. No parse error is
// reported; a damaged part yields the relationships read before the damage.
QVector<Rel> readRels(const QByteArray &xml, const QString &baseFolder)
{
    QVector<Rel> rels;
    XmlReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = x.attributes();
            if (a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            rels.append(Rel{a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                            resolveTarget(baseFolder, a.value(QLatin1String("Target")).toString())});
        }
    }
    return rels;
}

const Rel *findRelByType(const QVector<Rel> &rels, const char *suffix)
{
    // The type is matched by its ending, so any namespace before the suffix is accepted; the first
    // match in document order wins.
    for (const Rel &r : rels)
        if (r.type.endsWith(QLatin1String(suffix)))
            return &r;
    return nullptr;
}

bool isWorkbookContentType(const QString &ct)
{
    // Content types are compared ignoring case, and only these four workbook kinds are accepted.
    static const char *const ok[] = {
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
        "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
        "application/vnd.ms-excel.template.macroEnabled.main+xml",
    };
    for (const char *c : ok)
        if (ct.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The workbook part named by the package relationships, when its content type is a
// spreadsheet workbook (XLSB and other documents are refused).
bool findWorkbookPart(Package &pkg, QString &workbookPart, QString *error)
{
    // Both package-level parts are required, and a failure to read either one is reported as not a
    // spreadsheet package.
    QByteArray ctXml, relsXml;
    if (!pkg.read(QStringLiteral("[Content_Types].xml"), ctXml, error)
        || !pkg.read(QStringLiteral("_rels/.rels"), relsXml, error))
        return SetError(error, QStringLiteral("not a spreadsheet package"));
    const QVector<Rel> rels = readRels(relsXml, QString());
    const Rel *doc = findRelByType(rels, "/officeDocument");
    if (!doc || doc->target.isEmpty())
        return SetError(error, QStringLiteral("the package names no workbook"));
    workbookPart = doc->target;
    // The extension after the last dot is matched against Default entries; a name with no dot
    // gives the whole name.
    const QString ext = workbookPart.mid(workbookPart.lastIndexOf(u'.') + 1);
    QString contentType, byExtension;
    XmlReader x(ctXml);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        // An Override for the workbook part itself takes precedence over the Default for its
        // extension. Part names are compared without their leading slash and ignoring case.
        if (x.name() == QLatin1String("Override")) {
            QString pn = a.value(QLatin1String("PartName")).toString();
            if (pn.startsWith(u'/'))
                pn.remove(0, 1);
            if (pn.compare(workbookPart, Qt::CaseInsensitive) == 0)
                contentType = a.value(QLatin1String("ContentType")).toString();
        } else if (x.name() == QLatin1String("Default")) {
            if (a.value(QLatin1String("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
                byExtension = a.value(QLatin1String("ContentType")).toString();
        }
    }
    if (x.hasError())
        return SetError(error, QStringLiteral("damaged content types"));
    if (contentType.isEmpty())
        contentType = byExtension;
    // A content type that mentions binary gets its own message, so XLSB workbooks are told apart
    // from other documents.
    if (!isWorkbookContentType(contentType))
        return SetError(error, contentType.contains(QLatin1String("binary"), Qt::CaseInsensitive)
                                   ? QStringLiteral("binary workbooks (XLSB) are not supported")
                                   : QStringLiteral("the package holds no spreadsheet workbook"));
    return true;
}

bool xmlTrue(QStringView v)
{
    // Accepts 1 or true in any case; any other value, including an empty or missing one, is false.
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Text of an <si> or <is> element: every <t>, phonetic runs (<rPh>) left out. The reader
// stands on the start element and ends on its end element.
template <class Reader>
QString readRichText(Reader &x)
{
    // depth tracks nesting from the start element. skipDepth, when nonzero, is the depth of the
    // rPh being skipped, and any t inside it is ignored. A t element is read whole by elementText,
    // which consumes its end element, so depth is lowered again at once. Example:
    // <si><t>Ab</t><rPh><t>x</t></rPh></si> yields Ab.
    QString out;
    int depth = 1;
    int skipDepth = 0;
    while (depth > 0 && !x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            ++depth;
            if (x.name() == QLatin1String("rPh") && skipDepth == 0)
                skipDepth = depth;
            else if (x.name() == QLatin1String("t") && skipDepth == 0)
                out += elementText(x), --depth;
        } else if (tok == QXmlStreamReader::EndElement) {
            if (skipDepth == depth)
                skipDepth = 0;
            --depth;
        }
    }
    return out;
}

// Appends one string per si element in document order, so each string's index matches the s-type
// cell values that refer to it; an empty si still takes its slot.
template <class Reader>
void readSharedStringsWith(Reader &x, QVector<QString> &sst)
{
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
            sst.append(readRichText(x));
    }
}

// The fast reader fills a separate vector, so sst is replaced only when that pass covered the
// whole part. Otherwise the part is read again with XmlReader, which appends to sst.
bool readSharedStrings(const QByteArray &xml, QVector<QString> &sst, QString *error)
{
    {
        FastXmlReader fast(xml);
        QVector<QString> strings;
        readSharedStringsWith(fast, strings);
        if (!fast.unsupported()) {
            sst = std::move(strings);
            return true;
        }
    }
    XmlReader x(xml);
    readSharedStringsWith(x, sst);
    // Strings read before a parse error stay in sst, but the error fails the read.
    if (x.hasError())
        return SetError(error, QStringLiteral("damaged shared strings: ") + x.errorString());
    return true;
}

// numFmts maps a format id to its code. xfFormat lists the cellXfs entries in order, so its index
// is a cell's s attribute.
struct Styles {
    QHash<int, QString> numFmts;
    QVector<int> xfFormat;
};

// Takes only numFmt elements inside numFmts and xf elements that are direct children of cellXfs.
// xf elements elsewhere, such as in cellStyleXfs, are ignored because inCellXfs is false there.
bool readStyles(const QByteArray &xml, Styles &st, QString *error)
{
    XmlReader x(xml);
    bool inNumFmts = false, inCellXfs = false;
    int xfDepth = 0, depth = 0;
    while (!x.atEnd()) {
        const auto tok = x.readNext();
        if (tok == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = x.name();
            if (name == QLatin1String("numFmts")) {
                inNumFmts = true;
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
                // Direct children of cellXfs sit one level deeper than cellXfs itself; xf-named
                // elements nested below that level are skipped.
                xfDepth = depth + 1;
            } else if (inNumFmts && name == QLatin1String("numFmt")) {
                bool ok = false;
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt(&ok);
                // A numFmt whose id is not an integer is dropped.
                if (ok)
                    st.numFmts.insert(id, x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (inCellXfs && name == QLatin1String("xf") && depth == xfDepth) {
                // An xf without a numeric numFmtId records 0, which keeps later entries at their
                // index.
                st.xfFormat.append(x.attributes().value(QLatin1String("numFmtId")).toInt());
            }
        } else if (tok == QXmlStreamReader::EndElement) {
            --depth;
            if (x.name() == QLatin1String("numFmts"))
                inNumFmts = false;
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    if (x.hasError())
        return SetError(error, QStringLiteral("damaged styles: ") + x.errorString());
    return true;
}

// unitAt gives one UTF-16 unit from either view type, so parseRef can scan attribute values
// whichever view the reader yields.
char16_t unitAt(QStringView v, qsizetype i) { return v[i].unicode(); }
char16_t unitAt(QLatin1StringView v, qsizetype i) { return static_cast<unsigned char>(v.data()[i]); }

// An attribute's integer value, as QStringView::toInt reads it.
int toInt(QStringView v, bool *ok = nullptr) { return v.toInt(ok); }
// Example: 42 is returned directly. -3, 1234567890 and an empty value go through
// QStringView::toInt; the empty value yields 0 with ok false. Nine decimal digits cannot overflow
// an int.
int toInt(QLatin1StringView v, bool *ok = nullptr)
{
    // Up to nine plain digits (the common case) directly; anything else as text.
    if (v.size() > 0 && v.size() <= 9) {
        int n = 0;
        qsizetype i = 0;
        for (; i < v.size(); ++i) {
            const char c = v.data()[i];
            if (c < '0' || c > '9')
                break;
            n = n * 10 + (c - '0');
        }
        if (i == v.size()) {
            if (ok)
                *ok = true;
            return n;
        }
    }
    return QStringView(QString(v)).toInt(ok);
}

// "AB12" -> column 27 (0-based 27), row 11 (0-based); false for anything else.
template <class View>
bool parseRef(View r, int &row, int &col)
{
    // Leading $ signs are skipped. Letters then build a base-26 column with A = 1, refused as soon
    // as it passes kSpreadsheetMaxColumns. An optional $ and decimal digits follow, refused past
    // kSpreadsheetMaxRows. Example: $C$7 gives column 3 and row 7, returned as 2 and 6. Row 0, no
    // letters, no digits or any trailing character fails.
    int i = 0, c = 0, rr = 0;
    const int n = int(r.size());
    while (i < n && unitAt(r, i) == u'$')
        ++i;
    const int letters = i;
    while (i < n) {
        const char16_t ch = unitAt(r, i);
        int v;
        if (ch >= u'A' && ch <= u'Z')
            v = ch - u'A' + 1;
        else if (ch >= u'a' && ch <= u'z')
            v = ch - u'a' + 1;
        else
            break;
        c = c * 26 + v;
        if (c > kSpreadsheetMaxColumns)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < n && unitAt(r, i) == u'$')
        ++i;
    const int digits = i;
    while (i < n && unitAt(r, i) >= u'0' && unitAt(r, i) <= u'9') {
        rr = rr * 10 + (unitAt(r, i) - u'0');
        if (rr > kSpreadsheetMaxRows)
            return false;
        ++i;
    }
    if (i != n || i == digits || rr < 1)
        return false;
    row = rr - 1;
    col = c - 1;
    return true;
}

// ISO 8601 date-time ("2024-01-31", "2024-01-31T10:20:30") -> serial in the 1900 system.
bool isoToSerial(const QString &s, double &serial)
{
    // Only the first ten characters are parsed as the date. A time is added only when a T or space
    // follows and the next eight characters parse as HH:mm:ss; otherwise it is ignored.
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    // Counts days from 30 December 1899, so 1 March 1900 gives 61, which is its serial in the
    // sheet's calendar.
    double dt = double(QDate(1899, 12, 30).daysTo(d));
    if (s.size() >= 19 && (s.at(10) == u'T' || s.at(10) == u' ')) {
        const QTime t = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (t.isValid())
            dt += t.msecsSinceStartOfDay() / 86400000.0;
    }
    // Earlier dates are one lower: 1 January 1900 gives 2 days and is stored as serial 1. 30
    // December 1899 gives −1, which the check below refuses.
    if (dt < 61)
        dt -= 1;  // the sheet's 1900 calendar counts a 29 February 1900
    serial = dt;
    return serial >= 0;
}

// Turns the c elements of one worksheet part into CellText entries in out, resolving shared
// strings, XF formats and the date system. col_ carries the last column from one cell to the next,
// so a cell without a reference takes the next column; each row element resets it.
class SheetReader {
public:
    SheetReader(const QVector<QString> &sst, const Styles &styles, bool date1904, SheetCells &out)
        : sst_(sst), date1904_(date1904), out_(out), formats_(styles.xfFormat, styles.numFmts)
    {
    }

    // Reads the cells of a worksheet part; on failure *error tells why. Where the fast
    // reader finds the part outside the plain form, the part is read again in full.
    bool read(const QByteArray &xml, QString *error)
    {
        // Cells already in out before this call are kept; only the cells added by an abandoned
        // fast pass are dropped.
        const qsizetype before = out_.cells.size();
        {
            FastXmlReader fast(xml);
            QString fastError;
            const bool ok = readWith(fast, &fastError);
            if (!fast.unsupported()) {
                if (!ok)
                    SetError(error, fastError);
                return ok;
            }
        }
        // The fast pass may have added cells before finding the part unsupported. Those cells are
        // dropped and the column is reset, so the second pass starts exactly as the first did.
        out_.cells.resize(before);
        col_ = -1;
        XmlReader x(xml);
        return readWith(x, error);
    }

private:
    template <class Reader>
    bool readWith(Reader &x, QString *error)
    {
        // row stays −1 until a row element is seen; a cell before any row is placed in row 0.
        int row = -1;
        while (!x.atEnd()) {
            const auto tok = x.readNext();
            if (tok != QXmlStreamReader::StartElement)
                continue;
            const auto name = x.name();
            if (name == QLatin1String("row")) {
                bool ok = false;
                const int r = toInt(x.attributes().value(QLatin1String("r")), &ok);
                // Example: a row with no r attribute after 0-based row 4 becomes row 5. An r of 0
                // or above kSpreadsheetMaxRows fails the sheet.
                if (ok && (r < 1 || r > kSpreadsheetMaxRows))
                    return SetError(error, QStringLiteral("row number out of range"));
                row = ok ? r - 1 : row + 1;
                col_ = -1;
            } else if (name == QLatin1String("c")) {
                if (!readCell(x, row < 0 ? 0 : row, error))
                    return false;
            }
        }
        if (x.hasError())
            return SetError(error, QStringLiteral("damaged worksheet: ") + x.errorString());
        return true;
    }

    const NumberFormat &formatOf(int xf) { return formats_.ForXf(xf); }

    template <class Reader>
    bool readCell(Reader &x, int row, QString *error)
    {
        const auto a = x.attributes();
        // Without an r attribute, the cell takes the row of its row element and the column after
        // the previous cell.
        int r = row, c = col_ + 1;
        const auto ref = a.value(QLatin1String("r"));
        if (!ref.isEmpty() && !parseRef(ref, r, c))
            return SetError(error, QStringLiteral("bad cell reference"));
        // A reference parsed by parseRef is already in range; this check catches a cell without a
        // reference that follows one in the last column.
        if (c >= kSpreadsheetMaxColumns)
            return SetError(error, QStringLiteral("column out of range"));
        // Set before the value is read, so a formatted blank cell still moves the next implicit
        // column on.
        col_ = c;
        const auto type = a.value(QLatin1String("t"));
        // A missing or non-numeric s attribute gives XF 0.
        const int xf = toInt(a.value(QLatin1String("s")));
        QString value;
        bool hasValue = false, inlineText = false;
        int depth = 1;
        while (depth > 0 && !x.atEnd()) {
            const auto tok = x.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                // v and is are read whole by their helpers, which consume the end element, so
                // depth changes only for other child elements.
                if (x.name() == QLatin1String("v")) {
                    value = elementText(x);
                    hasValue = true;
                } else if (x.name() == QLatin1String("is")) {
                    value = readRichText(x);
                    hasValue = inlineText = true;
                } else {
                    ++depth;
                }
            } else if (tok == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (!hasValue)
            return true;  // a formatted blank cell: not used
        QString text;
        // For type s the value is an index into the shared strings; a value that is not an
        // integer, or lies outside the table, fails the sheet.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int idx = value.trimmed().toInt(&ok);
            if (!ok || idx < 0 || idx >= sst_.size())
                return SetError(error, QStringLiteral("string index outside the shared strings"));
            text = formatOf(xf).formatText(sst_[idx]);
        } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || inlineText) {
            text = formatOf(xf).formatText(value);
        } else if (type == QLatin1String("b")) {
            text = xmlTrue(QStringView(value).trimmed()) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("e")) {
            // Error values are kept exactly as written, for example #DIV/0!.
            text = value;
        } else if (type == QLatin1String("d")) {
            double serial = 0;
            const NumberFormat &f = formatOf(xf);
            // A date stored as ISO text is shown with the short date format when the cell's format
            // is General; text that is not an ISO date is shown as written.
            if (isoToSerial(value.trimmed(), serial))
                text = f.isGeneral() ? NumberFormat::ShortDate().formatNumber(serial, false) : f.formatNumber(serial, false);
            else
                text = value;
        } else {
            bool ok = false;
            const double v = CellNumber(value, ok);  // C-locale conversion
            // Any other type is taken as a number. A value that does not parse, or is infinite or
            // NaN, stays as its raw text.
            text = ok && std::isfinite(v) ? formats_.NumberText(xf, v, date1904_) : value;
        }
        if (qint64(out_.cells.size()) >= kSpreadsheetMaxCells)
            return SetError(error, QStringLiteral("too many cells"));
        out_.cells.append(CellText{r, c, std::move(text)});
        return true;
    }

    const QVector<QString> &sst_;
    bool date1904_;
    SheetCells &out_;
    CellFormats formats_;
    int col_ = -1;
};

} // namespace

// True when the path opens as a zip whose package relationships and content types name a
// spreadsheet workbook; the error details are dropped.
bool IsXlsxPackage(const QString &path)
{
    Package pkg;
    if (!pkg.open(path))
        return false;
    QString part;
    return findWorkbookPart(pkg, part, nullptr);
}

namespace {

// Reads the parts in a fixed order: workbook part, its relationships, the workbook XML, then
// shared strings and styles, and the worksheet last, since SheetReader needs both tables before
// the first cell. A missing relationships part leaves rels empty, and the read then fails as a
// sheet without a part.
bool readActiveSheet(Package &pkg, SheetCells &out, QString *error)
{
    QString wbPart;
    if (!findWorkbookPart(pkg, wbPart, error))
        return false;
    QByteArray wbXml, relsXml;
    if (!pkg.read(wbPart, wbXml, error))
        return false;
    const QString base = folderOf(wbPart);
    QVector<Rel> rels;
    if (pkg.has(relsPathOf(wbPart))) {
        if (!pkg.read(relsPathOf(wbPart), relsXml, error))
            return false;
        rels = readRels(relsXml, base);
    }

    // Workbook: date system, active tab, sheets in tab order.
    bool date1904 = false;
    int activeTab = -1;
    struct SheetRef {
        QString name, relId;
    };
    QVector<SheetRef> sheets;
    {
        XmlReader x(wbXml);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("workbookPr")) {
                // A missing date1904 attribute reads as false.
                date1904 = xmlTrue(a.value(QLatin1String("date1904")));
            } else if (x.name() == QLatin1String("workbookView") && activeTab < 0) {
                bool ok = false;
                const int t = a.value(QLatin1String("activeTab")).toInt(&ok);
                activeTab = ok ? t : 0;
            } else if (x.name() == QLatin1String("sheet")) {
                SheetRef s;
                s.name = a.value(QLatin1String("name")).toString();
                // The relationship id is an id attribute in any namespace; an id without a
                // namespace is not taken.
                for (const QXmlStreamAttribute &at : a)
                    if (at.name() == QLatin1String("id") && !at.namespaceUri().isEmpty())
                        s.relId = at.value().toString();
                sheets.append(s);
            }
        }
        if (x.hasError())
            return SetError(error, QStringLiteral("damaged workbook part: ") + x.errorString());
    }
    if (sheets.isEmpty())
        return SetError(error, QStringLiteral("the workbook has no sheets"));
    if (activeTab < 0 || activeTab >= sheets.size())
        activeTab = 0;
    const SheetRef &active = sheets[activeTab];
    QString sheetPart;
    // The loop keeps the last relationship whose id matches.
    for (const Rel &r : rels)
        if (r.id == active.relId)
            sheetPart = r.target;
    if (sheetPart.isEmpty())
        return SetError(error, QStringLiteral("the active sheet has no part"));
    // Set before the shared strings, styles and sheet are read, so it stays filled when any of
    // those fails.
    out.sheetName = active.name;

    QVector<QString> sst;
    // Shared strings and styles are optional parts; when either is absent, its table stays empty.
    if (const Rel *r = findRelByType(rels, "/sharedStrings")) {
        QByteArray xml;
        if (!pkg.read(r->target, xml, error) || !readSharedStrings(xml, sst, error))
            return false;
    }
    Styles styles;
    if (const Rel *r = findRelByType(rels, "/styles")) {
        QByteArray xml;
        if (!pkg.read(r->target, xml, error) || !readStyles(xml, styles, error))
            return false;
    }
    QByteArray sheetXml;
    if (!pkg.read(sheetPart, sheetXml, error))
        return false;
    SheetReader reader(sst, styles, date1904, out);
    return reader.read(sheetXml, error);
}

} // namespace

// Both entry points share readActiveSheet and differ only in how the zip archive is opened.
bool ReadXlsxActiveSheet(const QString &path, SheetCells &out, QString *error)
{
    Package pkg;
    if (!pkg.open(path))
        return SetError(error, QStringLiteral("not a zip package"));
    return readActiveSheet(pkg, out, error);
}

bool ReadXlsxActiveSheet(const QByteArray &data, SheetCells &out, QString *error)
{
    Package pkg;
    if (!pkg.open(data))
        return SetError(error, QStringLiteral("not a zip package"));
    return readActiveSheet(pkg, out, error);
}

} // namespace rtl::sheetio
