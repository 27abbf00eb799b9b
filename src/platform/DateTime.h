#pragma once
// The program's date type: a double counting days from 1899-12-30, the fraction being
// the time of day; 0 means "no date". Proleptic Gregorian calendar.

#include <QDate>
#include <QString>

#include "platform/FormatSettings.h"

namespace rtl {

using TDateTime = double;
using TDate = double;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 for a month outside 1..12

// Fails (returns false, value untouched) for an impossible date, e.g. 29 February of a common year.
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
// 0 for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &value);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// A date plus a time of day, right also before 1899-12-30 (where the time is subtracted,
// so that the fraction stays the time of day in absolute value).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &minute, int &second, int &msec);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// Whole-day part (the date without its time).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

QDate ToQDate(TDateTime value);
TDateTime FromQDate(const QDate &date);

// Formats with the program's own pattern letters (case-insensitive):
// d dd ddd dddd, m mm mmm mmmm (month names from the settings), yy yyyy,
// h hh, n nn (minutes; m/mm right after an hour is minutes), s ss, z zzz,
// am/pm and ampm, "..." and '...' literal, '/' the settings' date separator,
// ':' the settings' time separator. Other characters are copied.
QString FormatDateTime(const QString &pattern, TDateTime value, const TFormatSettings &settings);
QString FormatDateTime(const QString &pattern, TDateTime value);  // process-wide settings
// The date in the settings' short date format.
QString DateToStr(TDateTime value, const TFormatSettings &settings);
QString DateToStr(TDateTime value);

} // namespace rtl
