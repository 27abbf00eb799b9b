// Corrections after a load through the window: which control scans the held lines again and
// which acts on the loaded transactions in place, what the grid, the "Source" tab, the
// progress label and the column-mapping panel show after each, and that fills from code set
// off nothing. What a re-scan gives (the date order, the roles given to columns, "Process as
// is", the chosen year, the sign and the payees from memos) is tested on the session in
// tests/session/SessionMappingTest.cpp and SessionRescanTest.cpp.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

#include "WindowFixture.h"
#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "model/Log.h"

using moxtest::WindowTest;

namespace {

QString DataPath(const QString &name) { return moxtest::DataPath(QStringLiteral("app/") + name); }

const QString kDoNotUse = QStringLiteral("Do not use");

// Every transaction a scan keeps writes one log line; the window attaches no log itself.
class ScanLog {
public:
    ScanLog() { SetLogTarget(&FLines); }
    ~ScanLog() { SetLogTarget(nullptr); }
    int Lines() const { return int(FLines.size()); }

private:
    QStringList FLines;
};

} // namespace

class RescanTest : public WindowTest {
protected:
    // Selects a column in the mapping row with this title, as the user does.
    void Choose(const QString &rowTitle, const QString &column)
    {
        QComboBox *box = MappingBox(rowTitle);
        ASSERT_NE(box, nullptr) << rowTitle.toStdString();
        const int i = box->findText(column);
        ASSERT_GE(i, 0) << column.toStdString();
        box->setCurrentIndex(i);
    }
    QStringList Cells(const QString &title) const
    {
        QStringList cells;
        for (int r = 0; r < fm->GridModel()->rowCount(); ++r)
            cells << Cell(title, r);
        return cells;
    }
    // The store writes its file when the window closes; a write before that is held in it.
    bool SettingsWritten() const { return QFile::exists(SettingsPath()) || Storage().HasUnsavedWrites(); }
};

// ---------------------------------------------------------------------------------------
// Re-scans of the held lines

TEST_F(RescanTest, DateOrderRescansTheHeldLinesAndLeavesTheSourceTabAndTheLists)
{
    TfmMain &w = Create();
    const QString path = WriteFile(QStringLiteral("held.csv"), "Date,Description,Amount\n"
                                                               "03/05/2024,FIRST SHOP,-10.00\n"
                                                               "04/06/2024,SECOND SHOP,25.00\n");
    Load({path});
    w.FillSourceTab();
    const QString sourceBefore = w.meSource->toPlainText();
    EXPECT_FALSE(sourceBefore.isEmpty());
    EXPECT_EQ(Cells("Date"), (QStringList{"03/05/2024", "04/06/2024"}));

    // The file changes on disk; the re-scan must not see it.
    WriteFile(QStringLiteral("held.csv"), "Date,Description,Amount\n07/08/2023,OTHER,-1.00\n");
    w.InputDateFormat->setCurrentText(QStringLiteral("D/M/Y"));
    EXPECT_EQ(Cells("Date"), (QStringList{"05/03/2024", "06/04/2024"}));
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    EXPECT_EQ(w.meSource->toPlainText(), sourceBefore);
    // The scan rebuilt the header list without the leading entry; the lists keep theirs.
    EXPECT_EQ(MappingBox("Date")->itemText(0), kDoNotUse);
    EXPECT_TRUE(Convert().contains("D05/03'2024\nT-10.00\n"));

    // Only a new load reads the file again.
    Load({path});
    EXPECT_EQ(Cells("Memo"), (QStringList{"OTHER"}));
    EXPECT_TRUE(fake.Messages.isEmpty());
}

TEST_F(RescanTest, EncodingChangeDecodesTheHeldFileAgainAndKeepsTheUsersColumns)
{
    TfmMain &w = Create();
    const QString path = WriteFile(QStringLiteral("umlaut.csv"), ReadFile(DataPath("umlaut.csv")));
    Load({path});  // read as Western (ANSI)
    ASSERT_EQ(w.Transactions().Count(), 2);
    // The user's columns: payee from the second column, memo from the third.
    Choose(QStringLiteral("Name (Payee/r)"), QStringLiteral("EmpfÃ¤nger"));
    Choose(QStringLiteral("Memo"), QStringLiteral("Zweck"));
    EXPECT_EQ(Cell("Name (Payee/r)", 0), QStringLiteral("BÃ¤ckerei MÃ¼ller"));
    w.btChangeAmountSign->click();  // an in-place change that the new scan undoes
    const QChar separator = w.Conf().CFieldSeparator;

    // The file changes on disk; the held bytes are decoded again, not the file.
    WriteFile(QStringLiteral("umlaut.csv"), "Date,Other,Amount\n07/08/2023,OTHER,-1.00\n");
    w.cbEncoding->setCurrentText(QStringLiteral("UTF8"));
    ASSERT_EQ(w.Transactions().Count(), 2);
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"Bäckerei Müller", "Café Zürich"}));
    EXPECT_EQ(Cells("Memo"), (QStringList{"Brötchen", "Kaffee"}));
    EXPECT_EQ(Cell("Amount", 0), QStringLiteral("-3.50"));
    EXPECT_EQ(MappingBox("Name (Payee/r)")->currentText(), QStringLiteral("Empfänger"));
    EXPECT_EQ(MappingBox("Memo")->currentText(), QStringLiteral("Zweck"));
    EXPECT_EQ(MappingBox("Memo")->itemText(0), kDoNotUse);
    EXPECT_EQ(w.Conf().CFieldSeparator, separator);
    w.FillSourceTab();
    EXPECT_TRUE(w.meSource->toPlainText().startsWith(QStringLiteral("Date,Empfänger,Zweck,Amount")));
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
    EXPECT_TRUE(Convert().contains("PB\xE4" "ckerei M\xFCller\n"));

    // The output's encoding box re-scans the lines as they are.
    w.cbOFXEncoding->setCurrentText(QStringLiteral("Polish"));
    EXPECT_EQ(Cell("Name (Payee/r)", 0), QStringLiteral("Bäckerei Müller"));
    // A mapping chosen after the change holds for the next change too.
    Choose(QStringLiteral("Memo"), kDoNotUse);
    w.cbEncoding->setCurrentText(QStringLiteral("Western (ANSI)"));
    EXPECT_EQ(Cell("Name (Payee/r)", 0), QStringLiteral("BÃ¤ckerei MÃ¼ller"));
    EXPECT_EQ(Cells("Memo"), (QStringList{"", ""}));
    EXPECT_TRUE(fake.Messages.isEmpty());

    // The next load reads the file as it now is, in the encoding chosen.
    Load({path});
    EXPECT_EQ(Cells("Memo"), (QStringList{"OTHER"}));
}

TEST_F(RescanTest, EncodingChangeBringsTheRowsOfAFileFirstReadInTheWrongEncoding)
{
    TfmMain &w = Create();
    // UTF-16 without a byte-order mark (a mark would decide by itself), read as Western: nothing.
    Load({WriteFile(QStringLiteral("plain16.csv"), ReadFile(DataPath("utf16.csv")).mid(2))});
    EXPECT_EQ(w.Transactions().Count(), 0);
    EXPECT_EQ(MappingBox("Date")->count(), 1);
    w.cbEncoding->setCurrentText(QStringLiteral("Unicode"));
    ASSERT_GT(w.Transactions().Count(), 0);
    EXPECT_EQ(w.GridModel()->rowCount(), w.Transactions().Count());
    EXPECT_EQ(MappingBox("Date")->currentText(), QStringLiteral("Date"));
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
    EXPECT_TRUE(w.laProgress->text().isEmpty());
    // And back: nothing again, said in the progress label, and nothing to map.
    w.cbEncoding->setCurrentText(QStringLiteral("Western (ANSI)"));
    EXPECT_EQ(w.GridModel()->rowCount(), 0);
    EXPECT_EQ(MappingBox("Date")->count(), 1);
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("No transactions found in plain16.csv"));
}

TEST_F(RescanTest, ProcessAsIsRestoredReachesTheSwitchAtTheFirstRescan)
{
    WriteSettings("[main]\nnobodydetection=1\n");
    TfmMain &w = Create();
    EXPECT_TRUE(w.ckProcessAsIs->isChecked());
    EXPECT_FALSE(NoBodyDetection());

    // The first load still finds the table below the preamble.
    Load({DataPath("preamble.csv")});
    EXPECT_EQ(w.Conf().StartLine, 4);
    EXPECT_TRUE(w.Conf().CHasHeader);
    EXPECT_EQ(Cells("Memo"), (QStringList{"GROCERY", "SALARY"}));

    // The first re-scan sets the switch.
    w.InputDateFormat->setCurrentText(QStringLiteral("D/M/Y"));
    EXPECT_TRUE(NoBodyDetection());
    EXPECT_EQ(w.Conf().StartLine, 4);

    // The next load takes the lines as they are.
    Load({DataPath("preamble.csv")});
    EXPECT_EQ(w.Conf().StartLine, 0);
    EXPECT_FALSE(w.Conf().CHasHeader);

    // A click re-scans and turns detection back on for the next load.
    w.ckProcessAsIs->click();
    EXPECT_FALSE(NoBodyDetection());
    Load({DataPath("preamble.csv")});
    EXPECT_EQ(w.Conf().StartLine, 4);
    EXPECT_TRUE(fake.Messages.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Changes in place: year, sign, payees, date display

TEST_F(RescanTest, YearGoesIntoEveryDateAndBecomesTheDefaultYear)
{
    TfmMain &w = Create();
    w.edYear->setValue(2021);  // nothing loaded: nothing happens, not even to the default year
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);
    EXPECT_EQ(w.GridModel()->rowCount(), 0);

    // Written with a year, without one, on 29 February, and a date that does not convert:
    // that row is left out, and the progress label says so.
    Load({DataPath("orders.csv")});
    ASSERT_EQ(w.Transactions().Count(), 3);
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("1 row without a readable date was left out"));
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

    w.edYear->setValue(2022);
    check(&Dates::year2022, "year 2022");
    EXPECT_EQ(TDateHelper::DefaultYear(), 2022);
    const QByteArray qif = Convert();
    EXPECT_TRUE(qif.contains("D03/05'2022\n") && qif.contains("D04/06'2022\n") && qif.contains("D02/28'2022\n"))
        << qif.constData();

    // Every control that re-scans keeps the grid agreeing with the year box, and the label
    // keeps telling the row left out.
    const std::pair<const char *, std::function<void()>> rescans[] = {
        {"mapping", [&] { Choose(QStringLiteral("Memo"), kDoNotUse); }},
        {"date order", [&] { w.InputDateFormat->setCurrentText(QStringLiteral("D/M/Y")); }},
        {"date order back", [&] { w.InputDateFormat->setCurrentText(QStringLiteral("M/D/Y")); }},
        {"encoding", [&] { w.cbEncoding->setCurrentText(QStringLiteral("UTF8")); }},
        {"process as is", [&] { w.ckProcessAsIs->click(); }},
    };
    for (const auto &[what, rescan] : rescans) {
        rescan();
        ASSERT_EQ(w.Transactions().Count(), 3) << what;
        EXPECT_EQ(w.laProgress->text(), QStringLiteral("1 row without a readable date was left out")) << what;
        if (std::string(what) != "date order")  // D/M/Y reads the first dates as other days
            check(&Dates::year2022, what);
    }
    w.edYear->setValue(2023);
    check(&Dates::year2023, "year 2023");

    // A new choice of files shows the dates as written (a missing year is the default year).
    Load({DataPath("orders.csv")});
    check(&Dates::loadedAgain, "loaded again");
}

TEST_F(RescanTest, AmountSignButtonSwapsTheGridAndARescanUndoesIt)
{
    TfmMain &w = Create();
    Load({DataPath("splits.csv")});
    ASSERT_EQ(Cells("Amount"), (QStringList{"96.80", "-39.00"}));
    w.btChangeAmountSign->click();
    EXPECT_EQ(Cells("Amount"), (QStringList{"-96.80", "39.00"}));
    EXPECT_TRUE(Convert().contains("T-96.80\n"));
    w.InputDateFormat->setCurrentText(QStringLiteral("D/M/Y"));
    EXPECT_EQ(Cells("Amount"), (QStringList{"96.80", "-39.00"}));
}

TEST_F(RescanTest, MissingNameFromMemoDerivesPayeesAgain)
{
    WriteSettings("[main]\npayeememoduplicate=0\n");
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});  // no name column: the payee can only come from the memo
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"", ""}));

    w.DuplicatePayeeMemo->setChecked(true);
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));

    // Unchecking keeps the derived payees until the next re-scan (tests/session has the rest).
    w.DuplicatePayeeMemo->setChecked(false);
    w.InputDateFormat->setCurrentText(QStringLiteral("Y/M/D"));
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"", ""}));
}

TEST_F(RescanTest, ShowDatesOnlyRepaints)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    ScanLog scans;
    w.btChangeAmountSign->click();
    const QByteArray qif = Convert();
    const struct {
        const char *choice, *date;
    } cases[] = {{"YYYY-MM-DD", "2024-01-15"}, {"DD.MM.YYYY", "15.01.2024"}, {"DD-MM-YYYY", "15-01-2024"},
                 {"DD/MM/YYYY", "15/01/2024"}, {"MM/DD/YYYY", "01/15/2024"}};
    for (const auto &c : cases) {
        w.ShowDates->setCurrentText(QString::fromLatin1(c.choice));
        EXPECT_EQ(Cell("Date", 0), QString::fromLatin1(c.date)) << c.choice;
        EXPECT_EQ(Cell("Amount", 0), QStringLiteral("4.50")) << c.choice;  // the swap stays
    }
    EXPECT_EQ(scans.Lines(), 0);
    EXPECT_EQ(Convert(), qif);
}

// ---------------------------------------------------------------------------------------
// The column-mapping panel

TEST_F(RescanTest, MappingListsAreRefilledWithEachLoad)
{
    TfmMain &w = Create();
    ASSERT_EQ(w.MappingBoxes().size(), 38u);
    for (QComboBox *box : w.MappingBoxes()) {
        ASSERT_EQ(box->count(), 1);
        EXPECT_EQ(box->currentText(), kDoNotUse);
    }
    const struct {
        const char *file;
        QStringList items;
        QMap<QString, QString> selected;  // every other row shows "Do not use"
    } cases[] = {
        // "Description" is a memo word, not a payee word.
        {"bank.csv", {"Do not use", "Date", "Description", "Amount"},
         {{"Date", "Date"}, {"Amount", "Amount"}, {"Memo", "Description"}}},
        {"second.csv", {"Do not use", "Date", "Payee", "Amount"},
         {{"Date", "Date"}, {"Amount", "Amount"}, {"Name (Payee/r)", "Payee"}}},
        {"splits.csv", {"Do not use", "Date", "Description", "Gross", "Fee", "Net"},
         {{"Date", "Date"}, {"Amount", "Net"}, {"Memo", "Description"}, {"Split 1", "Gross"}, {"Split 2", "Fee"}}},
        // The layout reads the ticker column, but its row starts at "Do not use".
        {"invest.csv", {"Do not use", "Date", "Action", "Security Name", "Ticker", "Quantity", "Price", "Amount"},
         {{"Date", "Date"},
          {"Amount", "Amount"},
          {"Investment Action", "Action"},
          {"Security Name", "Security Name"},
          {"Quantity of Shares", "Quantity"},
          {"Price", "Price"}}},
    };
    for (const auto &c : cases) {
        Load({DataPath(QString::fromLatin1(c.file))});
        ASSERT_GT(w.Transactions().Count(), 0) << c.file;
        for (QComboBox *box : w.MappingBoxes()) {
            const QString title = w.GridModel()->headerData(box->property("Tag").toInt(), Qt::Horizontal).toString();
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            EXPECT_EQ(items, c.items) << c.file << " " << title.toStdString();
            EXPECT_EQ(box->currentText(), c.selected.value(title, kDoNotUse)) << c.file << " " << title.toStdString();
        }
    }

    // A file without transactions, or one that cannot be read, empties the lists: they
    // would offer the columns of an earlier file. A list left so runs no re-scan.
    for (const QString &file : {DataPath("empty.csv"), DataPath("missing.csv")}) {
        Load({DataPath("invest.csv")});
        ASSERT_EQ(MappingBox("Investment Action")->currentText(), QStringLiteral("Action"));
        Load({file});
        for (QComboBox *box : w.MappingBoxes()) {
            ASSERT_EQ(box->count(), 1) << file.toStdString();
            EXPECT_EQ(box->currentText(), kDoNotUse);
        }
    }
    ScanLog scans;
    MappingBox("Date")->setCurrentIndex(-1);
    EXPECT_EQ(scans.Lines(), 0);
}

TEST_F(RescanTest, ChoosingAColumnRescansOnceAndTheListsKeepTheirChoices)
{
    TfmMain &w = Create();
    const struct {
        const char *row, *column;
        QString TCSVConfig::*field;
        const char *cellTitle;
        QStringList cells;
    } cases[] = {
        {"Memo", "Do not use", &TCSVConfig::MemoField, "Memo", {"", ""}},
        {"Name (Payee/r)", "Description", &TCSVConfig::NameField, "Name (Payee/r)", {"COFFEE SHOP", "PAYROLL ACME"}},
        {"Amount", "Do not use", &TCSVConfig::AmountField, "Amount", {"0.00", "0.00"}},
        {"Deposit", "Amount", &TCSVConfig::AmountInField, "Amount", {"4.50", "1,234.50"}},
        {"Split 1", "Amount", &TCSVConfig::Split1Field, "Split 1", {"-4.50", "1,234.50"}},
        {"Tags", "Description", &TCSVConfig::TagField, "Tags", {"COFFEE SHOP", "PAYROLL ACME"}},
    };
    Load({DataPath("bank.csv")});
    ScanLog scans;
    int expectedLines = 0;
    for (const auto &c : cases) {
        Choose(QString::fromLatin1(c.row), QString::fromLatin1(c.column));
        expectedLines += 2;  // one re-scan of two rows
        EXPECT_EQ(scans.Lines(), expectedLines) << c.row;
        // "Do not use" clears the role.
        EXPECT_EQ(w.Conf().*(c.field), c.column == kDoNotUse ? QString() : QString::fromLatin1(c.column)) << c.row;
        EXPECT_EQ(Cells(QString::fromLatin1(c.cellTitle)), c.cells) << c.row;
        // The rows keep their items and selections.
        EXPECT_EQ(MappingBox(QString::fromLatin1(c.row))->currentText(), QString::fromLatin1(c.column));
        EXPECT_EQ(MappingBox("Date")->currentText(), QStringLiteral("Date"));
    }
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
}

TEST_F(RescanTest, RowsWithoutALayoutFieldOnlyRescan)
{
    TfmMain &w = Create();
    Load({DataPath("invest.csv")});
    ScanLog scans;
    int expectedLines = 0;
    for (const char *row : {"Security ID", "Ticker", "Split 5", "Split 8", "Split Category 1", "Split Category 4",
                            "Split Category 5", "Split Category 8"}) {
        QComboBox *box = MappingBox(QString::fromLatin1(row));
        ASSERT_NE(box, nullptr) << row;
        EXPECT_EQ(box->currentText(), kDoNotUse) << row;
        w.btChangeAmountSign->click();
        Choose(QString::fromLatin1(row), QStringLiteral("Amount"));
        expectedLines += 3;
        EXPECT_EQ(scans.Lines(), expectedLines) << row;
        EXPECT_EQ(Cell("Amount", 0), QStringLiteral("-15.00")) << row;  // the swap was undone
        EXPECT_EQ(box->currentText(), QStringLiteral("Amount")) << row;
    }
    EXPECT_EQ(w.Conf().TickerField, QStringLiteral("Ticker"));
}

// ---------------------------------------------------------------------------------------
// Nothing loaded, nothing found

TEST_F(RescanTest, ChangesWhileNothingIsLoadedChangeNothing)
{
    TfmMain &w = Create();
    ScanLog scans;
    // A mapping list has no handler before the first load: no scan, so the switch, which
    // every scan of the mapping handler sets from the box, stays off.
    w.ckProcessAsIs->setChecked(true);
    MappingBox("Date")->setCurrentIndex(-1);
    EXPECT_FALSE(NoBodyDetection());
    w.ckProcessAsIs->setChecked(false);

    const std::function<void()> changes[] = {
        [&] { w.InputDateFormat->setCurrentIndex(2); },
        [&] { w.cbEncoding->setCurrentText(QStringLiteral("Hebrew")); },
        [&] { w.cbOFXEncoding->setCurrentText(QStringLiteral("Japanese")); },
        [&] { w.edYear->setValue(2010); },
        [&] { w.btChangeAmountSign->click(); },
        [&] { w.DuplicatePayeeMemo->setChecked(!w.DuplicatePayeeMemo->isChecked()); },
        [&] { w.ShowDates->setCurrentIndex(3); },
        [&] { w.ckProcessAsIs->click(); },
    };
    for (const auto &change : changes) {
        change();
        EXPECT_EQ(w.GridModel()->rowCount(), 0);
        EXPECT_EQ(w.Transactions().Count(), 0);
        EXPECT_EQ(w.AccountMappingRowCount(), 0);
    }
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);
    EXPECT_EQ(scans.Lines(), 0);
    EXPECT_TRUE(fake.Messages.isEmpty());
    // Only the click reached the switch (the date order and encodings stop at the empty
    // file name): the next load takes the lines as they are.
    EXPECT_TRUE(w.ckProcessAsIs->isChecked());
    EXPECT_TRUE(NoBodyDetection());
    Load({DataPath("preamble.csv")});
    EXPECT_EQ(w.Conf().StartLine, 0);
}

TEST_F(RescanTest, RescanThatFindsNothingLeavesTheWindowConsistent)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    Choose(QStringLiteral("Amount"), kDoNotUse);
    Choose(QStringLiteral("Date"), QStringLiteral("Description"));  // no date, no amount: no row
    EXPECT_EQ(w.Transactions().Count(), 0);
    EXPECT_EQ(w.GridModel()->rowCount(), 0);
    EXPECT_EQ(w.AccountMappingRowCount(), 0);
    EXPECT_EQ(MappingBox("Date")->count(), 4);
    w.btChangeAmountSign->click();
    w.edYear->setValue(2020);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);

    Choose(QStringLiteral("Date"), QStringLiteral("Date"));
    Choose(QStringLiteral("Amount"), QStringLiteral("Amount"));
    EXPECT_EQ(Cells("Amount"), (QStringList{"-4.50", "1,234.50"}));
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
    EXPECT_TRUE(fake.Messages.isEmpty());
}

TEST_F(RescanTest, AfterASkippedLastFileTheDateOrderEmptiesTheGridAndAMappingRescans)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv"), DataPath("notes.pdf")});
    ASSERT_EQ(w.edFileName->text(), DataPath("notes.pdf"));
    ASSERT_EQ(w.GridModel()->rowCount(), 2);
    w.InputDateFormat->setCurrentIndex(1);
    EXPECT_EQ(w.GridModel()->rowCount(), 0);
    EXPECT_EQ(w.AccountMappingRowCount(), 0);
    // A mapping re-scans the held lines, whatever the file-name box shows; so does "Process
    // as is". (tests/session: the accounts they create carry the held lines' file name.)
    Choose(QStringLiteral("Name (Payee/r)"), QStringLiteral("Description"));
    EXPECT_EQ(Cells("Name (Payee/r)"), (QStringList{"COFFEE SHOP", "PAYROLL ACME"}));
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
    w.InputDateFormat->setCurrentIndex(0);
    ASSERT_EQ(w.GridModel()->rowCount(), 0);
    w.ckProcessAsIs->click();
    EXPECT_EQ(w.GridModel()->rowCount(), 2);
    EXPECT_TRUE(fake.Messages.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Fills from code set off no handler; each choice runs its handler once

TEST_F(RescanTest, FillsNeitherRescanNorWriteSettingsAndEachChoiceRescansOnce)
{
    // Every restored choice differs from the control's default.
    WriteSettings("[main]\ninputdateformat=D/M/Y\nencoding=UTF8\nshowdates=YYYY-MM-DD\npayeememoduplicate=0\n"
                  "nobodydetection=0\nDefaultAccountName0=Joint\nDefaultAccountType0=Cash\n");
    TfmMain &w = Create();
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    ScanLog scans;

    Load({DataPath("bank.csv")});  // fills the mapping lists and the account rows
    EXPECT_EQ(scans.Lines(), 2);
    Load({DataPath("bank.csv")});  // refills lists whose handlers are attached
    EXPECT_EQ(scans.Lines(), 4);
    EXPECT_EQ(w.AccountMappingRowCount(), 1);
    EXPECT_FALSE(SettingsWritten());

    const struct {
        const char *what;
        std::function<void()> change;
        int scans;
    } cases[] = {
        {"date order", [&] { w.InputDateFormat->setCurrentIndex(0); }, 1},
        {"encoding", [&] { w.cbEncoding->setCurrentIndex(0); }, 1},
        {"output encoding", [&] { w.cbOFXEncoding->setCurrentIndex(1); }, 1},
        {"process as is", [&] { w.ckProcessAsIs->click(); }, 1},
        {"mapping", [&] { Choose(QStringLiteral("Category"), QStringLiteral("Description")); }, 1},
        {"mapping, same item again", [&] { Choose(QStringLiteral("Category"), QStringLiteral("Description")); }, 0},
        {"year", [&] { w.edYear->setValue(2019); }, 0},
        {"sign", [&] { w.btChangeAmountSign->click(); }, 0},
        {"payees", [&] { w.DuplicatePayeeMemo->setChecked(true); }, 0},
        {"date display", [&] { w.ShowDates->setCurrentIndex(0); }, 0},
    };
    for (const auto &c : cases) {
        const int before = scans.Lines();
        c.change();
        EXPECT_EQ(scans.Lines() - before, 2 * c.scans) << c.what;
        EXPECT_EQ(w.AccountMappingRowCount(), 1) << c.what;
    }
    // The account rows were rebuilt several times and stored nothing.
    EXPECT_FALSE(SettingsWritten());
}
