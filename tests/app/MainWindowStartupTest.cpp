// Window creation, settings restore and save, the first idle moment, the help command.
#include <cstdlib>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>

#include "WindowFixture.h"
#include "model/DateHelper.h"

using moxtest::WindowTest;

TEST_F(WindowTest, FirstStartWithoutSettings)
{
    TfmMain &w = Create();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Moxwell (3.8.7)"));
    EXPECT_EQ(w.cbQIFTarget->currentText(), QStringLiteral("Quicken 2015-16 Win"));
    // The count pins the exact number of target entries, so adding or removing a target breaks
    // this line.
    EXPECT_EQ(w.cbQIFTarget->count(), 17);
    EXPECT_EQ(w.cbEncoding->currentText(), QStringLiteral("Western (ANSI)"));
    EXPECT_EQ(w.InputDateFormat->currentText(), QStringLiteral("M/D/Y"));
    // The year box's range, its value and TDateHelper::DefaultYear are all checked, so the box and
    // the date helper must start from the same year.
    EXPECT_EQ(w.edYear->minimum(), 2004);
    EXPECT_EQ(w.edYear->maximum(), 2024);
    EXPECT_EQ(w.edYear->value(), 2024);
    EXPECT_EQ(TDateHelper::DefaultYear(), 2024);
    EXPECT_TRUE(w.DuplicatePayeeMemo->isChecked());
    EXPECT_TRUE(w.ckOpenAfterSave->isChecked());
    EXPECT_FALSE(w.ckProcessAsIs->isChecked());
    // The expected size comes from FirstStartSize applied to the primary screen's available area,
    // so the check holds on any display; FirstStartSize itself is tested case by case below.
    EXPECT_EQ(w.size(), TfmMain::FirstStartSize(QGuiApplication::primaryScreen()->availableGeometry().size()));
    // With no stored loadpath, the open dialog starts in the fake's Downloads folder.
    EXPECT_EQ(w.OpenDialog1().InitialDir, fake.Downloads);
    EXPECT_EQ(w.OpenDialog1().Title, QStringLiteral("Please select a bank file to convert"));
    EXPECT_TRUE(w.OpenDialog1().AllowMultiSelect);
    EXPECT_EQ(w.SaveDialog1().Title, QStringLiteral("Please select folder and filename to save"));
    EXPECT_TRUE(QFileInfo::exists(SettingsPath()));
    // The grid has its full set of columns but no rows before any file is loaded.
    EXPECT_EQ(w.GridModel()->columnCount(), 39);
    EXPECT_EQ(w.GridModel()->rowCount(), 0);
    // Target with an imposed date format: the label replaces the choice.
    EXPECT_TRUE(w.cbQIFOutputDateFormat->isHidden());
    // The label shows the fixed format text, which matches the comment above: this target imposes
    // its date format.
    EXPECT_FALSE(w.laQIFOutputDateFormat->isHidden());
    EXPECT_EQ(w.laQIFOutputDateFormat->text(), QStringLiteral("MM/DD'YYYY"));

    // Each name must exist as a child widget, or the ASSERT ends the test. It must also be hidden
    // for the default target. The name is streamed into each failure message so the failing entry
    // can be identified.
    for (const char *name : {"rgCSVTarget", "paCSVDateFormat", "paOFXBalance", "paDuplicateMemoPayee",
                             "paRegenerateReferences", "paDeterministicReferences", "paOFXVersion", "paOFXBankID",
                             "paINTUBID", "paCurrency"}) {
        QWidget *c = w.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isHidden()) << name;
    }
    // These must exist and must not be hidden. isHidden is used rather than isVisible because the
    // window is never shown in this test, and in Qt isVisible is false for every child of a window
    // that has not been shown.
    for (const char *name : {"paInputCSV", "paQIFTarget", "paQIFOutputDates", "Panel1", "edFileName", "btBrowse",
                             "InputDateFormat", "edYear", "PDFLibrary", "cbEncoding", "ckProcessAsIs", "tcMain",
                             "grTransactions", "meSource", "paOUT", "cbQIFTarget",
                             "ckOpenAfterSave", "DuplicatePayeeMemo", "cbOFXEncoding", "OFXBranchID",
                             "paBottomButtons", "btChangeAmountSign", "ShowDates", "laProgress", "btSave"}) {
        QWidget *c = w.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(c->isHidden()) << name;
    }
    EXPECT_FALSE(w.miExcelToIIF->isVisible());
    // Tabs are looked up through indexOf, so this check does not depend on their position.
    // Position matters only for the two tab texts checked next.
    EXPECT_FALSE(w.tcMain->isTabVisible(w.tcMain->indexOf(w.tsLog)));
    EXPECT_FALSE(w.tcMain->isTabVisible(w.tcMain->indexOf(w.tsIssues)));
    EXPECT_EQ(w.tcMain->tabText(0), QStringLiteral("Transactions"));
    EXPECT_EQ(w.tcMain->tabText(1), QStringLiteral("Source"));

    // The first idle moment opens the dialog once; cancelling leaves the window empty.
    EXPECT_TRUE(w.FirstTimePending());
    // AppIdle runs twice to prove the second call does nothing: the dialog is opened once, and the
    // pending flag is cleared by the first call.
    w.AppIdle();
    w.AppIdle();
    EXPECT_EQ(fake.OpenCalls, 1);
    EXPECT_FALSE(w.FirstTimePending());
    EXPECT_TRUE(w.laProgress->text().isEmpty());
    EXPECT_TRUE(w.Transactions().IsEmpty());
}

// Each case rewrites Resources/origin.txt under the fake root. ResetVersionCache runs before each
// GetVersion so the new file content is read. Per the cases, only the first line counts, and
// blanks around it are dropped. In the second case neither the blanks nor the text after them
// reach the suffix. A blank or empty file leaves the bare version.
TEST_F(WindowTest, OriginFileExtendsTheVersion)
{
    const QString resources = fake.Root.path() + QStringLiteral("/app/Resources");
    QDir().mkpath(resources);
    const struct {
        QByteArray content;
        QString version;
    } cases[] = {
        {"  abc  \nsecond\n", QStringLiteral("3.8.7-abc")},
        {QByteArray(48, 'x') + "  yz\n", QStringLiteral("3.8.7-") + QString(48, u'x')},
        {"   \n", QStringLiteral("3.8.7")},
        {"", QStringLiteral("3.8.7")},
    };
    for (const auto &c : cases) {
        QFile f(resources + QStringLiteral("/origin.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        ResetVersionCache();
        EXPECT_EQ(GetVersion(), c.version);
    }
    // The loop ends with the empty-content case, so the title shows the bare version.
    ResetVersionCache();
    EXPECT_EQ(Create().windowTitle(), QStringLiteral("Moxwell (3.8.7)"));  // empty file
}

TEST_F(WindowTest, DateChoicesFollowTheLocaleUntilAChoiceIsStored)
{
    struct {
        const char *locale;
        const char *input;
        const char *show;
    } const cases[] = {
        {"en_US", "M/D/Y", "MM/DD/YYYY"}, {"de_DE", "D/M/Y", "DD.MM.YYYY"}, {"en_GB", "D/M/Y", "DD/MM/YYYY"},
        {"nl_NL", "D/M/Y", "DD-MM-YYYY"}, {"ja_JP", "Y/M/D", "YYYY-MM-DD"}, {"sv_SE", "Y/M/D", "YYYY-MM-DD"},
    };
    for (const auto &c : cases) {
        rtl::ScopedFormatSettings locale(rtl::TFormatSettings::FromLocale(QLocale(QLatin1String(c.locale))));
        TfmMain &w = Create();
        EXPECT_EQ(w.InputDateFormat->currentText(), QLatin1String(c.input)) << c.locale;
        EXPECT_EQ(w.ShowDates->currentText(), QLatin1String(c.show)) << c.locale;
        fm.reset();
    }
}

// The German settings alone would give D/M/Y and DD.MM.YYYY, as in the previous test. The stored
// values must win over them.
TEST_F(WindowTest, StoredDateChoicesWinOverTheLocale)
{
    WriteSettings("[main]\ninputdateformat=Y/M/D\nshowdates=MM/DD/YYYY\n");
    rtl::ScopedFormatSettings german(rtl::TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE"))));
    TfmMain &w = Create();
    EXPECT_EQ(w.InputDateFormat->currentText(), QStringLiteral("Y/M/D"));
    EXPECT_EQ(w.ShowDates->currentText(), QStringLiteral("MM/DD/YYYY"));
}

TEST_F(WindowTest, SavedChoicesAreRestoredAndWrittenOnClose)
{
    // encoding=utf8 is stored in lower case, but the combo shows "UTF8", so stored text is matched
    // to an item without regard to case. nobodydetection=1 is what checks ckProcessAsIs.
    WriteSettings("[main]\nFileTarget=Quicken 2017 Win\nencoding=utf8\ninputdateformat=D/M/Y\nshowdates=YYYY-MM-DD\n"
                  "payeememoduplicate=0\nnobodydetection=1\nOpenAfterSave=0\noutputqifdateformat=YYYY-MM-DD\n"
                  "loadpath=/data/in/bank.csv\nsavepath=/out/x.QIF\nformwidth=900\nformheight=700\n"
                  "formleft=10\nformtop=20\n");
    TfmMain &w = Create();
    EXPECT_EQ(w.cbQIFTarget->currentText(), QStringLiteral("Quicken 2017 Win"));
    EXPECT_EQ(w.cbEncoding->currentText(), QStringLiteral("UTF8"));
    EXPECT_EQ(w.InputDateFormat->currentText(), QStringLiteral("D/M/Y"));
    EXPECT_EQ(w.ShowDates->currentText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(w.cbQIFOutputDateFormat->currentText(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_FALSE(w.DuplicatePayeeMemo->isChecked());
    EXPECT_TRUE(w.ckProcessAsIs->isChecked());
    EXPECT_FALSE(w.ckOpenAfterSave->isChecked());
    // Each stored path is split into a folder, which keeps its trailing slash, and a file name for
    // the dialog.
    EXPECT_EQ(w.OpenDialog1().InitialDir, QStringLiteral("/data/in/"));
    EXPECT_EQ(w.OpenDialog1().FileName, QStringLiteral("bank.csv"));
    EXPECT_EQ(w.SaveDialog1().InitialDir, QStringLiteral("/out/"));
    EXPECT_EQ(w.SaveDialog1().FileName, QStringLiteral("x.QIF"));
    EXPECT_EQ(w.size(), QSize(900, 700));

    // Only the encoding is changed before closing. This shows that close writes the current choice
    // ("encoding=Polish") and not the value read at start.
    w.cbEncoding->setCurrentIndex(3);  // Polish
    w.close();
    fm.reset();
    const QByteArray ini = ReadFile(SettingsPath());
    // Every other value must come back exactly as it was read. Maximized=0 is written even though
    // it was never stored.
    for (const char *line : {"loadpath=/data/in/bank.csv\n", "savepath=/out/x.QIF\n", "payeememoduplicate=0\n",
                             "FileTarget=Quicken 2017 Win\n", "encoding=Polish\n", "inputdateformat=D/M/Y\n",
                             "showdates=YYYY-MM-DD\n", "formwidth=900\n", "formheight=700\n", "Maximized=0\n",
                             "OpenAfterSave=0\n", "nobodydetection=1\n", "outputqifdateformat=YYYY-MM-DD\n"})
        EXPECT_TRUE(ini.contains(line)) << line << "\n" << ini.constData();
}

// The remembered files keep their folders until a dialog is confirmed; a confirmed dialog's
// file is remembered in full.
TEST_F(WindowTest, RememberedLoadAndSavePathsChangeOnlyWhenADialogIsConfirmed)
{
    // Each row describes which dialogs are shown and how they are answered, followed by the
    // loadpath and savepath expected in the file afterwards.
    struct {
        const char *what;
        bool open;        // the open dialog is shown
        QStringList opened;  // and confirmed with these files (none: cancelled)
        bool save;        // "Convert" shows the save dialog
        const char *saved;   // and it is confirmed with this name in the temporary folder (none: cancelled)
        QString loadpath;
        QString savepath;
    } const cases[] = {
        {"started and closed", false, {}, false, nullptr, "/data/in/bank.csv", "/out/x.QIF"},
        {"both dialogs cancelled", true, {}, true, nullptr, "/data/in/bank.csv", "/out/x.QIF"},
        {"a file opened", true, {moxtest::DataPath("app/bank.csv")}, false, nullptr, moxtest::DataPath("app/bank.csv"), "/out/x.QIF"},
        {"opened and saved", true, {moxtest::DataPath("app/bank.csv")}, true, "mine.QIF", moxtest::DataPath("app/bank.csv"), Out("mine.QIF")},
    };
    // Every case starts from the same stored pair, so an expected path differs from it only when a
    // dialog was confirmed.
    for (const auto &c : cases) {
        WriteSettings("[main]\nloadpath=/data/in/bank.csv\nsavepath=/out/x.QIF\n");
        TfmMain &w = Create();
        if (c.open) {
            // An empty list is the cancelled-open case.
            fake.OpenAnswers.push_back(c.opened);
            w.btBrowseClick(w.btBrowse);
        }
        if (c.save) {
            // An empty name is the cancelled-save case; otherwise the name is placed in the
            // temporary output folder through Out.
            fake.SaveAnswers.push_back(c.saved ? Out(QLatin1String(c.saved)) : QString());
            w.btSave->click();
        }
        w.close();
        fm.reset();
        const QByteArray ini = ReadFile(SettingsPath());
        // The expected line ends in a newline, so a longer path that shares the same beginning
        // does not match.
        EXPECT_TRUE(ini.contains("loadpath=" + c.loadpath.toUtf8() + "\n")) << c.what << "\n" << ini.constData();
        EXPECT_TRUE(ini.contains("savepath=" + c.savepath.toUtf8() + "\n")) << c.what << "\n" << ini.constData();
        // All three answer queues are emptied, so nothing left unused carries over into the next
        // case.
        fake.OpenAnswers.clear();
        fake.SaveAnswers.clear();
        fake.MessageAnswers.clear();
    }
}

// Neither stored target nor stored encoding matches an item, so the target falls back to index 2
// and the encoding to index 0. formleft=300 is ignored because a width of 0 is treated as a first
// start.
TEST_F(WindowTest, StoredTextsThatMatchNoItemGiveTheDefaults)
{
    WriteSettings("[main]\nFileTarget=Quicken 1999\nencoding=Klingon\nformwidth=0\nformleft=300\n");
    TfmMain &w = Create();
    EXPECT_EQ(w.cbQIFTarget->currentIndex(), 2);
    EXPECT_EQ(w.cbEncoding->currentIndex(), 0);
    // A stored width of 0 is a first start: the first-start size, centred.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.size(), TfmMain::FirstStartSize(screen.size()));
    // A difference of up to one pixel is allowed for integer rounding of the centre.
    EXPECT_LE(std::abs(w.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(w.geometry().center().y() - screen.center().y()), 1);
}

// The rows show the rule. Width is the available width less 16 and height the available height
// less 64, capped at 1350x660 and never below 812x604. For example, 1280x680 gives 1264x616.
// 800x600 gives 812x604, which is larger than the screen. An empty size gives the cap.
TEST(FirstStartSize, FitsTheScreenWithRoomForFrameAndPanels)
{
    const struct {
        QSize available;
        QSize size;
    } cases[] = {
        {QSize(1366, 728), QSize(1350, 660)},   // 1366x768 with a bottom panel
        {QSize(1366, 741), QSize(1350, 660)},   // 1366x768 with a top bar
        {QSize(1920, 1050), QSize(1350, 660)},  // larger screens get the same size
        {QSize(1024, 740), QSize(1008, 660)},   // a smaller screen: narrower
        {QSize(1280, 680), QSize(1264, 616)},
        {QSize(800, 600), QSize(812, 604)},     // never below the design size
        {QSize(), QSize(1350, 660)},            // no screen known
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfmMain::FirstStartSize(c.available), c.size) << c.available.width() << "x" << c.available.height();
}

TEST_F(WindowTest, HelpOpensTheLocalGuideThroughTheDesktopOpener)
{
    // Installed layout: PREFIX/bin/moxwell finds PREFIX/share/doc/moxwell/guide.html.
    const QString docs = fake.Root.path() + QStringLiteral("/app/share/doc/moxwell");
    QDir().mkpath(docs);
    // The page is written through WriteFile and then renamed into the doc folder under the fake
    // root, the layout the comment above describes.
    const QString page = WriteFile(QStringLiteral("guide.html"), "<html><title>guide</title></html>");
    ASSERT_TRUE(QFile::rename(page, docs + QStringLiteral("/guide.html")));
    TfmMain &w = Create();
    w.MenuItem2->trigger();
    ASSERT_EQ(fake.Urls.size(), 1);
    EXPECT_EQ(fake.Urls.first(), QUrl::fromLocalFile(docs + QStringLiteral("/guide.html")).toString());
    // The opener receives a file URL built by QUrl::fromLocalFile, not a bare path.
    EXPECT_TRUE(fake.Urls.first().startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(fake.Messages.isEmpty());

    // Without the page nothing is opened and the user is told where it was looked for.
    QFile::remove(docs + QStringLiteral("/guide.html"));
    w.MenuItem2->trigger();
    // The URL count stays at 1 from the first trigger, and the single message names the relative
    // path that was searched.
    EXPECT_EQ(fake.Urls.size(), 1);
    ASSERT_EQ(fake.Messages.size(), 1);
    EXPECT_TRUE(fake.Messages.first().contains(QStringLiteral("share/doc/moxwell/guide.html")));
}

TEST_F(WindowTest, HelpWithoutADesktopOpenerShowsTheGuideInTheProgramsOwnViewer)
{
    // A desktop without xdg-open: the opener takes nothing.
    fake.OpenerPresent = false;
    // The executable is placed in the build's bin folder so the guide can be found. The opener is
    // absent, but the fake still records the URL it was given.
    fake.Exe = QStringLiteral(MOXWELL_BIN_DIR);
    TfmMain &w = Create();
    w.show();
    EXPECT_EQ(w.GuideViewer(), nullptr);
    w.MenuItem2->trigger();
    EXPECT_EQ(fake.Urls.size(), 1);  // the opener was asked first
    QTextBrowser *viewer = w.GuideViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // The viewer is its own top-level window, not a child of the main window's layout.
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->objectName(), QStringLiteral("GuideViewer"));
    EXPECT_EQ(viewer->documentTitle(), QStringLiteral("Moxwell user guide"));
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("moxwell-convert")));
    EXPECT_TRUE(fake.Messages.isEmpty());

    // F1 again brings the same window back; closing the program closes it.
    viewer->close();
    w.MenuItem2->trigger();
    // The same viewer object is returned after it was closed, so F1 reuses it rather than creating
    // another.
    EXPECT_EQ(w.GuideViewer(), viewer);
    EXPECT_TRUE(viewer->isVisible());
    w.close();
    EXPECT_FALSE(viewer->isVisible());

    // Where the desktop has an opener, the browser shows the guide and no viewer opens.
    fm.reset();
    fake.OpenerPresent = true;
    TfmMain &again = Create();
    again.MenuItem2->trigger();
    EXPECT_EQ(again.GuideViewer(), nullptr);
    // The fake's URL list was not cleared, so it holds one URL from each of the three triggers in
    // this test.
    EXPECT_EQ(fake.Urls.size(), 3);
}

TEST_F(WindowTest, HelpFindsTheGuideOfTheBuildTree)
{
    // The build tree keeps the guide where an installation has it, so Help works from there.
    fake.Exe = QStringLiteral(MOXWELL_BIN_DIR);
    TfmMain &w = Create();
    w.MenuItem2->trigger();
    // When no URL arrives, the collected messages are joined into the failure output to show why.
    ASSERT_EQ(fake.Urls.size(), 1) << fake.Messages.join(u'\n').toStdString();
    const QUrl url(fake.Urls.first());
    ASSERT_TRUE(url.isLocalFile());
    const QByteArray page = ReadFile(url.toLocalFile());
    EXPECT_TRUE(page.contains("<title>Moxwell user guide</title>"));
    // The page that is read must be the guide itself, identified by its title, and must contain no
    // script tag.
    EXPECT_FALSE(page.contains("<script"));
}
