// Per-row account bookkeeping: linking rows to their account, dropping rows that give no
// transaction, and emptying the list. The cost per row must not grow with the statement.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/ParsedTransaction.h"

static void BM_LinkDropAndClear(benchmark::State &state)
{
    const int rows = int(state.range(0));
    ModelStartup();
    for (auto _ : state) {
        TParsedTransactionList kept;
        for (int i = 0; i < rows; ++i) {
            // The scan's pattern: create, date, link; rows that give no transaction are freed.
            auto t = std::make_unique<TParsedTransaction>();
            t->SetDate(45000 + i % 400);
            t->AssignAccount(DefaultAccountLabel, QStringLiteral("f.csv"));
            if (i % 2)
                kept.Add(std::move(t));
        }
        TParsedAccount *reader = new TParsedAccount(QStringLiteral("q.qif"));
        for (int i = 0; i < rows; ++i)
            kept.Add(new TParsedTransaction(reader));  // the statement readers' constructor
        kept.Clear();
    }
    ModelShutdown();
    state.SetItemsProcessed(state.iterations() * rows * 2);
    state.SetComplexityN(rows);
}
BENCHMARK(BM_LinkDropAndClear)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
