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
