/*
 * Checks the TFormatSettings record of separators, date pattern, code page and calendar names, and
 * the helpers that fill it from a QLocale. One test pins the fixed English (US) record. Others
 * build records from locales, turn Qt date letters into the program's own pattern letters, and map
 * a language and script to an ANSI code page. The last test checks that ScopedFormatSettings and
 * the single-field scoped guards change the process-wide FormatSettings() only while they live,
 * unwinding innermost first.
 */
#include <gtest/gtest.h>

#include "PlatformTestPrint.h"

#include "platform/FormatSettings.h"

using namespace rtl;

TEST(FormatSettingsTest, EnglishUSRecord)
{
    // The name lists are sized with ASSERT, which stops the test on failure, so the first() and
    // last() reads below never run on a short or empty list.
    const TFormatSettings s = TFormatSettings::EnglishUS();
    EXPECT_EQ(s.DecimalSeparator, QChar(u'.'));
    EXPECT_EQ(s.ThousandSeparator, QChar(u','));
    EXPECT_EQ(s.DateSeparator, QChar(u'/'));
    EXPECT_EQ(s.ListSeparator, QChar(u','));
    // This fixed record spells the month with uppercase M, while FromLocale for en_US yields the
    // lowercase program letters checked in the next test.
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("M/d/yyyy"));
    EXPECT_EQ(s.AnsiCodePage, 1252);
    ASSERT_EQ(s.ShortMonthNames.size(), 12);
    ASSERT_EQ(s.LongMonthNames.size(), 12);
    ASSERT_EQ(s.ShortDayNames.size(), 7);
    ASSERT_EQ(s.LongDayNames.size(), 7);
    EXPECT_EQ(s.ShortMonthNames.first(), QStringLiteral("Jan"));
    EXPECT_EQ(s.LongMonthNames.last(), QStringLiteral("December"));
    EXPECT_EQ(s.LongDayNames.first(), QStringLiteral("Sunday"));
}

TEST(FormatSettingsTest, FromLocaleTranslatesTheShortDateFormat)
{
    // One row per locale: the expected decimal and list separators, the short date pattern already
    // in program letters, and the separator character found inside that pattern.
    struct Case {
        const char *locale;
        QChar decimal;
        QChar list;
        const char *shortDate;
        QChar dateSeparator;
    };
    const Case cases[] = {
        {"en_US", u'.', u',', "m/d/yy", u'/'},
        {"de_DE", u',', u';', "dd.mm.yy", u'.'},
        {"sv_SE", u',', u';', "yyyy-mm-dd", u'-'},
        {"en_GB", u'.', u',', "dd/mm/yyyy", u'/'},
    };
    // Each expectation streams the locale name, so a failing row names itself, and the name-list
    // sizes are checked for every locale rather than only the first.
    for (const Case &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        const TFormatSettings s = TFormatSettings::FromLocale(locale);
        EXPECT_EQ(s.DecimalSeparator, c.decimal) << c.locale;
        EXPECT_EQ(s.ListSeparator, c.list) << c.locale;
        EXPECT_EQ(s.ShortDateFormat, QString::fromLatin1(c.shortDate)) << c.locale;
        EXPECT_EQ(s.DateSeparator, c.dateSeparator) << c.locale;
        EXPECT_EQ(s.ShortMonthNames.size(), 12);
        EXPECT_EQ(s.LongDayNames.size(), 7);
    }
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.ThousandSeparator, QChar(u'.'));
    // The lists are zero-based: index 2 is the third month, and the week runs from Sunday at 0 to
    // Saturday at 6, as in the English record.
    EXPECT_EQ(de.LongMonthNames.at(2), QStringLiteral("März"));
    EXPECT_EQ(de.LongDayNames.at(0), QStringLiteral("Sonntag"));
    EXPECT_EQ(de.LongDayNames.at(6), QStringLiteral("Samstag"));
    // Direction marks around the slashes of an Arabic short date are not the separator.
    EXPECT_EQ(TFormatSettings::FromLocale(QLocale(QStringLiteral("ar_SA"))).DateSeparator, QChar(u'/'));
}

TEST(FormatSettingsTest, QtFormatLettersBecomeProgramLetters)
{
    struct Case {
        const char *qt;
        const char *program;
    };
    // Worked mappings: month M becomes m, and minutes mm become nn, so "h:mm AP" gives "h:nn
    // ampm". Single-quoted literals become double-quoted, and a doubled single quote becomes a
    // quoted single quote. A lone y widens to yyyy, HH becomes hh, and the zone letter t is
    // dropped with the space before it.
    const Case cases[] = {
        {"M/d/yy", "m/d/yy"},
        {"dd.MM.yyyy", "dd.mm.yyyy"},
        {"d. M. y", "d. m. yyyy"},
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"},
        {"d 'de' MMMM 'de' y", "d \"de\" mmmm \"de\" yyyy"},
        {"dd''MM", "dd\"'\"mm"},
        {"h:mm AP", "h:nn ampm"},
        {"HH:mm:ss t", "hh:nn:ss"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PatternFromQtFormat(QString::fromUtf8(c.qt)), QString::fromUtf8(c.program)) << c.qt;
}

TEST(FormatSettingsTest, AnsiCodePageFollowsTheLanguage)
{
    struct Case {
        const char *locale;
        int codePage;
    };
    // The script decides over the country: Latin Serbian gives 1250 but Cyrillic Serbian 1251, and
    // Traditional Chinese in CN gives 950 where plain zh_CN gives 936. The C locale falls back to
    // 1252.
    const Case cases[] = {
        {"en_US", 1252},      {"de_DE", 1252},      {"fr_FR", 1252},      {"C", 1252},
        {"pl_PL", 1250},      {"cs_CZ", 1250},      {"sk_SK", 1250},      {"hu_HU", 1250},
        {"sl_SI", 1250},      {"hr_HR", 1250},      {"ro_RO", 1250},      {"sq_AL", 1250},
        {"bs_BA", 1250},      {"sr_Latn_RS", 1250}, {"sr_Cyrl_RS", 1251}, {"ru_RU", 1251},
        {"uk_UA", 1251},      {"be_BY", 1251},      {"bg_BG", 1251},      {"mk_MK", 1251},
        {"kk_KZ", 1251},      {"el_GR", 1253},      {"tr_TR", 1254},      {"az_AZ", 1254},
        {"he_IL", 1255},      {"ar_SA", 1256},      {"fa_IR", 1256},      {"ur_PK", 1256},
        {"et_EE", 1257},      {"lv_LV", 1257},      {"lt_LT", 1257},      {"vi_VN", 1258},
        {"th_TH", 874},       {"ja_JP", 932},       {"ko_KR", 949},       {"zh_CN", 936},
        {"zh_SG", 936},       {"zh_TW", 950},       {"zh_HK", 950},       {"zh_MO", 950},
        {"zh_Hant_CN", 950},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnsiCodePageForLocale(QLocale(QString::fromLatin1(c.locale))), c.codePage) << c.locale;
    // The record built by FromLocale carries the same code page as the direct lookup for that
    // locale.
    EXPECT_EQ(TFormatSettings::FromLocale(QLocale(QStringLiteral("pl_PL"))).AnsiCodePage, 1250);
}

TEST(FormatSettingsTest, ScopedChangesAreRestored)
{
    // Copy taken before any scope, so the closing checks compare against whatever settings the
    // process started with rather than an assumed locale.
    const TFormatSettings before = FormatSettings();
    {
        TFormatSettings de = TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
        ScopedFormatSettings scope(de);
        EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u','));
        {
            // These guards override single fields on top of the German record. At the closing
            // brace they are destroyed in reverse order, and the German values, not the ones from
            // before the outer scope, must come back.
            ScopedDecimalSeparator point(u'.');
            ScopedDateSeparator slash(u'/');
            EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u'.'));
            EXPECT_EQ(FormatSettings().DateSeparator, QChar(u'/'));
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u','));
        EXPECT_EQ(FormatSettings().DateSeparator, QChar(u'.'));
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, before.DecimalSeparator);
    EXPECT_EQ(FormatSettings().ShortDateFormat, before.ShortDateFormat);
    EXPECT_EQ(FormatSettings().LongMonthNames, before.LongMonthNames);
}
