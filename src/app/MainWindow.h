#pragma once
// The main window: choosing statement files, loading them through the statement import,
// the transaction grid, the column-mapping and account-mapping panels, re-scans on option
// changes and the conversion into one QIF file.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "app/AppServices.h"
#include "app/TransactionGridModel.h"
#include "import/CSVParser.h"
#include "model/ParsedTransaction.h"
#include "platform/StringList.h"
#include "session/ConversionSession.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QTableView;
class QTimer;
class QVBoxLayout;

// Start-up steps of the modules, in dependency order, and the shut-down steps in reverse
// (the settings store's first). The window must be destroyed between the two.
void AppStartup();
void AppShutdown();

// The version text: "3.8.7", with "-" and the origin file's first line when there is one.
QString GetVersion();
// Forgets the cached version text (tests).
void ResetVersionCache();

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // ---- window lifecycle ----
    // The window's size at a first start (nothing stored) on a screen whose free area is
    // `available`: room for the grid's main columns beside both panes on a 1366x768 screen,
    // less on a smaller screen, never less than the design size.
    static QSize FirstStartSize(const QSize &available);
    void FormCreate(QObject *Sender);
    void AppIdle();
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void FormDestroy(QObject *Sender);

    // ---- menu commands ----
    void MenuItem5Click(QObject *Sender);     // File > "Browse"
    void MenuItem6Click(QObject *Sender);     // File > "Save": "Convert"
    void MenuItem2Click(QObject *Sender);     // Help > "Online Help"
    void miExcelToIIFClick(QObject *Sender);  // File > "Convert Excel with IIF layout to IIF format..."

    // ---- loading ----
    void btBrowseClick(QObject *Sender);      // "Browse": choose files and load them
    void ClearListView();
    // One text file or one workbook through the session's load; a failure shows the load
    // message and gives false.
    bool ShowCSVFile(const QString &aFileName);
    bool ShowExcelFile(const QString &aFileName);
    // The text scan's row callback: progress in the label, and pending events at most once a second.
    bool LoadCSVRow(quint32 RowNumber, const rtl::TStringList &Header, const rtl::TStringList &Row,
                    const TCSVConfig &CSVConfig, const QString &aLabel);
    void PostParse();
    // The session's encoding table, under the window's name.
    static int EncodingCodePage(const QString &itemText) { return TConversionSession::EncodingCodePage(itemText); }

    // ---- re-scans ----
    void cbEncodingChange(QObject *Sender);
    void InputDateFormatChange(QObject *Sender);
    void cbInputDateFormatChange(QObject *Sender);
    void PDFLibraryChange(QObject *Sender);
    void ckProcessAsIsClick(QObject *Sender);
    void edYearChange(QObject *Sender);
    void btChangeAmountSignClick(QObject *Sender);  // "Change amount sign"
    void DuplicatePayeeMemoChange(QObject *Sender);
    void DuplicateMemoPayeeChange(QObject *Sender);
    // Re-scans of the held lines: after a change of date order, encoding or PDF library (only
    // while the file-name box names a statement), and after "Process as is" or a mapping.
    void ReloadFile();
    void ReloadCSVFile();
    // A change of input encoding: the held text of the file loaded last decoded again in it
    // and scanned with the layout and the columns the user set.
    void RedecodeFile();
    void AdjustYear(int newyear);

    // ---- grid ----
    void PopulateGridColumns();
    void grTransactionsGetValue(QObject *Sender, int Col, int Row, QString &Value);
    QString GetTransactionValue(int N, TParsedTransaction *T, const QString &AFormat);
    void ShowDatesChange(QObject *Sender);
    void ViewUpdate();
    void grTransactions2GetCellData(QObject *Sender, int ACol, int ARow, QString &CellString);
    void PrepareTransactionView(TParsedTransaction *T, QStringList &list, bool IncludeRowNumber);
    QString PopulateTransactionLine(const QString &c, TParsedTransaction *T,
                                    const std::function<QString(const QString &)> &PrepareFunction);
    void TransactionColumns(QStringList &list);
    void PopulateMoreTransactionDetails();

    // ---- column mapping ----
    void CreateMappingControls();
    void UpdateMappingDropDowns();
    // Back to the state before any load: each list holds "Do not use" alone, and a change
    // of it runs nothing.
    void ClearMappingDropDowns();
    void MappingChange(QObject *O);
    void UpdateProfileList();
    QString GetCurrentProfile();

    // ---- account mapping ----
    void UpdateAccountMapping();
    void AddAccountMapping(TParsedAccount *A);
    void AccountTypeMappingChange(QObject *Sender);
    void edQIFAccountMappingChange(QObject *Sender);
    void btINTUBIDUSClick(QObject *Sender);     // "US"
    void btINTUBIDCanadaClick(QObject *Sender); // "Canada"
    void ButtonLookupClick(QObject *Sender);    // "Lookup"

    // ---- conversion ----
    void btSaveClick(QObject *Sender);          // "Convert"
    TParsedTransactionRefList PrepareTransactionList();
    bool SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list);
    void cbQIFTargetChange(QObject *Sender);
    // The name the save dialog proposes for the text of the file-name box.
    static QString ProposedQIFName(const QString &fileNameBoxText)
    {
        return TConversionSession::ProposedQIFName(fileNameBoxText);
    }

    // ---- hooks ----
    void CheckForIssues();
    void SetStatusBar(const QString &s);
    bool LoadingProgress(int mode, int progress);
    void ParseCallback(int stage, const QString &stext);

    // ---- state, for the tests ----
    const TParsedTransactionList &Transactions() const { return FSession.Transactions(); }
    const TCSVConfig &Conf() const { return FSession.Conf(); }
    const rtl::TStringList &CSVHeader() const { return FSession.CSVHeader(); }
    const QStringList &Lines() const { return FSession.Lines(); }
    const std::vector<TParsedAccount *> &MappedAccounts() const { return FSession.MappedAccounts(); }
    int AccountMappingRowCount() const { return int(accountMappingLayouts.size()); }
    bool FirstTimePending() const { return FirstTime; }
    bool Busy() const { return FBusy; }
    TTransactionGridModel *GridModel() const { return FGridModel; }
    TFileDialogState &OpenDialog1() { return FOpenDialog1; }  // "Please select a bank file to convert"
    // The file the last successful save wrote (empty before).
    const QString &LastSavedFile() const { return FLastSavedFile; }
    TFileDialogState &SaveDialog1() { return FSaveDialog1; }  // "Please select folder and filename to save"
    // The mapping drop-down lists in creation order (row i has tag i + 1).
    const std::vector<QComboBox *> &MappingBoxes() const { return FMappingBoxes; }
    // Puts the loaded text into the Source tab now. The tab gets it by itself when it is
    // shown; a statement nobody looks at in that tab is never laid out there.
    void FillSourceTab();
    bool SourceTabPending() const { return FSourcePending; }
    // The program's own window for the user guide, once Help has needed it (else null).
    QTextBrowser *GuideViewer() const { return FGuideViewer; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new font or style fits the left pane again.
    void changeEvent(QEvent *event) override;
    // The scan of a freshly loaded file: the session's lines with its layout into its
    // transaction and header lists. A seam, so that a failing scan can be staged.
    virtual int ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label);

private:
    void BuildControls();
    // Sizes the left pane's rows in the font and style in force: the mapping labels share
    // the widest title's width, and the pane's least width is its widest row's. Returns the
    // width that shows every row whole (labels, and the input boxes' longest items).
    int FitLeftPane();
    // The text the Source tab shows after a load: the loaded lines.
    void SetSourceLines(const QStringList &source);
    QWidget *MakeOptionPanel(const QString &name, const QString &caption, QWidget *control, QWidget *parent);
    QString SelectedText(QComboBox *box) const;
    void SetGridRowCount(int n);
    void BeginScanGuard();
    void EndScanGuard();
    // The boxes that steer reading and writing, as the session takes them.
    TInputOptions InputOptions() const;
    TQIFOptions QIFOptions() const;
    // One statement through the session's load, with the window's steps along it; false
    // when the load message was shown.
    bool LoadStatement(const QString &aFileName, TStatementKind kind);
    // After a load that added transactions: the grid and both mapping panels.
    void FinishLoad();
    // After a re-scan that found n transactions: the grid, the account rows and the
    // progress label.
    void FinishRescan(int n);
    // The progress label's text, in full in its tip when the label is too narrow.
    void SetProgressText(const QString &text);
    // The progress text followed by the count of rows left out for want of a readable date.
    QString WithUndatedRows(const QString &progress) const;
    // Shows the user guide in the program's own viewer: Help's way when the desktop has no
    // opener for the page.
    void ShowGuideViewer(const QString &page);
    // Builds the widgets of one account-mapping row.
    void AddAccountMappingRow(const TAccountRow &row);
    void RemoveAccountMappingRows();

    // ---- fields ----
    quint32 lasttick = 0;
    const rtl::TStringList *ColumnNames = nullptr;
    // The statement's lines, layout and header list, the transactions and the mapped
    // accounts.
    TConversionSession FSession;
    std::vector<QWidget *> accountMappingLayouts;  // owned: deleted when the list is emptied
    QLabel *AccountMappingLabel = nullptr;
    QScrollArea *ScrollboxMap = nullptr;
    QVBoxLayout *FScrollboxMapLayout = nullptr;
    bool FirstTime = false;
    bool FBusy = false;          // a text file is being scanned (pending events may run)
    bool FScanDisabled = false;  // the commands were disabled during the current scan
    bool FDestroyed = false;
    QTimer *FIdleTimer = nullptr;
    TFileDialogState FOpenDialog1;
    TFileDialogState FSaveDialog1;
    // The file names stored for the next run: those read at start-up until a dialog is
    // confirmed, then that dialog's full path. A dialog that was never confirmed holds a
    // bare name, which would lose the folder.
    QString FLoadPath;
    QString FSavePath;
    TTransactionGridModel *FGridModel = nullptr;
    std::vector<QComboBox *> FMappingBoxes;
    std::vector<QLabel *> FMappingLabels;
    QString ProfilesFolder;
    QString FLastSavedFile;
    // The names of the files of the current batch loaded since the list was last emptied.
    QStringList FNamesSinceEmptied;
    QStringList FSourceLines;    // the Source tab's lines while the tab has not been shown
    bool FSourcePending = false;
    QTextBrowser *FGuideViewer = nullptr;  // a window of its own, owned by the main window

public:
    // ---- controls (named after their objectName) ----
    QWidget *Panel1 = nullptr;                // the top bar: file name and "Browse"
    QLineEdit *edFileName = nullptr;
    QPushButton *btBrowse = nullptr;
    QSplitter *Splitter1 = nullptr;           // between the left pane and the tabs
    QScrollArea *Scrollbox1 = nullptr;        // the left pane: input options and column mapping
    QWidget *FScrollbox1Content = nullptr;
    QVBoxLayout *FScrollbox1Layout = nullptr;
    QWidget *paInputCSV = nullptr;            // the input options
    QComboBox *InputDateFormat = nullptr;
    QSpinBox *edYear = nullptr;
    QComboBox *PDFLibrary = nullptr;
    QComboBox *cbEncoding = nullptr;
    QCheckBox *ckProcessAsIs = nullptr;
    QTabWidget *tcMain = nullptr;
    QWidget *tsTransactions = nullptr;
    QTableView *grTransactions = nullptr;
    QWidget *tsSource = nullptr;
    QPlainTextEdit *meSource = nullptr;
    QWidget *tsLog = nullptr;
    QWidget *tsIssues = nullptr;
    QWidget *paOUT = nullptr;
    QVBoxLayout *FpaOUTLayout = nullptr;
    QWidget *paQIFTarget = nullptr;
    QComboBox *cbQIFTarget = nullptr;
    QWidget *paQIFOutputDates = nullptr;
    QComboBox *cbQIFOutputDateFormat = nullptr;
    QLabel *laQIFOutputDateFormat = nullptr;
    QWidget *paCSVDateFormat = nullptr;
    QComboBox *cbOutputCSVDateFormat = nullptr;
    QGroupBox *rgCSVTarget = nullptr;
    QWidget *paOFXBalance = nullptr;
    QWidget *paDuplicateMemoPayee = nullptr;
    QCheckBox *DuplicateMemoPayee = nullptr;
    QWidget *paRegenerateReferences = nullptr;
    QWidget *paDeterministicReferences = nullptr;
    QWidget *paOFXVersion = nullptr;
    QWidget *paOFXBankID = nullptr;
    QWidget *paINTUBID = nullptr;
    QLineEdit *edINTUBID = nullptr;
    QWidget *paCurrency = nullptr;
    QComboBox *cbCurrency = nullptr;
    QCheckBox *ckOpenAfterSave = nullptr;
    QCheckBox *DuplicatePayeeMemo = nullptr;
    QComboBox *cbOFXEncoding = nullptr;
    QLineEdit *OFXBranchID = nullptr;
    QWidget *paBottomButtons = nullptr;
    QPushButton *btChangeAmountSign = nullptr;
    QComboBox *ShowDates = nullptr;
    QLabel *laProgress = nullptr;
    QPushButton *btSave = nullptr;            // "Convert"
    QAction *MenuItem5 = nullptr;             // File > "Browse"
    QAction *MenuItem6 = nullptr;             // File > "Save" ("Convert")
    QAction *miExcelToIIF = nullptr;
    QAction *MenuItem2 = nullptr;             // Help > "Online Help"
    QAction *miQuit = nullptr;                // File > "Quit"
};
