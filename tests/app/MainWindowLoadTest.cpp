// Loading statement files through the window: what a batch shows (the load message, the
// file-name box, the "Source" tab, the mapping lists, the progress label), the grid in step
// with the list, the grid's columns and date display, and commands held back during a scan.
// What a load and a batch give (the encodings, the ".TXT" rule, the cell texts, the year and
// the sign, files accumulated, skipped or dropped by a workbook) is tested on the session in
// tests/session/SessionLoadTest.cpp and SessionBatchTest.cpp.
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include "WindowFixture.h"
#include "model/DateHelper.h"
#include "platform/Clock.h"

namespace {
QString DataPath(const QString &name) { return moxtest::DataPath(QStringLiteral("app/") + name); }
} // namespace
using moxtest::WindowTest;

TEST_F(WindowTest, SourceTabGetsTheLoadedTextWhenItIsShown)
{
    TfmMain &w = Create();
    w.show();
    const QString second = QStringLiteral("Date,Payee,Amount\n02/01/2024,RENT,-900.00");
    Load({DataPath("second.csv")});
    // The Transactions tab is in front: the Source tab waits with its text.
    EXPECT_TRUE(w.SourceTabPending());
    EXPECT_TRUE(w.meSource->toPlainText().isEmpty());
    w.tcMain->setCurrentWidget(w.tsSource);
    EXPECT_FALSE(w.SourceTabPending());
    EXPECT_EQ(w.meSource->toPlainText(), second);
    // While the tab is on the screen a load puts the text in at once.
    Load({DataPath("bank.csv")});
    EXPECT_FALSE(w.SourceTabPending());
    const QString bank = w.meSource->toPlainText();
    EXPECT_FALSE(bank.isEmpty());
    EXPECT_NE(bank, second);
    // Back on the Transactions tab, the next load leaves the Source tab empty until shown.
    w.tcMain->setCurrentWidget(w.tsTransactions);
    Load({DataPath("second.csv")});
    EXPECT_TRUE(w.meSource->toPlainText().isEmpty());
    w.tcMain->setCurrentWidget(w.tsSource);
    EXPECT_EQ(w.meSource->toPlainText(), second);
    w.hide();
}

TEST_F(WindowTest, BatchShowsItsLastFileAndTheLoadMessageOfAFileThatCannotBeRead)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv"), DataPath("notes.pdf"), DataPath("missing.csv"), DataPath("second.csv"),
          DataPath("noext")});
    // The unreadable file shows the load message once; the batch goes on.
    ASSERT_EQ(fake.Messages.size(), 1);
    EXPECT_EQ(fake.Messages.first(),
              QStringLiteral("Cannot open the file. If you have it opened in Excel, please close there and try again."));
    EXPECT_EQ(w.GridModel()->rowCount(), 3);
    EXPECT_EQ(w.edFileName->text(), DataPath("noext"));
    // Source tab and mapping boxes show the last loaded file.
    w.FillSourceTab();
    EXPECT_EQ(w.meSource->toPlainText(), QStringLiteral("Date,Payee,Amount\n02/01/2024,RENT,-900.00"));
    ASSERT_FALSE(w.MappingBoxes().empty());
    EXPECT_EQ(w.MappingBoxes()[0]->count(), 4);
    EXPECT_EQ(w.MappingBoxes()[0]->currentText(), QStringLiteral("Date"));
    EXPECT_TRUE(w.laProgress->text().isEmpty());

    // A new batch starts from an empty grid.
    Load({DataPath("second.csv")});
    EXPECT_EQ(w.GridModel()->rowCount(), 1);
    // A file without transactions adds nothing and shows nothing.
    Load({DataPath("second.csv"), DataPath("empty.csv")});
    EXPECT_EQ(w.GridModel()->rowCount(), 1);
    EXPECT_EQ(fake.Messages.size(), 1);
}

TEST_F(WindowTest, BrokenSpreadsheetShowsTheLoadMessageAndKeepsListAndGridInStep)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv"), DataPath("notes.pdf").replace(QStringLiteral(".pdf"), QStringLiteral(".XLSX"))});
    // (a missing workbook: the failure comes before the list is emptied)
    ASSERT_EQ(fake.Messages.size(), 1);
    EXPECT_EQ(w.Transactions().Count(), w.GridModel()->rowCount());
    EXPECT_EQ(w.Transactions().Count(), 2);
}

TEST_F(WindowTest, SpreadsheetInABatchLeavesTheGridAndTheSourceTabInStep)
{
    TfmMain &w = Create();
    const struct {
        QStringList files;
        int rows;
        QString source;  // first line of the "Source" tab
    } cases[] = {
        {{DataPath("bank.csv"), DataPath("sheet.xlsx"), DataPath("second.csv")}, 3, QStringLiteral("Date,Payee,Amount")},
        {{DataPath("bank.csv"), DataPath("sheet.xlsx")}, 2, QStringLiteral("Date,Description,Amount")},
    };
    for (const auto &c : cases) {
        Load(c.files);
        EXPECT_EQ(w.GridModel()->rowCount(), c.rows) << c.files.join(u' ').toStdString();
        EXPECT_EQ(Cell(QStringLiteral("Name (Payee/r)"), 0), QStringLiteral("SHEET ONE"));
        w.FillSourceTab();
        EXPECT_EQ(w.meSource->toPlainText().section(u'\n', 0, 0), c.source);
    }
    EXPECT_TRUE(fake.Messages.isEmpty());
}

namespace {
// A window whose spreadsheet scan fails after it has appended its transactions.
class FailingSheetScanWindow : public TfmMain {
protected:
    int ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label) override
    {
        const int n = TfmMain::ScanLoadedLines(rowCallback, label);
        if (label.endsWith(QStringLiteral(".xlsx")))
            throw std::runtime_error("scan");
        return n;
    }
};
} // namespace

TEST_F(WindowTest, SpreadsheetScanFailingAfterTheListWasEmptiedLeavesEverythingEmpty)
{
    fm = std::make_unique<FailingSheetScanWindow>();
    TfmMain &w = *fm;
    const struct {
        QStringList files;
        int count;  // transactions, grid rows, mapped accounts and account rows alike
    } cases[] = {
        {{DataPath("bank.csv"), DataPath("sheet.xlsx")}, 0},
        {{DataPath("bank.csv"), DataPath("sheet.xlsx"), DataPath("second.csv")}, 1},  // the batch goes on
    };
    for (const auto &c : cases) {
        fake.Messages.clear();
        Load(c.files);
        ASSERT_EQ(fake.Messages.size(), 1);
        EXPECT_TRUE(fake.Messages.first().startsWith(QStringLiteral("Cannot open the file.")));
        EXPECT_EQ(w.GridModel()->rowCount(), c.count);
        EXPECT_EQ(w.AccountMappingRowCount(), c.count);
    }
}

namespace {
// A window whose spreadsheet scan finds nothing.
class EmptySheetWindow : public TfmMain {
protected:
    int ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label) override
    {
        return label.endsWith(QStringLiteral(".xlsx")) ? 0 : TfmMain::ScanLoadedLines(rowCallback, label);
    }
};
} // namespace

TEST_F(WindowTest, ProgressLabelExplainsAnEmptyGrid)
{
    fm = std::make_unique<EmptySheetWindow>();
    TfmMain &w = *fm;
    const struct {
        QStringList files;
        int count;  // transactions loaded
        QString progress;
    } cases[] = {
        {{DataPath("empty.csv")}, 0, QStringLiteral("No transactions found in empty.csv")},
        {{DataPath("empty.csv"), DataPath("notes.pdf")}, 0, QStringLiteral("No transactions found in empty.csv, notes.pdf")},
        {{DataPath("bank.csv"), DataPath("empty.csv")}, 2, QString()},
        // A file that could not be read was reported by its message already.
        {{DataPath("missing.csv")}, 0, QString()},
        {{DataPath("missing.csv"), DataPath("empty.csv")}, 0, QStringLiteral("No transactions found in empty.csv")},
        // A workbook drops what the files before it gave: only the files from it on count.
        {{DataPath("bank.csv"), DataPath("sheet.xlsx")}, 0, QStringLiteral("No transactions found in sheet.xlsx")},
        {{DataPath("bank.csv"), DataPath("sheet.xlsx"), DataPath("second.csv")}, 1, QString()},
    };
    for (const auto &c : cases) {
        Load(c.files);
        EXPECT_EQ(w.Transactions().Count(), c.count) << c.files.join(u' ').toStdString();
        EXPECT_EQ(w.laProgress->text(), c.progress) << c.files.join(u' ').toStdString();
        EXPECT_EQ(w.laProgress->toolTip(), c.progress);
    }
    // A cancelled dialog leaves the label empty.
    Load({DataPath("empty.csv")});
    fake.OpenAnswers.push_back(std::nullopt);
    w.btBrowseClick(w.btBrowse);
    EXPECT_TRUE(w.laProgress->text().isEmpty());

    // A long note does not make the bottom bar, and with it the window, wider.
    const int width = w.paBottomButtons->minimumSizeHint().width();
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << WriteFile(QStringLiteral("empty-statement-%1.csv").arg(i), "Just one line of text\n");
    Load(many);
    EXPECT_TRUE(w.laProgress->text().endsWith(QStringLiteral("empty-statement-39.csv")));
    EXPECT_EQ(w.paBottomButtons->minimumSizeHint().width(), width);

    // A re-scan that leaves the grid empty says so as well, and one that fills it clears it.
    Load({DataPath("bank.csv")});
    auto choose = [this](const QString &row, const QString &column) {
        MappingBox(row)->setCurrentIndex(MappingBox(row)->findText(column));
    };
    choose(QStringLiteral("Amount"), QStringLiteral("Do not use"));
    choose(QStringLiteral("Date"), QStringLiteral("Description"));  // no date, no amount: no row
    ASSERT_TRUE(w.Transactions().IsEmpty());
    EXPECT_EQ(w.laProgress->text(), QStringLiteral("No transactions found in bank.csv"));
    choose(QStringLiteral("Date"), QStringLiteral("Date"));
    choose(QStringLiteral("Amount"), QStringLiteral("Amount"));
    EXPECT_EQ(w.Transactions().Count(), 2);
    EXPECT_TRUE(w.laProgress->text().isEmpty());
}

TEST_F(WindowTest, GridColumnsAndDateDisplay)
{
    TfmMain &w = Create();
    Load({DataPath("bank.csv")});
    ASSERT_EQ(w.GridModel()->rowCount(), 2);
    auto *model = w.GridModel();
    auto column = [&](const QString &title) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    };
    // The grid shows the session's cell texts (tests/session has them all).
    EXPECT_EQ(Cell(column("Row #"), 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(column("Amount"), 1), QStringLiteral("1,234.50"));

    // Widths and alignment, including the columns that borrow from the one before.
    const struct {
        const char *title;
        int width;
        bool right;
    } widths[] = {{"Row #", 65, true},      {"Deposit", 91, true},    {"Withdrawal", 91, true},
                  {"Tags", 78, false},      {"Memo", 156, false},     {"Split Category 1", 130, true},
                  {"Split Category 8", 130, true}};
    for (const auto &c : widths) {
        const int col = column(QString::fromLatin1(c.title));
        ASSERT_GE(col, 0) << c.title;
        EXPECT_EQ(w.grTransactions->columnWidth(col), c.width) << c.title;
        EXPECT_EQ((model->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0, c.right)
            << c.title;
    }

    // "Show Dates as:" only repaints; the locale's date separator never enters.
    rtl::TFormatSettings dotted = rtl::TFormatSettings::EnglishUS();
    dotted.DateSeparator = u'.';
    rtl::ScopedFormatSettings scoped(dotted);
    EXPECT_EQ(Cell(column("Date"), 0), QStringLiteral("01/15/2024"));
    w.ShowDates->setCurrentText(QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(Cell(column("Date"), 0), QStringLiteral("2024-01-15"));
    w.ShowDates->setCurrentText(QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(Cell(column("Date"), 0), QStringLiteral("15.01.2024"));
}

TEST_F(WindowTest, CommandsWaitWhileAScanLetsEventsRun)
{
    TfmMain &w = Create();
    quint64 tick = 5000;
    rtl::SetTickSource([&tick] { return tick += 2000; });
    int attempts = 0;
    bool disabled = false;
    QStringList progress;
    fake.OnProcessMessages = [&] {
        ++attempts;
        progress << w.laProgress->text();
        disabled = !w.btSave->isEnabled() && !w.Panel1->isEnabled() && !w.menuBar()->isEnabled();
        fake.OpenAnswers.push_back(QStringList{DataPath("second.csv")});
        fake.SaveAnswers.push_back(QStringLiteral("/nowhere/x.QIF"));
        w.btBrowseClick(w.btBrowse);
        w.btSaveClick(w.btSave);
        w.InputDateFormat->setCurrentIndex(1);  // a re-scan in the middle of a scan is refused
        EXPECT_FALSE(w.close());
    };
    Load({DataPath("bank.csv")});
    rtl::SetTickSource([] { return quint64(0); });
    fake.OnProcessMessages = nullptr;
    EXPECT_GT(attempts, 0);
    // The 0-based index of the line being scanned (line 0 is the header).
    EXPECT_EQ(progress.value(0), QStringLiteral("Loading row: 1"));
    EXPECT_TRUE(w.laProgress->text().isEmpty());
    EXPECT_TRUE(disabled);
    EXPECT_EQ(fake.OpenCalls, 1);
    EXPECT_EQ(fake.SaveCalls, 0);
    EXPECT_EQ(w.Transactions().Count(), 2);
    EXPECT_TRUE(w.btSave->isEnabled());
    EXPECT_FALSE(w.Busy());
}
