#pragma once
// Text clean-up shared by the transaction record, the import and the payee clean-up:
// the character fix of the text setters, payee names derived from memos, check numbers
// found in memos, and the remapping of payee, memo, check number and category.

#include <QString>

class TParsedTransaction;

// Middle dot and bullet become "-", a left single quotation mark becomes "'".
QString CleanupText(const QString &s);

// The memo without bank phrases ("BILL PAYMENT TO", ...) and without a leading or
// trailing date.
QString CleanupMemoForPayee(const QString &memo);

// A payee name derived from a memo: transaction-type phrases, card and reference numbers,
// times, currencies and dates removed. Never empty unless the memo is empty.
QString CleanupPayee(const QString &raw);

// A check number without marks ("*", " T", "^", "<", ">", "|", bullet), trimmed.
QString CleanUpCheck(const QString &s);

// The check number written after a check keyword (CHECK, CHEQUE, CHQ, CHK) in a memo, as
// written (leading zeros kept); empty when there is none.
QString ExtractCheckFromMemo(const QString &memo);

// Source codes of RemapTransaction.
enum : quint8 {
    RemapKeep = 0,
    RemapFromCheckNum = 1,
    RemapFromMemo = 2,
    RemapFromPayee = 3,
    RemapFromRawCategory = 4,
    RemapToEmpty = 5,
};

// Sets payee, memo, check number and raw category (in this order) each from its source code,
// all sources read before any field is written (so two fields can be swapped).
// Codes: 0 keep, 1 check number, 2 memo, 3 payee, 4 raw category, 5 empty, others keep.
void RemapTransaction(TParsedTransaction *T, quint8 payeeSource, quint8 memoSource, quint8 checkNumSource,
                      quint8 categorySource);
