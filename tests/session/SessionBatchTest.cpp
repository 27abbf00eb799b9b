// Files chosen together, on the session alone: text files of one batch accumulate, files of
// no known kind are skipped, a file that cannot be read gives the load message and the batch
// goes on, and a workbook starts the list afresh, also when its scan fails.
#include <stdexcept>

#include "SessionFixture.h"

using moxtest::SessionTest;

namespace {
const QString kCannotOpen =
    QStringLiteral("Cannot open the file. If you have it opened in Excel, please close there and try again.");
} // namespace

TEST_F(SessionTest, TextFilesOfOneBatchAccumulateAndOthersAreSkipped)
{
    const QStringList messages = LoadBatch({AppData("bank.csv"), AppData("notes.pdf"), AppData("missing.csv"),
                                            AppData("second.csv"), AppData("noext")});
    // The unreadable file gives the load message once; the batch goes on.
    EXPECT_EQ(messages, QStringList{kCannotOpen});
    EXPECT_EQ(session->Transactions().Count(), 3);
    EXPECT_EQ(Cells(QStringLiteral("Row #")), (QStringList{"1", "2", "3"}));  // rows keep counting across the batch
    // Lines, layout and header list are those of the last file loaded.
    EXPECT_EQ(session->Lines(), (QStringList{"Date,Payee,Amount", "02/01/2024,RENT,-900.00"}));
    EXPECT_EQ(session->LinesLabel(), QStringLiteral("second.csv"));
    EXPECT_EQ(session->CSVHeader(), (QStringList{"Do not use", "Date", "Payee", "Amount"}));
    EXPECT_EQ(session->MappedColumn(Column(QStringLiteral("Date"))), QStringLiteral("Date"));

    // A new batch starts from an empty list.
    EXPECT_TRUE(LoadBatch({AppData("second.csv")}).isEmpty());
    EXPECT_EQ(session->Transactions().Count(), 1);
    // A file without transactions adds nothing and says nothing.
    EXPECT_TRUE(LoadBatch({AppData("second.csv"), AppData("empty.csv")}).isEmpty());
    EXPECT_EQ(session->Transactions().Count(), 1);
}

TEST_F(SessionTest, WorkbookDropsTheFilesLoadedBeforeItAndLaterTextFilesAccumulate)
{
    // The same workbook under a mixed-case extension is still a workbook.
    QFile sheet(AppData("sheet.xlsx"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QString xlsm = WriteFile(QStringLiteral("sheet.Xlsm"), sheet.readAll());
    const struct {
        QStringList files;
        QStringList payees;
        QString firstLine;  // of the lines held
    } cases[] = {
        {{AppData("bank.csv"), AppData("sheet.xlsx"), AppData("second.csv")},
         {"SHEET ONE", "SHEET TWO", "RENT"},
         QStringLiteral("Date,Payee,Amount")},
        {{AppData("bank.csv"), xlsm}, {"SHEET ONE", "SHEET TWO"}, QStringLiteral("Date,Description,Amount")},
    };
    for (const auto &c : cases) {
        const std::string what = c.files.join(u' ').toStdString();
        EXPECT_TRUE(LoadBatch(c.files).isEmpty()) << what;
        EXPECT_EQ(Cells(QStringLiteral("Name (Payee/r)")), c.payees) << what;
        QStringList rows;
        for (int r = 1; r <= c.payees.size(); ++r)
            rows << QString::number(r);
        EXPECT_EQ(Cells(QStringLiteral("Row #")), rows) << what;
        EXPECT_EQ(session->Lines().value(0), c.firstLine) << what;
    }
    EXPECT_EQ(Cell(QStringLiteral("Amount"), 1), QStringLiteral("20.00"));

    // A workbook that cannot be opened fails before the list is emptied: the batch keeps
    // what came before it.
    const QStringList messages = LoadBatch({AppData("bank.csv"), AppData("missing.xlsx")});
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(session->Transactions().Count(), 2);
}

TEST_F(SessionTest, FileNamedXlsThatHoldsTextIsReadAsText)
{
    const QString xls = moxtest::DataPath(QStringLiteral("import/csv_export.xls"));
    EXPECT_EQ(TConversionSession::StatementKind(xls), TStatementKind::Text);
    EXPECT_TRUE(LoadBatch({AppData("bank.csv"), xls}).isEmpty());
    // The text road: the file adds its rows to the batch.
    ASSERT_EQ(session->Transactions().Count(), 4);
    EXPECT_EQ(Cell(QStringLiteral("Amount"), 3), QStringLiteral("2,500.00"));
}

TEST_F(SessionTest, WorkbookScanFailingAfterTheListWasEmptiedLeavesEverythingEmpty)
{
    // A scan that fails after it has appended the workbook's transactions.
    auto failingSheet = [this](const TCSVRowCallback &row, const QString &label) {
        const int n = session->ScanLoadedLines(row, label);
        if (label.endsWith(QStringLiteral(".xlsx")))
            throw std::runtime_error("scan");
        return n;
    };
    const struct {
        QStringList files;
        int count;  // transactions and mapped accounts alike
    } cases[] = {
        {{AppData("bank.csv"), AppData("sheet.xlsx")}, 0},
        {{AppData("bank.csv"), AppData("sheet.xlsx"), AppData("second.csv")}, 1},  // the batch goes on
    };
    for (const auto &c : cases) {
        const std::string what = c.files.join(u' ').toStdString();
        const QStringList messages = LoadBatch(c.files, TInputOptions(), failingSheet);
        ASSERT_EQ(messages.size(), 1) << what;
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Cannot open the file."))) << what;
        EXPECT_EQ(session->Transactions().Count(), c.count) << what;
        EXPECT_EQ(int(session->MappedAccounts().size()), c.count) << what;
    }
    EXPECT_EQ(Cell(QStringLiteral("Name (Payee/r)"), 0), QStringLiteral("RENT"));
}

// A scan that lets go of the lines it has split (a run that converts and ends) reads the same
// transactions and writes the same file; the lines list keeps its size and its header line.
TEST_F(SessionTest, ScanThatReleasesLinesReadsTheSameRows)
{
    const QStringList batch{AppData("bank.csv"), AppData("sheet.xlsx"), AppData("second.csv")};
    const QStringList titles{"Row #", "Date", "Amount", "Name (Payee/r)", "Memo"};
    auto read = [&](bool release, QStringList &lines) {
        session->SetScanReleasesLines(release);
        EXPECT_TRUE(LoadBatch(batch).isEmpty()) << release;
        lines = session->Lines();
        QStringList cells;
        for (const QString &title : titles)
            cells << Cells(title);
        return std::make_pair(cells, Convert());
    };
    QStringList kept, released;
    const auto plain = read(false, kept);
    const auto releasing = read(true, released);
    EXPECT_EQ(releasing.first, plain.first);
    EXPECT_EQ(releasing.second, plain.second);
    ASSERT_EQ(kept.size(), 2);
    ASSERT_EQ(released.size(), kept.size());
    EXPECT_EQ(released.at(0), kept.at(0));
    EXPECT_TRUE(released.at(1).isNull());
    EXPECT_FALSE(kept.at(1).isNull());
}
