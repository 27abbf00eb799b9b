#pragma once
// Shared helpers of the import tests: a clean process-wide state per test and a one-call
// import of statement text (separator guess, line preparation, detection, scan).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "support/ProcessState.h"
#include "support/TestEnv.h"

namespace moxtest {

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override { ResetImportState(); }
    void TearDown() override { ModelShutdown(); }
};

// The result of importing one statement text.
struct TImported {
    QStringList lines;
    TCSVConfig config;
    rtl::TStringList header;
    int count = 0;
};

inline QStringList PrepareLines(const QString &text)
{
    QStringList lines = rtl::SplitLines(text);
    ::PrepareLines(lines);
    return lines;
}

// Prepares, detects and scans the lines, appending to `list`.
inline TImported ImportLines(const QStringList &rawLines, TParsedTransactionList &list,
                             const QString &dateOrder = QStringLiteral("m/d/y"),
                             const QString &fileName = QStringLiteral("statement.csv"))
{
    TImported r;
    r.lines = rawLines;
    ::PrepareLines(r.lines);
    r.config = DetectCSVConfig(r.lines, dateOrder);
    r.count = ScanCSV(r.lines, r.config, &r.header, &list, {}, {}, fileName);
    return r;
}

inline TImported ImportText(const QString &text, TParsedTransactionList &list,
                            const QString &dateOrder = QStringLiteral("m/d/y"),
                            const QString &fileName = QStringLiteral("statement.csv"))
{
    return ImportLines(rtl::SplitLines(text), list, dateOrder, fileName);
}

// The lines of a fixture under tests/data/import (UTF-8).
inline QStringList ImportFixture(const QString &name)
{
    QStringList lines;
    EXPECT_TRUE(rtl::ReadTextFileLines(DataPath(QStringLiteral("import/") + name), rtl::CP_UTF8, lines))
        << name.toStdString();
    return lines;
}

// "YYYY-MM-DD" of a date value, "none" for 0.
inline QString Ymd(rtl::TDate d)
{
    if (d == 0)
        return QStringLiteral("none");
    int y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    return QStringLiteral("%1-%2-%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

inline QStringList Dates(const TParsedTransactionList &list)
{
    QStringList out;
    for (TParsedTransaction *t : list)
        out << Ymd(t->Date());
    return out;
}

inline QList<double> Amounts(const TParsedTransactionList &list)
{
    QList<double> out;
    for (TParsedTransaction *t : list)
        out << t->Amount();
    return out;
}

} // namespace moxtest

// Readable failure output for Qt strings and lists.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[';
    for (int i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '\'' << l[i].toStdString() << '\'';
    *os << ']';
}
