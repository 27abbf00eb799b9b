// The QIF records written straight as bytes: amounts by integer arithmetic against the plain
// pattern formatting, and whole records against the text records encoded afterwards, in
// every code page the bytes are written in, for every target and number setting.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "formats/QIFParser.h"
#include "formats/QIFTestSupport.h"
#include "model/AmountHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"

using namespace qiftest;

namespace {

// Values that test the rounding of every number of decimals: whole units of the last
// decimal, exact and near middles between two of them, finer fractions, values of every
// size and sign, and those no integer form can write.
std::vector<double> AmountCases(int decimals, std::mt19937_64 &random)
{
    const double scale = std::pow(10.0, decimals);
    std::vector<double> values{0.0,    -0.0,    0.5 / scale, -0.5 / scale, 0.49 / scale, 1.005, 2.675, -1.115,
                               0.125,  1e15,    -1e15,       1e20,         0x1p49 / scale, 0x1p49 / scale - 1,
                               DBL_MIN, -DBL_TRUE_MIN, DBL_MAX, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    std::uniform_int_distribution<qint64> units(-1'000'000'000'000LL, 1'000'000'000'000LL);
    std::uniform_int_distribution<qint64> small(-100'000LL, 100'000LL);
    std::uniform_real_distribution<double> exponent(-12.0, 17.0);
    for (int i = 0; i < 300; ++i) {
        values.push_back(double(units(random)) / scale);                     // whole units
        values.push_back(double(small(random)) / scale);
        values.push_back((double(small(random)) + 0.5) / scale);             // middles
        values.push_back(double(small(random)) / (scale * 1000));            // finer
        values.push_back(std::nextafter((double(small(random)) + 0.5) / scale, 0.0));
        values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));  // any size
    }
    return values;
}

TEST(QIFBytesTest, IntegerAmountsAreThePatternsTextOrDeclined)
{
    std::mt19937_64 random(25);
    for (int decimals = 0; decimals <= 13; ++decimals) {
        const QString pattern = TAmountHelper::PrepareAmountFormat(quint8(decimals));
        for (const char point : {'.', ','}) {
            int fast = 0;
            const std::vector<double> values = AmountCases(decimals, random);
            for (const double value : values) {
                char text[32];
                const int n = FormatFixedDecimals(value, decimals, point, text);
                if (n < 0)
                    continue;
                ++fast;
                EXPECT_EQ(QString::fromLatin1(text, n), rtl::FormatFloat(pattern, value, QChar(point), QChar(u'\'')))
                    << decimals << " decimals, " << point << ": " << value;
            }
            // Amounts of ordinary size are written by the integer form: middles and values of
            // many digits fall back, and the non-finite ones.
            EXPECT_GT(fast, int(values.size()) / (decimals < 8 ? 2 : 3)) << decimals;
        }
    }
    char text[32];
    EXPECT_EQ(FormatFixedDecimals(-0.001, 2, '.', text), 4);
    EXPECT_EQ(QByteArray(text, 4), QByteArray("0.00"));  // no sign on a zero
    EXPECT_EQ(FormatFixedDecimals(-12.345678, 2, ',', text), 6);
    EXPECT_EQ(QByteArray(text, 6), QByteArray("-12,35"));
    for (const double declined : {1.005, 2.675, 1e15, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(FormatFixedDecimals(declined, 2, '.', text), -1) << declined;
    EXPECT_EQ(FormatFixedDecimals(1.0, 14, '.', text), -1);
}

class QIFBytesRecordTest : public QIFWriterTest {
protected:
    // Writes `count` generated transactions (made by `make` from their number) both ways in
    // `codePage`, and holds the bytes written straight against the encoded text records.
    static void ExpectBytesAreEncodedText(int codePage, int count,
                                          const std::function<std::unique_ptr<TParsedTransaction>(int)> &make,
                                          const std::string &what)
    {
        TQIFRecordWriter writer(false, 2, 6, true, Quicken2015Win, codePage);
        QString text;
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            auto T = make(i);
            text += Record(*T, Quicken2015Win).join(u'\n') + u'\n';
            writer.AppendRecord(*T, bytes);
        }
        EXPECT_TRUE(bytes == rtl::EncodeText(text, codePage)) << codePage << what;
    }

    // Records of every kind of line and value: non-ASCII, control characters and line
    // separators, surrogates whole and alone, splits, an investment, amounts near a middle or
    // not finite, and dates out of order, repeated, zero of both signs and with a time.
    static std::vector<std::unique_ptr<TParsedTransaction>> Records()
    {
        std::vector<std::unique_ptr<TParsedTransaction>> list;
        list.push_back(MakeBasic());
        auto T = MakeBasic();
        T->SetDate(rtl::EncodeDate(2019, 12, 31));
        T->SetMappedPayee(QStringLiteral("\u0141\u00F3d\u017A Sklep \u20AC 'x'!"));
        T->SetMemo(QStringLiteral("a\tb\u0001c\u2028d\u007Fe"));
        T->SetRawCategory(QStringLiteral("K\u00E4se, Brot."));
        T->SetRawTag(QStringLiteral("Trip, Work"));
        T->SetReference(QStringLiteral("+12+34"));
        T->SetAmount(1.005);
        list.push_back(std::move(T));
        T = MakeBasic();
        T->SetDate(-0.0);
        T->SetMappedPayee(QStringLiteral("caf\u00E9\t") + QString::fromUcs4(U"\U0001F600") + QChar(0xD800));
        T->SetMemo(QString(QChar(0xDC00)) + QStringLiteral("tail\u0003\u007F"));
        T->SetAmount(-2.675);
        AddPart(*T, QStringLiteral("part \u00FCne"), QStringLiteral("Fees"), 0.125);
        AddPart(*T, QString(), QStringLiteral("Gross\u0002"), -1e15);
        list.push_back(std::move(T));
        T = MakeBasic();
        T->SetDate(0);
        T->SetAmount(std::numeric_limits<double>::quiet_NaN());
        list.push_back(std::move(T));
        T = MakeBasic();
        T->SetDate(rtl::EncodeDate(2018, 3, 5) + 0.75);
        T->SetSecurityName(QStringLiteral("ACME Corp"));
        T->SetInvestmentAction(QStringLiteral("Buy Shares"));
        T->SetQuantity(1234.5678915);
        T->SetPrice(0.0000005);
        T->SetCommission(-std::numeric_limits<double>::infinity());
        T->SetAmount(-98765.4321);
        list.push_back(std::move(T));
        list.push_back(MakeBasic());
        T = MakeBasic();
        T->SetDate(rtl::EncodeDate(2019, 12, 31));
        T->SetAmount(123456789.125);
        list.push_back(std::move(T));
        return list;
    }
};

TEST_F(QIFBytesRecordTest, BytesAreTheEncodedTextOfTheRecords)
{
    rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
    settings.ShortMonthNames[2] = QStringLiteral("M\u00E4r");
    rtl::ScopedFormatSettings scoped(settings);
    TQIFParser::SetPassTransactionID(true);
    TQIFParser::SetDateFormat(QStringLiteral("DD/MMM/YYYY"));
    const std::pair<int, int> decimals[] = {{2, 6}, {0, 0}, {13, 13}, {20, -1}};
    for (const int codePage : {1252, int(rtl::CP_UTF8), int(rtl::CP_UTF16LE)}) {
        for (quint8 target = 0; target < 17; ++target) {
            for (const bool comma : {false, true}) {
                for (const auto &[amountDecimals, sharesDecimals] : decimals) {
                    auto list = Records();
                    QString text;
                    for (auto &T : list) {
                        QStringList lines;
                        TQIFParser::TransactionToQIF(*T, lines, comma, amountDecimals, sharesDecimals, true, target);
                        text += lines.join(u'\n') + u'\n';
                    }
                    list = Records();
                    TQIFRecordWriter writer(comma, amountDecimals, sharesDecimals, true, target, codePage);
                    QByteArray bytes("kept");
                    for (auto &T : list)
                        writer.AppendRecord(*T, bytes);
                    EXPECT_EQ(bytes, "kept" + rtl::EncodeText(text, codePage))
                        << codePage << " target " << int(target) << " comma " << comma << " " << amountDecimals;
                    EXPECT_EQ(list[1]->Reference(), QStringLiteral("1234"));
                }
            }
        }
    }
}

// Generated values, written straight and as the encoded text: ASCII with control characters,
// Latin-1, the Windows-1252 table's characters and others of the same low byte (U+2022 and
// U+2122, U+0122), characters of two and three UTF-8 bytes, the separators, surrogates and
// non-characters, in every code page the bytes are written in.
TEST_F(QIFBytesRecordTest, GeneratedValuesAreTheirEncodedText)
{
    const char16_t pool[] = {u'a', u'Z', u' ', u'7', 0x01,   0x09,   0x1F,   0x7F,   0x80,   0x81,   0x9F,
                             0xA0, 0xC4, 0xFF, 0x100, 0x122,  0x152,  0x7FF,  0x800,  0x2022, 0x2122, 0x201E,
                             0x20AC, 0x2028, 0x2029, 0x2026, 0xD800, 0xDC00, 0xFFFD, 0xFFFE, 0xFFFF};
    std::mt19937 random(26);
    auto value = [&]() {
        QString text;
        const int length = int(random() % 12);
        // Most values stay in one range, as real ones do.
        const size_t span = random() % 3 == 0 ? std::size(pool) : 4 + random() % 18;
        for (int i = 0; i < length; ++i)
            text += QChar(pool[random() % span]);
        return text;
    };
    for (const int codePage : {1252, int(rtl::CP_UTF8), int(rtl::CP_UTF16LE)})
        ExpectBytesAreEncodedText(codePage, 400, [&](int) {
            auto T = MakeBasic();
            T->SetMappedPayee(value());
            T->SetMemo(value());
            T->SetRawCategory(value());
            return T;
        }, std::string());
}

// Generated payees, memos and split parts, cleaned and cut as they are written straight:
// the clean-up's characters among ASCII, control and non-ASCII ones, lengths on both sides
// of every limit, with the memo limit on and off, in every code page.
TEST_F(QIFBytesRecordTest, GeneratedCleanedValuesAreTheirEncodedText)
{
    const char16_t pool[] = {u'*', u'!', u'\'', u'-', u'.', u' ', u'a', u'Q', 0x01, 0x7F, 0x2026, 0xE9, 0x20AC};
    std::mt19937 random(27);
    auto value = [&]() {
        QString text;
        const int lengths[] = {0, 1, 39, 40, 41, 63, 64, 65, 254, 255, 256, 300};
        const int length = lengths[random() % std::size(lengths)];
        // Half of the values stay ASCII.
        const size_t span = random() % 2 == 0 ? 10 : std::size(pool);
        for (int i = 0; i < length; ++i)
            text += QChar(pool[random() % span]);
        return text;
    };
    for (const bool limitMemo : {false, true}) {
        TQIFParser::SetLimitMemo(limitMemo);
        for (const int codePage : {1252, int(rtl::CP_UTF8), int(rtl::CP_UTF16LE)})
            ExpectBytesAreEncodedText(codePage, 300, [&](int i) {
                auto T = MakeBasic();
                T->SetMappedPayee(value());
                T->SetMemo(value());
                if (i % 3 == 0) {
                    AddPart(*T, value(), value(), 1.5);
                    AddPart(*T, value(), value(), -2.25);
                }
                return T;
            }, limitMemo ? " limit on" : " limit off");
    }
    // The plain form itself: each replaced character, the control blanked, the cut.
    TQIFParser::SetLimitMemo(true);
    auto T = MakeBasic();
    T->SetMappedPayee(QStringLiteral("a*b!c'd\u2026e\u0001f") + QString(300, u'x'));
    const QStringList lines = Record(*T, Quicken2015Win);
    EXPECT_TRUE(lines.contains(QStringLiteral("Pa-b.c d.e f") + QString(64 - 11, u'x'))) << lines.join(u'|').toStdString();
}

// Dates with a time of day, more of them than the writer keeps texts for, then the first
// ones again: every record keeps its own date text.
TEST_F(QIFBytesRecordTest, DatesBeyondTheTextsKept)
{
    auto T = MakeBasic();
    QString text;
    TQIFRecordWriter writer(false, 2, 6, true, Quicken2015Win, 1252);
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i) {
        T->SetDate(rtl::EncodeDate(2010, 1, 1) + (i % 4500) * 0.6);
        text += Record(*T, Quicken2015Win).join(u'\n') + u'\n';
        writer.AppendRecord(*T, bytes);
    }
    EXPECT_TRUE(bytes == rtl::EncodeText(text, 1252));
    EXPECT_TRUE(bytes.contains("D01/01'2010\n") && bytes.contains("D05/23'2017\n"));
}

} // namespace
