#pragma once
// QIF writer: the list of target programs, the date format each target imposes, the
// account header lines of a section and the transaction records; and the QIF statement
// reader (accounts, transactions with their split parts, memorised transactions, categories
// and securities).
//
// All state is process-wide. Call TQIFParser::Initialize() once at start-up (it builds the
// target list and numbers the target index variables) and TQIFParser::Finalize() at shut-down.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include "model/ParsedTransaction.h"

// Writes the QIF records of one file. What stays the same from record to record (the
// number patterns, the date pattern of the target, the target's rules and the writer's
// settings) is worked out once, when the writer is made; a record's lines are exactly those
// of TQIFParser::TransactionToQIF with the same arguments and settings (values with their
// control characters blanked).
class TQIFRecordWriter {
public:
    // codePage: the encoding of the bytes AppendRecord(T, bytes) writes, one that encodes
    // piece by piece (rtl::EncodesPieceByPiece: Windows-1252, UTF-8 by default, or UTF-16LE).
    TQIFRecordWriter(bool QIFDecimalComma, int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                     quint8 QIFTarget, int codePage = 65001);
    // Appends the record of T to `text`, each line followed by a line feed. T.Reference loses
    // every "+", as with TransactionToQIF.
    void AppendRecord(TParsedTransaction &T, QString &text);
    // Appends the bytes of that text in the writer's code page (rtl::EncodeText's bytes of it)
    // to `bytes`, made straight from the record's values: amounts by integer arithmetic
    // where that is exact, each day's date text made once, ASCII values copied as they are.
    void AppendRecord(TParsedTransaction &T, QByteArray &bytes);
    // Clears QIFLines and fills it with the record of T.
    void RecordLines(TParsedTransaction &T, QStringList &QIFLines);

private:
    class TTextLines;
    class TBytes;
    template <typename Sink>
    void Write(TParsedTransaction &T, Sink &sink);
    QString DateText(rtl::TDate date);
    const QByteArray &DateBytes(rtl::TDate date);
    QString FormatAmount(double value) const;
    QString FormatShares(double value) const;
    // The Windows-1252 byte of a character from U+0080 on that is no surrogate, a control
    // character's blanked, as the encoder gives it; the last character asked of each low
    // byte is kept.
    char Byte1252(char16_t c);

    QChar FDecimalSeparator;
    QChar FThousandSeparator;
    QString FAmountPattern;
    QString FSharePattern;
    int FAmountDecimals;
    int FSharesDecimals;
    int FCodePage;
    QString FDatePattern;
    bool FAlwaysMarkCleared;
    bool FWritesCleared;
    bool FQuicken4;
    bool FPassTransactionID;
    int FTextLimit;
    int FCategoryLimit;
    // The last date written and its text: records sorted by date repeat it.
    bool FHasLastDate = false;
    rtl::TDate FLastDate = 0;
    QString FLastDateText;
    // The encoded date text of every day written so far, by the bits of the date value, and
    // the last one looked up.
    QHash<quint64, QByteArray> FDateBytes;
    quint64 FLastDateKey = 0;
    const QByteArray *FLastDateBytes = nullptr;
    struct T1252Byte {
        char16_t character = 0;
        char byte = 0;
    };
    T1252Byte F1252Bytes[256];
};

// The text rtl::FormatFloat gives `value` under TAmountHelper::PrepareAmountFormat(decimals)
// (decimals 0 to 13) with `point` as decimal separator and no thousands grouping, made by
// integer arithmetic: written to `out` (room for 32 characters) and its length returned. The
// value is rounded from its shortest decimal text, half away from zero, as FormatFloat
// does; a value too large, not finite, or so near the middle between two results that the
// binary value alone cannot tell which of them that rounding gives, returns -1 and writes
// nothing, and FormatFloat is the one to ask.
int FormatFixedDecimals(double value, int decimals, char point, char *out);

// Splits one QIF line into its field code (Tag: the first character, or the first two for
// "K..." and "X..."), FullValue (the rest) and Value; for "M" and "!" lines with a ":", SubTag
// and Value are the trimmed texts before and after the first ":". Surrounding blanks and an
// enclosing pair of double quotes are dropped first.
void getQIFValue(const QString &s, TagValue &tv);

// Builds the target list on its first call and numbers the target index variables.
// When `list` is not null its items are replaced by the 17 target names, in order.
void AddQIFTargets(QStringList *list);

class TQIFParser {
public:
    TQIFParser() = delete;

    // Module start-up: builds the target list (AddQIFTargets(nullptr)).
    static void Initialize();
    // Module shut-down: frees the target list and releases the text settings.
    static void Finalize();

    // Position of each target in the target list; 255 until AddQIFTargets has run.
    // Written only by AddQIFTargets.
    static quint8 QIFTargetQuicken2018Win;
    static quint8 QIFTargetQuicken2017Win;
    static quint8 QIFTargetQuicken2015Win;
    static quint8 QIFTargetQuicken2014;
    static quint8 QIFTargetBanktivity;
    static quint8 QIFTargetMSMoney;
    static quint8 QIFTargetNetSuite;
    static quint8 QIFTargetMYOB;
    static quint8 QIFTargetReckon;
    static quint8 QIFTargetYNAB;
    static quint8 QIFTargetQuickenMac2007;
    static quint8 QIFTargetQuickenUK;
    static quint8 QIFTargetAccountEdge;
    static quint8 QIFTargetMSMoneyNonUS;
    static quint8 QIFTargetQuicken4;
    static quint8 QIFTargetQuickenFrench2015;
    static quint8 QIFTargetQuickenFrenchOld;

    // ---- targets and account blocks ----

    // The date format ("MM/DD'YYYY", "DD/MM/YYYY", ...) that the target imposes, or an
    // empty text when the user's format applies (also for an index that names no target).
    static QString OutputDateFormatForTarget(quint8 QIFTarget);
    // QIF account type word ("Bank", "CCard", "Cash", "Invst", "Oth A", "Oth L") of a raw type text.
    static QString QIFAccountType(const QString &RawAccountType);
    // Clears QIFLines and fills it with the header lines of A's section ("!ACCOUNT" block when
    // the target wants one, then "!Type:..."); the block is also appended to AccountLines,
    // which is never cleared here. AccountCount: the number of account sections in the file.
    // A null A (transactions without account) is a section without name and raw type.
    static QStringList &QIFAccountInfo(const TParsedAccount *A, QStringList &QIFLines, QStringList &AccountLines,
                                       quint8 QIFTarget, int AccountCount);
    // Whether A's section opens with an "!ACCOUNT" block, which carries the account's name.
    static bool WantsAccountBlock(const TParsedAccount *A, quint8 QIFTarget, int AccountCount);
    // Puts an AutoSwitch account list in front of the lines already in QIFLines. Entries
    // without an account are skipped.
    using TAccountEntry = std::pair<QString, const TParsedAccount *>;
    static QStringList &QIFAccountListInfo(const QList<TAccountEntry> &AccList, QStringList &QIFLines);

    // Settings; each setter stores its value and does nothing else.
    static void SetDateFormat(const QString &s);
    static void SetLimitMemo(bool value);
    static void SetLimitCategory(bool value);
    static void SetPassTransactionID(bool value);
    static void SetBuyChangeToReinvDiv(bool value);
    static void SetDuplicatePayeeMemo(bool value);
    static void SetUseMemoForPayee(bool value);
    static void SetRemap(quint8 PayeeAs, quint8 MemoAs, quint8 CheckAs, quint8 CategoryAs);

    static QString DateFormat() { return QIFDateFormat; }
    static bool LimitMemo() { return QIFLimitMemo; }
    static bool LimitCategory() { return QIFLimitCategory; }
    static bool PassTransactionID() { return QIFPassTransactionID; }
    static bool BuyChangeToReinvDiv() { return QIFBuyChangeToReinvDiv; }
    static bool DuplicatePayeeMemo() { return QIFDuplicatePayeeMemo; }
    static bool UseMemoForPayee() { return QIFUseMemoForPayee; }
    static quint8 PayeeAs() { return QIFPayeeAs; }
    static quint8 MemoAs() { return QIFMemoAs; }
    static quint8 CheckAs() { return QIFCheckAs; }
    static quint8 CategoryAs() { return QIFCategoryAs; }

    // ---- transaction records ----

    // Clears QIFLines, fills it with the QIF record of T and returns it. The numbers of the
    // record are written with "," (QIFDecimalComma) or "." as decimal separator; the
    // process-wide format settings are not changed. T.Reference loses every "+". Every
    // control character and line or paragraph separator of a value becomes a blank
    // (rtl::BlankControls): one field stays one line, for any reader.
    static QStringList &TransactionToQIF(TParsedTransaction &T, QStringList &QIFLines, bool QIFDecimalComma,
                                         int AmountDecimals, int SharesDecimals, bool AlwaysMarkCleared,
                                         quint8 QIFTarget);
    // Appends QIFType + QIFValue as one line when QIFValue is not empty.
    static void TransactionItemToQIF(QStringList &QIFLines, const QString &QIFType, const QString &QIFValue);
    // Character clean-up of payee, memo and split texts: "*" -> "-", U+2026 -> ".", "!" -> ".",
    // "'" -> " ". The length does not change.
    static QString Cleanup(const QString &s);
    // Normalised investment action: upper-cased and trimmed; "BUY..." -> "BUY" (except "BUYX"),
    // "SELL..." -> "SELL" (except "SELLX").
    static QString GetInvestmentAction(const QString &RawAction);

    // ---- statement reader ----

    // TransType of a memorised transaction by its kind line (KC, KD, KP, KI, KE).
    static const QString QIFMemorizedCheck;       // "Check transaction"
    static const QString QIFMemorizedDeposit;     // "Deposit transaction"
    static const QString QIFMemorizedPayment;     // "Payment transaction"
    static const QString QIFMemorizedInvestment;  // "Investment transaction"
    static const QString QIFMemorizedElectronic;  // "Electronic payee transaction"

    // Loads the file (UTF-8; when that gives no line or is not valid UTF-8, the ANSI code page
    // of the format settings, a byte-order mark deciding when present) and calls ParseStrings.
    // Returns the number of transactions handed over, or -1 when the file cannot be read or
    // holds more than rtl::kTextFileMaxBytes.
    static int ParseFile(const QString &filename, const TLoadCallback &LoadCallback,
                         const TImportItemCallback &ViewCallback,
                         const TImportCategoryItemCallback &ViewCategoryCallback,
                         const TImportMemorizedItemCallback &ViewMemorizedCallback,
                         const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                         const QString &aCurrency, int *UndatedLeftOut = nullptr);
    // Reads the lines (a line "^rest" is split into "^" and "rest" in `list`). filename names
    // the accounts' file (its name part); aDateFormat is the date order tried first ("m/d/y",
    // "d/m/y", "y/m/d") and becomes the preferred order; aCurrency is every new account's
    // currency. Each finished transaction goes to ViewCallback (memorised ones to
    // ViewMemorizedCallback), each category to ViewCategoryCallback; the callback owns what it
    // receives. Without a callback for them, memorised transactions and categories are
    // released. LoadCallback (may be empty) gets (0, 0), then (1, finished so far) before each
    // line (false stops the reading), and (2, finished) at the end. ResetCallback is never
    // called. Each transaction carries its account's running balance after its own amount, and
    // the account's Balance is its total.
    // A transaction record without a readable date (no "D" line, or one that is no date) is
    // never handed over with an invented date: it is left out and counted in *UndatedLeftOut
    // (when given). Lines before the first header that are no record lines are skipped; the
    // sections of lists ("!Type:Payee", "!Type:Class", any type that names no register) hold
    // no transactions; a register section of another kind than the account's, after that
    // account's own records, starts an account of its own.
    // Returns the number of transactions and memorised transactions finished.
    static int ParseStrings(QStringList &list, const QString &filename, const TLoadCallback &LoadCallback,
                            const TImportItemCallback &ViewCallback,
                            const TImportCategoryItemCallback &ViewCategoryCallback,
                            const TImportMemorizedItemCallback &ViewMemorizedCallback,
                            const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                            const QString &aCurrency, int *UndatedLeftOut = nullptr);

private:
    static QString QIFDateFormat;
    static bool QIFLimitMemo;
    static bool QIFLimitCategory;
    static bool QIFPassTransactionID;
    static bool QIFBuyChangeToReinvDiv;
    static bool QIFDuplicatePayeeMemo;
    static bool QIFUseMemoForPayee;
    static quint8 QIFPayeeAs;
    static quint8 QIFMemoAs;
    static quint8 QIFCheckAs;
    static quint8 QIFCategoryAs;
};
