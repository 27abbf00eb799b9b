// Reading a large statement workbook into delimited text: 100 000 rows as XLSX, and the
// 65 536 rows that a BIFF8 sheet can hold as XLS.
// The workbooks are generated in a temporary folder at start-up: the XLSX with libzip, the
// XLS as a minimal BIFF8 stream inside a compound file written here. Reports the time per
// read and the process's peak resident memory (getrusage ru_maxrss).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "platform/FormatSettings.h"
#include "platform/Spreadsheet.h"

namespace {

constexpr int kRows = 100000;
// The XLS sheet writes its row index as a 16-bit value, so 65 536 rows, numbered 0 to 65 535, is
// the most it can hold.
constexpr int kXlsRows = 65536;  // BIFF8 sheets end at row 65 536

// Each payee holds a comma and double quotes, so every payee cell must be quoted in the
// comma-delimited output. payee(i) for i from 0 to 99 gives the 100 shared strings that both
// workbooks index with row % 100.
QString payee(int i) { return QStringLiteral("Payee number %1, store \"%2\"").arg(i % 100).arg(i % 7); }

// --- XLSX ---------------------------------------------------------------------------

bool addMember(zip_t *z, const char *name, const QByteArray &data)
{
    // libzip reads the buffer at zip_close: keep a heap copy it frees itself.
    void *copy = malloc(size_t(data.size()));
    // zip_source_buffer is passed freep = 1, so libzip takes ownership of this copy and frees it
    // itself.
    std::memcpy(copy, data.constData(), size_t(data.size()));
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
    // ZIP_FL_OVERWRITE replaces any member of the same name. The result is ignored by every caller
    // in writeXlsx.
    return src && zip_file_add(z, name, src, ZIP_FL_OVERWRITE) >= 0;
}

bool writeXlsx(const QString &path)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    addMember(z, "[Content_Types].xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "</Types>");
    addMember(z, "_rels/.rels",
              "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
              "</Relationships>");
    addMember(z, "xl/workbook.xml",
              "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<sheets><sheet name=\"Statement\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    addMember(z, "xl/_rels/workbook.xml.rels",
              "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
              "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
              "</Relationships>");
    addMember(z, "xl/styles.xml",
              "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00;(#,##0.00)\"/></numFmts>"
              "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>");
    // The shared strings are XML-escaped (the quotes in each payee) and written as UTF-8, in the
    // same order as payee(0..99). A cell value v of type "s" picks entry v.
    QByteArray sst = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < 100; ++i)
        sst += "<si><t>" + payee(i).toHtmlEscaped().toUtf8() + "</t></si>";
    sst += "</sst>";
    addMember(z, "xl/sharedStrings.xml", sst);
    QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    // Each row comes to well under 160 bytes, so the reserve avoids regrowing the 100 000-row
    // buffer.
    sheet.reserve(kRows * 160);
    for (int r = 1; r <= kRows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // XLSX rows start at 1 and XLS rows at 0, so row r here holds XLS row r-1. For example,
        // XLSX row 4 (v = 3) gets date serial 45003, payee 3, amount -4.11 and D = 4, the same
        // cells as XLS row 3.
        const int v = r - 1;  // the same values as the legacy workbook's 0-based rows
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"1\"><v>" + QByteArray::number(45000 + v % 700)
            + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" + QByteArray::number(v % 100) + "</v></c><c r=\"C" + n
            + "\" s=\"2\"><v>" + QByteArray::number((v % 2 ? -1 : 1) * (v * 1.37), 'f', 2) + "</v></c><c r=\"D" + n
            + "\"><v>" + n + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    addMember(z, "xl/worksheets/sheet1.xml", sheet);
    // Members are only read from their buffers when zip_close runs, so this is where the file is
    // written and where write errors surface.
    return zip_close(z) == 0;
}

// --- XLS ----------------------------------------------------------------------------

void put16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
// Every multi-byte value is little-endian: the low 16 bits first, each as low byte then high byte.
void put32(QByteArray &b, quint32 v) { put16(b, quint16(v & 0xFFFF)); put16(b, quint16(v >> 16)); }
void putDouble(QByteArray &b, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    // The double's 64 raw bits are written as two little-endian 32-bit halves, low half first, so
    // the 8 bytes match the in-memory IEEE layout on a little-endian machine.
    put32(b, quint32(bits & 0xFFFFFFFF));
    put32(b, quint32(bits >> 32));
}
void record(QByteArray &s, quint16 type, const QByteArray &data)
{
    put16(s, type);
    // The length is cast to 16 bits, so a record's data must stay under 65 536 bytes. The largest
    // record here, the 100 shared strings, is a few kilobytes.
    put16(s, quint16(data.size()));
    s += data;
}
QByteArray bof(quint16 kind)
{
    QByteArray d;
    put16(d, 0x0600);
    put16(d, kind);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0);
    put32(d, 0x0206);
    return d;
}
// toLatin1 is lossless here only because every payee and the format string are ASCII. The zero
// byte after the length marks the characters as one byte each.
QByteArray uniString(const QString &s)  // 16-bit length, compressed (Latin-1) characters
{
    QByteArray d;
    put16(d, quint16(s.size()));
    d.append(char(0));
    d += s.toLatin1();
    return d;
}

QByteArray workbookStream()
{
    QByteArray globals;
    // The globals open with bof(0x0005) and the sheet below with bof(0x0010); the two calls differ
    // only in this kind value.
    record(globals, 0x0809, bof(0x0005));
    { QByteArray d; put16(d, 1200); record(globals, 0x0042, d); }                  // CODEPAGE
    { QByteArray d; put16(d, 0); record(globals, 0x0022, d); }                     // DATEMODE
    { QByteArray d(18, '\0'); d[10] = 0; record(globals, 0x003D, d); }              // WINDOW1
    { QByteArray d; put16(d, 164); d += uniString(QStringLiteral("#,##0.00;(#,##0.00)")); record(globals, 0x041E, d); }
    // Three XF records in order, carrying formats 0, 14 and 164 at bytes 2-3. XF index 1 therefore
    // has format 14 and index 2 the custom amount format defined just above, the same indices the
    // XLSX cells use in s="1" and s="2".
    for (quint16 fmt : {quint16(0), quint16(14), quint16(164)}) {                   // XF
        QByteArray d(20, '\0');
        d[2] = char(fmt & 0xFF);
        d[3] = char(fmt >> 8);
        record(globals, 0x00E0, d);
    }
    { QByteArray d; put32(d, kXlsRows); put32(d, 100); for (int i = 0; i < 100; ++i) d += uniString(payee(i)); record(globals, 0x00FC, d); }
    // The record's data starts 4 bytes after this position, past its type and length. Its first 4
    // data bytes are written as 0 and patched once the globals' size is known.
    const int boundsheetPos = int(globals.size());
    { QByteArray d; put32(d, 0); d.append(char(0)).append(char(0)); d.append(char(9)).append(char(0)); d += "Statement"; record(globals, 0x0085, d); }
    record(globals, 0x000A, QByteArray());
    // Patch the sheet's offset.
    const quint32 sheetOffset = quint32(globals.size());
    for (int i = 0; i < 4; ++i)
        globals[boundsheetPos + 4 + i] = char((sheetOffset >> (8 * i)) & 0xFF);

    QByteArray sheet;
    sheet.reserve(kXlsRows * 70);
    record(sheet, 0x0809, bof(0x0010));
    for (int r = 0; r < kXlsRows; ++r) {
        QByteArray d;
        // Each row writes four cell records, each starting with row, column and XF index: a date
        // serial with XF 1, a shared-string index (r % 100) with XF 0, a signed amount with XF 2,
        // and r + 1 with XF 0.
        put16(d, quint16(r)); put16(d, 0); put16(d, 1); putDouble(d, 45000 + r % 700);
        record(sheet, 0x0203, d);
        d.clear();
        put16(d, quint16(r)); put16(d, 1); put16(d, 0); put32(d, quint32(r % 100));
        record(sheet, 0x00FD, d);
        d.clear();
        put16(d, quint16(r)); put16(d, 2); put16(d, 2); putDouble(d, (r % 2 ? -1 : 1) * (r * 1.37));
        record(sheet, 0x0203, d);
        d.clear();
        put16(d, quint16(r)); put16(d, 3); put16(d, 0); putDouble(d, r + 1);
        record(sheet, 0x0203, d);
    }
    record(sheet, 0x000A, QByteArray());
    return globals + sheet;
}

QByteArray compoundFile(const QByteArray &stream)
{
    const quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD;
    // Sectors are 512 bytes, so the stream is rounded up; for example, a 1000-byte stream needs 2
    // sectors.
    const quint32 streamSectors = quint32((stream.size() + 511) / 512);
    quint32 fatSectors = 1;
    // Each FAT sector holds 128 four-byte entries. The FAT must list its own sectors, the one
    // directory sector and every stream sector. For that 2-sector stream, one FAT sector covers 1
    // + 1 + 2 = 4 entries.
    while (fatSectors * 128 < fatSectors + 1 + streamSectors)
        ++fatSectors;
    // The header has room for only 109 FAT sector numbers. A larger stream gives an empty array,
    // and so an empty .xls.
    if (fatSectors > 109)
        return QByteArray();  // would need DIFAT sectors; not needed at this size
    // The layout is fixed: FAT sectors first, then the single directory sector, then the stream in
    // consecutive sectors.
    const quint32 dirSector = fatSectors, firstStream = fatSectors + 1;
    QByteArray f;
    f += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    f += QByteArray(16, '\0');
    put16(f, 0x003E); put16(f, 3); put16(f, 0xFFFE); put16(f, 9); put16(f, 6);
    f += QByteArray(10, '\0');
    put32(f, fatSectors); put32(f, dirSector); put32(f, 0); put32(f, 4096);
    put32(f, kEnd); put32(f, 0); put32(f, kEnd); put32(f, 0);
    for (quint32 i = 0; i < 109; ++i)
        put32(f, i < fatSectors ? i : kFree);
    QByteArray fat;
    for (quint32 i = 0; i < fatSectors; ++i) put32(fat, kFatSect);
    put32(fat, kEnd);
    // The stream's chain runs through consecutive sectors, each entry naming the next, and the
    // last is marked kEnd.
    for (quint32 i = 0; i < streamSectors; ++i) put32(fat, i + 1 < streamSectors ? firstStream + i + 1 : kEnd);
    while (fat.size() < qsizetype(fatSectors) * 512) put32(fat, kFree);
    f += fat;
    auto entry = [](const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        // Directory names are stored as UTF-16LE. The stored length counts bytes including a
        // terminating zero, so "Workbook" gives (8 + 1) * 2 = 18.
        for (int i = 0; i < name.size(); ++i) { e[2 * i] = char(name.at(i).unicode() & 0xFF); e[2 * i + 1] = char(name.at(i).unicode() >> 8); }
        const quint16 len = quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2);
        e[0x40] = char(len & 0xFF); e[0x41] = char(len >> 8);
        e[0x42] = char(type); e[0x43] = 1;
        auto w32 = [&e](int off, quint32 v) { for (int i = 0; i < 4; ++i) e[off + i] = char((v >> (8 * i)) & 0xFF); };
        w32(0x44, 0xFFFFFFFF); w32(0x48, 0xFFFFFFFF); w32(0x4C, child); w32(0x74, start); w32(0x78, size);
        return e;
    };
    // The root's child is 1, the Workbook entry that follows. The two empty entries pad the
    // directory to 4 * 128 = 512 bytes, one full sector.
    f += entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    f += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, firstStream, quint32(stream.size()));
    f += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    f += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    f += stream;
    // The stream is padded with zeros to a whole number of sectors, matching the count the FAT
    // chains.
    f += QByteArray(int(qsizetype(streamSectors) * 512 - stream.size()), '\0');
    return f;
}

struct Files {
    QTemporaryDir dir;
    QString xlsx, xls;
    Files()
    {
        rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
        xlsx = dir.filePath(QStringLiteral("bench.xlsx"));
        xls = dir.filePath(QStringLiteral("bench.xls"));
        // The files are built once, the first time files() is called, so that benchmark's first
        // run includes none of this but the process's peak memory does.
        writeXlsx(xlsx);
        QFile f(xls);
        if (f.open(QIODevice::WriteOnly))
            f.write(compoundFile(workbookStream()));
        f.close();
        // Both workbooks hold the same cells: the XLS text is the start of the XLSX text.
        QString a, b;
        rtl::SpreadsheetToDelimitedText(xls, u',', a);
        rtl::SpreadsheetToDelimitedText(xlsx, u',', b);
        if (a.isEmpty() || !b.startsWith(a)) {
            const QStringList la = a.split(u'\n'), lb = b.split(u'\n');
            for (int i = 0; i < std::min(la.size(), lb.size()); ++i)
                if (la[i] != lb[i]) {
                    fprintf(stderr, "XLS and XLSX differ at line %d:\n  %s\n  %s\n", i + 1, qPrintable(la[i]), qPrintable(lb[i]));
                    break;
                }
        }
    }
};

Files &files()
{
    // A function-local static, so both benchmarks share one temporary folder. It is deleted when
    // the process exits.
    static Files f;
    return f;
}

double peakRssMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // ru_maxrss is read as kilobytes, so dividing by 1024 gives MB. It is a high-water mark for
    // the whole process, so a later benchmark reports at least any earlier peak.
    return double(ru.ru_maxrss) / 1024.0;
}

void readWorkbook(benchmark::State &state, const QString &path, int rows)
{
    qsizetype chars = 0;
    for (auto _ : state) {
        QString text, error;
        // A failed read marks the benchmark as skipped with the reader's error message and leaves
        // the loop at once.
        if (!rtl::SpreadsheetToDelimitedText(path, u',', text, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        // Only the last iteration's text length is kept; every successful read of the same file
        // gives the same text.
        chars = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["rows"] = rows;
    state.counters["text_chars"] = double(chars);
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_ReadXls65536Rows(benchmark::State &state) { readWorkbook(state, files().xls, kXlsRows); }
void BM_ReadXlsx100kRows(benchmark::State &state) { readWorkbook(state, files().xlsx, kRows); }

BENCHMARK(BM_ReadXls65536Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXlsx100kRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
