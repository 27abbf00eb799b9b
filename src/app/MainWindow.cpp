#include "app/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Settings.h"
#include "app/UrlOpener.h"
#include "app/UiHelpers.h"
#include "formats/ParsedTransactionView.h"
#include "formats/QIFParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"
#include "session/ConversionChoices.h"
#include "session/FileNames.h"

namespace {

const QString kDoNotUse = QStringLiteral("Do not use");
const QString kBaseVersion = QStringLiteral("3.8.7");
constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 604;
// The first-start size: on a 1366x768 screen it leaves room for the window frame and a
// desktop panel, and shows the grid from "Row #" to "Memo" beside both panes.
constexpr int kFirstStartWidth = 1350;
constexpr int kFirstStartHeight = 660;
// What the window frame and the desktop's panels take from the free area, at most.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 64;
// Where the user guide lies, relative to the executable's folder; the build tree keeps a
// copy in the same place.
#ifndef MOXWELL_GUIDE_RELPATH
#define MOXWELL_GUIDE_RELPATH "../share/doc/moxwell/guide.html"
#endif

QString g_version;

int Tag(const QObject *o)
{
    if (!o)
        return -1;
    bool ok = false;
    const int t = o->property("Tag").toInt(&ok);
    return ok ? t : -1;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Start-up, shut-down and the version

void AppStartup() { ConversionStartup(); }

void AppShutdown()
{
    FinalizeStorage();
    ConversionShutdown();
}

QString GetVersion()
{
    if (!g_version.isEmpty())
        return g_version;
    g_version = kBaseVersion;
    const QString path = AppServices().ExecutableFolder() + QStringLiteral("/../Resources/origin.txt");
    if (QFileInfo::exists(path)) {
        QStringList originLines;
        if (rtl::ReadTextFileLines(path, rtl::CP_UTF8, originLines) && !originLines.isEmpty()) {
            const QString origin = rtl::Trim(originLines.first().left(50));
            if (!origin.isEmpty())
                g_version += u'-' + origin;
        }
    }
    return g_version;
}

void ResetVersionCache() { g_version.clear(); }

// ---------------------------------------------------------------------------------------
// Window creation

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    BuildControls();
    // Whenever the session empties its list, the grid forgets its rows before the
    // transactions go, and the account rows go with them.
    // The bytes of a text statement stay with the lines, so that a change of input
    // encoding decodes them again.
    FSession.SetKeepsFileText(true);
    FSession.SetListEmptyingHandler([this] {
        SetGridRowCount(0);
        RemoveAccountMappingRows();
        FNamesSinceEmptied.clear();
    });
    FormCreate(this);
}

TfmMain::~TfmMain() { FormDestroy(this); }

QWidget *TfmMain::MakeOptionPanel(const QString &name, const QString &caption, QWidget *control, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, panel);
        label->setObjectName(name + QStringLiteral("Label"));
        layout->addWidget(label);
    }
    if (auto *box = qobject_cast<QComboBox *>(control)) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
    }
    if (control) {
        control->setParent(panel);
        layout->addWidget(control, 1);
    }
    return panel;
}

void TfmMain::BuildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Layout1"));
    setCentralWidget(central);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(4, 4, 4, 4);

    // Top bar.
    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *topLayout = new QHBoxLayout(Panel1);
    topLayout->setContentsMargins(0, 0, 0, 0);
    edFileName = new QLineEdit(Panel1);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    btBrowse = new QPushButton(QStringLiteral("Browse"), Panel1);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    btBrowse->setAutoDefault(false);
    topLayout->addWidget(edFileName, 1);
    topLayout->addWidget(btBrowse);
    mainLayout->addWidget(Panel1);

    auto *middle = new QHBoxLayout();
    mainLayout->addLayout(middle, 1);

    // The left pane and the tabs share a splitter, so the user can widen the pane; the
    // tabs take whatever the window gains or loses.
    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    // Left pane: input options, then the column-mapping rows. Its least width is set once
    // the rows exist (FormCreate), so that it never scrolls sideways.
    Scrollbox1 = new QScrollArea(Splitter1);
    Scrollbox1->setObjectName(QStringLiteral("Scrollbox1"));
    Scrollbox1->setWidgetResizable(true);
    Scrollbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollbox1Content = new QWidget();
    FScrollbox1Content->setObjectName(QStringLiteral("Scrollbox1Content"));
    FScrollbox1Layout = new QVBoxLayout(FScrollbox1Content);
    FScrollbox1Layout->setContentsMargins(2, 2, 2, 2);
    FScrollbox1Layout->setSpacing(0);
    FScrollbox1Layout->setAlignment(Qt::AlignTop);
    Scrollbox1->setWidget(FScrollbox1Content);

    paInputCSV = new QWidget(FScrollbox1Content);
    paInputCSV->setObjectName(QStringLiteral("paInputCSV"));
    auto *inputLayout = new QVBoxLayout(paInputCSV);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(0);
    InputDateFormat = new QComboBox();
    InputDateFormat->setObjectName(QStringLiteral("InputDateFormat"));
    InputDateFormat->addItems(TConversionChoices::InputDateOrders());
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paInputDates"), QStringLiteral("Input Dates:"),
                                           InputDateFormat, paInputCSV));
    edYear = new QSpinBox();
    edYear->setObjectName(QStringLiteral("edYear"));
    edYear->setRange(1900, 9999);
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paYear"), QStringLiteral("Year is:"), edYear, paInputCSV));
    PDFLibrary = new QComboBox();
    PDFLibrary->setObjectName(QStringLiteral("PDFLibrary"));
    PDFLibrary->addItem(QStringLiteral("PDFium"));
    inputLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paPDFLibrary"), QStringLiteral("PDF Library:"), PDFLibrary, paInputCSV));
    cbEncoding = new QComboBox();
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItems(TConversionChoices::InputEncodings());
    inputLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paEncoding"), QStringLiteral("Input Encoding:"), cbEncoding, paInputCSV));
    ckProcessAsIs = new QCheckBox(QStringLiteral("Process as is"));
    ckProcessAsIs->setObjectName(QStringLiteral("ckProcessAsIs"));
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paProcessAsIs"), QString(), ckProcessAsIs, paInputCSV));
    FScrollbox1Layout->addWidget(paInputCSV);
    Splitter1->addWidget(Scrollbox1);

    // Tabs.
    tcMain = new QTabWidget(Splitter1);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    tsTransactions = new QWidget();
    tsTransactions->setObjectName(QStringLiteral("tsTransactions"));
    auto *tl = new QVBoxLayout(tsTransactions);
    tl->setContentsMargins(0, 0, 0, 0);
    grTransactions = new QTableView(tsTransactions);
    grTransactions->setObjectName(QStringLiteral("grTransactions"));
    FGridModel = new TTransactionGridModel(&FSession, this);
    grTransactions->setModel(FGridModel);
    grTransactions->setAlternatingRowColors(true);
    grTransactions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTransactions->setTabKeyNavigation(true);
    grTransactions->setShowGrid(true);
    grTransactions->setWordWrap(false);
    grTransactions->verticalHeader()->setVisible(false);
    grTransactions->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grTransactions->verticalHeader()->setDefaultSectionSize(21);
    grTransactions->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grTransactions->horizontalHeader()->setSectionsClickable(true);
    tl->addWidget(grTransactions);
    tcMain->addTab(tsTransactions, QStringLiteral("Transactions"));

    tsSource = new QWidget();
    tsSource->setObjectName(QStringLiteral("tsSource"));
    auto *sl = new QVBoxLayout(tsSource);
    sl->setContentsMargins(0, 0, 0, 0);
    meSource = new QPlainTextEdit(tsSource);
    meSource->setObjectName(QStringLiteral("meSource"));
    meSource->setReadOnly(true);
    meSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    meSource->setFont(mono);
    sl->addWidget(meSource);
    meSource->installEventFilter(this);
    tcMain->addTab(tsSource, QStringLiteral("Source"));

    tsLog = new QWidget();
    tsLog->setObjectName(QStringLiteral("tsLog"));
    tcMain->addTab(tsLog, QStringLiteral("Log"));
    tsIssues = new QWidget();
    tsIssues->setObjectName(QStringLiteral("tsIssues"));
    tcMain->addTab(tsIssues, QStringLiteral("Issues"));
    tcMain->setCurrentIndex(0);
    Splitter1->addWidget(tcMain);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    middle->addWidget(Splitter1, 1);

    // Right pane: the account-mapping rows take the space the bottom-aligned options leave.
    paOUT = new QWidget(central);
    paOUT->setObjectName(QStringLiteral("paOUT"));
    paOUT->setFixedWidth(250);
    FpaOUTLayout = new QVBoxLayout(paOUT);
    FpaOUTLayout->setContentsMargins(0, 0, 0, 0);
    FpaOUTLayout->setSpacing(0);
    FpaOUTLayout->addStretch(1);  // replaced by ScrollboxMap when the first account row appears

    cbQIFTarget = new QComboBox();
    cbQIFTarget->setObjectName(QStringLiteral("cbQIFTarget"));
    paQIFTarget = MakeOptionPanel(QStringLiteral("paQIFTarget"), QStringLiteral("QIF target:"), cbQIFTarget, paOUT);
    FpaOUTLayout->addWidget(paQIFTarget);

    cbQIFOutputDateFormat = new QComboBox();
    cbQIFOutputDateFormat->setObjectName(QStringLiteral("cbQIFOutputDateFormat"));
    cbQIFOutputDateFormat->addItems(TConversionChoices::QIFDateFormats());
    paQIFOutputDates = MakeOptionPanel(QStringLiteral("paQIFOutputDates"), QStringLiteral("QIF Dates:"),
                                       cbQIFOutputDateFormat, paOUT);
    laQIFOutputDateFormat = new QLabel(paQIFOutputDates);
    laQIFOutputDateFormat->setObjectName(QStringLiteral("laQIFOutputDateFormat"));
    laQIFOutputDateFormat->hide();
    paQIFOutputDates->layout()->addWidget(laQIFOutputDateFormat);
    FpaOUTLayout->addWidget(paQIFOutputDates);

    cbOutputCSVDateFormat = new QComboBox();
    cbOutputCSVDateFormat->setObjectName(QStringLiteral("cbOutputCSVDateFormat"));
    cbOutputCSVDateFormat->addItems({QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                                     QStringLiteral("YYYY-MM-DD"), QStringLiteral("DD.MM.YYYY"),
                                     QStringLiteral("YYYY/MM/DD")});
    paCSVDateFormat = MakeOptionPanel(QStringLiteral("paCSVDateFormat"), QStringLiteral("Output Dates:"),
                                      cbOutputCSVDateFormat, paOUT);
    FpaOUTLayout->addWidget(paCSVDateFormat);

    rgCSVTarget = new QGroupBox(paOUT);
    rgCSVTarget->setObjectName(QStringLiteral("rgCSVTarget"));
    auto *rgLayout = new QVBoxLayout(rgCSVTarget);
    auto *regular = new QRadioButton(QStringLiteral("Regular CSV"), rgCSVTarget);
    regular->setChecked(true);
    rgLayout->addWidget(regular);
    FpaOUTLayout->addWidget(rgCSVTarget);

    paOFXBalance = MakeOptionPanel(QStringLiteral("paOFXBalance"), QStringLiteral("Balance:"), new QLineEdit(), paOUT);
    FpaOUTLayout->addWidget(paOFXBalance);
    DuplicateMemoPayee = new QCheckBox(QStringLiteral("Get missing memo from name"));
    DuplicateMemoPayee->setObjectName(QStringLiteral("DuplicateMemoPayee"));
    paDuplicateMemoPayee = MakeOptionPanel(QStringLiteral("paDuplicateMemoPayee"), QString(), DuplicateMemoPayee, paOUT);
    FpaOUTLayout->addWidget(paDuplicateMemoPayee);
    paRegenerateReferences = MakeOptionPanel(QStringLiteral("paRegenerateReferences"), QString(),
                                             new QCheckBox(QStringLiteral("Regenerate References")), paOUT);
    FpaOUTLayout->addWidget(paRegenerateReferences);
    paDeterministicReferences = MakeOptionPanel(QStringLiteral("paDeterministicReferences"), QString(),
                                                new QCheckBox(QStringLiteral("Deterministic references")), paOUT);
    FpaOUTLayout->addWidget(paDeterministicReferences);
    paOFXVersion = MakeOptionPanel(QStringLiteral("paOFXVersion"), QStringLiteral("OFX target:"), new QComboBox(), paOUT);
    FpaOUTLayout->addWidget(paOFXVersion);
    paOFXBankID = MakeOptionPanel(QStringLiteral("paOFXBankID"), QStringLiteral("Bank ID:"), new QLineEdit(), paOUT);
    FpaOUTLayout->addWidget(paOFXBankID);

    edINTUBID = new QLineEdit(QStringLiteral("3000"));
    edINTUBID->setObjectName(QStringLiteral("edINTUBID"));
    paINTUBID = MakeOptionPanel(QStringLiteral("paINTUBID"), QStringLiteral("Bank INTU.BID:"), edINTUBID, paOUT);
    auto *btUS = new QPushButton(QStringLiteral("US"), paINTUBID);
    btUS->setObjectName(QStringLiteral("btINTUBIDUS"));
    auto *btCanada = new QPushButton(QStringLiteral("Canada"), paINTUBID);
    btCanada->setObjectName(QStringLiteral("btINTUBIDCanada"));
    auto *btLookup = new QPushButton(QStringLiteral("Lookup"), paINTUBID);
    btLookup->setObjectName(QStringLiteral("ButtonLookup"));
    paINTUBID->layout()->addWidget(btUS);
    paINTUBID->layout()->addWidget(btCanada);
    paINTUBID->layout()->addWidget(btLookup);
    FpaOUTLayout->addWidget(paINTUBID);
    cbCurrency = new QComboBox();
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    paCurrency = MakeOptionPanel(QStringLiteral("paCurrency"), QStringLiteral("Currency:"), cbCurrency, paOUT);
    FpaOUTLayout->addWidget(paCurrency);

    ckOpenAfterSave = new QCheckBox(QStringLiteral("Open after save"), paOUT);
    ckOpenAfterSave->setObjectName(QStringLiteral("ckOpenAfterSave"));
    ckOpenAfterSave->setChecked(true);
    FpaOUTLayout->addWidget(ckOpenAfterSave);
    DuplicatePayeeMemo = new QCheckBox(QStringLiteral("Get missing name from memo"), paOUT);
    DuplicatePayeeMemo->setObjectName(QStringLiteral("DuplicatePayeeMemo"));
    DuplicatePayeeMemo->setChecked(true);
    FpaOUTLayout->addWidget(DuplicatePayeeMemo);
    cbOFXEncoding = new QComboBox();
    cbOFXEncoding->setObjectName(QStringLiteral("cbOFXEncoding"));
    cbOFXEncoding->addItems({QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"), QStringLiteral("Polish"),
                             QStringLiteral("Hebrew"), QStringLiteral("Japanese")});
    FpaOUTLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paOFXEncoding"), QStringLiteral("Encoding:"), cbOFXEncoding, paOUT));
    OFXBranchID = new QLineEdit();
    OFXBranchID->setObjectName(QStringLiteral("OFXBranchID"));
    FpaOUTLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paOFXBranchID"), QStringLiteral("Branch ID:"), OFXBranchID, paOUT));
    middle->addWidget(paOUT);

    // Bottom bar.
    paBottomButtons = new QWidget(central);
    paBottomButtons->setObjectName(QStringLiteral("paBottomButtons"));
    auto *bottom = new QHBoxLayout(paBottomButtons);
    bottom->setContentsMargins(0, 0, 0, 0);
    btChangeAmountSign = new QPushButton(QStringLiteral("Change amount sign"), paBottomButtons);
    btChangeAmountSign->setObjectName(QStringLiteral("btChangeAmountSign"));
    btChangeAmountSign->setAutoDefault(false);
    bottom->addWidget(btChangeAmountSign);
    bottom->addWidget(new QLabel(QStringLiteral("Show Dates as:"), paBottomButtons));
    ShowDates = new QComboBox(paBottomButtons);
    ShowDates->setObjectName(QStringLiteral("ShowDates"));
    ShowDates->addItems({QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"),
                         QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD-MM-YYYY")});
    FGridModel->SetFormats(TCellFormats::Display(SelectedText(ShowDates)));
    bottom->addWidget(ShowDates);
    laProgress = new QLabel(paBottomButtons);
    laProgress->setObjectName(QStringLiteral("laProgress"));
    // A long text (the names of a batch) is cut off rather than widening the window.
    laProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(laProgress, 1);
    btSave = new QPushButton(QStringLiteral("Convert"), paBottomButtons);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setDefault(true);
    bottom->addWidget(btSave);
    mainLayout->addWidget(paBottomButtons);

    // Menus, with mnemonics and the usual desktop shortcuts: Ctrl+O opens statements,
    // Ctrl+S converts, Ctrl+Q quits, F1 opens the user guide.
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem5 = fileMenu->addAction(QStringLiteral("&Browse"));
    MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
    MenuItem5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuItem6 = fileMenu->addAction(QStringLiteral("&Save"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    MenuItem6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    miExcelToIIF = fileMenu->addAction(QStringLiteral("Convert Excel with IIF layout to IIF format..."));
    miExcelToIIF->setObjectName(QStringLiteral("miExcelToIIF"));
    fileMenu->addSeparator();
    miQuit = fileMenu->addAction(QStringLiteral("&Quit"));
    miQuit->setObjectName(QStringLiteral("miQuit"));
    miQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    miQuit->setMenuRole(QAction::QuitRole);
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem2 = helpMenu->addAction(QStringLiteral("&Online Help"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem2->setShortcut(QKeySequence(Qt::Key_F1));

    setWindowIcon(QIcon(QStringLiteral(":/moxwell/moxwell.svg")));

    // After a load from the open dialog has filled the grid, the columns take the width of
    // their content once (no wider than 40 average characters, so one long memo does not
    // push the other columns out of sight). Re-scans and repaints keep the widths the user
    // has set since. A load empties the grid first, so a reset of the grid's model tells a
    // confirmed dialog from a cancelled one.
    auto gridResets = std::make_shared<quint64>(0);
    connect(FGridModel, &QAbstractItemModel::modelReset, this, [gridResets] { ++*gridResets; });
    auto loadThenFit = [this, gridResets](const std::function<void()> &load) {
        const quint64 before = *gridResets;
        load();
        if (*gridResets == before || FGridModel->RowCount() == 0 || FDestroyed)
            return;
        grTransactions->resizeColumnsToContents();
        const int widest = grTransactions->fontMetrics().averageCharWidth() * 40;
        for (int c = 0; c < FGridModel->columnCount(); ++c)
            if (grTransactions->columnWidth(c) > widest)
                grTransactions->setColumnWidth(c, widest);
    };

    FIdleTimer = new QTimer(this);
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(0);
    connect(FIdleTimer, &QTimer::timeout, this, [this, loadThenFit] { loadThenFit([this] { AppIdle(); }); });

    // Event handlers (the year box's is attached at the end of FormCreate).
    connect(btBrowse, &QPushButton::clicked, this,
            [this, loadThenFit] { loadThenFit([this] { btBrowseClick(btBrowse); }); });
    connect(MenuItem5, &QAction::triggered, this,
            [this, loadThenFit] { loadThenFit([this] { MenuItem5Click(MenuItem5); }); });
    connect(miQuit, &QAction::triggered, this, [this] { close(); });
    connect(MenuItem6, &QAction::triggered, this, [this] { MenuItem6Click(MenuItem6); });
    connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(MenuItem2); });
    connect(miExcelToIIF, &QAction::triggered, this, [this] { miExcelToIIFClick(miExcelToIIF); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(btSave); });
    connect(btChangeAmountSign, &QPushButton::clicked, this, [this] { btChangeAmountSignClick(btChangeAmountSign); });
    connect(InputDateFormat, &QComboBox::currentIndexChanged, this, [this] { InputDateFormatChange(InputDateFormat); });
    connect(cbEncoding, &QComboBox::currentIndexChanged, this, [this] { cbEncodingChange(cbEncoding); });
    connect(cbOFXEncoding, &QComboBox::currentIndexChanged, this, [this] { cbEncodingChange(cbOFXEncoding); });
    connect(PDFLibrary, &QComboBox::currentIndexChanged, this, [this] { PDFLibraryChange(PDFLibrary); });
    // A click handler: restoring the saved state at creation does not run it, so that state
    // reaches the parser's switch at the first re-scan.
    connect(ckProcessAsIs, &QCheckBox::clicked, this, [this] { ckProcessAsIsClick(ckProcessAsIs); });
    connect(DuplicatePayeeMemo, &QCheckBox::toggled, this, [this] { DuplicatePayeeMemoChange(DuplicatePayeeMemo); });
    connect(DuplicateMemoPayee, &QCheckBox::toggled, this, [this] { DuplicateMemoPayeeChange(DuplicateMemoPayee); });
    connect(ShowDates, &QComboBox::currentIndexChanged, this, [this] { ShowDatesChange(ShowDates); });
    connect(cbQIFTarget, &QComboBox::currentIndexChanged, this, [this] { cbQIFTargetChange(cbQIFTarget); });
    connect(btUS, &QPushButton::clicked, this, [this, btUS] { btINTUBIDUSClick(btUS); });
    connect(btCanada, &QPushButton::clicked, this, [this, btCanada] { btINTUBIDCanadaClick(btCanada); });
    connect(btLookup, &QPushButton::clicked, this, [this, btLookup] { ButtonLookupClick(btLookup); });
}

QSize TfmMain::FirstStartSize(const QSize &available)
{
    if (available.isEmpty())
        return QSize(kFirstStartWidth, kFirstStartHeight);
    const int w = std::max(kDesignWidth, available.width() - kFrameAllowanceWidth);
    const int h = std::max(kDesignHeight, available.height() - kFrameAllowanceHeight);
    return QSize(std::min(kFirstStartWidth, w), std::min(kFirstStartHeight, h));
}

void TfmMain::FormCreate(QObject *)
{
    // Nothing runs on a change of the year box until the end.
    lasttick = 0;
    FirstTime = false;
    // The year box offers the current year and the 20 before it, and dates written without
    // a year take the current one.
    const int year = rtl::CurrentYear();
    edYear->setRange(year - 20, year);
    TDateHelper::SetDefaultYear(year);
    edYear->setValue(TDateHelper::DefaultYear());
    // Empty lists.
    AccountMappingLabel = nullptr;
    ScrollboxMap = nullptr;
    FSession.Release();
    // One grid column per column title (taking the titles numbers the column indexes).
    ColumnNames = TParsedTransactionView::Header();
    PopulateGridColumns();
    // The settings file.
    InitStorage(QStringLiteral("Moxwell"));
    // The caption.
    setWindowTitle(QStringLiteral("Moxwell (") + GetVersion() + u')');
    // Hide what this configuration does not use.
    tcMain->setTabVisible(tcMain->indexOf(tsLog), false);
    tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
    miExcelToIIF->setVisible(false);
    rgCSVTarget->hide();
    paCSVDateFormat->hide();
    paOFXBalance->hide();
    paDuplicateMemoPayee->hide();
    paRegenerateReferences->hide();
    paDeterministicReferences->hide();
    // No transactions, no account rows, no grid rows.
    FSession.ClearTransactions();
    // The open and save dialogs.
    FOpenDialog1.Title = QStringLiteral("Please select a bank file to convert");
    FOpenDialog1.AllowMultiSelect = true;
    FOpenDialog1.Filter =
        QStringLiteral("(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
    FOpenDialog1.FilterIndex = 0;
    FSaveDialog1.Title = QStringLiteral("Please select folder and filename to save");
    FSaveDialog1.OverwritePrompt = true;
    // One column-mapping row per column title but the first.
    CreateMappingControls();
    // The saved choices: input date order (with none stored, the order of the user's locale).
    paInputCSV->show();
    TFNCUI::SetComboBox(InputDateFormat,
                        Storage().ReadString(QStringLiteral("inputdateformat"),
                                             TConversionChoices::InputDateOrders().at(
                                                 TConversionChoices::DefaultInputDateOrder())));
    // QIF target: the default target unless another one is stored.
    paQIFTarget->show();
    paQIFOutputDates->show();
    {
        cbQIFTarget->clear();
        cbQIFTarget->addItems(TConversionChoices::QIFTargets());
        if (cbQIFTarget->count() > TConversionChoices::DefaultQIFTarget)
            cbQIFTarget->setCurrentIndex(TConversionChoices::DefaultQIFTarget);
        const QString stored = Storage().ReadString(QStringLiteral("FileTarget"), QString());
        for (int i = 0; i < cbQIFTarget->count(); ++i)
            if (rtl::SameText(cbQIFTarget->itemText(i), stored)) {
                cbQIFTarget->setCurrentIndex(i);
                break;
            }
    }
    // QIF date form.
    TFNCUI::SetComboBox(cbQIFOutputDateFormat, Storage().ReadString(QStringLiteral("outputqifdateformat"), QString()));
    // The OFX panels stay hidden.
    paOFXVersion->hide();
    paOFXBankID->hide();
    paINTUBID->hide();
    paCurrency->hide();
    // "Get missing name from memo".
    DuplicatePayeeMemo->setChecked(
        Storage().ReadBoolean(QStringLiteral("payeememoduplicate"), DuplicatePayeeMemo->isChecked()));
    // "Show Dates as:": with no stored choice, the date display of the user's locale.
    TFNCUI::SetComboBox(ShowDates, Storage().ReadString(QStringLiteral("showdates"),
                                                        TDateHelper::LocaleDisplayDateFormat()));
    // The open dialog starts where the last file came from, else in Downloads.
    const QString loadpath = Storage().ReadString(QStringLiteral("loadpath"), QString());
    FLoadPath = loadpath;
    if (loadpath.isEmpty()) {
        FOpenDialog1.InitialDir = GetDownloadsFolder();
    } else {
        FOpenDialog1.InitialDir = ExtractFilePath(loadpath);
        FOpenDialog1.FileName = ExtractFileName(loadpath);
    }
    // The save dialog starts where the last file was saved.
    const QString savepath = Storage().ReadString(QStringLiteral("savepath"), QString());
    FSavePath = savepath;
    FSaveDialog1.InitialDir = ExtractFilePath(savepath);
    FSaveDialog1.FileName = ExtractFileName(savepath);
    // "Open after save" and "Process as is".
    ckOpenAfterSave->setChecked(Storage().ReadBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked()));
    ckProcessAsIs->setChecked(Storage().ReadBoolean(QStringLiteral("nobodydetection"), ckProcessAsIs->isChecked()));
    // Input encoding.
    TFNCUI::SetComboBox(cbEncoding, Storage().ReadString(QStringLiteral("encoding"), QString()));
    // The left pane's width is the one the user left, else that of its widest row.
    const int leftPreferred = FitLeftPane();
    const int leftStored = Storage().ReadInteger(QStringLiteral("leftpanewidth"), 0);
    Splitter1->setSizes({std::max(Scrollbox1->minimumWidth(), leftStored > 0 ? leftStored : leftPreferred), 1});
    // Window size and place: centred at the first-start size unless a width is stored.
    const int w = Storage().ReadInteger(QStringLiteral("formwidth"), 0);
    if (w == 0) {
        QScreen *screen = QGuiApplication::primaryScreen();
        resize(FirstStartSize(screen ? screen->availableGeometry().size() : QSize()));
        if (screen) {
            QRect r(QPoint(0, 0), size());
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    } else {
        const int h = Storage().ReadInteger(QStringLiteral("formheight"), height());
        const int l = Storage().ReadInteger(QStringLiteral("formleft"), x());
        const int t = Storage().ReadInteger(QStringLiteral("formtop"), y());
        resize(w, h);
        move(l, t);
    }
    // Maximised state.
    const bool maximized = isMaximized() || (windowState() & Qt::WindowMaximized);
    if (Storage().ReadBoolean(QStringLiteral("Maximized"), maximized))
        setWindowState(windowState() | Qt::WindowMaximized);
    // The year box's handler, and the file dialog at the first idle moment.
    FirstTime = true;
    connect(edYear, &QSpinBox::valueChanged, this, [this] { edYearChange(edYear); });
    FIdleTimer->start();
}

int TfmMain::FitLeftPane()
{
    // The input boxes ask for room for their longest item, and the mapping labels for the
    // widest title, in the font and style in force (they may differ from those at creation).
    for (QComboBox *box : {InputDateFormat, PDFLibrary, cbEncoding})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FScrollbox1Content->ensurePolished();
    int widest = 0;
    for (QLabel *label : FMappingLabels)
        widest = std::max(widest, label->sizeHint().width());
    for (QLabel *label : FMappingLabels)
        label->setMinimumWidth(widest + 16);
    FScrollbox1Layout->invalidate();
    // The pane is never narrower than its widest row (a label and its box, with room for
    // the vertical scroll bar), so it never scrolls sideways and focusing a box keeps its
    // label in sight.
    const int extra = Scrollbox1->verticalScrollBar()->sizeHint().width() + 2 * Scrollbox1->frameWidth();
    Scrollbox1->setMinimumWidth(FScrollbox1Content->minimumSizeHint().width() + extra);
    return FScrollbox1Content->sizeHint().width() + extra;
}

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if ((event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange) || !Scrollbox1)
        return;
    // A pane narrower than its rows now need widens to show them whole.
    const int preferred = FitLeftPane();
    const QList<int> sizes = Splitter1->sizes();
    if (sizes.size() == 2 && sizes.first() < preferred)
        Splitter1->setSizes({preferred, std::max(1, sizes.first() + sizes.last() - preferred)});
}

void TfmMain::AppIdle()
{
    if (!FirstTime)
        return;
    FirstTime = false;
    btBrowseClick(btBrowse);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meSource && event->type() == QEvent::Show && FSourcePending)
        FillSourceTab();
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::SetSourceLines(const QStringList &source)
{
    // The text is laid out in the Source tab only when the tab is on the screen; until then
    // the tab holds nothing and the lines wait (they share their data with `lines`).
    FSourceLines = source;
    FSourcePending = true;
    if (meSource->isVisible())
        FillSourceTab();
    else
        meSource->clear();
}

void TfmMain::FillSourceTab()
{
    if (!FSourcePending)
        return;
    FSourcePending = false;
    meSource->setPlainText(FSourceLines.join(u'\n'));
    FSourceLines.clear();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Closing in the middle of a scan would free the lists the scan is filling.
    if (FBusy) {
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    // The guide's own window goes with the program's.
    if (FGuideViewer)
        FGuideViewer->close();
}

void TfmMain::FormCloseQuery(QObject *, bool &CanClose)
{
    TStorage &s = Storage();
    s.WriteString(QStringLiteral("loadpath"), FLoadPath);
    s.WriteString(QStringLiteral("savepath"), FSavePath);
    s.WriteBoolean(QStringLiteral("payeememoduplicate"), DuplicatePayeeMemo->isChecked());
    if (cbQIFTarget->currentIndex() >= 0)
        s.WriteString(QStringLiteral("FileTarget"), cbQIFTarget->currentText());
    if (cbQIFOutputDateFormat->currentIndex() >= 0)
        s.WriteString(QStringLiteral("outputqifdateformat"), cbQIFOutputDateFormat->currentText());
    if (ShowDates->currentIndex() >= 0)
        s.WriteString(QStringLiteral("showdates"), ShowDates->currentText());
    s.WriteInteger(QStringLiteral("formleft"), x());
    s.WriteInteger(QStringLiteral("formtop"), y());
    s.WriteInteger(QStringLiteral("formwidth"), width());
    s.WriteInteger(QStringLiteral("formheight"), height());
    // The splitter has a real position only once the window has been laid out on screen.
    if (const QList<int> sizes = Splitter1->sizes(); isVisible() && !sizes.isEmpty() && sizes.first() > 0)
        s.WriteInteger(QStringLiteral("leftpanewidth"), sizes.first());
    s.WriteBoolean(QStringLiteral("Maximized"), isMaximized());
    s.WriteBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked());
    s.WriteBoolean(QStringLiteral("nobodydetection"), ckProcessAsIs->isChecked());
    if (cbEncoding->currentIndex() >= 0)
        s.WriteString(QStringLiteral("encoding"), cbEncoding->currentText());
    if (InputDateFormat->currentIndex() >= 0)
        s.WriteString(QStringLiteral("inputdateformat"), InputDateFormat->currentText());
    s.Flush();
    CanClose = true;
}

void TfmMain::FormDestroy(QObject *)
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    FIdleTimer->stop();
    meSource->removeEventFilter(this);
    FSourceLines.clear();
    FSourcePending = false;
    // The grid and the account rows let go first (the session's list-emptying handler).
    FSession.Release();
    FSession.SetListEmptyingHandler(nullptr);
    if (ColumnNames) {
        TParsedTransactionView::ReleaseHeader();
        ColumnNames = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Small helpers of the window

QString TfmMain::SelectedText(QComboBox *box) const
{
    return box && box->currentIndex() >= 0 ? box->currentText() : QString();
}

TInputOptions TfmMain::InputOptions() const
{
    TInputOptions o;
    o.Encoding = SelectedText(cbEncoding);
    o.DateOrder = InputDateFormat->currentIndex();
    o.ProcessAsIs = ckProcessAsIs->isChecked();
    o.PayeeFromMemo = DuplicatePayeeMemo->isChecked();
    return o;
}

TQIFOptions TfmMain::QIFOptions() const
{
    TQIFOptions o;
    o.Target = cbQIFTarget->currentIndex();
    o.DateFormat = SelectedText(cbQIFOutputDateFormat);
    return o;
}

void TfmMain::SetGridRowCount(int n) { FGridModel->SetRowCount(n); }

void TfmMain::BeginScanGuard()
{
    FBusy = true;
    FScanDisabled = false;
}

void TfmMain::EndScanGuard()
{
    FBusy = false;
    if (FScanDisabled) {
        FScanDisabled = false;
        for (QWidget *w : {Panel1, static_cast<QWidget *>(Scrollbox1), paOUT, static_cast<QWidget *>(btChangeAmountSign),
                           static_cast<QWidget *>(ShowDates), static_cast<QWidget *>(btSave)})
            w->setEnabled(true);
        menuBar()->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------------------
// Menu commands and hooks

void TfmMain::MenuItem5Click(QObject *) { btBrowseClick(btBrowse); }

void TfmMain::MenuItem6Click(QObject *) { btSaveClick(btSave); }

void TfmMain::MenuItem2Click(QObject *)
{
    if (FBusy)
        return;
    // The user guide is a local page installed with the program; the desktop's opener
    // shows it in the user's browser. A desktop without an opener (no xdg-open) gets the
    // page in the program's own viewer, so Help always opens.
    const QString page =
        QDir::cleanPath(AppServices().ExecutableFolder() + u'/' + QStringLiteral(MOXWELL_GUIDE_RELPATH));
    if (!QFileInfo(page).isFile()) {
        MesBox(QStringLiteral("The user guide is not installed: ") + page, MB_ICONINFORMATION_FLAG, QString());
        return;
    }
    if (!BrowseURL(QUrl::fromLocalFile(page).toString()))
        ShowGuideViewer(page);
}

void TfmMain::ShowGuideViewer(const QString &page)
{
    if (!FGuideViewer) {
        // A plain window of its own beside the main window; links inside the guide move
        // within it.
        FGuideViewer = new QTextBrowser(this);
        FGuideViewer->setObjectName(QStringLiteral("GuideViewer"));
        FGuideViewer->setWindowFlag(Qt::Window);
        FGuideViewer->setWindowTitle(QStringLiteral("Moxwell user guide"));
        FGuideViewer->setOpenLinks(true);
        FGuideViewer->setOpenExternalLinks(false);
        FGuideViewer->resize(760, 600);
    }
    FGuideViewer->setSource(QUrl::fromLocalFile(page));
    FGuideViewer->show();
    FGuideViewer->raise();
    FGuideViewer->activateWindow();
}

void TfmMain::miExcelToIIFClick(QObject *)
{
    if (FBusy)
        return;
    const QString boxText = rtl::Trim(edFileName->text());
    if (!boxText.isEmpty()) {
        if (FOpenDialog1.InitialDir.isEmpty()) {
            const QString folder = ExtractFilePath(boxText);
            FOpenDialog1.InitialDir =
                !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : GetDownloadsFolder();
        }
        FOpenDialog1.FileName = ExtractFileName(boxText);
    } else if (FOpenDialog1.InitialDir.isEmpty()) {
        FOpenDialog1.InitialDir = GetDownloadsFolder();
    }
    if (!AppServices().ExecuteOpenDialog(FOpenDialog1, this))
        return;
    FLoadPath = FOpenDialog1.FileName;
    const QString workbook = FOpenDialog1.FileName;
    const QString failure = QStringLiteral(
        "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
        "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
        "clipboard here.");
    auto fail = [this, &failure] {
        unsetCursor();
        MesBox(failure, MB_ICONINFORMATION_FLAG, QString());
    };
    // The workbook is opened before anything is asked: one that cannot be read never
    // leads to the overwrite question.
    rtl::SheetText sheet;
    if (!rtl::ReadActiveSheet(workbook, sheet)) {
        fail();
        return;
    }
    // No dialog has asked about the .IIF file (the workbook came from an open dialog), so an
    // existing one is asked about, even when it is the workbook itself.
    const QString out = ChangeFileExt(workbook, QStringLiteral(".IIF"));
    if (const QString question = TConversionSession::OverwriteQuestion(QString(), out);
        !question.isEmpty() && MesBox(question, MB_YESNO_FLAG, QString()) != mrYes)
        return;
    // Written through a save file: the old file stays until the new one is complete.
    const QByteArray bytes =
        rtl::EncodeText(rtl::SheetToDelimitedText(sheet, u'\t'), rtl::FormatSettings().AnsiCodePage);
    sheet = rtl::SheetText();
    if (!rtl::WriteFileAtomically(out, bytes)) {
        fail();
        return;
    }
    MesBox(out + QStringLiteral(" is created."), MB_ICONINFORMATION_FLAG, QString());
}

void TfmMain::CheckForIssues() {}

void TfmMain::SetStatusBar(const QString &) {}

bool TfmMain::LoadingProgress(int, int) { return true; }

void TfmMain::ParseCallback(int, const QString &) { AppServices().ProcessMessages(); }

// ---------------------------------------------------------------------------------------
// Loading statement files

void TfmMain::btBrowseClick(QObject *)
{
    // A scan that lets pending events run must not be interrupted by a new batch.
    if (FBusy)
        return;
    QString progress;
    if (AppServices().ExecuteOpenDialog(FOpenDialog1, this)) {
        FLoadPath = FOpenDialog1.FileName;
        ClearListView();
        const QStringList files = FOpenDialog1.Files.isEmpty() && !FOpenDialog1.FileName.isEmpty()
                                      ? QStringList{FOpenDialog1.FileName}
                                      : FOpenDialog1.Files;
        for (const QString &file : files) {
            edFileName->setText(file);
            bool loaded = true;
            switch (TConversionSession::StatementKind(file)) {
            case TStatementKind::Workbook:
                loaded = ShowExcelFile(edFileName->text());
                break;
            case TStatementKind::Text:
                loaded = ShowCSVFile(edFileName->text());
                break;
            case TStatementKind::None:
                break;
            }
            // A file whose load gave a message has been reported already.
            if (loaded)
                FNamesSinceEmptied << ExtractFileName(file);
        }
        // An empty grid after a batch is explained: no file since the list was last emptied
        // gave a transaction.
        if (FSession.Transactions().IsEmpty() && !FNamesSinceEmptied.isEmpty())
            progress = TConversionSession::NoTransactionsFound(FNamesSinceEmptied);
        progress = WithUndatedRows(progress);
    }
    SetProgressText(progress);
}

QString TfmMain::WithUndatedRows(const QString &progress) const
{
    // Rows left out for want of a readable date are told, after any other news.
    const QString undated = FSession.UndatedRowsMessage();
    if (undated.isEmpty())
        return progress;
    return progress.isEmpty() ? undated : progress + QStringLiteral("; ") + undated;
}

void TfmMain::ClearListView()
{
    // The list-emptying handler empties the grid and the account rows first.
    FSession.ClearTransactions();
}

void TfmMain::RemoveAccountMappingRows()
{
    for (QWidget *w : accountMappingLayouts)
        delete w;
    accountMappingLayouts.clear();
}

bool TfmMain::ShowCSVFile(const QString &aFileName) { return LoadStatement(aFileName, TStatementKind::Text); }

bool TfmMain::ShowExcelFile(const QString &aFileName) { return LoadStatement(aFileName, TStatementKind::Workbook); }

bool TfmMain::LoadStatement(const QString &aFileName, TStatementKind kind)
{
    TLoadSteps steps;
    steps.LinesPrepared = [this](const QStringList &prepared) { SetSourceLines(prepared); };
    steps.Row = [this](quint32 RowNumber, const rtl::TStringList &Header, const rtl::TStringList &Row,
                       const TCSVConfig &CSVConfig, const QString &aLabel) {
        return LoadCSVRow(RowNumber, Header, Row, CSVConfig, aLabel);
    };
    steps.Scan = [this](const TCSVRowCallback &rowCallback, const QString &label) {
        // Only a scan with the row callback lets pending events run; the commands wait.
        if (!rowCallback)
            return ScanLoadedLines(rowCallback, label);
        BeginScanGuard();
        int n = 0;
        try {
            n = ScanLoadedLines(rowCallback, label);
        } catch (...) {
            EndScanGuard();
            throw;
        }
        EndScanGuard();
        return n;
    };
    steps.Loaded = [this] { FinishLoad(); };
    const TLoadResult result = FSession.LoadStatement(aFileName, kind, InputOptions(), steps);
    // A load that found nothing, or failed, leaves no columns to map: the lists would offer
    // those of an earlier file.
    if (result.Added <= 0)
        ClearMappingDropDowns();
    if (result.Message.isEmpty())
        return true;
    MesBox(result.Message, MB_ICONINFORMATION_FLAG, QString());
    return false;
}

void TfmMain::FinishLoad()
{
    SetGridRowCount(FSession.Transactions().Count());
    UpdateMappingDropDowns();
    UpdateAccountMapping();
    CheckForIssues();
}

int TfmMain::ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label)
{
    return FSession.ScanLoadedLines(rowCallback, label);
}

bool TfmMain::LoadCSVRow(quint32 RowNumber, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                         const QString &)
{
    const quint32 now = quint32(rtl::TickCount());
    if (quint32(now - lasttick) > 1000) {
        lasttick = now;
        laProgress->setText(QStringLiteral("Loading row: ") + QString::number(RowNumber));
        if (FBusy && !FScanDisabled) {
            // The user's commands wait until the scan is over.
            FScanDisabled = true;
            for (QWidget *w : {Panel1, static_cast<QWidget *>(Scrollbox1), paOUT,
                               static_cast<QWidget *>(btChangeAmountSign), static_cast<QWidget *>(ShowDates),
                               static_cast<QWidget *>(btSave)})
                w->setEnabled(false);
            menuBar()->setEnabled(false);
        }
        AppServices().ProcessMessages();
    }
    return true;
}

void TfmMain::PostParse() { FSession.PostParse(DuplicatePayeeMemo->isChecked()); }

// ---------------------------------------------------------------------------------------
// Re-scans on option changes

void TfmMain::cbEncodingChange(QObject *Sender)
{
    // A new input encoding reads the held text of a text statement again; the output's
    // encoding box, and a statement whose text cannot be decoded again, re-scan as before.
    const QString name = edFileName->text();
    if (Sender == cbEncoding && !FBusy && !name.isEmpty() &&
        TConversionSession::StatementKind(name) != TStatementKind::None && FSession.CanRedecode(InputOptions())) {
        RedecodeFile();
        return;
    }
    ReloadFile();
}

void TfmMain::RedecodeFile()
{
    if (FBusy)
        return;
    const int n = FSession.Redecode(InputOptions());
    SetSourceLines(FSession.Lines());
    // The lists offer the header as the new text spells it, or nothing when no row came.
    if (n > 0)
        UpdateMappingDropDowns();
    else
        ClearMappingDropDowns();
    FinishRescan(n);
}

void TfmMain::InputDateFormatChange(QObject *) { ReloadFile(); }

void TfmMain::cbInputDateFormatChange(QObject *) { ReloadFile(); }

void TfmMain::PDFLibraryChange(QObject *) { ReloadFile(); }

void TfmMain::ckProcessAsIsClick(QObject *) { ReloadCSVFile(); }

void TfmMain::edYearChange(QObject *)
{
    if (FBusy)
        return;
    AdjustYear(edYear->value());
}

void TfmMain::DuplicatePayeeMemoChange(QObject *)
{
    if (FBusy)
        return;
    PostParse();
    ViewUpdate();
}

void TfmMain::DuplicateMemoPayeeChange(QObject *)
{
    if (FBusy)
        return;
    PostParse();
    ViewUpdate();
}

void TfmMain::ReloadFile()
{
    if (FBusy)
        return;
    const QString name = edFileName->text();
    if (name.isEmpty())
        return;
    if (TConversionSession::StatementKind(name) == TStatementKind::None)
        ClearListView();
    else
        FinishRescan(FSession.Rescan(InputOptions()));
}

void TfmMain::ReloadCSVFile()
{
    if (FBusy)
        return;
    FinishRescan(FSession.Rescan(InputOptions()));
}

void TfmMain::FinishRescan(int n)
{
    // The progress label explains an empty grid, as after a load.
    QString progress;
    if (n > 0) {
        SetGridRowCount(FSession.Transactions().Count());
        UpdateAccountMapping();
    } else if (!FSession.LinesLabel().isEmpty()) {
        progress = TConversionSession::NoTransactionsFound({FSession.LinesLabel()});
    }
    SetProgressText(WithUndatedRows(progress));
}

void TfmMain::SetProgressText(const QString &text)
{
    laProgress->setText(text);
    laProgress->setToolTip(text);
}

void TfmMain::AdjustYear(int newyear)
{
    if (FSession.AdjustYear(newyear))
        ViewUpdate();
}

void TfmMain::btChangeAmountSignClick(QObject *)
{
    if (FBusy)
        return;
    // The update bracket is closed on every path, and the grid then fetches its cells again.
    struct UpdateBracket {
        TfmMain *w;
        explicit UpdateBracket(TfmMain *owner) : w(owner) { w->grTransactions->setUpdatesEnabled(false); }
        ~UpdateBracket()
        {
            w->grTransactions->setUpdatesEnabled(true);
            w->FGridModel->Repaint();
        }
        UpdateBracket(const UpdateBracket &) = delete;
        UpdateBracket &operator=(const UpdateBracket &) = delete;
    } bracket(this);
    FSession.ChangeAmountSign();
}

// ---------------------------------------------------------------------------------------
// The grid

void TfmMain::PopulateGridColumns()
{
    if (!ColumnNames)
        return;
    TParsedColumnAttributes attributes;
    for (const QString &title : *ColumnNames) {
        GetParsedColumnAttributes(title, attributes);
        TTransactionGridModel::Column c;
        c.Header = title;
        c.RightAlign = attributes.RightAlign;
        c.Width = attributes.Width * 13;
        FGridModel->AddColumn(c);
        grTransactions->setColumnWidth(int(FGridModel->Columns().size()) - 1, c.Width);
    }
}

void TfmMain::grTransactionsGetValue(QObject *, int Col, int Row, QString &Value)
{
    Value = FSession.CellText(Col, Row, TCellFormats::Display(SelectedText(ShowDates)));
}

QString TfmMain::GetTransactionValue(int N, TParsedTransaction *T, const QString &AFormat)
{
    return TConversionSession::GetTransactionValue(
        N, T, AFormat.isEmpty() ? TCellFormats::Display(SelectedText(ShowDates)) : TCellFormats::Export(AFormat));
}

void TfmMain::ShowDatesChange(QObject *)
{
    FGridModel->SetFormats(TCellFormats::Display(SelectedText(ShowDates)));
    ViewUpdate();
}

void TfmMain::ViewUpdate() { FGridModel->Repaint(); }

void TfmMain::grTransactions2GetCellData(QObject *Sender, int ACol, int ARow, QString &CellString)
{
    grTransactionsGetValue(Sender, ACol, ARow, CellString);
}

void TfmMain::PrepareTransactionView(TParsedTransaction *T, QStringList &list, bool IncludeRowNumber)
{
    list.clear();
    if (!ColumnNames)
        return;
    for (int i = 0; i < ColumnNames->size(); ++i) {
        if (i == 0 && !IncludeRowNumber)
            continue;
        list << GetTransactionValue(i, T, QString());
    }
}

QString TfmMain::PopulateTransactionLine(const QString &c, TParsedTransaction *T,
                                         const std::function<QString(const QString &)> &PrepareFunction)
{
    QStringList cells;
    PrepareTransactionView(T, cells, true);
    if (PrepareFunction)
        for (QString &s : cells)
            s = PrepareFunction(s);
    return cells.join(c);
}

void TfmMain::TransactionColumns(QStringList &list)
{
    list.clear();
    for (const auto &c : FGridModel->Columns())
        list << c.Header;
}

void TfmMain::PopulateMoreTransactionDetails() { FSession.PopulateMoreTransactionDetails(); }

// ---------------------------------------------------------------------------------------
// Column mapping

void TfmMain::CreateMappingControls()
{
    if (!ColumnNames || !FMappingBoxes.empty())
        return;
    // The labels take one width, the widest's, set when the pane is fitted (FitLeftPane):
    // measured then in the font and style in force.
    for (int i = 1; i < ColumnNames->size(); ++i) {
        auto *row = new QWidget(FScrollbox1Content);
        row->setObjectName(QStringLiteral("MappingRow%1").arg(i));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *label = new QLabel(ColumnNames->at(i), row);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setObjectName(QStringLiteral("MappingLabel%1").arg(i));
        label->setContentsMargins(0, 0, 4, 0);
        FMappingLabels.push_back(label);
        auto *box = new QComboBox(row);
        box->setObjectName(QStringLiteral("MappingBox%1").arg(i));
        box->addItem(kDoNotUse);
        box->setCurrentIndex(0);
        box->setMaxVisibleItems(20);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
        box->setProperty("Tag", i);
        box->setProperty("MappingAttached", false);
        layout->addWidget(label);
        layout->addWidget(box, 1);
        FScrollbox1Layout->addWidget(row);
        FMappingBoxes.push_back(box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            if (box->property("MappingAttached").toBool())
                MappingChange(box);
        });
    }
}

void TfmMain::UpdateMappingDropDowns()
{
    const rtl::TStringList &header = FSession.CSVHeader();
    for (QComboBox *box : FMappingBoxes) {
        box->setProperty("MappingAttached", false);
        box->clear();
        box->addItems(header);
        box->setCurrentIndex(0);
        if (const QString field = FSession.MappedColumn(Tag(box)); !field.isEmpty())
            box->setCurrentIndex(header.IndexOf(field));
        box->setProperty("MappingAttached", true);
    }
}

void TfmMain::ClearMappingDropDowns()
{
    for (QComboBox *box : FMappingBoxes) {
        box->setProperty("MappingAttached", false);
        box->clear();
        box->addItem(kDoNotUse);
        box->setCurrentIndex(0);
    }
}

void TfmMain::MappingChange(QObject *O)
{
    auto *box = qobject_cast<QComboBox *>(O);
    if (!box || FBusy)
        return;
    if (box->currentIndex() >= 0)
        FSession.SetMappedColumn(Tag(box), box->currentIndex() == 0 ? QString() : box->currentText());
    ReloadCSVFile();
}

void TfmMain::UpdateProfileList()
{
    QDir dir(ProfilesFolder.isEmpty() ? QDir::currentPath() : ProfilesFolder);
    QStringList names;
    for (const QString &f : dir.entryList({QStringLiteral("*.csvmap")}, QDir::Files))
        names << ChangeFileExt(f, QString());
}

QString TfmMain::GetCurrentProfile() { return QString(); }

// ---------------------------------------------------------------------------------------
// Account mapping

namespace {

// The values kept in the settings for account-mapping row n.
TAccountRowDefaults StoredAccountRowDefaults()
{
    TAccountRowDefaults d;
    d.TypeText = [](int n) {
        return Storage().ReadString(QStringLiteral("DefaultAccountType") + QString::number(n), QStringLiteral("Bank"));
    };
    d.Name = [](int n) {
        return Storage().ReadString(QStringLiteral("DefaultAccountName") + QString::number(n), QString());
    };
    return d;
}

} // namespace

void TfmMain::UpdateAccountMapping()
{
    for (const TAccountRow &row : FSession.UpdateAccountMapping(StoredAccountRowDefaults()))
        AddAccountMappingRow(row);
}

void TfmMain::AddAccountMapping(TParsedAccount *A)
{
    if (const std::optional<TAccountRow> row = FSession.AddAccountMapping(A, StoredAccountRowDefaults()))
        AddAccountMappingRow(*row);
}

void TfmMain::AddAccountMappingRow(const TAccountRow &accountRow)
{
    const int n = accountRow.Number;
    if (!ScrollboxMap) {
        ScrollboxMap = new QScrollArea(paOUT);
        ScrollboxMap->setObjectName(QStringLiteral("ScrollboxMap"));
        ScrollboxMap->setWidgetResizable(true);
        ScrollboxMap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *content = new QWidget();
        content->setObjectName(QStringLiteral("ScrollboxMapContent"));
        FScrollboxMapLayout = new QVBoxLayout(content);
        FScrollboxMapLayout->setContentsMargins(0, 0, 0, 0);
        FScrollboxMapLayout->setAlignment(Qt::AlignTop);
        AccountMappingLabel = new QLabel(QStringLiteral("Map Account Names:"), content);
        AccountMappingLabel->setObjectName(QStringLiteral("AccountMappingLabel"));
        AccountMappingLabel->setAlignment(Qt::AlignCenter);
        AccountMappingLabel->setContentsMargins(4, 4, 4, 0);
        FScrollboxMapLayout->addWidget(AccountMappingLabel);
        ScrollboxMap->setWidget(content);
        // The stretch at the top of the pane gives way to the scroll area.
        if (QLayoutItem *item = FpaOUTLayout->itemAt(0); item && item->spacerItem())
            delete FpaOUTLayout->takeAt(0);
        FpaOUTLayout->insertWidget(0, ScrollboxMap, 1);
    }

    auto *row = new QWidget(ScrollboxMap->widget());
    row->setObjectName(QStringLiteral("AccountMappingRow%1").arg(n));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    auto *rowLabel = new QLabel(accountRow.Label, row);
    rowLabel->setObjectName(QStringLiteral("AccountMappingRowLabel%1").arg(n));
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("edQIFAccountMapping%1").arg(n));
    edit->setProperty("Tag", n);
    auto *type = new QComboBox(row);
    type->setObjectName(QStringLiteral("cbAccountTypeMapping%1").arg(n));
    type->setProperty("Tag", n);
    type->addItems(TConversionChoices::AccountTypes());
    layout->addWidget(rowLabel);
    layout->addWidget(edit);
    layout->addWidget(type);
    // Newest row directly under the caption.
    FScrollboxMapLayout->insertWidget(1, row);
    accountMappingLayouts.push_back(row);

    type->setCurrentIndex(accountRow.TypeIndex);
    edit->setText(accountRow.Name);

    // Attached only now, so that filling the row stores nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { edQIFAccountMappingChange(edit); });
    connect(type, &QComboBox::currentIndexChanged, this, [this, type] { AccountTypeMappingChange(type); });
}

void TfmMain::AccountTypeMappingChange(QObject *Sender)
{
    auto *box = qobject_cast<QComboBox *>(Sender);
    const int n = Tag(Sender);
    if (!box || n < 0 || n >= int(MappedAccounts().size()))
        return;
    MappedAccounts()[n]->SetTargetAccountRawType(rtl::Trim(box->currentText()));
    if (box->currentIndex() >= 0)
        Storage().WriteString(QStringLiteral("DefaultAccountType") + QString::number(n), box->currentText());
}

void TfmMain::edQIFAccountMappingChange(QObject *Sender)
{
    auto *edit = qobject_cast<QLineEdit *>(Sender);
    const int n = Tag(Sender);
    if (!edit || n < 0 || n >= int(MappedAccounts().size()))
        return;
    MappedAccounts()[n]->SetTargetAccountName(rtl::Trim(edit->text()));
    Storage().WriteString(QStringLiteral("DefaultAccountName") + QString::number(n), edit->text());
}

void TfmMain::btINTUBIDUSClick(QObject *)
{
    edINTUBID->setText(QStringLiteral("3000"));
    cbCurrency->setCurrentIndex(cbCurrency->findText(QStringLiteral("USD")));
}

void TfmMain::btINTUBIDCanadaClick(QObject *)
{
    edINTUBID->setText(QStringLiteral("2"));
    cbCurrency->setCurrentIndex(cbCurrency->findText(QStringLiteral("CAD")));
}

void TfmMain::ButtonLookupClick(QObject *) {}

// ---------------------------------------------------------------------------------------
// Conversion to QIF

TParsedTransactionRefList TfmMain::PrepareTransactionList() { return FSession.PrepareTransactionList(); }

void TfmMain::btSaveClick(QObject *)
{
    if (FBusy)
        return;
    // Nothing to write: say so before asking for a file, and write nothing.
    if (FSession.Transactions().IsEmpty()) {
        MesBox(TConversionSession::NothingToConvertMessage(), MB_ICONINFORMATION_FLAG, QString());
        return;
    }
    if (cbOutputCSVDateFormat->currentIndex() >= 0)
        TParsedTransactionView::SetOutputDateFormat(TDateHelper::NormalizeDateFormat(cbOutputCSVDateFormat->currentText()));
    TParsedTransactionRefList list = PrepareTransactionList();
    const QString box = edFileName->text();
    FSaveDialog1.InitialDir = ExtractFilePath(box);
    FSaveDialog1.Filter = QStringLiteral("(*.QIF)|*.QIF");
    FSaveDialog1.FileName = ProposedQIFName(box);
    if (!AppServices().ExecuteSaveDialog(FSaveDialog1, this))
        return;
    FSavePath = FSaveDialog1.FileName;
    const QString chosen = FSaveDialog1.FileName;
    const QString out = TConversionSession::QIFFileName(chosen);
    if (const QString question = TConversionSession::OverwriteQuestion(chosen, out);
        !question.isEmpty() && MesBox(question, MB_YESNO_FLAG, QString()) != mrYes)
        return;
    if (!SaveQIFFile(out, list))
        return;
    // Where the file went and what it holds.
    const int count = int(list.size());
    SetProgressText(QStringLiteral("Saved %1 %2 to %3")
                        .arg(count)
                        .arg(count == 1 ? QStringLiteral("transaction") : QStringLiteral("transactions"),
                             ExtractFileName(out)));
    // Characters the file's code page cannot hold were written as "?": the user hears of it,
    // and of the way to keep them.
    TOutputOptions qif;
    qif.Kind = TOutputKind::QIF;
    if (const QString lost = TConversionSession::CharacterLossText(TConversionSession::CharacterLoss(list, QIFOptions(), qif));
        !lost.isEmpty())
        MesBox(lost + QStringLiteral(
                          ".\n\nThe QIF file is written in the code page of your system's language. To keep "
                          "these characters, start Moxwell under a language whose code page holds them, or "
                          "write an OFX file in UTF8 or a CSV file with moxwell-convert."),
               MB_ICONINFORMATION_FLAG, QString());
}

bool TfmMain::SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list)
{
    const TSaveResult result = FSession.SaveQIFFile(aFileName, list, QIFOptions());
    if (!result.Saved) {
        MesBox(result.Message, MB_ICONINFORMATION_FLAG, QString());
        return false;
    }
    FLastSavedFile = aFileName;
    return true;
}

void TfmMain::cbQIFTargetChange(QObject *)
{
    const int index = cbQIFTarget->currentIndex();
    const QString format = TQIFParser::OutputDateFormatForTarget(quint8(index < 0 ? 0 : index));
    laQIFOutputDateFormat->setText(format);
    cbQIFOutputDateFormat->setVisible(format.isEmpty());
    laQIFOutputDateFormat->setVisible(!format.isEmpty());
    laQIFOutputDateFormat->setMinimumWidth(cbQIFTarget->width());
}
