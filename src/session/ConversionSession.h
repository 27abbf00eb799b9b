#pragma once
// One conversion, without a screen: the prepared lines, the layout and the header list of
// the statement loaded last, every transaction loaded, and each step that turns them into
// a QIF file. The main window and moxwell-convert both drive it; neither keeps a copy of
// these steps.
//
// The call sequence:
//   ConversionStartup();                                   // once per process
//   TConversionSession s;
//   s.ClearTransactions();                                 // a new choice of files
//   for each file: s.LoadStatement(file, kind, options, steps);
//                  // steps.Loaded runs s.UpdateAccountMapping(...) when rows were added
//   corrections:   s.Rescan(...), s.SetMappedColumn(...), s.AdjustYear(...),
//                  s.ChangeAmountSign(), s.PostParse(...)
//   the grid:      s.CellText(column, row, formats)
//   QIF/OFX/QFX:   s.ReadStatementFile(file, options, steps);   // (moxwell-convert only)
//   "Convert":     list = s.PrepareTransactionList();
//                  s.SaveQIFFile(TConversionSession::QIFFileName(chosen), list, qifOptions);
//              or  s.SaveOutputFile(TConversionSession::OutputFileName(chosen, output), list,
//                                   qifOptions, output);
//   ...
//   ConversionShutdown();                                  // after the last session is gone
//
// Results and messages come back as values; showing them is the caller's business. The
// session knows no event loop: a caller that wants pending events to run during a text
// scan hands in a row callback that runs them.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "import/CSVParser.h"
#include "import/ReadingCheck.h"
#include "model/ParsedTransaction.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"
#include "session/ConversionChoices.h"

// Start-up steps of the modules a conversion uses, in dependency order, and their
// shut-down steps in reverse. Every session must be gone before the shut-down.
void ConversionStartup();
void ConversionShutdown();

// How statements are read: the "Input ..." boxes and "Get missing name from memo".
struct TInputOptions {
    // The "Input Encoding:" item; empty when no item is selected (then UTF-8 is read).
    QString Encoding = TConversionChoices::InputEncodings().at(TConversionChoices::DefaultInputEncoding);
    // The index of the "Input Dates:" item: the date order of the input.
    int DateOrder = TConversionChoices::DefaultInputDateOrder();
    // "Process as is": a re-scan turns table-start detection off for the next load.
    bool ProcessAsIs = false;
    // "Get missing name from memo".
    bool PayeeFromMemo = true;
};

// How the QIF file is written.
struct TQIFOptions {
    // The index of the "QIF target:" item (negative: none selected, which counts as 0).
    int Target = TConversionChoices::DefaultQIFTarget;
    // The "QIF Dates:" item, used as it stands when the target imposes no date format.
    QString DateFormat = TConversionChoices::QIFDateFormats().at(TConversionChoices::DefaultQIFDateFormat);
};

// Which file "Convert" writes: a QIF file (with TQIFOptions), an OFX or QFX document, or a
// CSV file in one of the fixed layouts.
struct TOutputOptions {
    TOutputKind Kind = TOutputKind::QIF;
    // An item of TConversionChoices::OFXVersions(Kind == QFX); empty: the first.
    QString OFXVersion;
    // An item of TConversionChoices::OFXEncodings(); empty: the first.
    QString OFXEncoding;
    // The currency of the OFX/QFX statements that name none of their own (three letters);
    // empty: TConversionChoices::DefaultOFXCurrency(), the locale's.
    QString OFXCurrency;
    // Transaction identifiers that the same statement gives again in every run (from date,
    // amount and payee), so that importing an overlapping statement again adds no duplicates;
    // off: a new identifier in every run for a transaction without a reference of its own.
    bool OFXStableIDs = false;
    TParsedTransactionView::TCSVLayout CSVLayout = TParsedTransactionView::TCSVLayout::QB;
    // The date form of the Xero layout ("DD/MM/YYYY", "MM/DD'YYYY", ...); empty: the column
    // views' output date format ("Output Dates:").
    QString CSVDateFormat;
    // The output of TConversionChoices that these options write.
    const TOutputChoice &Choice() const { return TConversionChoices::Output(Kind, CSVLayout); }
};

// The formats of a cell text.
struct TCellFormats {
    QString Date;
    QString Money;
    QString Share;
    // What the grid shows: the "Show Dates as:" item as a date format, amounts with
    // thousands separators.
    static TCellFormats Display(const QString &showDatesItem);
    // For export: `dateFormat` used as given, no thousands separators.
    static TCellFormats Export(const QString &dateFormat);
};

// What the caller does along a load, between the session's own steps.
struct TLoadSteps {
    // The prepared lines, before the layout is detected (the window shows them in its
    // "Source" tab).
    std::function<void(const QStringList &lines)> LinesPrepared;
    // The row callback of a text file's scan; a workbook's scan runs without one.
    TCSVRowCallback Row;
    // The scan itself, when the caller wraps it; by default ScanLoadedLines.
    std::function<int(const TCSVRowCallback &row, const QString &label)> Scan;
    // After a load that added transactions, once their memos and payees are set.
    std::function<void()> Loaded;
};

struct TLoadResult {
    int Added = 0;    // transactions the scan added
    QString Message;  // the load message, when the file could not be loaded
    // Why the file could not be loaded, as a short phrase for a one-line report ("cannot
    // read the file", a workbook reader's own reason, ...); empty when it was loaded.
    QString Reason;
};

struct TSaveResult {
    bool Saved = false;
    QString Message;  // the save message, when the file could not be written
    QString Reason;   // why, as a short phrase for a one-line report
};

// The values a user last gave an account-mapping row (by its 0-based number), in this run
// or an earlier one. A function left empty means that nothing is kept.
struct TAccountRowDefaults {
    std::function<QString(int row)> TypeText;  // nothing kept: "Bank"
    std::function<QString(int row)> Name;      // nothing kept: empty
};

// The texts of a conversion that its output cannot hold.
struct TCharacterLoss {
    // Payees, memos, categories and account names (each account's name counted once) that
    // hold a character the output writes as "?".
    int Fields = 0;
    // What the output is written in, as a user knows it ("Windows-1252", "ASCII").
    QString CharacterSet;
};

// One account-mapping row as it is built.
struct TAccountRow {
    int Number = 0;
    TParsedAccount *Account = nullptr;
    QString Label;      // the account's label before the row filled in a missing name
    int TypeIndex = 0;  // into TConversionChoices::AccountTypes()
    QString Name;       // the text of the name box
};

// The reader a file's extension picks: a workbook when the upper-cased extension contains
// ".XLS" and the file begins as a workbook does (otherwise it is read as text), delimited
// text for ".CSV" and ".TXT", none for any other.
enum class TStatementKind { None, Text, Workbook };

class TConversionSession {
public:
    TConversionSession() = default;
    TConversionSession(const TConversionSession &) = delete;
    TConversionSession &operator=(const TConversionSession &) = delete;

    // ---- what the session holds ----
    const TParsedTransactionList &Transactions() const { return transactions; }
    const TCSVConfig &Conf() const { return conf; }
    const rtl::TStringList &CSVHeader() const { return FCSVHeader; }
    const QStringList &Lines() const { return lines; }
    // The accounts that have an account-mapping row, in row order (not owned).
    const std::vector<TParsedAccount *> &MappedAccounts() const { return mappedAccounts; }

    // Runs just before the session empties its transaction list (a new choice of files, a
    // workbook's load, every re-scan), so that a view lets go of the rows first.
    void SetListEmptyingHandler(std::function<void()> handler) { FListEmptying = std::move(handler); }
    // Whether a text file's load keeps the file's bytes, so that a change of input encoding
    // can decode them again (Redecode). Off by default: a run that never changes its
    // encoding holds only the lines.
    void SetKeepsFileText(bool keep) { FKeepsText = keep; }
    // A new choice of files: empties the transaction list (freeing the transactions) and the
    // mapped accounts (the accounts stay), and forgets the year AdjustYear put in.
    void ClearTransactions();
    // Empties everything: transactions, lines and header list.
    void Release();
    // Lets go of the loaded lines once nothing will scan them again (a run that converts
    // what it loaded and ends): the conversion then reuses their memory. A re-scan after
    // this finds no lines.
    void ReleaseLines() { lines = QStringList(); }
    // Whether the scan of a load lets go of each line once it has split it, so that the rows
    // reuse the lines' memory: for a run that converts what it loaded and ends, and never
    // scans the lines again. Off by default (a re-scan reads the lines). The list keeps its
    // size: Lines() tells, as before, whether the last load was of lines; a re-scan of
    // released lines finds no rows.
    void SetScanReleasesLines(bool release) { FScanReleasesLines = release; }

    // ---- loading ----
    static TStatementKind StatementKind(const QString &fileName);
    // The code page of an "Input Encoding:" item text (UTF-8 when the text is empty).
    static int EncodingCodePage(const QString &itemText);
    // Loads one statement file and appends its transactions. A workbook empties the list
    // just before its own scan, scans without the row callback, and ends any failure on
    // its way in the load message; a text file that cannot be read gives the load message.
    TLoadResult LoadStatement(const QString &aFileName, TStatementKind kind, const TInputOptions &options,
                              const TLoadSteps &steps);
    // The scan of the loaded lines with the layout into the list and the header list.
    int ScanLoadedLines(const TCSVRowCallback &rowCallback, const QString &label);
    // The rows and records left out since the list was last emptied (a new choice of files,
    // a workbook's load, a re-scan) because their date could not be read: they are never
    // written with a date of our making. The QIF and OFX/QFX readers' records count too.
    int UndatedRowsLeftOut() const { return FUndatedRowsLeftOut; }
    // What to tell about them: "N rows without a readable date were left out" ("1 row ... was");
    // empty when there were none.
    QString UndatedRowsMessage() const;
    // The check of the detected reading of the text or workbook loaded last: its evidence
    // and, when the data disproved the detected reading, the reading that replaced it.
    const TReadingCheck &ReadingCheckResult() const { return FReadingCheck; }
    // A file that the QIF or the OFX/QFX statement reader reads: ".qif", ".ofx" or ".qfx" in
    // any letter case.
    static bool IsReaderStatement(const QString &fileName);
    // Reads such a file with its reader and appends its transactions (QIF dates in the date
    // order of `options`). The file holds no lines to re-scan: the held lines, layout and
    // header list are emptied. A file that cannot be used gives the load message and a
    // reason, and adds nothing; after a read that added transactions `steps.Loaded` runs.
    TLoadResult ReadStatementFile(const QString &aFileName, const TInputOptions &options, const TLoadSteps &steps);
    // What to tell after files that gave no transaction: "No transactions found in " and the
    // names, separated by ", ".
    static QString NoTransactionsFound(const QStringList &names);
    // Memo from the raw memo; payee from the raw name or, when that is empty and
    // `payeeFromMemo`, from the cleaned memo.
    void PostParse(bool payeeFromMemo);

    // ---- corrections ----
    // Empties the list and scans the held lines again with the held layout, after setting
    // the switch of "Process as is" and the layout's date order. The accounts are labelled
    // with the name of the file whose lines are held. Returns the number of transactions;
    // when there are any, their memos and payees are set, and a year that AdjustYear put
    // into the dates before is put into the re-read dates again.
    int Rescan(const TInputOptions &options);
    // Whether Redecode has held bytes to decode in the input encoding of `options` other
    // than the one the held lines were decoded in: the file loaded last was a text file,
    // read while the session kept file texts.
    bool CanRedecode(const TInputOptions &options) const;
    // A change of input encoding: decodes the held bytes of the text file loaded last again
    // (the file is not read again), prepares the lines as a load does and scans them as
    // Rescan does. A text of the same shape (as many lines, as many header columns) keeps
    // the held layout, its columns named as the new text spells the header at the same
    // positions, so the roles the user gave them stay; a text of another shape, or one the
    // held layout reads no transaction from, has its layout detected afresh. Returns the
    // number of transactions; when there are any, the header list starts with "Do not use"
    // as after a load. Without bytes to decode, it is Rescan.
    int Redecode(const TInputOptions &options);
    // The name (without folder) of the file whose lines are held; empty when none are.
    const QString &LinesLabel() const { return FLinesLabel; }
    // The header name of the column that the layout uses for the role of grid column
    // `column` (empty for none, and for a role the layout has no field for).
    QString MappedColumn(int column) const;
    // Gives the role of grid column `column` to the column named `header` (empty: none);
    // a role that the layout has no field for changes nothing.
    void SetMappedColumn(int column, const QString &header);
    // Puts every loaded date into `newyear` and makes it the default year for dates written
    // without one; the year then holds for the re-scans of these transactions, until the
    // next choice of files (ClearTransactions). False, with nothing changed, while nothing is
    // loaded.
    bool AdjustYear(int newyear);
    // Swaps money in and money out of every transaction and negates every split amount.
    void ChangeAmountSign();
    // Fills the security details of transactions that name a security but have no ticker.
    void PopulateMoreTransactionDetails();

    // ---- account mapping ----
    // Gathers the transactions of accounts whose labels differ only in letter case into the
    // first such account and adds a row for each account that has none yet.
    std::vector<TAccountRow> UpdateAccountMapping(const TAccountRowDefaults &defaults);
    // Adds the row of account A unless it has one: picks its type and fills in its names.
    std::optional<TAccountRow> AddAccountMapping(TParsedAccount *A, const TAccountRowDefaults &defaults);

    // ---- the grid ----
    // The text of grid column N for T (the column numbers of the grid's column titles).
    static QString GetTransactionValue(int N, TParsedTransaction *T, const TCellFormats &formats);
    // The same for the transaction at position `row` of the list (empty when there is none).
    QString CellText(int column, int row, const TCellFormats &formats) const;

    // ---- conversion to QIF ----
    // What "Convert" says when there is no transaction to write.
    static QString NothingToConvertMessage();
    // Every transaction, in list order, not owned.
    TParsedTransactionRefList PrepareTransactionList() const;
    // Sorts the session's list and `list` by account and writes `list` as one QIF file
    // in the locale's ANSI code page, replacing any file of that name.
    TSaveResult SaveQIFFile(const QString &aFileName, TParsedTransactionRefList &list, const TQIFOptions &options);
    // The QIF file's text for transactions already sorted for output, with the date format
    // already set: the account list and securities first, then every record, each line
    // ended by a line feed.
    static QString BuildQIFText(const TParsedTransactionRefList &list, quint8 target);
    // The name a save dialog proposes for the statement named in `fileNameBoxText`.
    static QString ProposedQIFName(const QString &fileNameBoxText);
    // The file written for a name chosen in the save dialog: its extension becomes ".QIF".
    static QString QIFFileName(const QString &chosen);
    // The question to ask before writing `out`: when `out` exists and is not `chosen`, the
    // name that a dialog has already asked about (empty when no dialog asked). Empty when
    // there is nothing to ask.
    static QString OverwriteQuestion(const QString &chosen, const QString &out);

    // ---- conversion to the other outputs ----
    // The file written for a chosen name: its extension becomes the output's (".QIF" for
    // QIF, as QIFFileName).
    static QString OutputFileName(const QString &chosen, const TOutputOptions &output);
    // Writes `list` as the output chosen in `output`: QIF exactly as SaveQIFFile; OFX or QFX
    // as one document of every loaded transaction in the chosen version and encoding; CSV as
    // the layout's header row and one row per transaction, in UTF-8. The session's list and
    // `list` are sorted by account first, and the file replaces any file of that name only
    // once it is complete.
    TSaveResult SaveOutputFile(const QString &aFileName, TParsedTransactionRefList &list, const TQIFOptions &qif,
                               const TOutputOptions &output);
    // Which texts of `list`, as SaveOutputFile left it, the output chosen in `qif` and
    // `output` cannot hold. A QIF file is written in the ANSI code page of the user's locale
    // and holds payees, memos, categories and the names of accounts whose sections open
    // with an account block; an OFX or QFX document holds payees and memos, in its encoding
    // (the "Western" one writes ASCII only); CSV files are UTF-8 and lose nothing.
    static TCharacterLoss CharacterLoss(const TParsedTransactionRefList &list, const TQIFOptions &qif,
                                        const TOutputOptions &output);
    // The loss in one sentence: "3 fields (payee, memo, category or account name) hold
    // characters that Windows-1252 cannot hold; they are written as "?"". Empty when
    // nothing is lost.
    static QString CharacterLossText(const TCharacterLoss &loss);

private:
    void FinishLoad(int n, const TInputOptions &options, const TLoadSteps &steps);
    // Turns round the amounts of the transactions from position `from` on, when the checked
    // reading says so.
    void ApplyReadingSign(int from);
    // Writes the records of BuildQIFText, handing their text to `records` in pieces that end
    // at a line feed, and returns the text that goes before them (account list, securities).
    static QString WriteQIFRecords(const TParsedTransactionRefList &list, quint8 target,
                                   const std::function<void(QStringView piece)> &records);
    // The text of BuildQIFText that goes before the account sections: the AutoSwitch account
    // list (when an account section opens with an account block) and the securities.
    static QString QIFHeadText(const TParsedTransactionRefList &list, quint8 target);
    // The rest of BuildQIFText (each account section's header lines and its records) as bytes
    // in `codePage`, one that encodes piece by piece, handed to `write` in pieces of about
    // 64 KB as they are made; false as soon as a write fails.
    static bool WriteQIFBody(const TParsedTransactionRefList &list, quint8 target, int codePage,
                             const rtl::TWriteBytes &write);
    // Empties the transaction list and the mapped accounts.
    void EmptyList();
    // Sorts the session's list and `list` by account, the order every output is written in.
    void SortForOutput(TParsedTransactionRefList &list);
    // Writes the parts, one after the other, as the whole new file; the save message when
    // that fails.
    static TSaveResult SaveBytes(const QString &aFileName, const QByteArrayList &parts);
    // The same for a content made while it is written (rtl::WriteFileAtomically).
    static TSaveResult SaveStream(const QString &aFileName,
                                  const std::function<bool(const rtl::TWriteBytes &write)> &produce);

    // Forgets the bytes of the file loaded last.
    void ForgetText();

    QStringList lines;
    // The text file loaded last, as read (ReadTextFileBytes), while FHoldsText, and the code
    // page its held lines were decoded in.
    QByteArray FText;
    bool FHoldsText = false;
    int FTextCodePage = 0;
    bool FKeepsText = false;
    bool FScanReleasesLines = false;
    TCSVConfig conf;
    rtl::TStringList FCSVHeader;
    TParsedTransactionList transactions;
    std::vector<TParsedAccount *> mappedAccounts;
    std::function<void()> FListEmptying;
    QString FLinesLabel;
    // The check of the held lines' reading; its sign holds for their re-scans until the
    // user maps an amount column himself.
    TReadingCheck FReadingCheck;
    bool FNegateAmounts = false;
    // The date order the held lines' rows proved against the one chosen for their load
    // (empty when the check kept the chosen one), and that chosen order: re-scans keep the
    // proven order until the user picks another.
    QString FProvenDateFormat;
    int FProvenForDateOrder = -1;
    // The year the user put into the loaded dates, kept for their re-scans.
    std::optional<int> FChosenYear;
    // See UndatedRowsLeftOut.
    int FUndatedRowsLeftOut = 0;
};
