#pragma once
// Text clean-up shared by the transaction record, the import and the payee clean-up:
// the character fix of the text setters, payee names derived from memos, check numbers
// found in memos, and the remapping of payee, memo, check number and category.

#include <QHash>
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

// CleanupPayee with every phrase and token sought on its own over the text: slower, and the
// measure that the one walk over the text of CleanupPayee is held against.
QString CleanupPayeeByThePlainRule(const QString &raw);

// CleanupPayee with its answers kept by memo text for the life of the object (one import):
// the memos of a statement repeat (a merchant's purchases), so a repeated memo is cleaned
// once, and the payees of a repeated memo share one text. An answer that tested a word for a
// date is given again only when the same tests, asked again of the date helper, answer alike.
class TPayeeCleaner {
public:
    TPayeeCleaner();
    ~TPayeeCleaner();
    TPayeeCleaner(const TPayeeCleaner &) = delete;
    TPayeeCleaner &operator=(const TPayeeCleaner &) = delete;

    QString Cleanup(const QString &raw);
    // The answers kept: never more than kMaxEntries (all are let go when it is reached).
    qsizetype Size() const;
    static constexpr qsizetype kMaxEntries = 4096;

private:
    // The size at which the room for kMaxEntries is taken.
    static constexpr qsizetype kReserveAt = 64;

private:
    struct TEntry;
    QHash<QString, TEntry> cache_;
};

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
