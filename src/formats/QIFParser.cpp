#include "formats/QIFParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/AmountHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/Text.h"

namespace {

const QString DefaultQIFDateFormat = QStringLiteral("MM/DD'YYYY");

// The target programs, in the order of the target box.
std::unique_ptr<rtl::TStringList> QIFTargetList;

void AddTarget(const QString &name, quint8 &indexVariable)
{
    QIFTargetList->append(name);
    indexVariable = static_cast<quint8>(QIFTargetList->size() - 1);
}

// Turns a QIF date format ("MM/DD'YYYY") into a date pattern whose separators are literal:
// quotes are dropped, then every "-", ".", "/" and "'" is enclosed in double quotes.
QString QIFDatePattern(const QString &format)
{
    QString pattern;
    for (const QChar c : format) {
        if (c == u'"')
            continue;
        if (c == u'-' || c == u'.' || c == u'/' || c == u'\'') {
            pattern += u'"';
            pattern += c;
            pattern += u'"';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

bool IsTarget(quint8 target, std::initializer_list<quint8> targets)
{
    for (const quint8 t : targets)
        if (target == t)
            return true;
    return false;
}

} // namespace

quint8 TQIFParser::QIFTargetQuicken2018Win = 255;
quint8 TQIFParser::QIFTargetQuicken2017Win = 255;
quint8 TQIFParser::QIFTargetQuicken2015Win = 255;
quint8 TQIFParser::QIFTargetQuicken2014 = 255;
quint8 TQIFParser::QIFTargetBanktivity = 255;
quint8 TQIFParser::QIFTargetMSMoney = 255;
quint8 TQIFParser::QIFTargetNetSuite = 255;
quint8 TQIFParser::QIFTargetMYOB = 255;
quint8 TQIFParser::QIFTargetReckon = 255;
quint8 TQIFParser::QIFTargetYNAB = 255;
quint8 TQIFParser::QIFTargetQuickenMac2007 = 255;
quint8 TQIFParser::QIFTargetQuickenUK = 255;
quint8 TQIFParser::QIFTargetAccountEdge = 255;
quint8 TQIFParser::QIFTargetMSMoneyNonUS = 255;
quint8 TQIFParser::QIFTargetQuicken4 = 255;
quint8 TQIFParser::QIFTargetQuickenFrench2015 = 255;
quint8 TQIFParser::QIFTargetQuickenFrenchOld = 255;

QString TQIFParser::QIFDateFormat = DefaultQIFDateFormat;
bool TQIFParser::QIFLimitMemo = false;
bool TQIFParser::QIFLimitCategory = false;
bool TQIFParser::QIFPassTransactionID = false;
bool TQIFParser::QIFBuyChangeToReinvDiv = false;
bool TQIFParser::QIFDuplicatePayeeMemo = false;
bool TQIFParser::QIFUseMemoForPayee = false;
quint8 TQIFParser::QIFPayeeAs = 0;
quint8 TQIFParser::QIFMemoAs = 0;
quint8 TQIFParser::QIFCheckAs = 0;
quint8 TQIFParser::QIFCategoryAs = 0;

// ---------------------------------------------------------------------------------------
// Targets and account blocks

void AddQIFTargets(QStringList *list)
{
    if (!QIFTargetList) {
        QIFTargetList = std::make_unique<rtl::TStringList>();
        AddTarget(QStringLiteral("Quicken 2018+ Win"), TQIFParser::QIFTargetQuicken2018Win);
        AddTarget(QStringLiteral("Quicken 2017 Win"), TQIFParser::QIFTargetQuicken2017Win);
        AddTarget(QStringLiteral("Quicken 2015-16 Win"), TQIFParser::QIFTargetQuicken2015Win);
        AddTarget(QStringLiteral("Quicken 2014 or earlier"), TQIFParser::QIFTargetQuicken2014);
        AddTarget(QStringLiteral("Banktivity"), TQIFParser::QIFTargetBanktivity);
        AddTarget(QStringLiteral("MS Money or other"), TQIFParser::QIFTargetMSMoney);
        AddTarget(QStringLiteral("NetSuite"), TQIFParser::QIFTargetNetSuite);
        AddTarget(QStringLiteral("MYOB"), TQIFParser::QIFTargetMYOB);
        AddTarget(QStringLiteral("Reckon"), TQIFParser::QIFTargetReckon);
        AddTarget(QStringLiteral("YNAB"), TQIFParser::QIFTargetYNAB);
        AddTarget(QStringLiteral("Quicken 2007 for Mac"), TQIFParser::QIFTargetQuickenMac2007);
        AddTarget(QStringLiteral("Quicken UK"), TQIFParser::QIFTargetQuickenUK);
        AddTarget(QStringLiteral("AccountEdge"), TQIFParser::QIFTargetAccountEdge);
        AddTarget(QStringLiteral("old MS Money non US"), TQIFParser::QIFTargetMSMoneyNonUS);
        AddTarget(QStringLiteral("Quicken 4"), TQIFParser::QIFTargetQuicken4);
        AddTarget(QStringLiteral("Quicken French 2015-16"), TQIFParser::QIFTargetQuickenFrench2015);
        AddTarget(QStringLiteral("Quicken French before 2015-16"), TQIFParser::QIFTargetQuickenFrenchOld);
    }
    if (list)
        *list = *QIFTargetList;
}

void TQIFParser::Initialize()
{
    AddQIFTargets(nullptr);
}

void TQIFParser::Finalize()
{
    QIFTargetList.reset();
    QIFDateFormat.clear();
}

QString TQIFParser::OutputDateFormatForTarget(quint8 QIFTarget)
{
    if (IsTarget(QIFTarget, {QIFTargetQuicken2018Win, QIFTargetQuicken2017Win, QIFTargetQuicken2015Win,
                             QIFTargetQuicken2014, QIFTargetQuickenMac2007, QIFTargetQuickenFrench2015,
                             QIFTargetQuickenFrenchOld}))
        return QStringLiteral("MM/DD'YYYY");
    if (IsTarget(QIFTarget, {QIFTargetNetSuite, QIFTargetReckon, QIFTargetAccountEdge, QIFTargetMSMoneyNonUS}))
        return QStringLiteral("DD/MM/YYYY");
    if (QIFTarget == QIFTargetMYOB)
        return QStringLiteral("DD/MM/YY");
    if (QIFTarget == QIFTargetQuickenUK)
        return QStringLiteral("DD/MM/YYYY");
    if (QIFTarget == QIFTargetQuicken4)
        return QStringLiteral("MM/DD/YY");
    return QString();
}

QString TQIFParser::QIFAccountType(const QString &RawAccountType)
{
    // QIF's own words for other assets and liabilities name no type code: they stay as they are.
    const QString word = rtl::UpperCaseAscii(rtl::Trim(RawAccountType));
    if (word == QLatin1String("OTH A"))
        return QStringLiteral("Oth A");
    if (word == QLatin1String("OTH L"))
        return QStringLiteral("Oth L");
    switch (TParsedAccount::GetAccountType(RawAccountType)) {
    case 2:
        return QStringLiteral("CCard");
    case 3:
        return QStringLiteral("Cash");
    case 4:
        return QStringLiteral("Invst");
    case 5:
        return QStringLiteral("Oth A");
    case 6:
        return QStringLiteral("Oth L");
    default:
        return QStringLiteral("Bank");
    }
}

QStringList &TQIFParser::QIFAccountInfo(const TParsedAccount *A, QStringList &QIFLines, QStringList &AccountLines,
                                        quint8 QIFTarget, int AccountCount)
{
    QIFLines.clear();
    const QString name = rtl::BlankControls(A ? A->FinalAccountName() : QString());
    const QString typeWord = QIFAccountType(A ? A->FinalAccountRawType() : QString());

    if (WantsAccountBlock(A, QIFTarget, AccountCount)) {
        const QStringList block{QStringLiteral("!ACCOUNT"), QStringLiteral("N") + name,
                                QStringLiteral("T") + typeWord, QStringLiteral("^")};
        AccountLines.append(block);
        QIFLines.append(block);
    }
    QIFLines.append(QStringLiteral("!Type:") + typeWord);
    return QIFLines;
}

bool TQIFParser::WantsAccountBlock(const TParsedAccount *A, quint8 QIFTarget, int AccountCount)
{
    return IsTarget(QIFTarget, {QIFTargetQuicken2017Win, QIFTargetQuicken2014, QIFTargetBanktivity,
                                QIFTargetQuickenMac2007, QIFTargetQuickenFrenchOld})
           || (QIFTarget == QIFTargetQuicken2018Win && AccountCount > 1)
           || (IsTarget(QIFTarget, {QIFTargetQuicken2015Win, QIFTargetQuickenFrench2015})
               && QIFAccountType(A ? A->FinalAccountRawType() : QString()) == QLatin1String("Invst"));
}

QStringList &TQIFParser::QIFAccountListInfo(const QList<TAccountEntry> &AccList, QStringList &QIFLines)
{
    QIFLines.insert(0, QStringLiteral("!OPTION:AUTOSWITCH"));
    qsizetype next = 1;
    for (const TAccountEntry &entry : AccList) {
        const TParsedAccount *account = entry.second;
        if (!account)
            continue;
        QIFLines.insert(next++, QStringLiteral("N") + rtl::BlankControls(account->FinalAccountName()));
        QIFLines.insert(next++, QStringLiteral("T") + QIFAccountType(account->FinalAccountRawType()));
        QIFLines.insert(next++, QStringLiteral("^"));
    }
    QIFLines.insert(next++, QStringLiteral("!CLEAR:AUTOSWITCH"));
    QIFLines.insert(next++, QStringLiteral("!OPTION:AUTOSWITCH"));
    return QIFLines;
}

void TQIFParser::SetDateFormat(const QString &s) { QIFDateFormat = s; }
void TQIFParser::SetLimitMemo(bool value) { QIFLimitMemo = value; }
void TQIFParser::SetLimitCategory(bool value) { QIFLimitCategory = value; }
void TQIFParser::SetPassTransactionID(bool value) { QIFPassTransactionID = value; }
void TQIFParser::SetBuyChangeToReinvDiv(bool value) { QIFBuyChangeToReinvDiv = value; }
void TQIFParser::SetDuplicatePayeeMemo(bool value) { QIFDuplicatePayeeMemo = value; }
void TQIFParser::SetUseMemoForPayee(bool value) { QIFUseMemoForPayee = value; }

void TQIFParser::SetRemap(quint8 PayeeAs, quint8 MemoAs, quint8 CheckAs, quint8 CategoryAs)
{
    QIFPayeeAs = PayeeAs;
    QIFMemoAs = MemoAs;
    QIFCheckAs = CheckAs;
    QIFCategoryAs = CategoryAs;
}

// ---------------------------------------------------------------------------------------
// Transaction records

void TQIFParser::TransactionItemToQIF(QStringList &QIFLines, const QString &QIFType, const QString &QIFValue)
{
    if (!QIFValue.isEmpty())
        QIFLines.append(QIFType + QIFValue);
}

QString TQIFParser::Cleanup(const QString &s)
{
    // "*" becomes "-", an ellipsis and "!" become ".", "'" becomes " ". Each is one character
    // for one, and no replacement makes a character that another replaces, so one pass does
    // them all; a text without any of them is returned as it is.
    auto replacement = [](QChar c) -> QChar {
        switch (c.unicode()) {
        case u'*':
            return u'-';
        case 0x2026:
        case u'!':
            return u'.';
        case u'\'':
            return u' ';
        default:
            return QChar();
        }
    };
    // The characters replaced, for the quick scan: '!', '\'' and '*' below 0x40, and the ellipsis.
    constexpr quint64 kReplacedBelow40 = (1ULL << u'!') | (1ULL << u'\'') | (1ULL << u'*');
    const char16_t *chars = QStringView(s).utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (chars[i] < 0x40 ? ((kReplacedBelow40 >> chars[i]) & 1) == 0 : chars[i] != 0x2026))
        ++i;
    if (i == n)
        return s;
    QString result = s;
    QChar *out = result.data();
    for (; i < n; ++i)
        if (const QChar r = replacement(out[i]); !r.isNull())
            out[i] = r;
    return result;
}

QString TQIFParser::GetInvestmentAction(const QString &RawAction)
{
    const QString action = rtl::Trim(rtl::UpperCaseAscii(RawAction));
    if (action.startsWith(QLatin1String("BUY")) && action != QLatin1String("BUYX"))
        return QStringLiteral("BUY");
    if (action.startsWith(QLatin1String("SELL")) && action != QLatin1String("SELLX"))
        return QStringLiteral("SELL");
    return action;
}

QStringList &TQIFParser::TransactionToQIF(TParsedTransaction &T, QStringList &QIFLines, bool QIFDecimalComma,
                                          int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                                          quint8 QIFTarget)
{
    TQIFRecordWriter(QIFDecimalComma, AmountDecimals, SharesDecimals, AlwaysMarkCleared, QIFTarget)
        .RecordLines(T, QIFLines);
    return QIFLines;
}

// ---------------------------------------------------------------------------------------
// The record writer

TQIFRecordWriter::TQIFRecordWriter(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals,
                                   bool AlwaysMarkCleared, quint8 QIFTarget, int codePage)
    // The record's numbers are written with the separator the target needs, passed
    // explicitly so that the process-wide settings never hold a switched separator.
    : FDecimalSeparator(QIFDecimalComma ? QChar(u',') : QChar(u'.')),
      FThousandSeparator(rtl::FormatSettings().ThousandSeparator),
      FAmountPattern(TAmountHelper::PrepareAmountFormat(static_cast<quint8>(AmountDecimals))),
      FSharePattern(TAmountHelper::PrepareAmountFormat(static_cast<quint8>(SharesDecimals))),
      // The decimals of the patterns, as PrepareAmountFormat takes them.
      FAmountDecimals(std::min(int(static_cast<quint8>(AmountDecimals)), 13)),
      FSharesDecimals(std::min(int(static_cast<quint8>(SharesDecimals)), 13)),
      FCodePage(codePage),
      FAlwaysMarkCleared(AlwaysMarkCleared),
      FWritesCleared(!IsTarget(QIFTarget, {TQIFParser::QIFTargetNetSuite, TQIFParser::QIFTargetMYOB,
                                           TQIFParser::QIFTargetAccountEdge, TQIFParser::QIFTargetMSMoneyNonUS})),
      FQuicken4(QIFTarget == TQIFParser::QIFTargetQuicken4),
      FPassTransactionID(TQIFParser::PassTransactionID()),
      FTextLimit(TQIFParser::LimitMemo() ? 64 : 255),
      FCategoryLimit(TQIFParser::LimitCategory() ? 32 : 255)
{
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(QIFTarget);
    if (dateFormat.isEmpty())
        dateFormat = TQIFParser::DateFormat();
    FDatePattern = QIFDatePattern(dateFormat);
}

QString TQIFRecordWriter::DateText(rtl::TDate date)
{
    if (!FHasLastDate || std::memcmp(&date, &FLastDate, sizeof date) != 0) {
        FLastDateText = rtl::FormatDateTime(FDatePattern, date);
        FLastDate = date;
        FHasLastDate = true;
    }
    return FLastDateText;
}

namespace {

// The most date texts a record writer keeps: the days of more than ten years.
constexpr qsizetype kDateTextsKept = 4096;

} // namespace

const QByteArray &TQIFRecordWriter::DateBytes(rtl::TDate date)
{
    // Records sorted by date repeat the last day; the others are found by their value's bits
    // (as the text is made from the value, equal bits give equal texts).
    quint64 key;
    std::memcpy(&key, &date, sizeof key);
    if (FLastDateBytes && key == FLastDateKey)
        return *FLastDateBytes;
    auto found = FDateBytes.constFind(key);
    if (found == FDateBytes.constEnd()) {
        // Dates with a time of day may all differ: the texts kept stay a bounded few.
        if (FDateBytes.size() >= kDateTextsKept)
            FDateBytes.clear();
        QByteArray bytes;
        rtl::AppendEncodedText(rtl::BlankControls(rtl::FormatDateTime(FDatePattern, date)), FCodePage, bytes);
        found = FDateBytes.insert(key, bytes);
    }
    FLastDateKey = key;
    FLastDateBytes = &found.value();
    return *FLastDateBytes;
}

QString TQIFRecordWriter::FormatAmount(double value) const
{
    return rtl::FormatFloat(FAmountPattern, value, FDecimalSeparator, FThousandSeparator);
}

QString TQIFRecordWriter::FormatShares(double value) const
{
    return rtl::FormatFloat(FSharePattern, value, FDecimalSeparator, FThousandSeparator);
}

char TQIFRecordWriter::Byte1252(char16_t c)
{
    T1252Byte &known = F1252Bytes[c & 0xFF];
    if (known.character != c) {
        // One character of the BMP has one byte, whatever stands around it; a control
        // character's byte would be blanked.
        QByteArray bytes;
        rtl::AppendEncodedText(QStringView(&c, 1), 1252, bytes);
        const char byte = bytes.size() == 1 ? bytes.at(0) : '?';
        known.character = c;
        known.byte = uchar(byte) < 0x20 || byte == 0x7F ? ' ' : byte;
    }
    return known.byte;
}

int FormatFixedDecimals(double value, int decimals, char point, char *out)
{
    static constexpr double kScale[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
    static constexpr quint64 kUnit[14] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                          10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                          100000000000ULL, 1000000000000ULL, 10000000000000ULL};
    if (decimals < 0 || decimals > 13 || !std::isfinite(value))
        return -1;
    // x is the value in units of the last decimal. The shortest decimal text of the value lies
    // within half a unit in the last place of the value from it, which is less than two units
    // in the last place of x once scaled, and the product adds half of one: within 3 * 2^-52 * x
    // of x lies both what that text scaled is and what the exact product is. Rounding half
    // away from zero only then cannot tell when a middle (a whole number and a half) lies
    // that near x; below 2^49 the margin stays under 1/8.
    const double x = std::fabs(value) * kScale[decimals];
    if (!(x < 0x1p49))
        return -1;
    // x is not negative: the conversion's truncation is its floor.
    const quint64 truncated = quint64(x);
    const double fraction = x - double(truncated);  // exact: x has no bits below 2^-3 of a unit here
    if (std::fabs(fraction - 0.5) <= x * 0x1p-49)
        return -1;
    const quint64 units = truncated + (fraction > 0.5 ? 1 : 0);
    char *p = out;
    // A value that rounds to zero is written as zero, without a sign.
    if (units != 0 && value < 0)
        *p++ = '-';
    // Two decimals, the amounts' own, divide by a constant, which needs no division.
    quint64 integer = decimals == 2 ? units / 100 : units / kUnit[decimals];
    quint64 decimal = decimals == 2 ? units % 100 : units % kUnit[decimals];
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    while (count > 0)
        *p++ = digits[--count];
    if (decimals > 0) {
        *p++ = point;
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = char('0' + decimal % 10);
            decimal /= 10;
        }
        p += decimals;
    }
    return int(p - out);
}

// The sink of the text forms: every line as a code and a value, amounts and the date as the
// plain formatting makes them.
class TQIFRecordWriter::TTextLines {
public:
    template <typename Line>
    TTextLines(TQIFRecordWriter &writer, Line &&line) : FWriter(writer), FLine(std::forward<Line>(line))
    {
    }
    void Text(char16_t code, QStringView value) { FLine(QChar(code), value); }
    void CleanText(char16_t code, const QString &value, int limit)
    {
        FLine(QChar(code), rtl::LeftStr(TQIFParser::Cleanup(value), limit));
    }
    void Date(rtl::TDate date) { FLine(QChar(u'D'), FWriter.DateText(date)); }
    void Amount(char16_t code, double value) { FLine(QChar(code), FWriter.FormatAmount(value)); }
    void Shares(char16_t code, double value) { FLine(QChar(code), FWriter.FormatShares(value)); }

private:
    TQIFRecordWriter &FWriter;
    std::function<void(QChar, QStringView)> FLine;
};

// The sink of the bytes: each line straight into the byte array in the writer's code page.
// A line of ASCII characters is its own bytes in Windows-1252 and UTF-8 (and one byte and a
// zero each in UTF-16LE); most other lines in those two code pages are encoded as they are
// copied; anything else goes through the code page's encoder, one value at a time, which gives the bytes of the
// whole text as the code page encodes piece by piece and no value ends inside a character.
class TQIFRecordWriter::TBytes {
public:
    TBytes(TQIFRecordWriter &writer, QByteArray &bytes)
        : FWriter(writer), FBytes(bytes), FSize(bytes.size()), FWide(writer.FCodePage == rtl::CP_UTF16LE)
    {
    }
    // The bytes end where the record's end, with no room beyond them.
    ~TBytes() { FBytes.resize(FSize); }
    TBytes(const TBytes &) = delete;
    TBytes &operator=(const TBytes &) = delete;
    void Text(char16_t code, QStringView value)
    {
        if (value.isEmpty())
            return;
        const char16_t *chars = value.utf16();
        const qsizetype n = value.size();
        if (FWide) {
            QString line = QChar(code) + value.toString();
            rtl::BlankControlsInPlace(line, 1);
            line += u'\n';
            Settle();
            rtl::AppendEncodedText(line, FWriter.FCodePage, FBytes);
            Resume();
            return;
        }
        // Most of these values are short and ASCII: told and copied one character at a time.
        char16_t any = 0;
        for (qsizetype i = 0; i < n; ++i)
            any |= chars[i];
        if (any >= 0x80) {
            if (!DirectLine<false>(code, chars, n))
                EncodedLine(code, value);
            return;
        }
        char *out = Room(n + 2);
        *out++ = char(code);
        for (qsizetype i = 0; i < n; ++i)
            *out++ = AsciiByte(chars[i]);
        *out = '\n';
    }
    // The line of TQIFParser::Cleanup(value)'s first `limit` characters. The clean-up
    // replaces one character by one, so the first characters are cleaned alone, as they
    // are copied (DirectLine).
    void CleanText(char16_t code, const QString &value, int limit)
    {
        const QStringView head = QStringView(value).left(std::max(limit, 0));
        if (head.isEmpty())
            return;
        if (!FWide && DirectLine<true>(code, head.utf16(), head.size()))
            return;
        Text(code, QStringView(TQIFParser::Cleanup(value)).left(head.size()));
    }
    void Date(rtl::TDate date)
    {
        const QByteArray &text = FWriter.DateBytes(date);
        if (text.isEmpty())
            return;
        if (FWide) {
            Ascii('D');
            std::memcpy(Room(text.size()), text.constData(), size_t(text.size()));
            Ascii('\n');
            return;
        }
        char *out = Room(text.size() + 2);
        *out++ = 'D';
        std::memcpy(out, text.constData(), size_t(text.size()));
        out[text.size()] = '\n';
    }
    void Amount(char16_t code, double value) { Number(code, value, FWriter.FAmountDecimals, FWriter.FAmountPattern); }
    void Shares(char16_t code, double value) { Number(code, value, FWriter.FSharesDecimals, FWriter.FSharePattern); }
    void End()
    {
        if (FWide) {
            Ascii('^');
            Ascii('\n');
            return;
        }
        char *out = Room(2);
        out[0] = '^';
        out[1] = '\n';
    }

private:
    // The byte of each ASCII character in a cleaned line: control characters blanked, and
    // the clean-up's "*" to "-", "!" to "." and "'" to " ".
    static constexpr std::array<char, 128> kCleanAscii = [] {
        std::array<char, 128> table{};
        for (int c = 0; c < 128; ++c)
            table[c] = c < 0x20 || c == 0x7F ? ' ' : char(c);
        table[u'*'] = '-';
        table[u'!'] = '.';
        table[u'\''] = ' ';
        return table;
    }();
    // Makes the bytes `count` longer and returns where the new ones start. The byte array
    // is made longer only now and then, with room to spare, which is cut at the end.
    char *Room(qsizetype count)
    {
        constexpr qsizetype kSpare = 1024;
        if (FBytes.size() - FSize < count)
            FBytes.resize(FSize + count + kSpare);
        char *out = FBytes.data() + FSize;
        FSize += count;
        return out;
    }
    // Before and after the encoder appends to the byte array itself.
    void Settle() { FBytes.resize(FSize); }
    void Resume() { FSize = FBytes.size(); }
    // The byte of an ASCII character, a control character blanked.
    static char AsciiByte(char16_t c) { return c < 0x20 || c == 0x7F ? ' ' : char(c); }
#ifdef __SSE2__
    // Writes the bytes of eight characters to `out` when every one is ASCII: control
    // characters blanked and, with `clean`, the clean-up's "*" to "-", "!" to "." and "'"
    // to " "; returns 8. Otherwise writes nothing and returns how many characters lead
    // that are ASCII.
    template <bool clean>
    static int AsciiBlock(const char16_t *chars, char *out)
    {
        const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars));
        const int ascii = _mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_and_si128(wide, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128()));
        if (ascii != 0xFFFF)
            return int(qCountTrailingZeroBits(quint32(~ascii))) / 2;
        // Every character is below 0x80: its byte is its low byte, and a signed comparison
        // of bytes orders them.
        const __m128i blank = _mm_set1_epi8(' ');
        __m128i bytes = _mm_packus_epi16(wide, wide);
        __m128i blanked = _mm_or_si128(_mm_cmplt_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
        if constexpr (clean) {
            blanked = _mm_or_si128(blanked, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\'')));
            const __m128i star = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('*'));
            const __m128i bang = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('!'));
            // Most pieces hold none of the characters the clean-up replaces.
            if (_mm_movemask_epi8(_mm_or_si128(blanked, _mm_or_si128(star, bang))) != 0) {
                bytes = _mm_or_si128(_mm_andnot_si128(star, bytes), _mm_and_si128(star, _mm_set1_epi8('-')));
                bytes = _mm_or_si128(_mm_andnot_si128(bang, bytes), _mm_and_si128(bang, _mm_set1_epi8('.')));
                bytes = _mm_or_si128(_mm_andnot_si128(blanked, bytes), _mm_and_si128(blanked, blank));
            }
        } else if (_mm_movemask_epi8(blanked) != 0) {
            bytes = _mm_or_si128(_mm_andnot_si128(blanked, bytes), _mm_and_si128(blanked, blank));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
        return 8;
    }
#endif
    // The line of a value, written in one pass: ASCII as it is (controls blanked), eight
    // characters at a time where the processor allows it; in Windows-1252 and UTF-8 also
    // the line and paragraph separators blanked, every other character of the BMP in
    // Windows-1252 as its byte (Byte1252), in UTF-8 as its two or three bytes. A value with
    // a surrogate, or beyond ASCII in another code page, is left to the encoder: false,
    // nothing written. With `clean`, the value is cleaned as it is copied
    // (TQIFParser::Cleanup).
    template <bool clean>
    bool DirectLine(char16_t code, const char16_t *chars, qsizetype n)
    {
        const bool utf8 = FWriter.FCodePage == rtl::CP_UTF8;
        const bool beyondAscii = utf8 || FWriter.FCodePage == 1252;
        const qsizetype at = FSize;
        char *out = Room((utf8 ? 3 * n : n) + 2);
        *out++ = char(code);
        qsizetype i = 0;
        while (i < n) {
            qsizetype ascii = n - i;
#ifdef __SSE2__
            if (ascii >= 8) {
                ascii = AsciiBlock<clean>(chars + i, out);
                if (ascii == 8) {
                    out += 8;
                    i += 8;
                    continue;
                }
            }
#endif
            // The ASCII characters before the next other one, then that one.
            for (; ascii > 0 && chars[i] < 0x80; --ascii)
                *out++ = clean ? kCleanAscii[chars[i++]] : AsciiByte(chars[i++]);
            if (i == n)
                break;
            const char16_t c = chars[i++];
            if (c < 0x80) {
                *out++ = clean ? kCleanAscii[c] : AsciiByte(c);
            } else if (!beyondAscii) {
                FSize = at;
                return false;
            } else if (c == 0x2028 || c == 0x2029 || (clean && c == 0x2026)) {
                *out++ = c == 0x2026 ? '.' : ' ';
            } else if (!utf8) {
                if (c >= 0xD800 && c <= 0xDFFF) {
                    FSize = at;
                    return false;
                }
                *out++ = c <= 0xFF && c >= 0xA0 ? char(c) : FWriter.Byte1252(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                FSize = at;
                return false;
            } else {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        *out++ = '\n';
        FSize = out - FBytes.constData();
        return true;
    }
    // A line with characters beyond ASCII through the code page's encoder. A control
    // character is one byte of its own number in Windows-1252 and UTF-8, and no other
    // character's bytes hold such a byte: it is blanked in the bytes. The line and paragraph
    // separators are no such byte; their values are blanked first.
    void EncodedLine(char16_t code, QStringView value)
    {
        bool separator = false;
        for (const QChar c : value)
            separator |= (c.unicode() | 1) == 0x2029;
        *Room(1) = char(code);
        Settle();
        if (separator) {
            rtl::AppendEncodedText(rtl::BlankControls(value.toString()), FWriter.FCodePage, FBytes);
        } else {
            const qsizetype at = FBytes.size();
            rtl::AppendEncodedText(value, FWriter.FCodePage, FBytes);
            char *out = FBytes.data();
            for (qsizetype i = at; i < FBytes.size(); ++i)
                if (uchar(out[i]) < 0x20 || out[i] == 0x7F)
                    out[i] = ' ';
        }
        Resume();
        *Room(1) = '\n';
    }

    void Ascii(char c)
    {
        char *out = Room(FWide ? 2 : 1);
        out[0] = c;
        if (FWide)
            out[1] = '\0';
    }
    void Number(char16_t code, double value, int decimals, const QString &pattern)
    {
        char text[32];
        const int n = FWide ? -1 : FormatFixedDecimals(value, decimals, char(FWriter.FDecimalSeparator.unicode()), text);
        if (n < 0) {
            Text(code, rtl::FormatFloat(pattern, value, FWriter.FDecimalSeparator, FWriter.FThousandSeparator));
            return;
        }
        char *out = Room(n + 2);
        *out++ = char(code);
        std::memcpy(out, text, size_t(n));
        out[n] = '\n';
    }

    TQIFRecordWriter &FWriter;
    QByteArray &FBytes;
    // The bytes written so far: FBytes may hold room beyond them while the record is written.
    qsizetype FSize;
    const bool FWide;
};

void TQIFRecordWriter::AppendRecord(TParsedTransaction &T, QString &text)
{
    TTextLines sink(*this, [&text](QChar code, QStringView value) {
        if (value.isEmpty())
            return;
        text += code;
        const qsizetype at = text.size();
        text += value;
        rtl::BlankControlsInPlace(text, at);
        text += u'\n';
    });
    Write(T, sink);
    text += QStringLiteral("^\n");
}

void TQIFRecordWriter::AppendRecord(TParsedTransaction &T, QByteArray &bytes)
{
    TBytes sink(*this, bytes);
    Write(T, sink);
    sink.End();
}

void TQIFRecordWriter::RecordLines(TParsedTransaction &T, QStringList &QIFLines)
{
    QIFLines.clear();
    TTextLines sink(*this, [&QIFLines](QChar code, QStringView value) {
        if (!value.isEmpty())
            QIFLines.append(code + rtl::BlankControls(value.toString()));
    });
    Write(T, sink);
    QIFLines.append(QStringLiteral("^"));
}

// Hands every line of the record but the closing "^" to the sink: the date, each amount and
// each number of shares by its value, every other line as its code and value text. A line
// with an empty value is not written.
template <typename Sink>
void TQIFRecordWriter::Write(TParsedTransaction &T, Sink &sink)
{
    // Most records carry no investment action and no security.
    const QString rawAction = T.InvestmentAction();
    const QString action = rawAction.isEmpty() ? QString() : TQIFParser::GetInvestmentAction(rawAction);
    const QString securityName = T.SecurityName();
    const bool traded = !securityName.isEmpty() && T.Quantity() != 0;
    const bool investment = !securityName.isEmpty() && !rtl::Trim(securityName).isEmpty();

    // Split parts that carry an amount.
    const TParsedTransactionList *parts = T.SplitList();
    int nonZeroParts = 0;
    if (parts)
        for (const TParsedTransaction *part : *parts)
            if (part->SplitAmount() != 0)
                ++nonZeroParts;

    // Date.
    sink.Date(T.Date());

    // Check number.
    QString checkNum = T.CheckNum();
    const QString reference = T.Reference();
    if (!reference.isEmpty() && reference.contains(u'+'))
        T.SetReference(rtl::ReplaceAll(reference, QStringLiteral("+"), QString()));
    else
        T.SetTouched();  // the reference stays as it is; setting it would only touch T
    if (checkNum.isEmpty() && FPassTransactionID && !T.Reference().isEmpty())
        checkNum = T.Reference();
    if (FQuicken4 && checkNum.size() > 4)
        checkNum = rtl::RightStr(checkNum, 4);
    if (!traded)
        sink.Text(u'N', checkNum);

    // Amount.
    const double amount = (traded && action == QLatin1String("BUY")) ? std::fabs(T.Amount()) : T.Amount();
    sink.Amount(u'T', amount);

    sink.Text(u'A', T.Address());

    // Payee, memo and category. The cleaned payee and memo are texts of their own only where
    // a transfer or an investment works with them; otherwise the sink cleans them as it writes.
    const QString &mappedPayee = T.MappedPayeeText();
    const QString &rawMemo = T.MemoText();
    // The category with its tags is "TRANSFER" only without tags: the tags follow " /".
    const QString rawTag = rtl::Trim(T.RawTag());
    const bool transfer = rawTag.isEmpty() && rtl::SameTextAscii(T.RawJustCategoryText(), u"TRANSFER");
    QString payee;
    QString memo;
    if (transfer || investment) {
        payee = rtl::LeftStr(TQIFParser::Cleanup(mappedPayee), FTextLimit);
        memo = rtl::LeftStr(TQIFParser::Cleanup(rawMemo), FTextLimit);
    }
    QString category = rtl::LeftStr(T.RawJustCategoryText(), FCategoryLimit);

    if (transfer) {
        // A transfer names the other account after "Transfer from " or "Transfer to " in the payee.
        const QString upperPayee = rtl::UpperCaseAscii(payee);
        const QString fromPhrase = QStringLiteral("TRANSFER FROM ");
        const QString toPhrase = QStringLiteral("TRANSFER TO ");
        int p = rtl::Pos(fromPhrase, upperPayee);
        if (p > 0) {
            sink.Text(u'L', QStringView(payee).mid(p - 1 + fromPhrase.size()));
        } else {
            p = rtl::Pos(toPhrase, upperPayee);
            if (p > 0)
                sink.Text(u'L', QStringView(payee).mid(p - 1 + toPhrase.size()));
        }
    } else {
        QString tags;
        // A tag text of blanks only carries no tag.
        if (!rawTag.isEmpty()) {
            tags = rawTag;
            if (tags.at(0) != u'/')
                tags.prepend(u'/');
            tags = rtl::ReplaceAll(tags, QStringLiteral(", "), QStringLiteral(" /"));
            tags = rtl::ReplaceAll(tags, QStringLiteral(","), QStringLiteral(" /"));
            tags.prepend(u' ');
        }
        if (std::any_of(category.cbegin(), category.cend(), [](QChar c) { return c == u',' || c == u'.'; })) {
            category.remove(u',');
            category.remove(u'.');
        }
        if (tags.isEmpty())
            sink.Text(u'L', category);
        else
            sink.Text(u'L', category + rtl::LeftStr(tags, 32));
    }

    // Cleared status.
    if (FWritesCleared)
        sink.Text(u'C', FAlwaysMarkCleared ? QStringLiteral("*") : T.Cleared());

    sink.Text(u'F', T.Reimbursed());

    if (investment) {
        QString investmentAction = action;
        if (investmentAction == QLatin1String("BUY")
            && rtl::UpperCaseAscii(rawMemo) == QLatin1String("CHANGE IN MARKET VALUE"))
            investmentAction = QStringLiteral("ReinvDiv");
        else if (investmentAction == QLatin1String("INTEREST INCOME"))
            investmentAction = QStringLiteral("INTINC");
        sink.Text(u'Y', rtl::Trim(securityName));
        sink.Text(u'N', investmentAction);
        sink.Shares(u'I', T.Price());
        sink.Shares(u'Q', T.Quantity());
        if (T.Commission() != 0)
            sink.Shares(u'O', T.Commission());
        if (memo != payee)
            sink.Text(u'M', memo);
        sink.Text(u'P', payee);
    } else {
        if (action == QLatin1String("REMINDER"))
            sink.Text(u'N', action);
        sink.CleanText(u'M', rawMemo, FTextLimit);
        sink.CleanText(u'P', mappedPayee, FTextLimit);
    }

    // Splits, only when more than one part carries an amount.
    if (nonZeroParts > 1) {
        for (const TParsedTransaction *part : *parts) {
            sink.CleanText(u'E', part->Memo(), 64);
            sink.CleanText(u'S', part->RawCategory(), 40);
            sink.Amount(u'$', part->SplitAmount());
        }
    }
}
