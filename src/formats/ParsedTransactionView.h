#pragma once
// Column views of transactions: the ordered list of the grid's column titles (building it
// numbers the column index variables of model/ParsedTransactionColumnNames.h) and the date
// and number patterns by which columns are rendered.
//
// All state is process-wide. Call TParsedTransactionView::Initialize() once at start-up (it
// sets the default view and output patterns) and TParsedTransactionView::Finalize() at shut-down.

#include <QString>

#include "platform/StringList.h"

class TParsedTransactionView {
public:
    TParsedTransactionView() = delete;

    // Module start-up: sets the view and output patterns to their defaults and makes the
    // view patterns active. Does not build the title list.
    static void Initialize();
    // Module shut-down: releases the pattern texts. The title list is the main window's to
    // give back (ReleaseHeader).
    static void Finalize();

    // The 39 column titles. Built on the first call, which also stores each column's position
    // in its index variable; later calls return the same list object. The list belongs to the
    // module: callers must neither change nor delete it. The main window, which keeps it for
    // its whole life, gives it back with ReleaseHeader() when it is destroyed.
    static const rtl::TStringList *Header();
    // Frees the title list; the index variables keep their numbers.
    static void ReleaseHeader();
    // Number of titles (39); 0 while the list has not been built.
    static int ColumnCount();

    // Copies the output patterns (output = true) or the view patterns into the active ones.
    static void SetFormats(bool output);

    // Each stores its text in the pattern of the same name and nothing else.
    static void SetViewDateFormat(const QString &s);
    static void SetViewAmountFormat(const QString &s);
    static void SetViewPriceFormat(const QString &s);
    static void SetViewQuantityFormat(const QString &s);
    static void SetOutputDateFormat(const QString &s);
    static void SetOutputAmountFormat(const QString &s);
    static void SetOutputPriceFormat(const QString &s);
    static void SetOutputQuantityFormat(const QString &s);

    static QString ViewDateFormat() { return FViewDateFormat; }
    static QString ViewAmountFormat() { return FViewAmountFormat; }
    static QString ViewPriceFormat() { return FViewPriceFormat; }
    static QString ViewQuantityFormat() { return FViewQuantityFormat; }
    static QString OutputDateFormat() { return FOutputDateFormat; }
    static QString OutputAmountFormat() { return FOutputAmountFormat; }
    static QString OutputPriceFormat() { return FOutputPriceFormat; }
    static QString OutputQuantityFormat() { return FOutputQuantityFormat; }
    static QString ActiveDateFormat() { return FActiveDateFormat; }
    static QString ActiveAmountFormat() { return FActiveAmountFormat; }
    static QString ActivePriceFormat() { return FActivePriceFormat; }
    static QString ActiveQuantityFormat() { return FActiveQuantityFormat; }

private:
    static QString FViewDateFormat;
    static QString FViewAmountFormat;
    static QString FViewPriceFormat;
    static QString FViewQuantityFormat;
    static QString FOutputDateFormat;
    static QString FOutputAmountFormat;
    static QString FOutputPriceFormat;
    static QString FOutputQuantityFormat;
    static QString FActiveDateFormat;
    static QString FActiveAmountFormat;
    static QString FActivePriceFormat;
    static QString FActiveQuantityFormat;
};
