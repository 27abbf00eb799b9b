// The cost of the reading check beside the scan it precedes: a reading that passes costs
// one pass over the data rows (with the survey of the columns), a disproved one about one
// pass per alternative weighed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "ImportBenchSupport.h"
#include "import/ReadingCheck.h"

namespace {

using benchsupport::SetUpImportState;

enum TKind {
    kSigned = 0,         // signed amounts and a running balance: the reading passes
    kUnsignedDebits = 1, // every amount a debit written without a sign: the balance proves the sign
    kUnsignedMixed = 2,  // debits and credits written without a sign: no alternative mends it
    kGerman = 3,         // as kSigned, written as German banks write it (";", d.m.yyyy, decimal comma)
};

// A statement of `rows` rows, oldest first, with a running balance.
QStringList MakeStatement(int rows, TKind kind)
{
    static const char *const payees[] = {"Coffee Corner", "City Grocery", "Metro Transit", "Employer Inc",
                                         "Online Books", "Gas Station 42", "Pharmacy", "Landlord LLC"};
    const bool german = kind == kGerman;
    QStringList lines;
    lines.reserve(rows + 1);
    lines << (german ? QStringLiteral("Buchungstag;Verwendungszweck;Memo;Betrag;Saldo")
                     : QStringLiteral("Date,Description,Memo,Amount,Balance"));
    double balance = 1000000.0;
    quint32 seed = 12345;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int day = i * 365 / qMax(rows, 1);
        const int month = 1 + day / 31 % 12;
        const int dom = 1 + day % 28;
        double amount = (int((seed >> 4) % 20000) - 15000) / 100.0;
        if (kind == kUnsignedDebits)
            amount = -qAbs(amount) - 0.01;
        balance += amount;
        const double written = kind == kSigned || german ? amount : qAbs(amount);
        if (german) {
            lines << QStringLiteral("%1.%2.2023;%3;Ref %4;%5;%6")
                         .arg(dom, 2, 10, QLatin1Char('0'))
                         .arg(month, 2, 10, QLatin1Char('0'))
                         .arg(QLatin1String(payees[(seed >> 20) % 8]))
                         .arg(i)
                         .arg(QString::number(written, 'f', 2).replace(u'.', u','))
                         .arg(QString::number(balance, 'f', 2).replace(u'.', u','));
            continue;
        }
        lines << QStringLiteral("%1/%2/2023,%3,Ref %4,%5,%6")
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(dom, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1String(payees[(seed >> 20) % 8]))
                     .arg(i)
                     .arg(written, 0, 'f', 2)
                     .arg(balance, 0, 'f', 2);
    }
    return lines;
}

QStringList Prepared(const QStringList &statement, QChar separator = u',')
{
    QStringList lines = statement;
    NormalizeLines(lines, separator);
    TrimStrings(lines);
    return lines;
}

// The scan alone: the pass the check is measured against.
void BM_Scan(benchmark::State &state)
{
    const int rows = int(state.range(0));
    SetUpImportState();
    QStringList lines = Prepared(MakeStatement(rows, kSigned));
    const TCSVConfig config = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    for (auto _ : state) {
        TParsedTransactionList list;
        rtl::TStringList header;
        benchmark::DoNotOptimize(ScanCSV(lines, config, &header, &list, {}, {}, QStringLiteral("bench.csv")));
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    ModelShutdown();
}

void BM_Check(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const TKind kind = TKind(state.range(1));
    SetUpImportState();
    const bool german = kind == kGerman;
    if (german) {
        rtl::FormatSettings().DecimalSeparator = u',';
        rtl::FormatSettings().ListSeparator = u';';
    }
    const QStringList lines = Prepared(MakeStatement(rows, kind), german ? u';' : u',');
    const TCSVConfig config = DetectCSVConfig(lines, german ? QStringLiteral("d/m/y") : QStringLiteral("m/d/y"));
    TReadingCheck check;
    for (auto _ : state) {
        check = CheckReading(lines, config);
        benchmark::DoNotOptimize(check.Replaced);
    }
    if ((kind == kUnsignedDebits) != check.Replaced)
        state.SkipWithError("the check did not decide as this statement needs");
    // Readings read: the detected one and every alternative weighed.
    state.counters["readings"] = double(check.Candidates + 1);
    state.counters["rows_per_s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    ModelShutdown();
}

} // namespace

BENCHMARK(BM_Scan)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)
    ->Args({1000, kSigned})
    ->Args({100000, kSigned})
    ->Args({1000, kUnsignedDebits})
    ->Args({100000, kUnsignedDebits})
    ->Args({1000, kUnsignedMixed})
    ->Args({100000, kUnsignedMixed})
    ->Args({1000, kGerman})
    ->Args({100000, kGerman})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
