// The payee clean-up of memos: one memo at a time, and through the cleaner that keeps its
// answers by memo text, on memos that all differ and on memos of a few merchants that repeat.
// The texts are ASCII (a US statement) or hold letters beyond ASCII (a German one).
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "model/ParserCommons.h"
#include "support/ProcessState.h"

namespace {

// Statement-like memos: a card phrase, a merchant (one of `merchants`), a store number, and a
// reference that makes each memo its own unless `repeat`.
QStringList Memos(int rows, int merchants, bool german, bool repeat)
{
    static const char16_t *const kLeads[] = {u"POS PURCHASE", u"DEBIT CARD PURCHASE", u"CHECKCARD 0412", u"",
                                             u"BILL PAYMENT TO", u"ACH DEBIT"};
    QStringList memos;
    memos.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const int m = i % merchants;
        const QString lead = QString::fromUtf16(kLeads[m % 6]);
        const QString name = german ? QStringLiteral("H\u00C4NDLER %1 KAUF").arg(m) : QStringLiteral("MERCHANT %1 STORE").arg(m);
        QString memo = lead.isEmpty() ? name : lead + u' ' + name;
        if (!repeat)
            memo += QStringLiteral(" #%1").arg(i);
        memos.append(memo);
    }
    return memos;
}

void Run(benchmark::State &state, bool german, bool repeat, bool cached)
{
    moxtest::ResetImportState();
    const QStringList memos = Memos(int(state.range(0)), 977, german, repeat);
    for (auto _ : state) {
        TPayeeCleaner cleaner;
        qsizetype total = 0;
        for (const QString &memo : memos)
            total += cached ? cleaner.Cleanup(memo).size() : CleanupPayee(memo).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * memos.size());
}

// Memos without a bank phrase, each its own ("MERCHANT 17 PURCHASE #17"), through the cleaner:
// every one is cleaned.
void RunShort(benchmark::State &state, bool german)
{
    moxtest::ResetImportState();
    QStringList memos;
    for (int i = 0; i < int(state.range(0)); ++i)
        memos.append(german ? QStringLiteral("H\u00C4NDLER %1 KAUF #%1").arg(i)
                            : QStringLiteral("MERCHANT %1 PURCHASE #%1").arg(i));
    for (auto _ : state) {
        TPayeeCleaner cleaner;
        qsizetype total = 0;
        for (const QString &memo : memos)
            total += cleaner.Cleanup(memo).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * memos.size());
}

void BM_PayeeUS(benchmark::State &state) { Run(state, false, false, false); }
void BM_PayeeGerman(benchmark::State &state) { Run(state, true, false, false); }
void BM_PayeeCleanerDistinctUS(benchmark::State &state) { Run(state, false, false, true); }
void BM_PayeeCleanerShortUS(benchmark::State &state) { RunShort(state, false); }
void BM_PayeeCleanerShortGerman(benchmark::State &state) { RunShort(state, true); }
void BM_PayeeCleanerRepeatedUS(benchmark::State &state) { Run(state, false, true, true); }
void BM_PayeeCleanerRepeatedGerman(benchmark::State &state) { Run(state, true, true, true); }

} // namespace

BENCHMARK(BM_PayeeUS)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeGerman)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCleanerDistinctUS)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCleanerShortUS)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCleanerShortGerman)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCleanerRepeatedUS)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayeeCleanerRepeatedGerman)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
