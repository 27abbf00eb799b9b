// Date conversion over a large generated set of date texts (every separator, the three
// orders, two- and four-digit years, month names of several languages, times, weekdays,
// marks and junk) against a checked-in list of the results: the result, the date, the order
// the text was read in and the order it proved, under several settings. The list was made
// by an earlier, plainer form of the conversion; any rework must give it back unchanged.
//
// MOXWELL_DATE_GOLDEN_WRITE=<file> writes the list that the current code gives instead.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <memory>

#include "model/DateHelper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "support/RecordedList.h"

namespace {

const QString kGoldenFile = QStringLiteral(MOXWELL_TEST_DATA "/../model/date-conversion-golden.tsv");

// Deterministic picks (a linear congruential generator), so the set is the same everywhere.
class Picker {
public:
    template <size_t N>
    QString From(const char16_t *const (&items)[N])
    {
        return QString::fromUtf16(items[Next() % N]);
    }
    uint32_t Next()
    {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(FState >> 33);
    }

private:
    uint64_t FState = 20260310;
};

QStringList DateTexts()
{
    const char16_t *const days[] = {u"1", u"01", u"9", u"12", u"13", u"15", u"28", u"29", u"30", u"31",
                                    u"32", u"0", u"00", u"1ST", u"2nd", u"3rd", u"15th", u" 7"};
    const char16_t *const months[] = {u"1", u"01", u"2", u"02", u"6", u"12", u"13", u"0", u"Jan", u"JAN",
                                      u"jan.", u"January", u"Feb", u"fév", u"Mar", u"März", u"mai",
                                      u"Juni", u"juillet", u"août", u"Sep", u"Sept", u"octubre", u"Dezember",
                                      u"dic", u"Mei", u"DEC", u"Okt"};
    const char16_t *const years[] = {u"19", u"2019", u"2020", u"24", u"26", u"55", u"56", u"75", u"99",
                                     u"00", u"155", u"1901", u"1902", u"9998", u"9999", u"", u"'19", u"2026"};
    const char16_t *const separators[] = {u"/", u"-", u".", u" ", u", ", u"'", u"", u" - ", u". ", u"/ ",
                                          u",", u"\u00A0", u"_"};
    const char16_t *const before[] = {u"", u"", u"", u"MON ", u"Tuesday, ", u"THU ", u"#", u"$", u"£",
                                      u"EUR ", u"Balance ", u" ", u"*", u"On ", u"de ", u"15 "};
    const char16_t *const after[] = {u"", u"", u"", u" 10:30", u"T10:30:00", u" 10:30:00 AM", u" EST",
                                     u" (UTC+01:00)", u", 09:15", u" ", u"x", u"/", u".", u" 9:30 PST",
                                     u"T10:30:00Z", u" 12:03:01", u"Z", u" 2019"};
    QStringList texts;
    Picker pick;
    for (int i = 0; i < 2000; ++i) {
        const QString d = pick.From(days);
        const QString m = pick.From(months);
        const QString y = pick.From(years);
        const QString s1 = pick.From(separators);
        const QString s2 = pick.Next() % 4 == 0 ? pick.From(separators) : s1;
        QString core;
        switch (pick.Next() % 4) {
        case 0: core = m + s1 + d + (y.isEmpty() ? QString() : s2 + y); break;
        case 1: core = d + s1 + m + (y.isEmpty() ? QString() : s2 + y); break;
        case 2: core = y + s1 + m + s2 + d; break;
        default: core = d + m + y; break;  // written together: 15JAN2019, 150119
        }
        // Every other text bare, so that a good share of the set are dates.
        const bool decorated = pick.Next() % 2 == 0;
        texts << (decorated ? pick.From(before) + core + pick.From(after) : core);
    }
    // Forms the combinations above do not make: compact digits and timestamps, colon dates,
    // range and repeated-month texts, and junk.
    const char16_t *const extra[] = {
        u"20190115", u"01152019", u"150119", u"19000115", u"20240131093000", u"20240131093000.000[-5:EST]",
        u"2012:03:01", u"2012:03:01 10:00:00", u"JAN15/JAN16", u"31. Dezember 2019", u"15 de enero de 2019",
        u"August 15, 2019", u"1/15/2019 10:30 EST", u"9:30", u"12.50", u"-458,03", u"1.234,56", u"-12.5",
        u"0", u"", u"  ", u"MERCHANT 12 PURCHASE #12", u"12:34:56", u"1:2:3:4", u"\"1/2\"/3", u"1/1/-5",
        u"99999999999999999999/1/1", u"DEC.31.2019", u"12.31.2019", u"15.01.19", u"1.2.3", u"..", u"1.",
        u"2019-13-01", u"13/13/2019", u"02/29/2019", u"29.02.2020", u"2019/2/29", u"Sat 14 Mar 2026",
        u"\u0661/1/2019", u"\uFF11/\uFF12/\uFF13", u"Thursday 1st of March", u"3rd Feb", u"THRU 5/6",
        u"Q4 2019", u"123456", u"1234567", u"123456789", u"12/12", u"5/6", u"06/05/07",
        // a time of day that no blank or "T" introduces
        u"2019/01/15-10:30:00", u"15.01.2019/10:30:00", u"01/15/2019,10:30:00", u"1510:30:002019",
        u"Jan 15 2019-10:30:00 ", u"15-01-19_23:59:59x", u"a1:2:3", u"ab:cd:ef 1/2/3", u"1/2/3 12:34:5",
        u"JAN 1510:30:00", u"15.01.201910:30:00", u"2019-01-1510:30:00Z",
    };
    for (const char16_t *e : extra)
        texts << QString::fromUtf16(e);
    // Words of memos and payees: a number (of any length) among words, marks and month or
    // weekday names, as the payee clean-up asks about them ("KAUF  9999", "#12345").
    const char16_t *const words[] = {u"KAUF", u"HÄNDLER", u"PURCHASE", u"MERCHANT", u"REF", u"Jan",
                                     u"OKT.", u"Mai", u"MON", u"EST", u"1ST", u"th", u"de", u"x", u"#", u"*",
                                     u"(UTC)", u"12:30", u"'"};
    const char16_t *const gaps[] = {u" ", u"  ", u"/", u".", u"-", u",", u""};
    for (int i = 0; i < 400; ++i) {
        QString text;
        const int tokens = 1 + int(pick.Next() % 4);
        for (int k = 0; k < tokens; ++k) {
            if (k > 0)
                text += pick.From(gaps);
            if (pick.Next() % 2 == 0) {
                const int length = 1 + int(pick.Next() % 15);
                for (int n = 0; n < length; ++n)
                    text += QChar(u'0' + int(pick.Next() % 10));
            } else {
                text += pick.From(words);
            }
        }
        texts << text;
    }
    return texts;
}

// One conversion as a short text: "-" for no date, else the date in hours since the origin,
// the order it was read in and the order it proved ("." when it proved none).
QString ConvertOnce(const QString &text, const QString &order, int year)
{
    const QString none = QStringLiteral("none");
    TDateHelper::SetConfirmedDateFormat(none);
    rtl::TDate date = 77;
    int used = 77;
    const bool ok = TDateHelper::ConvertDate(text, date, order, year, &used);
    const QString proven = TDateHelper::ConfirmedDateFormat();
    if (!ok && date == 0 && used == -1 && proven == none)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3:%4")
        .arg(ok ? 1 : 0)
        .arg(qint64(std::llround(date * 24)))
        .arg(used)
        .arg(proven == none ? QStringLiteral(".") : proven);
}

// The conversion made twice: the second time the text is known, and must give (and prove)
// what the first gave.
QString Convert(const QString &text, const QString &order, int year)
{
    const QString first = ConvertOnce(text, order, year);
    EXPECT_EQ(ConvertOnce(text, order, year).toStdString(), first.toStdString()) << text.toStdString();
    return first;
}

class DateConversionGoldenTest : public ::testing::Test {
protected:
    void TearDown() override { TDateHelper::Finalize(); }

    void Start(const rtl::TFormatSettings &fs)
    {
        settings_.reset();
        settings_ = std::make_unique<rtl::ScopedFormatSettings>(fs);
        TDateHelper::Initialize();
    }

    // The results of one text, under en_US settings with each order and year rule and with
    // dots off, then under German settings ("." as the locale's separator).
    QString Row(const QString &text)
    {
        QStringList row{text};
        Start(rtl::TFormatSettings::EnglishUS());
        row << Convert(text, QStringLiteral("m/d/y"), 0) << Convert(text, QStringLiteral("d/m/y"), 2021)
            << Convert(text, QStringLiteral("y/m/d"), -1) << Convert(text, QString(), 0);
        TDateHelper::ConsiderDotAsSeparator(false);
        row << Convert(text, QStringLiteral("d/m/y"), 0);
        Start(rtl::TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
        row << Convert(text, QString(), 0) << Convert(text, QStringLiteral("m/d/y"), -1);
        return row.join(u'\t');
    }

    rtl::ScopedFixedClock clock_{rtl::EncodeDate(2026, 3, 10) + 10.5 / 24.0};
    std::unique_ptr<rtl::ScopedFormatSettings> settings_;
};

TEST_F(DateConversionGoldenTest, GeneratedTextsGiveTheRecordedResults)
{
    const QStringList texts = DateTexts();
    QStringList rows;
    for (const QString &text : texts)
        rows << Row(text);

    // The set is worth its name: a good share of the texts are dates in some setting.
    ExpectRecordedList(rows, kGoldenFile, "MOXWELL_DATE_GOLDEN_WRITE",
                       [](const QString &line) { return line.count(u':') > 0; });
}

} // namespace
