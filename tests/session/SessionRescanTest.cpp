// Corrections after a load, on the session alone: the sign of the amounts and the payees
// taken from the memos, and what a re-scan does to them.
#include "SessionFixture.h"

using moxtest::SessionTest;

TEST_F(SessionTest, AmountSignSwapsAmountsAndSplitsAndTwiceRestores)
{
    Load(AppData(QStringLiteral("splits.csv")));  // Gross and Fee are the split columns, Net the amount
    ASSERT_EQ(session->Transactions().Count(), 2);
    const struct {
        const char *title;
        QStringList loaded, swapped;
    } columns[] = {
        {"Amount", {"96.80", "-39.00"}, {"-96.80", "39.00"}},
        {"Deposit", {"96.80", ""}, {"", "39.00"}},
        {"Withdrawal", {"", "39.00"}, {"96.80", ""}},
        {"Split 1", {"100.00", "-40.00"}, {"-100.00", "40.00"}},
        {"Split 2", {"-3.20", "1.00"}, {"3.20", "-1.00"}},
        {"Split Category 1", {"Gross", "Gross"}, {"Gross", "Gross"}},
    };
    const QByteArray loadedQif = Convert();
    EXPECT_TRUE(loadedQif.contains("T96.80\n")) << loadedQif.constData();
    EXPECT_TRUE(loadedQif.contains("SGross\n$100.00\nSFee\n$-3.20\n")) << loadedQif.constData();

    for (int round = 1; round <= 2; ++round) {
        session->ChangeAmountSign();
        for (const auto &c : columns)
            EXPECT_EQ(Cells(QString::fromLatin1(c.title)), round == 1 ? c.swapped : c.loaded)
                << c.title << " round " << round;
        if (round == 1) {
            const QByteArray qif = Convert();
            EXPECT_TRUE(qif.contains("T-96.80\n")) << qif.constData();
            EXPECT_TRUE(qif.contains("SGross\n$-100.00\nSFee\n$3.20\n")) << qif.constData();
        }
    }
    EXPECT_EQ(Convert(), loadedQif);

    // A re-scan undoes a swap.
    session->ChangeAmountSign();
    TInputOptions dayFirst;
    dayFirst.DateOrder = 1;
    session->Rescan(dayFirst);
    EXPECT_EQ(Cells(QStringLiteral("Amount")), columns[0].loaded);
}

TEST_F(SessionTest, MissingNameFromMemoDerivesPayeesAgain)
{
    TInputOptions off;
    off.PayeeFromMemo = false;
    Load(AppData(QStringLiteral("bank.csv")), off);  // no name column: the payee can only come from the memo
    const QString payee = QStringLiteral("Name (Payee/r)");
    EXPECT_EQ(Cells(payee), (QStringList{"", ""}));
    EXPECT_FALSE(Convert().contains("PCOFFEE SHOP\n"));

    session->PostParse(true);
    EXPECT_EQ(Cells(payee), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));
    EXPECT_TRUE(Convert().contains("PCOFFEE SHOP\n"));

    // Without the option the derived payees stay until the next re-scan.
    session->PostParse(false);
    EXPECT_EQ(Cells(payee), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));
    off.DateOrder = 2;
    session->Rescan(off);
    EXPECT_EQ(Cells(payee), (QStringList{"", ""}));
}

// Setting the memos again gives each row its memo as read: a memo that the reading enhanced
// (an OFX name that is a card phrase goes after it) is the memo as read again, and one that
// was never changed stays as it is.
TEST_F(SessionTest, PostParseGivesEachRowItsMemoAsRead)
{
    const QString path = WriteFile(QStringLiteral("enhanced.ofx"),
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS>"
        "<BANKACCTFROM><BANKID>100<ACCTID>111<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180305<TRNAMT>-9.50<FITID>A1<NAME>POS PURCHASE 0412<MEMO>SHOP</STMTTRN>"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180306<TRNAMT>-4.00<FITID>A2<NAME>CAFE<MEMO>LATTE</STMTTRN>"
        "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20180310</LEDGERBAL></STMTRS></STMTTRNRS>"
        "</BANKMSGSRSV1></OFX>\n");
    ASSERT_EQ(session->ReadStatementFile(path, TInputOptions(), TLoadSteps()).Added, 2);
    const auto memos = [this] {
        QStringList memos;
        for (const TParsedTransaction *T : session->Transactions())
            memos << T->Memo() + u'|' + T->RawMemo();
        return memos;
    };
    EXPECT_EQ(memos(), (QStringList{"SHOP POS PURCHASE 0412|SHOP", "LATTE|LATTE"}));
    session->PostParse(false);
    EXPECT_EQ(memos(), (QStringList{"SHOP|SHOP", "LATTE|LATTE"}));
    for (const TParsedTransaction *T : session->Transactions())
        EXPECT_TRUE(T->HasMemo() && T->isTouched()) << T->Memo().toStdString();
}
