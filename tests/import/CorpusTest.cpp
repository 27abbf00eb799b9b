// Every statement of the shared corpus goes the window's road (a workbook through the
// spreadsheet reader, text through line preparation and the ".TXT" rule, detection with the
// date order of the user's locale, the scan) under the locale of the bank's country; the
// results are compared with what a person reading the statement would record.
#include "ImportTestSupport.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

#include <iostream>

#include "import/ReadingCheck.h"
#include "platform/Spreadsheet.h"

using namespace moxtest;

namespace {

struct TCorpusFile {
    QString name;
    QString country;
    QString encoding;
};

// Code page of a MANIFEST encoding description; 0 for the workbook binaries.
int CodePageOf(const QString &encoding)
{
    const QString e = encoding.toLower();
    if (e.startsWith(QStringLiteral("xls")))
        return 0;
    if (e.contains(QStringLiteral("utf-16le")))
        return rtl::CP_UTF16LE;
    if (e.contains(QStringLiteral("1250")))
        return 1250;
    if (e.contains(QStringLiteral("1251")))
        return 1251;
    if (e.contains(QStringLiteral("8859-1")) || e.contains(QStringLiteral("1252")))
        return 1252;
    if (e.contains(QStringLiteral("shift_jis")))
        return 932;
    return rtl::CP_UTF8;
}

// The locale of a user in the bank's country (the MANIFEST's country column).
QString LocaleOf(const QString &country)
{
    static const QMap<QString, QString> locales = {
        {QStringLiteral("US"), QStringLiteral("en_US")}, {QStringLiteral("CA"), QStringLiteral("en_CA")},
        {QStringLiteral("UK"), QStringLiteral("en_GB")}, {QStringLiteral("IE"), QStringLiteral("en_IE")},
        {QStringLiteral("DE"), QStringLiteral("de_DE")}, {QStringLiteral("AT"), QStringLiteral("de_AT")},
        {QStringLiteral("CH"), QStringLiteral("fr_CH")}, {QStringLiteral("NL"), QStringLiteral("nl_NL")},
        {QStringLiteral("BE"), QStringLiteral("nl_BE")}, {QStringLiteral("FR/DE"), QStringLiteral("fr_FR")},
        {QStringLiteral("CZ"), QStringLiteral("cs_CZ")}, {QStringLiteral("LT"), QStringLiteral("lt_LT")},
        {QStringLiteral("RU"), QStringLiteral("ru_RU")}, {QStringLiteral("BR"), QStringLiteral("pt_BR")},
        {QStringLiteral("JP"), QStringLiteral("ja_JP")}, {QStringLiteral("CN"), QStringLiteral("zh_CN")},
        {QStringLiteral("SG"), QStringLiteral("en_SG")}, {QStringLiteral("IN"), QStringLiteral("en_IN")},
        {QStringLiteral("AU"), QStringLiteral("en_AU")}, {QStringLiteral("NZ"), QStringLiteral("en_NZ")},
        {QStringLiteral("IT"), QStringLiteral("it_IT")}, {QStringLiteral("EU (LT/UK)"), QStringLiteral("en_GB")},
        {QStringLiteral("ZA"), QStringLiteral("en_ZA")}, {QStringLiteral("EE"), QStringLiteral("et_EE")},
        {QStringLiteral("FI"), QStringLiteral("fi_FI")}, {QStringLiteral("SE"), QStringLiteral("sv_SE")},
        {QStringLiteral("EU/UK (Wise, USD balance)"), QStringLiteral("en_GB")},
    };
    return locales.value(country, QStringLiteral("en_US"));
}

QList<TCorpusFile> ReadManifest()
{
    QList<TCorpusFile> files;
    QFile f(CorpusPath(QStringLiteral("MANIFEST.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return files;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList head = lines.value(0).split(u'\t');
    const int fileCol = int(head.indexOf(QStringLiteral("file")));
    const int countryCol = int(head.indexOf(QStringLiteral("country")));
    const int encCol = int(head.indexOf(QStringLiteral("encoding")));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(u'\t');
        if (cols.size() > qMax(fileCol, qMax(countryCol, encCol)) && !cols[fileCol].isEmpty())
            files.append({cols[fileCol], cols[countryCol], cols[encCol]});
    }
    return files;
}

struct TExpectedRow {
    QString date;
    QString amount;
};

QList<TExpectedRow> ReadExpected(const QString &file)
{
    QList<TExpectedRow> rows;
    const QString base = file.left(file.lastIndexOf(u'.'));
    QFile f(CorpusPath(QStringLiteral("expected/") + base + QStringLiteral(".tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(u'\t');
        if (cols.size() >= 2 && !cols[0].isEmpty())
            rows.append({cols[0], cols[1]});
    }
    return rows;
}

// The statement's lines as the window reads them: a file named .xls* that is a workbook
// through the spreadsheet reader, any other as text; then the line preparation and, for a
// ".TXT" file, the gap rule.
bool LoadStatementLines(const TCorpusFile &file, QStringList &lines)
{
    const QString path = CorpusPath(QStringLiteral("files/") + file.name);
    const QString ext = file.name.mid(file.name.lastIndexOf(u'.')).toUpper();
    if (ext.contains(QStringLiteral(".XLS")) && rtl::HasWorkbookSignature(path)) {
        QString text;
        if (!rtl::SpreadsheetToDelimitedText(path, rtl::FormatSettings().ListSeparator, text))
            return false;
        lines = rtl::SplitLines(text);
    } else {
        const int codePage = CodePageOf(file.encoding);
        if (!rtl::ReadTextFileLines(path, codePage == 0 ? rtl::CP_UTF8 : codePage, lines))
            return false;
    }
    const QChar separator = PrepareLines(lines);
    if (ext == QStringLiteral(".TXT"))
        ApplyTxtGapRule(lines, separator);
    return true;
}

// What stays wrong, and why: card statements that write purchases as positive numbers and
// carry no sign signal (no flag, no money-in/money-out columns) come out as written; the
// user turns them round with "Change amount sign".
const QMap<QString, QString> kSignFlipped = {
    {QStringLiteral("09_pc-mastercard_ca.csv"), QStringLiteral("card statement, purchases positive, no sign signal")},
    {QStringLiteral("11_bmo-mastercard_ca.csv"), QStringLiteral("card statement, purchases positive, no sign signal")},
};

// Statements the import does not read right yet, each with what goes wrong. A statement
// leaves this table when a general rule reads it right; one that is right never enters it.
const QMap<QString, QString> kNotYetRight = {
    {QStringLiteral("71_absa-cheque_za.csv"), QStringLiteral("record-type lines before the header; dates without a year")},
};

class Corpus : public ImportTest {};

} // namespace

TEST_F(Corpus, EveryStatementLoadsAndIsComparedWithExpected)
{
    const QList<TCorpusFile> files = ReadManifest();
    ASSERT_GE(files.size(), 46);
    int loaded = 0;
    int compared = 0;
    int exact = 0;
    int flipped = 0;
    QString report;
    QTextStream out(&report);
    for (const TCorpusFile &file : files) {
        ResetImportState();
        rtl::FormatSettings() = rtl::TFormatSettings::FromLocale(QLocale(LocaleOf(file.country)));
        TDateHelper::Initialize();
        QStringList lines;
        ASSERT_TRUE(LoadStatementLines(file, lines)) << file.name.toStdString();
        TParsedTransactionList list;
        TImported r;
        r.lines = lines;
        r.config = DetectCSVConfig(r.lines, TDateHelper::LocaleDateFormat());
        // As the conversion reads a statement: the data rows check the detected reading.
        const TReadingCheck check = CheckReading(r.lines, r.config);
        r.config = check.Chosen.Config;
        r.count = ScanCSV(r.lines, r.config, &r.header, &list, {}, {}, file.name);
        if (check.Chosen.NegateAmounts)
            for (TParsedTransaction *t : list)
                t->SetAmount(-t->Amount());
        ++loaded;
        EXPECT_EQ(r.count, list.Count()) << file.name.toStdString();
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list[i]->Row(), i + 1) << file.name.toStdString();
            EXPECT_TRUE(list[i]->Date() != 0 || list[i]->Amount() != 0 || list[i]->Quantity() != 0)
                << file.name.toStdString();
        }

        if (qEnvironmentVariableIsSet("MOXWELL_CORPUS_DUMP"))
            for (const QString &line : ReadingCheckReport(check))
                out << "    " << file.name << " | " << line << "\n";
        if (qEnvironmentVariableIsSet("MOXWELL_CORPUS_DUMP"))
            for (TParsedTransaction *t : list)
                out << "    " << file.name << " | " << t->RawDate() << " | " << Ymd(t->Date()) << " | "
                    << QString::number(t->Amount(), 'f', 2) << " | " << t->RawName() << " | " << t->Memo() << "\n";
        const QList<TExpectedRow> expected = ReadExpected(file.name);
        if (expected.isEmpty()) {
            out << file.name << ": " << r.count << " rows (no expected file)\n";
            continue;
        }
        ++compared;
        QString firstDiff;
        int dateDiffs = 0;
        int amountDiffs = 0;
        int flippedDiffs = 0;
        for (int i = 0; i < qMin<int>(expected.size(), list.Count()); ++i) {
            const QString gotDate = Ymd(list[i]->Date());
            const QString gotAmount = QString::number(list[i]->Amount(), 'f', 2);
            const QString gotFlipped = QString::number(list[i]->Amount() == 0 ? 0.0 : -list[i]->Amount(), 'f', 2);
            if (gotDate != expected[i].date)
                ++dateDiffs;
            if (gotAmount != expected[i].amount)
                ++amountDiffs;
            if (gotFlipped != expected[i].amount)
                ++flippedDiffs;
            if (firstDiff.isEmpty() && (gotDate != expected[i].date || gotAmount != expected[i].amount))
                firstDiff = QStringLiteral("row %1: got %2 %3, expected %4 %5")
                                .arg(i + 1)
                                .arg(gotDate, gotAmount, expected[i].date, expected[i].amount);
        }
        const bool rowsAndDates = expected.size() == list.Count() && dateDiffs == 0;
        const bool same = rowsAndDates && amountDiffs == 0;
        const bool sameFlipped = rowsAndDates && !same && flippedDiffs == 0;
        exact += same ? 1 : 0;
        flipped += sameFlipped ? 1 : 0;
        // A file that needs the sign flip is one of those listed with their reason; every
        // other file is exact.
        EXPECT_EQ(sameFlipped, kSignFlipped.contains(file.name)) << file.name.toStdString();
        EXPECT_EQ(same || sameFlipped, !kNotYetRight.contains(file.name)) << file.name.toStdString() << ": " << firstDiff.toStdString();
        out << file.name << " [" << LocaleOf(file.country) << "]: " << list.Count() << "/" << expected.size() << " rows"
            << (same ? QStringLiteral(" match") : sameFlipped ? QStringLiteral(" match after a sign flip") : QStringLiteral(" DIFFER"));
        if (!same)
            out << " (dates " << dateDiffs << ", amounts " << amountDiffs << "; " << firstDiff << ")";
        out << "  [sep '" << (r.config.CFieldSeparator == u'\t' ? QStringLiteral("TAB") : QString(r.config.CFieldSeparator))
            << "' start " << r.config.StartLine << (r.config.CHasHeader ? " header" : " no-header") << " date '"
            << r.config.DateField << "' amt '" << r.config.AmountField << "' in '" << r.config.AmountInField
            << "' out '" << r.config.AmountOutField << "' type '" << r.config.ColumnTypeField << "']"
            << (check.Replaced ? QStringLiteral(" [checked: ") + check.Chosen.Change + u']' : QString()) << "\n";
    }
    out.flush();
    std::cout << report.toStdString();
    EXPECT_EQ(loaded, 46);
    EXPECT_EQ(compared, 39);
    // Every statement with expected records outside the table above comes out with every
    // row's date and amount right, as written or after one sign flip.
    EXPECT_EQ(exact + flipped, compared - int(kNotYetRight.size()));
}
