// The OFX/QFX statement reader: root and tokenizer, statements and accounts, transactions,
// transfer blocks, balances, securities, date-times and the progress callback.

#include <gtest/gtest.h>

#include <memory>

#include "formats/OFXParser.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"

using namespace stmttest;

namespace {

// Collects one read: the delivered transactions, each (mode, progress) pair given to the load
// callback, the parser's result (-1 until set) and the frame info; Answer decides what the
// callback returns and says yes by default.
struct TRead {
    TParsedTransactionList Transactions;
    QList<std::pair<int, int>> LoadCalls;
    int Result = -1;
    TOFXDocumentInfo Info;
    std::function<bool(int, int)> Answer = [](int, int) { return true; };
};

TRead Read(const QString &text)
{
    // Splits the text into lines and feeds them to ParseStrings; both callbacks capture r by
    // reference and are used only during the call.
    TRead r;
    const QStringList lines = rtl::SplitLines(text);
    r.Result = TOFXParser::ParseStrings(
        lines, "/statements/bank.ofx",
        [&r](int mode, int progress) {
            r.LoadCalls.append({mode, progress});
            return r.Answer(mode, progress);
        },
        [&r](TParsedTransaction *T) { r.Transactions.Add(T); }, &r.Info);
    return r;
}

// One savings statement with three transactions, a name that runs over a line break, a check dated
// by DTUSER with a time and a credit in another currency, then ledger and available balances.
const char *kBank = R"(OFXHEADER:100
DATA:OFXSGML
<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>
<DTSERVER>20180310<LANGUAGE>ENG<FI><ORG>Sign-on Bank<FID>1</FI></SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><TRNUID>1
<STMTRS>
<CURDEF>USD
<BANKACCTFROM><BANKID>555<BRANCHID>9<ACCTID>1234-5<ACCTTYPE>SAVINGS</BANKACCTFROM>
<BANKTRANLIST><DTSTART>20180301<DTEND>20180310
<STMTTRN>
<TRNTYPE>DEBIT
<DTPOSTED>20180305
<TRNAMT>-12.34
<FITID>F1
<NAME>ACME
CORP
<MEMO>A &amp; B &lt;x&gt;
</STMTTRN>
<STMTTRN><TRNTYPE>CHECK<DTUSER>20180306120000<TRNAMT>-100<FITID>F2<CHECKNUM>101<REFNUM>R9<NAME>Landlord</STMTTRN>
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20180307<TRNAMT>250.00<FITID>F3<NAME>Salary<CURRENCY><CURRATE>1.5<CURSYM>EUR</CURRENCY></STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>1234.56<DTASOF>20180310</LEDGERBAL>
<AVAILBAL><BALAMT>99.00<DTASOF>20180310</AVAILBAL>
</STMTRS></STMTTRNRS></BANKMSGSRSV1>
</OFX>
)";

using OFXReaderTest = StatementTest;

TEST_F(OFXReaderTest, BankStatementGivesItsAccountAndTransactions)
{
    TRead r = Read(kBank);
    // The result is the number of delivered transactions.
    EXPECT_EQ(r.Result, 3);
    EXPECT_TRUE(r.Info.RootFound);
    EXPECT_TRUE(r.Info.EndFound);
    ASSERT_EQ(r.Transactions.Count(), 3);

    const TParsedAccount *A = r.Transactions[0]->Account();
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->AccountID(), "1234-5");
    EXPECT_EQ(A->BankID(), "555");
    EXPECT_EQ(A->BranchID(), "9");
    EXPECT_EQ(A->AccountRawType(), "SAVINGS");
    EXPECT_EQ(A->AccountType(), ACCOUNT_TYPE_SAVING);
    EXPECT_EQ(A->Currency(), "USD");
    // Only the base name of the path is kept.
    EXPECT_EQ(A->FileName(), "bank.ofx");
    EXPECT_EQ(A->RawBalance(), "1234.56");
    EXPECT_DOUBLE_EQ(A->Balance(), 1234.56);
    // The sign-on block's institution is not the statement's.
    EXPECT_EQ(A->FinancialOrganization(), "");
    // One statement gives exactly one account in the model's list.
    ASSERT_EQ(ParsedAccounts().size(), 1u);

    // Balances walk back from the ledger 1234.56: the salary row holds 1234.56, the check 1234.56
    // - 250 = 984.56, and this first row 984.56 - (-100) = 1084.56.
    const TParsedTransaction *first = r.Transactions[0];
    EXPECT_EQ(first->Row(), 1);
    EXPECT_EQ(first->TransType(), "DEBIT");
    EXPECT_EQ(first->Date(), Day(2018, 3, 5));
    EXPECT_DOUBLE_EQ(first->AmountOut(), 12.34);
    EXPECT_EQ(first->Reference(), "F1");
    // The two lines of NAME are joined without a blank.
    EXPECT_EQ(first->Payee(), "ACMECORP");
    EXPECT_EQ(first->RawName(), "ACMECORP");
    EXPECT_EQ(first->Memo(), "A & B &lt;x&gt;");
    // Oldest first: the ledger balance is the last transaction's, earlier ones walk back from it.
    EXPECT_DOUBLE_EQ(first->Balance(), 1084.56);

    const TParsedTransaction *check = r.Transactions[1];
    // DTUSER 20180306120000 is used for lack of DTPOSTED, and noon adds half a day.
    EXPECT_EQ(check->Date(), Day(2018, 3, 6) + 0.5);
    EXPECT_EQ(check->CheckNum(), "101");
    EXPECT_EQ(check->Reference2(), "R9");
    EXPECT_DOUBLE_EQ(check->Balance(), 984.56);

    const TParsedTransaction *salary = r.Transactions[2];
    EXPECT_DOUBLE_EQ(salary->AmountIn(), 250);
    // The CURRENCY block sets this transaction's currency and rate; the account keeps CURDEF.
    EXPECT_EQ(salary->Currency(), "EUR");
    EXPECT_DOUBLE_EQ(salary->Rate(), 1.5);
    EXPECT_DOUBLE_EQ(salary->Balance(), 1234.56);

    // Mode 0 opens the load and mode 2 closes it, both with progress 0.
    EXPECT_EQ(r.LoadCalls.first(), std::make_pair(0, 0));
    EXPECT_EQ(r.LoadCalls.last(), std::make_pair(2, 0));
}

TEST_F(OFXReaderTest, DatesFallBackToTheUserDateAndEachTransactionHasItsOwn)
{
    // The first has only DTUSER, which becomes both its date and its initiated date; in the
    // second, DTPOSTED gives the initiated and trade dates and DTSETTLE the settle date.
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST>"
                   "<STMTTRN><DTUSER>20180306<TRNAMT>-1</STMTTRN>"
                   "<STMTTRN><DTPOSTED>20180307<DTSETTLE>20180309<TRNAMT>-2</STMTTRN>"
                   "</BANKTRANLIST></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 2);
    EXPECT_EQ(r.Transactions[0]->Date(), Day(2018, 3, 6));
    EXPECT_EQ(r.Transactions[0]->InitiatedDate(), Day(2018, 3, 6));
    EXPECT_EQ(r.Transactions[1]->InitiatedDate(), Day(2018, 3, 7));
    EXPECT_EQ(r.Transactions[1]->SettleDate(), Day(2018, 3, 9));
    EXPECT_EQ(r.Transactions[1]->TradeDate(), Day(2018, 3, 7));
}

TEST_F(OFXReaderTest, RootMustBeWrittenInCapitals)
{
    // A lower-case root is not found, so nothing is read.
    EXPECT_EQ(Read("<ofx><STMTRS><STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN></STMTRS></ofx>").Result, 0);
    // OFC is accepted as a root even after junk text, and its closing tag sets EndFound.
    TRead ofc = Read("junk before <OFC><STMTRS><STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN></STMTRS></OFC>");
    EXPECT_EQ(ofc.Result, 1);
    EXPECT_TRUE(ofc.Info.EndFound);
    EXPECT_TRUE(ParsedAccounts().size() == 1);
}

TEST_F(OFXReaderTest, XmlAndSgmlFormsReadAlike)
{
    const QString sgml = "<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>CAD<CCACCTFROM><ACCTID>4111"
                         "</CCACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180305<TRNAMT>-9.5<FITID>X1"
                         "<NAME>Shop</STMTTRN></BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>";
    const QString xml = "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS>"
                        "<CCSTMTRS><CURDEF>CAD</CURDEF><CCACCTFROM><ACCTID>4111</ACCTID></CCACCTFROM><BANKTRANLIST>"
                        "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20180305</DTPOSTED><TRNAMT>-9.5</TRNAMT>"
                        "<FITID>X1</FITID><NAME>Shop</NAME></STMTTRN></BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS>"
                        "</CREDITCARDMSGSRSV1></OFX>";
    // The list is cleared and the model restarted after each form, so the second form starts with
    // no accounts left from the first.
    for (const QString &text : {sgml, xml}) {
        TRead r = Read(text);
        ASSERT_EQ(r.Transactions.Count(), 1);
        const TParsedTransaction *T = r.Transactions[0];
        EXPECT_EQ(T->Payee(), "Shop");
        EXPECT_EQ(T->Reference(), "X1");
        EXPECT_DOUBLE_EQ(T->Amount(), -9.5);
        EXPECT_EQ(T->Account()->AccountID(), "4111");
        EXPECT_EQ(T->Account()->AccountType(), ACCOUNT_TYPE_CREDITCARD);
        EXPECT_EQ(T->Account()->AccountRawType(), "CREDITCARD");
        EXPECT_EQ(T->Account()->Currency(), "CAD");
        r.Transactions.Clear();
        ModelShutdown();
        ModelStartup();
    }
}

TEST_F(OFXReaderTest, TwoStatementsGiveTwoAccountsEachWithItsOwnTransactions)
{
    // Each STMTRS opens its own account, and row numbers keep counting across statements, so the
    // third transaction is row 3.
    TRead r = Read("<OFX><STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM><BANKTRANLIST>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-1<NAME>a</STMTTRN></BANKTRANLIST></STMTRS>"
                   "<STMTRS><BANKACCTFROM><ACCTID>2</BANKACCTFROM><BANKTRANLIST>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-2<NAME>b</STMTTRN><STMTTRN><DTPOSTED>20180305<TRNAMT>-3<NAME>c</STMTTRN>"
                   "</BANKTRANLIST></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 3);
    const TParsedAccount *one = r.Transactions[0]->Account();
    const TParsedAccount *two = r.Transactions[1]->Account();
    EXPECT_EQ(one->AccountID(), "1");
    EXPECT_EQ(two->AccountID(), "2");
    EXPECT_EQ(one->Transactions().size(), 1u);
    EXPECT_EQ(two->Transactions().size(), 2u);
    EXPECT_EQ(r.Transactions[2]->Account(), two);
    EXPECT_EQ(r.Transactions[2]->Row(), 3);
}

TEST_F(OFXReaderTest, SecondTransactionOpenedWhileOneIsOpenCompletesTheFirst)
{
    // Never-closed aggregates, then one left open at the very end of the text.
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1<NAME>a<STMTTRN><DTPOSTED>20180305<TRNAMT>-2<NAME>b"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-3<NAME>c");
    // Each new STMTTRN completes the open one and the end of the text completes the last, so all
    // three arrive; without a closing OFX tag EndFound stays false.
    EXPECT_EQ(r.Result, 3);
    ASSERT_EQ(r.Transactions.Count(), 3);
    EXPECT_EQ(r.Transactions[0]->Payee(), "a");
    EXPECT_EQ(r.Transactions[1]->Payee(), "b");
    EXPECT_EQ(r.Transactions[2]->Payee(), "c");
    EXPECT_DOUBLE_EQ(r.Transactions[2]->Amount(), -3);
    EXPECT_TRUE(r.Info.RootFound);
    EXPECT_FALSE(r.Info.EndFound);
}

TEST_F(OFXReaderTest, TransferBlockKeepsTheStatementsOwnAccount)
{
    // None of the BANKACCTTO values reaches the account, which keeps the statement's own
    // BANKACCTFROM values, an empty branch among them.
    TRead r = Read("<OFX><STMTRS><BANKACCTFROM><BANKID>111<ACCTID>MAIN<ACCTTYPE>CHECKING</BANKACCTFROM>"
                   "<BANKTRANLIST><STMTTRN><TRNTYPE>XFER<DTPOSTED>20180305<TRNAMT>-50<NAME>To savings"
                   "<BANKACCTTO><BANKID>222<BRANCHID>3<ACCTID>SAVE<ACCTTYPE>SAVINGS</BANKACCTTO></STMTTRN>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-5<NAME>fee</STMTTRN></BANKTRANLIST></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 2);
    const TParsedAccount *A = r.Transactions[0]->Account();
    EXPECT_EQ(A, r.Transactions[1]->Account());
    EXPECT_EQ(A->AccountID(), "MAIN");
    EXPECT_EQ(A->BankID(), "111");
    EXPECT_EQ(A->BranchID(), "");
    EXPECT_EQ(A->AccountType(), ACCOUNT_TYPE_CHEQUING);
    EXPECT_EQ(ParsedAccounts().size(), 1u);
}

TEST_F(OFXReaderTest, CardTransferBlocksWithTwoSubAccountsGiveTwoAccounts)
{
    // The same card number with sub account 01 twice and 02 once: transactions with the same sub
    // account share an account, and a new sub account opens another, both keeping 4111 and the
    // card type.
    TRead r = Read("<OFX><CCSTMTRS><CCACCTFROM><ACCTID>4111</CCACCTFROM><BANKTRANLIST>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-1<CCACCTTO><ACCTID>01</CCACCTTO></STMTTRN>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-2<CCACCTTO><ACCTID>01</CCACCTTO></STMTTRN>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-3<CCACCTTO><ACCTID>02</CCACCTTO></STMTTRN>"
                   "</BANKTRANLIST></CCSTMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 3);
    const TParsedAccount *first = r.Transactions[0]->Account();
    const TParsedAccount *second = r.Transactions[2]->Account();
    ASSERT_NE(first, second);
    EXPECT_EQ(r.Transactions[1]->Account(), first);
    EXPECT_EQ(first->AccountID(), "4111");
    EXPECT_EQ(second->AccountID(), "4111");
    EXPECT_EQ(first->SubAccountID(), "01");
    EXPECT_EQ(second->SubAccountID(), "02");
    EXPECT_EQ(second->AccountType(), ACCOUNT_TYPE_CREDITCARD);
}

TEST_F(OFXReaderTest, TransactionListWithoutStatementOpensACheckingAccount)
{
    // A transaction list outside any statement still opens an account, typed as checking.
    TRead r = Read("<OFX><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN></BANKTRANLIST></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Account()->AccountRawType(), "CHECKING");
    EXPECT_EQ(r.Transactions[0]->Account()->AccountType(), ACCOUNT_TYPE_CHEQUING);
    // Restarted so that the empty check below refers only to the second read.
    ModelShutdown();
    ModelStartup();
    // An investment list with no statement around it opens nothing, and its transaction is not
    // read.
    TRead none = Read("<OFX><INVTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN></INVTRANLIST></OFX>");
    EXPECT_EQ(none.Result, 0);
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(OFXReaderTest, StatementWithoutTransactionsLeavesNoAccount)
{
    // The first statement's list is empty and the second has none; neither leaves an account, and
    // the result is 0.
    TRead r = Read("<OFX><STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM><BANKTRANLIST></BANKTRANLIST></STMTRS>"
                   "<STMTRS><BANKACCTFROM><ACCTID>2</BANKACCTFROM></STMTRS></OFX>");
    EXPECT_EQ(r.Result, 0);
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(OFXReaderTest, LedgerBalanceUnderADecimalComma)
{
    // Decimal comma and point grouping for the rest of the test.
    rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
    rtl::ScopedFormatSettings comma(settings);
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1.50</STMTTRN></BANKTRANLIST>"
                   "<AVAILBAL><BALAMT>7.00</AVAILBAL><LEDGERBAL><BALAMT>1234.56</LEDGERBAL></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 1);
    // The raw balance is stored with the locale's decimal comma while the number stays 1234.56,
    // and the ledger balance wins over the available balance written before it.
    EXPECT_EQ(r.Transactions[0]->Account()->RawBalance(), "1234,56");
    EXPECT_DOUBLE_EQ(r.Transactions[0]->Account()->Balance(), 1234.56);
    EXPECT_DOUBLE_EQ(r.Transactions[0]->Amount(), -1.5);
}

TEST_F(OFXReaderTest, NewestFirstStatementBalancesWalkBackwards)
{
    // Dates run from newest to oldest: the first row gets the ledger 100 and the second 100 -
    // (-10) = 110.
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST>"
                   "<STMTTRN><DTPOSTED>20180310<TRNAMT>-10</STMTTRN>"
                   "<STMTTRN><DTPOSTED>20180301<TRNAMT>25</STMTTRN>"
                   "</BANKTRANLIST><LEDGERBAL><BALAMT>100</LEDGERBAL></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 2);
    EXPECT_DOUBLE_EQ(r.Transactions[0]->Balance(), 100);
    EXPECT_DOUBLE_EQ(r.Transactions[1]->Balance(), 110);
}

TEST_F(OFXReaderTest, InvestmentStatementWithSecurityList)
{
    // The security list comes after the transactions, yet the buy gets the fund's name and ticker,
    // matched by CUSIP type and id.
    TRead r = Read(R"(<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><DTASOF>20180310<CURDEF>USD
<INVACCTFROM><BROKERID>1<ACCTID>B7</INVACCTFROM><INVTRANLIST><DTSTART>20180301<DTEND>20180310
<BUYMF><INVBUY><INVTRAN><FITID>T1<DTTRADE>20180305</INVTRAN><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID>
<UNITS>10<UNITPRICE>100<COMMISSION>5<TOTAL>-1005</INVBUY><BUYTYPE>BUY</BUYMF>
<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20180306<TRNAMT>25<FITID>C1<NAME>Dividend</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>
</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
<SECLISTMSGSRSV1><SECLIST>
<MFINFO><SECINFO><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>A&amp;B Fund<TICKER>ABF</SECINFO></MFINFO>
<STOCKINFO><SECINFO><SECID><UNIQUEIDTYPE>CUSIP</SECID><SECNAME>No id</SECINFO></STOCKINFO>
</SECLIST></SECLISTMSGSRSV1></OFX>)");
    ASSERT_EQ(r.Transactions.Count(), 2);
    const TParsedTransaction *buy = r.Transactions[0];
    // The action is the aggregate's tag, the amount its TOTAL and the date its DTTRADE.
    EXPECT_EQ(buy->InvestmentAction(), "BUYMF");
    EXPECT_EQ(buy->Reference(), "T1");
    EXPECT_EQ(buy->Date(), Day(2018, 3, 5));
    EXPECT_DOUBLE_EQ(buy->Amount(), -1005);
    EXPECT_DOUBLE_EQ(buy->Quantity(), 10);
    EXPECT_DOUBLE_EQ(buy->Price(), 100);
    EXPECT_DOUBLE_EQ(buy->Commission(), 5);
    EXPECT_EQ(buy->SecurityID(), "123456789");
    EXPECT_EQ(buy->SecurityType(), "CUSIP");
    EXPECT_EQ(buy->SecurityName(), "A&B Fund");
    EXPECT_EQ(buy->Ticker(), "ABF");
    EXPECT_EQ(buy->Account()->AccountType(), ACCOUNT_TYPE_INVESTMENT);
    EXPECT_EQ(buy->Account()->AccountID(), "B7");
    // The INVBANKTRAN cash transaction is read as a plain transaction without an action.
    EXPECT_EQ(r.Transactions[1]->InvestmentAction(), "");
    EXPECT_EQ(r.Transactions[1]->Payee(), "Dividend");
    // The security without identifier is not registered.
    ASSERT_EQ(Securities().Count(), 1);
    // Securities are keyed by id type and id, joined by a colon.
    EXPECT_EQ(Securities().Key(0), "CUSIP:123456789");
}

TEST_F(OFXReaderTest, GenericBankPhrasesMakeWayForTheMemo)
{
    // POS PURCHASE 0412 is taken as a generic phrase: the memo becomes the payee, and the phrase
    // follows the memo after a blank.
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1<NAME>POS PURCHASE 0412<MEMO>ACME STORE"
                   "</STMTTRN></BANKTRANLIST></STMTRS></OFX>");
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Payee(), "ACME STORE");
    EXPECT_EQ(r.Transactions[0]->Memo(), "ACME STORE POS PURCHASE 0412");
}

TEST_F(OFXReaderTest, ProgressCallbackThatStopsStillDeliversWhatWasRead)
{
    // Calls ParseStrings directly to give the callback its own logic, with no frame info
    // requested.
    TRead r;
    bool stopped = false;
    const QStringList lines = rtl::SplitLines("<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN>"
                                              "<STMTTRN><DTPOSTED>20180305<TRNAMT>-2</STMTTRN><STMTTRN><DTPOSTED>20180305<TRNAMT>-3</STMTTRN>");
    r.Result = TOFXParser::ParseStrings(
        lines, "s.ofx",
        [&stopped](int mode, int progress) {
            // Stops the reading once two transactions are read, then the delivery after the first.
            if (mode == 1 && !stopped && progress >= 2)
                stopped = true;
            // Once stopped, every mode 1 call is answered false; all other calls are answered
            // true.
            return !(mode == 1 && stopped);
        },
        [&r](TParsedTransaction *T) { r.Transactions.Add(T); });
    // The result counts the two transactions read before stopping, though only the first was
    // delivered.
    EXPECT_EQ(r.Result, 2);
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_DOUBLE_EQ(r.Transactions[0]->Amount(), -1);
    // The transaction skipped after the callback said no is released; its account stays with
    // the delivered one only.
    EXPECT_EQ(r.Transactions[0]->Account()->Transactions().size(), 1u);
}

TEST_F(OFXReaderTest, TransactionWithoutAnyValueIsDropped)
{
    // The empty STMTTRN and the empty BUYMF carry no value and are dropped; the kept one is row 1,
    // so dropped ones take no row number.
    TRead r = Read("<OFX><STMTRS><BANKTRANLIST><STMTTRN></STMTTRN><BUYMF></BUYMF>"
                   "<STMTTRN><DTPOSTED>20180305<TRNAMT>-1</STMTTRN></BANKTRANLIST></STMTRS></OFX>");
    EXPECT_EQ(r.Result, 1);
    ASSERT_EQ(r.Transactions.Count(), 1);
    EXPECT_EQ(r.Transactions[0]->Row(), 1);
}

TEST_F(OFXReaderTest, DateTimeTexts)
{
    // Fractional seconds count, but the bracketed zone is not applied, so noon stays noon.
    EXPECT_EQ(TOFXParser::OFXStrToDate("20180305120000.500[-5:EST]"),
              rtl::ComposeDateTime(Day(2018, 3, 5), rtl::EncodeTime(12, 0, 0, 500)));
    EXPECT_EQ(TOFXParser::OFXStrToDate("20180305"), Day(2018, 3, 5));
    // Twelve digits read as date, hours and minutes: 12:30 is 12.5 / 24 of a day.
    EXPECT_EQ(TOFXParser::OFXStrToDate("201803051230"), Day(2018, 3, 5) + 12.5 / 24);
    // Impossible days, months or hours, empty text and non-digit text all give 0.
    EXPECT_EQ(TOFXParser::OFXStrToDate("20180230"), 0);
    EXPECT_EQ(TOFXParser::OFXStrToDate("20181305"), 0);
    EXPECT_EQ(TOFXParser::OFXStrToDate(""), 0);
    EXPECT_EQ(TOFXParser::OFXStrToDate("abc"), 0);
    EXPECT_EQ(TOFXParser::OFXStrToDate("20180305250000"), 0);
    rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
    settings.DecimalSeparator = u',';
    rtl::ScopedFormatSettings comma(settings);
    // Under a decimal comma the .500 no longer counts, and the result is plain noon, half a day.
    EXPECT_EQ(TOFXParser::OFXStrToDate("20180305120000.500[-5:EST]"), Day(2018, 3, 5) + 0.5);
}

} // namespace

namespace {

// What a read gives, as one text: the count, the frame, the load calls and each transaction.
QString ReadAsText(const QString &text, bool fromText)
{
    TParsedTransactionList list;
    QStringList calls;
    TOFXDocumentInfo info;
    // Records each load call as mode:progress, in call order.
    const TLoadCallback load = [&calls](int mode, int progress) {
        calls << QStringLiteral("%1:%2").arg(mode).arg(progress);
        return true;
    };
    const TImportItemCallback take = [&list](TParsedTransaction *T) { list.Add(T); };
    // fromText picks ParseText on the whole text, otherwise ParseStrings on its split lines, both
    // with the same path and callbacks.
    const int count = fromText ? TOFXParser::ParseText(text, "/statements/bank.ofx", load, take, &info)
                               : TOFXParser::ParseStrings(rtl::SplitLines(text), "/statements/bank.ofx", load, take, &info);
    // The count, the frame flags, the undated count and the calls come first, then one |-joined
    // line per transaction, so any difference shows up in one string.
    QStringList out{QString::number(count), QString::number(info.RootFound), QString::number(info.EndFound),
                    QString::number(info.UndatedLeftOut), calls.join(u' ')};
    for (const TParsedTransaction *T : list)
        out << QStringList{T->AccountID(), QString::number(T->Date()), QString::number(T->SettleDate()),
                           QString::number(T->TradeDate()), QString::number(T->Amount()), T->Payee(), T->RawName(),
                           T->Memo(), T->RawMemo(), T->CheckNum(), T->Reference(), T->Reference2(),
                           T->TransType(), T->GetCurrency()}
                   .join(u'|');
    // Clears the list and restarts the model so both reads of a pair run against the same empty
    // state.
    list.Clear();
    ModelShutdown();
    ModelStartup();
    return out.join(u'\n');
}

} // namespace

TEST_F(OFXReaderTest, ReadingTheWholeTextGivesWhatItsLinesGive)
{
    const QString bank = QString::fromUtf8(kBank);
    QString crlf = bank;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QString cr = bank;
    cr.replace(u'\n', u'\r');
    QString blankLines = bank;
    blankLines.replace(u'\n', QStringLiteral("\n\r\n\r\r\n"));
    // The same statement with CRLF, CR alone, blank lines between lines, trimmed, or after leading
    // blank lines must read alike whether the parser gets the text or its lines.
    const QString texts[] = {
        bank, crlf, cr, blankLines, bank.trimmed(), QStringLiteral("\n\n") + bank,
        // A value that runs over a break, a cut-off document, no root at all, nothing.
        QStringLiteral("<OFX><STMTRS><STMTTRN><DTPOSTED>20180305\r\n<TRNAMT>-1<NAME>A\rB</STMTTRN></STMTRS></OFX>"),
        QStringLiteral("<OFX><STMTRS><STMTTRN><DTPOSTED>20180305<TRNAMT>-1\n"),
        QStringLiteral("OFXHEADER:100\r\n\r\n"), QString(),
    };
    // The first 60 characters name the text that failed.
    for (const QString &text : texts)
        EXPECT_EQ(ReadAsText(text, true), ReadAsText(text, false)) << text.left(60).toStdString();
}
