/*
 * Main window of a bank-file converter. It reads CSV, text or spreadsheet files into lines, scans
 * them into parsed transactions, shows those in a grid whose model fetches each cell back through
 * the window, lets the user map file columns and accounts, and writes a QIF file. btBrowseClick
 * leads to ShowCSVFile or ShowExcelFile, which fill lines and conf and call ScanCSV; FinishLoad
 * then derives payees, sizes the grid and refreshes the mapping controls. Option changes re-scan
 * the kept lines through ReloadFile or ReloadCSVFile. FBusy marks a running scan, during which
 * most commands return at once and closing is refused.
 */
#include "app/fm_form_main.h"

#include <QAction>
#include <QDir>
#include <algorithm>
#include <stdexcept>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/settings_helper.h"
#include "app/u_browse_url.h"
#include "app/utils_fnc.h"
#include "formats/ParsedTransactionView.h"
#include "formats/QIFParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransactionColumnNames.h"
#include "model/ParserCommons.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/Numbers.h"
#include "platform/Spreadsheet.h"
#include "platform/Text.h"

namespace {

// Shown when a text file cannot be read or any step of a spreadsheet load fails.
const QString kLoadMessage =
    QStringLiteral("Cannot open the file. If you have it opened in Excel, please close there and try again.");
const QString kSaveMessage = QStringLiteral("Cannot save to this file");
// Entry 0 of every column-mapping box, and also put in front of FCSVHeader after a load, so index
// 0 always means that the column is not mapped.
const QString kDoNotUse = QStringLiteral("Do not use");
const QString kSupportAddress = QStringLiteral("https://moxwell.app/support");
// The version shown in the title; GetVersion may append a suffix read from a file.
const QString kBaseVersion = QStringLiteral("3.8.7");
// The window size used when no size is stored yet.
constexpr int kDesignWidth = 812;
constexpr int kDesignHeight = 604;

// Filled by GetVersion on its first call and emptied by ResetVersionCache.
QString g_version;

// File-name helpers with the run-time library's rules ('/' is the path delimiter).
int LastDelimiter(const QString &path) { return int(path.lastIndexOf(u'/')); }

// "/a/b/c.csv" gives "/a/b/"; a name without '/' gives an empty path, because lastIndexOf returns
// -1 and left(0) is empty.
QString ExtractFilePath(const QString &path) { return path.left(LastDelimiter(path) + 1); }

// "/a/b/c.csv" gives "c.csv"; a name without '/' is returned whole.
QString ExtractFileName(const QString &path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFileExt(const QString &path)
{
    const int dot = int(path.lastIndexOf(u'.'));
    // A dot before the last '/' belongs to a folder name: "/a.b/c" has no extension, and
    // "/a/c.csv" gives ".csv" with its dot.
    if (dot < 0 || dot < LastDelimiter(path))
        return QString();
    return path.mid(dot);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const int dot = int(path.lastIndexOf(u'.'));
    // With no extension the new one is appended, "/a/c" gives "/a/c.QIF"; otherwise it replaces
    // the old one, and an empty ext strips it.
    if (dot < 0 || dot < LastDelimiter(path))
        return path + ext;
    return path.left(dot) + ext;
}

// Reads the integer "Tag" property. A null object, a missing property or a non-integer value gives
// -1, which the handlers treat as no slot.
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

void AppStartup()
{
    // The modules start in this order; AppShutdown frees the settings store first and then takes
    // the modules down in reverse, with the CSV parser's finalization between the model and the
    // date helper.
    TDateHelper::Initialize();
    ModelStartup();
    TQIFParser::Initialize();
    TParsedTransactionView::Initialize();
}

void AppShutdown()
{
    FinalizeStorage();
    TParsedTransactionView::Finalize();
    TQIFParser::Finalize();
    ModelShutdown();
    CSVParserFinalize();
    TDateHelper::Finalize();
}

QString GetVersion()
{
    // Computed once; later calls return the cached text.
    if (!g_version.isEmpty())
        return g_version;
    g_version = kBaseVersion;
    // The origin file sits in a Resources folder one level above the executable's folder.
    const QString path = AppServices().ExecutableFolder() + QStringLiteral("/../Resources/origin.txt");
    if (QFileInfo::exists(path)) {
        QStringList originLines;
        if (rtl::ReadTextFileLines(path, rtl::CP_UTF8, originLines) && !originLines.isEmpty()) {
            // Only the first line counts, cut to 50 characters and trimmed, so an origin "abc"
            // turns the version into "<base>-abc".
            const QString origin = rtl::Trim(originLines.first().left(50));
            // An empty or blank first line leaves the base version alone.
            if (!origin.isEmpty())
                g_version += u'-' + origin;
        }
    }
    return g_version;
}

void ResetVersionCache() { g_version.clear(); }

// ---------------------------------------------------------------------------------------
// The grid model

TTransactionGridModel::TTransactionGridModel(TfmMain *owner) : QAbstractTableModel(owner), FOwner(owner) {}

// A valid parent would be a cell, and cells have no children in this flat table.
int TTransactionGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRowCount; }

int TTransactionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TTransactionGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The text is produced on demand by the window, so a change of the "Show Dates as:" choice
    // only needs a repaint.
    if (role == Qt::DisplayRole) {
        QString value;
        FOwner->grTransactionsGetValue(FOwner->grTransactions, index.column(), index.row(), value);
        return value;
    }
    // The column is checked because the alignment comes from FColumns.
    if (role == Qt::TextAlignmentRole && index.column() < FColumns.size())
        return int((FColumns.at(index.column()).RightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

QVariant TTransactionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return FColumns.at(section).Header;
    if (role == Qt::TextAlignmentRole)
        return int((FColumns.at(section).RightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

void TTransactionGridModel::AddColumn(const Column &c)
{
    // Appends at the end: with 3 columns, the first and last new index are both 3.
    beginInsertColumns(QModelIndex(), int(FColumns.size()), int(FColumns.size()));
    FColumns.append(c);
    endInsertColumns();
}

void TTransactionGridModel::SetRowCount(int n)
{
    // A reset rather than row inserts, since the rows are not stored here; views drop selection
    // and refetch everything. Negative counts become 0.
    beginResetModel();
    FRowCount = n < 0 ? 0 : n;
    endResetModel();
}

void TTransactionGridModel::Repaint()
{
    // The changed area spans the whole table, e.g. 10 rows by 4 columns gives (0,0) to (9,3); an
    // empty table has no valid corner index.
    if (FRowCount > 0 && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(FRowCount - 1, int(FColumns.size()) - 1));
    emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
}

// ---------------------------------------------------------------------------------------
// Window creation

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    // The controls exist before FormCreate runs, because FormCreate fills them and restores the
    // stored choices into them.
    setObjectName(QStringLiteral("fmMain"));
    BuildControls();
    FormCreate(this);
}

// FormDestroy guards itself with FDestroyed, so running it here is harmless if it already ran.
TfmMain::~TfmMain() { FormDestroy(this); }

// Wraps a control in a horizontal row with an optional caption. The panel becomes the control's
// parent, and the caption label is named after the panel with "Label" appended. A combo box gets a
// minimum width of 8 characters instead of sizing itself to its longest item, which keeps it
// inside the fixed-width side panes.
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
        // Reparenting makes the panel own the control, so callers may create controls without a
        // parent.
        control->setParent(panel);
        // A stretch of 1 gives the control the room that the caption leaves.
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
    // Panel1 is one of the widgets disabled while a scan runs; see LoadCSVRow and EndScanGuard.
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

    // Left pane: input options, then the column-mapping rows.
    Scrollbox1 = new QScrollArea(central);
    // A fixed width with no horizontal scroll bar: every option row and mapping row must fit
    // across.
    Scrollbox1->setObjectName(QStringLiteral("Scrollbox1"));
    Scrollbox1->setFixedWidth(233);
    Scrollbox1->setWidgetResizable(true);
    Scrollbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below takes ownership of it.
    FScrollbox1Content = new QWidget();
    FScrollbox1Content->setObjectName(QStringLiteral("Scrollbox1Content"));
    FScrollbox1Layout = new QVBoxLayout(FScrollbox1Content);
    FScrollbox1Layout->setContentsMargins(2, 2, 2, 2);
    FScrollbox1Layout->setSpacing(0);
    // Rows pack at the top instead of spreading over the pane's height.
    FScrollbox1Layout->setAlignment(Qt::AlignTop);
    Scrollbox1->setWidget(FScrollbox1Content);

    paInputCSV = new QWidget(FScrollbox1Content);
    paInputCSV->setObjectName(QStringLiteral("paInputCSV"));
    auto *inputLayout = new QVBoxLayout(paInputCSV);
    inputLayout->setContentsMargins(0, 0, 0, 0);
    inputLayout->setSpacing(0);
    InputDateFormat = new QComboBox();
    InputDateFormat->setObjectName(QStringLiteral("InputDateFormat"));
    InputDateFormat->addItems({QStringLiteral("M/D/Y"), QStringLiteral("D/M/Y"), QStringLiteral("Y/M/D")});
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paInputDates"), QStringLiteral("Input Dates:"),
                                           InputDateFormat, paInputCSV));
    edYear = new QSpinBox();
    edYear->setObjectName(QStringLiteral("edYear"));
    // A wide range for now; FormCreate narrows it to the last 20 years.
    edYear->setRange(1900, 9999);
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paYear"), QStringLiteral("Year is:"), edYear, paInputCSV));
    PDFLibrary = new QComboBox();
    PDFLibrary->setObjectName(QStringLiteral("PDFLibrary"));
    PDFLibrary->addItem(QStringLiteral("PDFium"));
    inputLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paPDFLibrary"), QStringLiteral("PDF Library:"), PDFLibrary, paInputCSV));
    cbEncoding = new QComboBox();
    cbEncoding->setObjectName(QStringLiteral("cbEncoding"));
    cbEncoding->addItems({QStringLiteral("Western (ANSI)"), QStringLiteral("UTF8"), QStringLiteral("Unicode"),
                          QStringLiteral("Polish"), QStringLiteral("Hebrew"), QStringLiteral("Japanese")});
    inputLayout->addWidget(
        MakeOptionPanel(QStringLiteral("paEncoding"), QStringLiteral("Input Encoding:"), cbEncoding, paInputCSV));
    ckProcessAsIs = new QCheckBox(QStringLiteral("Process as is"));
    ckProcessAsIs->setObjectName(QStringLiteral("ckProcessAsIs"));
    inputLayout->addWidget(MakeOptionPanel(QStringLiteral("paProcessAsIs"), QString(), ckProcessAsIs, paInputCSV));
    FScrollbox1Layout->addWidget(paInputCSV);
    middle->addWidget(Scrollbox1);

    // Tabs.
    tcMain = new QTabWidget(central);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    tsTransactions = new QWidget();
    tsTransactions->setObjectName(QStringLiteral("tsTransactions"));
    auto *tl = new QVBoxLayout(tsTransactions);
    tl->setContentsMargins(0, 0, 0, 0);
    grTransactions = new QTableView(tsTransactions);
    grTransactions->setObjectName(QStringLiteral("grTransactions"));
    // The model owns no cell text: it asks the window, through grTransactionsGetValue, for each
    // cell it shows.
    FGridModel = new TTransactionGridModel(this);
    grTransactions->setModel(FGridModel);
    grTransactions->setAlternatingRowColors(true);
    grTransactions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTransactions->setTabKeyNavigation(true);
    grTransactions->setShowGrid(true);
    grTransactions->setWordWrap(false);
    grTransactions->verticalHeader()->setVisible(false);
    grTransactions->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of 21 pixels and cannot be resized.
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
    // A fixed-pitch font keeps the columns of the raw file aligned; the style hint lets Qt
    // substitute a monospace font when this one is absent.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    meSource->setFont(mono);
    sl->addWidget(meSource);
    // The filter lets eventFilter fill the text only when the Source tab is shown.
    meSource->installEventFilter(this);
    tcMain->addTab(tsSource, QStringLiteral("Source"));

    tsLog = new QWidget();
    tsLog->setObjectName(QStringLiteral("tsLog"));
    tcMain->addTab(tsLog, QStringLiteral("Log"));
    tsIssues = new QWidget();
    tsIssues->setObjectName(QStringLiteral("tsIssues"));
    tcMain->addTab(tsIssues, QStringLiteral("Issues"));
    tcMain->setCurrentIndex(0);
    middle->addWidget(tcMain, 1);

    // Right pane: the account-mapping rows take the space the bottom-aligned options leave.
    paOUT = new QWidget(central);
    paOUT->setObjectName(QStringLiteral("paOUT"));
    // A fixed width, like the left pane, so that the grid in the middle takes the remaining space.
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
    cbQIFOutputDateFormat->addItems({QStringLiteral("MM/DD'YYYY"), QStringLiteral("MM/DD/YYYY"),
                                     QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD"),
                                     QStringLiteral("DD/MMM/YYYY"), QStringLiteral("YYYY-MM-DD")});
    paQIFOutputDates = MakeOptionPanel(QStringLiteral("paQIFOutputDates"), QStringLiteral("QIF Dates:"),
                                       cbQIFOutputDateFormat, paOUT);
    // Hidden at first; cbQIFTargetChange shows it in place of the combo when the chosen target
    // fixes the QIF date format.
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
    // The group's only button, checked by default; FormCreate hides the group.
    regular->setChecked(true);
    rgLayout->addWidget(regular);
    FpaOUTLayout->addWidget(rgCSVTarget);

    // Panels like this one wrap controls that get no member of their own; FormCreate hides them.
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

    // Starts with the same value that the "US" button sets.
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
    // Checked by default; FormCreate replaces this with the stored choice when one exists.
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
    bottom->addWidget(ShowDates);
    laProgress = new QLabel(paBottomButtons);
    laProgress->setObjectName(QStringLiteral("laProgress"));
    bottom->addWidget(laProgress, 1);
    btSave = new QPushButton(QStringLiteral("Convert"), paBottomButtons);
    btSave->setObjectName(QStringLiteral("btSave"));
    // Enter triggers Convert; the other buttons turn off auto-default so that focusing them does
    // not take the default role away.
    btSave->setDefault(true);
    bottom->addWidget(btSave);
    mainLayout->addWidget(paBottomButtons);

    // Menus.
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    fileMenu->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem5 = fileMenu->addAction(QStringLiteral("Browse"));
    MenuItem5->setObjectName(QStringLiteral("MenuItem5"));
    MenuItem6 = fileMenu->addAction(QStringLiteral("Save"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    miExcelToIIF = fileMenu->addAction(QStringLiteral("Convert Excel with IIF layout to IIF format..."));
    miExcelToIIF->setObjectName(QStringLiteral("miExcelToIIF"));
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    helpMenu->setObjectName(QStringLiteral("MenuItem3"));
    MenuItem2 = helpMenu->addAction(QStringLiteral("Online Help"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));

    FIdleTimer = new QTimer(this);
    // A zero-interval single shot fires once the event loop runs, after the window is shown, so
    // AppIdle opens the first dialog over a visible window.
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(0);
    connect(FIdleTimer, &QTimer::timeout, this, [this] { AppIdle(); });

    // Event handlers (the year box's is attached at the end of FormCreate).
    connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(btBrowse); });
    // Menu entries call the same handlers as the matching buttons, so the FBusy checks apply to
    // both.
    connect(MenuItem5, &QAction::triggered, this, [this] { MenuItem5Click(MenuItem5); });
    connect(MenuItem6, &QAction::triggered, this, [this] { MenuItem6Click(MenuItem6); });
    connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(MenuItem2); });
    connect(miExcelToIIF, &QAction::triggered, this, [this] { miExcelToIIFClick(miExcelToIIF); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(btSave); });
    connect(btChangeAmountSign, &QPushButton::clicked, this, [this] { btChangeAmountSignClick(btChangeAmountSign); });
    // FormCreate's restore changes this box's index and so calls ReloadFile, which then returns at
    // once because the file-name box is still empty.
    connect(InputDateFormat, &QComboBox::currentIndexChanged, this, [this] { InputDateFormatChange(InputDateFormat); });
    connect(cbEncoding, &QComboBox::currentIndexChanged, this, [this] { cbEncodingChange(cbEncoding); });
    connect(cbOFXEncoding, &QComboBox::currentIndexChanged, this, [this] { cbEncodingChange(cbOFXEncoding); });
    connect(PDFLibrary, &QComboBox::currentIndexChanged, this, [this] { PDFLibraryChange(PDFLibrary); });
    // A click handler: restoring the saved state at creation does not run it, so that state
    // reaches the parser's switch at the first re-scan.
    connect(ckProcessAsIs, &QCheckBox::clicked, this, [this] { ckProcessAsIsClick(ckProcessAsIs); });
    // Unlike ckProcessAsIs, this reacts to toggled, so restoring the stored state runs the
    // handler; with no transactions loaded yet, PostParse changes nothing.
    connect(DuplicatePayeeMemo, &QCheckBox::toggled, this, [this] { DuplicatePayeeMemoChange(DuplicatePayeeMemo); });
    connect(DuplicateMemoPayee, &QCheckBox::toggled, this, [this] { DuplicateMemoPayeeChange(DuplicateMemoPayee); });
    connect(ShowDates, &QComboBox::currentIndexChanged, this, [this] { ShowDatesChange(ShowDates); });
    connect(cbQIFTarget, &QComboBox::currentIndexChanged, this, [this] { cbQIFTargetChange(cbQIFTarget); });
    // These buttons have no members, so the lambdas capture the local pointers.
    connect(btUS, &QPushButton::clicked, this, [this, btUS] { btINTUBIDUSClick(btUS); });
    connect(btCanada, &QPushButton::clicked, this, [this, btCanada] { btINTUBIDCanadaClick(btCanada); });
    connect(btLookup, &QPushButton::clicked, this, [this, btLookup] { ButtonLookupClick(btLookup); });
}

void TfmMain::FormCreate(QObject *)
{
    // 1.
    lasttick = 0;
    // FirstTime becomes true only at the end, which arms AppIdle's one call of the open dialog.
    FirstTime = false;
    // 2.
    const int year = rtl::CurrentYear();
    // The range is set before the value, so the default year always falls inside it; the default
    // year is also given to the date helper for dates written without a year.
    edYear->setRange(year - 20, year);
    TDateHelper::SetDefaultYear(year);
    edYear->setValue(TDateHelper::DefaultYear());
    // 3.
    AccountMappingLabel = nullptr;
    // Null until the first account row builds the account-mapping pane in AddAccountMapping.
    ScrollboxMap = nullptr;
    lines.clear();
    FCSVHeader.clear();
    // 4.
    ColumnNames = TParsedTransactionView::Header();
    // Grid columns and mapping rows both come from ColumnNames, which FormDestroy releases. The
    // settings store is bound just after this, before any of the reads below.
    PopulateGridColumns();
    // 5.
    InitStorage(QStringLiteral("Moxwell"));
    // 6.
    setWindowTitle(QStringLiteral("Moxwell (") + GetVersion() + u')');
    // 7.
    tcMain->setTabVisible(tcMain->indexOf(tsLog), false);
    // The Log and Issues tabs, the spreadsheet menu item and several output panels start hidden.
    tcMain->setTabVisible(tcMain->indexOf(tsIssues), false);
    miExcelToIIF->setVisible(false);
    rgCSVTarget->hide();
    paCSVDateFormat->hide();
    paOFXBalance->hide();
    paDuplicateMemoPayee->hide();
    paRegenerateReferences->hide();
    paDeterministicReferences->hide();
    // 8.
    transactions.Clear();
    // The window starts with no transactions, no account rows and an empty grid.
    accountMappingLayouts.clear();
    mappedAccounts.clear();
    SetGridRowCount(0);
    // 9.
    FOpenDialog1.Title = QStringLiteral("Please select a bank file to convert");
    // Several files can be chosen; btBrowseClick loads each in turn.
    FOpenDialog1.AllowMultiSelect = true;
    FOpenDialog1.Filter =
        QStringLiteral("(CSV/Excel files)|*.xls;*.xlsx;*.csv;*.txt;*.xlsm;|(All Files) *.*|*.*");
    FOpenDialog1.FilterIndex = 0;
    FSaveDialog1.Title = QStringLiteral("Please select folder and filename to save");
    FSaveDialog1.OverwritePrompt = true;
    // 10.
    CreateMappingControls();
    // 11.
    paInputCSV->show();
    // With no stored choice the date order of the user's locale is selected.
    TFNCUI::SetComboBox(InputDateFormat, Storage().ReadString(QStringLiteral("inputdateformat"),
                                                              TDateHelper::LocaleDateFormat()));
    // 12.
    paQIFTarget->show();
    // Item 2 is preselected when the list is long enough. A stored target matched
    // case-insensitively overrides it, and an unmatched stored name keeps that default.
    paQIFOutputDates->show();
    {
        QStringList targets;
        AddQIFTargets(&targets);
        cbQIFTarget->clear();
        cbQIFTarget->addItems(targets);
        if (cbQIFTarget->count() > 2)
            cbQIFTarget->setCurrentIndex(2);
        const QString stored = Storage().ReadString(QStringLiteral("FileTarget"), QString());
        for (int i = 0; i < cbQIFTarget->count(); ++i)
            if (rtl::SameText(cbQIFTarget->itemText(i), stored)) {
                cbQIFTarget->setCurrentIndex(i);
                break;
            }
    }
    // 13.
    TFNCUI::SetComboBox(cbQIFOutputDateFormat, Storage().ReadString(QStringLiteral("outputqifdateformat"), QString()));
    // 14.
    paOFXVersion->hide();
    // The remaining output options stay hidden.
    paOFXBankID->hide();
    paINTUBID->hide();
    paCurrency->hide();
    // 15.
    DuplicatePayeeMemo->setChecked(
        Storage().ReadBoolean(QStringLiteral("payeememoduplicate"), DuplicatePayeeMemo->isChecked()));
    // 16.
    TFNCUI::SetComboBox(ShowDates, Storage().ReadString(QStringLiteral("showdates"),
                                                        TDateHelper::LocaleDisplayDateFormat()));
    // 17.
    const QString loadpath = Storage().ReadString(QStringLiteral("loadpath"), QString());
    // Without a stored path the dialog opens in the downloads folder. Otherwise the stored full
    // name is split into its folder and file name.
    if (loadpath.isEmpty()) {
        FOpenDialog1.InitialDir = GetDownloadsFolder();
    } else {
        FOpenDialog1.InitialDir = ExtractFilePath(loadpath);
        FOpenDialog1.FileName = ExtractFileName(loadpath);
    }
    // 18.
    const QString savepath = Storage().ReadString(QStringLiteral("savepath"), QString());
    // An empty stored path leaves both the folder and the name empty.
    FSaveDialog1.InitialDir = ExtractFilePath(savepath);
    FSaveDialog1.FileName = ExtractFileName(savepath);
    // 19.
    ckOpenAfterSave->setChecked(Storage().ReadBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked()));
    // Each stored flag defaults to the control's current state, so the defaults set in
    // BuildControls hold on first run.
    ckProcessAsIs->setChecked(Storage().ReadBoolean(QStringLiteral("nobodydetection"), ckProcessAsIs->isChecked()));
    // 20.
    TFNCUI::SetComboBox(cbEncoding, Storage().ReadString(QStringLiteral("encoding"), QString()));
    // 21.
    const int w = Storage().ReadInteger(QStringLiteral("formwidth"), 0);
    // A width of 0 means nothing is stored yet, so the window takes its design size centred on the
    // primary screen. Otherwise the stored size and position are used, each defaulting to the
    // current value.
    if (w == 0) {
        resize(kDesignWidth, kDesignHeight);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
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
    // 22.
    const bool maximized = isMaximized() || (windowState() & Qt::WindowMaximized);
    // The current maximized state is the default when no choice is stored.
    if (Storage().ReadBoolean(QStringLiteral("Maximized"), maximized))
        setWindowState(windowState() | Qt::WindowMaximized);
    // 23.
    FirstTime = true;
    // Connected last: the setRange and setValue calls above would otherwise emit valueChanged and
    // run AdjustYear during start-up.
    connect(edYear, &QSpinBox::valueChanged, this, [this] { edYearChange(edYear); });
    // Fires once the event loop runs and calls AppIdle.
    FIdleTimer->start();
}

void TfmMain::AppIdle()
{
    if (!FirstTime)
        return;
    // The flag is cleared before the dialog opens, so the open dialog is shown only once.
    FirstTime = false;
    btBrowseClick(btBrowse);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Text that waited while the Source tab was hidden is laid out when the editor is shown.
    if (watched == meSource && event->type() == QEvent::Show && FSourcePending)
        FillSourceTab();
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::SetSourceLines(const QStringList &source)
{
    // The text is laid out in the Source tab only when the tab is on the screen; until then
    // the tab holds nothing and the lines wait (they share their data with `lines`).
    FSourceLines = source;
    // The editor is cleared while the text waits, so the previous file's text is never shown with
    // the new file.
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
    // The flag is lowered first, and the lines are dropped after use, so the shared copy goes once
    // the editor holds the text.
    FSourcePending = false;
    meSource->setPlainText(FSourceLines.join(u'\n'));
    FSourceLines.clear();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Closing in the middle of a scan would free the lists the scan is filling.
    if (FBusy) {
        // The close is refused outright; FormCloseQuery does not run, so nothing is saved then.
        event->ignore();
        return;
    }
    bool canClose = true;
    // FormCloseQuery writes the settings and always allows the close.
    FormCloseQuery(this, canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TfmMain::FormCloseQuery(QObject *, bool &CanClose)
{
    TStorage &s = Storage();
    // Whole paths are stored; FormCreate splits them into folder and file name for the dialogs.
    s.WriteString(QStringLiteral("loadpath"), FOpenDialog1.FileName);
    s.WriteString(QStringLiteral("savepath"), FSaveDialog1.FileName);
    s.WriteBoolean(QStringLiteral("payeememoduplicate"), DuplicatePayeeMemo->isChecked());
    // A box with no selection (-1) is skipped, so its previously stored value stays.
    if (cbQIFTarget->currentIndex() >= 0)
        s.WriteString(QStringLiteral("FileTarget"), cbQIFTarget->currentText());
    if (cbQIFOutputDateFormat->currentIndex() >= 0)
        s.WriteString(QStringLiteral("outputqifdateformat"), cbQIFOutputDateFormat->currentText());
    if (ShowDates->currentIndex() >= 0)
        s.WriteString(QStringLiteral("showdates"), ShowDates->currentText());
    // The current geometry is stored even when the window is maximized.
    s.WriteInteger(QStringLiteral("formleft"), x());
    s.WriteInteger(QStringLiteral("formtop"), y());
    s.WriteInteger(QStringLiteral("formwidth"), width());
    s.WriteInteger(QStringLiteral("formheight"), height());
    s.WriteBoolean(QStringLiteral("Maximized"), isMaximized());
    s.WriteBoolean(QStringLiteral("OpenAfterSave"), ckOpenAfterSave->isChecked());
    s.WriteBoolean(QStringLiteral("nobodydetection"), ckProcessAsIs->isChecked());
    if (cbEncoding->currentIndex() >= 0)
        s.WriteString(QStringLiteral("encoding"), cbEncoding->currentText());
    if (InputDateFormat->currentIndex() >= 0)
        s.WriteString(QStringLiteral("inputdateformat"), InputDateFormat->currentText());
    // A failed write is not reported; the store stays marked as changed, so FinalizeStorage tries
    // again at shut-down.
    s.Flush();
    CanClose = true;
}

void TfmMain::FormDestroy(QObject *)
{
    // Runs only once, even if it is called more than once.
    if (FDestroyed)
        return;
    FDestroyed = true;
    // Stopping the timer keeps AppIdle from running on a window being torn down.
    FIdleTimer->stop();
    meSource->removeEventFilter(this);
    FSourceLines.clear();
    FSourcePending = false;
    // The grid forgets its rows before the transactions are freed, so that no view asks for a
    // freed row.
    if (FGridModel)
        FGridModel->SetRowCount(0);
    transactions.Clear();
    lines.clear();
    FCSVHeader.clear();
    if (ColumnNames) {
        // The shared header is released here and the pointer is nulled, so the code that checks
        // ColumnNames sees it as gone.
        TParsedTransactionView::ReleaseHeader();
        ColumnNames = nullptr;
    }
    mappedAccounts.clear();
    // Account rows are deleted one by one; each also leaves the map pane's layout.
    for (QWidget *w : accountMappingLayouts)
        delete w;
    accountMappingLayouts.clear();
}

// ---------------------------------------------------------------------------------------
// Small helpers of the window

QString TfmMain::SelectedText(QComboBox *box) const
{
    // Empty for a null box or when nothing is selected.
    return box && box->currentIndex() >= 0 ? box->currentText() : QString();
}

QString TfmMain::InputDateOrder() const
{
    // The combo's index is turned into a date-order text by the date helper; index -1 is passed on
    // unchanged.
    return TDateHelper::GetDateFormatByIndex(InputDateFormat->currentIndex());
}

// The file-name part of the box text, used as the scan's label.
QString TfmMain::FileLabel() const { return ExtractFileName(edFileName->text()); }

void TfmMain::SetGridRowCount(int n) { FGridModel->SetRowCount(n); }

void TfmMain::BeginScanGuard()
{
    // FScanDisabled starts low; LoadCSVRow raises it when it disables the controls.
    FBusy = true;
    FScanDisabled = false;
}

void TfmMain::EndScanGuard()
{
    FBusy = false;
    // Re-enables only what this scan disabled, the same widgets and menu bar that LoadCSVRow
    // turned off.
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

// Same path as the Convert button, FBusy check included.
void TfmMain::MenuItem6Click(QObject *) { btSaveClick(btSave); }

void TfmMain::MenuItem2Click(QObject *)
{
    // Ignored during a scan; the opener's result is not checked.
    if (FBusy)
        return;
    BrowseURL(kSupportAddress);
}

void TfmMain::miExcelToIIFClick(QObject *)
{
    if (FBusy)
        return;
    // The box's text presets the dialog. The folder is taken from it only when the dialog has none
    // yet: an existing folder, else the downloads folder.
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
    // A cancelled dialog ends the command without a message.
    if (!AppServices().ExecuteOpenDialog(FOpenDialog1, this))
        return;
    const QString workbook = FOpenDialog1.FileName;
    const QString failure = QStringLiteral(
        "It looks like I cannot open this excel file. Please make sure it is not opened in Excel right now, "
        "otherwise save it as CSV or copy to clipboard (press CTRL+A, then CTRL+C) and click Paste from "
        "clipboard here.");
    // Resets the cursor and shows one message for every failure of this command.
    auto fail = [this, &failure] {
        unsetCursor();
        MesBox(failure, MB_ICONINFORMATION_FLAG, QString());
    };
    // The workbook is opened before anything is asked: one that cannot be read never
    // leads to the overwrite question.
    rtl::SheetText sheet;
    // An unreadable workbook ends here, before any file is checked or written.
    if (!rtl::ReadActiveSheet(workbook, sheet)) {
        fail();
        return;
    }
    // The output sits next to the workbook under the same name: "/d/book.xlsx" gives
    // "/d/book.IIF".
    const QString out = ChangeFileExt(workbook, QStringLiteral(".IIF"));
    if (QFileInfo::exists(out)) {
        // Any answer but Yes leaves the existing file alone.
        if (MesBox(QStringLiteral("File ") + out + QStringLiteral(" exists. Overwrite?"), MB_YESNO_FLAG, QString()) !=
            mrYes)
            return;
    }
    // Written through a save file: the old file stays until the new one is complete.
    const QByteArray bytes =
        rtl::EncodeText(rtl::SheetToDelimitedText(sheet, u'\t'), rtl::FormatSettings().AnsiCodePage);
    // The sheet text is released once its rows are tab-delimited and encoded in the system's ANSI
    // code page.
    sheet = rtl::SheetText();
    // A failed write shows the same message as a failed read.
    if (!rtl::WriteFileAtomically(out, bytes)) {
        fail();
        return;
    }
    MesBox(out + QStringLiteral(" is created."), MB_ICONINFORMATION_FLAG, QString());
}

void TfmMain::CheckForIssues() {}

void TfmMain::SetStatusBar(const QString &) {}

bool TfmMain::LoadingProgress(int, int) { return true; }

// Lets pending events run while a parser works.
void TfmMain::ParseCallback(int, const QString &) { AppServices().ProcessMessages(); }

// ---------------------------------------------------------------------------------------
// Loading statement files

int TfmMain::EncodingCodePage(const QString &itemText)
{
    // No selected item means UTF-8.
    if (itemText.isEmpty())
        return rtl::CP_UTF8;
    // Matched by upper-case substrings in a fixed order. "Western (ANSI)" contains "WEST" and
    // gives the system's ANSI code page, "Unicode" gives UTF-16LE, and text matching none gives
    // UTF-8. The Hebrew, Japanese and Polish items map to the code page numbers written below.
    const QString s = rtl::UpperCaseAscii(itemText);
    if (s.contains(QStringLiteral("UTF8")))
        return rtl::CP_UTF8;
    if (s.contains(QStringLiteral("WEST")))
        return rtl::FormatSettings().AnsiCodePage;
    if (s.contains(QStringLiteral("UNICODE")))
        return rtl::CP_UTF16LE;
    if (s.contains(QStringLiteral("HEBREW")))
        return 1255;
    if (s.contains(QStringLiteral("JAPAN")))
        return 932;
    if (s.contains(QStringLiteral("POL")))
        return 1250;
    return rtl::CP_UTF8;
}

void TfmMain::btBrowseClick(QObject *)
{
    // A scan that lets pending events run must not be interrupted by a new batch.
    if (FBusy)
        return;
    // A cancelled dialog keeps the current file and its transactions.
    if (AppServices().ExecuteOpenDialog(FOpenDialog1, this)) {
        // The old transactions and account rows go before the first file is read.
        ClearListView();
        // A dialog that filled only FileName is treated as a one-file choice.
        const QStringList files = FOpenDialog1.Files.isEmpty() && !FOpenDialog1.FileName.isEmpty()
                                      ? QStringList{FOpenDialog1.FileName}
                                      : FOpenDialog1.Files;
        for (const QString &file : files) {
            // The box shows each file while it loads, so the last file stays in it afterwards.
            edFileName->setText(file);
            const QString ext = rtl::UpperCaseAscii(ExtractFileExt(file));
            // A file named .xls* that is no workbook (a CSV export) is read as text.
            const bool workbookName = ext.contains(QStringLiteral(".XLS"));
            // A real workbook, checked by its signature, takes the spreadsheet path. Other .xls*
            // names, .CSV and .TXT are read as text, and other extensions are skipped without a
            // message.
            if (workbookName && rtl::HasWorkbookSignature(file))
                ShowExcelFile(edFileName->text());
            else if (workbookName || ext == QStringLiteral(".CSV") || ext == QStringLiteral(".TXT"))
                ShowCSVFile(edFileName->text());
        }
    }
    // The progress text from the last scan is cleared.
    laProgress->setText(QString());
}

void TfmMain::ClearListView()
{
    // The grid forgets its rows before the transactions go.
    SetGridRowCount(0);
    // The grid is then sized to the emptied list.
    transactions.Clear();
    SetGridRowCount(transactions.Count());
    // mappedAccounts and the account rows are emptied together, so that slot n, the rows' Tag and
    // the stored keys numbered n start again at 0.
    mappedAccounts.clear();
    for (QWidget *w : accountMappingLayouts)
        delete w;
    accountMappingLayouts.clear();
}

void TfmMain::FinishLoad(int n)
{
    // When nothing was found, the header, the grid and the mapping controls stay as they are.
    if (n <= 0)
        return;
    // With "Do not use" at 0, an index in FCSVHeader equals an index in each mapping box.
    FCSVHeader.insert(0, kDoNotUse);
    // Payees and memos are set before the grid first shows the rows.
    PostParse();
    SetGridRowCount(transactions.Count());
    UpdateMappingDropDowns();
    UpdateAccountMapping();
    CheckForIssues();
}

void TfmMain::ShowCSVFile(const QString &aFileName)
{
    QStringList read;
    // The encoding comes from the input-encoding box. On failure, lines keeps the previous file's
    // content.
    if (!rtl::ReadTextFileLines(aFileName, EncodingCodePage(SelectedText(cbEncoding)), read)) {
        MesBox(kLoadMessage, MB_ICONINFORMATION_FLAG, QString());
        return;
    }
    lines = read;
    // The separator is guessed from the lines, with the locale's list separator passed to the
    // guess.
    const QChar sep = GuessSeparator(lines, rtl::FormatSettings().ListSeparator);
    NormalizeLines(lines, sep);
    TrimStrings(lines);
    // The gap rule applies only to .TXT files.
    if (rtl::UpperCaseAscii(ExtractFileExt(aFileName)) == QStringLiteral(".TXT"))
        ApplyTxtGapRule(lines, sep);
    // The Source tab gets the lines after normalizing and trimming, not the raw file.
    SetSourceLines(lines);
    // The configuration is detected with the date order chosen in the input-dates box.
    conf = DetectCSVConfig(lines, InputDateOrder());
    // This path sets FBusy, so the commands that check it wait; LoadCSVRow may also disable the
    // controls.
    BeginScanGuard();
    int n = 0;
    // If the scan throws, the guard is ended before the exception goes on, so FBusy is not left
    // set.
    try {
        n = ScanLoadedLines(
            [this](quint32 RowNumber, const rtl::TStringList &Header, const rtl::TStringList &Row,
                   const TCSVConfig &CSVConfig, const QString &aLabel) {
                return LoadCSVRow(RowNumber, Header, Row, CSVConfig, aLabel);
            },
            ExtractFileName(aFileName));
    } catch (...) {
        EndScanGuard();
        throw;
    }
    EndScanGuard();
    FinishLoad(n);
}

void TfmMain::ShowExcelFile(const QString &aFileName)
{
    bool cleared = false;
    try {
        QString text;
        // A conversion failure is thrown so that it takes the shared catch path and its message.
        if (!rtl::SpreadsheetToDelimitedText(aFileName, rtl::FormatSettings().ListSeparator, text))
            throw std::runtime_error("spreadsheet");
        QStringList list = rtl::SplitLines(text);
        // Temporaries are dropped once their content has moved on.
        text.clear();
        const QChar sep = GuessSeparator(list, rtl::FormatSettings().ListSeparator);
        NormalizeLines(list, sep);
        TrimStrings(list);
        lines = list;
        list.clear();
        conf = DetectCSVConfig(lines, InputDateOrder());
        // The old list is emptied only after the workbook converted; a failure before this keeps
        // the previous transactions.
        ClearListView();
        cleared = true;
        SetSourceLines(lines);
        // The default row callback is used, and FBusy is not set on this path.
        const int n = ScanLoadedLines(TCSVRowCallback(), ExtractFileName(aFileName));
        FinishLoad(n);
    } catch (...) {
        // After the list was emptied, whatever a failed scan left behind goes too, so the
        // list, the grid and the panels agree.
        if (cleared)
            ClearListView();
        // Every failure, from conversion or from the scan, shows the load message.
        MesBox(kLoadMessage, MB_ICONINFORMATION_FLAG, QString());
    }
}

int TfmMain::ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label)
{
    // Scans the kept lines with conf, filling FCSVHeader and the transaction list, and returns a
    // count that FinishLoad treats as found rows when above 0.
    return ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), rowCallback, label);
}

bool TfmMain::LoadCSVRow(quint32 RowNumber, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                         const QString &)
{
    // Unsigned subtraction survives the tick counter's wrap: last 4294967000 and now 200 give 496,
    // which is no update yet.
    const quint32 now = quint32(rtl::TickCount());
    if (quint32(now - lasttick) > 1000) {
        lasttick = now;
        // The label updates at most once per 1000 ticks.
        laProgress->setText(QStringLiteral("Loading row: ") + QString::number(RowNumber));
        if (FBusy && !FScanDisabled) {
            // The user's commands wait until the scan is over.
            FScanDisabled = true;
            // The widgets and menu bar are disabled, and EndScanGuard re-enables them.
            for (QWidget *w : {Panel1, static_cast<QWidget *>(Scrollbox1), paOUT,
                               static_cast<QWidget *>(btChangeAmountSign), static_cast<QWidget *>(ShowDates),
                               static_cast<QWidget *>(btSave)})
                w->setEnabled(false);
            menuBar()->setEnabled(false);
        }
        // Pending events run, so the label repaints and the window stays responsive while its
        // commands are disabled.
        AppServices().ProcessMessages();
    }
    // The scan always continues.
    return true;
}

void TfmMain::PostParse()
{
    // The memo is reset from the raw memo each run. The payee comes from the raw name, or, when
    // that is empty and the box is checked, from a cleaned copy of the memo.
    const bool fromMemo = DuplicatePayeeMemo->isChecked();
    for (TParsedTransaction *T : transactions) {
        T->SetMemo(T->RawMemo());
        if (!T->RawName().isEmpty())
            T->SetPayee(T->RawName());
        else if (fromMemo)
            T->SetPayee(CleanupPayee(T->Memo()));
    }
}

// ---------------------------------------------------------------------------------------
// Re-scans on option changes

void TfmMain::cbEncodingChange(QObject *) { ReloadFile(); }

// An option change re-scans the lines already loaded.
void TfmMain::InputDateFormatChange(QObject *) { ReloadFile(); }

void TfmMain::cbInputDateFormatChange(QObject *) { ReloadFile(); }

void TfmMain::PDFLibraryChange(QObject *) { ReloadFile(); }

// Runs on user clicks only, so that the restored state is not applied at start-up.
void TfmMain::ckProcessAsIsClick(QObject *) { ReloadCSVFile(); }

void TfmMain::edYearChange(QObject *)
{
    if (FBusy)
        return;
    // During a scan the year change is ignored.
    AdjustYear(edYear->value());
}

void TfmMain::DuplicatePayeeMemoChange(QObject *)
{
    if (FBusy)
        return;
    // Payees and memos are derived again and the grid repainted, without a new scan.
    PostParse();
    ViewUpdate();
}

void TfmMain::DuplicateMemoPayeeChange(QObject *)
{
    if (FBusy)
        return;
    // Same steps as DuplicatePayeeMemoChange.
    PostParse();
    ViewUpdate();
}

void TfmMain::ReloadFile()
{
    if (FBusy)
        return;
    // Nothing loaded means nothing to re-scan.
    const QString name = edFileName->text();
    if (name.isEmpty())
        return;
    // The list is emptied before the extension is checked, so an unmatched extension leaves it
    // empty.
    ClearListView();
    const QString ext = rtl::UpperCaseAscii(ExtractFileExt(name));
    // Same extension test as btBrowseClick.
    if (ext.contains(QStringLiteral(".XLS")) || ext == QStringLiteral(".CSV") || ext == QStringLiteral(".TXT")) {
        // The process-as-is switch reaches the parser before the scan.
        SetNoBodyDetection(ckProcessAsIs->isChecked());
        // conf keeps the detected layout and the user's column mapping; only its date order is
        // refreshed.
        conf.CDateFormat = InputDateOrder();
        // The default callbacks are used and FBusy is not set, so this scan shows no progress.
        const int n = ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), TCSVRowCallback(),
                              ExtractFileName(name));
        // A scan that finds nothing leaves the grid at 0 rows.
        if (n > 0) {
            PostParse();
            SetGridRowCount(transactions.Count());
        }
    }
    // Runs even when nothing loaded; with no transactions it adds no rows.
    UpdateAccountMapping();
}

void TfmMain::ReloadCSVFile()
{
    if (FBusy)
        return;
    // The switch is set before the list is cleared and the lines re-scanned.
    SetNoBodyDetection(ckProcessAsIs->isChecked());
    ClearListView();
    conf.CDateFormat = InputDateOrder();
    // The label is the file-name part of the box text.
    const int n = ScanCSV(lines, conf, &FCSVHeader, &transactions, TCSVHeaderCallback(), TCSVRowCallback(),
                          FileLabel());
    // Account rows are rebuilt only when the scan found rows.
    if (n > 0) {
        PostParse();
        SetGridRowCount(transactions.Count());
        UpdateAccountMapping();
    }
}

void TfmMain::AdjustYear(int newyear)
{
    // With no transactions, even the default year stays as it was.
    if (transactions.IsEmpty())
        return;
    for (TParsedTransaction *T : transactions) {
        const rtl::TDate old = T->Date();
        if (old == 0)
            continue;  // a transaction without a date keeps having none
        int y = 0, m = 0, d = 0;
        // Only the year changes; the month and the day are kept.
        rtl::DecodeDate(old, y, m, d);
        // 29 February in a year without one becomes 28 February.
        const int last = rtl::DaysInAMonth(newyear, m);
        // Example: day 29 of month 2, moved to a year whose month 2 has 28 days, becomes day 28.
        if (d > last)
            d = last;
        rtl::TDateTime value = 0;
        // A date that cannot be encoded is left as it was.
        if (!rtl::TryEncodeDate(newyear, m, d, value))
            continue;
        // The time of day of the old value is kept.
        T->SetDate(value + rtl::TimeOf(old));
    }
    // Later scans use the new year for dates written without one.
    TDateHelper::SetDefaultYear(newyear);
    ViewUpdate();
}

void TfmMain::btChangeAmountSignClick(QObject *)
{
    if (FBusy)
        return;
    // The update bracket is closed on every path, and the grid then fetches its cells again.
    struct UpdateBracket {
        TfmMain *w;
        // Grid painting stops while the amounts change; the destructor turns it back on and
        // repaints, also if the loop throws.
        explicit UpdateBracket(TfmMain *owner) : w(owner) { w->grTransactions->setUpdatesEnabled(false); }
        ~UpdateBracket()
        {
            w->grTransactions->setUpdatesEnabled(true);
            w->FGridModel->Repaint();
        }
        UpdateBracket(const UpdateBracket &) = delete;
        UpdateBracket &operator=(const UpdateBracket &) = delete;
    } bracket(this);
    // Deposit and withdrawal are swapped, not negated (in 0 and out 25 become in 25 and out 0),
    // while split amounts are negated.
    for (TParsedTransaction *T : transactions) {
        const double in = T->AmountIn();
        const double out = T->AmountOut();
        T->SetAmountIn(out);
        T->SetAmountOut(in);
        if (const TParsedTransactionList *parts = T->SplitList())
            for (TParsedTransaction *S : *parts)
                S->SetSplitAmount(-S->SplitAmount());
    }
}

// ---------------------------------------------------------------------------------------
// The grid

void TfmMain::PopulateGridColumns()
{
    // Nothing to do without a header; this runs once from FormCreate.
    if (!ColumnNames)
        return;
    TParsedColumnAttributes attributes;
    for (const QString &title : *ColumnNames) {
        // The attributes hold the alignment and a width in units for each column title.
        GetParsedColumnAttributes(title, attributes);
        TTransactionGridModel::Column c;
        c.Header = title;
        c.RightAlign = attributes.RightAlign;
        // Each unit of width is 13 pixels: 10 units give 130.
        c.Width = attributes.Width * 13;
        FGridModel->AddColumn(c);
        // The new column is the model's last one, so its index is the size minus 1.
        grTransactions->setColumnWidth(int(FGridModel->Columns().size()) - 1, c.Width);
    }
}

void TfmMain::grTransactionsGetValue(QObject *, int Col, int Row, QString &Value)
{
    // A missing transaction gives an empty cell.
    TParsedTransaction *T = transactions.Items(Row);
    // An empty format asks for the on-screen formatting.
    Value = T ? GetTransactionValue(Col, T, QString()) : QString();
}

QString TfmMain::GetTransactionValue(int N, TParsedTransaction *T, const QString &AFormat)
{
    // Column indices are quint8 values, so any N outside 0..254 has no column.
    if (!T || N < 0 || N > 254)
        return QString();
    QString dateFormat, money, share;
    // An empty AFormat means on screen: dates follow "Show Dates as:" and the money and share
    // patterns carry ','. A given AFormat is the date format, and the patterns then lack ','.
    // Money has 2 decimals and share values 6.
    if (AFormat.isEmpty()) {
        dateFormat = TDateHelper::NormalizeDateFormat(SelectedText(ShowDates));
        money = QStringLiteral(",0.00;-,0.00");
        share = QStringLiteral(",0.000000;-,0.000000");
    } else {
        dateFormat = AFormat;
        money = QStringLiteral("0.00;-0.00");
        share = QStringLiteral("0.000000;-0.000000");
    }
    // Range-checked above, so the narrowing cast keeps the value.
    const quint8 n = quint8(N);
    if (n == RowColumnIndex)
        return QString::number(T->Row());
    if (n == DateColumnIndex)
        return rtl::FormatDateTime(dateFormat, T->Date());
    if (n == AmountColumnIndex)
        return rtl::FormatFloat(money, T->Amount());
    // A zero deposit or withdrawal shows as a blank cell, while a zero Amount is still formatted.
    if (n == DepositColumnIndex)
        return T->AmountIn() == 0 ? QString() : rtl::FormatFloat(money, T->AmountIn());
    if (n == WithdrawalColumnIndex)
        return T->AmountOut() == 0 ? QString() : rtl::FormatFloat(money, T->AmountOut());
    if (n == PayeeColumnIndex)
        return T->Payee();
    if (n == CategoryColumnIndex)
        return T->RawJustCategory();
    if (n == TagsColumnIndex)
        return T->RawTag();
    if (n == MemoColumnIndex)
        return T->Memo();
    if (n == CheckNumColumnIndex)
        return T->CheckNum();
    if (n == AddressColumnIndex)
        return T->Address();
    if (n == ClearedColumnIndex)
        return T->Cleared();
    if (n == ReimburseColumnIndex)
        return T->Reimbursed();
    if (n == InvestmentActionColumnIndex)
        return T->InvestmentAction();
    if (n == SecurityIDColumnIndex)
        return T->SecurityID();
    if (n == SecurityNameColumnIndex)
        return T->SecurityName();
    if (n == TickerColumnIndex)
        return T->Ticker();
    if (n == PriceColumnIndex)
        return rtl::FormatFloat(share, T->Price());
    if (n == QuantityColumnIndex)
        return rtl::FormatFloat(share, T->Quantity());
    if (n == CommissionColumnIndex)
        return rtl::FormatFloat(money, T->Commission());
    if (n == DebitCreditColumnIndex)
        return T->TransType();
    if (n == AccountNameColumnIndex)
        return T->AccountName();
    if (n == AccountTypeColumnIndex)
        return T->AccountRawType();
    // The k-th split's amount and category: the Split2 column gives slot k = 1.
    const quint8 splits[4] = {Split1ColumnIndex, Split2ColumnIndex, Split3ColumnIndex, Split4ColumnIndex};
    const quint8 splitCategories[4] = {SplitCategory1ColumnIndex, SplitCategory2ColumnIndex,
                                       SplitCategory3ColumnIndex, SplitCategory4ColumnIndex};
    for (int k = 0; k < 4; ++k) {
        if (n == splits[k])
            return rtl::FormatFloat(money, T->GetSplitAmounts(k));
        if (n == splitCategories[k])
            return T->GetSplitCategory(k);
    }
    // Columns with no value here show empty.
    return QString();
}

// Cells are formatted when asked for, so a repaint shows the new date format.
void TfmMain::ShowDatesChange(QObject *) { ViewUpdate(); }

// All cells and headers are fetched again; the row count stays.
void TfmMain::ViewUpdate() { FGridModel->Repaint(); }

void TfmMain::grTransactions2GetCellData(QObject *Sender, int ACol, int ARow, QString &CellString)
{
    // Another cell callback with the same result as grTransactionsGetValue.
    grTransactionsGetValue(Sender, ACol, ARow, CellString);
}

void TfmMain::PrepareTransactionView(TParsedTransaction *T, QStringList &list, bool IncludeRowNumber)
{
    list.clear();
    // Without a header the list stays empty.
    if (!ColumnNames)
        return;
    for (int i = 0; i < ColumnNames->size(); ++i) {
        // The first column is left out when no row number is wanted.
        if (i == 0 && !IncludeRowNumber)
            continue;
        // Cells use the on-screen formatting.
        list << GetTransactionValue(i, T, QString());
    }
}

QString TfmMain::PopulateTransactionLine(const QString &c, TParsedTransaction *T,
                                         const std::function<QString(const QString &)> &PrepareFunction)
{
    QStringList cells;
    PrepareTransactionView(T, cells, true);
    // An optional step rewrites each cell before they are joined with c.
    if (PrepareFunction)
        for (QString &s : cells)
            s = PrepareFunction(s);
    return cells.join(c);
}

void TfmMain::TransactionColumns(QStringList &list)
{
    list.clear();
    // The headers come from the grid's columns, in their order.
    for (const auto &c : FGridModel->Columns())
        list << c.Header;
}

void TfmMain::PopulateMoreTransactionDetails()
{
    // Only transactions with a security name or ID but no ticker are completed.
    for (TParsedTransaction *T : transactions)
        if ((!T->SecurityName().isEmpty() || !T->SecurityID().isEmpty()) && T->Ticker().isEmpty())
            T->PopulateSecurityByName();
}

// ---------------------------------------------------------------------------------------
// Column mapping

QString *TfmMain::MappingField(int tag)
{
    // Returns the field of conf that a mapping box edits, or null when its column has no field
    // here, for instance the row, security ID, ticker and split-category columns.
    if (tag < 0 || tag > 254)
        return nullptr;
    const quint8 t = quint8(tag);
    // Pairs each column index with a pointer to a member of TCSVConfig.
    const struct {
        quint8 index;
        QString TCSVConfig::*field;
    } roles[] = {
        {DateColumnIndex, &TCSVConfig::DateField},
        {AmountColumnIndex, &TCSVConfig::AmountField},
        {DepositColumnIndex, &TCSVConfig::AmountInField},
        {WithdrawalColumnIndex, &TCSVConfig::AmountOutField},
        {PayeeColumnIndex, &TCSVConfig::NameField},
        {CategoryColumnIndex, &TCSVConfig::CategoryField},
        {TagsColumnIndex, &TCSVConfig::TagField},
        {MemoColumnIndex, &TCSVConfig::MemoField},
        {CheckNumColumnIndex, &TCSVConfig::CheckField},
        {AddressColumnIndex, &TCSVConfig::AddressField},
        {ClearedColumnIndex, &TCSVConfig::ClearedField},
        {ReimburseColumnIndex, &TCSVConfig::ReimbursedField},
        {InvestmentActionColumnIndex, &TCSVConfig::InvestmentActionField},
        {SecurityNameColumnIndex, &TCSVConfig::SecurityNameField},
        {PriceColumnIndex, &TCSVConfig::PriceField},
        {QuantityColumnIndex, &TCSVConfig::QuantityField},
        {CommissionColumnIndex, &TCSVConfig::CommissionField},
        {DebitCreditColumnIndex, &TCSVConfig::ColumnTypeField},
        {AccountNameColumnIndex, &TCSVConfig::AccountField},
        {AccountTypeColumnIndex, &TCSVConfig::AccountTypeField},
        {Split1ColumnIndex, &TCSVConfig::Split1Field},
        {Split2ColumnIndex, &TCSVConfig::Split2Field},
        {Split3ColumnIndex, &TCSVConfig::Split3Field},
        {Split4ColumnIndex, &TCSVConfig::Split4Field},
    };
    // The pointer aims into conf itself, so writing through it changes the configuration that the
    // next scan reads.
    for (const auto &r : roles)
        if (r.index == t)
            return &(conf.*(r.field));
    return nullptr;
}

void TfmMain::CreateMappingControls()
{
    // Built once, and only when the header exists.
    if (!ColumnNames || !FMappingBoxes.empty())
        return;
    const QFontMetrics fm(Scrollbox1->font());
    int widest = 0;
    // Column 0 gets no mapping row; the widest title sets a shared label width, so the boxes line
    // up.
    for (int i = 1; i < ColumnNames->size(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(ColumnNames->at(i)));
    for (int i = 1; i < ColumnNames->size(); ++i) {
        auto *row = new QWidget(FScrollbox1Content);
        row->setObjectName(QStringLiteral("MappingRow%1").arg(i));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *label = new QLabel(ColumnNames->at(i), row);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The labels are 20 pixels wider than the longest title.
        label->setFixedWidth(widest + 20);
        label->setContentsMargins(0, 0, 4, 0);
        auto *box = new QComboBox(row);
        box->setObjectName(QStringLiteral("MappingBox%1").arg(i));
        // Until a file loads, a box offers only "Do not use".
        box->addItem(kDoNotUse);
        box->setCurrentIndex(0);
        box->setMaxVisibleItems(20);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
        // The tag is the column index that MappingField looks up.
        box->setProperty("Tag", i);
        // While the box is detached, its index changes do not run MappingChange;
        // UpdateMappingDropDowns attaches it once filled.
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
    for (QComboBox *box : FMappingBoxes) {
        // Detached while refilled, since clear, addItems and setCurrentIndex all emit
        // currentIndexChanged.
        box->setProperty("MappingAttached", false);
        box->clear();
        // The file's header, with "Do not use" at 0.
        box->addItems(FCSVHeader);
        box->setCurrentIndex(0);
        // A mapped field selects its header entry; a name not in the header gives index -1,
        // leaving no item chosen.
        if (const QString *field = MappingField(Tag(box)); field && !field->isEmpty())
            box->setCurrentIndex(FCSVHeader.IndexOf(*field));
        // From now on, a change by the user runs MappingChange.
        box->setProperty("MappingAttached", true);
    }
}

void TfmMain::MappingChange(QObject *O)
{
    auto *box = qobject_cast<QComboBox *>(O);
    // Ignored during a scan.
    if (!box || FBusy)
        return;
    if (box->currentIndex() >= 0) {
        // Index 0, "Do not use", clears the mapping; any other item maps the column to that header
        // name.
        const QString value = box->currentIndex() == 0 ? QString() : box->currentText();
        if (QString *field = MappingField(Tag(box)))
            *field = value;
    }
    // The lines are re-scanned with the new mapping.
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

void TfmMain::UpdateAccountMapping()
{
    // Merges accounts that share a label. The first account seen with a label becomes the target,
    // and later transactions whose account has the same label switch to it. Example: runs of
    // accounts A1 "Chk", A2 "Card", A3 "Chk" give the labels [Chk, Card], and A3's transactions
    // switch to A1.
    rtl::TStringList labels;
    std::vector<TParsedAccount *> accounts;
    TParsedAccount *lastOwn = nullptr;
    TParsedAccount *lastTarget = nullptr;
    for (TParsedTransaction *T : transactions) {
        TParsedAccount *A = T->Account();
        if (!A)
            continue;
        // The label lookup runs only when a transaction's own account differs from the previous
        // one's; a switch does not change which account is compared next.
        if (A != lastOwn) {
            const int idx = labels.IndexOf(A->AccountLabel());
            if (idx < 0) {
                labels.append(A->AccountLabel());
                accounts.push_back(A);
                lastTarget = A;
            } else {
                lastTarget = accounts[idx];
            }
            lastOwn = A;
        }
        if (lastTarget != A)
            T->SwitchAccount(lastTarget);
    }
    // One mapping row per distinct label; AddAccountMapping skips accounts it already shows.
    for (TParsedAccount *A : accounts)
        AddAccountMapping(A);
}

void TfmMain::AddAccountMapping(TParsedAccount *A)
{
    // Each account gets one row; its index n in mappedAccounts is also the widgets' Tag and the
    // number in the stored keys.
    if (!A || std::find(mappedAccounts.begin(), mappedAccounts.end(), A) != mappedAccounts.end())
        return;
    mappedAccounts.push_back(A);
    const int n = int(mappedAccounts.size()) - 1;

    // The pane is built with the first account row.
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
        // The scroll area takes the top of the pane with a stretch of 1.
        FpaOUTLayout->insertWidget(0, ScrollboxMap, 1);
    }

    const QString label = A->AccountLabel();
    // A row holds the label, the name field and the type combo.
    auto *row = new QWidget(ScrollboxMap->widget());
    row->setObjectName(QStringLiteral("AccountMappingRow%1").arg(n));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    auto *rowLabel = new QLabel(label, row);
    rowLabel->setObjectName(QStringLiteral("AccountMappingRowLabel%1").arg(n));
    auto *edit = new QLineEdit(row);
    edit->setObjectName(QStringLiteral("edQIFAccountMapping%1").arg(n));
    edit->setProperty("Tag", n);
    auto *type = new QComboBox(row);
    type->setObjectName(QStringLiteral("cbAccountTypeMapping%1").arg(n));
    type->setProperty("Tag", n);
    type->addItems({QStringLiteral("Bank"), QStringLiteral("CCard"), QStringLiteral("Cash"), QStringLiteral("Invst")});
    layout->addWidget(rowLabel);
    layout->addWidget(edit);
    layout->addWidget(type);
    // Newest row directly under the caption.
    FScrollboxMapLayout->insertWidget(1, row);
    // Kept so ClearListView and FormDestroy can delete the rows.
    accountMappingLayouts.push_back(row);

    const QString nText = QString::number(n);
    // A credit-card, cash or investment account sets the type directly. Any other account uses the
    // type stored for slot n, "Bank" when none is stored; a stored text matching no item gives
    // item 0.
    switch (A->AccountType()) {
    case ACCOUNT_TYPE_CREDITCARD:
        type->setCurrentIndex(1);
        break;
    case ACCOUNT_TYPE_CASH:
        type->setCurrentIndex(2);
        break;
    case ACCOUNT_TYPE_INVESTMENT:
        type->setCurrentIndex(3);
        break;
    default: {
        const QString stored =
            Storage().ReadString(QStringLiteral("DefaultAccountType") + nText, QStringLiteral("Bank"));
        int idx = 0;
        for (int i = 0; i < type->count(); ++i)
            if (rtl::SameText(type->itemText(i), stored)) {
                idx = i;
                break;
            }
        type->setCurrentIndex(idx);
    }
    }
    // The account's target type follows the combo.
    A->SetTargetAccountRawType(type->currentText());

    // A blank account name takes the name stored for slot n.
    if (A->AccountName().isEmpty())
        A->SetAccountName(Storage().ReadString(QStringLiteral("DefaultAccountName") + nText, QString()));
    if (A->AccountName().isEmpty()) {
        QString name;
        switch (A->AccountType()) {
        case ACCOUNT_TYPE_CREDITCARD:
            name = QStringLiteral("CreditCard");
            break;
        case ACCOUNT_TYPE_CASH:
            name = QStringLiteral("Cash");
            break;
        case ACCOUNT_TYPE_INVESTMENT:
            name = QStringLiteral("Investments");
            break;
        default:
            name = QStringLiteral("Checking");
        }
        // Slot 0 gets the plain name, later slots a number: a bank account in slot 2 is
        // "Checking2".
        if (n > 0)
            name += nText;
        edit->setText(name);
        A->SetAccountName(name);
        A->SetTargetAccountName(name);
    } else {
        edit->setText(A->AccountName());
    }

    // editingFinished stores the name once per edit, not per keystroke.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { edQIFAccountMappingChange(edit); });
    // Connected after the initial choice, so setting it above stores nothing.
    connect(type, &QComboBox::currentIndexChanged, this, [this, type] { AccountTypeMappingChange(type); });
}

void TfmMain::AccountTypeMappingChange(QObject *Sender)
{
    auto *box = qobject_cast<QComboBox *>(Sender);
    const int n = Tag(Sender);
    // A tag that is negative or past the mapped accounts is ignored.
    if (!box || n < 0 || n >= int(mappedAccounts.size()))
        return;
    // The target type is trimmed; the stored value is written for slot n and is read by
    // AddAccountMapping on a later load.
    mappedAccounts[n]->SetTargetAccountRawType(rtl::Trim(box->currentText()));
    if (box->currentIndex() >= 0)
        Storage().WriteString(QStringLiteral("DefaultAccountType") + QString::number(n), box->currentText());
}

void TfmMain::edQIFAccountMappingChange(QObject *Sender)
{
    auto *edit = qobject_cast<QLineEdit *>(Sender);
    const int n = Tag(Sender);
    if (!edit || n < 0 || n >= int(mappedAccounts.size()))
        return;
    // The target name is trimmed, while the text is stored as typed, under slot n.
    mappedAccounts[n]->SetTargetAccountName(rtl::Trim(edit->text()));
    Storage().WriteString(QStringLiteral("DefaultAccountName") + QString::number(n), edit->text());
}

void TfmMain::btINTUBIDUSClick(QObject *)
{
    edINTUBID->setText(QStringLiteral("3000"));
    // findText gives -1 when the currency is not listed, which leaves no item chosen.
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

QString TfmMain::ProposedQIFName(const QString &fileNameBoxText)
{
    // "/d/bank.csv" gives "bank.QIF"; a QIF source "/d/bank.qif" gives "bank-new.QIF", so the
    // source is not proposed as the target.
    const QString base = ChangeFileExt(ExtractFileName(fileNameBoxText), QString());
    const QString suffix =
        rtl::UpperCaseAscii(ExtractFileExt(fileNameBoxText)) == QStringLiteral(".QIF") ? QStringLiteral("-new") : QString();
    return ChangeFileExt(base + suffix, QStringLiteral(".QIF"));
}

TParsedTransactionRefList TfmMain::PrepareTransactionList() { return transactions.ToRefList(); }

void TfmMain::btSaveClick(QObject *)
{
    if (FBusy)
        return;
    // The output date format is set on the view for all later output, before the dialog is shown.
    if (cbOutputCSVDateFormat->currentIndex() >= 0)
        TParsedTransactionView::SetOutputDateFormat(TDateHelper::NormalizeDateFormat(cbOutputCSVDateFormat->currentText()));
    // The list is taken before the dialog, so a cancel only discards it.
    TParsedTransactionRefList list = PrepareTransactionList();
    const QString box = edFileName->text();
    // The dialog opens in the source file's folder with the proposed name.
    FSaveDialog1.InitialDir = ExtractFilePath(box);
    FSaveDialog1.Filter = QStringLiteral("(*.QIF)|*.QIF");
    FSaveDialog1.FileName = ProposedQIFName(box);
    if (!AppServices().ExecuteSaveDialog(FSaveDialog1, this))
        return;
    const QString chosen = FSaveDialog1.FileName;
    // The extension is forced: a chosen "out.txt" is saved as "out.QIF".
    const QString out = ChangeFileExt(chosen, QStringLiteral(".QIF"));
    // The dialog asked about the chosen name only; a different existing file needs its own consent.
    if (out != chosen && QFileInfo::exists(out)) {
        if (MesBox(QStringLiteral("File ") + out + QStringLiteral(" exists. Overwrite?"), MB_YESNO_FLAG, QString()) !=
            mrYes)
            return;
    }
    // Its result is not used here; SaveQIFFile shows its own message on failure.
    SaveQIFFile(out, list);
}

bool TfmMain::SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list)
{
    const int index = cbQIFTarget->currentIndex();
    // No selection is treated as target 0.
    const quint8 target = quint8(index < 0 ? 0 : index);
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(target);
    // A target that fixes its date format overrides the user's choice; an empty format falls back
    // to the QIF dates box.
    if (dateFormat.isEmpty())
        dateFormat = SelectedText(cbQIFOutputDateFormat);
    TQIFParser::SetDateFormat(dateFormat);
    TQIFParser::SetLimitCategory(true);

    // Both the list and the copy are sorted by account, so that each account's records are
    // contiguous, as the run detection in BuildQIFText needs.
    transactions.Sort(ParsedTransactionByAccount());
    SortParsedTransactions(list, ParsedTransactionByAccount());

    QString text = BuildQIFText(list, target);
    // Encoded in the system's ANSI code page.
    const QByteArray bytes = rtl::EncodeText(text, rtl::FormatSettings().AnsiCodePage);
    text.clear();
    // On failure an existing file is kept, and FLastSavedFile is not changed.
    if (!rtl::WriteFileAtomically(aFileName, bytes)) {
        MesBox(kSaveMessage, MB_ICONINFORMATION_FLAG, QString());
        return false;
    }
    // Remembered only after a successful write.
    FLastSavedFile = aFileName;
    return true;
}

QString TfmMain::BuildQIFText(const TParsedTransactionRefList &list, quint8 target)
{
    // The records go straight into the text, line by line; the head (account list and
    // securities) is known only after the last record and is put in front at the end.
    QString text;
    QStringList buffer;
    QStringList accountLines;
    QStringList securityLines;
    QSet<QString> securityNames;
    // Each line is followed by '\n'.
    auto appendLines = [&text](const QStringList &lines) {
        for (const QString &s : lines) {
            text += s;
            text += u'\n';
        }
    };

    // Account pass: the number of account runs.
    int accountCount = 0;
    {
        // Counts the runs of equal consecutive accounts: accounts A, A, B, A give 3. Every
        // QIFAccountInfo call receives this count.
        const TParsedAccount *previous = nullptr;
        for (size_t i = 0; i < list.size(); ++i) {
            const TParsedAccount *A = list[i]->Account();
            if (i == 0 || A != previous)
                ++accountCount;
            previous = A;
        }
    }

    // Record pass.
    const TParsedAccount *previous = nullptr;
    // An account header is written at the start of each run.
    for (size_t i = 0; i < list.size(); ++i) {
        TParsedTransaction *T = list[i];
        const TParsedAccount *A = T->Account();
        if (i == 0 || A != previous) {
            TQIFParser::QIFAccountInfo(A, buffer, accountLines, target, accountCount);
            appendLines(buffer);
        }
        previous = A;
        {
            // The date separator is '/' only while a single record is formatted; the scope
            // restores it afterwards.
            rtl::ScopedDateSeparator slash(u'/');
            TQIFParser::TransactionToQIF(*T, buffer, false, 2, 6, true, target);
        }
        appendLines(buffer);
        // A security is listed only when it has both a name and a ticker, once per name compared
        // in upper case; the first ticker seen is kept.
        if (!T->SecurityName().isEmpty() && !T->Ticker().isEmpty()) {
            const QString key = rtl::UpperCaseLocale(T->SecurityName());
            if (!securityNames.contains(key)) {
                securityNames.insert(key);
                securityLines << QStringLiteral("!Type:Security") << u'N' + T->SecurityName()
                              << u'S' + T->Ticker() << QStringLiteral("^");
            }
        }
    }

    QStringList head;
    // The AutoSwitch bracket is written only when there are account lines.
    if (!accountLines.isEmpty()) {
        head << QStringLiteral("!Option:AutoSwitch");
        head += accountLines;
        head << QStringLiteral("!Clear:AutoSwitch");
    }
    head += securityLines;
    if (!head.isEmpty()) {
        QString headText;
        // The head's length is summed first, so the text is allocated once before it is put in
        // front.
        qsizetype size = 0;
        for (const QString &s : head)
            size += s.size() + 1;
        headText.reserve(size);
        for (const QString &s : head) {
            headText += s;
            headText += u'\n';
        }
        text.prepend(headText);
    }

    return text;
}

void TfmMain::cbQIFTargetChange(QObject *)
{
    const int index = cbQIFTarget->currentIndex();
    // A target with a fixed format shows it in the label and hides the combo; an empty format
    // shows the combo again.
    const QString format = TQIFParser::OutputDateFormatForTarget(quint8(index < 0 ? 0 : index));
    laQIFOutputDateFormat->setText(format);
    cbQIFOutputDateFormat->setVisible(format.isEmpty());
    laQIFOutputDateFormat->setVisible(!format.isEmpty());
    // The label is at least as wide as the target combo.
    laQIFOutputDateFormat->setMinimumWidth(cbQIFTarget->width());
}
