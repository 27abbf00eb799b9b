// Hostile statement text through the text road (line preparation, layout detection, scan):
// one very long line, one line of very many fields, many short lines of quotes, each at N
// and 4N. Time and memory must grow in step with the input (about 4x from N to 4N). One line
// of 25 MB is also run beside a real statement of the same size: a long cell must cost about
// what the same number of bytes in rows costs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "ImportBenchSupport.h"

namespace {

using benchsupport::PeakRssKb;
using benchsupport::ResetPeakRss;
using benchsupport::SetUpImportState;

// One line of n letters, no separator.
QStringList LongLine(qsizetype n)
{
    QString line;
    line.reserve(n);
    quint32 seed = 7;
    for (qsizetype i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        line.append(QChar(u'a' + int((seed >> 16) % 26)));
    }
    return {line};
}

// One line of n commas: n + 1 empty fields.
QStringList ManyFields(qsizetype n) { return {QString(n, u',')}; }

// n short lines of quotes: every line holds an odd number of them.
QStringList QuoteLines(qsizetype n)
{
    static const QString kinds[] = {QStringLiteral("\""), QStringLiteral("\"\"\""), QStringLiteral("a,\"b"),
                                    QStringLiteral("\",\"")};
    QStringList lines;
    lines.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        lines << kinds[i % 4];
    return lines;
}

// The text road of the main window for one statement, with its time and peak memory.
void RunTextRoad(benchmark::State &state, const QStringList &input)
{
    SetUpImportState();
    ResetPeakRss();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchsupport::ImportStatement(input, QStringLiteral("hostile.csv")));
    state.SetBytesProcessed(state.iterations() * qint64(input.join(u'\n').size()));
    state.counters["peak_rss_MB"] = double(PeakRssKb()) / 1024.0;
    ModelShutdown();
}

// A real statement of about n characters.
QStringList StatementOfSize(qsizetype n)
{
    const QStringList ten = benchsupport::MakeStatement(10);
    const qsizetype perRow = (ten.join(u'\n').size() - ten.at(0).size() - ten.at(1).size()) / 10;
    return benchsupport::MakeStatement(int(n / std::max<qsizetype>(perRow, 1)));
}

void BM_OneLongLine(benchmark::State &state) { RunTextRoad(state, LongLine(state.range(0))); }
void BM_StatementOfTheSameSize(benchmark::State &state) { RunTextRoad(state, StatementOfSize(state.range(0))); }
void BM_OneLineOfManyFields(benchmark::State &state) { RunTextRoad(state, ManyFields(state.range(0))); }
void BM_ManyLinesOfQuotes(benchmark::State &state) { RunTextRoad(state, QuoteLines(state.range(0))); }

} // namespace

// peak_rss_MB is the peak of the process during the run, the input included.
BENCHMARK(BM_OneLongLine)->Arg(1 << 20)->Arg(4 << 20)->Arg(25000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatementOfTheSameSize)->Arg(25000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneLineOfManyFields)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyLinesOfQuotes)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
