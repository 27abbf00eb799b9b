#pragma once
// Process-wide date recognition: turns date texts of bank statements (any of the orders
// m/d/y, d/m/y and y/m/d, month names in several languages, weekdays, ordinals, times and
// time zones around them) into date values carrying the time 13:00, and keeps the order
// book: the preferred order (tried first) and the confirmed order (the last order proven by
// an unambiguous date).
//
// A class of static functions and static state; never instantiated. Single-threaded.

#include <QString>

#include "platform/DateTime.h"
#include "platform/StringList.h"

class TDateHelper {
public:
    TDateHelper() = delete;

    // ---- start-up and shut-down -------------------------------------------------------
    // The module's start-up step: forgets the order and separator lists, takes the current
    // year (also as DefaultYear) from the clock, counts dots as separators and picks the
    // preferred order from the short date format of the process-wide format settings
    // (LocaleDateFormat). Callable again (tests reset the state with it).
    static void Initialize();
    // Shut-down: frees the lists and clears the two order texts.
    static void Finalize();
    // The canonical order that the short date format of the process-wide format settings
    // gives ("d/m/y" for dd.MM.yyyy, "y/m/d" for yyyy-MM-dd); an unknown letter or an
    // empty format give "m/d/y". The start-up step prefers this order.
    static QString LocaleDateFormat();
    // The date display that suits the locale, as one of the texts "MM/DD/YYYY",
    // "DD/MM/YYYY", "DD.MM.YYYY", "DD-MM-YYYY" and "YYYY-MM-DD": month first for
    // LocaleDateFormat m/d/y, year first for y/m/d, otherwise day first with the locale's
    // date separator ("/" for any other separator).
    static QString LocaleDisplayDateFormat();

    // ---- conversion -------------------------------------------------------------------
    // Converts `s`; `aDate` receives the date (time 13:00), or 0 on failure. A text converted
    // before with the same order and year gives its result again without the steps (and
    // proves the order it proved then); a change of the settings the steps read forgets them.
    // `aDateFormat` is the order tried first (empty: the preferred order).
    // `YearToUse` completes a date written without a year: 0 means DefaultYear, a negative
    // value leaves such a date unconverted.
    // `usedOrderIndex`, when given, receives the canonical index (see GetDateFormatIndex) of
    // the order the date was read in, or -1 when `s` is no date; a value other than the
    // index of `aDateFormat` means that the date could not be read in the order tried first.
    static bool ConvertDate(const QString &s, rtl::TDate &aDate, const QString &aDateFormat, int YearToUse,
                            int *usedOrderIndex = nullptr);
    // ConvertDate without its shortcuts and without its cache of converted texts: every step
    // runs, also for a text that cannot be a date (no digit 1 to 9) or that needs no word
    // replacements (digits and the marks / . , - only). Gives exactly what ConvertDate gives,
    // state changes included; the tests hold the two side by side.
    static bool ConvertDateStepByStep(const QString &s, rtl::TDate &aDate, const QString &aDateFormat,
                                      int YearToUse, int *usedOrderIndex = nullptr);
    // The last ConvertDate call read the clock (a date with a year of two digits or none
    // whose order its day would prove): its answer may change with the day it runs, so a
    // caller that keeps answers must not keep that one. Every ConvertDate call resets it.
    static bool LastConversionReadClock();
    // The same with the current order (GetCurrentDateFormat).
    static bool ConvertDate(const QString &s, rtl::TDate &aDate, int YearToUse);
    // ConvertDate(s, date, 0) with the date discarded (`ignorealphas` has no effect).
    static bool IsDate(const QString &s, bool ignorealphas = false);

    // ---- orders -----------------------------------------------------------------------
    // 0, 1 or 2: the canonical order whose first letter equals that of the argument
    // (case-insensitive); an empty argument stands for the preferred order; -1 for none.
    static int GetDateFormatIndex(const QString &aShortDateFormat);
    // Item i of `list` (of the canonical orders when null); a negative i counts as 0;
    // empty when i is beyond the end.
    static QString GetDateFormatByIndex(int i, const QStringList *list = nullptr);
    static QString PreferredDateFormat();
    // Preferred order := canonical order picked by the first letter of s (unknown: m/d/y;
    // empty: keeps the current one); the confirmed order becomes equal to it.
    static void SetPreferredDateFormat(const QString &s);
    static QString ConfirmedDateFormat();
    static void SetConfirmedDateFormat(const QString &s);
    static void SetConfirmedAsPreferredDateFormat();
    // The confirmed order differs from the preferred one.
    static bool RescanNeeded();

    // ---- separators, years --------------------------------------------------------------
    static void ConsiderDotAsSeparator(bool value);
    static bool IsDotConsideredAsSeparator();
    // Pivot of the two-digit-year window.
    static int CurrentYear();
    static void InitCurrentYear();
    static void SetCurrentYear(int y);
    // Year given to a date written without one when the caller passes 0.
    static int DefaultYear();
    static void SetDefaultYear(int y);

    // ---- month names and format helpers --------------------------------------------------
    // Month names of other languages (Afrikaans, Portuguese, Spanish, French, German and some
    // abbreviations and damaged forms) replaced by English ones.
    static QString MonthToEnglish(const QString &s);
    // MonthToEnglish with every name searched for whose first character the text holds:
    // gives what MonthToEnglish gives (the tests hold the two side by side).
    static QString MonthToEnglishStepByStep(const QString &s);
    // 1..12 for a text that begins with a month name (English or the locale's), else 0.
    static int LocateMonth(const QString &s);
    static bool HasMonth(const QString &s);
    // Date-formatting pattern for a user-visible date format: D, M and Y letters are kept,
    // every other character is quoted (MM/DD/YYYY -> MM"/"DD"/"YYYY).
    static QString NormalizeDateFormat(const QString &s);
    // The first date found in s, converted from its first word that can start a date.
    static bool FindDate(const QString &s, rtl::TDate &d1);
    // Two dates around a range word (TO, THROUGH, THRU, -, AU).
    static bool FindDateRange(const QString &s, rtl::TDate &d1, rtl::TDate &d2);
    // Splits "12 Jan 15 Jan" into "12 Jan" and "15 Jan"; the outputs stay unchanged on failure.
    static bool TwoDatesTogether(const QString &s, QString &d1, QString &d2);
    // The canonical text of the preferred order ("m/d/y" when it has an unknown first letter).
    static QString GetCurrentDateFormat();
    // The canonical orders "m/d/y", "d/m/y", "y/m/d" (owned by the module).
    static const rtl::TStringList &GetDefaultDateFormats();
    // The date separators: the locale's, then "/", "-", "." (while dots count) and "'"
    // (owned by the module; rebuilt after ConsiderDotAsSeparator).
    static const rtl::TStringList &GetDateSeparators();
};

// The text holds one of the digits 1 to 9. A date always does: no step of the conversion adds
// a digit, so a text without one is no date and need not be converted.
inline bool HasDigitOneToNine(QStringView s)
{
    for (const QChar c : s)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

// Keeps the date helper's dot switch and confirmed order (with kWithPreferredOrder, its
// preferred order too) as they were when made, and puts them back when it ends: a look at
// a statement's rows, which tests cells as dates, leaves the reading of its dates as it was.
class TDateStateKeeper {
public:
    enum TPreferred { kWithoutPreferredOrder, kWithPreferredOrder };
    explicit TDateStateKeeper(TPreferred preferred = kWithoutPreferredOrder)
        : FDots(TDateHelper::IsDotConsideredAsSeparator()), FConfirmed(TDateHelper::ConfirmedDateFormat()),
          FKeepsPreferred(preferred == kWithPreferredOrder),
          FPreferred(FKeepsPreferred ? TDateHelper::PreferredDateFormat() : QString())
    {
    }
    ~TDateStateKeeper()
    {
        if (TDateHelper::IsDotConsideredAsSeparator() != FDots)
            TDateHelper::ConsiderDotAsSeparator(FDots);
        if (FKeepsPreferred && TDateHelper::PreferredDateFormat() != FPreferred)
            TDateHelper::SetPreferredDateFormat(FPreferred);
        TDateHelper::SetConfirmedDateFormat(FConfirmed);
    }
    TDateStateKeeper(const TDateStateKeeper &) = delete;
    TDateStateKeeper &operator=(const TDateStateKeeper &) = delete;

private:
    bool FDots;
    QString FConfirmed;
    bool FKeepsPreferred;
    QString FPreferred;
};
