// The amount and date recognisers on one cell text: amount clean-up and conversion (strict
// and not), the exponent check, date conversion in a chosen order and year, date search in
// a text, date ranges and month names.
//
// Input: one byte for the date order, one for the year rule, one for "." as a date
// separator; the rest is the text in UTF-8.

#include "FuzzSupport.h"

#include <QString>

#include "model/AmountHelper.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    moxfuzz::InitializeProcess();
    TDateHelper::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    moxfuzz::Input in(data, size);
    const int order = in.Choose(3);
    const int yearRule = in.Choose(3);  // default year, a given year, none
    const bool dotIsSeparator = in.Choose(2) == 1;
    const QString s = QString::fromUtf8(in.Rest());

    TDateHelper::Initialize();
    TDateHelper::ConsiderDotAsSeparator(dotIsSeparator);

    // The limit applies to the signed value: a negative amount has no lower limit.
    const auto isAmount = [](double v) { return std::isfinite(v) && v <= TAmountHelper::MaxAmount; };
    for (bool strict : {true, false}) {
        double value = 0;
        const bool ok = TAmountHelper::TryConvertAmount(s, value, strict);
        moxfuzz::Require(ok ? isAmount(value) : value == 0, "an amount is finite and within the limit, else 0");
    }
    moxfuzz::Require(isAmount(TAmountHelper::ConvertAmount(s)), "a converted amount is finite and within the limit");
    TAmountHelper::isThisAmount(s);
    TAmountHelper::isThisEAmount(s);
    TAmountHelper::AmountCleanup(s);

    const int year = yearRule == 0 ? 0 : yearRule == 1 ? 1999 : -1;
    rtl::TDate date = 0, other = 0;
    int used = -1;
    const bool ok = TDateHelper::ConvertDate(s, date, TDateHelper::GetDateFormatByIndex(order), year, &used);
    moxfuzz::Require(ok ? date != 0 && moxfuzz::IsNoneOrRealDate(date) : date == 0, "a date is real, else 0");
    TDateHelper::IsDate(s);
    if (TDateHelper::FindDate(s, date))
        moxfuzz::Require(moxfuzz::IsNoneOrRealDate(date), "a date found in a text is real");
    if (TDateHelper::FindDateRange(s, date, other))
        moxfuzz::Require(moxfuzz::IsNoneOrRealDate(date) && moxfuzz::IsNoneOrRealDate(other),
                         "the dates of a range are real");
    QString first, second;
    TDateHelper::TwoDatesTogether(s, first, second);
    TDateHelper::LocateMonth(s);
    TDateHelper::MonthToEnglish(s);
    TDateHelper::NormalizeDateFormat(s);
    return 0;
}
