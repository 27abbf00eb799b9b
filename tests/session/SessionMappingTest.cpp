// Re-scans of the held lines on the session alone: a new date order, the roles the user gives
// to columns, "Process as is", a new input encoding, and what each keeps (the chosen year,
// the name of the file whose lines are held) or undoes (a swap of the amount sign).
#include <functional>

#include "SessionFixture.h"
#include "import/CSVParser.h"
#include "model/DateHelper.h"

using moxtest::SessionTest;

namespace {

// The layout's roles, date order, separator, start line and header flag as one text.
QString LayoutText(const TCSVConfig &c)
{
    QStringList roles;
    GetConfigStrings(c, roles);
    return roles.join(u'|') + QStringLiteral(" / %1 %2 %3 %4 %5")
                                  .arg(c.CDateFormat, QString(c.CFieldSeparator))
                                  .arg(c.StartLine)
                                  .arg(int(c.CHasHeader))
                                  .arg(c.TickerField);
}

} // namespace

class SessionMappingTest : public SessionTest {
protected:
    // Gives the role of the grid column with this title to a column (empty: none).
    void Map(const QString &title, const QString &header) { session->SetMappedColumn(Column(title), header); }
};

TEST_F(SessionMappingTest, DateOrderRescansTheHeldLinesNotTheFileOnDisk)
{
    const QString path = WriteFile(QStringLiteral("held.csv"), "Date,Description,Amount\n"
                                                               "03/05/2024,FIRST SHOP,-10.00\n"
                                                               "04/06/2024,SECOND SHOP,25.00\n");
    Load(path);
    ASSERT_EQ(session->Transactions().Count(), 2);
    const QString layoutBefore = LayoutText(session->Conf());
    const QStringList linesBefore = session->Lines();
    EXPECT_EQ(Cells("Date"), (QStringList{"03/05/2024", "04/06/2024"}));

    // The file changes on disk; the re-scan must not see it.
    WriteFile(QStringLiteral("held.csv"), "Date,Description,Amount\n07/08/2023,OTHER,-1.00\n");
    TInputOptions dayFirst;
    dayFirst.DateOrder = 1;
    EXPECT_EQ(session->Rescan(dayFirst), 2);
    EXPECT_EQ(Cells("Date"), (QStringList{"05/03/2024", "06/04/2024"}));
    EXPECT_EQ(Cells("Memo"), (QStringList{"FIRST SHOP", "SECOND SHOP"}));
    EXPECT_EQ(session->Lines(), linesBefore);
    // Only the date order of the layout changed.
    EXPECT_EQ(session->Conf().CDateFormat, TDateHelper::GetDateFormatByIndex(1));
    TCSVConfig expected = session->Conf();
    expected.CDateFormat = TDateHelper::GetDateFormatByIndex(0);
    EXPECT_EQ(LayoutText(expected), layoutBefore);
    // The scan rebuilt the header list without the leading entry.
    EXPECT_EQ(session->CSVHeader(), (QStringList{"Date", "Description", "Amount"}));

    const QByteArray qif = Convert();
    EXPECT_TRUE(qif.contains("D05/03'2024\nT-10.00\n")) << qif.constData();
    EXPECT_TRUE(qif.contains("MSECOND SHOP\n")) << qif.constData();
    EXPECT_FALSE(qif.contains("OTHER"));

    // Only a new load reads the file again.
    Load(path);
    EXPECT_EQ(Cells("Memo"), (QStringList{"OTHER"}));
}

TEST_F(SessionMappingTest, ChoosingAColumnStoresItInTheLayoutAndRescans)
{
    const struct {
        const char *row, *column;  // "" for none
        QString TCSVConfig::*field;
        const char *cellTitle;
        QStringList cells;
        const char *inQif;     // a line the next Convert writes
        const char *notInQif;  // and one it no longer writes
    } cases[] = {
        {"Memo", "", &TCSVConfig::MemoField, "Memo", {"", ""}, "T-4.50\n", "MCOFFEE SHOP\n"},
        {"Name (Payee/r)", "Description", &TCSVConfig::NameField, "Name (Payee/r)", {"COFFEE SHOP", "PAYROLL ACME"},
         "PCOFFEE SHOP\n", "MCOFFEE SHOP\n"},
        {"Amount", "", &TCSVConfig::AmountField, "Amount", {"0.00", "0.00"}, "T0.00\n", "T-4.50\n"},
        {"Deposit", "Amount", &TCSVConfig::AmountInField, "Amount", {"4.50", "1,234.50"}, "T4.50\n", "T-4.50\n"},
        {"Split 1", "Amount", &TCSVConfig::Split1Field, "Split 1", {"-4.50", "1,234.50"}, "T4.50\n", "T0.00\n"},
        {"Tags", "Description", &TCSVConfig::TagField, "Tags", {"COFFEE SHOP", "PAYROLL ACME"}, "T4.50\n", ""},
    };
    Load(AppData(QStringLiteral("bank.csv")));
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        Map(QString::fromLatin1(c.row), column);
        EXPECT_EQ(session->Conf().*(c.field), column) << c.row;
        EXPECT_EQ(session->MappedColumn(Column(QString::fromLatin1(c.row))), column) << c.row;
        EXPECT_EQ(session->Rescan(TInputOptions()), 2) << c.row;
        EXPECT_EQ(Cells(QString::fromLatin1(c.cellTitle)), c.cells) << c.row;
        const QByteArray qif = Convert();
        EXPECT_TRUE(qif.contains(c.inQif)) << c.row << "\n" << qif.constData();
        if (*c.notInQif) {
            EXPECT_FALSE(qif.contains(c.notInQif)) << c.row << "\n" << qif.constData();
        }
        EXPECT_EQ(session->MappedColumn(Column(QStringLiteral("Date"))), QStringLiteral("Date")) << c.row;
    }
}

TEST_F(SessionMappingTest, RowsWithoutALayoutFieldOnlyRescan)
{
    Load(AppData(QStringLiteral("invest.csv")));
    // The layout reads the ticker column, but no role is mapped to it.
    EXPECT_EQ(session->Conf().TickerField, QStringLiteral("Ticker"));
    EXPECT_EQ(Cell("Ticker", 0), QStringLiteral("ACME"));
    const QString layout = LayoutText(session->Conf());
    for (const char *row : {"Security ID", "Ticker", "Split 5", "Split 8", "Split Category 1", "Split Category 4",
                            "Split Category 5", "Split Category 8"}) {
        const QString title = QString::fromLatin1(row);
        ASSERT_GE(Column(title), 0) << row;
        EXPECT_TRUE(session->MappedColumn(Column(title)).isEmpty()) << row;
        session->ChangeAmountSign();
        Map(title, QStringLiteral("Amount"));
        EXPECT_TRUE(session->MappedColumn(Column(title)).isEmpty()) << row;
        EXPECT_EQ(LayoutText(session->Conf()), layout) << row;
        EXPECT_EQ(session->Rescan(TInputOptions()), 3) << row;
        EXPECT_EQ(LayoutText(session->Conf()), layout) << row;
        EXPECT_EQ(Cell("Amount", 0), QStringLiteral("-15.00")) << row;  // the swap was undone
        EXPECT_EQ(Cell("Ticker", 0), QStringLiteral("ACME")) << row;
        EXPECT_EQ(Cell("Split 1", 0), QStringLiteral("0.00")) << row;
    }
}

TEST_F(SessionMappingTest, ProcessAsIsTakesEffectAtTheRescanAndHoldsForTheNextLoad)
{
    EXPECT_FALSE(NoBodyDetection());
    // A load finds the table below the preamble.
    Load(AppData(QStringLiteral("preamble.csv")));
    EXPECT_EQ(session->Conf().StartLine, 4);
    EXPECT_TRUE(session->Conf().CHasHeader);
    EXPECT_EQ(Cells("Memo"), (QStringList{"GROCERY", "SALARY"}));

    // The re-scan sets the switch and gives the same rows with the same layout.
    TInputOptions asIs;
    asIs.ProcessAsIs = true;
    EXPECT_EQ(session->Rescan(asIs), 2);
    EXPECT_TRUE(NoBodyDetection());
    EXPECT_EQ(session->Conf().StartLine, 4);
    EXPECT_EQ(Cells("Memo"), (QStringList{"GROCERY", "SALARY"}));

    // The next load takes the lines as they are.
    Load(AppData(QStringLiteral("preamble.csv")), asIs);
    EXPECT_EQ(session->Conf().StartLine, 0);
    EXPECT_FALSE(session->Conf().CHasHeader);

    // Off again: a re-scan with the held layout turns detection back on for the next load.
    const QStringList before = Cells("Date");
    session->Rescan(TInputOptions());
    EXPECT_FALSE(NoBodyDetection());
    EXPECT_EQ(session->Conf().StartLine, 0);
    EXPECT_EQ(Cells("Date"), before);
    Load(AppData(QStringLiteral("preamble.csv")));
    EXPECT_EQ(session->Conf().StartLine, 4);
}

TEST_F(SessionMappingTest, YearGoesIntoEveryDateAndEveryRescanPutsItBack)
{
    session->SetKeepsFileText(true);  // as the window's session does: an encoding change decodes again
    // Written with a year, without one, on 29 February, and a date that does not convert:
    // that row is left out, and counted.
    Load(AppData(QStringLiteral("orders.csv")));
    ASSERT_EQ(session->Transactions().Count(), 3);
    EXPECT_EQ(session->UndatedRowsMessage(), QStringLiteral("1 row without a readable date was left out"));
    struct Dates {
        QString loaded, year2022, year2023, loadedAgain;
    };
    const Dates dates[] = {
        {"03/05/2024", "03/05/2022", "03/05/2023", "03/05/2024"},
        {"04/06/2024", "04/06/2022", "04/06/2023", "04/06/2023"},  // no written year: the default
        {"02/29/2024", "02/28/2022", "02/28/2023", "02/29/2024"},
    };
    auto check = [&](QString Dates::*stage, const char *what) {
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Cell("Date", r), dates[r].*stage) << what << " row " << r;
    };
    check(&Dates::loaded, "loaded");

    ASSERT_TRUE(session->AdjustYear(2022));
    check(&Dates::year2022, "year 2022");
    EXPECT_EQ(TDateHelper::DefaultYear(), 2022);
    const QByteArray qif = Convert();
    EXPECT_TRUE(qif.contains("D03/05'2022\n") && qif.contains("D04/06'2022\n") && qif.contains("D02/28'2022\n"))
        << qif.constData();

    // Every re-scan reads the dates again from their text and puts the chosen year back in.
    // The options change one after the other, as a user's choices do.
    TInputOptions options;
    const std::pair<const char *, std::function<int()>> rescans[] = {
        {"mapping", [&] { Map(QStringLiteral("Memo"), QString()); return session->Rescan(options); }},
        {"date order", [&] { options.DateOrder = 1; return session->Rescan(options); }},
        {"date order back", [&] { options.DateOrder = 0; return session->Rescan(options); }},
        {"encoding", [&] { options.Encoding = QStringLiteral("UTF8"); return session->Redecode(options); }},
        {"process as is", [&] { options.ProcessAsIs = true; return session->Rescan(options); }},
    };
    for (const auto &[what, rescan] : rescans) {
        EXPECT_EQ(rescan(), 3) << what;
        ASSERT_EQ(session->Transactions().Count(), 3) << what;
        EXPECT_EQ(session->UndatedRowsMessage(), QStringLiteral("1 row without a readable date was left out")) << what;
        if (std::string(what) != "date order")  // D/M/Y reads the first dates as other days
            check(&Dates::year2022, what);
    }
    EXPECT_EQ(Cells("Memo"), (QStringList{"", "", ""}));
    ASSERT_TRUE(session->AdjustYear(2023));
    Map(QStringLiteral("Memo"), QStringLiteral("Description"));
    EXPECT_EQ(session->Rescan(options), 3);
    check(&Dates::year2023, "year 2023, re-scanned");
    EXPECT_TRUE(Convert().contains("D02/28'2023\n"));

    // A new choice of files reads the dates as written (a missing year is the default year);
    // their re-scans keep them so.
    Load(AppData(QStringLiteral("orders.csv")), options);
    check(&Dates::loadedAgain, "loaded again");
    Map(QStringLiteral("Memo"), QString());
    EXPECT_EQ(session->Rescan(options), 3);
    check(&Dates::loadedAgain, "loaded again, re-scanned");
}

TEST_F(SessionMappingTest, RescanThatFindsNothingLeavesNothingAndTheNextOneFillsAgain)
{
    Load(AppData(QStringLiteral("bank.csv")));
    Map(QStringLiteral("Amount"), QString());
    Map(QStringLiteral("Date"), QStringLiteral("Description"));  // no date, no amount: no row
    EXPECT_EQ(session->Rescan(TInputOptions()), 0);
    EXPECT_TRUE(session->Transactions().IsEmpty());
    EXPECT_TRUE(session->MappedAccounts().empty());
    session->ChangeAmountSign();
    EXPECT_FALSE(session->AdjustYear(2020));
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);

    Map(QStringLiteral("Date"), QStringLiteral("Date"));
    Map(QStringLiteral("Amount"), QStringLiteral("Amount"));
    EXPECT_EQ(session->Rescan(TInputOptions()), 2);
    EXPECT_EQ(Cells("Amount"), (QStringList{"-4.50", "1,234.50"}));
    EXPECT_EQ(session->UpdateAccountMapping(TAccountRowDefaults()).size(), 1u);
}

TEST_F(SessionMappingTest, AfterASkippedLastFileRescansReadTheHeldLinesUnderTheirFilesName)
{
    LoadBatch({AppData(QStringLiteral("bank.csv")), AppData(QStringLiteral("notes.pdf"))});
    ASSERT_EQ(session->Transactions().Count(), 2);
    EXPECT_EQ(session->LinesLabel(), QStringLiteral("bank.csv"));
    Map(QStringLiteral("Name (Payee/r)"), QStringLiteral("Description"));
    EXPECT_EQ(session->Rescan(TInputOptions()), 2);
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));
    // Accounts that a re-scan creates carry the name of the file whose lines are held, not
    // that of the skipped file; so do those of "Process as is".
    Map(QStringLiteral("Account Name"), QStringLiteral("Description"));
    ASSERT_EQ(session->Rescan(TInputOptions()), 2);
    EXPECT_EQ(Cells("Account Name"), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));
    for (const TParsedTransaction *T : session->Transactions())
        EXPECT_EQ(T->FileName(), QStringLiteral("bank.csv"));
    Map(QStringLiteral("Account Name"), QStringLiteral("Amount"));
    TInputOptions asIs;
    asIs.ProcessAsIs = true;
    ASSERT_EQ(session->Rescan(asIs), 2);
    for (const TParsedTransaction *T : session->Transactions())
        EXPECT_EQ(T->FileName(), QStringLiteral("bank.csv")) << T->AccountName().toStdString();
}
