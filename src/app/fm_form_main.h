#pragma once
// The main window: choosing statement files, loading them through the statement import,
// the transaction grid, the column-mapping and account-mapping panels, re-scans on option
// changes and the conversion into one QIF file.

#include <QAbstractTableModel>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "app/utils_fm.h"
#include "import/CSVParser.h"
#include "model/ParsedTransaction.h"
#include "platform/StringList.h"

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
class QTabWidget;
class QTableView;
class QTimer;
class QVBoxLayout;
class TfmMain;

// The grid's model: it stores nothing and asks the window for every cell.
class TTransactionGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTransactionGridModel(TfmMain *owner);

    struct Column {
        QString Header;
        bool RightAlign = false;
        int Width = 0;
    };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void AddColumn(const Column &c);
    const QVector<Column> &Columns() const { return FColumns; }
    // The number of rows the grid shows.
    int RowCount() const { return FRowCount; }
    void SetRowCount(int n);
    // Makes the views fetch every cell again.
    void Repaint();

private:
    TfmMain *FOwner;
    QVector<Column> FColumns;
    int FRowCount = 0;
};

// Start-up steps of the modules, in dependency order, and the shut-down steps in reverse.
// The window must be destroyed between the two.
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
    void FormCreate(QObject *Sender);
    void AppIdle();
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void FormDestroy(QObject *Sender);

    // ---- menu commands ----
    void MenuItem5Click(QObject *Sender);
    void MenuItem6Click(QObject *Sender);
    void MenuItem2Click(QObject *Sender);
    void miExcelToIIFClick(QObject *Sender);

    // ---- loading ----
    void btBrowseClick(QObject *Sender);
    void ClearListView();
    void ShowCSVFile(const QString &aFileName);
    void ShowExcelFile(const QString &aFileName);
    bool LoadCSVRow(quint32 RowNumber, const rtl::TStringList &Header, const rtl::TStringList &Row,
                    const TCSVConfig &CSVConfig, const QString &aLabel);
    void PostParse();
    // The code page of an "Input Encoding:" item text (UTF-8 when the text is empty).
    static int EncodingCodePage(const QString &itemText);

    // ---- re-scans ----
    void cbEncodingChange(QObject *Sender);
    void InputDateFormatChange(QObject *Sender);
    void cbInputDateFormatChange(QObject *Sender);
    void PDFLibraryChange(QObject *Sender);
    void ckProcessAsIsClick(QObject *Sender);
    void edYearChange(QObject *Sender);
    void btChangeAmountSignClick(QObject *Sender);
    void DuplicatePayeeMemoChange(QObject *Sender);
    void DuplicateMemoPayeeChange(QObject *Sender);
    void ReloadFile();
    void ReloadCSVFile();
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
    void MappingChange(QObject *O);
    void UpdateProfileList();
    QString GetCurrentProfile();

    // ---- account mapping ----
    void UpdateAccountMapping();
    void AddAccountMapping(TParsedAccount *A);
    void AccountTypeMappingChange(QObject *Sender);
    void edQIFAccountMappingChange(QObject *Sender);
    void btINTUBIDUSClick(QObject *Sender);
    void btINTUBIDCanadaClick(QObject *Sender);
    void ButtonLookupClick(QObject *Sender);

    // ---- conversion ----
    void btSaveClick(QObject *Sender);
    TParsedTransactionRefList PrepareTransactionList();
    bool SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list);
    // The QIF file's text for transactions already sorted for output, with the date format
    // already set: the account list and securities first, then every record, each line
    // ended by a line feed.
    static QString BuildQIFText(const TParsedTransactionRefList &list, quint8 target);
    void cbQIFTargetChange(QObject *Sender);
    // The name the save dialog proposes for the text of the file-name box.
    static QString ProposedQIFName(const QString &fileNameBoxText);

    // ---- hooks ----
    void CheckForIssues();
    void SetStatusBar(const QString &s);
    bool LoadingProgress(int mode, int progress);
    void ParseCallback(int stage, const QString &stext);

    // ---- state, for the tool and the tests ----
    const TParsedTransactionList &Transactions() const { return transactions; }
    const TCSVConfig &Conf() const { return conf; }
    const rtl::TStringList &CSVHeader() const { return FCSVHeader; }
    const QStringList &Lines() const { return lines; }
    const std::vector<TParsedAccount *> &MappedAccounts() const { return mappedAccounts; }
    int AccountMappingRowCount() const { return int(accountMappingLayouts.size()); }
    bool FirstTimePending() const { return FirstTime; }
    bool Busy() const { return FBusy; }
    TTransactionGridModel *GridModel() const { return FGridModel; }
    TFileDialogState &OpenDialog1() { return FOpenDialog1; }
    // The file the last successful save wrote (empty before).
    const QString &LastSavedFile() const { return FLastSavedFile; }
    TFileDialogState &SaveDialog1() { return FSaveDialog1; }
    // The mapping drop-down lists in creation order (row i has tag i + 1).
    const std::vector<QComboBox *> &MappingBoxes() const { return FMappingBoxes; }
    // Puts the loaded text into the Source tab now. The tab gets it by itself when it is
    // shown; a statement nobody looks at in that tab is never laid out there.
    void FillSourceTab();
    bool SourceTabPending() const { return FSourcePending; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The scan of a freshly loaded file: `lines` with `conf` into `transactions` and the
    // header list. A seam, so that a failing scan can be staged.
    virtual int ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label);

private:
    void BuildControls();
    // The text the Source tab shows after a load: the loaded lines.
    void SetSourceLines(const QStringList &source);
    QWidget *MakeOptionPanel(const QString &name, const QString &caption, QWidget *control, QWidget *parent);
    QString SelectedText(QComboBox *box) const;
    QString InputDateOrder() const;
    QString FileLabel() const;
    void SetGridRowCount(int n);
    void BeginScanGuard();
    void EndScanGuard();
    void FinishLoad(int n);
    QString *MappingField(int tag);

    // ---- fields ----
    quint32 lasttick = 0;
    const rtl::TStringList *ColumnNames = nullptr;
    rtl::TStringList FCSVHeader;
    TCSVConfig conf;
    QStringList lines;
    TParsedTransactionList transactions;
    std::vector<TParsedAccount *> mappedAccounts;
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
    TTransactionGridModel *FGridModel = nullptr;
    std::vector<QComboBox *> FMappingBoxes;
    QString ProfilesFolder;
    QString FLastSavedFile;
    QStringList FSourceLines;    // the Source tab's lines while the tab has not been shown
    bool FSourcePending = false;

public:
    // ---- controls (named after their objectName) ----
    QWidget *Panel1 = nullptr;
    QLineEdit *edFileName = nullptr;
    QPushButton *btBrowse = nullptr;
    QScrollArea *Scrollbox1 = nullptr;
    QWidget *FScrollbox1Content = nullptr;
    QVBoxLayout *FScrollbox1Layout = nullptr;
    QWidget *paInputCSV = nullptr;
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
    QPushButton *btSave = nullptr;
    QAction *MenuItem5 = nullptr;
    QAction *MenuItem6 = nullptr;
    QAction *miExcelToIIF = nullptr;
    QAction *MenuItem2 = nullptr;
};
