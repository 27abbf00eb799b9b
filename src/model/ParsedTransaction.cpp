#include "model/ParsedTransaction.h"

#include <QHash>

#include <unordered_map>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/MatchHelper.h"
#include "model/ParserCommons.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

const QString DefaultAccountLabel = QStringLiteral("Default");

// =======================================================================================
// Process-wide state

namespace {

std::unique_ptr<TParsedAccountList> g_accounts;
std::unique_ptr<TSecurityRegistry> g_securities;

TParsedAccountList &AccountsList()
{
    if (!g_accounts)
        g_accounts = std::make_unique<TParsedAccountList>();
    return *g_accounts;
}

const QString kInternal = QStringLiteral("INTERNAL");

} // namespace

const TParsedAccountList &ParsedAccounts()
{
    return AccountsList();
}

void ModelStartup()
{
    AccountsList();
}

void ModelShutdown()
{
    ReleaseSecurities();
    if (!g_accounts)
        return;
    // Each account removes itself from the list in its destructor.
    while (!g_accounts->empty()) {
        TParsedAccount *last = g_accounts->back();
        delete last;
        if (!g_accounts->empty() && g_accounts->back() == last)
            g_accounts->pop_back();  // never loop on an entry that failed to leave
    }
    g_accounts.reset();
}

// =======================================================================================
// TParsedTransactionList

TParsedTransactionList::~TParsedTransactionList()
{
    Clear();
}

TParsedTransactionList::TParsedTransactionList(TParsedTransactionList &&other) noexcept
    : FItems(std::move(other.FItems))
{
    other.FItems.clear();
}

TParsedTransactionList &TParsedTransactionList::operator=(TParsedTransactionList &&other) noexcept
{
    if (this != &other) {
        Clear();
        FItems = std::move(other.FItems);
        other.FItems.clear();
    }
    return *this;
}

int TParsedTransactionList::Add(std::unique_ptr<TParsedTransaction> T)
{
    if (!T)
        return -1;
    FItems.push_back(std::move(T));
    return int(FItems.size()) - 1;
}

int TParsedTransactionList::Add(TParsedTransaction *T)
{
    return Add(std::unique_ptr<TParsedTransaction>(T));
}

TParsedTransaction *TParsedTransactionList::Items(int i) const
{
    if (i < 0 || i >= int(FItems.size()))
        return nullptr;
    return FItems[size_t(i)].get();
}

int TParsedTransactionList::IndexOf(const TParsedTransaction *T) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == T)
            return int(i);
    return -1;
}

void TParsedTransactionList::Clear()
{
    // Take the items out first, so that the list is consistent while they are destroyed.
    std::vector<std::unique_ptr<TParsedTransaction>> items = std::move(FItems);
    FItems.clear();
    // Unlink them from their accounts in one pass per account: removing them one by one
    // would cost a search and a date-range refresh per transaction. Each item is marked as
    // leaving; each account then drops its marked transactions in one walk.
    std::unordered_map<TParsedAccount *, const TParsedTransaction *> lastByAccount;  // the one destroyed last
    TParsedAccount *previous = nullptr;
    const TParsedTransaction **previousLast = nullptr;
    for (const auto &item : items)
        if (item && item->Account()) {
            item->FLeaving = true;
            if (item->Account() != previous) {
                previous = item->Account();
                previousLast = &lastByAccount[previous];
            }
            *previousLast = item.get();
        }
    for (const auto &[account, last] : lastByAccount)
        account->DetachLeavingTransactions(last);
    for (auto &item : items)
        item.reset();
}

void TParsedTransactionList::Delete(int i)
{
    std::unique_ptr<TParsedTransaction> item = Extract(i);
    item.reset();
}

std::unique_ptr<TParsedTransaction> TParsedTransactionList::Extract(int i)
{
    if (i < 0 || i >= int(FItems.size()))
        return nullptr;
    std::unique_ptr<TParsedTransaction> item = std::move(FItems[size_t(i)]);
    FItems.erase(FItems.begin() + i);
    return item;
}

int TParsedTransactionList::DeleteFrom(int from, const std::function<bool(const TParsedTransaction &)> &drop)
{
    const size_t n = FItems.size();
    size_t kept = size_t(qMax(0, from));
    for (size_t i = kept; i < n; ++i) {
        if (drop(*FItems[i])) {
            FItems[i].reset();
            continue;
        }
        if (kept != i)
            FItems[kept] = std::move(FItems[i]);
        ++kept;
    }
    const int dropped = int(n - qMin(n, kept));
    if (kept < n)
        FItems.resize(kept);
    return dropped;
}

void TParsedTransactionList::Sort(const TParsedTransactionComparer &Comparer)
{
    if (!Comparer)
        return;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&Comparer](const std::unique_ptr<TParsedTransaction> &a, const std::unique_ptr<TParsedTransaction> &b) {
                         return Comparer(a.get(), b.get()) < 0;
                     });
}

TParsedTransactionRefList TParsedTransactionList::ToRefList() const
{
    TParsedTransactionRefList result;
    result.reserve(FItems.size());
    for (const auto &item : FItems)
        result.push_back(item.get());
    return result;
}

void SortParsedTransactions(TParsedTransactionRefList &list, const TParsedTransactionComparer &Comparer)
{
    if (!Comparer)
        return;
    std::stable_sort(list.begin(), list.end(), [&Comparer](const TParsedTransaction *a, const TParsedTransaction *b) {
        return Comparer(a, b) < 0;
    });
}

namespace {

// What the order by account reads of one transaction.
struct TAccountSortKey {
    const TParsedAccount *account = nullptr;
    int orderId = 0;
    QString name;
    rtl::TDate date = 0;
    int row = 0;

    explicit TAccountSortKey(const TParsedTransaction *T)
    {
        if (!T)
            return;
        account = T->Account();
        orderId = T->AccountOrderId();
        if (account)
            name = T->AccountName();
        date = T->Date();
        row = T->Row();
    }
};

// CompareParsedTransactionsByAccount on the keys. One account has one name: two transactions
// of the same account need no comparison of names.
int CompareAccountSortKeys(const TAccountSortKey &l, const TAccountSortKey &r)
{
    if (!l.account && !r.account)
        return 0;
    if (!l.account)
        return -1;
    if (!r.account)
        return 1;
    // Only the sign counts; compare instead of subtracting so that no value overflows.
    if (l.orderId != r.orderId)
        return l.orderId < r.orderId ? -1 : 1;
    if (l.account == r.account || l.name == r.name) {
        if (l.date == r.date)
            return l.row == r.row ? 0 : (l.row < r.row ? -1 : 1);
        return l.date < r.date ? -1 : 1;
    }
    // QString::compare is an ordinal comparison of UTF-16 code units.
    return QString::compare(l.name, r.name, Qt::CaseSensitive) < 0 ? -1 : 1;
}

// The positions of the items in their order by account (a stable sort of the keys).
template <typename Items, typename Get>
std::vector<size_t> OrderByAccount(const Items &items, Get get)
{
    std::vector<TAccountSortKey> keys;
    keys.reserve(items.size());
    for (const auto &item : items)
        keys.emplace_back(get(item));
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return CompareAccountSortKeys(keys[a], keys[b]) < 0; });
    return order;
}

// Puts items[order[i]] at position i.
template <typename Items>
void ApplyOrder(Items &items, const std::vector<size_t> &order)
{
    Items sorted;
    sorted.reserve(items.size());
    for (size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

// The rank of each transaction's account in the order by account: 0 for none, then 1, 2, ...
// by OrderID and name; accounts alike in both share a rank, as the order merges them.
class TAccountRanks {
public:
    template <typename Items, typename Get>
    TAccountRanks(const Items &items, Get get)
    {
        std::vector<const TParsedAccount *> accounts;
        for (const auto &item : items) {
            const TParsedAccount *A = get(item)->Account();
            if (A && A != FLast && !FRanks.contains(A)) {
                FRanks.insert(A, 0);
                accounts.push_back(A);
            }
            FLast = A;
        }
        std::sort(accounts.begin(), accounts.end(), [](const TParsedAccount *l, const TParsedAccount *r) {
            if (l->OrderID() != r->OrderID())
                return l->OrderID() < r->OrderID();
            return QString::compare(l->AccountName(), r->AccountName(), Qt::CaseSensitive) < 0;
        });
        quint32 rank = 0;
        for (size_t i = 0; i < accounts.size(); ++i) {
            const TParsedAccount *A = accounts[i];
            if (i == 0 || A->OrderID() != accounts[i - 1]->OrderID()
                || A->AccountName() != accounts[i - 1]->AccountName())
                ++rank;
            FRanks[A] = rank;
        }
        FCount = rank + 1;
        FLast = nullptr;
    }

    // The number of ranks, 0 included.
    quint32 Count() const { return FCount; }

    quint32 Of(const TParsedAccount *A)
    {
        if (!A)
            return 0;
        if (A != FLast) {
            FLast = A;
            FLastRank = FRanks.value(A);
        }
        return FLastRank;
    }

private:
    QHash<const TParsedAccount *, quint32> FRanks;
    const TParsedAccount *FLast = nullptr;
    quint32 FLastRank = 0;
    quint32 FCount = 1;
};

// What the order reads of a transaction within its account's rank.
struct TDatedPosition {
    // The date while the keys are sorted; the item itself once they are, as the items are
    // put in their places.
    union {
        rtl::TDate date;
        TParsedTransaction *item;
    };
    int row;
    quint32 index;
};

// Takes the transaction out of an item of an owning or a plain list, and puts one in.
TParsedTransaction *TakeItem(std::unique_ptr<TParsedTransaction> &item) { return item.release(); }
TParsedTransaction *TakeItem(TParsedTransaction *item) { return item; }
void PutItem(std::unique_ptr<TParsedTransaction> &item, TParsedTransaction *T) { item.reset(T); }
void PutItem(TParsedTransaction *&item, TParsedTransaction *T) { item = T; }

// The earliest and the latest date of each rank's transactions, gathered as they are read.
struct TDateSpans {
    explicit TDateSpans(size_t rankCount) : low(rankCount, HUGE_VAL), high(rankCount, -HUGE_VAL) {}
    void Add(quint32 rank, rtl::TDate date)
    {
        low[rank] = std::min(low[rank], date);
        high[rank] = std::max(high[rank], date);
    }

    std::vector<rtl::TDate> low;
    std::vector<rtl::TDate> high;
};

bool DatedPositionBefore(const TDatedPosition &l, const TDatedPosition &r)
{
    if (l.date != r.date)
        return l.date < r.date;
    if (l.row != r.row)
        return l.row < r.row;
    return l.index < r.index;
}

// The whole day of a date (its floor) as an integer; false for a date beyond 2^50 days
// either way or not a number.
inline bool WholeDay(rtl::TDate date, qint64 &day)
{
    constexpr double kLimit = 1125899906842624.0;  // 2^50
    if (!(date > -kLimit && date < kLimit))
        return false;
    day = qint64(date);
    day -= qint64(double(day) > date);
    return true;
}

// The keys of `items` in their order (rank, date, row, position) by a counting sort on the
// whole day of each date, for when the days of every rank lie within a span not much wider
// than the list is long (statements cover weeks or years, each day many times over): one
// bucket for the transactions without account (they keep their order), then one for each
// day of each rank from its first day to its last. The buckets hold their keys in the
// list's order; a bucket whose dates and rows are not already rising (fractions of a day,
// rows out of order) is sorted on its own. `spans` holds the dates of each rank. False, with
// `keys` left as they are, when the days span too much room or are not finite.
template <typename Items, typename Get>
bool KeysByDay(const Items &items, Get get, TAccountRanks &ranks, const TDateSpans &spans,
               std::vector<TDatedPosition> &keys)
{
    const size_t n = items.size();
    const size_t rankCount = ranks.Count();
    // The whole days of the first and last dates: the floor keeps the dates' order.
    std::vector<qint64> firstDay(rankCount, 0);
    std::vector<qint64> lastDay(rankCount, -1);
    for (size_t r = 1; r < rankCount; ++r)
        if (spans.low[r] <= spans.high[r]
            && (!WholeDay(spans.low[r], firstDay[r]) || !WholeDay(spans.high[r], lastDay[r])))
            return false;
    // Bucket 0 holds the transactions without account; rank r's days follow from base[r].
    const qint64 room = qint64(2 * n + 4096);
    std::vector<size_t> base(rankCount, 0);
    qint64 buckets = 1;
    for (size_t r = 1; r < rankCount; ++r) {
        base[r] = size_t(buckets);
        if (lastDay[r] < firstDay[r])
            continue;  // a rank without transactions
        buckets += lastDay[r] - firstDay[r] + 1;
        if (buckets > room)
            return false;
    }
    auto bucketOf = [&](const TParsedTransaction *T, quint32 rank) {
        if (rank == 0)
            return size_t(0);
        qint64 day = 0;
        WholeDay(T->Date(), day);
        return base[rank] + size_t(day - firstDay[rank]);
    };
    // ends[b + 1] counts bucket b, then becomes where it starts; placing a key moves it on,
    // to where the next bucket starts.
    std::vector<quint32> ends(size_t(buckets) + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const TParsedTransaction *T = get(items[i]);
        ++ends[bucketOf(T, ranks.Of(T->Account())) + 1];
    }
    for (size_t b = 1; b < ends.size(); ++b)
        ends[b] += ends[b - 1];
    for (size_t i = 0; i < n; ++i) {
        const TParsedTransaction *T = get(items[i]);
        const quint32 rank = ranks.Of(T->Account());
        keys[ends[bucketOf(T, rank)]++] = TDatedPosition{rank == 0 ? 0 : T->Date(), rank == 0 ? 0 : T->Row(), quint32(i)};
    }
    // ends[b] is now where bucket b ends; bucket 0 (no account) keeps the list's order.
    for (size_t b = 1; b + 1 < ends.size(); ++b) {
        const auto first = keys.begin() + std::ptrdiff_t(ends[b - 1]);
        const auto last = keys.begin() + std::ptrdiff_t(ends[b]);
        if (!std::is_sorted(first, last, DatedPositionBefore))
            std::sort(first, last, DatedPositionBefore);
    }
    return true;
}

// Stable sort by account of `items` (owning or not), the order of CompareAccountSortKeys:
// the transactions grouped by their account's rank (those without account kept as they
// stand), each group sorted by date, row and position. A list already in that order, the
// usual case, is found so in one pass and left alone. The keys are 16 bytes a transaction,
// and the items are put in their places through them. A date that is not a number defeats the comparison's
// order; the list is then sorted as the comparison alone orders it.
template <typename Items, typename Get>
void SortItemsByAccount(Items &items, Get get)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    TAccountRanks ranks(items, get);
    TDateSpans spans(ranks.Count());
    bool sorted = true;
    quint32 lastRank = 0;
    rtl::TDate lastDate = 0;
    int lastRow = 0;
    for (size_t i = 0; i < n; ++i) {
        const TParsedTransaction *T = get(items[i]);
        const quint32 rank = ranks.Of(T->Account());
        if (rank == 0) {
            sorted = sorted && lastRank == 0;
            continue;
        }
        const rtl::TDate date = T->Date();
        if (std::isnan(date)) {
            ApplyOrder(items, OrderByAccount(items, get));
            return;
        }
        spans.Add(rank, date);
        const int row = T->Row();
        if (sorted && i > 0 && rank == lastRank)
            sorted = lastDate < date || (lastDate == date && lastRow <= row);
        else if (sorted && i > 0)
            sorted = lastRank < rank;
        lastRank = rank;
        lastDate = date;
        lastRow = row;
    }
    if (sorted)
        return;

    std::vector<TDatedPosition> keys(n);
    if (!KeysByDay(items, get, ranks, spans, keys)) {
        // Where each rank's group starts.
        std::vector<size_t> start(size_t(ranks.Count()) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            ++start[ranks.Of(get(items[i])->Account()) + 1];
        for (size_t r = 1; r < start.size(); ++r)
            start[r] += start[r - 1];
        {
            std::vector<size_t> next(start.begin(), start.end() - 1);
            for (size_t i = 0; i < n; ++i) {
                const TParsedTransaction *T = get(items[i]);
                const quint32 rank = ranks.Of(T->Account());
                keys[next[rank]++] = TDatedPosition{rank == 0 ? 0 : T->Date(), rank == 0 ? 0 : T->Row(), quint32(i)};
            }
        }
        for (size_t r = 1; r + 1 < start.size(); ++r)
            std::sort(keys.begin() + std::ptrdiff_t(start[r]), keys.begin() + std::ptrdiff_t(start[r + 1]),
                      DatedPositionBefore);
    }

    // The item at keys[i].index goes to position i: the items are taken out in their new
    // order into the keys (the places to read from asked for some keys ahead, as they lie
    // anywhere in the list), then put back in that order.
    constexpr size_t kAskAhead = 16;
    for (size_t i = 0; i < n; ++i) {
#if defined(__GNUC__)
        if (i + kAskAhead < n)
            __builtin_prefetch(&items[keys[i + kAskAhead].index]);
#endif
        keys[i].item = TakeItem(items[keys[i].index]);
    }
    for (size_t i = 0; i < n; ++i)
        PutItem(items[i], keys[i].item);
}

} // namespace

void TParsedTransactionList::SortByAccount()
{
    SortItemsByAccount(FItems, [](const auto &item) { return item.get(); });
}

void SortParsedTransactionsByAccount(TParsedTransactionRefList &list)
{
    SortItemsByAccount(list, [](TParsedTransaction *T) { return T; });
}

int CompareParsedTransactionsByAccount(const TParsedTransaction *Left, const TParsedTransaction *Right)
{
    return CompareAccountSortKeys(TAccountSortKey(Left), TAccountSortKey(Right));
}

TParsedTransactionComparer ParsedTransactionByAccount()
{
    return &CompareParsedTransactionsByAccount;
}

// =======================================================================================
// TParsedTransaction

const TParsedTransaction::TRareFields TParsedTransaction::kNoRareFields{};

namespace {

// Whether a value equals a rare field's starting value, so that storing it may allocate
// nothing: a null text (an empty but not null one is stored), the same bits of a number (a
// negative zero is stored, since it is written differently).
bool IsStartingValue(const QString &value, const QString &start) { return value.isNull() && start.isNull(); }
bool IsStartingValue(double value, double start) { return std::memcmp(&value, &start, sizeof value) == 0; }
bool IsStartingValue(int value, int start) { return value == start; }
bool IsStartingValue(bool value, bool start) { return value == start; }

// Whether reading one text in the place of the other gives the same value: the same
// characters, and both null or neither.
bool SameText(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

// Whether one date may stand for the other: the same bits (a negative zero is its own value).
bool SameDate(rtl::TDate a, rtl::TDate b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

QString TParsedTransaction::SideText(TSideField field) const
{
    for (quint8 i = 0; i < FSideCount; ++i)
        if (FSide[i].Field == field)
            return FSide[i].Value;
    return QString();
}

void TParsedTransaction::SetSideText(TSideField field, const QString &value)
{
    quint8 i = 0;
    while (i < FSideCount && FSide[i].Field != field)
        ++i;
    if (i < FSideCount) {
        if (!value.isNull()) {
            FSide[i].Value = value;
            return;
        }
        // Remove the entry; the array keeps its place for the next one.
        for (; i + 1 < FSideCount; ++i)
            std::swap(FSide[i], FSide[i + 1]);
        FSide[i].Value = QString();
        if (--FSideCount == 0)
            FSide.reset();
        return;
    }
    if (value.isNull())
        return;
    auto grown = std::make_unique<TSideText[]>(size_t(FSideCount) + 1);
    for (quint8 k = 0; k < FSideCount; ++k)
        grown[k] = std::move(FSide[k]);
    grown[FSideCount] = TSideText{field, value};
    FSide = std::move(grown);
    ++FSideCount;
}

bool TParsedTransaction::Follows(TSideField field) const
{
    switch (field) {
    case kSideRawMemo: return FRawMemoIsMemo;
    case kSideRawName: return FRawNameIsPayee;
    case kSideMappedPayee: return FMappedPayeeIsPayee;
    default: return false;
    }
}

void TParsedTransaction::SetFollows(TSideField field, bool value)
{
    switch (field) {
    case kSideRawMemo: FRawMemoIsMemo = value; break;
    case kSideRawName: FRawNameIsPayee = value; break;
    case kSideMappedPayee: FMappedPayeeIsPayee = value; break;
    default: break;
    }
}

void TParsedTransaction::StoreFollower(TSideField field, const QString &value, const QString &leader)
{
    const bool follows = SameText(value, leader);
    SetSideText(field, follows ? QString() : value);
    SetFollows(field, follows);
}

void TParsedTransaction::AssignMemo(const QString &memo)
{
    if (SameText(memo, FMemo)) {
        FMemo = memo;
        return;
    }
    const QString old = FMemo;
    FMemo = memo;
    StoreFollower(kSideRawMemo, Follows(kSideRawMemo) ? old : SideText(kSideRawMemo), FMemo);
}

void TParsedTransaction::AssignPayee(const QString &payee)
{
    if (SameText(payee, FPayee)) {
        FPayee = payee;
        return;
    }
    const QString old = FPayee;
    FPayee = payee;
    StoreFollower(kSideRawName, Follows(kSideRawName) ? old : SideText(kSideRawName), FPayee);
    StoreFollower(kSideMappedPayee, Follows(kSideMappedPayee) ? old : SideText(kSideMappedPayee), FPayee);
}

TParsedTransaction::TRareFields &TParsedTransaction::WriteRare()
{
    if (!FRare)
        FRare = std::make_unique<TRareFields>();
    return *FRare;
}

template <typename V>
void TParsedTransaction::StoreRare(V TRareFields::*field, const V &value)
{
    if (!FRare && IsStartingValue(value, kNoRareFields.*field))
        return;
    WriteRare().*field = value;
}

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount *anAccount)
{
    // AddTransaction sets the link; linking first would make it search the account's list
    // for a transaction that cannot be there yet.
    if (anAccount)
        anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(const QString &anAccountLabel, const QString &AFileName)
{
    AssignAccount(anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction()
{
    FSplit.reset();
    if (FAccount) {
        TParsedAccount *account = FAccount;
        FAccount = nullptr;
        account->RemoveTransaction(this);
    }
}

void TParsedTransaction::DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T)
{
    if (!T)
        return;
    // Leave the account's list so that it never names a destroyed transaction.
    if (T->FAccount) {
        TParsedAccount *account = T->FAccount;
        T->FAccount = nullptr;
        account->RemoveTransaction(T.get());
    }
    T.reset();
}

// --- plain setters ---

void TParsedTransaction::SetRow(int value) { FRow = value; Touch(); }
void TParsedTransaction::SetId(int value) { StoreRare(&TRareFields::FId, value); Touch(); }
void TParsedTransaction::SetRawDate(const QString &value) { FRawDate = value; Touch(); }

void TParsedTransaction::SetDate(rtl::TDate value)
{
    // A settlement or trade date that repeated the date keeps its value.
    if (FSettleIsDate && !SameDate(value, FDate)) {
        StoreRare(&TRareFields::FSettleDate, FDate);
        FSettleIsDate = false;
    }
    if (FTradeIsDate && !SameDate(value, FDate)) {
        StoreRare(&TRareFields::FTradeDate, FDate);
        FTradeIsDate = false;
    }
    FDate = value;
    if (FInitiatedDate == 0)
        FInitiatedDate = value;
    if (FAccount) {
        FAccount->DateChanged(this);
        FAccount->UpdateMinMaxDateForTransaction(this);
    }
    Touch();
}

void TParsedTransaction::SetSettleDate(rtl::TDate value)
{
    FSettleIsDate = SameDate(value, FDate);
    if (!FSettleIsDate)
        StoreRare(&TRareFields::FSettleDate, value);
    Touch();
}

void TParsedTransaction::SetTradeDate(rtl::TDate value)
{
    FTradeIsDate = SameDate(value, FDate);
    if (!FTradeIsDate)
        StoreRare(&TRareFields::FTradeDate, value);
    Touch();
}
void TParsedTransaction::SetInitiatedDate(rtl::TDate value) { FInitiatedDate = value; Touch(); }
void TParsedTransaction::SetTransactionType(int value) { FTransactionType = value; Touch(); }

void TParsedTransaction::SetAmountIn(double value)
{
    FAmountIn = value;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetAmountOut(double value)
{
    FAmountOut = value;
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetRate(double value) { StoreRare(&TRareFields::FRate, value); Touch(); }

double TParsedTransaction::GetAmount() const
{
    return FAmountIn - FAmountOut;
}

void TParsedTransaction::SetAmount(double value)
{
    FAmountIn = 0;
    FAmountOut = 0;
    if (value > 0)
        FAmountIn = value;
    else
        FAmountOut = -value;
    if (FAmountOut == 0)
        FAmountOut = 0;  // no negative zero from -0.0
    FHasAmount = true;
    Touch();
}

void TParsedTransaction::SetCategory(int value) { StoreRare(&TRareFields::FCategory, value); Touch(); }

QString TParsedTransaction::GetRawCategory() const
{
    const QString tag = rtl::Trim(ReadRare().FRawTag);
    if (tag.isEmpty())
        return FRawJustCategory;
    return FRawJustCategory + QStringLiteral(" /") + tag;
}

void TParsedTransaction::SetRawCategory(const QString &value)
{
    FRawJustCategory = CleanupText(value);
    FHasCategory = true;
    Touch();
}

void TParsedTransaction::SetRawClass(const QString &value) { StoreRare(&TRareFields::FRawClass, value); Touch(); }
void TParsedTransaction::SetParentClass(const QString &value) { StoreRare(&TRareFields::FParentClass, value); Touch(); }
void TParsedTransaction::SetIIFType(const QString &value) { StoreRare(&TRareFields::FIIFType, value); Touch(); }

void TParsedTransaction::SetRawTag(const QString &value)
{
    QString t = CleanupText(value);
    t = rtl::ReplaceAll(t, QStringLiteral(" , "), QStringLiteral(","));
    t = rtl::ReplaceAll(t, QStringLiteral(", "), QStringLiteral(","));
    t = rtl::ReplaceAll(t, QStringLiteral(" ,"), QStringLiteral(","));
    t = rtl::ReplaceAll(t, QStringLiteral(","), QStringLiteral(" /"));
    StoreRare(&TRareFields::FRawTag, t);
    Touch();
}

QString TParsedTransaction::GetClassTag() const
{
    const TRareFields &r = ReadRare();
    return r.FRawClass.isEmpty() ? r.FRawTag : r.FRawClass;
}

QString TParsedTransaction::GetNotes() const
{
    return rtl::Trim(FMemo + QStringLiteral(" ") + ReadRare().FReference2);
}

void TParsedTransaction::SetInvItem(const QString &value) { StoreRare(&TRareFields::FInvItem, value); Touch(); }

QString TParsedTransaction::GetDescription() const
{
    return FPayee.isEmpty() ? FMemo : FPayee;
}

QString TParsedTransaction::GetDescriptionOriginal() const
{
    return GetDescription();
}

QString TParsedTransaction::GetNotesWithoutCategory() const
{
    if (!FPayee.isEmpty() && !FMemo.isEmpty())
        return FPayee + QStringLiteral(": ") + FMemo;
    if (!FPayee.isEmpty())
        return FPayee;
    return FMemo;
}

// --- cleaned texts ---

void TParsedTransaction::SetPayee(const QString &value)
{
    AssignPayee(CleanupText(value));
    SetSideText(kSideMappedPayee, QString());
    FMappedPayeeIsPayee = true;
    Touch();
}

void TParsedTransaction::SetRawName(const QString &value) { StoreFollower(kSideRawName, CleanupText(value), FPayee); Touch(); }
void TParsedTransaction::SetMappedPayee(const QString &value) { StoreFollower(kSideMappedPayee, CleanupText(value), FPayee); Touch(); }
void TParsedTransaction::SetMappedCategory(const QString &value) { StoreRare(&TRareFields::FMappedCategory, value); Touch(); }
void TParsedTransaction::SetNameType(const QString &value) { StoreRare(&TRareFields::FNameType, CleanupText(value)); Touch(); }

void TParsedTransaction::SetMemo(const QString &value)
{
    AssignMemo(CleanupText(value));
    FHasMemo = true;
    Touch();
}

void TParsedTransaction::SetRawMemo(const QString &value) { StoreFollower(kSideRawMemo, CleanupText(value), FMemo); Touch(); }

void TParsedTransaction::SetMemoAndRawMemo(const QString &value)
{
    // Whatever the raw memo was, it is now the memo: it follows it, and keeps no text.
    FMemo = CleanupText(value);
    FHasMemo = true;
    SetSideText(kSideRawMemo, QString());
    FRawMemoIsMemo = true;
    Touch();
}
void TParsedTransaction::SetReference(const QString &value) { SetSideText(kSideReference, CleanupText(value)); Touch(); }
void TParsedTransaction::SetReference2(const QString &value) { StoreRare(&TRareFields::FReference2, CleanupText(value)); Touch(); }
void TParsedTransaction::SetAlreadyAdded(int value) { StoreRare(&TRareFields::FAlreadyAdded, value); Touch(); }
void TParsedTransaction::SetCheckNum(const QString &value) { SetSideText(kSideCheckNum, CleanupText(value)); Touch(); }
void TParsedTransaction::SetTransType(const QString &value) { SetSideText(kSideTransType, value); Touch(); }
void TParsedTransaction::SetOptionSellType(const QString &value) { StoreRare(&TRareFields::FOptionSellType, value); Touch(); }
void TParsedTransaction::SetOptionBuyType(const QString &value) { StoreRare(&TRareFields::FOptionBuyType, value); Touch(); }

// --- reads through the account ---

QString TParsedTransaction::GetFileName() const { return FAccount ? FAccount->FileName() : QString(); }
QString TParsedTransaction::GetAccountName() const { return FAccount ? FAccount->AccountName() : QString(); }
int TParsedTransaction::GetAccountOrderId() const { return FAccount ? FAccount->OrderID() : 0; }
QString TParsedTransaction::GetAccountID() const { return FAccount ? FAccount->GetAccountID() : QString(); }
QString TParsedTransaction::GetBankID() const { return FAccount ? FAccount->BankID() : QString(); }
QString TParsedTransaction::GetBranchID() const { return FAccount ? FAccount->BranchID() : QString(); }
QString TParsedTransaction::GetAccountRawType() const { return FAccount ? FAccount->AccountRawType() : QString(); }
quint8 TParsedTransaction::GetAccountType() const { return FAccount ? FAccount->AccountType() : quint8(0); }
QString TParsedTransaction::GetIntuBID() const { return FAccount ? FAccount->IntuBID() : QString(); }

QString TParsedTransaction::GetFinancialOrganization() const
{
    return FAccount ? FAccount->FinancialOrganization() : QString();
}

QString TParsedTransaction::GetFinancialOrganizationID() const
{
    return FAccount ? FAccount->FinancialOrganizationID() : QString();
}

double TParsedTransaction::GetAccountBalance() const { return FAccount ? FAccount->Balance() : 0.0; }

QString TParsedTransaction::GetParentAccountType() const
{
    return (FAccount && FAccount->ParentAccount()) ? FAccount->ParentAccount()->AccountRawType() : QString();
}

QString TParsedTransaction::GetParentAccountName() const
{
    return (FAccount && FAccount->ParentAccount()) ? FAccount->ParentAccount()->AccountName() : QString();
}

QString TParsedTransaction::GetParentAccountID() const
{
    return (FAccount && FAccount->ParentAccount()) ? FAccount->ParentAccount()->AccountID() : QString();
}

QString TParsedTransaction::GetCurrency() const
{
    if (!ReadRare().FCurrency.isEmpty())
        return ReadRare().FCurrency;
    return FAccount ? FAccount->Currency() : QString();
}

void TParsedTransaction::SetCurrency(const QString &value) { StoreRare(&TRareFields::FCurrency, CleanupText(value)); Touch(); }
void TParsedTransaction::SetBalance(double value) { FBalance = value; Touch(); }
void TParsedTransaction::SetEntry(const QString &value) { StoreRare(&TRareFields::FEntry, value); Touch(); }
void TParsedTransaction::SetIsAdjustment(bool value) { StoreRare(&TRareFields::FIsAdjustment, value); Touch(); }
void TParsedTransaction::SetBillable(bool value) { StoreRare(&TRareFields::FBillable, value); Touch(); }
void TParsedTransaction::SetAddress(const QString &value) { StoreRare(&TRareFields::FAddress, CleanupText(value)); Touch(); }
void TParsedTransaction::SetAddress2(const QString &value) { StoreRare(&TRareFields::FAddress2, CleanupText(value)); Touch(); }
void TParsedTransaction::SetCleared(const QString &value) { StoreRare(&TRareFields::FCleared, value); Touch(); }
void TParsedTransaction::SetReimbursed(const QString &value) { StoreRare(&TRareFields::FReimbursed, value); Touch(); }

// --- investment fields ---

void TParsedTransaction::SetInvestmentAction(const QString &value) { StoreRare(&TRareFields::FInvestmentAction, value); Touch(); }
void TParsedTransaction::SetRawInvestmentAction(const QString &value) { StoreRare(&TRareFields::FRawInvestmentAction, value); }
void TParsedTransaction::SetSecurityName(const QString &value) { StoreRare(&TRareFields::FSecurityName, value); Touch(); }
void TParsedTransaction::SetSecurityID(const QString &value) { StoreRare(&TRareFields::FSecurityID, value); Touch(); }
void TParsedTransaction::SetTicker(const QString &value) { StoreRare(&TRareFields::FTicker, value); Touch(); }
void TParsedTransaction::SetSecurityType(const QString &value) { StoreRare(&TRareFields::FSecurityType, value); Touch(); }

double TParsedTransaction::GetPrice() const
{
    const TRareFields &r = ReadRare();
    if (r.FPrice != 0)
        return r.FPrice;
    const double amount = GetAmount();
    if (r.FQuantity != 0 && amount != 0) {
        const double price = (std::fabs(amount) - std::fabs(r.FCommission)) / std::fabs(r.FQuantity);
        return rtl::RoundHalfEven(price * 10000) / 10000;
    }
    return 0;
}

void TParsedTransaction::SetPrice(double value) { StoreRare(&TRareFields::FPrice, value); Touch(); }
void TParsedTransaction::SetQuantity(double value) { StoreRare(&TRareFields::FQuantity, value); Touch(); }
void TParsedTransaction::SetCommission(double value) { StoreRare(&TRareFields::FCommission, value); Touch(); }
void TParsedTransaction::SetAmountTransferred(double value) { StoreRare(&TRareFields::FAmountTransferred, value); Touch(); }
void TParsedTransaction::SetFees(double value) { StoreRare(&TRareFields::FFees, value); Touch(); }
void TParsedTransaction::SetMarkup(double value) { StoreRare(&TRareFields::FMarkup, value); Touch(); }

// --- split parts ---

TParsedTransactionList &TParsedTransaction::GetSplit()
{
    if (!FSplit)
        FSplit = std::make_unique<TParsedTransactionList>();
    return *FSplit;
}

void TParsedTransaction::SetSplitPart(bool value) { FSplitPart = value; Touch(); }
void TParsedTransaction::SetSplitParent(bool value) { FSplitParent = value; Touch(); }

double TParsedTransaction::GetSplitAmount() const
{
    if (FSplitParent)
        return 0;
    if (FSplitPart)
        return ReadRare().FSplitAmount;
    return GetAmount();
}

void TParsedTransaction::SetSplitAmount(double value) { StoreRare(&TRareFields::FSplitAmount, value); Touch(); }

double TParsedTransaction::GetOutputAmount() const
{
    return FSplitPart ? GetSplitAmount() : GetAmount();
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction *T)
{
    // Never take a second ownership of a part already held, nor of this transaction itself.
    if (!T || T == this)
        return -1;
    if (FSplit) {
        const int existing = FSplit->IndexOf(T);
        if (existing >= 0)
            return existing;
    }
    SetSplitParent(true);
    T->SetSplitPart(true);
    return GetSplit().Add(T);
}

int TParsedTransaction::AddSplitTransaction(std::unique_ptr<TParsedTransaction> T)
{
    // Ownership passes to the split list; a part already held (or this transaction itself)
    // is left alone, never freed here.
    return AddSplitTransaction(T.release());
}

double TParsedTransaction::GetSplitAmounts(int part)
{
    TParsedTransactionList &split = GetSplit();
    if (part >= 0 && part < split.Count())
        return split[part]->GetSplitAmount();
    return 0;
}

QString TParsedTransaction::GetSplitCategory(int part)
{
    TParsedTransactionList &split = GetSplit();
    if (part >= 0 && part < split.Count())
        return split[part]->GetRawCategory();
    return QString();
}

// --- touched flag ---

void TParsedTransaction::SetTouched() { FTouched = true; }
void TParsedTransaction::SetNotTouched() { FTouched = false; }

// --- account links ---

namespace {

// The first account of the process-wide list with this label, or a new one (which joins
// the list, and the list keeps it).
TParsedAccount *FindOrCreateAccount(const QString &anAccountLabel, const QString &AFileName)
{
    for (TParsedAccount *A : ParsedAccounts())
        if (A->AccountLabel() == anAccountLabel)
            return A;
    return new TParsedAccount(AFileName);
}

} // namespace

TParsedAccount *TParsedTransaction::AssignAccount(const QString &anAccountLabel, const QString &AFileName)
{
    TParsedAccount *found = FindOrCreateAccount(anAccountLabel, AFileName);
    if (FAccount != found) {
        if (FAccount) {
            FAccount->RemoveTransaction(this);
            FAccount = nullptr;  // AddTransaction links it again
        }
        found->AddTransaction(this);
    }
    Touch();
    return found;
}

TParsedAccount *TParsedTransaction::SwitchAccount(TParsedAccount *A)
{
    if (!A)
        return nullptr;
    if (FAccount != A) {
        if (FAccount) {
            FAccount->RemoveTransaction(this);
            FAccount = nullptr;  // AddTransaction links it again
        }
        A->AddTransaction(this);
    }
    Touch();
    return A;
}

// --- other operations ---

void TParsedTransaction::EnhanceMemo()
{
    static const QString kPhrases = QStringLiteral(
        "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\",\"DEBIT PIN PURCHASE\","
        "\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"");

    const QString payee = FPayee;
    const QString memo = FMemo;
    QString newPayee = payee;
    QString newMemo = memo;
    if (TMatchHelper::Match(payee, kPhrases, true, false)) {
        newPayee = memo;
    } else if (TMatchHelper::Match(payee, kPhrases, false, true) && !memo.isEmpty() && payee != memo) {
        newPayee = memo;
        newMemo = memo + QStringLiteral(" ") + payee;
    } else if (payee != memo && TMatchHelper::Match(memo, kPhrases, false, true)) {
        newMemo = payee + QStringLiteral(" ") + memo;
    }
    AssignPayee(rtl::ReplaceUntilGone(newPayee, QStringLiteral("  "), QStringLiteral(" ")));
    AssignMemo(rtl::ReplaceUntilGone(newMemo, QStringLiteral("  "), QStringLiteral(" ")));
}

int TParsedTransaction::NeedReverse() const
{
    const QString s = rtl::UpperCaseLocale(FMemo + FPayee);
    const double amount = GetAmount();
    int result = 0;
    if (amount != 0 && std::fabs(amount) < 200
        && TMatchHelper::Match(s, QStringLiteral("\"STARBUCKS\",\"DONALDS\",\"SHELL\",\"EXXO\""), false, false)) {
        result = amount > 0 ? 1 : -1;
    }
    if (TMatchHelper::Match(s, QStringLiteral("\"PAYMENTTHANK\""), false, false)) {
        if (amount < 0)
            result = 1;
        else if (amount > 0)
            result = -1;
    }
    return result;
}

// --- security registry operations ---

namespace {

// The entry registered under a security name's key; a new one gets the next number as its
// ID and the type "INTERNAL". `created` tells which of the two happened.
TSecurity *FindOrAddSecurityByName(const QString &key, bool &created)
{
    TSecurityRegistry &registry = Securities();
    TSecurity *S = registry.Find(key);
    created = !S;
    if (!S) {
        auto entry = std::make_unique<TSecurity>();
        S = entry.get();
        const int index = registry.Add(key, std::move(entry));
        S->ID = QString::number(index + 1);
        S->TypeID = kInternal;
    }
    return S;
}

} // namespace

void TParsedTransaction::RegisterSecurityByName()
{
    const TRareFields &r = ReadRare();
    const QString key = SecurityNameKey(r.FSecurityName);
    if (key.isEmpty())
        return;
    bool created = false;
    TSecurity *S = FindOrAddSecurityByName(key, created);
    if (created) {
        S->Name = r.FSecurityName;
        if (!r.FTicker.isEmpty())
            S->Ticker = r.FTicker;
    } else if (!r.FTicker.isEmpty()) {
        S->Ticker = r.FTicker;
    } else {
        SetTicker(S->Ticker);
    }
    SetSecurityID(S->ID);
    SetSecurityType(S->TypeID);
}

void TParsedTransaction::PopulateSecurityByName()
{
    if (!SecuritiesExist())
        return;
    if (ReadRare().FSecurityName.isEmpty()) {
        if (FRare) {
            FRare->FSecurityID.clear();
            FRare->FSecurityType.clear();
        }
        return;
    }
    if (const TSecurity *S = Securities().Find(SecurityNameKey(ReadRare().FSecurityName))) {
        StoreRare(&TRareFields::FSecurityID, S->ID);
        StoreRare(&TRareFields::FSecurityType, S->TypeID);
        StoreRare(&TRareFields::FTicker, S->Ticker);
    }
}

void TParsedTransaction::PopulateSecurityById()
{
    const TRareFields &r = ReadRare();
    if (!SecuritiesExist() || r.FSecurityID.isEmpty())
        return;
    if (const TSecurity *S = Securities().Find(r.FSecurityType + QStringLiteral(":") + r.FSecurityID)) {
        StoreRare(&TRareFields::FSecurityName, S->Name);
        StoreRare(&TRareFields::FTicker, S->Ticker);
    }
}

// =======================================================================================
// TParsedAccount

TParsedAccount::TParsedAccount(const QString &AFileName)
    : FFileName(AFileName)
{
    TParsedAccountList &accounts = AccountsList();
    accounts.push_back(this);
    FListID = QStringLiteral("A") + QString::number(accounts.size()) + QStringLiteral("-")
        + QString::number(quint32(rtl::TickCount()));
}

TParsedAccount::~TParsedAccount()
{
    // The transactions belong to their lists: unlink them, never free them here.
    TParsedTransactionRefList transactions = std::move(FTransactions);
    FTransactions.clear();
    for (TParsedTransaction *T : transactions)
        if (T && T->FAccount == this)
            T->FAccount = nullptr;

    if (g_accounts) {
        TParsedAccountList &accounts = *g_accounts;
        const auto it = std::find(accounts.begin(), accounts.end(), this);
        if (it != accounts.end())
            accounts.erase(it);
        // No account keeps a parent link to a destroyed account.
        for (TParsedAccount *A : accounts)
            if (A->FParentAccount == this)
                A->FParentAccount = nullptr;
    }

    const std::vector<TAccountNotifyProc> notifiers = std::move(FNotifiers);
    for (const TAccountNotifyProc &notify : notifiers)
        if (notify)
            notify(this);
}

void TParsedAccount::AddTransaction(TParsedTransaction *T)
{
    if (!T)
        return;
    if (T->FAccount == this) {
        // A transaction is listed only by the account it is linked to, so only a transaction
        // linked here can already be in the list.
        if (std::find(FTransactions.rbegin(), FTransactions.rend(), T) != FTransactions.rend())
            return;
    } else if (T->FAccount) {
        // Linked to another account: leave that account's list first, or it would keep naming
        // the transaction after its destructor (which tells only this account) has run.
        T->FAccount->RemoveTransaction(T);
    }
    FTransactions.push_back(T);
    if (FRangeValid) {
        FRangeBefore.push_back(FRangeAll);
        WidenRange(FRangeAll, T->Date());
    }
    T->FAccount = this;
    UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction *T)
{
    // Newer transactions are removed more often than old ones: search from the end.
    const auto it = std::find(FTransactions.rbegin(), FTransactions.rend(), T);
    if (it != FTransactions.rend()) {
        if (it == FTransactions.rbegin()) {
            // The last one (a freshly linked row that gave no transaction): the range over
            // the others is known.
            if (FRangeValid) {
                FRangeAll = FRangeBefore.back();
                FRangeBefore.pop_back();
            }
        } else {
            FRangeValid = false;
        }
        FTransactions.erase(std::next(it).base());
    }
    if (FTransactions.empty()) {
        FRangeBefore.clear();
        FRangeAll = TDateRange(0, 0);
        FRangeValid = true;
        return;  // the range keeps its values
    }
    if (FRangeValid)
        ApplyRange(FRangeAll);
    else
        RefreshMinMaxDate();
}

void TParsedAccount::DetachTransactions(const std::unordered_set<const TParsedTransaction *> &items)
{
    DetachTransactions(items, nullptr);
}

void TParsedAccount::DetachTransactions(const std::unordered_set<const TParsedTransaction *> &items,
                                        const TParsedTransaction *lastToGo)
{
    if (items.empty())
        return;
    DetachWhere([&items](const TParsedTransaction *T) { return items.count(T) > 0; }, lastToGo);
}

void TParsedAccount::DetachLeavingTransactions(const TParsedTransaction *lastToGo)
{
    DetachWhere([](const TParsedTransaction *T) { return T->FLeaving; }, lastToGo);
}

template <typename Leaves>
void TParsedAccount::DetachWhere(Leaves leaves, const TParsedTransaction *lastToGo)
{
    const size_t before = FTransactions.size();
    bool lastWasListed = false;
    std::vector<TParsedTransaction *> kept;
    kept.reserve(FTransactions.size());
    for (TParsedTransaction *T : FTransactions) {
        if (T == lastToGo)
            lastWasListed = true;
        if (leaves(T)) {
            if (T->FAccount == this)
                T->FAccount = nullptr;
        } else {
            kept.push_back(T);
        }
    }
    FTransactions.assign(kept.begin(), kept.end());
    if (!FTransactions.empty()) {
        RefreshMinMaxDate();
        return;
    }
    // Removed one by one, the last refresh before the list empties sees lastToGo alone.
    FRangeBefore.clear();
    FRangeAll = TDateRange(0, 0);
    FRangeValid = true;
    if (lastToGo && before >= 2 && leaves(lastToGo) && lastWasListed) {
        TDateRange range(0, 0);
        WidenRange(range, lastToGo->Date());
        ApplyRange(range);
    }
}

void TParsedAccount::RefreshMinMaxDate()
{
    TDateRange range(0, 0);
    FRangeBefore.clear();
    FRangeBefore.reserve(FTransactions.size());
    for (const TParsedTransaction *T : FTransactions) {
        FRangeBefore.push_back(range);
        WidenRange(range, T->Date());
    }
    FRangeAll = range;
    FRangeValid = true;
    ApplyRange(range);
}

void TParsedAccount::WidenRange(TDateRange &range, rtl::TDate d)
{
    if (d < range.first || range.first == 0)
        range.first = d;
    if (d > range.second)
        range.second = d;
}

void TParsedAccount::ApplyRange(const TDateRange &range)
{
    FMinDate = range.first;
    FMaxDate = range.second;
}

void TParsedAccount::DateChanged(const TParsedTransaction *T)
{
    if (!FRangeValid)
        return;
    if (!FTransactions.empty() && FTransactions.back() == T) {
        FRangeAll = FRangeBefore.back();
        WidenRange(FRangeAll, T->Date());
    } else {
        FRangeValid = false;  // a date inside the list changed: the next full walk rebuilds
    }
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction *T)
{
    if (!T)
        return;
    TDateRange range(FMinDate, FMaxDate);
    WidenRange(range, T->Date());
    ApplyRange(range);
}

QString TParsedAccount::AccountLabel() const
{
    return GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
}

QString TParsedAccount::GetAccountLabel(const QString &AName, const QString &AId, const QString &ARawType)
{
    if (!AName.isEmpty() && !AId.isEmpty())
        return AName + QStringLiteral(":") + AId;
    if (!AId.isEmpty())
        return AId;
    if (!AName.isEmpty())
        return AName;
    if (!ARawType.isEmpty())
        return ARawType;
    return DefaultAccountLabel;
}

QString TParsedAccount::GetAccountID() const
{
    if (FSubAccountID.isEmpty() || FSubAccountID == FAccountID)
        return FAccountID;
    if (FAccountID.isEmpty())
        return FSubAccountID;
    return FAccountID + QStringLiteral("-") + FSubAccountID;
}

QString TParsedAccount::QBJAccountName() const
{
    QString result;
    if (!FAccountName.isEmpty() && !FAccountID.isEmpty())
        result = FAccountName + QStringLiteral("#") + FAccountID;
    else if (!FAccountName.isEmpty())
        result = FAccountName;
    else
        result = FAccountID;
    return rtl::UpperCaseAscii(result);
}

QString TParsedAccount::FinalAccountName() const
{
    return FTargetAccountName.isEmpty() ? FAccountName : FTargetAccountName;
}

QString TParsedAccount::FinalAccountID() const
{
    return FTargetAccountID.isEmpty() ? FAccountID : FTargetAccountID;
}

QString TParsedAccount::FinalAccountRawType() const
{
    return FTargetAccountRawType.isEmpty() ? FAccountRawType : FTargetAccountRawType;
}

quint8 TParsedAccount::FinalAccountType() const
{
    return FTargetAccountRawType.isEmpty() ? FAccountType : GetAccountType(FTargetAccountRawType);
}

quint8 TParsedAccount::GetAccountType(const QString &s)
{
    struct Row {
        quint8 code;
        const char *words[6];
    };
    // Tested in this order; the first word found decides.
    static const Row rows[] = {
        {ACCOUNT_TYPE_CHEQUING, {"DEBIT", "BANK", "CREDITUNION", "CHECKING", "CHEQUING", nullptr}},
        {ACCOUNT_TYPE_CASH, {"CASH", nullptr}},
        {ACCOUNT_TYPE_CREDITLINE, {"CREDITLINE", nullptr}},
        {ACCOUNT_TYPE_SAVING, {"SAVING", nullptr}},
        {ACCOUNT_TYPE_INVESTMENT, {"INVESTMENT", "INVST", nullptr}},
        {ACCOUNT_TYPE_CREDITCARD, {"VISA", "MASTER", "AMERICAN EXPRESS", "CREDITCARD", "CREDIT CARD", "CCARD"}},
    };
    const QString u = rtl::UpperCaseAscii(s);
    for (const Row &row : rows) {
        for (const char *word : row.words) {
            if (!word)
                break;
            if (u.contains(QLatin1String(word)))
                return row.code;
        }
    }
    return ACCOUNT_TYPE_UNKNOWN;
}

QString TParsedAccount::GetAccountRawType(quint8 a)
{
    static const char *const texts[] = {"UNKNOWN", "CHEQUING", "CREDITCARD", "CASH", "INVESTMENT",
                                        "ASSET", "LIABILITY", "CREDITLINE", "SAVING"};
    if (a > 8)
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(texts[a]);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards)
{
    double number = 0;
    if (rtl::TryStrToFloat(FRawBalance, number))
        FBalance = number;
    double bal = FBalance;
    // Setting a balance changes no list, but walk a copy all the same.
    const TParsedTransactionRefList transactions = FTransactions;
    if (FromBeginning) {
        for (TParsedTransaction *T : transactions) {
            T->SetBalance(bal);
            if (Backwards)
                bal -= T->Amount() * T->Rate();
            else
                bal += T->Amount() * T->Rate();
        }
    } else {
        for (auto it = transactions.rbegin(); it != transactions.rend(); ++it) {
            TParsedTransaction *T = *it;
            T->SetBalance(bal);
            if (Backwards)
                bal += T->AmountIn() - T->AmountOut();
            else
                bal -= T->AmountIn() - T->AmountOut();
        }
    }
}

void TParsedAccount::PopulateSecurities()
{
    if (!SecuritiesExist())
        return;
    for (TParsedTransaction *T : FTransactions)
        T->PopulateSecurityById();
}

TParsedAccount *TParsedAccount::AssignParentAccount(const QString &anAccountLabel, const QString &AFileName)
{
    TParsedAccount *found = FindOrCreateAccount(anAccountLabel, AFileName);
    FParentAccount = found;
    return found;
}

void TParsedAccount::AddViewNotify(TAccountNotifyProc NotifyProc)
{
    FNotifiers.push_back(std::move(NotifyProc));
}

// =======================================================================================
// Securities

QString TSecurityRegistry::Key(int i) const
{
    return (i >= 0 && i < Count()) ? FItems[size_t(i)].first : QString();
}

TSecurity *TSecurityRegistry::Item(int i) const
{
    return (i >= 0 && i < Count()) ? FItems[size_t(i)].second.get() : nullptr;
}

int TSecurityRegistry::IndexOf(const QString &key) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (rtl::SameText(FItems[i].first, key))
            return int(i);
    return -1;
}

TSecurity *TSecurityRegistry::Find(const QString &key) const
{
    return Item(IndexOf(key));
}

int TSecurityRegistry::Add(const QString &key, std::unique_ptr<TSecurity> S)
{
    FItems.emplace_back(key, std::move(S));
    return Count() - 1;
}

TSecurityRegistry &Securities()
{
    if (!g_securities)
        g_securities = std::make_unique<TSecurityRegistry>();
    return *g_securities;
}

bool SecuritiesExist()
{
    return g_securities != nullptr;
}

void ReleaseSecurities()
{
    g_securities.reset();
}

QString SecurityNameKey(const QString &name)
{
    return rtl::Trim(rtl::UpperCaseAscii(name));
}

void RegisterSecurityLookup(const QString &AId, const QString &AIdType, const QString &AName, const QString &ATicker)
{
    const QString type = AIdType.isEmpty() ? kInternal : AIdType;
    if (AId.isEmpty())
        return;  // an empty identifier registers nothing
    const QString key = rtl::UpperCaseAscii(type) + QStringLiteral(":") + AId;
    TSecurityRegistry &registry = Securities();
    TSecurity *S = registry.Find(key);
    if (!S) {
        auto entry = std::make_unique<TSecurity>();
        S = entry.get();
        S->TypeID = type;
        // The identifier itself (a CUSIP, ...), so that a written security list names it.
        S->ID = AId;
        registry.Add(key, std::move(entry));
    }
    S->Name = AName;
    S->Ticker = ATicker;
}

void RegisterSecurityLookup(const QString &AName, const QString &ATicker, const QString &AIdType)
{
    const QString key = SecurityNameKey(AName);
    if (key.isEmpty())
        return;  // an empty name registers nothing
    bool created = false;
    TSecurity *S = FindOrAddSecurityByName(key, created);
    S->Name = AName;
    if (!ATicker.isEmpty())
        S->Ticker = ATicker;
    S->TypeID = AIdType;
}
