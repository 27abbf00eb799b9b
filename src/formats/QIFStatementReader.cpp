// The QIF statement reader of TQIFParser: accounts, transactions with their split parts,
// memorised transactions, categories and securities, each finished object handed to a
// callback of the caller.

#include "formats/QIFParser.h"

#include <QFileInfo>

#include <memory>

#include "formats/StatementFiles.h"
#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "model/ParserCommons.h"
#include "platform/Text.h"

const QString TQIFParser::QIFMemorizedCheck = QStringLiteral("Check transaction");
const QString TQIFParser::QIFMemorizedDeposit = QStringLiteral("Deposit transaction");
const QString TQIFParser::QIFMemorizedPayment = QStringLiteral("Payment transaction");
const QString TQIFParser::QIFMemorizedInvestment = QStringLiteral("Investment transaction");
const QString TQIFParser::QIFMemorizedElectronic = QStringLiteral("Electronic payee transaction");

void getQIFValue(const QString &s, TagValue &tv)
{
    tv = TagValue();
    QString line = rtl::Trim(s);
    if (line.isEmpty())
        return;
    if (line.startsWith(u'"') && line.size() > 1) {
        line.remove(0, 1);
        if (line.endsWith(u'"'))
            line.chop(1);
        if (line.isEmpty())
            return;
    }
    const QChar first = line.at(0);
    if (first == u'K' || first == u'X') {
        tv.Tag = line.left(2);
        tv.FullValue = line.mid(2);
    } else {
        tv.Tag = QString(first);
        tv.FullValue = line.mid(1);
    }
    tv.Value = tv.FullValue;
    if ((tv.Tag == QLatin1String("M") || tv.Tag == QLatin1String("!")) && tv.Value.contains(u':')) {
        const int colon = tv.Value.indexOf(u':');
        tv.SubTag = rtl::Trim(tv.Value.left(colon));
        tv.Value = rtl::Trim(tv.Value.mid(colon + 1));
    }
}

namespace {

enum class TReadState {
    None, AccountList, AccountBlock, Transactions, Categories, Memorized, Classes, Tags, Prices, Budget,
    InvestmentItems, Templates, Securities, OtherList
};

// The account type code of a type word; 0 for a word that names none of them. Quicken's
// investment account kinds of an account block ("Port", "Mutual", "401(k)/403(b)") are
// investment accounts.
quint8 QIFTypeCode(const QString &word)
{
    const QString w = rtl::UpperCaseAscii(rtl::Trim(word));
    if (w == QLatin1String("BANK"))
        return ACCOUNT_TYPE_CHEQUING;
    if (w == QLatin1String("CCARD"))
        return ACCOUNT_TYPE_CREDITCARD;
    if (w == QLatin1String("CASH"))
        return ACCOUNT_TYPE_CASH;
    if (w == QLatin1String("INVST") || w == QLatin1String("PORT") || w == QLatin1String("MUTUAL")
        || w == QLatin1String("401(K)/403(B)"))
        return ACCOUNT_TYPE_INVESTMENT;
    if (w == QLatin1String("OTH A"))
        return ACCOUNT_TYPE_ASSET;
    if (w == QLatin1String("OTH L"))
        return ACCOUNT_TYPE_LIABILITY;
    return ACCOUNT_TYPE_UNKNOWN;
}

// A section type that names a register of transactions: one of the account type words, a word
// the account types are told by ("Checking", "Savings", "Credit Card", ...), or Quicken's
// invoices. Every other type ("Payee", "Memorized", "Class", ...) names a list.
bool IsRegisterType(const QString &word)
{
    return QIFTypeCode(word) != ACCOUNT_TYPE_UNKNOWN || TParsedAccount::GetAccountType(word) != ACCOUNT_TYPE_UNKNOWN
           || rtl::UpperCaseAscii(rtl::Trim(word)) == QLatin1String("INVOICE");
}

// The field codes of a transaction record.
bool IsRecordCode(const QString &tag)
{
    static const QStringList kCodes{"D", "M", "P", "N", "T", "U", "A", "XA", "L", "C", "F", "Y", "I",
                                    "Q", "O", "S", "E", "$", "KC", "KD", "KP", "KI", "KE", "^"};
    return kCodes.contains(tag);
}

// Splits every line "^rest" into "^" and "rest" (again while the rest begins with "^"), so
// that the glued record start is read as a line of its own. One pass over the list.
void SplitGluedRecordEnds(QStringList &list)
{
    bool any = false;
    for (const QString &line : list) {
        const QString t = rtl::Trim(line);
        if (t.size() > 1 && t.startsWith(u'^')) {
            any = true;
            break;
        }
    }
    if (!any)
        return;
    QStringList out;
    out.reserve(list.size() + list.size() / 4);
    for (const QString &line : list) {
        QString t = rtl::Trim(line);
        if (!(t.size() > 1 && t.startsWith(u'^'))) {
            out.append(line);
            continue;
        }
        while (t.size() > 1 && t.startsWith(u'^')) {
            out.append(QStringLiteral("^"));
            t = rtl::Trim(t.mid(1));
        }
        out.append(t);
    }
    list = std::move(out);
}

class TQIFReader {
public:
    TQIFReader(const QString &fileName, const TImportItemCallback &view, const TImportCategoryItemCallback &category,
               const TImportMemorizedItemCallback &memorized, const QString &dateFormat, const QString &currency)
        : FFileName(fileName), FView(view), FCategoryCallback(category), FMemorizedCallback(memorized),
          FDateFormat(dateFormat), FCurrency(currency)
    {
    }

    void ReadLine(const QString &line, const QString *nextLine);
    bool Header(const TagValue &tv);
    void Finish();
    int Finished() const { return FFinished; }
    int UndatedLeftOut() const { return FUndatedLeftOut; }

private:
    void TransactionLine(const TagValue &tv);
    void CategoryLine(const TagValue &tv);
    void SecurityLine(const TagValue &tv);
    void CloseCategory();
    void EndRecord(bool atEnd);
    TParsedAccount *NewAccount(const QString &fileName);
    void DropAccountIfEmpty();
    TParsedTransaction *OpenSplit(TParsedTransaction &T);
    void EndOpenRecord();

    QString FFileName;
    const TImportItemCallback &FView;
    const TImportCategoryItemCallback &FCategoryCallback;
    const TImportMemorizedItemCallback &FMemorizedCallback;
    QString FDateFormat;
    QString FCurrency;

    TReadState FState = TReadState::Transactions;
    TParsedAccount *FAccount = nullptr;
    std::unique_ptr<TParsedTransaction> FTransaction;
    bool FTransactionMemorized = false;
    TParsedTransaction *FSplit = nullptr;
    std::unique_ptr<TParsedCategory> FCategory;
    QString FSecurityName, FSecurityTicker, FSecurityType;
    int FFinished = 0;
    int FCategories = 0;
    int FUndatedLeftOut = 0;
    // A header has been read: before it, lines that are no record lines are skipped.
    bool FHeaderSeen = false;
};

TParsedAccount *TQIFReader::NewAccount(const QString &fileName)
{
    FAccount = new TParsedAccount(fileName);
    FAccount->SetCurrency(FCurrency);
    return FAccount;
}

void TQIFReader::DropAccountIfEmpty()
{
    if (FAccount && !FAccount->HasTransactions()) {
        delete FAccount;
        FAccount = nullptr;
    }
}

void TQIFReader::CloseCategory()
{
    if (!FCategory)
        return;
    if (FCategoryCallback)
        FCategoryCallback(FCategory.release());
    else
        FCategory.reset();
}

void TQIFReader::ReadLine(const QString &rawLine, const QString *nextLine)
{
    QString line = rtl::Trim(rawLine);
    // An empty line between two records, the next one starting with its cleared status.
    if (line.isEmpty() && FTransaction && FTransaction->isTouched() && nextLine) {
        TagValue next;
        getQIFValue(*nextLine, next);
        if (next.Tag == QLatin1String("C"))
            line = QStringLiteral("^");
    }
    TagValue tv;
    getQIFValue(line, tv);
    if (tv.Tag == QLatin1String("!") && Header(tv)) {
        FHeaderSeen = true;
        return;
    }
    // A blank line, a comment or a program's banner before the first header opens nothing.
    if (!FHeaderSeen && !FTransaction && !IsRecordCode(tv.Tag))
        return;

    if (FState != TReadState::Categories)
        CloseCategory();
    switch (FState) {
    case TReadState::AccountBlock:
        if (tv.Tag == QLatin1String("N")) {
            FAccount->SetAccountName(tv.Value);
        } else if (tv.Tag == QLatin1String("T")) {
            FAccount->SetAccountRawType(tv.Value);
            const quint8 code = QIFTypeCode(tv.Value);
            if (code != ACCOUNT_TYPE_UNKNOWN)
                FAccount->SetAccountType(code);
        } else if (tv.Tag == QLatin1String("^")) {
            FState = TReadState::None;
        }
        break;
    case TReadState::Categories:
        CategoryLine(tv);
        break;
    case TReadState::Securities:
        SecurityLine(tv);
        break;
    case TReadState::Transactions:
    case TReadState::Memorized:
        TransactionLine(tv);
        break;
    default:
        break;
    }
}

// Handles a header line; false for one that names no header (read as a record line).
bool TQIFReader::Header(const TagValue &tv)
{
    const QString sub = rtl::UpperCaseAscii(tv.SubTag);
    const QString value = rtl::UpperCaseAscii(tv.Value);
    if (sub == QLatin1String("OPTION") && value == QLatin1String("AUTOSWITCH")) {
        FState = TReadState::AccountList;
    } else if (sub == QLatin1String("CLEAR") && value == QLatin1String("AUTOSWITCH")) {
        FState = TReadState::None;
        // The accounts of the list only describe accounts: the records after it belong to the
        // account their own header names, not to the last one listed.
        DropAccountIfEmpty();
        FAccount = nullptr;
    } else if (sub.isEmpty() && value == QLatin1String("ACCOUNT")) {
        CloseCategory();
        EndOpenRecord();
        // The account before keeps its own running balance; one left without transactions goes.
        DropAccountIfEmpty();
        NewAccount(FFileName);
        FState = TReadState::AccountBlock;
    } else if (sub == QLatin1String("TYPE")) {
        EndOpenRecord();
        if (value == QLatin1String("CAT"))
            FState = TReadState::Categories;
        else if (value == QLatin1String("MEMORIZED"))
            FState = TReadState::Memorized;
        else if (value == QLatin1String("CLASS"))
            FState = TReadState::Classes;
        else if (value == QLatin1String("TAG"))
            FState = TReadState::Tags;
        else if (value == QLatin1String("PRICES"))
            FState = TReadState::Prices;
        else if (value == QLatin1String("BUDGET"))
            FState = TReadState::Budget;
        else if (value == QLatin1String("INVITEM"))
            FState = TReadState::InvestmentItems;
        else if (value == QLatin1String("TEMPLATE"))
            FState = TReadState::Templates;
        else if (value == QLatin1String("SECURITY"))
            FState = TReadState::Securities;
        else if (!IsRegisterType(tv.Value))
            FState = TReadState::OtherList;
        else {
            FState = TReadState::Transactions;
            // A register of another kind after the account's own records (an investment
            // section after a bank section, without an account header between them) is an
            // account of its own.
            const quint8 code = QIFTypeCode(tv.Value);
            if (FAccount && FAccount->HasTransactions() && code != ACCOUNT_TYPE_UNKNOWN
                && FAccount->AccountType() != ACCOUNT_TYPE_UNKNOWN && code != FAccount->AccountType())
                FAccount = nullptr;
            if (!FAccount)
                NewAccount(FFileName);
            if (FAccount->AccountType() == ACCOUNT_TYPE_UNKNOWN) {
                FAccount->SetAccountRawType(tv.Value);
                FAccount->SetAccountType(QIFTypeCode(tv.Value));
                // An account named by its account block keeps its name.
                if (FAccount->AccountName().isEmpty())
                    FAccount->SetAccountName(tv.Value);
            }
        }
    } else {
        return false;
    }
    return true;
}

void TQIFReader::CategoryLine(const TagValue &tv)
{
    if (tv.Tag == QLatin1String("^"))
        CloseCategory();
    if (!FCategory) {
        FCategory = std::make_unique<TParsedCategory>();
        FCategory->SetRow(++FCategories);
    }
    TParsedCategory &C = *FCategory;
    if (tv.Tag == QLatin1String("N"))
        C.SetName(tv.Value);
    else if (tv.Tag == QLatin1String("D"))
        C.SetDescription(tv.Value);
    else if (tv.Tag == QLatin1String("I"))
        C.SetCategoryType(QStringLiteral("I"));
    else if (tv.Tag == QLatin1String("E"))
        C.SetCategoryType(QStringLiteral("E"));
    else if (tv.Tag == QLatin1String("B"))
        C.SetBudget(TAmountHelper::ConvertAmount(tv.Value));
    else if (tv.Tag == QLatin1String("T"))
        C.SetTax(true);
    else if (tv.Tag == QLatin1String("R"))
        C.SetTaxSchedule(tv.Value);
}

void TQIFReader::SecurityLine(const TagValue &tv)
{
    if (tv.Tag == QLatin1String("N")) {
        FSecurityName = tv.Value;
    } else if (tv.Tag == QLatin1String("S")) {
        FSecurityTicker = tv.Value;
    } else if (tv.Tag == QLatin1String("T")) {
        FSecurityType = tv.Value;
    } else if (tv.Tag == QLatin1String("^")) {
        if (!FSecurityName.isEmpty() && !FSecurityTicker.isEmpty())
            RegisterSecurityLookup(FSecurityName, FSecurityTicker, FSecurityType);
        // Each record describes its own security.
        FSecurityName.clear();
        FSecurityTicker.clear();
        FSecurityType.clear();
    }
}

// At a section or account header: the record still open ends there (one that nothing
// touched is released), so that no record spans two sections.
void TQIFReader::EndOpenRecord()
{
    if (FTransaction && (FState == TReadState::Transactions || FState == TReadState::Memorized))
        EndRecord(false);
    FTransaction.reset();
    FSplit = nullptr;
}

TParsedTransaction *TQIFReader::OpenSplit(TParsedTransaction &T)
{
    T.SetSplitParent(true);
    auto part = std::make_unique<TParsedTransaction>(T.Account());
    part->SetDate(T.Date());
    part->SetRawDate(T.RawDate());
    part->SetPayee(T.Payee());
    part->SetSplitPart(true);
    TParsedTransaction *raw = part.get();
    T.AddSplitTransaction(std::move(part));
    return raw;
}

void TQIFReader::TransactionLine(const TagValue &tv)
{
    const bool memorized = FState == TReadState::Memorized;
    if (!FAccount)
        NewAccount(memorized ? QStringLiteral("Memorized(Internal)") : FFileName);
    const QString &tag = tv.Tag;
    if (tag == QLatin1String("^")) {
        EndRecord(false);
        return;
    }
    // A blank line opens no record.
    if (tag.isEmpty())
        return;
    if (!FTransaction) {
        FTransaction = std::make_unique<TParsedTransaction>(FAccount);
        FTransactionMemorized = memorized;
    }
    TParsedTransaction &T = *FTransaction;
    const QString &value = tv.Value;
    auto amount = [&value] { return TAmountHelper::ConvertAmount(value); };

    if (tag == QLatin1String("D")) {
        // A date line among the split lines belongs to a split, not to the transaction.
        if (FSplit && T.Date() != 0)
            return;
        T.SetRawDate(value);
        rtl::TDate date = 0;
        // A text that is no date leaves the transaction without one (and out of the reading).
        if (TDateHelper::ConvertDate(rtl::ReplaceAll(value, QStringLiteral(" "), QString()), date, FDateFormat, 0))
            T.SetDate(date);
    } else if (tag == QLatin1String("M")) {
        T.SetRawMemo(tv.FullValue);
        T.SetMemo(tv.FullValue);
    } else if (tag == QLatin1String("P")) {
        T.SetRawName(value);
        T.SetPayee(value);
    } else if (tag == QLatin1String("N")) {
        if (T.AccountType() == ACCOUNT_TYPE_INVESTMENT) {
            T.SetInvestmentAction(value);
            T.SetRawInvestmentAction(value);
        } else {
            T.SetCheckNum(value);
        }
    } else if (tag == QLatin1String("T") || (tag == QLatin1String("U") && T.Amount() == 0)) {
        const double v = amount();
        if (v > 0) {
            T.SetAmountIn(v);
            T.SetAmountOut(0);
        } else {
            T.SetAmountOut(-v);
            T.SetAmountIn(0);
        }
    } else if (tag == QLatin1String("A")) {
        T.SetAddress(rtl::Trim(T.Address() + QStringLiteral(" ") + value));
    } else if (tag == QLatin1String("XA")) {
        T.SetAddress2(rtl::Trim(T.Address2() + QStringLiteral(" ") + value));
    } else if (tag == QLatin1String("L")) {
        T.SetRawCategory(value);
    } else if (tag == QLatin1String("C")) {
        T.SetCleared(value);
    } else if (tag == QLatin1String("F")) {
        T.SetReimbursed(value);
    } else if (tag == QLatin1String("Y")) {
        T.SetSecurityName(value);
    } else if (tag == QLatin1String("I")) {
        T.SetPrice(amount());
    } else if (tag == QLatin1String("Q")) {
        T.SetQuantity(amount());
    } else if (tag == QLatin1String("O")) {
        T.SetCommission(amount());
    } else if (tag == QLatin1String("S")) {
        if (!FSplit || FSplit->HasCategory())
            FSplit = OpenSplit(T);
        FSplit->SetRawCategory(value);
        T.SetTouched();
    } else if (tag == QLatin1String("E")) {
        if (!FSplit || FSplit->HasMemo())
            FSplit = OpenSplit(T);
        FSplit->SetRawMemo(value);
        FSplit->SetMemo(value);
    } else if (tag == QLatin1String("$")) {
        const double v = amount();
        if (FSplit)
            FSplit->SetSplitAmount(v);
        else if (T.Amount() == 0)
            T.SetAmount(v);
        else
            T.SetAmountTransferred(v);
    } else if (tag == QLatin1String("KC")) {
        T.SetTransType(TQIFParser::QIFMemorizedCheck);
    } else if (tag == QLatin1String("KD")) {
        T.SetTransType(TQIFParser::QIFMemorizedDeposit);
    } else if (tag == QLatin1String("KP")) {
        T.SetTransType(TQIFParser::QIFMemorizedPayment);
    } else if (tag == QLatin1String("KI")) {
        T.SetTransType(TQIFParser::QIFMemorizedInvestment);
    } else if (tag == QLatin1String("KE")) {
        T.SetTransType(TQIFParser::QIFMemorizedElectronic);
    }
}

// Finishes the current transaction (or releases one that nothing touched) and hands it over.
// At the end of the text the security fields are filled from the registry first and the
// running balance is taken before the split check.
void TQIFReader::EndRecord(bool atEnd)
{
    FSplit = nullptr;
    std::unique_ptr<TParsedTransaction> T = std::move(FTransaction);
    if (!T || !T->isTouched())
        return;
    // A transaction whose date cannot be read is left out, never given a date of its own
    // making; memorised transactions carry no date.
    if (!FTransactionMemorized && T->Date() == 0) {
        ++FUndatedLeftOut;
        return;
    }
    if (atEnd)
        T->PopulateSecurityByName();
    T->SetRow(++FFinished);
    auto balance = [&T] {
        TParsedAccount *A = T->Account();
        if (!T->SplitPart() && A) {
            A->SetBalance(A->Balance() + T->AmountIn() - T->AmountOut());
            T->SetBalance(A->Balance());
        }
    };
    auto dropEmptySplits = [&T] {
        if (!T->SplitParent())
            return;
        const TParsedTransactionList *parts = T->SplitList();
        if (parts)
            for (const TParsedTransaction *part : *parts)
                if (part->SplitAmount() != 0)
                    return;
        T->SetSplitParent(false);
        T->Split().Clear();
    };
    if (atEnd) {
        balance();
        dropEmptySplits();
    } else {
        dropEmptySplits();
        balance();
    }
    RemapTransaction(T.get(), TQIFParser::PayeeAs(), TQIFParser::MemoAs(), TQIFParser::CheckAs(),
                     TQIFParser::CategoryAs());
    if (FTransactionMemorized) {
        if (FMemorizedCallback)
            FMemorizedCallback(T.release());
    } else if (FView) {
        FView(T.release());
    }
}

void TQIFReader::Finish()
{
    CloseCategory();
    EndRecord(true);
    DropAccountIfEmpty();
}

} // namespace

int TQIFParser::ParseStrings(QStringList &list, const QString &filename, const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback,
                             const TImportCategoryItemCallback &ViewCategoryCallback,
                             const TImportMemorizedItemCallback &ViewMemorizedCallback,
                             const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                             const QString &aCurrency, int *UndatedLeftOut)
{
    Q_UNUSED(ResetCallback);
    TDateHelper::SetPreferredDateFormat(aDateFormat);
    if (LoadCallback)
        LoadCallback(0, 0);
    SplitGluedRecordEnds(list);

    TQIFReader reader(QFileInfo(filename).fileName(), ViewCallback, ViewCategoryCallback, ViewMemorizedCallback,
                      aDateFormat, aCurrency);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (LoadCallback && !LoadCallback(1, reader.Finished()))
            break;
        reader.ReadLine(list.at(i), i + 1 < list.size() ? &list.at(i + 1) : nullptr);
    }
    reader.Finish();
    if (LoadCallback)
        LoadCallback(2, reader.Finished());
    if (UndatedLeftOut)
        *UndatedLeftOut = reader.UndatedLeftOut();
    return reader.Finished();
}

int TQIFParser::ParseFile(const QString &filename, const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ViewCallback,
                          const TImportCategoryItemCallback &ViewCategoryCallback,
                          const TImportMemorizedItemCallback &ViewMemorizedCallback,
                          const TImportResetCallback &ResetCallback, const QString &aDateFormat,
                          const QString &aCurrency, int *UndatedLeftOut)
{
    QStringList lines;
    if (!LoadStatementFileLines(filename, lines, false))
        return -1;
    return ParseStrings(lines, filename, LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback,
                        ResetCallback, aDateFormat, aCurrency, UndatedLeftOut);
}
