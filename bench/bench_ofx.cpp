// The OFX reader on one-line documents of 1 MB and 4 MB: the time per byte stays the same
// (the tokenizer keeps a position in the text instead of copying the rest of it per tag).
// Each size runs for at least 2 s: the first pass over a 4 MB document mostly measures the
// heap growing.
// Also the reader's tokenizer alone, on a line of tags without transactions, the heap that
// each transaction read holds, and the writer on a statement of 100,000 transactions.

#include <benchmark/benchmark.h>

#include <QStringList>


#include "HeapInUse.h"
#include "formats/OFXParser.h"
#include "formats/StatementFiles.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"

namespace {

// A one-line bank statement of about `bytes` bytes.
QString OneLineStatement(qsizetype bytes, bool withTransactions)
{
    const QString record = withTransactions
        ? QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180305<TRNAMT>-12.34<FITID>F1<NAME>ACME STORE"
                         "<MEMO>coffee and cake</STMTTRN>")
        : QStringLiteral("<DTSTART>20180305<DTEND>20180306<BANKID>122000661<BRANCHID>77<SEVERITY>INFO<CODE>0");
    QString line = QStringLiteral("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM>"
                                  "<BANKTRANLIST>");
    line.reserve(bytes + record.size() + 200);
    while (line.size() < bytes)
        line += record;
    line += QStringLiteral("</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    return line;
}

void Read(benchmark::State &state, bool withTransactions)
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    ModelStartup();
    const QStringList lines{OneLineStatement(state.range(0), withTransactions)};
    int count = 0;
    double held = 0;
    for (auto _ : state) {
        TParsedTransactionList list;
        const double before = HeapInUse();
        count = TOFXParser::ParseStrings(lines, QStringLiteral("bench.ofx"), TLoadCallback(),
                                         [&list](TParsedTransaction *T) { list.Add(T); });
        held = HeapInUse() - before;
        benchmark::DoNotOptimize(count);
        list.Clear();
        ModelShutdown();
        ModelStartup();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["transactions"] = count;
    if (count > 0)
        state.counters["heap_bytes_per_transaction"] = held / count;
    ModelShutdown();
}

void BM_OFXReadOneLineStatement(benchmark::State &state) { Read(state, true); }
void BM_OFXTokenizeOneLine(benchmark::State &state) { Read(state, false); }

// The whole document of a bank statement: the records are encoded as they are written.
void BM_OFXWriteStatement(benchmark::State &state)
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    ModelStartup();
    const int rows = int(state.range(0));
    qsizetype bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TParsedTransactionList list;
        TParsedAccount *A = new TParsedAccount(QStringLiteral("bench.csv"));
        for (int i = 0; i < rows; ++i) {
            auto *T = new TParsedTransaction(A);
            T->SetDate(45000 + i % 400);
            T->SetAmount(i % 2 ? -12.5 : 40.25);
            T->SetPayee(QStringLiteral("MERCHANT %1").arg(i % 500));
            T->SetMemo(QStringLiteral("PURCHASE #%1").arg(i));
            list.Add(T);
        }
        state.ResumeTiming();
        QByteArray out;
        WriteOFXDocument(list, false, OFXVersionItems().at(0), OFXEncodingItems().at(1), out, QString(), true);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        list.Clear();
        ModelShutdown();
        ModelStartup();
        state.ResumeTiming();
    }
    state.counters["document_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * rows);
    ModelShutdown();
}

} // namespace

BENCHMARK(BM_OFXWriteStatement)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFXReadOneLineStatement)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFXTokenizeOneLine)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
