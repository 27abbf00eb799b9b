// Cost per call of the amount and date conversions that every imported cell goes through.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/ParserCommons.h"
#include "platform/FormatSettings.h"

namespace {

// Called at the start of every benchmark here, so each run starts from en_US format settings and a
// freshly initialised TDateHelper, whatever an earlier benchmark left behind.
void FixSettings()
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    TDateHelper::Initialize();
}

const QStringList &AmountTexts()
{
    // A function-local static, built on first use and then shared. It mixes plain, parenthesised,
    // currency-marked, suffixed, space-grouped and oversized amounts, so the averages cover
    // several spellings.
    static const QStringList texts = {
        QStringLiteral("1,234.56"), QStringLiteral("(1.234,56)"), QStringLiteral("$-12.50"),
        QStringLiteral("100.00 DR"), QStringLiteral("\u00A3 1 234,56"), QStringLiteral("12.50 USD"),
        QStringLiteral("Total: 12.50"), QStringLiteral("999999999999.99"),
    };
    return texts;
}

const QStringList &DateTexts()
{
    static const QStringList texts = {
        QStringLiteral("01/15/2019"), QStringLiteral("15/01/2019"), QStringLiteral("2019-01-15T10:30:00"),
        QStringLiteral("Jan 15, 2019"), QStringLiteral("15 janvier 2019"), QStringLiteral("15.01.2019"),
        QStringLiteral("20190115"), QStringLiteral("01/15"),
    };
    return texts;
}

void BM_ConvertAmountNonStrict(benchmark::State &state)
{
    FixSettings();
    const QStringList &texts = AmountTexts();
    // The index cycles through all eight texts in turn. The time per iteration is therefore an
    // average over the whole mix, not the cost of one favourable spelling.
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAmountHelper::ConvertAmount(texts.at(i)));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_ConvertAmountNonStrict);

void BM_IsThisAmountStrict(benchmark::State &state)
{
    FixSettings();
    const QStringList &texts = AmountTexts();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TAmountHelper::isThisAmount(texts.at(i)));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_IsThisAmountStrict);

void BM_ConvertDate(benchmark::State &state)
{
    FixSettings();
    const QStringList &texts = DateTexts();
    qsizetype i = 0;
    // The converted date is written into d on each call and never read; only the returned value is
    // kept alive for the measurement.
    rtl::TDate d = 0;
    for (auto _ : state) {
        // Every text is read with "m/d/y" as the expected order, so "15/01/2019" and "01/15/2019"
        // are both measured against that one order.
        benchmark::DoNotOptimize(TDateHelper::ConvertDate(texts.at(i), d, QStringLiteral("m/d/y"), 0));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_ConvertDate);

// Cells that are not dates (payees, amounts) are tested as often as dates during detection.
void BM_IsDateOnNonDates(benchmark::State &state)
{
    FixSettings();
    // Only four texts, cycled the same way as in the benchmarks above.
    const QStringList texts = {QStringLiteral("STARBUCKS SEATTLE WA"), QStringLiteral("-12.50"),
                               QStringLiteral("Opening Balance"), QStringLiteral("REF 12345")};
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TDateHelper::IsDate(texts.at(i)));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_IsDateOnNonDates);

void BM_CleanupPayee(benchmark::State &state)
{
    FixSettings();
    // One memo is passed on every call, so this measures repeated clean-up of a single text rather
    // than a mix.
    const QString memo = QStringLiteral("POS PURCHASE 0412 10:23A AT WALMART #1234");
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanupPayee(memo));
}
BENCHMARK(BM_CleanupPayee);

} // namespace

BENCHMARK_MAIN();
