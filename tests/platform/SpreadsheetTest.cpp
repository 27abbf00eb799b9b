#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <map>
#include <string>

#include "platform/FormatSettings.h"
#include "platform/Spreadsheet.h"
#include "support/TestEnv.h"

namespace {

using moxtest::CorpusPath;
using moxtest::DataPath;

QString readSheet(const QString &path, QChar delimiter = u',')
{
    QString text, error;
    EXPECT_TRUE(rtl::SpreadsheetToDelimitedText(path, delimiter, text, &error)) << path.toStdString() << ": "
                                                                                << error.toStdString();
    return text;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The statement workbook, saved by LibreOffice both as XLSX and as XLS: the second sheet is
// active; dates in several formats (the short date in the settings' form), amounts with
// thousands separators and a negative section in parentheses, percent, text with the
// delimiter, quotes and a line break, formulas (cached results), booleans and errors, an
// empty row, an empty column, a merged area, a hidden row and column, a formatted blank
// cell beyond the used range.
const char *const kStatement =
    "Date,Description,Amount,Share,Paid,Check,,End\n"
    "1/5/2024,\"Coffee, large\",\"(1,234.50)\",12.50%,TRUE,\"(2,469.00)\",,x\n"
    "29.02.2024,\"She said \"\"hi\"\"\",\"1,234,567.89\",50.00%,FALSE,#DIV/0!,,\n"
    ",,,,,,,\n"
    "2024-12-31 13:45,\"multi\nline\",-,,,#N/A,,\n"
    "Merged title,,,,,,,\n"
    "4 July 2023,Long date,\"EUR 1,234.50\",12 items,text,42,,\n"
    "45000.25,General number,1234567.891,0.000123,0.33333333333,1.23457E+11,,\n";

TEST(Spreadsheet, StatementReadsTheSameFromXlsxAndXls)
{
    EXPECT_EQ(readSheet(DataPath("sheets/statement.xlsx")), QString::fromUtf8(kStatement));
    EXPECT_EQ(readSheet(DataPath("sheets/statement.xls")), QString::fromUtf8(kStatement));
}

TEST(Spreadsheet, ActiveSheetNameAndGrid)
{
    rtl::SheetText sheet;
    ASSERT_TRUE(rtl::ReadActiveSheet(DataPath("sheets/statement.xls"), sheet));
    EXPECT_EQ(sheet.sheetName, QStringLiteral("Statement"));
    ASSERT_EQ(sheet.rows.size(), 8);
    for (const QStringList &row : sheet.rows)
        EXPECT_EQ(row.size(), 8);
    EXPECT_EQ(sheet.rows[4][1], QStringLiteral("multi\nline"));
}

TEST(Spreadsheet, WriteExcelWorkbookWithHiddenFirstSheet)
{
    // Spreadsheet::WriteExcel: hidden first sheet, second active; UTF-16 strings, a string
    // longer than one record (continued), a formula with its stored result, format 14.
    const QString text = readSheet(DataPath("sheets/writeexcel.xls"), u';');
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Date;Payee;Amount;Pct;Formula;;"));
    EXPECT_EQ(lines[1], QString::fromUtf8("15/03/2024;\"Müller; \"\"GmbH\"\"\";(9,876.54);25.6%;(19,753.09);;"));
    EXPECT_EQ(lines[2], QString::fromUtf8("12/1/2024;Zürich € 東京;1,500.00;7;;;"));
    EXPECT_EQ(lines[3], QStringLiteral(";;;;;;far"));
    EXPECT_EQ(lines[4], QStringLiteral("Merged;;;;;;"));
    EXPECT_EQ(lines[5], QString(9000, u'x') + QStringLiteral(";;;;;;"));
    EXPECT_EQ(lines[7], QString());  // the text ends with LF
}

TEST(Spreadsheet, Date1904Workbooks)
{
    const QString expected = QStringLiteral("Date,Amount\n2024-03-01,10.5\n1904-01-02,-3\n");
    EXPECT_EQ(readSheet(DataPath("sheets/date1904.xlsx")), expected);
    EXPECT_EQ(readSheet(DataPath("sheets/date1904.xls")), expected);
    // WriteExcel stores its dates for the 1904 system: the same display as the 1900 file.
    EXPECT_EQ(readSheet(DataPath("sheets/writeexcel_1904.xls")), readSheet(DataPath("sheets/writeexcel.xls")));
}

TEST(Spreadsheet, OpenpyxlPackage)
{
    // Leading empty row and column kept; a formula without a stored result is empty.
    EXPECT_EQ(readSheet(DataPath("sheets/openpyxl_direct.xlsx")),
              QString::fromUtf8(",,,\n,Zürich € 東京,3 1/2,\n,,,\n-0.5,,,\n1/5/2024,,,\n"));
}

TEST(Spreadsheet, FollowsTheProcessFormatSettings)
{
    rtl::TFormatSettings de = rtl::TFormatSettings::EnglishUS();
    de.DecimalSeparator = u',';
    de.ThousandSeparator = u'.';
    de.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    de.DateSeparator = u'.';
    rtl::ScopedFormatSettings scope(de);
    // A custom date format is written as coded; the separators follow the settings.
    const QStringList lines = readSheet(DataPath("sheets/statement.xlsx"), u';').split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("1/5/2024;Coffee, large;(1.234,50);12,50%;TRUE;(2.469,00);;x"));
    // The built-in short date (format 14) takes the settings' short date form.
    EXPECT_TRUE(readSheet(DataPath("sheets/writeexcel.xls"), u';').contains(QStringLiteral("\n01.12.2024;")));
    EXPECT_TRUE(readSheet(DataPath("sheets/openpyxl_direct.xlsx")).endsWith(QStringLiteral("\n05.01.2024,,,\n")));
}

TEST(Spreadsheet, RejectsWhatIsNoReadableWorkbook)
{
    const QString cases[] = {
        DataPath("sheets/csv_named.xls"),          // CSV text named .xls
        DataPath("sheets/truncated.xls"),          // compound file cut short
        DataPath("sheets/truncated.xlsx"),         // zip cut short
        DataPath("sheets/encrypted_package.xlsx"), // compound file without a workbook (encrypted package)
        CorpusPath("files/43_swedbank_lt.xls"),    // a bank's CSV export named .xls
        DataPath("sheets/no_such_file.xlsx"),
    };
    for (const QString &path : cases) {
        QString text = QStringLiteral("stale"), error;
        EXPECT_FALSE(rtl::SpreadsheetToDelimitedText(path, u',', text, &error)) << path.toStdString();
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(rtl::DetectSpreadsheetKind(path), rtl::SpreadsheetKind::Unknown) << path.toStdString();
    }
    QString error;
    QString text;
    rtl::SpreadsheetToDelimitedText(DataPath("sheets/encrypted_package.xlsx"), u',', text, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("encrypted")));
    EXPECT_EQ(rtl::DetectSpreadsheetKind(DataPath("sheets/statement.xls")), rtl::SpreadsheetKind::Xls);
    EXPECT_EQ(rtl::DetectSpreadsheetKind(DataPath("sheets/date1904.xlsx")), rtl::SpreadsheetKind::Xlsx);
}

TEST(Spreadsheet, FormatComesFromTheContentNotTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString asXls = dir.filePath("really_xlsx.xls");
    const QString asCsv = dir.filePath("really_xls.csv");
    ASSERT_TRUE(QFile::copy(DataPath("sheets/statement.xlsx"), asXls));
    ASSERT_TRUE(QFile::copy(DataPath("sheets/statement.xls"), asCsv));
    EXPECT_EQ(readSheet(asXls), QString::fromUtf8(kStatement));
    EXPECT_EQ(readSheet(asCsv), QString::fromUtf8(kStatement));
}

TEST(Spreadsheet, CorpusWorkbooksLoad)
{
    const QStringList fineco = readSheet(CorpusPath("files/63_fineco_it.xlsx")).split(u'\n');
    ASSERT_EQ(fineco.size(), 10);
    EXPECT_EQ(fineco[6], QStringLiteral("Data,Entrate,Uscite,Descrizione,Descrizione_Completa,Stato"));
    EXPECT_EQ(fineco[7], QStringLiteral("31/12/2024,,-9.99,VISA DEBIT,Lorem ipsum dolor sit amet,Autorizzato"));

    const QString uob = readSheet(CorpusPath("files/65_uob_sg.xls"));
    EXPECT_TRUE(uob.startsWith(QStringLiteral("United Overseas Bank Limited.")));
    EXPECT_TRUE(uob.contains(QStringLiteral(
        "\nTransaction Date,Transaction Description,Withdrawal,Deposit,Available Balance\n"
        "30 Jun 2023,Interest Credit,0.00,0.12,0.00\n"
        "16 Jun 2023,\"Cash Withdrawal-ATM\nNFC Mobile WDL\",800.00,0.00,0.00\n")));
    EXPECT_TRUE(uob.endsWith(QStringLiteral("02 May 2023,\"NETS Debit-Consumer\nxxxxxxYYYY\",27.90,0.00,0.00\n")));
}

TEST(Spreadsheet, SavesTheActiveSheetInACodePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("out.iif");
    ASSERT_TRUE(writeBytes(out, "old content"));
    ASSERT_TRUE(rtl::SaveActiveSheetAsText(DataPath("sheets/writeexcel.xls"), out, u'\t', 1252));
    const QByteArray bytes = fileBytes(out);
    EXPECT_TRUE(bytes.startsWith("Date\tPayee\tAmount\tPct\tFormula\t\t\n"));
    // cp1252: u-umlaut and euro are bytes of their own, the Japanese text becomes '?'.
    EXPECT_TRUE(bytes.contains("12/1/2024\tZ\xFCrich \x80 ??\t1,500.00\t7\t\t\t\n"));
    // A quote makes a TAB-delimited cell quoted; a semicolon no longer does.
    EXPECT_TRUE(bytes.contains("15/03/2024\t\"M\xFCller; \"\"GmbH\"\"\"\t(9,876.54)"));

    // A failed read leaves an existing output file untouched.
    ASSERT_TRUE(writeBytes(out, "keep me"));
    EXPECT_FALSE(rtl::SaveActiveSheetAsText(DataPath("sheets/csv_named.xls"), out, u'\t', 1252));
    EXPECT_EQ(fileBytes(out), QByteArray("keep me"));
}

TEST(Spreadsheet, LoopingSectorChainFailsCleanly)
{
    QByteArray data = fileBytes(DataPath("sheets/statement.xls"));
    ASSERT_GE(data.size(), 1024);
    auto le32 = [&](int off) {
        return quint32(uchar(data[off])) | quint32(uchar(data[off + 1])) << 8 | quint32(uchar(data[off + 2])) << 16
            | quint32(uchar(data[off + 3])) << 24;
    };
    const quint32 firstFat = le32(0x4C);
    const quint32 dirStart = le32(0x30);
    const int entry = int((firstFat + 1) * 512 + dirStart * 4);
    ASSERT_LT(entry + 4, data.size());
    for (int i = 0; i < 4; ++i)  // the directory's first sector points to itself
        data[entry + i] = char((dirStart >> (8 * i)) & 0xFF);
    QTemporaryDir dir;
    const QString path = dir.filePath("loop.xls");
    ASSERT_TRUE(writeBytes(path, data));
    QString text, error;
    EXPECT_FALSE(rtl::SpreadsheetToDelimitedText(path, u',', text, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Damaged copies of real workbooks: cut at many lengths and with bytes overwritten. Each
// must either load or fail; none may crash, hang or read out of bounds (sanitizers).
TEST(Spreadsheet, DamagedWorkbooksNeverCrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("damaged.bin");
    for (const char *name : {"sheets/statement.xls", "sheets/writeexcel.xls", "sheets/statement.xlsx"}) {
        const QByteArray original = fileBytes(DataPath(name));
        quint32 seed = 12345;
        auto rnd = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        int loaded = 0;
        for (int round = 0; round < 120; ++round) {
            QByteArray data = original;
            if (round < 40) {
                data.truncate(int(rnd() % quint32(original.size())));
            } else {
                const int flips = 1 + int(rnd() % 8);
                for (int i = 0; i < flips; ++i)
                    data[int(rnd() % quint32(data.size()))] = char(rnd() & 0xFF);
            }
            ASSERT_TRUE(writeBytes(path, data));
            QString text;
            if (rtl::SpreadsheetToDelimitedText(path, u',', text))
                ++loaded;
        }
        EXPECT_LT(loaded, 120) << name;  // truncation is always caught
    }
}

// A minimal XLSX package with the given worksheet body (inside <sheetData>) and shared
// strings (inside <sst>), written with libzip.
bool writeXlsx(const QString &path, const QByteArray &sheetData, const QByteArray &sharedStrings)
{
    const std::map<std::string, QByteArray> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + sheetData + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         + sharedStrings + "</sst>"},
    };
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, content] : parts) {
        void *copy = malloc(size_t(content.size()));
        memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// `depth` nested <r> elements around a text.
QByteArray nested(int depth, const QByteArray &inner)
{
    return QByteArray("<r>").repeated(depth) + inner + QByteArray("</r>").repeated(depth);
}

// Cell text and shared strings nested deeper than the limit make the workbook damaged: the
// reader stops at the limit instead of holding every open element (a 70 KB package with
// millions of levels took gigabytes). Nesting up to the limit still reads.
TEST(Spreadsheet, DeeplyNestedXmlIsDamaged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("deep.xlsx");
    const QByteArray sst = "<si><t>plain</t></si><si><r><t>rich</t></r><r><rPh><t>x</t></rPh><t>text</t></r></si>";
    const QByteArray cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                             "<c r=\"C1\" t=\"inlineStr\"><is><r><t>in</t></r><t>line</t></is></c></row>";
    // worksheet, sheetData, row, c, is: the <r> levels of C1 and the <t> inside them come on top.
    const int cellLevels = rtl::kSpreadsheetMaxXmlDepth - 6;

    ASSERT_TRUE(writeXlsx(path, cells, sst));
    EXPECT_EQ(readSheet(path), QStringLiteral("plain,richtext,inline\n"));

    const QByteArray atLimit = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + nested(cellLevels, "<t>deep</t>")
        + "</is></c></row>";
    ASSERT_TRUE(writeXlsx(path, atLimit, sst));
    EXPECT_EQ(readSheet(path), QStringLiteral("deep\n"));

    struct Case {
        const char *what;
        QByteArray sheetData;
        QByteArray sharedStrings;
    };
    const Case cases[] = {
        {"cell text one level past the limit",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + nested(cellLevels + 1, "<t>deep</t>") + "</is></c></row>", sst},
        {"cell text 100 000 levels deep",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + nested(100000, "<t>deep</t>") + "</is></c></row>", sst},
        {"nesting inside a value", "<row r=\"1\"><c r=\"A1\"><v>" + nested(100000, "1") + "</v></c></row>", sst},
        {"nesting inside a text run",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(100000, "x") + "</t></is></c></row>", sst},
        {"shared string 100 000 levels deep", cells, "<si>" + nested(100000, "<t>deep</t>") + "</si>"},
        {"nesting between rows", nested(100000, ""), sst},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeXlsx(path, c.sheetData, c.sharedStrings)) << c.what;
        QString text = QStringLiteral("stale"), error;
        EXPECT_FALSE(rtl::SpreadsheetToDelimitedText(path, u',', text, &error)) << c.what;
        EXPECT_TRUE(text.isEmpty()) << c.what;
        EXPECT_TRUE(error.contains(QStringLiteral("nested too deep"))) << c.what << ": " << error.toStdString();
        rtl::SheetText sheet;
        EXPECT_FALSE(rtl::ReadActiveSheetFromBytes(fileBytes(path), sheet)) << c.what;
    }
}

// A workbook in memory reads as the same file on disk; what is no workbook fails.
TEST(Spreadsheet, ReadsWorkbookBytes)
{
    for (const char *name : {"sheets/statement.xlsx", "sheets/statement.xls", "sheets/date1904.xlsx"}) {
        rtl::SheetText fromFile, fromBytes;
        ASSERT_TRUE(rtl::ReadActiveSheet(DataPath(name), fromFile)) << name;
        QString error;
        ASSERT_TRUE(rtl::ReadActiveSheetFromBytes(fileBytes(DataPath(name)), fromBytes, &error)) << error.toStdString();
        EXPECT_EQ(fromBytes.sheetName, fromFile.sheetName) << name;
        EXPECT_EQ(rtl::SheetToDelimitedText(fromBytes, u','), rtl::SheetToDelimitedText(fromFile, u',')) << name;
    }
    for (const QByteArray &bytes : {QByteArray(), QByteArray("PK"), QByteArray("Date,Amount\n"),
                                    fileBytes(DataPath("sheets/truncated.xlsx")), fileBytes(DataPath("sheets/truncated.xls"))}) {
        rtl::SheetText sheet;
        QString error;
        EXPECT_FALSE(rtl::ReadActiveSheetFromBytes(bytes, sheet, &error)) << bytes.left(16).toHex().constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A tiny workbook with one far cell: its text has every row and column up to that cell,
// written from the cells without building the grid; a later cell at the same place wins.
TEST(Spreadsheet, SparseSheetText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sparse.xlsx");
    const QByteArray twice = "<c r=\"B1\" t=\"inlineStr\"><is><t>first</t></is></c>"
                             "<c r=\"B1\" t=\"inlineStr\"><is><t>second, \"2\"</t></is></c>";
    ASSERT_TRUE(writeXlsx(path, "<row r=\"3\"><c r=\"D3\"><v>4</v></c></row><row r=\"1\">" + twice + "</row>", ""));
    rtl::SheetText sheet;
    ASSERT_TRUE(rtl::ReadActiveSheet(path, sheet));
    const QString expected = QStringLiteral(",\"second, \"\"2\"\"\",,\n,,,\n,,,4\n");
    EXPECT_EQ(rtl::SheetToDelimitedText(sheet, u','), expected);
    EXPECT_EQ(readSheet(path), expected);

    // Column ALL is the 1000th: 5000 rows of 1000 cells from one cell.
    ASSERT_TRUE(writeXlsx(path, "<row r=\"1\">" + twice + "</row><row r=\"5000\"><c r=\"ALL5000\"><v>7</v></c></row>", ""));
    const QString commas(999, u',');
    QString far = QStringLiteral(",\"second, \"\"2\"\"\"") + QString(998, u',') + u'\n';
    for (int row = 2; row < 5000; ++row)
        far += commas + u'\n';
    far += commas + QStringLiteral("7\n");
    EXPECT_EQ(readSheet(path), far);
}

// ---- legacy workbooks built in the test -------------------------------------------------

void put16(QByteArray &b, int v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, int(v & 0xFFFF));
    put16(b, int(v >> 16));
}

QByteArray record(int type, const QByteArray &data)
{
    QByteArray r;
    put16(r, type);
    put16(r, int(data.size()));
    return r + data;
}

// A compound file of 512-byte sectors holding one root stream "Workbook" (at least 4096
// bytes, so it lives in regular sectors): the allocation table first, then the directory,
// then the stream.
QByteArray compoundFile(QByteArray stream)
{
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const int streamSectors = int((stream.size() + 511) / 512);
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + streamSectors)
        ++fatSectors;
    EXPECT_LE(fatSectors, 109);  // all listed in the header
    const int dirSector = fatSectors;
    QByteArray header;
    header += QByteArray::fromHex("D0CF11E0A1B11AE1");
    header += QByteArray(16, '\0');
    put16(header, 0x3E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header += QByteArray(10, '\0');
    put32(header, quint32(fatSectors));
    put32(header, quint32(dirSector));
    put32(header, 0);
    put32(header, 4096);         // mini stream cutoff
    put32(header, 0xFFFFFFFE);   // no mini allocation table
    put32(header, 0);
    put32(header, 0xFFFFFFFE);   // no further allocation table list
    put32(header, 0);
    for (int i = 0; i < fatSectors; ++i)
        put32(header, quint32(i));
    while (header.size() < 512)
        put32(header, 0xFFFFFFFF);

    QByteArray fat;
    for (int i = 0; i < fatSectors; ++i)
        put32(fat, 0xFFFFFFFD);
    put32(fat, 0xFFFFFFFE);  // the directory: one sector
    for (int i = 0; i < streamSectors; ++i)
        put32(fat, i + 1 < streamSectors ? quint32(dirSector + 2 + i) : 0xFFFFFFFE);
    while (fat.size() < fatSectors * 512)
        put32(fat, 0xFFFFFFFF);

    auto entry = [](const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            put16(e, c.unicode());
        e += QByteArray(64 - e.size(), '\0');
        put16(e, int(2 * (name.size() + 1)));
        e += char(type);
        e += char(1);
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e += QByteArray(0x74 - e.size(), '\0');
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0)
        + entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(dirSector + 1), quint32(stream.size()));
    dir += QByteArray(512 - dir.size(), '\0');
    stream.append(QByteArray(streamSectors * 512 - stream.size(), '\0'));
    return header + fat + dir + stream;
}

// A BIFF8 workbook whose shared string table holds `count` strings "text<i>", each cut in
// the middle by a CONTINUE record (which restarts with an options byte) and followed by an
// empty CONTINUE record; its one sheet shows the first, the second and the last string.
QByteArray workbookWithSplitStrings(int count)
{
    auto bof = [](int kind) {
        QByteArray d;
        put16(d, 0x0600);
        put16(d, kind);
        d += QByteArray(12, '\0');
        return record(0x0809, d);
    };
    QByteArray sst;
    put32(sst, quint32(count));
    put32(sst, quint32(count));
    QByteArray table;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = "text" + QByteArray::number(i);
        const int half = int(text.size() / 2);
        put16(sst, int(text.size()));
        sst += char(0);  // 8-bit characters
        sst += text.left(half);
        table += table.isEmpty() ? record(0x00FC, sst) : record(0x003C, sst);
        sst = QByteArray(1, char(0)) + text.mid(half);  // the rest, after its options byte
        table += record(0x003C, sst);
        table += record(0x003C, QByteArray());
        sst.clear();
    }
    QByteArray sheet = bof(0x10);
    const int shown[] = {0, 1, count - 1};
    for (int row = 0; row < 3; ++row) {
        QByteArray cell;
        put16(cell, row);
        put16(cell, 0);
        put16(cell, 0);
        put32(cell, quint32(shown[row]));
        sheet += record(0x00FD, cell);
    }
    sheet += record(0x000A, QByteArray());

    const QByteArray name = "Sheet1";
    const int boundSheetSize = 4 + 4 + 2 + 2 + int(name.size());
    QByteArray globals = bof(0x05) + table;
    const int sheetOffset = int(globals.size()) + boundSheetSize + 4;
    QByteArray bs;
    put32(bs, quint32(sheetOffset));
    put16(bs, 0);
    bs += char(name.size());
    bs += char(0);
    bs += name;
    globals += record(0x0085, bs) + record(0x000A, QByteArray());
    return compoundFile(globals + sheet);
}

// Strings that cross CONTINUE records read whole, also in a table of very many of them
// (each string used to walk every break of the table from the first).
TEST(Spreadsheet, SharedStringsAcrossManyContinueRecords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int count : {3, 20000}) {
        const QString path = dir.filePath(QStringLiteral("split%1.xls").arg(count));
        ASSERT_TRUE(writeBytes(path, workbookWithSplitStrings(count)));
        EXPECT_EQ(readSheet(path), QStringLiteral("text0\ntext1\ntext%1\n").arg(count - 1)) << count;
    }
}

} // namespace
