// The QIF writer: the records of a statement written straight as Windows-1252 bytes, against
// the text records encoded afterwards (the road of code pages that cannot be encoded piece by
// piece); the amounts by integer arithmetic against the pattern formatting; the order by
// account and the count of fields the code page cannot hold, which the save works out first;
// and the whole save of a statement into a file, streamed.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <utility>

#include "formats/QIFParser.h"
#include "model/AmountHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "session/ConversionSession.h"

namespace {

// A statement of `rows` card payments over a year, sorted by date, every fifth payee with a
// non-ASCII letter.
void MakeStatement(TParsedTransactionList &list, int rows)
{
    auto *account = new TParsedAccount(QStringLiteral("bench.csv"));
    for (int i = 0; i < rows; ++i) {
        auto *T = new TParsedTransaction(account);
        T->SetDate(rtl::EncodeDate(2023, 1, 1) + i * 365 / rows);
        T->SetAmount(double((i * 7919) % 100000 - 50000) / 100);
        T->SetMappedPayee(i % 5 ? QStringLiteral("MERCHANT %1 PURCHASE").arg(i % 977)
                                : QStringLiteral("H\u00C4NDLER %1 KAUF").arg(i % 977));
        T->SetMemo(QStringLiteral("MERCHANT %1 PURCHASE #%2").arg(i % 977).arg(i));
        T->SetRawCategory(QStringLiteral("Cat%1").arg(i % 13));
        list.Add(T);
    }
}

class QIFBench {
public:
    explicit QIFBench(int rows)
    {
        rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
        ConversionStartup();
        MakeStatement(list, rows);
    }
    ~QIFBench()
    {
        list.Clear();
        ConversionShutdown();
    }
    TParsedTransactionList list;
};

void BM_QIFRecordsAsBytes(benchmark::State &state)
{
    QIFBench bench(int(state.range(0)));
    for (auto _ : state) {
        TQIFRecordWriter writer(false, 2, 6, true, 0, 1252);
        QByteArray bytes;
        for (int i = 0; i < bench.list.Count(); ++i)
            writer.AppendRecord(*bench.list[i], bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QIFRecordsAsTextThenEncoded(benchmark::State &state)
{
    QIFBench bench(int(state.range(0)));
    for (auto _ : state) {
        TQIFRecordWriter writer(false, 2, 6, true, 0);
        QString text;
        for (int i = 0; i < bench.list.Count(); ++i)
            writer.AppendRecord(*bench.list[i], text);
        const QByteArray bytes = rtl::EncodeText(text, 1252);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QIFAmountsByIntegers(benchmark::State &state)
{
    char text[32];
    for (auto _ : state)
        for (int i = -50000; i < 50000; i += 7)
            benchmark::DoNotOptimize(FormatFixedDecimals(i / 100.0, 2, '.', text));
    state.SetItemsProcessed(state.iterations() * (100000 / 7));
}

void BM_QIFAmountsByPattern(benchmark::State &state)
{
    const QString pattern = TAmountHelper::PrepareAmountFormat(2);
    for (auto _ : state)
        for (int i = -50000; i < 50000; i += 7)
            benchmark::DoNotOptimize(rtl::FormatFloat(pattern, i / 100.0, QChar(u'.'), QChar(u',')));
    state.SetItemsProcessed(state.iterations() * (100000 / 7));
}

// The order by account of a statement already in that order (0), of the same rows in a
// scattered order (1), and scattered with a time of day on every date (2).
void BM_SortByAccount(benchmark::State &state)
{
    QIFBench bench(100000);
    TParsedTransactionRefList rows = bench.list.ToRefList();
    if (state.range(0) != 0)
        for (size_t i = 0; i < rows.size(); ++i)
            std::swap(rows[i], rows[(i * 7919) % rows.size()]);
    if (state.range(0) == 2)
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i]->SetDate(rows[i]->Date() + double((i * 37) % 96) / 96);
    for (auto _ : state) {
        TParsedTransactionRefList refs = rows;
        SortParsedTransactionsByAccount(refs);
        benchmark::DoNotOptimize(refs.data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The fields a Windows-1252 QIF file cannot hold: every payee, memo and category looked at.
void BM_QIFCharacterLoss(benchmark::State &state)
{
    QIFBench bench(100000);
    const TParsedTransactionRefList refs = bench.list.ToRefList();
    TOutputOptions qif;
    qif.Kind = TOutputKind::QIF;
    for (auto _ : state)
        benchmark::DoNotOptimize(TConversionSession::CharacterLoss(refs, TQIFOptions(), qif).Fields);
    state.SetItemsProcessed(state.iterations() * 100000);
}

// The save as "Convert" makes it, into a file of a temporary folder.
void BM_QIFSaveStreamed(benchmark::State &state)
{
    QIFBench bench(int(state.range(0)));
    QTemporaryDir dir;
    auto session = std::make_unique<TConversionSession>();
    const QString path = dir.filePath(QStringLiteral("out.QIF"));
    for (auto _ : state) {
        TParsedTransactionRefList refs = bench.list.ToRefList();
        benchmark::DoNotOptimize(session->SaveQIFFile(path, refs, TQIFOptions()).Saved);
    }
    session.reset();  // before the model shuts down
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_QIFRecordsAsBytes)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QIFRecordsAsTextThenEncoded)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QIFAmountsByIntegers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QIFAmountsByPattern)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByAccount)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QIFCharacterLoss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QIFSaveStreamed)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
