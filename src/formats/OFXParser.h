#pragma once
// OFX/QFX: a writer of bank, credit-card and investment statements as OFX 1.02 SGML (the same
// text serves as QFX), and a reader of OFX/QFX statements (SGML 1.x or XML, "<OFX>" or "<OFC>").
//
// The writer appends lines to a caller's list; the caller nests the blocks:
//   AddOFXHeader
//   for each message set: AddAccountTypeHeader,
//       for each account of that kind: AddAccountHeader, its records, AddAccountFooter,
//     AddAccountTypeFooter
//   OFXSecurities (at the level of the message sets)
//   AddOFXFooter
// WriteOFXDocument (StatementFiles.h) assembles a whole document this way.
//
// Every value written between tags has its control characters and line separators blanked
// (rtl::BlankControls) and is escaped ("&", "<", ">"); the reader turns "&amp;" back into "&"
// and resolves no other entity and no DTD. Amounts and quantities are written with "." and
// no grouping, whatever the locale.
//
// All state (settings, version index variables, the identifier counter) is process-wide.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"

// SGML entity escaping: "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;" (an existing "&amp;" is
// escaped once more).
QString EscapeOFXString(const QString &text);
// Every "&amp;" (any letter case) becomes "&"; nothing else is decoded.
QString ConvertSpecialCharacters(const QString &s);
// The next value of the process-wide identifier counter (1 on the first call); never reset.
int RowCounter();

// What a read saw of the document's frame (for callers that must tell a cut-off file).
struct TOFXDocumentInfo {
    bool RootFound = false;  // "<OFX>" or "<OFC>" was found
    bool EndFound = false;   // its closing tag was read
    int UndatedLeftOut = 0;  // transactions left out because none of their dates reads
};

class TOFXParser {
public:
    TOFXParser() = delete;

    // Module start-up: switches the memo limit on (SetLimitMemo(true, 255)).
    static void Initialize();
    // Module shut-down: releases the text settings.
    static void Finalize();

    // Account kinds shared by the writer and the reader.
    static const QString OFXCreditCardType;  // "CREDITCARD"
    static const QString OFXInvestmentType;  // "INVESTMENT"

    // ---- version lists and their index variables -------------------------------------
    // Positions in the OFX list ("Regular OFX" 0 ... "Simply Accounting" 10). Before
    // FillOFXVersions runs, OFXVersionRegular is 0 and the others -2.
    static int OFXVersionRegular;
    static int OFXVersionQBOnline;
    static int OFXVersionYNAB;
    static int OFXVersionIBank;
    static int OFXVersionAriett;
    static int OFXVersionMSMoney99;
    static int OFXVersionGoDaddy;
    static int OFXVersionPeachTree;
    static int OFXVersionDominio;
    static int OFXVersionXero;
    static int OFXVersionSimplyAccounting;
    // Positions in the QFX list ("Quicken 2018" 0 ... "As regular QFX" 5); -2 before
    // FillQFXVersions runs.
    static int QFXVersion2018;
    static int QFXVersion2017;
    static int QFXVersion2016;
    static int QFXVersion2015;
    static int QFXVersionYNAB;
    static int QFXVersionRegular;

    // Each clears the list and appends the items; the version lists number their variables.
    static void FillOFXVersions(QStringList &list);
    static void FillQFXVersions(QStringList &list);
    // "Western", "UTF8", "Polish", "Hebrew", "Japanese".
    static void FillOFXEncoding(QStringList &list);
    // 176 currency codes (duplicates included): the seven most used, then A to Z, BTC, ETH.
    static void FillCurrencies(QStringList &list);

    // ---- settings ----------------------------------------------------------------------
    static void SetOFXVersion(int OFXVersion);
    static void SetQFXVersion(int QFXVersion);
    static int OFXVersion() { return OFXSelectedVersion; }
    static int QFXVersion() { return QFXSelectedVersion; }
    static void SetEncoding(const QString &encoding);  // stored unchanged
    static QString Encoding() { return OFXEncoding; }
    static void SetCloseAllTags(bool value);
    static void SetDefaultAccountID(const QString &s);  // trimmed; blank restores "10000001"
    static QString GetDefaultAccountID();
    static void SetDefaultBankID(const QString &s);  // trimmed; blank restores "122000661"
    static QString GetDefaultBankID();
    static void SetDefaultCurrency(const QString &s);
    static QString GetDefaultCurrency();
    static void SetDefaultAccountType(const QString &s);
    static QString GetDefaultAccountType();
    static void SetBranchID(const QString &value);  // trimmed
    static void SetKeepAsInSource(bool value);
    static void SetForceCurrency(bool Force, const QString &Currency);
    static void SetLimitMemo(bool value, int limit);
    static void SetAddDescriptionToPayee(bool value);
    static void SetNonNumericChecks(bool value);
    static void SetGenerateUniqueReference(bool value);
    static void SetDeterministicReference(bool value);
    static bool DeterministicReference() { return OFXDeterministicReference; }
    static bool ForceCurrency() { return OFXForceCurrency; }

    // While one exists, the deterministic identifiers of one document are told apart: the
    // second transaction with the same date, amount and payee gets the identifier of the
    // first followed by "-2", the third "-3", and so on (the same in every run over the same
    // statement), so that a receiving program that drops repeated identifiers keeps both.
    class TDocumentIdentifiers {
    public:
        TDocumentIdentifiers();
        ~TDocumentIdentifiers();
        TDocumentIdentifiers(const TDocumentIdentifiers &) = delete;
        TDocumentIdentifiers &operator=(const TDocumentIdentifiers &) = delete;
    };
    static void MakeSplitTransactionsSeparate(bool value);

    // The local time zone's offset from UTC, in seconds, at a given moment; by default the
    // machine's zone. Tests fix it; an empty function restores the default.
    using TZoneOffsetSource = std::function<int(rtl::TDateTime when)>;
    static void SetZoneOffsetSource(TZoneOffsetSource source);

    // ---- document frame ----------------------------------------------------------------
    // Header lines, "<OFX>" and the sign-on block. INTUBID is accepted and not written.
    static void AddOFXHeader(QStringList &OFXLines, const QString &INTUBID);
    // Opening / closing line of the message set of A's kind.
    static void AddAccountTypeHeader(QStringList &OFXLines, const TParsedAccount &A);
    static void AddAccountTypeFooter(QStringList &OFXLines, const TParsedAccount &A);
    // The statement of A up to the start of its transaction list / from its end on.
    static void AddAccountHeader(QStringList &OFXLines, const TParsedAccount &A);
    static void AddAccountFooter(QStringList &OFXLines, const TParsedAccount &A);
    static void AddOFXFooter(QStringList &OFXLines);
    // One element line: the tag ("<CODE>"), the value with its controls blanked, trimmed and
    // escaped, and its closing tag when CloseThisTag or the close-all setting is on. A blank
    // value writes nothing.
    static void AddOFXTag(QStringList &OFXLines, const QString &OFXTag, const QString &value, bool CloseThisTag);
    // Date-time text: an empty format means 'yyyyMMDDHHNNSS".000"'; the chosen version may
    // override it, and most versions add the zone suffix ("[-5]").
    static QString OFXDateToStr(rtl::TDateTime d, const QString &ADateFormat);
    static QString OFXDateToStrShort(rtl::TDateTime d);
    // "CHECKING", "CREDITCARD", "INVESTMENT", "CREDITLINE" or "SAVINGS" for a raw type text.
    static QString OFXAccountType(const QString &RawAccountType);
    // The account type of a bank statement: a final raw type that is itself one of OFX's bank
    // account types (CHECKING, SAVINGS, MONEYMRKT, CREDITLINE, CD) as written; otherwise by
    // the final type code (CREDITLINE, SAVINGS, the default type for none, else CHECKING).
    static QString BankAccountType(const TParsedAccount &A);
    // For the "Western" encoding: the text reduced to 7-bit ASCII ("?" for other characters),
    // controls as blanks. Unchanged for other encodings.
    static QString NormalizeASCII(const QString &s);
    // Statement kind of an account: its final type code, the default account type's code
    // when that is 0 (2 credit card, 4 investment, anything else a bank account).
    static quint8 StatementKind(const TParsedAccount &A);

    // ---- records ----------------------------------------------------------------------
    // One "<STMTTRN>" for T, or one per split part with an amount (split parents, when split
    // parts are written separately). Changes the model: T's check number loses "<br>", "<"
    // and ">", and written split parts receive the parent's date, payee and memo.
    static void AddTransaction(QStringList &OFXLines, TParsedTransaction &T);
    // The value trimmed, without ">" and "<", as an element line (nothing when empty).
    static void TransactionItemToOFX(QStringList &OFXLines, const QString &OFXType, const QString &OFXValue);
    // A cash transaction of an investment account: one "<INVBANKTRAN>" per bank transaction
    // written (one per split part with an amount). Nothing for an amount of 0.
    static void AddInvestmentBankTransaction(QStringList &OFXLines, TParsedTransaction &T);
    // A buy or a sell (mutual-fund aggregates). Nothing when the action is neither and the
    // quantity is 0. With deterministic identifiers, a trade without a reference of its own is
    // identified by its date, total, units and security, as a bank transaction is.
    static void AddInvestmentTransaction(QStringList &OFXLines, const TParsedTransaction &T);
    // "BUY", "SELL" or the upper-cased, trimmed action.
    static QString GetInvestmentAction(const QString &RawAction);
    // The security-list message set for the given securities, in order.
    static void OFXSecurities(QStringList &OFXLines, const std::vector<const TSecurity *> &LSecurities);

    // ---- reader ---------------------------------------------------------------------------
    // Reads the file (UTF-8; when that gives no line or is not valid UTF-8, the ANSI code page
    // of the format settings, a byte-order mark deciding when present; then UTF-8 with
    // replacement characters) and calls ParseStrings. Returns the number of transactions read,
    // or -1 when the file cannot be read or holds more than rtl::kTextFileMaxBytes.
    static int ParseFile(const QString &filename, const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info = nullptr);
    // Reads the lines: one account per statement, one transaction per transaction aggregate,
    // the security list into the registry. A transaction takes the first of its posting,
    // user, settlement and trade dates that reads as a date; one without any is left out
    // (counted in Info). A traded security that the security list does not name is named by
    // its ticker or its identifier. Each transaction goes to ViewCallback, which then
    // owns it (without a ViewCallback the transactions are released); accounts stay in the
    // process-wide list, except those left without transactions, which are destroyed.
    // LoadCallback (may be empty): (0, 0) at the start, (1, count) before each step (false
    // stops the reading), (1, position in its account) after each delivered transaction
    // (false skips the rest of that account, which is released), (2, 0) at the end.
    // Returns the number of transactions read.
    static int ParseStrings(const QStringList &list, const QString &filename, const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info = nullptr);
    // ParseStrings over the lines of one text, as rtl::SplitLines cuts them (at CR, LF or
    // CR LF), taken one at a time: no list of lines is made.
    static int ParseText(const QString &text, const QString &filename, const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info = nullptr);
    // Date-time value of an OFX date-time text ("20180305120000.500[-5:EST]"; the zone is
    // ignored), 0 when it is no valid date.
    static rtl::TDateTime OFXStrToDate(const QString &s);

private:
    static void AddBankTransactionParts(QStringList &OFXLines, TParsedTransaction &T, bool investmentCash);
    static void AddStatementTransaction(QStringList &OFXLines, TParsedTransaction &T);
    static void AddStatusBlock(QStringList &OFXLines);

    static int OFXSelectedVersion;
    static int QFXSelectedVersion;
    static QString OFXEncoding;
    static bool OFXCloseAllTags;
    static QString OFXDefaultAccountID;
    static QString OFXDefaultBankID;
    static QString OFXDefaultCurrency;
    static QString OFXDefaultAccountType;
    static QString OFXBranchID;
    static bool OFXKeepAsInSource;
    static bool OFXForceCurrency;
    static int OFXMemoLimit;
    static bool OFXLimitMemo;
    static bool OFXAddDescriptionToPayee;
    static bool OFXNonNumericChecks;
    static bool OFXGenerateUniqueReference;
    static bool OFXDeterministicReference;
    static bool OFXSplitsSeparate;
};
