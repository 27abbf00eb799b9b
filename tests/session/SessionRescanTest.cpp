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
