// The OFX/QFX writer: settings, selection lists, document frame and records.
// The reader is in OFXStatementReader.cpp.

#include "formats/OFXParser.h"

#include <QDateTime>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "model/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/Text.h"

namespace {

// Fallback account and bank identifiers. The static defaults start from them, and
// SetDefaultAccountID and SetDefaultBankID put them back whenever they are given blank text.
const QString kDefaultAccountID = QStringLiteral("10000001");
const QString kDefaultBankID = QStringLiteral("122000661");
// Number patterns for FormatFloat: amounts get two decimals, and units and prices get four.
const QString kAmountPattern = QStringLiteral("0.00;-0.00");
const QString kUnitsPattern = QStringLiteral("0.0000;-0.0000");
// Date pattern used when a caller passes no format. It is also used for the current time when a
// date falls outside years 1 to 9999.
const QString kCommonDatePattern = QStringLiteral("yyyyMMDDHHNNSS\".000\"");

// Counter behind RowCounter, which raises it by one before each use.
int g_rowCounter = 0;
// Optional source of the zone offset in seconds. When it is empty, ZoneHours asks the machine's
// local time instead; SetZoneOffsetSource sets it.
TOFXParser::TZoneOffsetSource g_zoneOffsetSource;
// The deterministic identifiers given so far in the document being written, with their counts;
// none while no document is open.
std::unique_ptr<std::unordered_map<QString, int>> g_documentIdentifiers;

// A deterministic identifier, told apart from the same one given before in this document.
QString DistinctIdentifier(const QString &identifier)
{
    // With no document open (no TDocumentIdentifiers alive), identifiers pass through unchanged
    // and repeats are not numbered.
    if (!g_documentIdentifiers)
        return identifier;
    // Counts this identifier; operator[] starts an unseen one at zero. Example: the same
    // identifier "Rx" given three times yields "Rx", "Rx-2" and "Rx-3".
    const int n = ++(*g_documentIdentifiers)[identifier];
    return n == 1 ? identifier : identifier + QStringLiteral("-") + QString::number(n);
}

// Ignores the date it is given and reads the offset of the current local time.
int MachineZoneOffset(rtl::TDateTime)
{
    return QDateTime::currentDateTime().offsetFromUtc();
}

// Whole hours of the zone offset, truncated toward zero and kept within -12..12.
int ZoneHours()
{
    // The offset is taken at the current time, not at a transaction's date, so each date gets
    // today's offset rather than its own.
    const int seconds = g_zoneOffsetSource ? g_zoneOffsetSource(rtl::Now()) : MachineZoneOffset(rtl::Now());
    // Integer division truncates toward zero: -18000 s gives -5, 19800 s gives 5, and 50400 s
    // gives 14, which is then clamped to 12.
    int hours = seconds / 3600;
    if (hours > 12)
        hours = 12;
    if (hours < -12)
        hours = -12;
    return hours;
}

// Only years 1 to 9999 pass; OFXDateToStr puts the current time in place of any other date.
bool IsFormattableDate(rtl::TDateTime d)
{
    int y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    return y >= 1 && y <= 9999;
}

// Amounts and quantities are written with "." and without grouping, whatever the locale:
// that is the form OFX gives its numbers.
QString FormatNumber(const QString &pattern, double value)
{
    return rtl::FormatFloat(pattern, value, u'.', QChar());
}

QString FormatAmount(double value)
{
    return FormatNumber(kAmountPattern, value);
}

// A value of the security list: its control characters blanked, then escaped.
QString SecurityValue(const QString &s)
{
    // Unlike AddOFXTag, nothing is trimmed here and an empty value is still returned, so the
    // caller writes its element anyway.
    return EscapeOFXString(rtl::BlankControls(s));
}

// Removes "<br>" in any letter case, then every ">" and every "<".
QString RemoveMarkup(const QString &s)
{
    // Example: "A<BR>B <i>" becomes "AB i". The break tag goes whole, while other tags lose only
    // their angle brackets.
    QString result = rtl::ReplaceAll(s, QStringLiteral("<br>"), QString(), true);
    result = rtl::ReplaceAll(result, QStringLiteral(">"), QString());
    return rtl::ReplaceAll(result, QStringLiteral("<"), QString());
}

// Names of the statement blocks of a kind.
struct TStatementNames {
    // Tag names, without angle brackets, of the five blocks that AddAccountTypeHeader and
    // AddAccountHeader open and the footers close.
    const char *MessageSet;
    const char *Response;
    const char *Statement;
    const char *Account;
    const char *TransactionList;
};

TStatementNames NamesOfKind(quint8 kind)
{
    // Credit-card and investment kinds get their own names, and any other kind gets the bank
    // names. Credit cards share BANKTRANLIST with banks.
    switch (kind) {
    case ACCOUNT_TYPE_CREDITCARD:
        return {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM", "BANKTRANLIST"};
    case ACCOUNT_TYPE_INVESTMENT:
        return {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVACCTFROM", "INVTRANLIST"};
    default:
        return {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
    }
}

// Bare tag text from a block name: "STMTRS" gives "<STMTRS>" and "</STMTRS>".
QString Open(const char *name) { return QStringLiteral("<") + QLatin1String(name) + QStringLiteral(">"); }
QString Close(const char *name) { return QStringLiteral("</") + QLatin1String(name) + QStringLiteral(">"); }

} // namespace

// ---------------------------------------------------------------------------------------
// Module functions

QString EscapeOFXString(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Only the three markup characters are replaced, and quotes pass through. Example: "A&B<C"
        // gives "A&amp;B&lt;C".
        if (c == u'&')
            result += QStringLiteral("&amp;");
        else if (c == u'<')
            result += QStringLiteral("&lt;");
        else if (c == u'>')
            result += QStringLiteral("&gt;");
        else
            result += c;
    }
    return result;
}

QString ConvertSpecialCharacters(const QString &s)
{
    // Text without "&" cannot hold an entity and is returned untouched.
    if (!s.contains(u'&'))
        return s;
    // Only "&amp;" is turned back, in any letter case; "&lt;" and "&gt;" stay as they are.
    return rtl::ReplaceAll(s, QStringLiteral("&amp;"), QStringLiteral("&"), true);
}

int RowCounter()
{
    // Pre-increment: the first call returns 1, and each call returns one more than the last.
    return ++g_rowCounter;
}

// ---------------------------------------------------------------------------------------
// State

const QString TOFXParser::OFXCreditCardType = QStringLiteral("CREDITCARD");
const QString TOFXParser::OFXInvestmentType = QStringLiteral("INVESTMENT");

// Positions of each entry in the OFX and QFX choice lists, set by FillOFXVersions and
// FillQFXVersions. Until those run, all but OFXVersionRegular hold -2, so no selected index
// matches them.
int TOFXParser::OFXVersionRegular = 0;
int TOFXParser::OFXVersionQBOnline = -2;
int TOFXParser::OFXVersionYNAB = -2;
int TOFXParser::OFXVersionIBank = -2;
int TOFXParser::OFXVersionAriett = -2;
int TOFXParser::OFXVersionMSMoney99 = -2;
int TOFXParser::OFXVersionGoDaddy = -2;
int TOFXParser::OFXVersionPeachTree = -2;
int TOFXParser::OFXVersionDominio = -2;
int TOFXParser::OFXVersionXero = -2;
int TOFXParser::OFXVersionSimplyAccounting = -2;
int TOFXParser::QFXVersion2018 = -2;
int TOFXParser::QFXVersion2017 = -2;
int TOFXParser::QFXVersion2016 = -2;
int TOFXParser::QFXVersion2015 = -2;
int TOFXParser::QFXVersionYNAB = -2;
int TOFXParser::QFXVersionRegular = -2;

// Selected indexes, compared against the position variables above. The QFX one starts at -3, which
// matches no QFX entry before or after the list is filled.
int TOFXParser::OFXSelectedVersion = 0;
int TOFXParser::QFXSelectedVersion = -3;
// Writer settings shared by every document. The setters below change them for all later output, so
// they must be set before writing starts.
QString TOFXParser::OFXEncoding = QStringLiteral("Western");
bool TOFXParser::OFXCloseAllTags = false;
QString TOFXParser::OFXDefaultAccountID = kDefaultAccountID;
QString TOFXParser::OFXDefaultBankID = kDefaultBankID;
QString TOFXParser::OFXDefaultCurrency = QStringLiteral("USD");
QString TOFXParser::OFXDefaultAccountType = QStringLiteral("CHECKING");
QString TOFXParser::OFXBranchID;
bool TOFXParser::OFXKeepAsInSource = false;
bool TOFXParser::OFXForceCurrency = false;
// Cut length for memos in AddStatementTransaction. Initialize turns OFXLimitMemo on and keeps this
// value.
int TOFXParser::OFXMemoLimit = 255;
bool TOFXParser::OFXLimitMemo = false;
bool TOFXParser::OFXAddDescriptionToPayee = false;
bool TOFXParser::OFXNonNumericChecks = true;
bool TOFXParser::OFXGenerateUniqueReference = false;
bool TOFXParser::OFXDeterministicReference = false;
bool TOFXParser::OFXSplitsSeparate = true;

// Opens a document scope, from which DistinctIdentifier numbers repeated identifiers. Creating
// another scope replaces the table with a fresh, empty one.
TOFXParser::TDocumentIdentifiers::TDocumentIdentifiers()
{
    g_documentIdentifiers = std::make_unique<std::unordered_map<QString, int>>();
}

TOFXParser::TDocumentIdentifiers::~TDocumentIdentifiers()
{
    // There is one shared table, so destroying any scope ends numbering for all; identifiers then
    // pass through unchanged.
    g_documentIdentifiers.reset();
}

void TOFXParser::Initialize()
{
    // Turns memo limiting on while keeping the limit already stored.
    SetLimitMemo(true, OFXMemoLimit);
}

void TOFXParser::Finalize()
{
    // Empties the text settings rather than restoring defaults. GetDefaultAccountID and
    // GetDefaultBankID return empty text until their setters run again and put the fallbacks back.
    OFXEncoding.clear();
    OFXDefaultAccountID.clear();
    OFXDefaultBankID.clear();
    OFXDefaultCurrency.clear();
    OFXDefaultAccountType.clear();
    OFXBranchID.clear();
}

// ---------------------------------------------------------------------------------------
// Lists

void TOFXParser::FillOFXVersions(QStringList &list)
{
    list.clear();
    // Appends a name and stores its position in the matching version variable, which is later
    // compared with a selected index. Example: "Regular OFX" gets 0, "QB Online" gets 1 and
    // "Simply Accounting" gets 10.
    auto add = [&list](const QString &name, int &indexVariable) {
        list.append(name);
        indexVariable = int(list.size()) - 1;
    };
    add(QStringLiteral("Regular OFX"), OFXVersionRegular);
    add(QStringLiteral("QB Online"), OFXVersionQBOnline);
    add(QStringLiteral("YNAB"), OFXVersionYNAB);
    add(QStringLiteral("iBank"), OFXVersionIBank);
    add(QStringLiteral("Ariett"), OFXVersionAriett);
    add(QStringLiteral("MS Money 99"), OFXVersionMSMoney99);
    add(QStringLiteral("GoDaddy Outright"), OFXVersionGoDaddy);
    add(QStringLiteral("PeachTree"), OFXVersionPeachTree);
    add(QString::fromUtf8("Dom\u00ednio Cont\u00e1bil"), OFXVersionDominio);
    add(QStringLiteral("Xero"), OFXVersionXero);
    add(QStringLiteral("Simply Accounting"), OFXVersionSimplyAccounting);
}

void TOFXParser::FillQFXVersions(QStringList &list)
{
    list.clear();
    // Same scheme for QFX: "Quicken 2018" gets 0 and "As regular QFX" gets 5. The YNAB entry here
    // sets QFXVersionYNAB, which is separate from OFXVersionYNAB.
    auto add = [&list](const QString &name, int &indexVariable) {
        list.append(name);
        indexVariable = int(list.size()) - 1;
    };
    add(QStringLiteral("Quicken 2018"), QFXVersion2018);
    add(QStringLiteral("Quicken 2017"), QFXVersion2017);
    add(QStringLiteral("Quicken 2016"), QFXVersion2016);
    add(QStringLiteral("Quicken 2015"), QFXVersion2015);
    add(QStringLiteral("YNAB"), QFXVersionYNAB);
    add(QStringLiteral("As regular QFX"), QFXVersionRegular);
}

void TOFXParser::FillOFXEncoding(QStringList &list)
{
    // These names are the values OFXEncoding is compared with in AddOFXHeader and NormalizeASCII;
    // only "Western" triggers the ASCII reduction.
    list = QStringList{QStringLiteral("Western"), QStringLiteral("UTF8"), QStringLiteral("Polish"),
                       QStringLiteral("Hebrew"), QStringLiteral("Japanese")};
}

void TOFXParser::FillCurrencies(QStringList &list)
{
    static const char *const kCurrencies =
        "USD,GBP,EUR,AUD,CAD,NZD,BRL,AED,AFN,ALL,AMD,ANG,AOA,ARS,AUD,AWG,AZN,BAM,BBD,BDT,BGN,BHD,BIF,BMD,"
        "BND,BOB,BRL,BSD,BTN,BWP,BYR,BZD,CAD,CDF,CHF,CLP,CNY,COP,CRC,CUC,CUP,CVE,CZK,DJF,DKK,DOP,DZD,EGP,"
        "ERN,ETB,EUR,FJD,FKP,GBP,GEL,GGP,GHS,GIP,GMD,GNF,GTQ,GYD,HKD,HNL,HRK,HTG,HUF,IDR,ILS,IMP,INR,IQD,"
        "IRR,ISK,JAD,JEP,JMD,JOD,JPY,KES,KGS,KHR,KMF,KPW,KRW,KWD,KYD,KZT,LAK,LBP,LKR,LRD,LSL,LTL,LVL,LYD,"
        "MAD,MDL,MGA,MKD,MMK,MNT,MOP,MRO,MUR,MVR,MWK,MXN,MXP,MYR,MZN,NAD,NGN,NIO,NOK,NPR,NZD,OMR,PAB,PEN,"
        "PGK,PHP,PKR,PLN,PLZ,PYG,QAR,RON,RSD,RUB,RWF,SAR,SBD,SCR,SDG,SEK,SGD,SHP,SLL,SOS,SPL,SRD,STD,SVC,"
        "SYP,SZL,THB,TJS,TMT,TND,TOP,TRY,TTD,TVD,TWD,TZS,UAH,UGX,USD,UYU,UZS,VEF,VND,VUV,WST,XAF,XCD,XDR,"
        "XOF,XPF,YER,ZAR,ZMK,ZWD,BTC,ETH";
    list = rtl::SplitCommaText(QString::fromLatin1(kCurrencies));
}

// ---------------------------------------------------------------------------------------
// Settings

void TOFXParser::SetOFXVersion(int OFXVersion) { OFXSelectedVersion = OFXVersion; }
void TOFXParser::SetQFXVersion(int QFXVersion) { QFXSelectedVersion = QFXVersion; }
void TOFXParser::SetEncoding(const QString &encoding) { OFXEncoding = encoding; }
void TOFXParser::SetCloseAllTags(bool value) { OFXCloseAllTags = value; }

void TOFXParser::SetDefaultAccountID(const QString &s)
{
    // Trims the input, and blank or whitespace-only text falls back to the fixed default, so "  "
    // leaves kDefaultAccountID in place.
    OFXDefaultAccountID = rtl::Trim(s);
    if (OFXDefaultAccountID.isEmpty())
        OFXDefaultAccountID = kDefaultAccountID;
}

QString TOFXParser::GetDefaultAccountID() { return OFXDefaultAccountID; }

void TOFXParser::SetDefaultBankID(const QString &s)
{
    // Same rule as for the account ID: blank text restores the fixed bank ID.
    OFXDefaultBankID = rtl::Trim(s);
    if (OFXDefaultBankID.isEmpty())
        OFXDefaultBankID = kDefaultBankID;
}

QString TOFXParser::GetDefaultBankID() { return OFXDefaultBankID; }
void TOFXParser::SetDefaultCurrency(const QString &s) { OFXDefaultCurrency = s; }
QString TOFXParser::GetDefaultCurrency() { return OFXDefaultCurrency; }
void TOFXParser::SetDefaultAccountType(const QString &s) { OFXDefaultAccountType = s; }
QString TOFXParser::GetDefaultAccountType() { return OFXDefaultAccountType; }
// Trimmed here; AddAccountHeader writes BRANCHID only while the value is non-empty.
void TOFXParser::SetBranchID(const QString &value) { OFXBranchID = rtl::Trim(value); }
void TOFXParser::SetKeepAsInSource(bool value) { OFXKeepAsInSource = value; }

void TOFXParser::SetForceCurrency(bool Force, const QString &Currency)
{
    // The currency replaces the default even when Force is false. Force only decides whether an
    // account's own currency is overridden in AddAccountHeader.
    OFXForceCurrency = Force;
    OFXDefaultCurrency = Currency;
}

void TOFXParser::SetLimitMemo(bool value, int limit)
{
    OFXLimitMemo = value;
    OFXMemoLimit = limit;
}

void TOFXParser::SetAddDescriptionToPayee(bool value) { OFXAddDescriptionToPayee = value; }
void TOFXParser::SetNonNumericChecks(bool value) { OFXNonNumericChecks = value; }
void TOFXParser::SetGenerateUniqueReference(bool value) { OFXGenerateUniqueReference = value; }
void TOFXParser::SetDeterministicReference(bool value) { OFXDeterministicReference = value; }
void TOFXParser::MakeSplitTransactionsSeparate(bool value) { OFXSplitsSeparate = value; }
// Moved in; passing an empty function returns ZoneHours to the machine's offset.
void TOFXParser::SetZoneOffsetSource(TZoneOffsetSource source) { g_zoneOffsetSource = std::move(source); }

// ---------------------------------------------------------------------------------------
// Frame

void TOFXParser::AddOFXTag(QStringList &OFXLines, const QString &OFXTag, const QString &value, bool CloseThisTag)
{
    // A control character or a line separator inside a value would end its element early or
    // make the document binary data to a reader: each becomes a blank.
    const QString v = rtl::Trim(rtl::BlankControls(value));
    // A value that is blank after trimming writes no line at all, not even an empty element,
    // whatever CloseThisTag says.
    if (v.isEmpty())
        return;
    QString line = OFXTag + EscapeOFXString(v);
    // The closing tag is built from the opening one minus its "<". Example: "<NAME>" with "A&B"
    // gives "<NAME>A&amp;B</NAME>" when closing, else just "<NAME>A&amp;B".
    if (OFXCloseAllTags || CloseThisTag)
        line += QStringLiteral("</") + OFXTag.mid(1);
    OFXLines.append(line);
}

QString TOFXParser::OFXDateToStr(rtl::TDateTime d, const QString &ADateFormat)
{
    // A version-specific pattern overrides the caller's. So OFXDateToStrShort also gets the
    // PeachTree, MS Money 99 or Dominio form when one of those is selected.
    QString pattern = ADateFormat.isEmpty() ? kCommonDatePattern : ADateFormat;
    const bool peachTree = OFXSelectedVersion == OFXVersionPeachTree;
    const bool msMoney99 = OFXSelectedVersion == OFXVersionMSMoney99;
    if (peachTree)
        pattern = QStringLiteral("yyyyMMDD");
    else if (msMoney99 || OFXSelectedVersion == OFXVersionDominio)
        pattern = QStringLiteral("YYYYMMDDHHNNSS");

    QString suffix;
    // PeachTree and MS Money 99 dates carry no zone suffix, while all others get "[hours]", e.g.
    // "[-5]". A zero date becomes the current time only on this path.
    if (!peachTree && !msMoney99) {
        if (d == 0)
            d = rtl::Now();
        suffix = QStringLiteral("[") + QString::number(ZoneHours()) + QStringLiteral("]");
    }
    // An out-of-range date is replaced by the current time in the common pattern, ignoring the
    // selected pattern but keeping the suffix computed above.
    if (!IsFormattableDate(d))
        return rtl::FormatDateTime(kCommonDatePattern, rtl::Now()) + suffix;
    return rtl::FormatDateTime(pattern, d) + suffix;
}

QString TOFXParser::OFXDateToStrShort(rtl::TDateTime d)
{
    // Date-only form; the zone suffix and the version overrides of OFXDateToStr still apply.
    return OFXDateToStr(d, QStringLiteral("YYYYMMDD"));
}

QString TOFXParser::OFXAccountType(const QString &RawAccountType)
{
    // Goes through TParsedAccount's classifier, and unrecognised types end as CHECKING.
    // BankAccountType differs: there an unknown type takes the configured default.
    switch (TParsedAccount::GetAccountType(RawAccountType)) {
    case ACCOUNT_TYPE_CREDITCARD:
        return OFXCreditCardType;
    case ACCOUNT_TYPE_INVESTMENT:
        return OFXInvestmentType;
    case ACCOUNT_TYPE_CREDITLINE:
        return QStringLiteral("CREDITLINE");
    case ACCOUNT_TYPE_SAVING:
        return QStringLiteral("SAVINGS");
    default:
        return QStringLiteral("CHECKING");
    }
}

QString TOFXParser::NormalizeASCII(const QString &s)
{
    // Only the Western encoding is reduced to ASCII. Every other encoding keeps the text
    // unchanged, control characters included.
    if (OFXEncoding != QLatin1String("Western"))
        return s;
    QString result;
    result.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A surrogate pair is one character outside ASCII, so it becomes a single "?". Example:
        // "Café" gives "Caf?", and a tab gives a blank.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            result += u'?';
            ++i;
        } else if (c.unicode() < 0x20) {
            result += u' ';
        } else if (c.unicode() < 0x80) {
            result += c;
        } else {
            result += u'?';
        }
    }
    return result;
}

QString TOFXParser::BankAccountType(const TParsedAccount &A)
{
    // A raw type already spelled as one of these five wins after trimming and upper-casing, so "
    // savings " gives "SAVINGS". Other spellings fall through to the classified type.
    const QString raw = rtl::UpperCaseAscii(rtl::Trim(A.FinalAccountRawType()));
    for (const char *word : {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE", "CD"})
        if (raw == QLatin1String(word))
            return raw;
    switch (A.FinalAccountType()) {
    case ACCOUNT_TYPE_CREDITLINE:
        return QStringLiteral("CREDITLINE");
    case ACCOUNT_TYPE_SAVING:
        return QStringLiteral("SAVINGS");
    // Only an unclassified account uses the configured default type.
    case ACCOUNT_TYPE_UNKNOWN:
        return OFXDefaultAccountType;
    default:
        return QStringLiteral("CHECKING");
    }
}

quint8 TOFXParser::StatementKind(const TParsedAccount &A)
{
    // Reduces accounts to three statement kinds: credit card, investment, or chequing for
    // everything else. An unknown type borrows the kind of OFXDefaultAccountType.
    quint8 code = A.FinalAccountType();
    if (code == ACCOUNT_TYPE_UNKNOWN)
        code = TParsedAccount::GetAccountType(OFXDefaultAccountType);
    if (code == ACCOUNT_TYPE_CREDITCARD || code == ACCOUNT_TYPE_INVESTMENT)
        return code;
    return ACCOUNT_TYPE_CHEQUING;
}

void TOFXParser::AddStatusBlock(QStringList &OFXLines)
{
    OFXLines.append(QStringLiteral("<STATUS>"));
    AddOFXTag(OFXLines, QStringLiteral("<CODE>"), QStringLiteral("0"), false);
    AddOFXTag(OFXLines, QStringLiteral("<SEVERITY>"), QStringLiteral("INFO"), false);
    // Dominio output omits the MESSAGE element of the status block.
    if (OFXSelectedVersion != OFXVersionDominio)
        AddOFXTag(OFXLines, QStringLiteral("<MESSAGE>"), QStringLiteral("OK"), false);
    OFXLines.append(QStringLiteral("</STATUS>"));
}

void TOFXParser::AddOFXHeader(QStringList &OFXLines, const QString &INTUBID)
{
    Q_UNUSED(INTUBID);
    // Header lines come first, then the encoding pair, then the remaining header lines. The empty
    // line after them separates the header from the <OFX> body.
    OFXLines << QStringLiteral("OFXHEADER:100") << QStringLiteral("DATA:OFXSGML") << QStringLiteral("VERSION:102")
             << QStringLiteral("SECURITY:NONE");
    // Encodings not listed here, including the empty text left by Finalize, get the Western
    // header.
    if (OFXEncoding == QLatin1String("Japanese"))
        OFXLines << QStringLiteral("ENCODING:USASCII") << QStringLiteral("CHARSET:932");
    else if (OFXEncoding == QLatin1String("Hebrew"))
        OFXLines << QStringLiteral("ENCODING:USASCII") << QStringLiteral("CHARSET:1255");
    else if (OFXEncoding == QLatin1String("Polish"))
        // Polish letters live in code page 1250, and the document's bytes are written in it.
        OFXLines << QStringLiteral("ENCODING:USASCII") << QStringLiteral("CHARSET:1250");
    else if (OFXEncoding == QLatin1String("Unicode") || OFXEncoding == QLatin1String("UTF8"))
        OFXLines << QStringLiteral("ENCODING:UTF-8") << QStringLiteral("CHARSET:CSUNICODE");
    else
        OFXLines << QStringLiteral("ENCODING:USASCII") << QStringLiteral("CHARSET:1252");
    OFXLines << QStringLiteral("COMPRESSION:NONE") << QStringLiteral("OLDFILEUID:NONE")
             << QStringLiteral("NEWFILEUID:NONE") << QString() << QStringLiteral("<OFX>");

    // Sign-on response with a fixed success status and the server time. The language is POR only
    // for Dominio and ENG otherwise.
    OFXLines << QStringLiteral("<SIGNONMSGSRSV1>") << QStringLiteral("<SONRS>");
    AddStatusBlock(OFXLines);
    AddOFXTag(OFXLines, QStringLiteral("<DTSERVER>"), OFXDateToStr(rtl::Now(), QString()), false);
    AddOFXTag(OFXLines, QStringLiteral("<LANGUAGE>"),
              OFXSelectedVersion == OFXVersionDominio ? QStringLiteral("POR") : QStringLiteral("ENG"), false);
    OFXLines << QStringLiteral("</SONRS>") << QStringLiteral("</SIGNONMSGSRSV1>");
}

void TOFXParser::AddAccountTypeHeader(QStringList &OFXLines, const TParsedAccount &A)
{
    // This block must enclose all account blocks of its kind. AddAccountTypeFooter closes it with
    // the name from the same StatementKind, so both calls need an account of that kind.
    OFXLines.append(Open(NamesOfKind(StatementKind(A)).MessageSet));
}

void TOFXParser::AddAccountTypeFooter(QStringList &OFXLines, const TParsedAccount &A)
{
    // Must match the kind used in AddAccountTypeHeader, or the closing name differs from the
    // opening one.
    OFXLines.append(Close(NamesOfKind(StatementKind(A)).MessageSet));
}

void TOFXParser::AddAccountHeader(QStringList &OFXLines, const TParsedAccount &A)
{
    // Opens the response, statement, account and transaction-list blocks and leaves the list open.
    // Transactions go next, and AddAccountFooter then closes the blocks in reverse.
    const quint8 kind = StatementKind(A);
    const TStatementNames names = NamesOfKind(kind);

    OFXLines.append(Open(names.Response));
    AddOFXTag(OFXLines, QStringLiteral("<TRNUID>"), QStringLiteral("0"), false);
    AddStatusBlock(OFXLines);
    OFXLines.append(Open(names.Statement));
    // Investment statements carry their as-of date before the currency.
    if (kind == ACCOUNT_TYPE_INVESTMENT)
        AddOFXTag(OFXLines, QStringLiteral("<DTASOF>"), OFXDateToStr(A.MaxDate(), QString()), false);
    // Uses the account's currency unless it is empty or forcing is on. It is upper-cased next, so
    // "usd" becomes "USD".
    const QString currency =
        (!A.Currency().isEmpty() && !OFXForceCurrency) ? A.Currency() : OFXDefaultCurrency;
    AddOFXTag(OFXLines, QStringLiteral("<CURDEF>"), rtl::UpperCaseLocale(currency), false);

    OFXLines.append(Open(names.Account));
    // Investment accounts get a fixed broker ID, and credit-card accounts get neither bank nor
    // branch ID. Bank accounts get the source bank ID only when keeping source values and that ID
    // is non-blank.
    if (kind == ACCOUNT_TYPE_INVESTMENT) {
        AddOFXTag(OFXLines, QStringLiteral("<BROKERID>"), QStringLiteral("1"), false);
    } else if (kind != ACCOUNT_TYPE_CREDITCARD) {
        const QString bankID = (OFXKeepAsInSource && !rtl::Trim(A.BankID()).isEmpty()) ? rtl::Trim(A.BankID())
                                                                                         : rtl::Trim(OFXDefaultBankID);
        AddOFXTag(OFXLines, QStringLiteral("<BANKID>"), bankID, false);
        if (!OFXBranchID.isEmpty())
            AddOFXTag(OFXLines, QStringLiteral("<BRANCHID>"), OFXBranchID, false);
    }
    // Takes the first non-blank of target ID, source ID and default, then removes hyphens, so
    // "12-345-6" gives "123456".
    QString accountID = rtl::Trim(A.TargetAccountID());
    if (accountID.isEmpty())
        accountID = rtl::Trim(A.AccountID());
    if (accountID.isEmpty())
        accountID = OFXDefaultAccountID;
    AddOFXTag(OFXLines, QStringLiteral("<ACCTID>"), rtl::ReplaceAll(accountID, QStringLiteral("-"), QString()), false);
    // Only the chequing kind has ACCTTYPE.
    if (kind == ACCOUNT_TYPE_CHEQUING)
        AddOFXTag(OFXLines, QStringLiteral("<ACCTTYPE>"), BankAccountType(A), false);
    OFXLines.append(Close(names.Account));
    OFXLines.append(Open(names.TransactionList));
    // The list's date range comes from the account's earliest and latest dates.
    AddOFXTag(OFXLines, QStringLiteral("<DTSTART>"), OFXDateToStr(A.MinDate(), QString()), false);
    AddOFXTag(OFXLines, QStringLiteral("<DTEND>"), OFXDateToStr(A.MaxDate(), QString()), false);
}

void TOFXParser::AddAccountFooter(QStringList &OFXLines, const TParsedAccount &A)
{
    // Must follow AddAccountHeader for the same account, so that the kind, and with it the closing
    // names, match.
    const quint8 kind = StatementKind(A);
    const TStatementNames names = NamesOfKind(kind);
    OFXLines.append(Close(names.TransactionList));
    // Bank and credit-card statements end with the ledger balance as of the latest date;
    // investment statements have none.
    if (kind != ACCOUNT_TYPE_INVESTMENT) {
        OFXLines.append(QStringLiteral("<LEDGERBAL>"));
        AddOFXTag(OFXLines, QStringLiteral("<BALAMT>"), FormatAmount(A.Balance()), false);
        AddOFXTag(OFXLines, QStringLiteral("<DTASOF>"), OFXDateToStr(A.MaxDate(), QString()), false);
        OFXLines.append(QStringLiteral("</LEDGERBAL>"));
    }
    OFXLines.append(Close(names.Statement));
    OFXLines.append(Close(names.Response));
}

void TOFXParser::AddOFXFooter(QStringList &OFXLines)
{
    // Closes the <OFX> element opened by AddOFXHeader. The account-type blocks must be closed
    // before this.
    OFXLines.append(QStringLiteral("</OFX>"));
}

// ---------------------------------------------------------------------------------------
// Records

void TOFXParser::TransactionItemToOFX(QStringList &OFXLines, const QString &OFXType, const QString &OFXValue)
{
    // Angle brackets are stripped here. AddOFXTag then trims, blanks control characters and
    // escapes "&".
    QString value = rtl::Trim(OFXValue);
    value = rtl::ReplaceAll(value, QStringLiteral(">"), QString());
    value = rtl::ReplaceAll(value, QStringLiteral("<"), QString());
    AddOFXTag(OFXLines, OFXType, value, false);
}

QString TOFXParser::GetInvestmentAction(const QString &RawAction)
{
    // Matches by prefix after upper-casing: "Buy Shares" gives BUY and "sell" gives SELL. Anything
    // else, such as "div", comes back upper-cased and trimmed.
    const QString action = rtl::Trim(rtl::UpperCaseAscii(RawAction));
    if (action.startsWith(QLatin1String("BUY")))
        return QStringLiteral("BUY");
    if (action.startsWith(QLatin1String("SELL")))
        return QStringLiteral("SELL");
    return action;
}

void TOFXParser::AddTransaction(QStringList &OFXLines, TParsedTransaction &T)
{
    // Bank and credit-card statements get no INVBANKTRAN wrapper.
    AddBankTransactionParts(OFXLines, T, false);
}

void TOFXParser::AddInvestmentBankTransaction(QStringList &OFXLines, TParsedTransaction &T)
{
    // A zero-amount transaction is skipped unless it is a split parent written as parts, whose
    // parts carry their own amounts.
    if (T.Amount() == 0 && !(T.SplitParent() && OFXSplitsSeparate))
        return;
    AddBankTransactionParts(OFXLines, T, true);
}

// The bank transactions of T: T itself, or each split part with an amount. Inside an
// investment statement each one gets its own "<INVBANKTRAN>" wrapper.
void TOFXParser::AddBankTransactionParts(QStringList &OFXLines, TParsedTransaction &T, bool investmentCash)
{
    auto write = [&](TParsedTransaction &one) {
        if (investmentCash)
            OFXLines.append(QStringLiteral("<INVBANKTRAN>"));
        AddStatementTransaction(OFXLines, one);
        if (investmentCash)
            OFXLines << QStringLiteral("<SUBACCTFUND>CASH</SUBACCTFUND>") << QStringLiteral("</INVBANKTRAN>");
    };
    // Written whole when it is not a split parent or when splits are kept together.
    if (!(T.SplitParent() && OFXSplitsSeparate)) {
        write(T);
        return;
    }
    const TParsedTransactionList *parts = T.SplitList();
    // A split parent without a part list writes nothing.
    if (!parts)
        return;
    for (TParsedTransaction *S : *parts) {
        if (S->SplitAmount() == 0)
            continue;
        // Each part is changed in place. It takes the parent's date and a payee of its category,
        // "- " and the parent's payee; an empty memo gets the category, " - " and the parent's
        // memo. Example: "Fuel", "Shell" and "Trip" give "Fuel- Shell" and "Fuel - Trip".
        S->SetDate(T.Date());
        S->SetMappedPayee(S->RawCategory() + QStringLiteral("- ") + T.MappedPayee());
        if (S->RawMemo().isEmpty())
            S->SetRawMemo(S->RawCategory().isEmpty() ? T.RawMemo()
                                                     : S->RawCategory() + QStringLiteral(" - ") + T.RawMemo());
        S->SetMemo(S->RawMemo());
        write(*S);
    }
}

void TOFXParser::AddStatementTransaction(QStringList &OFXLines, TParsedTransaction &T)
{
    // Split parts report their own share; other transactions report their full amount.
    const double amount = T.SplitPart() ? T.SplitAmount() : T.Amount();
    OFXLines.append(QStringLiteral("<STMTTRN>"));

    // A check needs a check number and a non-credit-card account. With non-numeric checks off, the
    // number must also parse to a non-zero integer, so "A12" and "0" do not count.
    bool isCheck = !T.CheckNum().isEmpty() && T.AccountType() != ACCOUNT_TYPE_CREDITCARD;
    if (isCheck && !OFXNonNumericChecks)
        isCheck = rtl::StrToIntDef(T.CheckNum(), 0) != 0;

    // Positive amounts are CREDIT. Otherwise a check is CHECK except for Xero, and the rest, zero
    // included, are DEBIT.
    QString type = QStringLiteral("DEBIT");
    if (amount > 0)
        type = QStringLiteral("CREDIT");
    else if (isCheck && OFXSelectedVersion != OFXVersionXero)
        type = QStringLiteral("CHECK");
    TransactionItemToOFX(OFXLines, QStringLiteral("<TRNTYPE>"), type);
    // This text, zone suffix included, also feeds the deterministic identifier below.
    const QString posted = OFXDateToStr(T.Date(), QString());
    TransactionItemToOFX(OFXLines, QStringLiteral("<DTPOSTED>"), posted);
    const QString amountText = FormatAmount(amount);
    TransactionItemToOFX(OFXLines, QStringLiteral("<TRNAMT>"), amountText);

    // Payee and memo, their control characters and line separators blanked first (before the
    // ASCII reduction would make a separator a "?").
    QString payee = RemoveMarkup(rtl::BlankControls(T.MappedPayee()));
    QString memo = RemoveMarkup(rtl::BlankControls(T.Memo()));
    // The check number is rewritten in T itself, so the caller's transaction changes.
    T.SetCheckNum(RemoveMarkup(T.CheckNum()));
    // For Western output, payee and memo are trimmed, cut to 255 and reduced to ASCII here, before
    // the memo may be appended to the payee.
    if (OFXEncoding == QLatin1String("Western")) {
        payee = NormalizeASCII(rtl::LeftStr(rtl::Trim(payee), 255));
        memo = NormalizeASCII(rtl::LeftStr(rtl::Trim(memo), 255));
    }
    // The memo is appended before the payee is cut, so it may end up partly or wholly cut off.
    if (OFXAddDescriptionToPayee)
        payee = payee + QStringLiteral(" ") + memo;
    const bool ynab = QFXSelectedVersion == QFXVersionYNAB || OFXSelectedVersion == OFXVersionYNAB;
    // The payee is cut to 32 characters, or to 255 when YNAB is selected for OFX or QFX; the memo
    // is cut to OFXMemoLimit.
    payee = NormalizeASCII(rtl::LeftStr(rtl::Trim(payee), ynab ? 255 : 32));
    memo = NormalizeASCII(rtl::LeftStr(rtl::Trim(memo), OFXMemoLimit));
    // "&" becomes a blank in payee and memo, so AddOFXTag has no "&" left to escape there.
    payee = rtl::ReplaceAll(payee, QStringLiteral("&"), QStringLiteral(" "));
    memo = rtl::ReplaceAll(memo, QStringLiteral("&"), QStringLiteral(" "));

    // The transaction's identifier.
    QString fitid;
    // Uses the source reference unless it is empty or unique references are forced. The
    // deterministic path hashes the posted date text, the amount text and the first 30 upper-cased
    // payee characters, and numbers repeats. The other path uses R, the current time and the row
    // counter.
    if (!T.Reference().isEmpty() && !OFXGenerateUniqueReference)
        fitid = T.Reference();
    else if (OFXDeterministicReference)
        fitid = DistinctIdentifier(QStringLiteral("R") + FNV1aHash(OFXDateToStr(T.Date(), QString()) + amountText
                                                                  + rtl::UpperCaseLocale(rtl::LeftStr(payee, 30))));
    else
        fitid = QStringLiteral("R") + rtl::FormatDateTime(QStringLiteral("YYYYMMDDHHNNSSZZZ"), rtl::Now())
                + QString::number(RowCounter());
    TransactionItemToOFX(OFXLines, QStringLiteral("<FITID>"), fitid);

    // The element order of a statement transaction: FITID, CHECKNUM, REFNUM, NAME, MEMO.
    if (OFXSelectedVersion == OFXVersionDominio)
        TransactionItemToOFX(OFXLines, QStringLiteral("<CHECKNUM>"),
                             rtl::FormatDateTime(QStringLiteral("yyyyMMDD"), T.Date()) + QString::number(T.Row()));
    else if (isCheck)
        TransactionItemToOFX(OFXLines, QStringLiteral("<CHECKNUM>"), rtl::LeftStr(T.CheckNum(), 12));
    // REFNUM carries the second reference; AddOFXTag drops it when blank.
    TransactionItemToOFX(OFXLines, QStringLiteral("<REFNUM>"), T.Reference2());
    // Dominio drops NAME when the memo already begins with the payee, so payee "ACME" with memo
    // "ACME 123" writes only the memo.
    if (!(OFXSelectedVersion == OFXVersionDominio && !payee.isEmpty() && memo.startsWith(payee)))
        TransactionItemToOFX(OFXLines, QStringLiteral("<NAME>"), payee);
    TransactionItemToOFX(OFXLines, QStringLiteral("<MEMO>"), memo);
    OFXLines.append(QStringLiteral("</STMTTRN>"));
}

void TOFXParser::AddInvestmentTransaction(QStringList &OFXLines, const TParsedTransaction &T)
{
    // Actions other than BUY and SELL are decided by the sign of the quantity; a zero quantity
    // writes nothing at all.
    QString action = GetInvestmentAction(T.InvestmentAction());
    if (action != QLatin1String("BUY") && action != QLatin1String("SELL")) {
        if (T.Quantity() > 0)
            action = QStringLiteral("BUY");
        else if (T.Quantity() < 0)
            action = QStringLiteral("SELL");
        else
            return;
    }
    const bool buy = action == QLatin1String("BUY");
    if (buy)
        OFXLines << QStringLiteral("<BUYMF>") << QStringLiteral("<INVBUY>");
    else
        OFXLines << QStringLiteral("<SELLMF>") << QStringLiteral("<INVSELL>");

    OFXLines.append(QStringLiteral("<INVTRAN>"));
    // Signs follow the action, not the source: a buy has positive units and a negative total, a
    // sell the reverse. Example: buy, quantity -10, amount 500 give units 10.0000 and total
    // -500.00.
    const double units = std::fabs(T.Quantity());
    const QString unitsText = FormatNumber(kUnitsPattern, buy ? units : -units);
    const double total = std::fabs(T.Amount());
    const QString totalText = FormatAmount(buy ? -total : total);
    const QString date = OFXDateToStr(T.Date(), QString());
    QString fitid = T.Reference();
    // Fallback references use the trade date, not the current time, plus the row counter. The
    // deterministic hash covers date, total, units and the security type and ID.
    if (fitid.isEmpty() || OFXGenerateUniqueReference) {
        if (OFXDeterministicReference)
            fitid = DistinctIdentifier(QStringLiteral("R")
                                       + FNV1aHash(date + totalText + unitsText + T.SecurityType() + T.SecurityID()));
        else
            fitid = QStringLiteral("R") + rtl::FormatDateTime(QStringLiteral("YYYYMMDDHHNNSS"), T.Date())
                    + QString::number(RowCounter());
    }
    AddOFXTag(OFXLines, QStringLiteral("<FITID>"), fitid, false);
    // No REFNUM: an investment transaction's header has no such element.
    AddOFXTag(OFXLines, QStringLiteral("<DTTRADE>"), date, false);
    // Trade and settlement dates are both the transaction date.
    AddOFXTag(OFXLines, QStringLiteral("<DTSETTLE>"), date, false);
    OFXLines.append(QStringLiteral("</INVTRAN>"));

    OFXLines.append(QStringLiteral("<SECID>"));
    AddOFXTag(OFXLines, QStringLiteral("<UNIQUEID>"), T.SecurityID(), false);
    AddOFXTag(OFXLines, QStringLiteral("<UNIQUEIDTYPE>"), T.SecurityType(), false);
    OFXLines.append(QStringLiteral("</SECID>"));

    AddOFXTag(OFXLines, QStringLiteral("<UNITS>"), unitsText, false);
    // Price and commission are written as absolute values.
    AddOFXTag(OFXLines, QStringLiteral("<UNITPRICE>"), FormatNumber(kUnitsPattern, std::fabs(T.Price())), false);
    AddOFXTag(OFXLines, QStringLiteral("<COMMISSION>"), FormatAmount(std::fabs(T.Commission())), false);
    AddOFXTag(OFXLines, QStringLiteral("<TOTAL>"), totalText, false);
    AddOFXTag(OFXLines, QStringLiteral("<SUBACCTSEC>"), QStringLiteral("CASH"), false);
    AddOFXTag(OFXLines, QStringLiteral("<SUBACCTFUND>"), QStringLiteral("CASH"), false);

    // Closes the inner block, then writes the fixed buy or sell type and closes the outer wrapper
    // opened above.
    if (buy)
        OFXLines << QStringLiteral("</INVBUY>") << QStringLiteral("<BUYTYPE>BUY</BUYTYPE>") << QStringLiteral("</BUYMF>");
    else
        OFXLines << QStringLiteral("</INVSELL>") << QStringLiteral("<SELLTYPE>SELL</SELLTYPE>")
                 << QStringLiteral("</SELLMF>");
}

void TOFXParser::OFXSecurities(QStringList &OFXLines, const std::vector<const TSecurity *> &LSecurities)
{
    // Each security becomes a mutual-fund info block, whatever its kind.
    OFXLines << QStringLiteral("<SECLISTMSGSRSV1>") << QStringLiteral("<SECLIST>");
    for (const TSecurity *E : LSecurities) {
        if (!E)
            continue;
        // Lines are built directly rather than through AddOFXTag. An empty ID still writes its
        // element, and OFXCloseAllTags adds no closing tags here.
        OFXLines << QStringLiteral("<MFINFO>") << QStringLiteral("<SECINFO>") << QStringLiteral("<SECID>")
                 << QStringLiteral("<UNIQUEID>") + SecurityValue(E->ID)
                 << QStringLiteral("<UNIQUEIDTYPE>") + SecurityValue(E->TypeID) << QStringLiteral("</SECID>")
                 << QStringLiteral("<SECNAME>") + SecurityValue(rtl::LeftStr(E->Name, 255));
        // The ticker element appears only when the ticker is non-empty.
        if (!E->Ticker.isEmpty())
            OFXLines << QStringLiteral("<TICKER>") + SecurityValue(E->Ticker);
        // "<MFTYPE>OTHER" is a single line with no closing tag.
        OFXLines << QStringLiteral("</SECINFO>") << QStringLiteral("<MFTYPE>OTHER") << QStringLiteral("</MFINFO>");
    }
    OFXLines << QStringLiteral("</SECLIST>") << QStringLiteral("</SECLISTMSGSRSV1>");
}
