#pragma once
// Shared by the benchmarks of the text road: a fixed process-wide state and the peak memory.

#include <sys/resource.h>

#include <cstdio>

#include <QString>
#include <QStringList>

#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "support/ProcessState.h"

namespace benchsupport {

// Peak resident memory of the process, in KB: since the start, or since ResetPeakRss.
inline long PeakRssKb()
{
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(f);
        if (kb >= 0)
            return kb;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts a new peak at the memory now in use (Linux), so that one benchmark's figure is
// not that of an earlier, larger one.
inline void ResetPeakRss()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// en_US settings, a fixed clock and the import's process-wide state started afresh.
inline void SetUpImportState()
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    rtl::SetNowSource([] { return rtl::EncodeDate(2024, 6, 15) + 0.4375; });
    moxtest::ResetImportState();
}

// A realistic statement: a title, a header, then rows with dates, signed amounts with
// decimals, payees, memos and a running balance.
inline QStringList MakeStatement(int rows)
{
    static const char *const payees[] = {"Coffee Corner", "City Grocery", "Metro Transit", "Employer Inc",
                                         "Online Books", "Gas Station 42", "Pharmacy", "Landlord LLC"};
    QStringList lines;
    lines.reserve(rows + 2);
    lines << QStringLiteral("Checking account statement");
    lines << QStringLiteral("Date,Description,Memo,Amount,Balance");
    double balance = 1000.0;
    quint32 seed = 12345;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int day = 1 + int((seed >> 8) % 28);
        const int month = 1 + int((seed >> 16) % 12);
        const double amount = (int((seed >> 4) % 20000) - 15000) / 100.0;
        balance += amount;
        lines << QStringLiteral("%1/%2/2023,%3,Ref %4,%5,%6")
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(day, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1String(payees[(seed >> 20) % 8]))
                     .arg(i)
                     .arg(amount, 0, 'f', 2)
                     .arg(balance, 0, 'f', 2);
    }
    return lines;
}

// The window's text road for one statement: separator guess, line preparation, layout
// detection and the scan. Returns the number of transactions.
inline int ImportStatement(const QStringList &statement, const QString &fileName)
{
    QStringList lines = statement;
    PrepareLines(lines);
    const TCSVConfig config = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    TParsedTransactionList list;
    rtl::TStringList header;
    return ScanCSV(lines, config, &header, &list, {}, {}, fileName);
}

} // namespace benchsupport
