// End-to-end: statement text -> layout -> transactions.
#include "ImportTestSupport.h"

#include <random>

using namespace moxtest;

namespace {

// Fixture whose Fixture() returns the lines of a named import file.
class Scan : public ImportTest {
protected:
    QStringList Fixture(const QString &name) { return ImportFixture(name); }
};

// RawName of each transaction, in list order, so the result can be compared with a whole expected
// list at once.
QStringList Payees(const TParsedTransactionList &list)
{
    QStringList out;
    for (TParsedTransaction *t : list)
        out << t->RawName();
    return out;
}

// Memo of each transaction, in list order.
QStringList Memos(const TParsedTransactionList &list)
{
    QStringList out;
    for (TParsedTransaction *t : list)
        out << t->Memo();
    return out;
}

} // namespace

TEST_F(Scan, PreambleDebitCreditColumnsBalanceAndTotalRows)
{
    TParsedTransactionList list;
    const TImported r = ImportLines(Fixture(QStringLiteral("preamble_debit_credit.csv")), list);
    EXPECT_EQ(r.config.StartLine, 5);
    EXPECT_TRUE(r.config.CHasHeader);
    EXPECT_EQ(r.config.AmountOutField, QStringLiteral("Debit"));
    EXPECT_EQ(r.config.AmountInField, QStringLiteral("Credit"));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Dates(list), (QStringList{"2024-01-02", "2024-01-03"}));
    // Debit and Credit become the out and in columns, so the debit 3.50 reads -3.50. The balance
    // and total rows leave two transactions, numbered 1 and 2 from the first kept row.
    EXPECT_EQ(Amounts(list), (QList<double>{-3.50, 1500.00}));
    EXPECT_EQ(Memos(list), (QStringList{"Coffee Shop", "Salary"}));
    EXPECT_DOUBLE_EQ(list[1]->Balance(), 1596.50);
    EXPECT_EQ(list[0]->Row(), 1);
    EXPECT_EQ(list[1]->Row(), 2);
}

// "Total: January" has a date and an amount and is not exactly a total word, so here it stays a
// transaction, unlike "Totals" in BalanceAndTotalLinesAreDropped.
TEST_F(Scan, TotalLastLineKeptWhenTableStartsAtTop)
{
    TParsedTransactionList list;
    const TImported r =
        ImportText(QStringLiteral("Date,Description,Amount\n01/02/2024,Coffee,-3.50\n01/31/2024,Total: January,-3.50\n"), list);
    // The table starts on the first line, so the last line is converted like any row.
    EXPECT_EQ(r.count, 2);
}

TEST_F(Scan, TabSeparatedEmptyFirstAndLastFields)
{
    TParsedTransactionList list;
    const TImported r = ImportLines(Fixture(QStringLiteral("tab_empty_fields.txt")), list);
    // The tab separator is detected, and empty first and last fields keep the columns aligned.
    EXPECT_EQ(r.config.CFieldSeparator, u'\t');
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(Dates(list), (QStringList{"2024-01-02", "2024-01-03", "2024-01-04"}));
    EXPECT_EQ(Amounts(list), (QList<double>{-900.00, -3.50, 2500.00}));
    EXPECT_EQ(Payees(list), (QStringList{"Landlord", "Coffee Co", "Employer"}));
    // The first row's check number is 101, and the second row has none.
    EXPECT_EQ(list[0]->CheckNum(), QStringLiteral("101"));
    EXPECT_TRUE(list[1]->CheckNum().isEmpty());
}

TEST_F(Scan, NoHeaderLine)
{
    TParsedTransactionList list;
    // With no header line, columns get the generated names Field1..Field3 and the first line is
    // converted as a row, giving two transactions.
    const TImported r = ImportText(QStringLiteral("01/02/2024,Coffee shop,-3.50\n01/03/2024,Salary,1500.00\n"), list);
    EXPECT_FALSE(r.config.CHasHeader);
    EXPECT_EQ(QStringList(r.header), (QStringList{"Field1", "Field2", "Field3"}));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Amounts(list), (QList<double>{-3.50, 1500.00}));
    EXPECT_EQ(Memos(list), (QStringList{"Coffee shop", "Salary"}));
}

TEST_F(Scan, DuplicateAndUnnamedColumns)
{
    TParsedTransactionList list;
    const TImported r = ImportText(QStringLiteral("Date,Description,Amount,Amount,\n"
                                                  "01/02/2024,Coffee,-3.50,-4.10,X\n"
                                                  "01/03/2024,Tea,-2.00,-2.35,Y\n"),
                                   list);
    // The repeated Amount at 0-based index 3 becomes Amount3, while the unnamed column at 1-based
    // position 5 becomes Field5. Only the first Amount column is used for the amount.
    EXPECT_EQ(QStringList(r.header), (QStringList{"Date", "Description", "Amount", "Amount3", "Field5"}));
    EXPECT_EQ(r.config.AmountField, QStringLiteral("Amount"));
    EXPECT_EQ(Amounts(list), (QList<double>{-3.50, -2.00}));
}

TEST_F(Scan, DebitCreditFlagColumn)
{
    TParsedTransactionList list;
    const TImported r = ImportText(QStringLiteral("Date,Description,Amount,Dr/Cr\n"
                                                  "01/02/2024,Coffee,3.50,DR\n"
                                                  "01/03/2024,Salary,1500.00,CR\n"),
                                   list);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Dr/Cr"));
    // DR turns the written 3.50 into -3.50 with type 1, and CR keeps 1500.00 positive with type 2.
    EXPECT_EQ(Amounts(list), (QList<double>{-3.50, 1500.00}));
    EXPECT_EQ(list[0]->TransactionType(), 1);
    EXPECT_EQ(list[1]->TransactionType(), 2);
}

TEST_F(Scan, WrittenSignAgainstFlags)
{
    // The amount column writes both signs and they agree with the flags on most rows: the
    // written sign wins, also on the row whose flag says otherwise (a refunded fee).
    TParsedTransactionList list;
    const TImported r = ImportLines(Fixture(QStringLiteral("signs_and_flags.csv")), list);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Type"));
    EXPECT_EQ(Amounts(list), (QList<double>{2500.00, 5.00, -20.00, -700.00}));

    // Each statement text is paired with the amounts expected once the layout is guessed from that
    // text alone.
    struct {
        const char *text;
        QList<double> amounts;
    } const cases[] = {
        // Signs opposing the flags on most rows (a card statement): the flags decide.
        {"Date,Memo,Amount,Type\n03/01/2024,Shop,20.00,DEBIT\n03/02/2024,Payment,-100.00,CREDIT\n"
         "03/03/2024,Cafe,3.50,DEBIT\n03/04/2024,Refund,-1.00,DEBIT\n",
         {-20.00, 100.00, -3.50, -1.00}},
        // One sign only (unsigned amounts): the flags decide.
        {"Date,Memo,Amount,Type\n03/01/2024,Shop,20.00,DEBIT\n03/02/2024,Salary,100.00,CREDIT\n",
         {-20.00, 100.00}},
        // As many rows for as against: the flags decide.
        {"Date,Memo,Amount,Type\n03/01/2024,Shop,-20.00,DEBIT\n03/02/2024,Salary,-100.00,CREDIT\n",
         {-20.00, 100.00}},
    };
    for (const auto &k : cases) {
        TParsedTransactionList other;
        // Only the amounts matter here, so the layout result is not kept.
        ImportText(QString::fromUtf8(k.text), other);
        EXPECT_EQ(Amounts(other), k.amounts) << k.text;
    }
}

TEST_F(Scan, SeveralAccountsInOneFile)
{
    TParsedTransactionList list;
    // The account name column is found, and rows 0 and 2 share one account object that holds both
    // of their transactions.
    const TImported r = ImportLines(Fixture(QStringLiteral("two_accounts.csv")), list);
    EXPECT_EQ(r.config.AccountField, QStringLiteral("Account Name"));
    ASSERT_EQ(r.count, 3);
    ASSERT_NE(list[0]->Account(), nullptr);
    EXPECT_EQ(list[0]->Account(), list[2]->Account());
    EXPECT_NE(list[0]->Account(), list[1]->Account());
    EXPECT_EQ(list[0]->AccountName(), QStringLiteral("Checking"));
    // The fixture's account names map to chequing and credit-card types.
    EXPECT_EQ(list[0]->AccountType(), ACCOUNT_TYPE_CHEQUING);
    EXPECT_EQ(list[1]->AccountType(), ACCOUNT_TYPE_CREDITCARD);
    EXPECT_EQ(list[0]->Account()->Transactions().size(), 2u);
}

TEST_F(Scan, ContinuationMemoColumns)
{
    TParsedTransactionList list;
    ImportText(QStringLiteral("Date,Amount,Text1,Text2,Text3\n01/02/2024,-3.50,Card,Coffee,Main St\n"
                              "01/03/2024,-1.00,Card,,Bus\n"),
               list);
    // Text1..Text3 are joined with single spaces, and an empty Text2 still adds its space: "Card"
    // + " " + "" + " " + "Bus" gives "Card  Bus".
    EXPECT_EQ(Memos(list), (QStringList{"Card Coffee Main St", "Card  Bus"}));
}

TEST_F(Scan, GrossFeeNetSplits)
{
    TParsedTransactionList list;
    // Gross and Fee are taken as splits and Net as the amount, 96.80, and the first split carries
    // the payee "Buyer".
    const TImported r = ImportText(QStringLiteral("Date,Name,Gross,Fee,Net\n01/02/2024,Buyer,100.00,-3.20,96.80\n"), list);
    EXPECT_EQ(r.config.Split1Field, QStringLiteral("Gross"));
    EXPECT_EQ(r.config.Split2Field, QStringLiteral("Fee"));
    ASSERT_EQ(r.count, 1);
    EXPECT_DOUBLE_EQ(list[0]->Amount(), 96.80);
    EXPECT_DOUBLE_EQ(list[0]->GetSplitAmounts(0), 100.00);
    EXPECT_DOUBLE_EQ(list[0]->GetSplitAmounts(1), -3.20);
    EXPECT_EQ(list[0]->Split().Items(0)->RawName(), QStringLiteral("Buyer"));
}

TEST_F(Scan, InvestmentColumns)
{
    TParsedTransactionList list;
    const TImported r = ImportLines(Fixture(QStringLiteral("investments.csv")), list);
    EXPECT_EQ(r.config.SecurityNameField, QStringLiteral("Security Name"));
    EXPECT_EQ(r.config.InvestmentActionField, QStringLiteral("Action"));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(list[0]->SecurityName(), QStringLiteral("ACME Corp"));
    // After this file the security list holds two entries.
    EXPECT_EQ(list[0]->SecurityType(), QStringLiteral("INTERNAL"));
    EXPECT_DOUBLE_EQ(list[0]->Quantity(), 10);
    EXPECT_DOUBLE_EQ(list[0]->Price(), 12.50);
    EXPECT_DOUBLE_EQ(list[0]->Commission(), 1.00);
    EXPECT_EQ(list[1]->InvestmentAction(), QStringLiteral("SELL"));
    EXPECT_EQ(Securities().Count(), 2);
}

TEST_F(Scan, SkipsLinesWithoutSeparatorAndEmptyRows)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CFieldSeparator = u',';
    c.CHasHeader = false;
    c.StartLine = 0;
    c.MemoField = QStringLiteral("Field1");
    // Lines without the separator are skipped: ScanCSV returns 0 and the callback is never called.
    QStringList oneColumn{"alpha", "beta"};
    int calls = 0;
    auto callback = [&](quint32, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                        const QString &) {
        ++calls;
        return true;
    };
    TParsedTransactionList list;
    EXPECT_EQ(ScanCSV(oneColumn, c, nullptr, &list, {}, callback, QStringLiteral("f")), 0);
    EXPECT_EQ(calls, 0);

    // Lines holding only separators and spaces count as empty rows and are skipped too.
    QStringList separatorsOnly{",,", " , "};
    EXPECT_EQ(ScanCSV(separatorsOnly, c, nullptr, &list, {}, callback, QStringLiteral("f")), 0);
    EXPECT_EQ(calls, 0);

    // Without a transaction list rows only reach the callback.
    QStringList rows{"01/02/2024,x,1.00", "01/03/2024,y,2.00"};
    c.DateField = QStringLiteral("Field1");
    QStringList headerSeen;
    // With no transaction list, ScanCSV returns 0 although both rows reach the callback. The
    // header callback receives the generated names.
    EXPECT_EQ(ScanCSV(rows, c, nullptr, nullptr, [&](const rtl::TStringList &h) { headerSeen = h; }, callback,
                      QStringLiteral("f")),
              0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(headerSeen, (QStringList{"Field1", "Field2", "Field3"}));
}

TEST_F(Scan, RowNumbersContinueOverTheList)
{
    TParsedTransactionList list;
    ImportText(QStringLiteral("Date,Description,Amount\n01/01/2024,a,1\n01/02/2024,b,2\n01/03/2024,c,3\n"
                              "01/04/2024,d,4\n01/05/2024,e,5\n"),
               list);
    ASSERT_EQ(list.Count(), 5);
    // The second import appends to a list of 5, so its rows are numbered 6 to 8, not 1 to 3.
    const TImported r = ImportText(QStringLiteral("Date,Description,Amount\n02/01/2024,f,1\n02/02/2024,g,2\n"
                                                  "02/03/2024,h,3\n"),
                                   list);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(list[5]->Row(), 6);
    EXPECT_EQ(list[7]->Row(), 8);
}

TEST_F(Scan, BalanceAndTotalLinesAreDropped)
{
    // A memo that begins with a balance word drops the row only without a date and an
    // amount; a memo that is exactly a balance or total word (or "Turnover") drops it
    // whatever it holds.
    TParsedTransactionList list;
    // ",Opening balance,,5" is dropped despite its quantity. "Opening transfer" does not begin
    // with a balance word, and "Opening balance transfer" has a date and an amount, so both stay.
    // The exact words "Opening balance", "Closing Balance:", "Turnover" and "Totals" are dropped.
    ImportText(QStringLiteral("Date,Description,Amount,Quantity\n,Opening balance,,5\n"
                              "2024-01-31,Opening transfer from savings,100.00,\n"
                              "01/31/2024,Opening balance transfer from savings,10.00,\n"
                              "01/31/2024,Opening balance,1500.00,\n01/31/2024,Closing Balance:,1400.00,\n"
                              "01/31/2024,Turnover,20.00,\n01/31/2024,Totals,-20.00,\n"
                              "01/02/2024,Coffee,-3.50,\n"),
               list);
    EXPECT_EQ(Memos(list), (QStringList{"Opening transfer from savings", "Opening balance transfer from savings", "Coffee"}));
}

TEST_F(Scan, CreditOnlyMarkersNegateUntypedAmountsOfThisScanOnly)
{
    TParsedTransactionList list;
    ImportLines(Fixture(QStringLiteral("us_dates.csv")), list);
    ASSERT_EQ(Amounts(list), (QList<double>{-20.00, 100.00}));
    // The second file is scanned into the same list as the first.
    const TImported r = ImportLines(Fixture(QStringLiteral("credit_only.csv")), list);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Type"));
    // The earlier file keeps its signs; the untyped rows of this file become debits.
    EXPECT_EQ(Amounts(list), (QList<double>{-20.00, 100.00, -25.00, 1000.00, -40.00}));

    // A debit marker anywhere turns the rule off.
    TParsedTransactionList other;
    // Here a DR row is present, so the untyped first row stays positive at 25.00.
    ImportText(QStringLiteral("Date,Type,Description,Amount\n01/02/2024,,Shop,25.00\n01/03/2024,DEP,Pay,10.00\n"
                              "01/04/2024,DR,Fee,1.00\n"),
               other);
    EXPECT_EQ(Amounts(other), (QList<double>{25.00, 10.00, -1.00}));
}

TEST_F(Scan, DateOrderProvesItself)
{
    TParsedTransactionList list;
    // Dates that can only be day-first settle the order for the whole file, which stays in file
    // order without sorting. The preferred format becomes d/m/y, and no rescan is left pending.
    ImportLines(Fixture(QStringLiteral("uk_mixed_dates.csv")), list);
    EXPECT_EQ(Dates(list), (QStringList{"2024-04-03", "2024-04-15", "2024-04-05"}));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    EXPECT_FALSE(TDateHelper::RescanNeeded());
}

TEST_F(Scan, SecondDayFirstFileUnderMonthFirstLayout)
{
    // After a first UK file the preferred order is d/m/y while the user's layout order is
    // still m/d/y: the second UK file must still end up entirely day-first.
    TParsedTransactionList first;
    ImportLines(Fixture(QStringLiteral("uk_mixed_dates.csv")), first);
    ASSERT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("d/m/y"));
    TParsedTransactionList second;
    const TImported r = ImportLines(Fixture(QStringLiteral("uk_second.csv")), second);
    // The layout still says m/d/y, yet "2024-03-20" can only be read day-first, and the other date
    // follows the same order.
    EXPECT_EQ(r.config.CDateFormat, QStringLiteral("m/d/y"));
    EXPECT_EQ(Dates(second), (QStringList{"2024-03-02", "2024-03-20"}));
}

TEST_F(Scan, LaterFileDoesNotReorderEarlierFileDates)
{
    TParsedTransactionList list;
    ImportLines(Fixture(QStringLiteral("us_dates.csv")), list);
    ASSERT_EQ(Dates(list), (QStringList{"2024-03-04", "2024-01-15"}));
    // The earlier file's month-first dates keep their values after a day-first file is added to
    // the same list.
    ImportLines(Fixture(QStringLiteral("uk_mixed_dates.csv")), list);
    EXPECT_EQ(Dates(list),
              (QStringList{"2024-03-04", "2024-01-15", "2024-04-03", "2024-04-15", "2024-04-05"}));
}

TEST_F(Scan, DayFirstStatementWithoutProofKeepsChosenOrder)
{
    TParsedTransactionList list;
    // "03/04" and "05/06" read either way, so the caller's d/m/y order is used. With no date
    // proving it, the preferred format stays m/d/y.
    ImportText(QStringLiteral("Date,Description,Amount\n03/04/2024,a,1.00\n05/06/2024,b,2.00\n"), list,
               QStringLiteral("d/m/y"));
    EXPECT_EQ(Dates(list), (QStringList{"2024-04-03", "2024-06-05"}));
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), QStringLiteral("m/d/y"));
}

TEST_F(Scan, DottedDatesAfterSlashDates)
{
    // Dots count as date separators again at the start of every scan.
    TParsedTransactionList list;
    ImportText(QStringLiteral("Date,Description,Amount\n01/02/2024,a,1.00\n"), list);
    // After a slash-dated file, dots are not date separators.
    ASSERT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
    TParsedTransactionList german;
    // The semicolon file with decimal commas still reads dotted dates, because the earlier scan's
    // state does not carry over.
    ImportText(QStringLiteral("Datum;Text;Betrag\n15.03.2024;Miete;-900,00\n16.03.2024;Lohn;2500,00\n"), german);
    EXPECT_EQ(Dates(german), (QStringList{"2024-03-15", "2024-03-16"}));
    EXPECT_EQ(Amounts(german), (QList<double>{-900.00, 2500.00}));
}

TEST_F(Scan, SlashDateInMemoKeepsDottedDateColumnReadable)
{
    // The memo of the second row holds an ISO timestamp; the date column is written with dots.
    TParsedTransactionList list;
    const TImported r = ImportLines(Fixture(QStringLiteral("dotted_dates_iso_memo.csv")), list);
    // The dotted date column is still chosen as the date field despite the timestamp in the memo.
    EXPECT_EQ(r.config.DateField, QStringLiteral("Buchungsdatum"));
    EXPECT_EQ(Dates(list), (QStringList{"2018-03-30", "2018-04-03", "2018-03-28"}));
}

// The texts of columns that repeat from row to row are one text shared by the transactions;
// a column whose texts do not repeat keeps every row's own text just the same.
TEST_F(Scan, RepeatedCellTextsAreShared)
{
    // An explicit layout, so both runs read the columns the same way without guessing.
    TCSVConfig config = GetNewCSVConfig();
    config.CFieldSeparator = u',';
    config.CDateFormat = QStringLiteral("m/d/y");
    config.DateField = QStringLiteral("Date");
    config.MemoField = QStringLiteral("Memo");
    config.AmountField = QStringLiteral("Amount");
    config.CategoryField = QStringLiteral("Category");
    config.ColumnTypeField = QStringLiteral("Type");
    const int rows = 600;
    for (const bool repeating : {true, false}) {
        SCOPED_TRACE(repeating);
        QStringList lines{QStringLiteral("Date,Memo,Amount,Category,Type")};
        QStringList dates;
        for (int k = 0; k < rows; ++k) {
            // In the repeating run dates cycle over 5 days; otherwise each row gets its own day.
            const QDate day = QDate(2020, 1, 1).addDays(repeating ? k % 5 : k);
            dates << day.toString(QStringLiteral("MM/dd/yyyy"));
            // Memo and amount differ on every row, categories cycle Cat0..Cat2 and types
            // alternate. For k = 1, "2.25" with DR gives -(1 + 1.25) = -2.25.
            lines << dates.back() + QStringLiteral(",Shop %1,%2.25,Cat%3,%4")
                                        .arg(k)
                                        .arg(k + 1)
                                        .arg(k % 3)
                                        .arg(k % 2 ? QStringLiteral("DR") : QStringLiteral("CR"));
        }
        TParsedTransactionList list;
        rtl::TStringList header;
        ASSERT_EQ(ScanCSV(lines, config, &header, &list, {}, {}, QStringLiteral("s.csv")), rows);
        for (int k = 0; k < rows; ++k) {
            const TParsedTransaction *t = list.Items(k);
            ASSERT_EQ(t->RawDate(), dates[k]) << k;
            ASSERT_EQ(t->RawCategory(), QStringLiteral("Cat%1").arg(k % 3)) << k;
            ASSERT_EQ(t->TransType(), k % 2 ? QStringLiteral("DR") : QStringLiteral("CR")) << k;
            ASSERT_EQ(t->Amount(), (k % 2 ? -1 : 1) * (k + 1.25)) << k;
        }
        // Rows 540 and 570 are both multiples of 5 and 3 and both even, so they share date,
        // category and CR type.
        const TParsedTransaction *a = list.Items(rows - 60);
        const TParsedTransaction *b = list.Items(rows - 30);  // same date, category, type
        // isSharedWith checks that both QStrings point to the same data, not just equal text.
        EXPECT_TRUE(a->RawJustCategory().isSharedWith(b->RawJustCategory()));
        EXPECT_TRUE(a->TransType().isSharedWith(b->TransType()));
        // Only the repeating run has equal dates to share.
        if (repeating) {
            EXPECT_TRUE(a->RawDate().isSharedWith(b->RawDate()));
        }
    }
}

// The search for lines that may hold a debit or credit mark, held against the plain search
// (each "R" of either case found in turn, and the character before it, past quotes) on
// generated lines of every length around the width of the quick search.
TEST_F(Scan, DrCrMarkLinesAgreeWithPlainSearch)
{
    // Reference search: each R or r from index 1 on, stepping back over quotes but not below index
    // 0, then a D, d, C or c there. An R at index 0 never counts.
    auto plain = [](const QString &line) {
        for (qsizetype j = 1; j < line.size(); ++j) {
            if (line.at(j) != u'R' && line.at(j) != u'r')
                continue;
            qsizetype k = j - 1;
            while (k > 0 && line.at(k) == u'"')
                --k;
            if (QStringLiteral("DdCc").contains(line.at(k)))
                return true;
        }
        return false;
    };
    std::mt19937 random(7);
    // The quote appears twice to weight it, and é and Ŕ are letters that are not R.
    const QString alphabet = QStringLiteral("DdCcRr\"\" ,1.xéŔ");
    int marked = 0;
    for (int k = 0; k < 6000; ++k) {
        QString line;
        for (int n = int(random() % 40); n > 0; --n)
            line += random() % 4 ? alphabet.at(qsizetype(random() % alphabet.size())) : QChar(u'x');
        const bool expected = plain(line);
        marked += expected;
        ASSERT_EQ(MayHoldDrCrMark(line), expected) << line.toStdString();
    }
    // Both bounds make sure marked and unmarked lines are each common.
    EXPECT_GT(marked, 600);
    EXPECT_LT(marked, 5400);
}
