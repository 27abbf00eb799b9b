#pragma once
// Recognition and conversion of amounts as bank statements write them: currency codes and
// symbols (also damaged by a wrong decoding), the sign as parentheses, a trailing minus or a
// debit/credit marker, a comma or a point as the decimal separator and points, commas, spaces
// or apostrophes between the thousands.
//
// Stateless: the only outside input is the process-wide decimal separator, read at each call.

#include <QString>

class TAmountHelper {
public:
    TAmountHelper() = delete;

    // The greatest amount accepted (applies to the signed value).
    static constexpr double MaxAmount = 999999999999.99;
    // A text longer than this is never an amount.
    static constexpr int MaxAmountTextLength = 120;

    // Number-format pattern for amounts with the given number of decimals (at most 13):
    // 2 gives "0.00;-0.00", 0 gives "0.;-0.".
    static QString PrepareAmountFormat(quint8 decimals);

    // Reduces an amount text to a signed plain number text (markers, currencies and
    // grouping characters removed; a decimal comma before two digits becomes a point).
    static QString AmountCleanup(const QString &s);

    // AmountCleanup's result, without its steps, for a text written as a plain amount: an
    // optional leading "-" and digits, then optionally "." and digits (the text is its own
    // result) or "," and two digits (the comma becomes a point). False for any other text,
    // which needs AmountCleanup itself.
    static bool CleanupOfPlainAmount(const QString &s, QString &cleaned);

    // The strict conversion of CleanupOfPlainAmount's result, read from the text as it
    // stands (no cleaned text is made), for a plain amount of at most MaxAmountTextLength
    // characters while the decimal separator of the format settings is "." or ",". False
    // for any other text or setting (the caller takes the long way). Otherwise true, with
    // `converts` and `value` as TryConvertAmount(cleaned, value, true) gives them, and
    // `decimals` the number of digits after the text's mark (0 without one).
    static bool ConvertPlainAmount(QStringView s, bool &converts, double &value, qsizetype &decimals);

    // True when the text is an amount; `value` receives it, or 0 on failure.
    // Strict mode rejects leading and trailing words ("Total: 12.50" is no amount);
    // the non-strict mode drops them.
    static bool TryConvertAmount(const QString &s, double &value, bool strict);

    // TryConvertAmount without its shortcut for plain numbers ("-12.34", "1234"): every step
    // runs. Gives exactly what TryConvertAmount gives; the tests hold the two side by side.
    static bool TryConvertAmountStepByStep(const QString &s, double &value, bool strict);

    // A quick proof that a text is no strict amount, however often AmountCleanup runs on it
    // first: true when the text (letters a to z taken as upper case) holds a character that
    // no step of the clean-up or of the strict conversion can remove, and that the number
    // reading refuses: a letter outside the currency codes and debit/credit markers the
    // clean-up knows (or one of them without the rest of its code, as the T of "CAT1"), a
    // punctuation mark such as "/", ":", "*" or "&", or a letter outside ASCII; or digits with
    // two points or more, as in "01.01.2023". False when it proves nothing (the text may still
    // be no amount), and always false unless the decimal separator of the format settings is
    // "." or ",".
    static bool NeverStrictAmount(QStringView s);

    // Non-strict conversion; 0 when the text is no amount.
    static double ConvertAmount(const QString &s);

    // True when the text is an amount in strict mode.
    static bool isThisAmount(const QString &s);

    // True when the text (as it is) is a number in exponent notation greater than MaxAmount.
    static bool isThisEAmount(const QString &s);
};
