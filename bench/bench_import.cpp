// Detection and scan of generated statements: rows per second and peak memory.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "ImportBenchSupport.h"

namespace {

using benchsupport::PeakRssKb;
using benchsupport::SetUpImportState;

void BM_DetectAndScan(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QStringList statement = benchsupport::MakeStatement(rows);
    SetUpImportState();
    int count = 0;
    for (auto _ : state) {
        count = benchsupport::ImportStatement(statement, QStringLiteral("bench.csv"));
        benchmark::DoNotOptimize(count);
    }
    if (count != rows)
        state.SkipWithError("not every row was converted");
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(PeakRssKb()) / 1024.0;
    ModelShutdown();
}

// Splitting the rows of a statement, as each pass over the rows does: a US row and a German
// row (";", dotted dates, decimal commas, every other amount negative), with dotted dates
// on for the German rows as the scan has them. Lines per second.
void BM_SplitRows(benchmark::State &state)
{
    const bool german = state.range(0) == 1;
    SetUpImportState();
    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        const QString amount = QString::number((i % 2 ? 1 : -1) * (100 + 37 * i) / 100.0, 'f', 2);
        const int day = 1 + i % 28;
        const int month = 1 + i % 12;
        lines << (german ? QStringLiteral("%1.%2.2023;HAENDLER %3 KAUF #%3;%4;Kat%5")
                               .arg(day, 2, 10, QLatin1Char('0'))
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(i)
                               .arg(QString(amount).replace(u'.', u','))
                               .arg(i % 7)
                         : QStringLiteral("%2/%1/2023,MERCHANT %3 PURCHASE #%3,%4,Cat%5")
                               .arg(day, 2, 10, QLatin1Char('0'))
                               .arg(month, 2, 10, QLatin1Char('0'))
                               .arg(i)
                               .arg(amount)
                               .arg(i % 7));
    }
    const QChar separator = german ? u';' : u',';
    QStringList row;
    TDateHelper::ConsiderDotAsSeparator(german);
    for (auto _ : state) {
        for (const QString &line : std::as_const(lines)) {
            ParseCSVLine(line, row, separator);
            benchmark::DoNotOptimize(row.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
    ModelShutdown();
}

// The balance-or-total test that each kept row's memo goes through: memos of ASCII letters,
// and German ones with a letter beyond ASCII. Memos per second.
void BM_BalanceLineTest(benchmark::State &state)
{
    const bool german = state.range(0) == 1;
    SetUpImportState();
    QStringList memos;
    for (int i = 0; i < 1000; ++i)
        memos << (german ? QStringLiteral(u"H\u00C4NDLER %1 KAUF #%1") : QStringLiteral("MERCHANT %1 PURCHASE #%1")).arg(i);
    int found = 0;
    for (auto _ : state) {
        for (const QString &memo : std::as_const(memos))
            found += IsBalanceOrTotalLine(memo, true) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != 0)
        state.SkipWithError("a memo was taken for a balance line");
    state.SetItemsProcessed(state.iterations() * memos.size());
    ModelShutdown();
}

} // namespace

BENCHMARK(BM_SplitRows)->ArgName("german")->Arg(0)->Arg(1);
BENCHMARK(BM_BalanceLineTest)->ArgName("german")->Arg(0)->Arg(1);
BENCHMARK(BM_DetectAndScan)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

// ---- layout detection and reading lines ---------------------------------------------------

#include <QByteArray>

#include "platform/Encoding.h"

namespace {

// A German statement's lines as written in Windows-1252 (";", dotted dates, decimal commas, a
// letter beyond ASCII in every memo, every other amount negative), and the same rows in US form.
QByteArray MakeStatementBytes(bool german, int rows)
{
    QByteArray bytes = german ? QByteArray("Buchungstag;Verwendungszweck;Betrag;Kategorie\r\n")
                              : QByteArray("Date,Description,Amount,Category\r\n");
    for (int i = 0; i < rows; ++i) {
        const QByteArray cents = QByteArray::number(100 + 37 * i % 90000);
        const QByteArray amount = (i % 2 ? "" : "-") + cents.left(cents.size() - 2) + (german ? "," : ".") + cents.right(2);
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        const QByteArray month = QByteArray::number(1 + i % 12).rightJustified(2, '0');
        const QByteArray n = QByteArray::number(i);
        bytes += german ? day + '.' + month + ".2023;H\xC4NDLER " + n + " KAUF #" + n + ';' + amount + ";Kat" + n.right(1)
                        : month + '/' + day + "/2023,MERCHANT " + n + " PURCHASE #" + n + ',' + amount + ",Cat" + n.right(1);
        bytes += "\r\n";
    }
    return bytes;
}

// The lines of a statement's bytes, decoded and split as a file read does. Lines per second.
void BM_DecodeLines(benchmark::State &state)
{
    const bool german = state.range(0) == 1;
    const QByteArray bytes = MakeStatementBytes(german, 10000);
    QStringList lines;
    for (auto _ : state) {
        lines.clear();
        if (rtl::DecodeTextLines(bytes, 1252, lines) != rtl::TextFileResult::Ok)
            state.SkipWithError("the bytes were not read");
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// The preparation and layout detection of a statement of 10,000 rows, each statement under its
// own locale's settings. Lines per second.
void BM_DetectLayout(benchmark::State &state)
{
    const bool german = state.range(0) == 1;
    SetUpImportState();
    if (german)
        rtl::FormatSettings() = rtl::TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    QStringList read;
    rtl::DecodeTextLines(MakeStatementBytes(german, 10000), 1252, read);
    QString dateField;
    for (auto _ : state) {
        QStringList lines = read;
        PrepareLines(lines);
        const TCSVConfig config = DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(german ? 1 : 0));
        dateField = config.DateField;
        benchmark::DoNotOptimize(config.StartLine);
    }
    if (dateField.isEmpty())
        state.SkipWithError("no date column was found");
    state.SetItemsProcessed(state.iterations() * read.size());
    ModelShutdown();
}

} // namespace

BENCHMARK(BM_DecodeLines)->ArgName("german")->Arg(0)->Arg(1);
BENCHMARK(BM_DetectLayout)->ArgName("german")->Arg(0)->Arg(1);
