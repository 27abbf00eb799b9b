// The window as a desktop program: its icon, its first-start layout on a small laptop
// screen, the left pane's splitter, the grid's columns after a load, and the shortcuts.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include "WindowFixture.h"
#include "platform/FormatSettings.h"

namespace {

QString DataPath(const QString &name) { return moxtest::DataPath(QStringLiteral("app/") + name); }

// A 1366x768 screen less a desktop panel.
const QSize kLaptopScreen(1366, 728);

class DesktopWindowTest : public moxtest::WindowTest {
protected:
    // Shows the window at its first-start size for the laptop screen and lets it lay out.
    TfmMain &ShowOnLaptop()
    {
        TfmMain &w = Create();
        w.resize(TfmMain::FirstStartSize(kLaptopScreen));
        w.show();
        Settle();
        return w;
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Loads files the way the user does: the dialog behind the Browse button.
    void Browse(const QStringList &files)
    {
        fake.OpenAnswers.push_back(files);
        fm->btBrowse->click();
        Settle();
    }
    // Whether grid column `col` lies wholly inside the grid's visible area.
    bool ColumnShown(int col) const
    {
        const QTableView *grid = fm->grTransactions;
        const int left = grid->columnViewportPosition(col);
        return left >= 0 && left + grid->columnWidth(col) <= grid->viewport()->width();
    }
    QLabel *RowLabel(QComboBox *box) const { return box->parentWidget()->findChild<QLabel *>(); }
};

} // namespace

TEST_F(DesktopWindowTest, WindowCarriesTheProgramsIcon)
{
    TfmMain &w = Create();
    EXPECT_FALSE(w.windowIcon().pixmap(64, 64).isNull());
    // The compiled-in icon is the very file the desktop gets.
    QFile compiled(QStringLiteral(":/moxwell/moxwell.svg"));
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    EXPECT_EQ(compiled.readAll(), ReadFile(QStringLiteral(MOXWELL_TEST_DATA "/../../data/moxwell.svg")));
}

TEST_F(DesktopWindowTest, FirstStartOnALaptopShowsTheMainColumnsAndAnUnclippedLeftPane)
{
    TfmMain &w = ShowOnLaptop();
    Browse({DataPath("screenshot.csv")});
    ASSERT_EQ(w.Transactions().Count(), 10);
    for (const char *title : {"Row #", "Date", "Amount", "Deposit", "Withdrawal", "Name (Payee/r)", "Category", "Tags",
                              "Memo"})
        EXPECT_TRUE(ColumnShown(Column(QString::fromLatin1(title)))) << title;
    // Every row of the left pane fits: nothing to scroll sideways.
    EXPECT_EQ(w.Scrollbox1->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(w.Scrollbox1->widget()->width(), w.Scrollbox1->viewport()->width());
    w.hide();
}

TEST_F(DesktopWindowTest, ColumnsFitTheirContentOnceAfterEachLoad)
{
    TfmMain &w = ShowOnLaptop();
    const int memo = Column(QStringLiteral("Memo"));
    const int designMemo = w.grTransactions->columnWidth(memo);
    Browse({DataPath("screenshot.csv")});
    const int fitted = w.grTransactions->columnWidth(memo);
    EXPECT_NE(fitted, designMemo);
    EXPECT_GE(fitted, w.grTransactions->fontMetrics().horizontalAdvance(QStringLiteral("PAYROLL DEPOSIT ACME CORP")));
    // The "Row #" column shrinks to its header and numbers.
    EXPECT_LT(w.grTransactions->columnWidth(0), 65);

    // A width the user sets survives re-scans and repaints.
    w.grTransactions->setColumnWidth(memo, 40);
    w.InputDateFormat->setCurrentIndex(1);
    w.ShowDates->setCurrentIndex(2);
    Settle();
    EXPECT_EQ(w.grTransactions->columnWidth(memo), 40);
    // A cancelled dialog keeps it too; the next load fits again.
    fake.OpenAnswers.push_back(std::nullopt);
    w.btBrowse->click();
    EXPECT_EQ(w.grTransactions->columnWidth(memo), 40);
    w.InputDateFormat->setCurrentIndex(0);
    Browse({DataPath("screenshot.csv")});
    EXPECT_EQ(w.grTransactions->columnWidth(memo), fitted);
    w.hide();
}

TEST_F(DesktopWindowTest, FocusingAMappingBoxKeepsItsLabelInSight)
{
    TfmMain &w = ShowOnLaptop();
    Browse({DataPath("screenshot.csv")});
    QWidget *viewport = w.Scrollbox1->viewport();
    for (QComboBox *box : {w.MappingBoxes().back(), w.MappingBoxes().front()}) {
        // What the pane does when the focus moves to a box by the keyboard.
        box->setFocus(Qt::TabFocusReason);
        w.Scrollbox1->ensureWidgetVisible(box);
        Settle();
        QLabel *label = RowLabel(box);
        ASSERT_NE(label, nullptr);
        const QRect seen(label->mapTo(viewport, QPoint(0, 0)), label->size());
        EXPECT_TRUE(viewport->rect().contains(seen)) << label->text().toStdString();
        EXPECT_TRUE(viewport->rect().contains(QRect(box->mapTo(viewport, QPoint(0, 0)), box->size())));
        EXPECT_EQ(w.Scrollbox1->horizontalScrollBar()->value(), 0);
    }
    w.hide();
}

TEST_F(DesktopWindowTest, LeftPaneWidthIsStoredAndRestored)
{
    WriteSettings("[main]\nformwidth=1200\nformheight=700\nformleft=0\nformtop=0\nleftpanewidth=400\n");
    TfmMain &w = Create();
    w.show();
    Settle();
    EXPECT_EQ(w.Scrollbox1->width(), 400);
    // The window's extra width goes to the grid, not to the pane.
    w.resize(1300, 700);
    Settle();
    EXPECT_EQ(w.Scrollbox1->width(), 400);

    // The user drags the splitter; closing stores the new width.
    w.Splitter1->setSizes({330, w.Splitter1->width() - 330});
    Settle();
    EXPECT_EQ(w.Scrollbox1->width(), 330);
    w.close();
    EXPECT_TRUE(ReadFile(SettingsPath()).contains("leftpanewidth=330\n")) << ReadFile(SettingsPath()).constData();
}

TEST_F(DesktopWindowTest, LeftPaneIsNeverNarrowerThanItsRows)
{
    WriteSettings("[main]\nformwidth=1200\nformheight=700\nleftpanewidth=20\n");
    TfmMain &w = Create();
    w.show();
    Settle();
    const int least = w.Scrollbox1->minimumWidth();
    EXPECT_GT(least, 20);
    EXPECT_EQ(w.Scrollbox1->width(), least);
    w.Splitter1->setSizes({10, w.Splitter1->width() - 10});
    Settle();
    EXPECT_EQ(w.Scrollbox1->width(), least);
    EXPECT_EQ(w.Scrollbox1->horizontalScrollBar()->maximum(), 0);
    w.hide();
}

TEST_F(DesktopWindowTest, FirstStartLeftPaneIsAsWideAsItsWidestRow)
{
    TfmMain &w = ShowOnLaptop();
    EXPECT_EQ(w.Splitter1->widget(0), w.Scrollbox1);
    EXPECT_EQ(w.Splitter1->widget(1), w.tcMain);
    const int extra = w.Scrollbox1->verticalScrollBar()->sizeHint().width() + 2 * w.Scrollbox1->frameWidth();
    EXPECT_EQ(w.Scrollbox1->width(), w.Scrollbox1->widget()->sizeHint().width() + extra);
    // A window closed while it is not on the screen leaves the stored width alone.
    w.hide();
    w.close();
    EXPECT_FALSE(ReadFile(SettingsPath()).contains("leftpanewidth"));
}

TEST_F(DesktopWindowTest, ShortcutsAndMnemonics)
{
    TfmMain &w = ShowOnLaptop();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Settle();

    EXPECT_EQ(w.MenuItem5->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(w.MenuItem6->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(w.miQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(w.MenuItem2->shortcut(), QKeySequence(Qt::Key_F1));
    // Mnemonics; the captions stay as they are.
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Help")}));
    EXPECT_EQ(w.MenuItem5->text(), QStringLiteral("&Browse"));
    EXPECT_EQ(w.MenuItem5->iconText(), QStringLiteral("Browse"));
    EXPECT_EQ(w.MenuItem6->iconText(), QStringLiteral("Save"));
    EXPECT_EQ(w.MenuItem2->iconText(), QStringLiteral("Online Help"));

    // The keys run the commands.
    const int opens = fake.OpenCalls;
    fake.OpenAnswers.push_back(QStringList{DataPath("screenshot.csv")});
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(fake.OpenCalls, opens + 1);
    EXPECT_EQ(w.Transactions().Count(), 10);
    // The load through the shortcut fits the columns too.
    EXPECT_LT(w.grTransactions->columnWidth(0), 65);

    const int saves = fake.SaveCalls;
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fake.SaveCalls, saves + 1);

    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    // Quitting is a normal close: the settings are written.
    EXPECT_TRUE(ReadFile(SettingsPath()).contains("formwidth=1350\n"));
}


// Under a German locale, and in a larger font set after the window was made, no label of the
// left pane is cut and every input box shows its longest item at first start.
TEST_F(DesktopWindowTest, LeftPaneShowsEveryLabelWholeInTheLocalesTexts)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    rtl::ScopedFormatSettings german(rtl::TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    for (const int points : {0, 16}) {
        TfmMain &w = Create();
        if (points > 0) {
            QFont larger = w.font();
            larger.setPointSize(points);
            w.setFont(larger);
        }
        w.resize(TfmMain::FirstStartSize(kLaptopScreen));
        w.show();
        Settle();
        EXPECT_EQ(w.InputDateFormat->currentText(), QStringLiteral("D/M/Y"));
        const QList<QLabel *> labels = w.Scrollbox1->widget()->findChildren<QLabel *>();
        ASSERT_GT(labels.size(), 20);
        for (QLabel *label : labels)
            EXPECT_GE(label->width(), label->sizeHint().width()) << points << " " << label->text().toStdString();
        for (QComboBox *box : {w.InputDateFormat, w.PDFLibrary, w.cbEncoding})
            EXPECT_GE(box->width(), box->sizeHint().width()) << points << " " << box->currentText().toStdString();
        EXPECT_EQ(w.Scrollbox1->horizontalScrollBar()->maximum(), 0) << points;
        EXPECT_LE(w.Scrollbox1->widget()->width(), w.Scrollbox1->viewport()->width()) << points;
        w.hide();
        fm.reset();
    }
    QLocale::setDefault(before);
}
