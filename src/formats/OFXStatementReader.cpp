// The OFX/QFX statement reader of TOFXParser: one pass over the text, a tokenizer that cuts
// it into tag and value pairs, and a dispatcher with a few flags (statement, transaction,
// ledger balance, transfer blocks, security list).

#include "formats/OFXParser.h"

#include <QFileInfo>
#include <QSet>

#include <memory>
#include <unordered_map>

#include "formats/StatementFiles.h"
#include "model/AmountHelper.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// The investment transaction aggregates; a tag whose name occurs in this text opens one.
const QString kInvestmentAggregates = QStringLiteral(
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,MARGININTEREST,"
    "REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER");

bool InInvestmentAggregates(const QString &name)
{
    if (name.isEmpty())
        return false;
    // Every text that occurs within one item, looked up at once; a name with a comma can only
    // occur across items and is searched for.
    static const QSet<QString> kWithinItems = [] {
        QSet<QString> set;
        for (const QString &item : kInvestmentAggregates.split(u','))
            for (qsizetype from = 0; from < item.size(); ++from)
                for (qsizetype length = 1; from + length <= item.size(); ++length)
                    set.insert(item.mid(from, length));
        return set;
    }();
    if (!name.contains(u','))
        return kWithinItems.contains(name);
    return kInvestmentAggregates.contains(name);
}

// The values a transaction aggregate carries, by tag.
enum TValueSlot {
    vTRNTYPE, vDTPOSTED, vDTSETTLE, vDTUSER, vDTTRADE, vAMOUNT, vFITID, vNAME, vMEMO, vCHECKNUM, vREFNUM,
    vCURRATE, vCURSYM, vUNIQUEID, vUNIQUEIDTYPE, vUNITS, vUNITPRICE, vMARKUP, vCOMMISSION, vOPTSELLTYPE,
    vOPTBUYTYPE, vFEES, vSlotCount
};

int SlotOfTag(const QString &tag)
{
    static const std::unordered_map<QString, int> kSlotOfTag = {
        {QStringLiteral("<TRNTYPE>"), vTRNTYPE},       {QStringLiteral("<DTPOSTED>"), vDTPOSTED},
        {QStringLiteral("<DTSETTLE>"), vDTSETTLE},     {QStringLiteral("<DTUSER>"), vDTUSER},
        {QStringLiteral("<DTTRADE>"), vDTTRADE},       {QStringLiteral("<TRNAMT>"), vAMOUNT},
        {QStringLiteral("<TOTAL>"), vAMOUNT},          {QStringLiteral("<FITID>"), vFITID},
        {QStringLiteral("<NAME>"), vNAME},             {QStringLiteral("<MEMO>"), vMEMO},
        {QStringLiteral("<CHECKNUM>"), vCHECKNUM},     {QStringLiteral("<REFNUM>"), vREFNUM},
        {QStringLiteral("<CURRATE>"), vCURRATE},       {QStringLiteral("<CURSYM>"), vCURSYM},
        {QStringLiteral("<UNIQUEID>"), vUNIQUEID},     {QStringLiteral("<UNIQUEIDTYPE>"), vUNIQUEIDTYPE},
        {QStringLiteral("<UNITS>"), vUNITS},           {QStringLiteral("<UNITPRICE>"), vUNITPRICE},
        {QStringLiteral("<MARKUP>"), vMARKUP},         {QStringLiteral("<COMMISSION>"), vCOMMISSION},
        {QStringLiteral("<OPTSELLTYPE>"), vOPTSELLTYPE}, {QStringLiteral("<OPTBUYTYPE>"), vOPTBUYTYPE},
        {QStringLiteral("<FEES>"), vFEES},
    };
    const auto it = kSlotOfTag.find(tag);
    return it == kSlotOfTag.end() ? -1 : it->second;
}

class TOFXReader {
public:
    TOFXReader(const QStringList &lines, const QString &fileName) : FLines(&lines), FFileName(fileName) {}
    // Over the lines of one text, taken one at a time as views into it.
    TOFXReader(QStringView text, const QString &fileName) : FText(text), FFileName(fileName) {}
    ~TOFXReader()
    {
        // Transactions never handed over leave their accounts as they go.
        FOwned.clear();
    }

    // One step: the next tag and value pair, dispatched. False once the text is exhausted.
    bool Step();
    // At the end of the text: a transaction still open is completed, once.
    void CompleteOpenTransaction()
    {
        if (FInTransaction)
            Complete();
    }
    // After the reading: balances, securities and the delivery, account by account.
    void Deliver(const TLoadCallback &LoadCallback, const TImportItemCallback &ViewCallback);
    // The final step: the current account, and accounts left without transactions.
    void Finish();

    int Count() const { return FCount; }
    TOFXDocumentInfo Info() const { return FInfo; }

private:
    bool FindRoot();
    // The next line of the list or of the text; false after the last one.
    bool NextLine(QStringView &line);
    bool TakeLine();
    void Compact();
    bool NextPair();
    void Dispatch();
    void StartStatement();
    void EndStatement();
    void Complete();
    TParsedAccount *CurrentAccount();
    TParsedAccount *NewAccount();
    void DropCurrentIfEmpty();
    static void NameUnnamedSecurities(TParsedAccount &A);

    const QStringList *FLines = nullptr;
    QStringView FText;  // read when there is no list
    QString FFileName;
    qsizetype FNextLine = 0;  // index in the list, or position in the text

    bool FStarted = false;
    QString FBuffer;
    int FPos = 0;
    // No "<" (">") lies in the buffer between FPos and these indexes: searches go on from there.
    int FNoLessBefore = 0;
    int FNoGreaterBefore = 0;

    QString FTag;
    QString FValue;
    bool FHaveTag = false;
    bool FHaveValue = false;
    bool FRedispatch = false;

    bool FInStatement = false;
    bool FInTransaction = false;
    bool FInLedgerBalance = false;
    bool FInCardTransfer = false;
    bool FInBankTransfer = false;
    bool FInSecurityList = false;
    // Inside a "<SECINFO>": only there do the identifier, name and ticker describe the entry
    // (an option's entry names its underlying security in a second "<SECID>" after it).
    bool FInSecurityInfo = false;
    bool FSecurityComplete = false;

    QString FValues[vSlotCount];
    QString FAction;
    QString FSecurityID, FSecurityIDType, FSecurityName, FTicker;

    TParsedAccount *FAccount = nullptr;
    std::vector<TParsedAccount *> FAccounts;
    std::unordered_map<TParsedTransaction *, std::unique_ptr<TParsedTransaction>> FOwned;
    int FCount = 0;
    TOFXDocumentInfo FInfo;
};

bool TOFXReader::NextLine(QStringView &line)
{
    if (FLines) {
        if (FNextLine >= FLines->size())
            return false;
        line = FLines->at(FNextLine++);
        return true;
    }
    // A line ends at CR, LF or CR LF; a break at the very end opens no further line.
    const qsizetype n = FText.size();
    if (FNextLine >= n)
        return false;
    qsizetype i = FNextLine;
    while (i < n && FText[i] != u'\r' && FText[i] != u'\n')
        ++i;
    line = FText.sliced(FNextLine, i - FNextLine);
    if (i < n && FText[i] == u'\r' && i + 1 < n && FText[i + 1] == u'\n')
        ++i;
    FNextLine = i < n ? i + 1 : n;
    return true;
}

bool TOFXReader::FindRoot()
{
    QStringView line;
    while (NextLine(line)) {
        qsizetype p = line.indexOf(QLatin1String("<OFX>"));
        if (p < 0)
            p = line.indexOf(QLatin1String("<OFC>"));
        if (p >= 0) {
            FStarted = true;
            FInfo.RootFound = true;
            FBuffer = rtl::Trim(line.sliced(p + 5).toString());
            FPos = 0;
            return true;
        }
    }
    return false;
}

bool TOFXReader::TakeLine()
{
    QStringView line;
    if (!NextLine(line))
        return false;
    Compact();
    FBuffer += rtl::Trim(line.toString());
    return true;
}

// Drops the consumed part of the buffer once it is the larger part, so that the work stays
// linear however long a line is.
void TOFXReader::Compact()
{
    if (FPos > 4096 && FPos * 2 > FBuffer.size()) {
        FBuffer.remove(0, FPos);
        FNoLessBefore = qMax(0, FNoLessBefore - FPos);
        FNoGreaterBefore = qMax(0, FNoGreaterBefore - FPos);
        FPos = 0;
    }
}

// Makes the next tag or value available; false when the text is exhausted with neither.
bool TOFXReader::NextPair()
{
    while (!(FHaveTag && FHaveValue)) {
        if (FPos >= FBuffer.size()) {
            if (!TakeLine())
                return FHaveTag;  // a tag at the very end gets an empty value below
            continue;
        }
        const int lessFrom = qMax(FPos, FNoLessBefore);
        int p = FBuffer.indexOf(u'<', lessFrom);
        if (p < 0) {
            FNoLessBefore = FBuffer.size();
            if (TakeLine())
                continue;
            p = FBuffer.size();
        }
        if (FHaveTag) {
            FValue = rtl::Trim(FBuffer.mid(FPos, p - FPos));
            FHaveValue = true;
            FPos = p;
            break;
        }
        const int greaterFrom = qMax(FPos, FNoGreaterBefore);
        int q = FBuffer.indexOf(u'>', greaterFrom);
        if (q < 0) {
            FNoGreaterBefore = FBuffer.size();
            if (TakeLine())
                continue;
            q = FBuffer.size();
        }
        if (q > p) {
            FTag = rtl::UpperCaseAscii(FBuffer.mid(p, q - p + 1));
            FHaveTag = true;
            FPos = q + 1;
        } else {
            FPos = q + 1;
        }
        Compact();
    }
    return true;
}

bool TOFXReader::Step()
{
    if (!FStarted && !FindRoot())
        return false;
    if (!FRedispatch) {
        if (!NextPair()) {
            FHaveTag = FHaveValue = false;
            return false;
        }
        if (FHaveTag && !FHaveValue) {  // a tag at the very end of the text
            FValue.clear();
            FHaveValue = true;
        }
    }
    FRedispatch = false;
    Dispatch();
    if (!FRedispatch)
        FHaveTag = FHaveValue = false;
    return true;
}

TParsedAccount *TOFXReader::NewAccount()
{
    auto *A = new TParsedAccount(FFileName);
    FAccounts.push_back(A);
    FAccount = A;
    return A;
}

TParsedAccount *TOFXReader::CurrentAccount()
{
    return FAccount ? FAccount : NewAccount();
}

void TOFXReader::DropCurrentIfEmpty()
{
    if (FAccount && !FAccount->HasTransactions()) {
        FAccounts.erase(std::remove(FAccounts.begin(), FAccounts.end(), FAccount), FAccounts.end());
        delete FAccount;
        FAccount = nullptr;
    }
}

void TOFXReader::StartStatement()
{
    FInStatement = true;
    TParsedAccount *A = NewAccount();
    if (FTag == QLatin1String("<CCSTMTRS>")) {
        A->SetAccountType(ACCOUNT_TYPE_CREDITCARD);
        A->SetAccountRawType(TOFXParser::OFXCreditCardType);
    } else if (FTag == QLatin1String("<INVSTMTRS>")) {
        A->SetAccountType(ACCOUNT_TYPE_INVESTMENT);
        A->SetAccountRawType(TOFXParser::OFXInvestmentType);
    } else {
        A->SetAccountType(ACCOUNT_TYPE_CHEQUING);
        A->SetAccountRawType(QStringLiteral("CHECKING"));
    }
    FInLedgerBalance = false;
}

void TOFXReader::EndStatement()
{
    if (FInStatement) {
        if (FInTransaction)
            Complete();
        FInTransaction = false;
        FInStatement = false;
    } else {
        FInStatement = true;
    }
    FInCardTransfer = false;
    FInBankTransfer = false;
    FInLedgerBalance = false;
}

// Turns the collected values into a transaction of the current account; clears the values.
void TOFXReader::Complete()
{
    FInTransaction = false;
    FInBankTransfer = false;
    bool any = false;
    for (const QString &v : FValues)
        any = any || !v.isEmpty();
    if (any) {
        auto T = std::make_unique<TParsedTransaction>();
        const QString *v = FValues;
        rtl::TDateTime date = 0;
        for (const int slot : {vDTPOSTED, vDTUSER, vDTSETTLE, vDTTRADE}) {
            if (!v[slot].isEmpty()) {
                date = TOFXParser::OFXStrToDate(v[slot]);
                if (date != 0)
                    break;
            }
        }
        T->SetDate(date);
        T->SetInitiatedDate(v[vDTUSER].isEmpty() ? date : TOFXParser::OFXStrToDate(v[vDTUSER]));
        T->SetSettleDate(v[vDTSETTLE].isEmpty() ? date : TOFXParser::OFXStrToDate(v[vDTSETTLE]));
        T->SetTradeDate(v[vDTTRADE].isEmpty() ? date : TOFXParser::OFXStrToDate(v[vDTTRADE]));
        if (!v[vOPTSELLTYPE].isEmpty())
            T->SetOptionSellType(v[vOPTSELLTYPE]);
        if (!v[vOPTBUYTYPE].isEmpty())
            T->SetOptionBuyType(v[vOPTBUYTYPE]);
        if (!v[vAMOUNT].isEmpty())
            T->SetAmount(TAmountHelper::ConvertAmount(v[vAMOUNT]));
        if (!v[vCURSYM].isEmpty())
            T->SetCurrency(v[vCURSYM]);
        if (!v[vCURRATE].isEmpty()) {
            const double rate = TAmountHelper::ConvertAmount(v[vCURRATE]);
            if (rate > 0)
                T->SetRate(rate);
        }
        // The memo and the payee first: their raw texts, the same as a rule, then cost nothing.
        if (!v[vMEMO].isEmpty()) {
            T->SetMemo(v[vMEMO]);
            T->SetRawMemo(v[vMEMO]);
        }
        if (!v[vNAME].isEmpty()) {
            T->SetPayee(v[vNAME]);
            T->SetRawName(v[vNAME]);
        }
        if (!v[vCHECKNUM].isEmpty())
            T->SetCheckNum(v[vCHECKNUM]);
        if (!v[vREFNUM].isEmpty())
            T->SetReference2(v[vREFNUM]);
        if (!v[vFITID].isEmpty())
            T->SetReference(v[vFITID]);
        if (!FAction.isEmpty())
            T->SetInvestmentAction(FAction);
        if (!v[vTRNTYPE].isEmpty())
            T->SetTransType(v[vTRNTYPE]);
        if (!v[vUNIQUEID].isEmpty()) {
            T->SetSecurityID(v[vUNIQUEID]);
            T->SetSecurityType(v[vUNIQUEIDTYPE]);
        }
        if (!v[vUNITPRICE].isEmpty())
            T->SetPrice(TAmountHelper::ConvertAmount(v[vUNITPRICE]));
        if (!v[vCOMMISSION].isEmpty())
            T->SetCommission(TAmountHelper::ConvertAmount(v[vCOMMISSION]));
        if (!v[vUNITS].isEmpty())
            T->SetQuantity(TAmountHelper::ConvertAmount(v[vUNITS]));
        if (!v[vFEES].isEmpty())
            T->SetFees(TAmountHelper::ConvertAmount(v[vFEES]));
        if (!v[vMARKUP].isEmpty())
            T->SetMarkup(TAmountHelper::ConvertAmount(v[vMARKUP]));

        if (date == 0) {
            // No readable date: left out, never written with a date of the reader's making.
            ++FInfo.UndatedLeftOut;
        } else {
            T->SetRow(++FCount);
            CurrentAccount()->AddTransaction(T.get());
            TParsedTransaction *raw = T.get();
            FOwned.emplace(raw, std::move(T));
        }
    }
    for (QString &v : FValues)
        v.clear();
}

void TOFXReader::Dispatch()
{
    const QString &tag = FTag;
    // "&amp;" is the one entity a value may carry; the writer escapes every value.
    const QString value = ConvertSpecialCharacters(FValue);

    if (tag == QLatin1String("</OFX>") || tag == QLatin1String("</OFC>"))
        FInfo.EndFound = true;

    // 1. The security list.
    if (tag == QLatin1String("<SECLIST>")) {
        FInSecurityList = true;
        FSecurityID.clear();
        FSecurityIDType.clear();
        FSecurityName.clear();
        FTicker.clear();
    } else if (tag == QLatin1String("<SECINFO>")) {
        FSecurityComplete = false;
        FInSecurityInfo = true;
    } else if (tag == QLatin1String("</SECINFO>")) {
        FSecurityComplete = true;
        FInSecurityInfo = false;
    } else if (tag == QLatin1String("</SECLIST>")) {
        FInSecurityList = false;
        FInSecurityInfo = false;
        FSecurityComplete = true;
    }
    if (FInSecurityList && FInSecurityInfo) {
        if (tag == QLatin1String("<UNIQUEID>"))
            FSecurityID = value;
        else if (tag == QLatin1String("<UNIQUEIDTYPE>"))
            FSecurityIDType = value;
        else if (tag == QLatin1String("<SECNAME>"))
            FSecurityName = value;
        else if (tag == QLatin1String("<TICKER>"))
            FTicker = value;
    }
    if (FSecurityComplete) {
        if (!FSecurityID.isEmpty())
            RegisterSecurityLookup(FSecurityID, FSecurityIDType, FSecurityName, FTicker);
        FSecurityID.clear();
        FSecurityIDType.clear();
        FSecurityName.clear();
        FTicker.clear();
        FSecurityComplete = false;
    }

    // 2. Statement start.
    if (tag == QLatin1String("<CCSTMTRS>") || tag == QLatin1String("<STMTRS>") || tag == QLatin1String("<INVSTMTRS>")
        || (tag == QLatin1String("<BANKTRANLIST>") && !FInStatement)) {
        if (FInStatement) {
            EndStatement();
            FRedispatch = true;
        } else {
            StartStatement();
        }
        return;
    }
    // 3. Statement end.
    if (tag == QLatin1String("</CCSTMTRS>") || tag == QLatin1String("</STMTRS>")
        || tag == QLatin1String("</INVSTMTRS>")) {
        EndStatement();
        return;
    }
    // 4. Outside a statement.
    if (!FInStatement) {
        DropCurrentIfEmpty();
        return;
    }

    // 5. Account values. Inside a transaction or a bank transfer block they belong to the
    // transfer's other account, never to the statement's own.
    const bool foreignAccount = FInTransaction || FInBankTransfer;
    if (tag == QLatin1String("<ACCTID>")) {
        if (FInCardTransfer) {
            TParsedAccount *A = CurrentAccount();
            if (A->SubAccountID().isEmpty()) {
                A->SetSubAccountID(value);
            } else if (value != A->SubAccountID()) {
                TParsedAccount *S = NewAccount();
                S->SetAccountID(A->AccountID());
                S->SetAccountName(A->AccountName());
                S->SetAccountRawType(A->AccountRawType());
                S->SetAccountType(A->AccountType());
                S->SetCurrency(A->Currency());
                S->SetBankID(A->BankID());
                S->SetBranchID(A->BranchID());
                S->SetIntuBID(A->IntuBID());
                S->SetSubAccountID(value);
            }
        } else if (!foreignAccount) {
            CurrentAccount()->SetAccountID(value);
        }
        return;
    }
    if (tag == QLatin1String("<CCACCTTO>")) {
        FInCardTransfer = true;
        return;
    }
    if (tag == QLatin1String("</CCACCTTO>")) {
        FInCardTransfer = false;
        return;
    }
    if (tag == QLatin1String("<BANKACCTTO>")) {
        FInBankTransfer = true;
        return;
    }
    if (tag == QLatin1String("</BANKACCTTO>")) {
        FInBankTransfer = false;
        return;
    }
    if (tag == QLatin1String("<BANKID>") || tag == QLatin1String("<BRANCHID>") || tag == QLatin1String("<ACCTTYPE>")) {
        if (foreignAccount)
            return;
        TParsedAccount *A = CurrentAccount();
        if (tag == QLatin1String("<BANKID>")) {
            A->SetBankID(value);
        } else if (tag == QLatin1String("<BRANCHID>")) {
            A->SetBranchID(value);
        } else {
            A->SetAccountName(QString());
            A->SetAccountRawType(value);
            A->SetAccountType(TParsedAccount::GetAccountType(value));
        }
        return;
    }
    if (tag == QLatin1String("<INTU.BID>")) {
        CurrentAccount()->SetIntuBID(value);
        return;
    }
    if (tag == QLatin1String("<ORG>")) {
        CurrentAccount()->SetFinancialOrganization(value);
        return;
    }
    if (tag == QLatin1String("<FID>")) {
        CurrentAccount()->SetFinancialOrganizationID(value);
        return;
    }
    if (tag == QLatin1String("<CURDEF>")) {
        CurrentAccount()->SetCurrency(value);
        return;
    }
    if (tag == QLatin1String("<LEDGERBAL>")) {
        FInLedgerBalance = true;
        return;
    }
    if (tag == QLatin1String("<AVAILBAL>") || tag == QLatin1String("</LEDGERBAL>")) {
        FInLedgerBalance = false;
        return;
    }
    if (tag == QLatin1String("<BALAMT>")) {
        if (FInLedgerBalance) {
            QString raw = value;
            const QChar separator = rtl::FormatSettings().DecimalSeparator;
            if (separator != u'.')
                raw = rtl::ReplaceFirst(raw, QStringLiteral("."), QString(separator));
            // A balance that is no plain number in the program's own form ("1234,56" under a
            // decimal point) is read as the transaction amounts are.
            double number = 0;
            if (!raw.isEmpty() && !rtl::TryStrToFloat(raw, number)) {
                double amount = 0;
                if (TAmountHelper::TryConvertAmount(value, amount, false))
                    raw = rtl::FloatToStr(amount);
            }
            CurrentAccount()->SetRawBalance(raw);
        }
        return;
    }

    // Transactions open and close.
    const QString name = tag.size() >= 2 ? tag.mid(1, tag.size() - 2) : QString();
    if (tag == QLatin1String("<STMTTRN>") || InInvestmentAggregates(name)) {
        if (FInTransaction) {
            Complete();
            FRedispatch = true;
        } else {
            FInTransaction = true;
            FAction = tag == QLatin1String("<STMTTRN>") ? QString() : name;
            for (QString &v : FValues)
                v.clear();
        }
        return;
    }
    const QString closedName = tag.size() >= 3 ? tag.mid(2, tag.size() - 3) : QString();
    if (tag == QLatin1String("</STMTTRN>") || InInvestmentAggregates(closedName)) {
        if (FInTransaction)
            Complete();
        return;
    }

    // 7. Values of the open transaction.
    if (FInTransaction) {
        const int slot = SlotOfTag(tag);
        if (slot >= 0)
            FValues[slot] = value;
    }
}

// A trade whose security the security list does not name keeps its security by its ticker or,
// without one, by its identifier (a CUSIP, ...): a security without a name is no security to
// the writers, and the trade would become a plain cash line.
void TOFXReader::NameUnnamedSecurities(TParsedAccount &A)
{
    for (TParsedTransaction *T : A.Transactions()) {
        if (T->SecurityID().isEmpty() || !T->SecurityName().isEmpty())
            continue;
        T->SetSecurityName(T->Ticker().isEmpty() ? T->SecurityID() : T->Ticker());
    }
}

void TOFXReader::Deliver(const TLoadCallback &LoadCallback, const TImportItemCallback &ViewCallback)
{
    const std::vector<TParsedAccount *> accounts = FAccounts;
    for (TParsedAccount *A : accounts) {
        const TParsedTransactionRefList &list = A->Transactions();
        const bool backwards = list.size() > 1 && list.front()->Date() > list.back()->Date();
        A->ApplyBalance(backwards, backwards);
        A->PopulateSecurities();
        NameUnnamedSecurities(*A);
        const TParsedTransactionRefList transactions = list;
        for (size_t i = 0; i < transactions.size(); ++i) {
            TParsedTransaction *T = transactions[i];
            const auto owned = FOwned.find(T);
            if (owned == FOwned.end())
                continue;
            T->EnhanceMemo();
            std::unique_ptr<TParsedTransaction> handed = std::move(owned->second);
            FOwned.erase(owned);
            if (ViewCallback)
                ViewCallback(handed.release());
            if (LoadCallback && !LoadCallback(1, int(i)))
                break;
        }
    }
}

void TOFXReader::Finish()
{
    // Transactions skipped by the progress callback are released; then every account that
    // is left without transactions goes (a statement without transactions leaves no account).
    FOwned.clear();
    if (FAccount && FAccount->HasTransactions()) {
        const TParsedTransactionRefList &list = FAccount->Transactions();
        const bool backwards = list.size() > 1 && list.front()->Date() > list.back()->Date();
        FAccount->ApplyBalance(backwards, backwards);
        FAccount->PopulateSecurities();
        NameUnnamedSecurities(*FAccount);
    }
    for (TParsedAccount *A : FAccounts)
        if (!A->HasTransactions())
            delete A;
    FAccounts.clear();
    FAccount = nullptr;
}

} // namespace

namespace {

int Parse(TOFXReader &reader, const TLoadCallback &LoadCallback, const TImportItemCallback &ViewCallback,
          TOFXDocumentInfo *Info)
{
    if (LoadCallback)
        LoadCallback(0, 0);
    while (true) {
        if (LoadCallback && !LoadCallback(1, reader.Count()))
            break;
        if (!reader.Step()) {
            reader.CompleteOpenTransaction();
            break;
        }
    }
    reader.Deliver(LoadCallback, ViewCallback);
    reader.Finish();
    if (LoadCallback)
        LoadCallback(2, 0);
    if (Info)
        *Info = reader.Info();
    return reader.Count();
}

} // namespace

int TOFXParser::ParseStrings(const QStringList &list, const QString &filename, const TLoadCallback &LoadCallback,
                             const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info)
{
    TOFXReader reader(list, QFileInfo(filename).fileName());
    return Parse(reader, LoadCallback, ViewCallback, Info);
}

int TOFXParser::ParseText(const QString &text, const QString &filename, const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info)
{
    TOFXReader reader(QStringView(text), QFileInfo(filename).fileName());
    return Parse(reader, LoadCallback, ViewCallback, Info);
}

int TOFXParser::ParseFile(const QString &filename, const TLoadCallback &LoadCallback,
                          const TImportItemCallback &ViewCallback, TOFXDocumentInfo *Info)
{
    QStringList lines;
    if (!LoadStatementFileLines(filename, lines, true))
        return -1;
    return ParseStrings(lines, filename, LoadCallback, ViewCallback, Info);
}

rtl::TDateTime TOFXParser::OFXStrToDate(const QString &s)
{
    QString text = s;
    const int zone = text.indexOf(u'[');
    if (zone >= 0)
        text.truncate(zone);
    int msec = 0;
    const int dot = text.indexOf(u'.');
    if (dot >= 0) {
        double fraction = 0;
        if (!rtl::TryStrToFloat(text.mid(dot), fraction))
            fraction = 0;
        const double ms = fraction * 1000;
        msec = (ms >= 0 && ms < 1e9) ? int(ms) : 0;
        text.truncate(dot);
    }
    auto part = [&text](int index, int count) { return rtl::StrToIntDef(rtl::Copy(text, index, count), 0); };
    rtl::TDateTime date = 0;
    rtl::TDateTime time = 0;
    if (!rtl::TryEncodeDate(part(1, 4), part(5, 2), part(7, 2), date))
        return 0;
    if (!rtl::TryEncodeTime(part(9, 2), part(11, 2), part(13, 2), msec, time))
        return 0;
    return rtl::ComposeDateTime(date, time);
}
