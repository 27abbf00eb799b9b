// Conversion of one row into a transaction.
#include "ImportTestSupport.h"

#include <functional>
#include <memory>
#include <random>

#include "model/MatchHelper.h"

using namespace moxtest;

namespace {

// Fixture that drives RowToTransaction on one row at a time, with no text scanning or layout
// guessing; each test builds its own layout from Layout() and names the columns it wants read.
class RowConversion : public ImportTest {
protected:
    // Converts one row under a header; the layout maps roles by name.
    std::unique_ptr<TParsedTransaction> Convert(const QStringList &header, const QStringList &row,
                                                const TCSVConfig &config, bool *result = nullptr)
    {
        // RowToTransaction takes the header as an rtl::TStringList, so the QStringList is
        // converted and kept in the fixture, and each call replaces the previous header.
        FHeader = rtl::TStringList(header);
        QStringList cells = row;
        // Short rows are padded with null cells up to the header width, so a test may give fewer
        // cells than columns: a 4-column header with a 2-cell row gets two empty cells. Longer
        // rows pass through unchanged.
        while (cells.size() < header.size())
            cells << QString();
        auto T = std::make_unique<TParsedTransaction>();
        // The transaction is returned whether or not the conversion succeeded, so tests can
        // inspect a partly filled row; the bool reaches the caller only when a pointer was given.
        const bool r = RowToTransaction(FHeader, cells, config, QStringLiteral("s.csv"), T.get());
        if (result)
            *result = r;
        return T;
    }

    // Every test starts from the default layout with month-first dates, so "01/02/2024" reads as 2
    // January.
    TCSVConfig Layout() const
    {
        TCSVConfig c = GetNewCSVConfig();
        c.CDateFormat = QStringLiteral("m/d/y");
        return c;
    }

    rtl::TStringList FHeader;
};

} // namespace

// Each case gives the Type cell, the written amount and the expected in, out and TransactionType.
// DR with 12.50 goes out although it is written positive, and CR with -12.50 comes in although it
// is written negative. POS follows the written sign, with kind 1 going out and kind 2 coming in.
// An empty type keeps -7.00 as money out with kind 0.
TEST_F(RowConversion, TypeColumnDecidesSign)
{
    TCSVConfig c = Layout();
    c.DateField = QStringLiteral("Date");
    c.AmountField = QStringLiteral("Amount");
    c.ColumnTypeField = QStringLiteral("Type");
    const QStringList h{"Date", "Type", "Amount"};
    struct Case {
        QString type, amount;
        double in, out;
        int kind;
    };
    const QList<Case> cases = {
        {"DR", "12.50", 0, 12.50, 1},  {"CR", "-12.50", 12.50, 0, 2}, {"450", "12.50", 0, 12.50, 1},
        {"POS", "-3.00", 0, 3.00, 1},  {"POS", "3.00", 3.00, 0, 2},   {"165", "-1.00", 0, 1.00, 1},
        {"DEB", "5.00", 5.00, 0, 2},   {"", "-7.00", 0, 7.00, 0},
    };
    for (const Case &k : cases) {
        auto T = Convert(h, {"01/02/2024", k.type, k.amount}, c);
        EXPECT_DOUBLE_EQ(T->AmountIn(), k.in) << k.type.toStdString() << " " << k.amount.toStdString();
        EXPECT_DOUBLE_EQ(T->AmountOut(), k.out) << k.type.toStdString();
        EXPECT_EQ(T->TransactionType(), k.kind) << k.type.toStdString();
    }
}

// With separate in and out columns the Type cell is not consulted: the DR flag does not turn the
// -20.00 in the In cell into money out, and it is read as 20.00 in.
TEST_F(RowConversion, SeparateMoneyColumnsIgnoreType)
{
    TCSVConfig c = Layout();
    c.AmountInField = QStringLiteral("In");
    c.AmountOutField = QStringLiteral("Out");
    c.ColumnTypeField = QStringLiteral("Type");
    auto T = Convert({"In", "Out", "Type"}, {"-20.00", "", "DR"}, c);
    EXPECT_DOUBLE_EQ(T->AmountIn(), 20.00);
    EXPECT_DOUBLE_EQ(T->AmountOut(), 0);
}

TEST_F(RowConversion, DateAndToday)
{
    TCSVConfig c = Layout();
    c.DateField = QStringLiteral("Date");
    bool ok = false;
    // "15/01/2024" cannot be month-first, yet it converts to 15 January under the m/d/y layout,
    // and the raw cell text is kept as written.
    auto T = Convert({"Date"}, {"15/01/2024"}, c, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Ymd(T->Date()), QStringLiteral("2024-01-15"));
    EXPECT_EQ(T->RawDate(), QStringLiteral("15/01/2024"));

    // Without a date column every row takes today's date.
    TCSVConfig noDate = Layout();
    noDate.MemoField = QStringLiteral("Memo");
    T = Convert({"Memo"}, {"x"}, noDate, &ok);
    EXPECT_TRUE(ok);
    // The expected 15 June 2024 is the date the conversion reports as today under this fixture.
    EXPECT_EQ(T->Date(), rtl::EncodeDate(2024, 6, 15));

    // Only a balance: touched, but no date, amount or quantity.
    TCSVConfig balance = Layout();
    balance.DateField = QStringLiteral("Date");
    balance.BalanceField = QStringLiteral("Balance");
    // An empty date and only a balance give a false result, but the balance is still stored, so a
    // false result does not mean the transaction was left untouched.
    T = Convert({"Date", "Balance"}, {"", "100.00"}, balance, &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(T->Balance(), 100.00);
}

// The Check cell is read after dropping a "CHK " prefix or quotes. When that cell is 0 or N/A, the
// number comes from the payee or memo text after "CHECK" or "CHECK #".
TEST_F(RowConversion, CheckNumbers)
{
    TCSVConfig c = Layout();
    c.AmountField = QStringLiteral("Amount");
    c.CheckField = QStringLiteral("Check");
    c.NameField = QStringLiteral("Payee");
    c.MemoField = QStringLiteral("Memo");
    const QStringList h{"Amount", "Check", "Payee", "Memo"};
    EXPECT_EQ(Convert(h, {"1", "CHK 1043", "", ""}, c)->CheckNum(), QStringLiteral("1043"));
    EXPECT_EQ(Convert(h, {"1", "'1043'", "", ""}, c)->CheckNum(), QStringLiteral("1043"));
    EXPECT_EQ(Convert(h, {"1", "0", "CHECK # 77", ""}, c)->CheckNum(), QStringLiteral("77"));
    EXPECT_EQ(Convert(h, {"1", "N/A", "Shop", "CHECK 12"}, c)->CheckNum(), QStringLiteral("12"));
    EXPECT_EQ(Convert(h, {"1", "0", "", "CHECK 55"}, c)->CheckNum(), QStringLiteral("55"));
}

// Memo2 is appended to Memo1 after a space even when Memo1 is empty, giving " ABC". Memo4, which
// leaves a gap in the numbering, is left out.
TEST_F(RowConversion, MemoContinuationColumns)
{
    TCSVConfig c = Layout();
    c.AmountField = QStringLiteral("Amount");
    c.MemoField = QStringLiteral("Memo1");
    const QStringList h{"Amount", "Memo1", "Memo2", "Memo4"};
    auto T = Convert(h, {"1", "", "ABC", "ZZZ"}, c);
    EXPECT_EQ(T->Memo(), QStringLiteral(" ABC"));
    T = Convert(h, {"1", "Rent", "May", "ZZZ"}, c);
    EXPECT_EQ(T->Memo(), QStringLiteral("Rent May"));

    // Generated names never continue.
    TCSVConfig f = Layout();
    f.AmountField = QStringLiteral("Field3");
    f.MemoField = QStringLiteral("Field1");
    // Field1..Field3 are the names given to columns when there is no header line, and Field2 is
    // not appended to the Field1 memo.
    T = Convert({"Field1", "Field2", "Field3"}, {"Rent", "May", "1"}, f);
    EXPECT_EQ(T->Memo(), QStringLiteral("Rent"));
}

// Rows are grouped into accounts by the account cell.
TEST_F(RowConversion, AccountsAndCurrency)
{
    TCSVConfig c = Layout();
    c.AmountField = QStringLiteral("Amount");
    c.AccountField = QStringLiteral("Account");
    c.BankIDField = QStringLiteral("Bank");
    c.CurrencyField = QStringLiteral("Ccy");
    const QStringList h{"Amount", "Account", "Bank", "Ccy"};
    auto A = Convert(h, {"1", "Savings", "123", "EUR"}, c);
    ASSERT_NE(A->Account(), nullptr);
    EXPECT_EQ(A->Account()->BankID(), QStringLiteral("123"));
    EXPECT_EQ(A->Account()->Currency(), QStringLiteral("EUR"));
    // The account cell "Savings" gives the saving account type.
    EXPECT_EQ(A->Account()->AccountType(), ACCOUNT_TYPE_SAVING);
    auto B = Convert(h, {"2", "Savings", "", "EURO"}, c);
    // B reuses A's account object, so B's empty bank id and its "EURO" currency cell clear both
    // values on the shared account.
    EXPECT_EQ(B->Account(), A->Account());
    EXPECT_TRUE(A->Account()->BankID().isEmpty());
    EXPECT_TRUE(A->Account()->Currency().isEmpty());
    // An empty account name still gets an account of its own. Its label is built from three empty
    // parts, and the "123" in the currency column does not make it match A.
    auto C = Convert(h, {"3", "", "", "123"}, c);
    ASSERT_NE(C->Account(), nullptr);
    EXPECT_NE(C->Account(), A->Account());
    EXPECT_EQ(C->Account()->AccountLabel(), TParsedAccount::GetAccountLabel(QString(), QString(), QString()));
}

TEST_F(RowConversion, SplitsAndInvestments)
{
    TCSVConfig c = Layout();
    c.AmountField = QStringLiteral("Net");
    c.Split1Field = QStringLiteral("Gross");
    c.Split2Field = QStringLiteral("Fee");
    // Gross and Fee become splits 0 and 1, each named after its column. The empty Fee cell still
    // yields a split, while Net gives the transaction amount.
    auto T = Convert({"Gross", "Fee", "Net"}, {"100.00", "", "97.00"}, c);
    ASSERT_EQ(T->SplitList() ? T->SplitList()->Count() : 0, 2);
    EXPECT_DOUBLE_EQ(T->GetSplitAmounts(0), 100.00);
    EXPECT_EQ(T->GetSplitCategory(0), QStringLiteral("Gross"));
    EXPECT_EQ(T->GetSplitCategory(1), QStringLiteral("Fee"));
    EXPECT_EQ(T->Split().Items(1)->Category(), 2);

    TCSVConfig inv = Layout();
    inv.AmountField = QStringLiteral("Amount");
    inv.QuantityField = QStringLiteral("Qty");
    inv.MemoField = QStringLiteral("Memo");
    // With a quantity column, the memo "ACME CORP CL A 123" yields the security "ACME CORP". The
    // quantity -10 becomes a BUY of 10, and the price is 1000.00 / 10 = 100.
    T = Convert({"Amount", "Qty", "Memo"}, {"1000.00", "-10", "ACME CORP CL A 123"}, inv);
    EXPECT_EQ(T->SecurityName(), QStringLiteral("ACME CORP"));
    EXPECT_EQ(T->InvestmentAction(), QStringLiteral("BUY"));
    EXPECT_DOUBLE_EQ(T->Quantity(), 10);
    EXPECT_DOUBLE_EQ(T->Price(), 100);

    // A type column alone does not give an investment action. The same "Sold" cell, read through
    // the investment action column, becomes SELL.
    inv.ColumnTypeField = QStringLiteral("Action");
    T = Convert({"Amount", "Qty", "Memo", "Action"}, {"1000.00", "10", "X", "Sold"}, inv);
    EXPECT_EQ(T->InvestmentAction(), QString());
    inv.InvestmentActionField = QStringLiteral("Action");
    inv.ColumnTypeField.clear();
    T = Convert({"Amount", "Qty", "Memo", "Action"}, {"1000.00", "10", "X", "Sold"}, inv);
    EXPECT_EQ(T->InvestmentAction(), QStringLiteral("SELL"));
}

// The balance and total line test turns most memos away by their first kept character before
// it normalises them: held against the plain rule (the memo normalised, then matched) on the
// words themselves, dressed in the characters the normalisation drops or keeps, and on
// generated memos.
TEST_F(RowConversion, BalanceOrTotalLineAgreesWithPlainMatch)
{
    // Reference rule: the memo is normalised first. It then matches if it meets the total-word
    // list (only when the row has neither date nor amount) or the balance-line list, each called
    // with its own pair of flags.
    auto plain = [](const QString &memo, bool hasDateOrAmount) {
        const QString n = TMatchHelper::NormalizeValue(memo);
        return (!hasDateOrAmount && TMatchHelper::MatchNormalized(n, BalanceTotalWords(), false, true))
            || TMatchHelper::MatchNormalized(n, BalanceLineWords(), true, false);
    };
    // Edge memos: null, blank and punctuation only, plus TOTAL after a tab or after letters whose
    // case mapping differs (Ä, dotless ı, i).
    QStringList memos{QString(), QStringLiteral(" "), QStringLiteral("-#."), QStringLiteral("\tTOTAL"),
                      QStringLiteral("ÄTOTAL"), QStringLiteral("ıTOTAL"), QStringLiteral("iTOTAL")};
    // Each balance-line word with 6 prefixes and 3 suffixes, in its own case and lowered, gives 36
    // memos per word.
    for (const QString &word : rtl::SplitCommaText(BalanceLineWords()))
        for (const QString &before : {QString(), QStringLiteral("  - "), QStringLiteral("#("), QStringLiteral("'`"),
                                      QStringLiteral("x"), QStringLiteral("1")})
            for (const QString &after : {QString(), QStringLiteral(" 12.50"), QStringLiteral(":")}) {
                memos << before + word + after << (before + word + after).toLower();
            }
    // A word's beginning, which the quick test must tell from the word.
    for (const QString &word : rtl::SplitCommaText(BalanceLineWords()))
        for (int k = 1; k <= 6; ++k)
            memos << word.left(k) << word.left(k) + QStringLiteral("X") << QStringLiteral(" ") + word.left(k) + QStringLiteral("é");
    // A fixed seed makes any failure repeat; the loop adds 4000 memos of 0 to 9 characters.
    std::mt19937 random(25);
    const QString alphabet = QStringLiteral(" -#.:/($abcinostlTOABSCNZé0");
    for (int k = 0; k < 4000; ++k) {
        QString memo;
        for (int n = int(random() % 10); n > 0; --n)
            memo += alphabet.at(qsizetype(random() % alphabet.size()));
        memos << memo;
    }
    int lines = 0;
    // Each memo is checked both without and with a date or amount, since the total-word branch
    // only applies without them.
    for (const QString &memo : std::as_const(memos))
        for (const bool has : {false, true}) {
            const bool expected = plain(memo, has);
            lines += expected;
            EXPECT_EQ(IsBalanceOrTotalLine(memo, has), expected) << memo.toStdString() << " " << has;
        }
    EXPECT_GT(lines, 500);  // the words are found as well as turned away
}

// The row's memo is set as memo and raw memo in one step: the same as the two setters one
// after the other, from any earlier state of the two.
TEST_F(RowConversion, MemoAndRawMemoInOneStepAsTwoSetters)
{
    using TStep = std::function<void(TParsedTransaction &)>;
    // Starting states: empty, raw memo only, memo only, both set but different, and both equal to
    // the first value tried.
    const QList<TStep> before = {
        [](TParsedTransaction &) {},
        [](TParsedTransaction &t) { t.SetRawMemo(QStringLiteral("raw")); },
        [](TParsedTransaction &t) { t.SetMemo(QStringLiteral("old")); },
        [](TParsedTransaction &t) {
            t.SetMemo(QStringLiteral("old"));
            t.SetRawMemo(QStringLiteral("other"));
        },
        [](TParsedTransaction &t) {
            t.SetMemo(QStringLiteral("Shop"));
            t.SetRawMemo(QStringLiteral("Shop"));
        },
    };
    for (int b = 0; b < before.size(); ++b)
        for (const QString &value : {QStringLiteral("Shop"), QStringLiteral("a\u00B7b \u2018x"), QStringLiteral("")}) {
            // Both transactions get the same starting state, then one gets the two setters and the
            // other the single call.
            TParsedTransaction two, one;
            before[b](two);
            before[b](one);
            two.SetMemo(value);
            two.SetRawMemo(value);
            one.SetMemoAndRawMemo(value);
            const std::string what = std::to_string(b) + " " + value.toStdString();
            EXPECT_EQ(one.Memo(), two.Memo()) << what;
            // QString equality treats null and empty strings as equal, so nullness is compared on
            // its own.
            EXPECT_EQ(one.Memo().isNull(), two.Memo().isNull()) << what;
            EXPECT_EQ(one.RawMemo(), two.RawMemo()) << what;
            EXPECT_EQ(one.RawMemo().isNull(), two.RawMemo().isNull()) << what;
            EXPECT_EQ(one.HasMemo(), two.HasMemo()) << what;
            EXPECT_EQ(one.isTouched(), two.isTouched()) << what;
            // A later memo leaves the raw memo as it leaves the two setters' one.
            one.SetMemo(QStringLiteral("later"));
            two.SetMemo(QStringLiteral("later"));
            EXPECT_EQ(one.RawMemo(), two.RawMemo()) << what;
        }
}
