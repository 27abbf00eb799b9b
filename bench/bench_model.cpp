// Per-row account bookkeeping: linking rows to their account, dropping rows that give no
// transaction, and emptying the list. The cost per row must not grow with the statement.
// Also what a plain bank row costs: the record's size and the heap it holds per row.
#include <benchmark/benchmark.h>

#include <QLocale>

#include <memory>
#include <vector>

#include "HeapInUse.h"
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/FormatSettings.h"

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


// Rows filled as the CSV scan fills a statement's row: date text and date, amount, memo and
// its raw text, the payee cleaned from it, a category. The texts are made per row, as a
// reader makes them; the counters give the record's size and the heap held per row beside
// the texts' own characters.
static void BM_PlainBankRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    ModelStartup();
    double perRow = 0;
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(size_t(rows) * 3);
        for (int i = 0; i < rows; ++i) {
            cells.push_back(QStringLiteral("01/%1/2023").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
            cells.push_back(QStringLiteral("MERCHANT %1 PURCHASE #%2").arg(i % 500).arg(i));
            cells.push_back(QStringLiteral("Cat%1").arg(i % 20));
        }
        const double before = HeapInUse();
        TParsedTransactionList list;
        for (int i = 0; i < rows; ++i) {
            auto t = std::make_unique<TParsedTransaction>();
            t->SetRow(i + 1);
            t->SetRawDate(cells[size_t(i) * 3]);
            t->SetDate(45000 + i % 400);
            t->SetAmount(i % 2 ? -12.5 : 40.25);
            t->SetMemo(cells[size_t(i) * 3 + 1]);
            t->SetRawMemo(cells[size_t(i) * 3 + 1]);
            t->SetCheckNum(QString());
            t->SetRawCategory(cells[size_t(i) * 3 + 2]);
            t->SetPayee(t->Memo());
            list.Add(std::move(t));
        }
        perRow = (HeapInUse() - before) / rows;
        benchmark::DoNotOptimize(list.Count());
        state.PauseTiming();
        list.Clear();
        cells.clear();
        state.ResumeTiming();
    }
    ModelShutdown();
    state.counters["record_bytes"] = double(sizeof(TParsedTransaction));
    state.counters["heap_bytes_per_row"] = perRow;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PlainBankRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// The date and amount conversions of a statement's rows: each row's date text read in the
// statement's order three times (the reading check, the layout detection and the row reading
// each read it), the last word of its memo tested as a date, and its amount read.
// Arg 0: a US statement (01/31/2023, -224.10); arg 1: a German one (31.01.2023, -224,10).
static void BM_RowDatesAndAmounts(benchmark::State &state)
{
    const bool german = state.range(0) == 1;
    rtl::ScopedFormatSettings settings(german ? rtl::TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany))
                                              : rtl::TFormatSettings::EnglishUS());
    TDateHelper::Initialize();
    const int rows = 10000;
    std::vector<QString> dates, words, amounts;
    for (int i = 0; i < rows; ++i) {
        const QString day = QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString month = QStringLiteral("%1").arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        dates.push_back(german ? day + u'.' + month + QStringLiteral(".2023")
                               : month + u'/' + day + QStringLiteral("/2023"));
        words.push_back(QStringLiteral("#%1").arg(i));
        amounts.push_back(QStringLiteral("%1%2%3%4")
                              .arg(i % 2 ? QStringLiteral("-") : QString())
                              .arg(100 + i % 400)
                              .arg(german ? u',' : u'.')
                              .arg(i % 100, 2, 10, QLatin1Char('0')));
    }
    const QString order = german ? QStringLiteral("d/m/y") : QStringLiteral("m/d/y");
    for (auto _ : state) {
        for (int i = 0; i < rows; ++i) {
            for (int read = 0; read < 3; ++read) {
                rtl::TDate d = 0;
                benchmark::DoNotOptimize(TDateHelper::ConvertDate(dates[size_t(i)], d, order, 0));
            }
            benchmark::DoNotOptimize(TDateHelper::IsDate(words[size_t(i)]));
            double v = 0;
            benchmark::DoNotOptimize(TAmountHelper::TryConvertAmount(amounts[size_t(i)], v, false));
        }
    }
    TDateHelper::Finalize();
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_RowDatesAndAmounts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
