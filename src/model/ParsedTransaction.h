#pragma once
// The transaction and account model: one statement row (TParsedTransaction) with its
// split parts, the accounts (TParsedAccount) with the process-wide account list, the
// security registry, imported categories and the callback types of the statement readers.
//
// Ownership (single owner for every transaction):
// - A transaction is owned by exactly one TParsedTransactionList: the import's / window's
//   result list, or its parent's split list (Split()). Nothing else frees it.
// - An account's Transactions() list only refers to transactions. A transaction removes
//   itself from its account's list when it is destroyed. An account that is destroyed
//   while transactions are still linked to it sets their account link to none; it never
//   frees them.
// - Accounts are created with `new TParsedAccount(fileName)` (or by AssignAccount), never on
//   the stack; each enters ParsedAccounts() at once and stays there until it is deleted.
//   ModelShutdown() deletes every account still in the list, from the last to the first.
// - The security registry owns its TSecurity entries.
//
// Process-wide state: ModelStartup() creates the empty account list; ModelShutdown()
// releases the security registry, then destroys every account (last to first) and
// releases the list. Call ModelShutdown() after every owner of transactions is gone.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/StringList.h"

class TParsedAccount;
class TParsedTransaction;
class TParsedCategory;
class TSecurity;

// ---------------------------------------------------------------------------------------
// Lists of transactions

// A list that refers to transactions without owning them (an account's list, the sorted
// snapshot handed to the QIF writer).
using TParsedTransactionRefList = std::vector<TParsedTransaction *>;

// Three-way comparison of two transactions: negative, 0 or positive.
using TParsedTransactionComparer = std::function<int(const TParsedTransaction *Left, const TParsedTransaction *Right)>;

// An owning, ordered list of transactions. Destroying or clearing the list destroys its
// transactions (first to last); each transaction leaves its account's list as it goes.
// Not copyable; movable.
class TParsedTransactionList {
public:
    TParsedTransactionList() = default;
    ~TParsedTransactionList();
    TParsedTransactionList(const TParsedTransactionList &) = delete;
    TParsedTransactionList &operator=(const TParsedTransactionList &) = delete;
    TParsedTransactionList(TParsedTransactionList &&other) noexcept;
    TParsedTransactionList &operator=(TParsedTransactionList &&other) noexcept;

    // Appends T and takes ownership of it; returns its 0-based index (-1 for a null T).
    int Add(std::unique_ptr<TParsedTransaction> T);
    // Same, for a freshly created transaction: `list.Add(new TParsedTransaction())`.
    int Add(TParsedTransaction *T);

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // The transaction at 0-based index i; nullptr when i is out of range.
    TParsedTransaction *operator[](int i) const { return Items(i); }
    TParsedTransaction *Items(int i) const;
    TParsedTransaction *First() const { return Items(0); }
    TParsedTransaction *Last() const { return Items(Count() - 1); }
    // 0-based index of T, -1 when the list does not hold it.
    int IndexOf(const TParsedTransaction *T) const;

    // Destroys every transaction, first to last, and empties the list.
    void Clear();
    // Destroys the transaction at index i (nothing happens when i is out of range).
    void Delete(int i);
    // Takes the transaction at index i out of the list and hands over its ownership
    // (nullptr when i is out of range).
    std::unique_ptr<TParsedTransaction> Extract(int i);
    // Destroys the transactions from index `from` on for which `drop` is true, keeping the
    // order of the others; returns how many were destroyed. One pass over the list.
    int DeleteFrom(int from, const std::function<bool(const TParsedTransaction &)> &drop);

    // Stable sort with a three-way comparer (only the sign of its result counts).
    void Sort(const TParsedTransactionComparer &Comparer);
    // Sort(ParsedTransactionByAccount()), with each transaction's keys read once.
    void SortByAccount();
    // A non-owning snapshot of the items, in list order.
    TParsedTransactionRefList ToRefList() const;

    // Range-for over the items as TParsedTransaction*.
    class const_iterator {
    public:
        using Base = std::vector<std::unique_ptr<TParsedTransaction>>::const_iterator;
        explicit const_iterator(Base it) : FIt(it) {}
        TParsedTransaction *operator*() const { return FIt->get(); }
        const_iterator &operator++() { ++FIt; return *this; }
        bool operator==(const const_iterator &o) const { return FIt == o.FIt; }
        bool operator!=(const const_iterator &o) const { return FIt != o.FIt; }

    private:
        Base FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }

private:
    std::vector<std::unique_ptr<TParsedTransaction>> FItems;
};

// Stable sort of a non-owning list with a three-way comparer.
void SortParsedTransactions(TParsedTransactionRefList &list, const TParsedTransactionComparer &Comparer);
// SortParsedTransactions(list, ParsedTransactionByAccount()), with each transaction's keys
// read once.
void SortParsedTransactionsByAccount(TParsedTransactionRefList &list);

// The order in which transactions are written: transactions without account first, then by
// the account's OrderID, then by AccountName (UTF-16 code units, case-sensitive), and within
// one name by date and then by Row.
int CompareParsedTransactionsByAccount(const TParsedTransaction *Left, const TParsedTransaction *Right);
TParsedTransactionComparer ParsedTransactionByAccount();

// ---------------------------------------------------------------------------------------
// The transaction record

class TParsedTransaction {
public:
    // An empty, untouched transaction linked to no account; Rate is 1.0.
    TParsedTransaction();
    // As above, then linked to anAccount (added to its list) when anAccount is not null.
    explicit TParsedTransaction(TParsedAccount *anAccount);
    // As above, then AssignAccount(anAccountLabel, AFileName); the result is touched.
    TParsedTransaction(const QString &anAccountLabel, const QString &AFileName);
    // Releases the split parts, then leaves the account's list. Nothing derives from the
    // record: it carries no table of virtual functions.
    ~TParsedTransaction();

    TParsedTransaction(const TParsedTransaction &) = delete;
    TParsedTransaction &operator=(const TParsedTransaction &) = delete;

    // Leaves the account's list, clears the account link and destroys T. T must be owned by
    // nobody else (take it out of its list with Extract first).
    static void DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T);

    // --- plain properties (each setter marks the transaction touched) ---
    int Row() const { return FRow; }
    void SetRow(int value);
    int Id() const { return ReadRare().FId; }
    void SetId(int value);
    QString RawDate() const { return FRawDate; }
    void SetRawDate(const QString &value);
    // Also fills InitiatedDate while it is 0 and widens the account's date range.
    rtl::TDate Date() const { return FDate; }
    void SetDate(rtl::TDate value);
    // The settlement and trade dates are most often the date itself (a statement row has one
    // date): such a value is kept as a mark, and only another one is stored.
    rtl::TDate SettleDate() const { return FSettleIsDate ? FDate : ReadRare().FSettleDate; }
    void SetSettleDate(rtl::TDate value);
    rtl::TDate TradeDate() const { return FTradeIsDate ? FDate : ReadRare().FTradeDate; }
    void SetTradeDate(rtl::TDate value);
    rtl::TDate InitiatedDate() const { return FInitiatedDate; }
    void SetInitiatedDate(rtl::TDate value);
    // 1 debit, 2 credit, 0 not known.
    int TransactionType() const { return FTransactionType; }
    void SetTransactionType(int value);

    // Amount halves: stored as given (also negative); set HasAmount.
    double AmountIn() const { return FAmountIn; }
    void SetAmountIn(double value);
    double AmountOut() const { return FAmountOut; }
    void SetAmountOut(double value);
    double Rate() const { return ReadRare().FRate; }
    void SetRate(double value);
    // AmountIn - AmountOut; SetAmount splits a signed value into the halves.
    double GetAmount() const;
    double Amount() const { return GetAmount(); }
    void SetAmount(double value);

    int Category() const { return ReadRare().FCategory; }
    void SetCategory(int value);
    // Reads the category joined with the tags ("Food /Lunch"); writes the cleaned category
    // text into RawJustCategory and sets HasCategory.
    QString GetRawCategory() const;
    QString RawCategory() const { return GetRawCategory(); }
    void SetRawCategory(const QString &value);
    QString RawClass() const { return ReadRare().FRawClass; }
    void SetRawClass(const QString &value);
    QString ParentClass() const { return ReadRare().FParentClass; }
    void SetParentClass(const QString &value);
    QString IIFType() const { return ReadRare().FIIFType; }
    void SetIIFType(const QString &value);
    QString RawJustCategory() const { return FRawJustCategory; }
    // Cleaned, then the tags joined by " /" ('Food, Travel ,Work' -> 'Food /Travel /Work').
    QString RawTag() const { return ReadRare().FRawTag; }
    void SetRawTag(const QString &value);
    QString GetClassTag() const;
    QString ClassTag() const { return GetClassTag(); }
    QString GetNotes() const;
    QString Notes() const { return GetNotes(); }
    QString InvItem() const { return ReadRare().FInvItem; }
    void SetInvItem(const QString &value);
    QString GetDescription() const;
    QString Description() const { return GetDescription(); }
    QString GetDescriptionOriginal() const;
    QString DescriptionOriginal() const { return GetDescriptionOriginal(); }
    QString GetNotesWithoutCategory() const;
    QString NotesWithoutCategory() const { return GetNotesWithoutCategory(); }

    // Cleaned texts (CleanupText). RawName and MappedPayee, most often the payee itself, and
    // RawMemo, most often the memo itself, are kept as a mark while they are; only a text of
    // their own is stored (see TSideText).
    QString Payee() const { return FPayee; }
    void SetPayee(const QString &value);  // also sets MappedPayee
    QString RawName() const { return FRawNameIsPayee ? FPayee : SideText(kSideRawName); }
    void SetRawName(const QString &value);
    QString MappedPayee() const { return FMappedPayeeIsPayee ? FPayee : SideText(kSideMappedPayee); }
    void SetMappedPayee(const QString &value);
    QString MappedCategory() const { return ReadRare().FMappedCategory; }
    void SetMappedCategory(const QString &value);  // stored as given
    QString NameType() const { return ReadRare().FNameType; }
    void SetNameType(const QString &value);
    QString Memo() const { return FMemo; }
    void SetMemo(const QString &value);  // sets HasMemo
    QString RawMemo() const { return FRawMemoIsMemo ? FMemo : SideText(kSideRawMemo); }
    void SetRawMemo(const QString &value);
    // SetMemo(value) and SetRawMemo(value) in one step: the text is cleaned once, and the raw
    // memo is the memo.
    void SetMemoAndRawMemo(const QString &value);

    // The memo, mapped payee and category as stored, read in place by passes that only look
    // at them (the writers, the check for characters a code page cannot hold): no copy is
    // made. Each is the text its copying accessor returns; a reference holds until the
    // transaction's texts are next set.
    const QString &MemoText() const { return FMemo; }
    const QString &MappedPayeeText() const
    {
        if (FMappedPayeeIsPayee)
            return FPayee;
        for (quint8 i = 0; i < FSideCount; ++i)
            if (FSide[i].Field == kSideMappedPayee)
                return FSide[i].Value;
        static const QString none;
        return none;
    }
    const QString &RawJustCategoryText() const { return FRawJustCategory; }

    QString Reference() const { return SideText(kSideReference); }
    void SetReference(const QString &value);
    QString Reference2() const { return ReadRare().FReference2; }
    void SetReference2(const QString &value);
    int AlreadyAdded() const { return ReadRare().FAlreadyAdded; }
    void SetAlreadyAdded(int value);
    QString CheckNum() const { return SideText(kSideCheckNum); }
    void SetCheckNum(const QString &value);
    QString TransType() const { return SideText(kSideTransType); }
    void SetTransType(const QString &value);
    QString OptionSellType() const { return ReadRare().FOptionSellType; }
    void SetOptionSellType(const QString &value);
    QString OptionBuyType() const { return ReadRare().FOptionBuyType; }
    void SetOptionBuyType(const QString &value);

    // --- reads through the account (empty / 0 without account) ---
    QString GetFileName() const;
    QString FileName() const { return GetFileName(); }
    QString GetAccountName() const;
    QString AccountName() const { return GetAccountName(); }
    int GetAccountOrderId() const;
    int AccountOrderId() const { return GetAccountOrderId(); }
    QString GetAccountID() const;  // the account's GetAccountID()
    QString AccountID() const { return GetAccountID(); }
    QString GetBankID() const;
    QString BankID() const { return GetBankID(); }
    QString GetBranchID() const;
    QString BranchID() const { return GetBranchID(); }
    QString GetAccountRawType() const;
    QString AccountRawType() const { return GetAccountRawType(); }
    quint8 GetAccountType() const;
    quint8 AccountType() const { return GetAccountType(); }
    QString GetIntuBID() const;
    QString IntuBID() const { return GetIntuBID(); }
    QString GetFinancialOrganization() const;
    QString FinancialOrganization() const { return GetFinancialOrganization(); }
    QString GetFinancialOrganizationID() const;
    QString FinancialOrganizationID() const { return GetFinancialOrganizationID(); }
    double GetAccountBalance() const;
    double AccountBalance() const { return GetAccountBalance(); }
    QString GetParentAccountType() const;
    QString ParentAccountType() const { return GetParentAccountType(); }
    QString GetParentAccountName() const;
    QString ParentAccountName() const { return GetParentAccountName(); }
    QString GetParentAccountID() const;
    QString ParentAccountID() const { return GetParentAccountID(); }
    // The linked account (not owned); nullptr for none.
    TParsedAccount *GetAccount() const { return FAccount; }
    TParsedAccount *Account() const { return FAccount; }

    // FCurrency when set, else the account's currency. SetCurrency cleans.
    QString GetCurrency() const;
    QString Currency() const { return GetCurrency(); }
    void SetCurrency(const QString &value);
    // The row's balance value.
    double GetBalance() const { return FBalance; }
    double Balance() const { return FBalance; }
    void SetBalance(double value);

    QString Entry() const { return ReadRare().FEntry; }
    void SetEntry(const QString &value);
    bool IsAdjustment() const { return ReadRare().FIsAdjustment; }
    void SetIsAdjustment(bool value);
    bool Billable() const { return ReadRare().FBillable; }
    void SetBillable(bool value);
    QString Address() const { return ReadRare().FAddress; }
    void SetAddress(const QString &value);
    QString Address2() const { return ReadRare().FAddress2; }
    void SetAddress2(const QString &value);
    QString Cleared() const { return ReadRare().FCleared; }
    void SetCleared(const QString &value);
    QString Reimbursed() const { return ReadRare().FReimbursed; }
    void SetReimbursed(const QString &value);

    // --- investment fields ---
    QString InvestmentAction() const { return ReadRare().FInvestmentAction; }
    void SetInvestmentAction(const QString &value);
    // Stored as given; does NOT mark the transaction touched.
    QString RawInvestmentAction() const { return ReadRare().FRawInvestmentAction; }
    void SetRawInvestmentAction(const QString &value);
    QString SecurityName() const { return ReadRare().FSecurityName; }
    void SetSecurityName(const QString &value);
    QString SecurityID() const { return ReadRare().FSecurityID; }
    void SetSecurityID(const QString &value);
    QString Ticker() const { return ReadRare().FTicker; }
    void SetTicker(const QString &value);
    QString SecurityType() const { return ReadRare().FSecurityType; }
    void SetSecurityType(const QString &value);
    // FPrice when not 0, else derived from amount, commission and quantity (4 decimals).
    double GetPrice() const;
    double Price() const { return GetPrice(); }
    void SetPrice(double value);
    double Quantity() const { return ReadRare().FQuantity; }
    void SetQuantity(double value);
    double Commission() const { return ReadRare().FCommission; }
    void SetCommission(double value);
    double AmountTransferred() const { return ReadRare().FAmountTransferred; }
    void SetAmountTransferred(double value);
    double Fees() const { return ReadRare().FFees; }
    void SetFees(double value);
    double Markup() const { return ReadRare().FMarkup; }
    void SetMarkup(double value);

    // --- split parts ---
    // The owned split parts; created empty on first access.
    TParsedTransactionList &GetSplit();
    TParsedTransactionList &Split() { return GetSplit(); }
    // Read-only view: the split parts or nullptr when the list was never created.
    const TParsedTransactionList *SplitList() const { return FSplit.get(); }
    bool SplitPart() const { return FSplitPart; }
    void SetSplitPart(bool value);
    bool SplitParent() const { return FSplitParent; }
    void SetSplitParent(bool value);
    // 0 for a split parent, FSplitAmount for a split part, else Amount.
    double GetSplitAmount() const;
    double SplitAmount() const { return GetSplitAmount(); }
    void SetSplitAmount(double value);
    // SplitAmount for a split part, else Amount.
    double GetOutputAmount() const;
    double OutputAmount() const { return GetOutputAmount(); }
    // Makes T a split part owned by this transaction; its index, or -1 for a null T.
    int AddSplitTransaction(TParsedTransaction *T);
    int AddSplitTransaction(std::unique_ptr<TParsedTransaction> T);
    // SplitAmount / RawCategory of the 0-based part; 0 / empty out of range.
    double GetSplitAmounts(int part);
    QString GetSplitCategory(int part);

    // --- touched flag and flags ---
    bool GetTouched() const { return FTouched; }
    bool isTouched() const { return FTouched; }
    void SetTouched();
    void SetNotTouched();
    bool HasCategory() const { return FHasCategory; }
    bool HasMemo() const { return FHasMemo; }
    bool HasCategoryOrMemo() const { return FHasCategory || FHasMemo; }
    bool HasAmount() const { return FHasAmount; }

    // --- account links ---
    // Links to the first account of ParsedAccounts() labelled exactly anAccountLabel, creating
    // one (with FileName AFileName) when none is; marks touched; returns the account.
    TParsedAccount *AssignAccount(const QString &anAccountLabel, const QString &AFileName);
    // Moves the transaction to A (nothing for a null A, which is returned); marks touched.
    TParsedAccount *SwitchAccount(TParsedAccount *A);

    // --- other operations ---
    // Rearranges payee and memo around generic bank phrases (no clean-up, not touched).
    void EnhanceMemo();
    // -1, 0 or 1: a vote on whether the statement's amount signs are reversed.
    int NeedReverse() const;

    // Security registry operations.
    void RegisterSecurityByName();
    void PopulateSecurityByName();
    void PopulateSecurityById();

private:
    friend class TParsedAccount;
    friend class TParsedTransactionList;

    void Touch() { FTouched = true; }

    // The texts that a statement row may fill but most rows leave null (check number,
    // reference, type), and those that mostly repeat another text while they differ from it:
    // (field, text) pairs in a small array of their own, allocated by the first such text.
    // A field without an entry reads as a null text.
    enum TSideField : quint8 {
        kSideRawMemo,
        kSideRawName,
        kSideMappedPayee,
        kSideReference,
        kSideCheckNum,
        kSideTransType,
    };
    struct TSideText {
        TSideField Field = kSideRawMemo;
        QString Value;
    };
    QString SideText(TSideField field) const;
    // Stores value (a null text removes the entry).
    void SetSideText(TSideField field, const QString &value);
    // The mark of a field that may repeat another text (RawMemo, RawName, MappedPayee).
    bool Follows(TSideField field) const;
    void SetFollows(TSideField field, bool value);
    // Stores the text of such a field: a mark when it equals leader (the same text, null or
    // not alike), else an entry of its own.
    void StoreFollower(TSideField field, const QString &value, const QString &leader);
    // The memo and the payee as leaders: the fields that repeat the old text keep it, and a
    // field whose own text equals the new one becomes a mark again.
    void AssignMemo(const QString &memo);
    void AssignPayee(const QString &payee);

    // The record of a plain statement row: its numbers, links and the texts most rows fill,
    // the small ones packed together; everything else lies in the side texts and the rare
    // fields.
    rtl::TDate FDate = 0;
    rtl::TDate FInitiatedDate = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    double FBalance = 0;
    TParsedAccount *FAccount = nullptr;
    std::unique_ptr<TParsedTransactionList> FSplit;
    std::unique_ptr<TSideText[]> FSide;
    QString FRawDate;
    QString FRawJustCategory;
    QString FMemo;
    QString FPayee;
    int FRow = 0;
    int FTransactionType = 0;
    quint8 FSideCount = 0;
    bool FTouched : 1 = false;
    bool FSplitPart : 1 = false;
    bool FSplitParent : 1 = false;
    bool FHasCategory : 1 = false;
    bool FHasMemo : 1 = false;
    bool FHasAmount : 1 = false;
    bool FLeaving : 1 = false;  // marked by the list that is emptying, while it detaches it
    // Marks of the texts and dates that repeat another field (see the getters).
    bool FRawMemoIsMemo : 1 = false;
    bool FRawNameIsPayee : 1 = false;
    bool FMappedPayeeIsPayee : 1 = false;
    bool FSettleIsDate : 1 = false;
    bool FTradeIsDate : 1 = false;

    // The fields that most statement rows never fill (investment, address, class, option and
    // IIF fields and the like), kept apart so that a row costs only what it uses: allocated
    // by the first write of a value other than the field's starting value, and read as those
    // starting values while there is none.
    struct TRareFields {
        int FId = 0;
        int FCategory = 0;
        int FAlreadyAdded = 0;
        bool FIsAdjustment = false;
        bool FBillable = false;
        rtl::TDate FSettleDate = 0;
        rtl::TDate FTradeDate = 0;
        double FRate = 1.0;
        double FPrice = 0;
        double FQuantity = 0;
        double FCommission = 0;
        double FAmountTransferred = 0;
        double FSplitAmount = 0;
        double FFees = 0;
        double FMarkup = 0;
        QString FRawClass;
        QString FParentClass;
        QString FIIFType;
        QString FRawTag;
        QString FNameType;
        QString FReference2;
        QString FAddress;
        QString FAddress2;
        QString FCleared;
        QString FReimbursed;
        QString FInvestmentAction;
        QString FRawInvestmentAction;
        QString FSecurityName;
        QString FSecurityID;
        QString FTicker;
        QString FSecurityType;
        QString FOptionSellType;
        QString FOptionBuyType;
        QString FEntry;
        QString FInvItem;
        QString FCurrency;
        QString FMappedCategory;
    };
    static const TRareFields kNoRareFields;
    std::unique_ptr<TRareFields> FRare;

    const TRareFields &ReadRare() const { return FRare ? *FRare : kNoRareFields; }
    TRareFields &WriteRare();
    // Stores value in a rare field; a value equal to the starting one allocates nothing.
    template <typename V>
    void StoreRare(V TRareFields::*field, const V &value);
};

// ---------------------------------------------------------------------------------------
// Accounts

// Account type codes.
enum : quint8 {
    ACCOUNT_TYPE_UNKNOWN = 0,
    ACCOUNT_TYPE_CHEQUING = 1,
    ACCOUNT_TYPE_CREDITCARD = 2,
    ACCOUNT_TYPE_CASH = 3,
    ACCOUNT_TYPE_INVESTMENT = 4,
    ACCOUNT_TYPE_ASSET = 5,
    ACCOUNT_TYPE_LIABILITY = 6,
    ACCOUNT_TYPE_CREDITLINE = 7,
    ACCOUNT_TYPE_SAVING = 8,
};

// The label of an account without name, number or raw type.
extern const QString DefaultAccountLabel;  // "Default"

// Called with the account as sender when the account is destroyed.
using TAccountNotifyProc = std::function<void(TParsedAccount *Sender)>;

class TParsedAccount {
public:
    // A new, empty account with FileName AFileName; it joins ParsedAccounts() at the end.
    explicit TParsedAccount(const QString &AFileName = QString());
    // Unlinks the transactions still linked to it (they are not freed), leaves
    // ParsedAccounts() and calls the notifiers.
    virtual ~TParsedAccount();

    TParsedAccount(const TParsedAccount &) = delete;
    TParsedAccount &operator=(const TParsedAccount &) = delete;

    // --- properties (written directly) ---
    QString AccountID() const { return FAccountID; }
    void SetAccountID(const QString &value) { FAccountID = value; }
    QString SubAccountID() const { return FSubAccountID; }
    void SetSubAccountID(const QString &value) { FSubAccountID = value; }
    QString BankID() const { return FBankID; }
    void SetBankID(const QString &value) { FBankID = value; }
    QString BranchID() const { return FBranchID; }
    void SetBranchID(const QString &value) { FBranchID = value; }
    QString AccountName() const { return FAccountName; }
    void SetAccountName(const QString &value) { FAccountName = value; }
    QString AccountRawType() const { return FAccountRawType; }
    void SetAccountRawType(const QString &value) { FAccountRawType = value; }
    quint8 AccountType() const { return FAccountType; }
    void SetAccountType(quint8 value) { FAccountType = value; }
    QString Currency() const { return FCurrency; }
    void SetCurrency(const QString &value) { FCurrency = value; }
    QString RawBalance() const { return FRawBalance; }
    void SetRawBalance(const QString &value) { FRawBalance = value; }
    double Balance() const { return FBalance; }
    void SetBalance(double value) { FBalance = value; }
    // The account's transactions in the order they were added (not owned).
    const TParsedTransactionRefList &Transactions() const { return FTransactions; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    QString IntuBID() const { return FIntuBID; }
    void SetIntuBID(const QString &value) { FIntuBID = value; }
    QString FinancialOrganization() const { return FFinancialOrganization; }
    void SetFinancialOrganization(const QString &value) { FFinancialOrganization = value; }
    QString FinancialOrganizationID() const { return FFinancialOrganizationID; }
    void SetFinancialOrganizationID(const QString &value) { FFinancialOrganizationID = value; }
    rtl::TDate GetMinDate() const { return FMinDate; }
    rtl::TDate MinDate() const { return FMinDate; }
    rtl::TDate GetMaxDate() const { return FMaxDate; }
    rtl::TDate MaxDate() const { return FMaxDate; }
    QString TargetAccountRawType() const { return FTargetAccountRawType; }
    void SetTargetAccountRawType(const QString &value) { FTargetAccountRawType = value; }
    QString TargetAccountID() const { return FTargetAccountID; }
    void SetTargetAccountID(const QString &value) { FTargetAccountID = value; }
    QString TargetAccountName() const { return FTargetAccountName; }
    void SetTargetAccountName(const QString &value) { FTargetAccountName = value; }
    // "A" + accounts in the list at creation + "-" + millisecond tick count.
    QString ListID() const { return FListID; }
    TParsedAccount *ParentAccount() const { return FParentAccount; }
    int OrderID() const { return FOrderID; }
    void SetOrderID(int value) { FOrderID = value; }

    // --- transactions and the date range ---
    // Appends T (once), links it to this account and widens the date range. A transaction
    // linked to another account leaves that account's list first: a transaction is listed by
    // the account it is linked to, and by no other.
    void AddTransaction(TParsedTransaction *T);
    // Removes T from the list (the link of T stays); refreshes the date range when
    // transactions remain.
    void RemoveTransaction(TParsedTransaction *T);
    // Removes every transaction of the set from the list at once and unlinks them; the date
    // range is refreshed once. Emptying a large list goes through here to stay linear.
    void DetachTransactions(const std::unordered_set<const TParsedTransaction *> &items);
    // Same, for a list that destroys the items in its own order: lastToGo is the item it
    // destroys last. When the account's list becomes empty, the date range is left as
    // removing the items one by one would leave it (the range of lastToGo alone, once at
    // least two were listed).
    void DetachTransactions(const std::unordered_set<const TParsedTransaction *> &items,
                            const TParsedTransaction *lastToGo);
    // Same, for the transactions that an emptying list has marked as leaving.
    void DetachLeavingTransactions(const TParsedTransaction *lastToGo);
    void RefreshMinMaxDate();
    void UpdateMinMaxDateForTransaction(const TParsedTransaction *T);
    bool HasTransactions() const { return !FTransactions.empty(); }

    // --- labels and identifiers ---
    QString AccountLabel() const;
    // "Name:Id", else Id, else Name, else RawType, else DefaultAccountLabel.
    static QString GetAccountLabel(const QString &AName, const QString &AId, const QString &ARawType);
    // AccountID combined with SubAccountID.
    QString GetAccountID() const;
    QString QBJAccountName() const;

    // --- final values for the output (user's override, else the account's own) ---
    QString FinalAccountName() const;
    QString FinalAccountID() const;
    QString FinalAccountRawType() const;
    quint8 FinalAccountType() const;

    // Type code from a text (word search) and text of a code.
    static quint8 GetAccountType(const QString &s);
    static QString GetAccountRawType(quint8 a);

    // Writes running balances into the transactions.
    void ApplyBalance(bool FromBeginning, bool Backwards);
    // PopulateSecurityById for every transaction (when the registry exists).
    void PopulateSecurities();
    // Finds (or creates) the account labelled anAccountLabel and makes it the parent.
    TParsedAccount *AssignParentAccount(const QString &anAccountLabel, const QString &AFileName);
    void AddViewNotify(TAccountNotifyProc NotifyProc);

private:
    friend class TParsedTransaction;

    // DetachTransactions for the transactions that `leaves` picks.
    template <typename Leaves>
    void DetachWhere(Leaves leaves, const TParsedTransaction *lastToGo);

    // The date range that RefreshMinMaxDate would compute, kept up to date so that removing
    // the last transaction (a row that gave no transaction) does not walk the whole list:
    // FRangeBefore[i] is the range over the transactions before index i, FRangeAll the range
    // over all of them. Invalid after a date change inside the list; rebuilt by the next
    // full walk.
    using TDateRange = std::pair<rtl::TDate, rtl::TDate>;
    static void WidenRange(TDateRange &range, rtl::TDate d);
    void DateChanged(const TParsedTransaction *T);
    void ApplyRange(const TDateRange &range);
    std::vector<TDateRange> FRangeBefore;
    TDateRange FRangeAll{0, 0};
    bool FRangeValid = true;

    rtl::TDate FMinDate = 0;
    rtl::TDate FMaxDate = 0;
    QString FAccountName;
    QString FBankID;
    QString FBranchID;
    QString FAccountID;
    QString FSubAccountID;
    QString FAccountRawType;
    quint8 FAccountType = 0;
    QString FCurrency;
    QString FRawBalance;
    double FBalance = 0;
    TParsedTransactionRefList FTransactions;
    QString FFileName;
    QString FIntuBID;
    QString FFinancialOrganization;
    QString FFinancialOrganizationID;
    QString FTargetAccountName;
    QString FTargetAccountID;
    QString FTargetAccountRawType;
    std::vector<TAccountNotifyProc> FNotifiers;
    QString FListID;
    int FOrderID = 0;
    TParsedAccount *FParentAccount = nullptr;
};

using TParsedAccountList = std::vector<TParsedAccount *>;

// The process-wide list of all accounts, in order of creation (not owning: accounts
// add and remove themselves). Created by ModelStartup() (or on first use).
const TParsedAccountList &ParsedAccounts();

// Start-up and shut-down of the model's process-wide state.
// ModelStartup: creates the empty account list (when it does not exist yet).
// ModelShutdown: releases the security registry, destroys every account from the last to the
// first, then releases the account list. Safe to call more than once.
void ModelStartup();
void ModelShutdown();

// ---------------------------------------------------------------------------------------
// Securities

class TSecurity {
public:
    TSecurity() = default;
    QString ID;      // 1-based position in the registry for securities registered by name;
                     // the identifier for those registered by identifier
    QString TypeID;  // "INTERNAL" for securities registered by name
    QString Name;
    QString Ticker;
};

// The process-wide registry: (key, security) pairs in order of registration; owns its
// entries; keys compared without regard to case, each key once.
class TSecurityRegistry {
public:
    int Count() const { return int(FItems.size()); }
    // Key and entry at the 0-based index (empty / nullptr out of range).
    QString Key(int i) const;
    TSecurity *Item(int i) const;
    // 0-based index of the key (case-insensitive), -1 when absent.
    int IndexOf(const QString &key) const;
    TSecurity *Find(const QString &key) const;
    // Appends (key, S) and takes ownership; returns the 0-based index.
    int Add(const QString &key, std::unique_ptr<TSecurity> S);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TSecurity>>> FItems;
};

// The registry, created empty on first call.
TSecurityRegistry &Securities();
// True once the registry exists (the Populate operations do nothing before).
bool SecuritiesExist();
// Releases the registry with its entries (done by ModelShutdown).
void ReleaseSecurities();

// The registry key of a security name: upper-cased (a to z), trimmed.
QString SecurityNameKey(const QString &name);

// Registers by identifier: key = type upper-cased (empty type: "INTERNAL") + ":" + identifier;
// a new entry's ID is the identifier.
void RegisterSecurityLookup(const QString &AId, const QString &AIdType, const QString &AName, const QString &ATicker);
// Registers by name.
void RegisterSecurityLookup(const QString &AName, const QString &ATicker, const QString &AIdType);

// ---------------------------------------------------------------------------------------
// Categories of an imported category list

class TParsedCategory {
public:
    TParsedCategory() = default;

    int Row() const { return FRow; }
    void SetRow(int value) { FRow = value; }
    QString Name() const { return FName; }
    void SetName(const QString &value) { FName = value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &value) { FDescription = value; }
    // "E" expense, "I" income.
    QString CategoryType() const { return FCategoryType; }
    void SetCategoryType(const QString &value) { FCategoryType = value; }
    double Budget() const { return FBudget; }
    void SetBudget(double value) { FBudget = value; }
    bool Tax() const { return FTax; }
    void SetTax(bool value) { FTax = value; }
    QString TaxSchedule() const { return FTaxSchedue; }
    void SetTaxSchedule(const QString &value) { FTaxSchedue = value; }

private:
    QString FName;
    QString FDescription;
    QString FCategoryType = QStringLiteral("E");
    bool FTax = false;
    double FBudget = 0;
    QString FTaxSchedule;  // not used
    QString FTaxSchedue;
    int FRow = 0;
};

// ---------------------------------------------------------------------------------------
// Callbacks of the statement readers (none of them is owned by a reader)

using TImportItemCallback = std::function<void(TParsedTransaction *T)>;
using TImportCategoryItemCallback = std::function<void(TParsedCategory *C)>;
using TImportMemorizedItemCallback = std::function<void(TParsedTransaction *C)>;
// loadmode 0 at the start (progress 0), 1 during the read (false stops it), 2 at the end.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
using TImportResetCallback = std::function<void()>;

// One line of a QIF statement, split by the reader.
struct TagValue {
    QString Tag;
    QString SubTag;
    QString Value;
    QString FullValue;
};
