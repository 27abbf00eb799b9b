// Amount clean-up and conversion over a large generated set of amount texts (signs, marks,
// currency codes and symbols, debit and credit markers, grouping characters, both decimal
// marks and junk) against a checked-in list of the results, with a decimal point and a
// decimal comma in the format settings. The list was made by an earlier, plainer form of the
// clean-up and the conversion; any rework must give it back unchanged.
//
// MOXWELL_AMOUNT_GOLDEN_WRITE=<file> writes the list that the current code gives instead.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <cstdint>

#include "model/AmountHelper.h"
#include "platform/FormatSettings.h"
#include "support/RecordedList.h"

namespace {

const QString kGoldenFile = QStringLiteral(MOXWELL_TEST_DATA "/../model/amount-conversion-golden.tsv");

QStringList AmountTexts()
{
    const char16_t *const before[] = {u"", u"", u"", u"", u"-", u"+", u"(", u"$", u"US$", u"USD ", u"EUR ", u"\u20AC",
                                      u"\u00A3", u"\u00E2\u201A\u00AC", u"\u00AF$", u"_$", u"\u0096", u"--", u" ",
                                      u"#", u"POS ", u"Total: ", u"CAD ", u"'", u"\u00A5", u"\u00C2\u00A3"};
    const char16_t *const numbers[] = {u"0", u"7", u"12", u"458", u"1234", u"1234567", u"999999999999",
                                       u"1000000000000", u"1,234", u"1.234", u"1 234", u"1'234", u"1\u00A0234",
                                       u"12,345,678", u"12.345.678", u"", u"00"};
    const char16_t *const decimals[] = {u"", u"", u".5", u".50", u".03", u",5", u",50", u",03", u",1234", u".1234",
                                        u",123", u".", u",", u".99", u",99", u".991", u"E5", u"e-3"};
    const char16_t *const after[] = {u"", u"", u"", u"", u"-", u")", u" DR", u"DR", u"D", u" D", u"OD", u" OD",
                                     u"C", u"CR", u" CR", u"DB", u" EUR", u" USD", u"KT", u" PAID", u" CAD", u"R",
                                     u" 2019", u"x", u" "};
    QStringList texts;
    uint64_t state = 458;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    };
    const auto pick = [&next](const auto &items) { return QString::fromUtf16(items[next() % std::size(items)]); };
    for (int i = 0; i < 1500; ++i)
        texts << pick(before) + pick(numbers) + pick(decimals) + pick(after);
    const char16_t *const extra[] = {u"", u" ", u"-", u"(12.50)", u"1.234.56", u"1,234.56", u"1.234,56",
                                     u"MERCHANT 0 PURCHASE #0", u"Kat0", u"15.01.2019", u"01/15/2019",
                                     u"H\u00C4NDLER 1 KAUF #1", u"CR 12", u"12 CR 5", u"1E999", u"--5--"};
    for (const char16_t *e : extra)
        texts << QString::fromUtf16(e);
    return texts;
}

QString Converted(const QString &text, bool strict)
{
    double value = 77;
    const bool ok = TAmountHelper::TryConvertAmount(text, value, strict);
    return ok ? QString::number(value, 'g', 17) : QStringLiteral("no:") + QString::number(value);
}

TEST(AmountConversionGolden, GeneratedTextsGiveTheRecordedResults)
{
    const rtl::ScopedFormatSettings settings(rtl::TFormatSettings::EnglishUS());
    QStringList rows;
    for (const QString &text : AmountTexts()) {
        QStringList row{text, TAmountHelper::AmountCleanup(text)};
        for (QChar separator : {QChar(u'.'), QChar(u',')}) {
            rtl::FormatSettings().DecimalSeparator = separator;
            row << Converted(text, true) << Converted(text, false);
        }
        rtl::FormatSettings().DecimalSeparator = u'.';
        rows << row.join(u'\t');
    }

    // The set is worth its name: a good share of the texts are amounts.
    ExpectRecordedList(rows, kGoldenFile, "MOXWELL_AMOUNT_GOLDEN_WRITE",
                       [](const QString &line) { return !line.section(u'\t', 2, 2).startsWith(QStringLiteral("no:")); });
}

} // namespace
