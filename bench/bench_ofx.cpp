// The OFX reader on one-line documents of 1 MB and 4 MB: the time per byte stays the same
// (the tokenizer keeps a position in the text instead of copying the rest of it per tag).
// Each size runs for at least 2 s: the first pass over a 4 MB document mostly measures the
// heap growing.
// Also the reader's tokenizer alone, on a line of tags without transactions.

#include <benchmark/benchmark.h>

#include <QStringList>

#include "formats/OFXParser.h"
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
    for (auto _ : state) {
        TParsedTransactionList list;
        count = TOFXParser::ParseStrings(lines, QStringLiteral("bench.ofx"), TLoadCallback(),
                                         [&list](TParsedTransaction *T) { list.Add(T); });
        benchmark::DoNotOptimize(count);
        list.Clear();
        ModelShutdown();
        ModelStartup();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["transactions"] = count;
    ModelShutdown();
}

void BM_OFXReadOneLineStatement(benchmark::State &state) { Read(state, true); }
void BM_OFXTokenizeOneLine(benchmark::State &state) { Read(state, false); }

} // namespace

BENCHMARK(BM_OFXReadOneLineStatement)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFXTokenizeOneLine)->Arg(1 << 20)->Arg(4 << 20)->MinTime(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
