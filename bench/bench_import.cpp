// Detection and scan of generated statements: rows per second and peak memory.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "ImportBenchSupport.h"

namespace {

using benchsupport::PeakRssKb;
using benchsupport::SetUpImportState;

// A realistic statement: a title, a header, then rows with dates, signed amounts with
// decimals, payees, memos and a running balance.
QStringList MakeStatement(int rows)
{
    static const char *const payees[] = {"Coffee Corner", "City Grocery", "Metro Transit", "Employer Inc",
                                         "Online Books", "Gas Station 42", "Pharmacy", "Landlord LLC"};
    QStringList lines;
    lines.reserve(rows + 2);
    lines << QStringLiteral("Checking account statement");
    lines << QStringLiteral("Date,Description,Memo,Amount,Balance");
    double balance = 1000.0;
    quint32 seed = 12345;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int day = 1 + int((seed >> 8) % 28);
        const int month = 1 + int((seed >> 16) % 12);
        const double amount = (int((seed >> 4) % 20000) - 15000) / 100.0;
        balance += amount;
        lines << QStringLiteral("%1/%2/2023,%3,Ref %4,%5,%6")
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(day, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1String(payees[(seed >> 20) % 8]))
                     .arg(i)
                     .arg(amount, 0, 'f', 2)
                     .arg(balance, 0, 'f', 2);
    }
    return lines;
}

void BM_DetectAndScan(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QStringList statement = MakeStatement(rows);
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

} // namespace

BENCHMARK(BM_DetectAndScan)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
