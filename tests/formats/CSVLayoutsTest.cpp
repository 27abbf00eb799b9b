// The fixed CSV layouts (QB, Mint, Xero, POSH): rows worked out by hand, the Mint accent
// folding, the quoting of CSV records and whole documents read back by Python's csv module.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/ParsedTransactionView.h"
#include "formats/QIFTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/PlatformTestPrint.h"

namespace {

using View = TParsedTransactionView;
using Layout = TParsedTransactionView::TCSVLayout;
using qiftest::AddPart;
using qiftest::MakeAccount;

// The same statement rendered in every layout: a bank row, a card refund, an investment buy,
// a split, a check, a categorised row, a transfer, an empty payee (with a memo over two lines,
// written as one), a payee and memo holding commas and quotes, and a row with neither payee nor
// memo. The split and the transfer have no memo: QB and POSH describe them by their payee.
class CSVLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Initialize resets the view's process-wide output date and amount patterns, so every test
        // starts from the defaults the expected rows assume; TearDown calls it again so a pattern
        // set by one test does not reach the next.
        View::Initialize();
        // The account names reappear as the Mint Account Name cell.
        checking = MakeAccount("Checking", "Bank");
        visa = MakeAccount("Visa", "CCard");
        brokerage = MakeAccount("Brokerage", "Invst");

        // Add keeps creation order, so later tests can pick rows by index: 0 is this bank row, 1
        // the card refund, 3 the split, 7 the empty payee and 8 the quoted row.
        auto bank = Add(checking.get(), 2018, 3, 5, -12.34);
        bank->SetPayee("ACME");
        bank->SetMemo("coffee");

        // A positive card amount, written by Mint as credit; its accents and euro sign test
        // MintCleanup in the Mint description cells, while the Xero cells keep them as they are.
        auto card = Add(visa.get(), 2018, 11, 23, 1234.5);
        card->SetPayee(QStringLiteral("Café Olé"));
        card->SetMemo(QStringLiteral("Crème €2 off"));
        // The second reference follows the memo after a blank in the QB description, the Mint
        // notes and the POSH description, and stands alone in the Xero Reference cell.
        card->SetReference2("R-77");

        // None of the investment fields has a cell in any layout; only the date, payee, memo and
        // the -1505 total reach the rows.
        auto investment = Add(brokerage.get(), 2019, 1, 2, -1505);
        investment->SetPayee("Vanguard 500 Index");
        investment->SetMemo("Buy 10 sh");
        investment->SetInvestmentAction("Buy");
        investment->SetSecurityName("Vanguard 500 Index");
        investment->SetQuantity(10);
        investment->SetPrice(150);
        investment->SetCommission(5);

        // The parts are not added to the list, so the document holds the split as one -100 row;
        // AmountPatternsAndSplitParts reaches a part through Split().
        auto split = Add(checking.get(), 2019, 2, 14, -100);
        split->SetPayee("Costco");
        AddPart(*split, "food", "Groceries", -60);
        AddPart(*split, "soap", "Household", -40);

        auto check = Add(checking.get(), 2019, 3, 1, -950);
        check->SetPayee("Landlord");
        check->SetMemo("March rent");
        // Only Xero has a Check Number cell, where 1042 appears.
        check->SetCheckNum("1042");

        auto category = Add(visa.get(), 2019, 4, 10, -25);
        category->SetPayee(QStringLiteral("Bistro Ñam"));
        category->SetMemo("lunch");
        // The blanks around Dining are trimmed in the Mint Category cell, and the raw class
        // becomes the Mint Labels cell.
        category->SetMappedCategory(" Dining ");
        category->SetRawClass("Business");

        auto transfer = Add(checking.get(), 2019, 5, 31, -200);
        transfer->SetPayee("Transfer to Savings");
        transfer->SetRawCategory("Transfer");
        transfer->SetMappedCategory("Transfer");

        auto emptyPayee = Add(checking.get(), 2019, 6, 7, -60);
        // The line break becomes a blank in every layout, so no record of the document holds an
        // embedded break.
        emptyPayee->SetMemo("ATM withdrawal\nMain St");

        auto quoted = Add(checking.get(), 2019, 12, 24, 45.5);
        // Commas and quotes force quoting: the cell is wrapped in quotes and each inner quote
        // doubled, as in "gift, ""thanks""".
        quoted->SetPayee("Smith, \"Jr\" & Co");
        quoted->SetMemo("gift, \"thanks\"");

        // Zero amount, no payee and no memo: QB and POSH leave the description empty, while Mint
        // falls back to the category Fees and calls the row debit.
        auto bare = Add(visa.get(), 2020, 7, 1, 0);
        bare->SetMappedCategory("Fees");
    }
    void TearDown() override { View::Initialize(); }

    // Creates a transaction on the given account with a date and a signed amount, appends it to
    // the list and returns it so SetUp can fill in the rest.
    TParsedTransaction *Add(TParsedAccount *account, int y, int m, int d, double amount)
    {
        auto *T = new TParsedTransaction(account);
        T->SetDate(rtl::EncodeDate(y, m, d));
        T->SetAmount(amount);
        transactions.Add(T);
        return T;
    }

    // Compares the document record by record (embedded line breaks are LF only), then as bytes.
    void ExpectDocument(Layout layout, const QString &dateFormat, const std::vector<std::string> &expected)
    {
        const QByteArray document = View::CSVDocument(transactions.ToRefList(), layout, dateFormat);
        QByteArray wanted;
        for (const std::string &record : expected)
            wanted += QByteArray::fromStdString(record) + "\r\n";
        // Splitting on CRLF leaves one empty piece after the final terminator, hence the expected
        // count plus one and the empty last entry; an LF inside a cell would not split here.
        const QStringList records = QString::fromUtf8(document).split(QStringLiteral("\r\n"));
        ASSERT_EQ(size_t(records.size()), expected.size() + 1);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(records.at(qsizetype(i)), QString::fromStdString(expected[i])) << "record " << i;
        EXPECT_EQ(records.last(), QString());
        // The byte comparison also catches a wrong terminator or encoding that the per-record
        // check on decoded text could let through.
        EXPECT_EQ(document, wanted);
    }

    // Declared first, so that the transactions go before their accounts.
    std::unique_ptr<TParsedAccount> checking, visa, brokerage;
    TParsedTransactionList transactions;
};

TEST_F(CSVLayoutsTest, QB)
{
    // QB: dates month first, the memo with any second reference as description, the payee only
    // when there is no memo, and amounts signed with two decimals.
    ExpectDocument(Layout::QB, QString(),
                   {
                       "Date,Description,Amount",
                       "03/05/2018,coffee,-12.34",
                       "11/23/2018,Crème €2 off R-77,1234.50",
                       "01/02/2019,Buy 10 sh,-1505.00",
                       "02/14/2019,Costco,-100.00",
                       "03/01/2019,March rent,-950.00",
                       "04/10/2019,lunch,-25.00",
                       "05/31/2019,Transfer to Savings,-200.00",
                       "06/07/2019,ATM withdrawal Main St,-60.00",
                       "12/24/2019,\"gift, \"\"thanks\"\"\",45.50",
                       "07/01/2020,,0.00",
                   });
}

TEST_F(CSVLayoutsTest, Mint)
{
    // Mint: month without a leading zero, amounts unsigned with the sign turned into debit or
    // credit, the accent-folded description in two cells and the memo with the second reference as
    // Notes; the payee-less row uses its memo for both.
    ExpectDocument(Layout::Mint, QString(),
                   {
                       "Date,Description,Original Description,Amount,Transaction Type,Category,Account Name,Labels,Notes",
                       "3/05/2018,ACME,ACME,12.34,debit,,Checking,,coffee",
                       "11/23/2018,Cafe Ole,Cafe Ole,1234.50,credit,,Visa,,Crème E2 off R-77",
                       "1/02/2019,Vanguard 500 Index,Vanguard 500 Index,1505.00,debit,,Brokerage,,Buy 10 sh",
                       "2/14/2019,Costco,Costco,100.00,debit,,Checking,,",
                       "3/01/2019,Landlord,Landlord,950.00,debit,,Checking,,March rent",
                       "4/10/2019,Bistro Nam,Bistro Nam,25.00,debit,Dining,Visa,Business,lunch",
                       "5/31/2019,Transfer to Savings,Transfer to Savings,200.00,debit,Transfer,Checking,,",
                       "6/07/2019,ATM withdrawal Main St,ATM withdrawal Main St,60.00,debit,,Checking,,"
                       "ATM withdrawal Main St",
                       "12/24/2019,\"Smith, \"\"Jr\"\" & Co\",\"Smith, \"\"Jr\"\" & Co\",45.50,credit,,Checking,,"
                       "\"gift, \"\"thanks\"\"\"",
                       "7/01/2020,Fees,Fees,0.00,debit,Fees,Visa,,",
                   });
}

TEST_F(CSVLayoutsTest, XeroDateFollowsTheOutputDateFormat)
{
    // The date cell follows the format passed in, here day first; the split and the transfer keep
    // an empty Description because they have no memo.
    ExpectDocument(Layout::Xero, "DD/MM/YYYY",
                   {
                       "Date,Amount,Payee,Description,Reference,Check Number",
                       "05/03/2018,-12.34,ACME,coffee,,",
                       "23/11/2018,1234.50,Café Olé,Crème €2 off,R-77,",
                       "02/01/2019,-1505.00,Vanguard 500 Index,Buy 10 sh,,",
                       "14/02/2019,-100.00,Costco,,,",
                       "01/03/2019,-950.00,Landlord,March rent,,1042",
                       "10/04/2019,-25.00,Bistro Ñam,lunch,,",
                       "31/05/2019,-200.00,Transfer to Savings,,,",
                       "07/06/2019,-60.00,,ATM withdrawal Main St,,",
                       "24/12/2019,45.50,\"Smith, \"\"Jr\"\" & Co\",\"gift, \"\"thanks\"\"\",,",
                       "01/07/2020,0.00,,,,",
                   });

    // The format as the box shows it or already normalised; empty keeps the output pattern.
    auto firstDate = [&](const QString &format) {
        // Takes the first cell of the first data record: split on LF, record 1 is the first
        // transaction and cell 0 its date.
        return View::CSVDocument(transactions, Layout::Xero, format).split('\n').at(1).split(',').at(0);
    };
    EXPECT_EQ(firstDate("YYYY-MM-DD"), QByteArray("2018-03-05"));
    EXPECT_EQ(firstDate("DD\".\"MM\".\"YYYY"), QByteArray("05.03.2018"));
    // With no format passed, the default output pattern gives the date month first.
    EXPECT_EQ(firstDate(QString()), QByteArray("03/05/2018"));
    View::SetOutputDateFormat("YYYY\"/\"MM\"/\"DD");
    EXPECT_EQ(firstDate(QString()), QByteArray("2018/03/05"));
    // XeroRow on its own follows the output pattern just set.
    EXPECT_EQ(View::XeroRow(*transactions[0]).at(0), QString("2018/03/05"));
    // Rendering a document with its own format leaves the output pattern alone.
    EXPECT_EQ(View::OutputDateFormat(), QString("YYYY\"/\"MM\"/\"DD"));
}

TEST_F(CSVLayoutsTest, POSH)
{
    // POSH writes the date day first although the default output pattern is month first; its
    // description is built as in QB.
    ExpectDocument(Layout::POSH, QString(),
                   {
                       "tran_date,tran_amount,description",
                       "05/03/2018,-12.34,coffee",
                       "23/11/2018,1234.50,Crème €2 off R-77",
                       "02/01/2019,-1505.00,Buy 10 sh",
                       "14/02/2019,-100.00,Costco",
                       "01/03/2019,-950.00,March rent",
                       "10/04/2019,-25.00,lunch",
                       "31/05/2019,-200.00,Transfer to Savings",
                       "07/06/2019,-60.00,ATM withdrawal Main St",
                       "24/12/2019,45.50,\"gift, \"\"thanks\"\"\"",
                       "01/07/2020,0.00,",
                   });
}

TEST_F(CSVLayoutsTest, AmountPatternsAndSplitParts)
{
    // QB, Mint and Xero follow the output amount pattern, but never group thousands; POSH
    // keeps its own.
    View::SetOutputAmountFormat(",0.000;-,0.000");
    TParsedTransaction &card = *transactions[1];
    EXPECT_EQ(View::QBRow(card).at(2), QString("1234.500"));
    EXPECT_EQ(View::MintRow(card).at(3), QString("1234.500"));
    EXPECT_EQ(View::XeroRow(card).at(1), QString("1234.500"));
    EXPECT_EQ(View::POSHRow(card).at(1), QString("1234.50"));

    // A split part on its own is written with its own amount.
    View::Initialize();
    TParsedTransaction &part = *transactions[3]->Split()[0];
    // The part has no date of its own, so its zero date renders as 12/30/1899; its description is
    // food and its amount its own -60, not the split's -100.
    EXPECT_EQ(View::QBRow(part), QStringList({"12/30/1899", "food", "-60.00"}));
    // Mint shows the part's -60 as 60.00 debit.
    EXPECT_EQ(View::MintRow(part).mid(3, 2), QStringList({"60.00", "debit"}));
    EXPECT_EQ(View::XeroRow(part).at(1), QString("-60.00"));
    EXPECT_EQ(View::POSHRow(part).at(1), QString("-60.00"));
}

TEST_F(CSVLayoutsTest, EveryRowHasOneCellPerTitle)
{
    // Pairs each header with its row function so one loop checks every layout against every
    // transaction, the split and the empty rows included.
    const struct {
        QStringList header;
        std::function<QStringList(const TParsedTransaction &)> row;
    } layouts[] = {
        {View::QBHeader(), View::QBRow},
        {View::MintHeader(), View::MintRow},
        {View::XeroHeader(), [](const TParsedTransaction &T) { return View::XeroRow(T); }},
        {View::POSHHeader(), View::POSHRow},
    };
    for (const auto &l : layouts)
        for (const TParsedTransaction *T : transactions)
            EXPECT_EQ(l.row(*T).size(), l.header.size()) << l.header.join(',').toStdString();
}

TEST(CSVLayouts, MintCleanupReplacements)
{
    const struct {
        QString from;
        QString to;
    } cases[] = {
        {QStringLiteral("€"), "E"}, {QStringLiteral("á"), "a"}, {QStringLiteral("â"), "a"},
        {QStringLiteral("é"), "e"}, {QStringLiteral("í"), "i"}, {QStringLiteral("ó"), "o"},
        {QStringLiteral("ú"), "u"}, {QStringLiteral("ü"), "u"}, {QStringLiteral("ñ"), "n"},
        {QStringLiteral("Á"), "A"}, {QStringLiteral("Â"), "A"}, {QStringLiteral("É"), "E"},
        {QStringLiteral("Í"), "I"}, {QStringLiteral("Ó"), "O"}, {QStringLiteral("Ú"), "U"},
        {QStringLiteral("Ý"), "Y"}, {QStringLiteral("Ñ"), "N"},
    };
    // Each character appears three times, once between letters and twice in a row, so every
    // occurrence must be replaced, not just the first.
    for (const auto &c : cases) {
        // Every occurrence, amid other text.
        EXPECT_EQ(View::MintCleanup("x" + c.from + "y" + c.from + c.from), "x" + c.to + "y" + c.to + c.to)
            << c.from.toStdString();
    }
    // Nothing else changes: lower-case y acute, capital U diaeresis, grave, cedilla, others.
    const QString untouched = QStringLiteral("ý Ü è à ç ö ß Ç ã ï ¥ £ $ plain, text");
    EXPECT_EQ(View::MintCleanup(untouched), untouched);
    // Folds several characters in one sentence: Señor, Ñandú and 5€.
    EXPECT_EQ(View::MintCleanup(QStringLiteral("Señor Ñandú pays 5€")), QString("Senor Nandu pays 5E"));
    EXPECT_EQ(View::MintCleanup(QString()), QString());
}

TEST(CSVLayouts, MintDescriptionAndType)
{
    View::Initialize();
    // The transaction has no account, so the Mint Account Name cell is empty.
    TParsedTransaction T;
    T.SetDate(rtl::EncodeDate(2018, 3, 5));
    // The payee's surrounding blanks are trimmed before the accents are folded.
    T.SetPayee(QStringLiteral("  Café Olé "));
    T.SetMemo("memo");
    T.SetMappedCategory("Dining");
    // A positive amount gives credit, a negative one debit with the sign dropped, and zero counts
    // as debit.
    T.SetAmount(25);
    EXPECT_EQ(View::MintRow(T),
              QStringList({"3/05/2018", "Cafe Ole", "Cafe Ole", "25.00", "credit", "Dining", "", "", "memo"}));
    T.SetAmount(-25);
    EXPECT_EQ(View::MintRow(T).mid(3, 2), QStringList({"25.00", "debit"}));
    T.SetAmount(0);
    EXPECT_EQ(View::MintRow(T).mid(3, 2), QStringList({"0.00", "debit"}));

    // Without payee the memo describes the row; without both, the category.
    T.SetPayee(" ");
    T.SetMemo(" note ");
    EXPECT_EQ(View::MintRow(T).mid(1, 2), QStringList({"note", "note"}));
    T.SetMemo("");
    EXPECT_EQ(View::MintRow(T).mid(1, 2), QStringList({"Dining", "Dining"}));
}

// A text cell that a spreadsheet would take for a formula gets a "'" in front, in every text
// cell of every layout; dates and amounts (a negative amount too) never change. Cells the
// layouts trim (descriptions, notes, the Mint category) lose leading blanks, TAB and CR first.
TEST(CSVLayouts, FormulaLikeTextCellsAreQuotedWithAnApostrophe)
{
    View::Initialize();
    // A TAB or CR at the start becomes a blank in an untrimmed cell, which still gets the
    // apostrophe; a plain leading blank is left alone there, and "a=b-c" or "'quoted" do not start
    // like a formula.
    const struct {
        QString text;
        QString asIs;     // a cell taken as it stands
        QString trimmed;  // a cell the layout trims first
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+1+2", "'+1+2", "'+1+2"},
        {"-2+3", "'-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "' =1", "'=1"},
        {"\r=1", "' =1", "'=1"},
        {" =1", " =1", "'=1"},
        {"a=b-c", "a=b-c", "a=b-c"},
        {"'quoted", "'quoted", "'quoted"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // The account name feeds the Mint Account Name cell, which is taken as it stands.
        TParsedAccount account("statement.csv");
        account.SetAccountName(c.text);
        TParsedTransaction T(&account);
        T.SetDate(rtl::EncodeDate(2018, 3, 5));
        T.SetAmount(-12.34);
        T.SetPayee(c.text);
        T.SetMemo(c.text);
        T.SetMappedCategory(c.text);
        // The raw class fills the Mint Labels cell and the check number the Xero Check Number
        // cell.
        T.SetRawClass(c.text);
        T.SetCheckNum(c.text);
        const std::string what = c.text.toStdString();

        const QStringList qb = View::QBRow(T);
        EXPECT_EQ(qb, QStringList({"03/05/2018", c.trimmed, "-12.34"})) << what;
        const QStringList mint = View::MintRow(T);
        // Mint turns -12.34 into 12.34 debit; its two description cells and its category are
        // trimmed.
        EXPECT_EQ(mint.mid(0, 6), QStringList({"3/05/2018", c.trimmed, c.trimmed, "12.34", "debit", c.trimmed})) << what;
        EXPECT_EQ(mint.mid(6), QStringList({c.asIs, c.asIs, c.trimmed})) << what;
        // Xero takes payee, description and check number as they stand, and its Reference cell is
        // empty because no second reference is set.
        EXPECT_EQ(View::XeroRow(T), QStringList({"03/05/2018", "-12.34", c.asIs, c.asIs, "", c.asIs})) << what;
        EXPECT_EQ(View::POSHRow(T), QStringList({"05/03/2018", "-12.34", c.trimmed})) << what;
    }
}

// QB and POSH describe a transaction by its notes (memo and second reference); without a memo,
// as every transaction read from QIF or OFX, the mapped payee stands in its place.
TEST(CSVLayouts, QBAndPOSHDescriptionFallsBackToThePayee)
{
    View::Initialize();
    const struct {
        QString payee;
        QString memo;
        QString reference2;
        QString description;
    } cases[] = {
        {"ACME", "coffee", "", "coffee"},
        {"ACME", "coffee", "R-7", "coffee R-7"},
        {"ACME", "", "", "ACME"},
        {" ACME ", " ", "", "ACME"},
        {"ACME", "", "R-7", "ACME R-7"},
        {"", "", "R-7", "R-7"},
        {"", "", "", ""},
    };
    // QB and POSH must give the same description in every case: memo first, payee when the memo is
    // blank, and the second reference after a blank.
    for (const auto &c : cases) {
        TParsedTransaction T;
        T.SetDate(rtl::EncodeDate(2018, 3, 5));
        T.SetAmount(-1);
        T.SetPayee(c.payee);
        T.SetMemo(c.memo);
        T.SetReference2(c.reference2);
        const std::string what = (c.payee + "|" + c.memo + "|" + c.reference2).toStdString();
        EXPECT_EQ(View::QBRow(T).at(1), c.description) << what;
        EXPECT_EQ(View::POSHRow(T).at(2), c.description) << what;
    }
}

TEST(CSVLayouts, HeadersAndLayoutNames)
{
    EXPECT_EQ(View::QBHeader(), QStringList({"Date", "Description", "Amount"}));
    EXPECT_EQ(View::XeroHeader(),
              QStringList({"Date", "Amount", "Payee", "Description", "Reference", "Check Number"}));
    EXPECT_EQ(View::POSHHeader(), QStringList({"tran_date", "tran_amount", "description"}));

    // Names are lower case and in layout order; the lookup ignores case, as Mint and XERO show.
    EXPECT_EQ(View::CSVLayoutNames(), QStringList({"qb", "mint", "xero", "posh"}));
    const struct {
        QString name;
        Layout layout;
    } names[] = {{"qb", Layout::QB}, {"Mint", Layout::Mint}, {"XERO", Layout::Xero}, {"posh", Layout::POSH}};
    for (const auto &n : names) {
        Layout layout = Layout::QB;
        EXPECT_TRUE(View::CSVLayoutByName(n.name, layout)) << n.name.toStdString();
        EXPECT_EQ(layout, n.layout) << n.name.toStdString();
    }
    // A failed lookup leaves the layout argument as it was, Xero here.
    Layout layout = Layout::Xero;
    for (const QString bad : {"", "csv-qb", "qif", "pos"})
        EXPECT_FALSE(View::CSVLayoutByName(bad, layout)) << bad.toStdString();
    EXPECT_EQ(layout, Layout::Xero);
}

TEST(CSVLayouts, RecordQuotesOnlyCellsThatWouldBreakIt)
{
    // Only a comma, a double quote, LF or CR makes a cell quoted; semicolon, TAB and outer blanks
    // do not, and an empty list of cells gives an empty record.
    const struct {
        QStringList cells;
        QString record;
    } cases[] = {
        {{"a", "b c", " d "}, "a,b c, d "},
        {{"", ""}, ","},
        {{}, ""},
        {{"1,5"}, "\"1,5\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"\""}, "\"\"\"\""},
        {{"two\nlines", "x"}, "\"two\nlines\",x"},
        {{"cr\rhere"}, "\"cr\rhere\""},
        {{"semi;colon", "tab\there"}, "semi;colon,tab\there"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(View::CSVRecord(c.cells), c.record) << c.cells.join('|').toStdString();
}

TEST(CSVLayouts, EmptyListGivesTheHeaderRowOnly)
{
    // Even without transactions the header and its CRLF are written.
    EXPECT_EQ(View::CSVDocument(TParsedTransactionList(), Layout::POSH, QString()),
              QByteArray("tran_date,tran_amount,description\r\n"));
}

// Python's csv module reads the documents back: every record has the layout's field count and
// every cell, the tricky ones included, comes back as the row operation gave it.
class CSVReadBackTest : public CSVLayoutsTest {
protected:
    static QString Python()
    {
        // Looks for python3 only in the listed system folders; an empty result means the read-back
        // tests cannot run.
        return QStandardPaths::findExecutable("python3", {"/usr/bin", "/bin", "/usr/local/bin"});
    }

    // The records of the file as Python's csv reader sees them.
    static QList<QStringList> ReadWithPython(const QString &path)
    {
        // newline='' lets the csv reader handle quoted line breaks itself, strict=True turns bad
        // quoting into an error and so a nonzero exit, and ASCII-escaped JSON keeps the output
        // free of the console encoding.
        const QString script = QStringLiteral(
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:\n"
            "    rows = list(csv.reader(f, strict=True))\n"
            "sys.stdout.write(json.dumps(rows, ensure_ascii=True))\n");
        QProcess python;
        // A bare environment with only PATH, a UTF-8 C locale and HOME in the temporary folder,
        // plus -I for isolated mode, so user settings cannot change how Python reads the file.
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("HOME", QFileInfo(path).absolutePath());
        python.setProcessEnvironment(env);
        python.start(Python(), {"-I", "-c", script, path});
        QList<QStringList> records;
        // A 30-second timeout, a crash or an error exit each count as a failure; the empty list
        // returned then also fails the caller's record count.
        if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            ADD_FAILURE() << "python3 failed: " << python.readAllStandardError().toStdString();
            return records;
        }
        // Each JSON array is one record and each string in it one cell.
        for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            records << cells;
        }
        return records;
    }

    void ExpectReadBack(Layout layout, const QStringList &header,
                        const std::function<QStringList(const TParsedTransaction &)> &row)
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("statement.csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The document is written day first; the temporary folder goes away with dir at the end of
        // the call.
        file.write(View::CSVDocument(transactions, layout, "DD/MM/YYYY"));
        file.close();

        const QList<QStringList> records = ReadWithPython(path);
        // One record per transaction plus the header.
        ASSERT_EQ(records.size(), transactions.Count() + 1);
        EXPECT_EQ(records.at(0), header);
        for (int i = 0; i < transactions.Count(); ++i) {
            EXPECT_EQ(records.at(i + 1).size(), header.size()) << "record " << i + 1;
            EXPECT_EQ(records.at(i + 1), row(*transactions[i])) << "record " << i + 1;
        }
    }
};

TEST_F(CSVReadBackTest, EveryLayoutReadsBackCellForCell)
{
    ASSERT_FALSE(Python().isEmpty()) << "python3 is missing: run scripts/install-deps.sh";
    // The documents are written with DD/MM/YYYY while XeroRow follows the output pattern, so the
    // pattern is set to match before comparing.
    View::SetOutputDateFormat("DD\"/\"MM\"/\"YYYY");
    ExpectReadBack(Layout::QB, View::QBHeader(), View::QBRow);
    ExpectReadBack(Layout::Mint, View::MintHeader(), View::MintRow);
    ExpectReadBack(Layout::Xero, View::XeroHeader(), [](const TParsedTransaction &T) { return View::XeroRow(T); });
    ExpectReadBack(Layout::POSH, View::POSHHeader(), View::POSHRow);

    // The cells that hold a separator or quotes come back whole; a line break became a blank.
    const QStringList mint = View::MintRow(*transactions[8]);
    EXPECT_EQ(mint.at(1), QString("Smith, \"Jr\" & Co"));
    EXPECT_EQ(mint.at(8), QString("gift, \"thanks\""));
    EXPECT_EQ(View::QBRow(*transactions[7]).at(1), QString("ATM withdrawal Main St"));
}

// The programs these layouts feed read a decimal point: under a decimal-comma locale every
// layout still writes "." and no grouping.
TEST_F(CSVReadBackTest, DecimalCommaLocaleStillWritesPoints)
{
    ASSERT_FALSE(Python().isEmpty()) << "python3 is missing: run scripts/install-deps.sh";
    // A US base with a decimal comma and point grouping, in force while scoped lives.
    rtl::TFormatSettings german = rtl::TFormatSettings::EnglishUS();
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings scoped(german);
    // Even with grouping requested under this locale, every layout writes 1234.50 and -12.34.
    View::SetOutputAmountFormat(",0.00;-,0.00");
    TParsedTransaction &card = *transactions[1];
    EXPECT_EQ(View::QBRow(card).at(2), QString("1234.50"));
    EXPECT_EQ(View::MintRow(card).at(3), QString("1234.50"));
    EXPECT_EQ(View::XeroRow(card).at(1), QString("1234.50"));
    EXPECT_EQ(View::POSHRow(card).at(1), QString("1234.50"));
    EXPECT_EQ(View::POSHRow(*transactions[0]).at(1), QString("-12.34"));
    // A decimal comma in an unquoted cell would add a field, which the read-back field count would
    // catch.
    ExpectReadBack(Layout::POSH, View::POSHHeader(), View::POSHRow);
    ExpectReadBack(Layout::Mint, View::MintHeader(), View::MintRow);
}

} // namespace
