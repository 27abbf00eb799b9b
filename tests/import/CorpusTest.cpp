// Every statement of the shared corpus goes through line preparation, detection and the scan;
// the results are compared with what a person reading the statement would record.
#include "ImportTestSupport.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

#include <iostream>

using namespace moxtest;

namespace {

struct TCorpusFile {
    QString name;
    QString encoding;
};

// Code page of a MANIFEST encoding description; 0 for the spreadsheet binaries.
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

QList<TCorpusFile> ReadManifest()
{
    QList<TCorpusFile> files;
    QFile f(CorpusPath(QStringLiteral("MANIFEST.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return files;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList head = lines.value(0).split(u'\t');
    const int fileCol = int(head.indexOf(QStringLiteral("file")));
    const int encCol = int(head.indexOf(QStringLiteral("encoding")));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(u'\t');
        if (cols.size() > qMax(fileCol, encCol) && !cols[fileCol].isEmpty())
            files.append({cols[fileCol], cols[encCol]});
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

class Corpus : public ImportTest {};

} // namespace

TEST_F(Corpus, EveryStatementLoadsAndIsComparedWithExpected)
{
    const QList<TCorpusFile> files = ReadManifest();
    ASSERT_GE(files.size(), 35);
    int loaded = 0;
    int compared = 0;
    int matching = 0;
    QString report;
    QTextStream out(&report);
    for (const TCorpusFile &file : files) {
        const int codePage = CodePageOf(file.encoding);
        if (codePage == 0)
            continue;
        ResetImportState();
        QStringList lines;
        ASSERT_TRUE(rtl::ReadTextFileLines(CorpusPath(QStringLiteral("files/") + file.name), codePage, lines))
            << file.name.toStdString();
        TParsedTransactionList list;
        const TImported r = ImportLines(lines, list, QStringLiteral("m/d/y"), file.name);
        ++loaded;
        EXPECT_EQ(r.count, list.Count()) << file.name.toStdString();
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list[i]->Row(), i + 1) << file.name.toStdString();
            EXPECT_TRUE(list[i]->Date() != 0 || list[i]->Amount() != 0 || list[i]->Quantity() != 0)
                << file.name.toStdString();
        }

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
        for (int i = 0; i < qMin<int>(expected.size(), list.Count()); ++i) {
            const QString gotDate = Ymd(list[i]->Date());
            const QString gotAmount = QString::number(list[i]->Amount(), 'f', 2);
            if (gotDate != expected[i].date)
                ++dateDiffs;
            if (gotAmount != expected[i].amount)
                ++amountDiffs;
            if (firstDiff.isEmpty() && (gotDate != expected[i].date || gotAmount != expected[i].amount))
                firstDiff = QStringLiteral("row %1: got %2 %3, expected %4 %5")
                                .arg(i + 1)
                                .arg(gotDate, gotAmount, expected[i].date, expected[i].amount);
        }
        const bool same = expected.size() == list.Count() && dateDiffs == 0 && amountDiffs == 0;
        if (same)
            ++matching;
        out << file.name << ": " << list.Count() << "/" << expected.size() << " rows"
            << (same ? QStringLiteral(" match") : QStringLiteral(" DIFFER"));
        if (!same)
            out << " (dates " << dateDiffs << ", amounts " << amountDiffs << "; " << firstDiff << ")";
        out << "  [sep '" << (r.config.CFieldSeparator == u'\t' ? QStringLiteral("TAB") : QString(r.config.CFieldSeparator))
            << "' start " << r.config.StartLine << (r.config.CHasHeader ? " header" : " no-header") << " date '"
            << r.config.DateField << "' amt '" << r.config.AmountField << "' in '" << r.config.AmountInField
            << "' out '" << r.config.AmountOutField << "' type '" << r.config.ColumnTypeField << "']\n";
    }
    out.flush();
    std::cout << report.toStdString();
    EXPECT_EQ(loaded, 33);
    EXPECT_GE(compared, 26);
    // Files whose dates and amounts all match the expected records today; a change of the
    // import that breaks one of them shows here.
    EXPECT_GE(matching, 13);
}
