#pragma once
// Statement files in and OFX/QFX documents out: the entry points a tool needs to read a QIF,
// OFX or QFX statement into transactions and to write transactions as one OFX or QFX document,
// and the decoding of statement files that the QIF and OFX readers share.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "model/ParsedTransaction.h"

// ---------------------------------------------------------------------------------------
// Reading

// The reader a file name calls for, by its extension in any letter case: ".qif" QIF,
// ".ofx" and ".qfx" OFX, anything else none.
enum class TStatementFileKind { None, QIF, OFX };
TStatementFileKind StatementFileKind(const QString &FileName);

enum class TStatementReadStatus {
    Read,            // Count transactions were appended (Count > 0)
    NoTransactions,  // the file was read and holds no transaction
    CannotRead,      // missing, unreadable, or not a .qif/.ofx/.qfx file
    Incomplete,      // an OFX/QFX document that ends before its closing "</OFX>" (cut off)
    NotText,         // binary data: NUL bytes or control characters no statement text holds
    TooLarge,        // more bytes than a text statement may hold (rtl::kTextFileMaxBytes)
};

struct TStatementReadResult {
    TStatementReadStatus Status = TStatementReadStatus::CannotRead;
    int Count = 0;  // transactions appended to the list
    // Records left out because their date cannot be read (never written with a made-up date).
    int UndatedLeftOut = 0;
};

// Reads a .qif file with the QIF statement reader or a .ofx/.qfx file with the OFX/QFX reader
// and appends the transactions to Transactions, which owns them; each is linked to the account
// of its statement section (accounts join the process-wide account list, as those of a scanned
// statement do). QIFDateOrder ("m/d/y", "d/m/y" or "y/m/d"; empty: the current preferred
// order) and QIFCurrency (the currency of every account created) serve QIF files only.
// Categories and memorised transactions of a QIF file are not kept. The file is read once,
// and refused unread beyond the text statements' limit, rtl::kTextFileMaxBytes.
// On any status but Read the list is left as it was.
TStatementReadResult ReadStatementFile(const QString &FileName, TParsedTransactionList &Transactions,
                                       const QString &QIFDateOrder = QString(),
                                       const QString &QIFCurrency = QString());

// Loads a statement file into lines: as UTF-8 first (its byte-order mark skipped; text that is
// not valid UTF-8 counts as no line), then, when that gave no line, in the ANSI code page of the
// format settings (a UTF-8 or UTF-16 byte-order mark deciding when present), and when
// `utf8Again` and that too gave no line, as UTF-8 with replacement characters. A NUL ends the
// text. False when the file cannot be opened or read, or holds more than
// rtl::kTextFileMaxBytes.
bool LoadStatementFileLines(const QString &FileName, QStringList &Lines, bool utf8Again);

// ---------------------------------------------------------------------------------------
// Writing OFX/QFX

// The items a user chooses from, in their order: the OFX versions ("Regular OFX", ...), the
// QFX versions ("Quicken 2018", ...) and the encodings ("Western", "UTF8", ...).
QStringList OFXVersionItems();
QStringList QFXVersionItems();
QStringList OFXEncodingItems();
// The code page a document is written in for an encoding item: Western 1252, UTF8 65001,
// Polish 1250, Hebrew 1255, Japanese 932; 0 for an unknown item.
int OFXEncodingCodePage(const QString &EncodingItem);

// Writes every transaction of Transactions as one complete OFX (QFX false) or QFX (QFX true)
// document: the list is sorted by account as the QIF conversion sorts it, each account's run
// becomes one statement (bank, credit-card or investment by the account's final type), the
// message sets follow in the order bank, credit card, investment, then the list of the
// securities traded. VersionItem is an item of OFXVersionItems() (QFXVersionItems() for QFX),
// EncodingItem one of OFXEncodingItems(), both compared without regard to case. Investment
// trades whose security has no identifier yet are registered by name first. In an investment
// statement the trades come first, then the cash lines, each group in date order (the order
// the OFX document type asks for).
// DefaultCurrency (when not empty) is the currency of the statements that name none of their
// own; StableIdentifiers gives every transaction without a reference of its own the identifier
// its date, amount and payee make (the same in every run), instead of a new one each run.
// Changes the model as the writer's records do (see TOFXParser::AddTransaction). The writer's
// version, encoding, currency and identifier settings are restored afterwards.
// Returns false, leaving Bytes unchanged, for an unknown item.
bool WriteOFXDocument(TParsedTransactionList &Transactions, bool QFX, const QString &VersionItem,
                      const QString &EncodingItem, QByteArray &Bytes, const QString &DefaultCurrency = QString(),
                      bool StableIdentifiers = false);
