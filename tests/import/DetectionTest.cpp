// Layout detection: table start, header line, roles from names and from cell content.
#include "ImportTestSupport.h"

#include "model/MatchHelper.h"
#include "support/GeneratedText.h"

using namespace moxtest;

namespace {

class Detection : public ImportTest {};

TCSVConfig Names(const QStringList &lines)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CFieldSeparator = u',';
    GuessColumnsByNames(lines, c);
    return c;
}

} // namespace

TEST_F(Detection, TableStartAfterTitleLines)
{
    const QStringList lines{"Bank of Somewhere", "Account,12345", "Period,January", "Date,Description,Amount,Balance",
                            "01/02/2024,Coffee,-3.50,96.50"};
    EXPECT_EQ(DetectBody(lines, u','), 3);
    const TCSVConfig c = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 4);
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_TRUE(c.ReadyWithoutReview);
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
}

TEST_F(Detection, TableStartScoring)
{
    // Two recognised names do not qualify.
    EXPECT_EQ(DetectBody({"x", "Date,Foo,Amount", "01/02/2024,a,1.00"}, u','), 0);
    // A date or an amount anywhere disqualifies the line, also after a label.
    EXPECT_EQ(DetectBody({"x", "Date,Memo,Amount,Closing date: 01/31/2021", "y"}, u','), 0);
    // A name with a colon still counts when the text after the colon is no date or amount.
    EXPECT_EQ(DetectBody({"x", "Date:,Description:,Amount:", "01/02/2024,a,1.00"}, u','), 1);
    // Equal scores: the earlier line wins.
    EXPECT_EQ(DetectBody({"t", "Date,Memo,Amount", "Date,Memo,Amount"}, u','), 1);
    // Opening-balance and "TOTAL " lines are skipped before scoring; TOTALS is scored.
    EXPECT_EQ(DetectBody({"OPENING BALANCE,,100.00", "TOTAL: 5 items", "TOTALS,1,2", "Date,Memo,Amount"}, u','), 3);
    SetNoBodyDetection(true);
    EXPECT_EQ(DetectBody({"t", "Date,Memo,Amount"}, u','), 0);
}

TEST_F(Detection, TypeRuleFindsTableWithoutHeader)
{
    const QStringList lines{"12345,01/31/2021", "01/02/2021,Coffee,-3.50", "01/03/2021,Tea,-2.00"};
    const TCSVConfig c = DetectCSVConfig(lines, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 2);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
}

TEST_F(Detection, HeaderLineTest)
{
    EXPECT_TRUE(isWithHeader({"Date,Amount ($)"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date,-"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date,(12.50)"}, u',', 1));
    // A bracketed name without a digit is no number.
    EXPECT_TRUE(isWithHeader({"Date;Type;(D/C);Amount"}, u';', 1));
    EXPECT_FALSE(isWithHeader({"Date;(1)"}, u';', 1));
    EXPECT_FALSE(isWithHeader({"2021-01-31,x"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"x,42"}, u',', 1));
    EXPECT_FALSE(isWithHeader({" , ,"}, u',', 1));
    EXPECT_FALSE(isWithHeader({"Date"}, u',', 2));
}

TEST_F(Detection, EmptyStatement)
{
    const TCSVConfig c = DetectCSVConfig({}, QStringLiteral("d/m/y"));
    EXPECT_EQ(c.StartLine, 1);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_FALSE(c.ReadyWithoutReview);
    EXPECT_TRUE(c.DateField.isEmpty());
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
}

TEST_F(Detection, ProcessAsIsStartsAtFirstLineWithoutHeader)
{
    SetNoBodyDetection(true);
    const TCSVConfig c = DetectCSVConfig({"Date,Memo,Amount", "01/02/2024,Coffee,-3.50"}, QStringLiteral("m/d/y"));
    EXPECT_EQ(c.StartLine, 0);
    EXPECT_FALSE(c.CHasHeader);
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
}

TEST_F(Detection, RolesFromNames)
{
    TCSVConfig c = Names({"Date,Description,Debit,Credit,Balance", "x"});
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Description"));
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Debit"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Credit"));
    EXPECT_EQ(c.BalanceField, QStringLiteral("Balance"));
    EXPECT_TRUE(c.AmountField.isEmpty());

    c = Names({"Date,Description,Debit,Balance"});
    EXPECT_EQ(c.AmountField, QStringLiteral("Debit"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    c = Names({"Transaction Date,Posting Date,Amount"});
    EXPECT_EQ(c.DateField, QStringLiteral("Transaction Date"));

    c = Names({"Date,Acct. Number,Amount"});
    EXPECT_TRUE(c.CheckField.isEmpty());

    c = Names({"Item Code,Category"});
    EXPECT_EQ(c.CategoryField, QStringLiteral("Category"));
    EXPECT_EQ(c.InvItemFIeld, QStringLiteral("Item Code"));

    c = Names({"Payment Due Date,Date"});
    EXPECT_EQ(c.DateField, QStringLiteral("Date"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    c = Names({"Gross,Fee,Net"});
    EXPECT_EQ(c.Split1Field, QStringLiteral("Gross"));
    EXPECT_EQ(c.Split2Field, QStringLiteral("Fee"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Net"));

    c = Names({"Date,Fee,Amount"});
    EXPECT_TRUE(c.Split1Field.isEmpty());
    EXPECT_TRUE(c.Split2Field.isEmpty());

    c = Names({"Date,Type,Amount,Check Number,Payee,Currency,Account Name,Reference"});
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    EXPECT_EQ(c.CheckField, QStringLiteral("Check Number"));
    EXPECT_EQ(c.NameField, QStringLiteral("Payee"));
    EXPECT_EQ(c.CurrencyField, QStringLiteral("Currency"));
    EXPECT_EQ(c.AccountField, QStringLiteral("Account Name"));
    EXPECT_EQ(c.ReferenceField, QStringLiteral("Reference"));
}

TEST_F(Detection, PaymentDateColumnStaysTheDateColumn)
{
    // "Payment Date" holds a money word and is refused for the date role by name; its cells
    // are dates, so it must end as the date column, not as money out.
    const QStringList lines{"Payment Date,Amount,Description", "03/15/2024,-12.50,Coffee", "03/16/2024,-3.00,Tea"};
    TCSVConfig c = Names(lines);
    EXPECT_EQ(c.DateField, QStringLiteral("Payment Date"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    EXPECT_TRUE(c.AmountOutField.isEmpty());

    TParsedTransactionList list;
    const TImported r = ImportLines(lines, list);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Dates(list), (QStringList{"2024-03-15", "2024-03-16"}));
    EXPECT_EQ(Amounts(list), (QList<double>{-12.50, -3.00}));

    // Without dates in its cells the column is no date column; holding no amount either,
    // it is no money column.
    c = Names({"Payment Date,Amount", "n/a,5.00"});
    EXPECT_TRUE(c.DateField.isEmpty());
    EXPECT_TRUE(c.AmountOutField.isEmpty());
    EXPECT_EQ(c.AmountField, QStringLiteral("Amount"));
    // Holding amounts, it keeps the role the names gave it.
    c = Names({"Payment Date,Amount", "3.00,5.00"});
    EXPECT_TRUE(c.DateField.isEmpty());
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Payment Date"));
}

TEST_F(Detection, DateColumnByItsCellsFollowsTheMajorityOfEveryRow)
{
    // "Payment Date" takes the date role when more of its non-empty cells are dates than
    // not, counted over every data row; every mix of dates, other texts and empty cells on
    // up to six rows, with lines that are no data rows after them, against that count.
    const QString cells[] = {QStringLiteral("03/15/2024"), QStringLiteral("n/a"), QString()};
    for (int rows = 1; rows <= 6; ++rows) {
        int patterns = 1;
        for (int r = 0; r < rows; ++r)
            patterns *= 3;
        for (int pattern = 0; pattern < patterns; ++pattern) {
            QStringList lines{QStringLiteral("Payment Date,Amount")};
            int dates = 0;
            int others = 0;
            for (int r = 0, code = pattern; r < rows; ++r, code /= 3) {
                const int kind = code % 3;
                dates += kind == 0;
                others += kind == 1;
                lines << cells[kind] + QStringLiteral(",5.00");
            }
            for (int extra = 0; extra < pattern % 3; ++extra)
                lines << QStringLiteral("end of statement");
            const TCSVConfig c = Names(lines);
            const QString expected = dates > 0 && dates > others ? QStringLiteral("Payment Date") : QString();
            EXPECT_EQ(c.DateField, expected) << lines.join(u'|').toStdString();
        }
    }
}

TEST_F(Detection, MemoColumnJudgedByEachCellAsTheSplitLeftTheDateSetting)
{
    // A dotted date is a date only while dots count as date separators; a row holding a date
    // written with "/" turns that off, and the same text in a later row is a code. A memo
    // column of nothing but dates is passed over; one that also holds a code is not.
    struct {
        const char *secondDate;
        const char *memo;
    } const cases[] = {
        {"03.05.2024", ""},
        {"03/05/2024", "Memo"},
    };
    for (const auto &k : cases) {
        TDateHelper::ConsiderDotAsSeparator(true);
        const QString second = QString::fromUtf8(k.secondDate);
        const TCSVConfig c = Names({"Date,Memo,Amount", "03.04.2024,03.04.2024,1.00", second + ",03.04.2024,2.00",
                                    second + ",03.04.2024,3.00"});
        EXPECT_EQ(c.MemoField, QString::fromUtf8(k.memo)) << k.secondDate;
    }
}

TEST_F(Detection, PlainLineSplitGivesTheFullSplitsFields)
{
    // Generated lines of pieces that matter to the split (separators, blanks at the edges,
    // empty fields, dates that turn dotted dates off, signed amounts, quotes, no-break
    // spaces), under each separator and each date setting: the quick split either declines
    // or gives the fields and the date setting that the full split gives.
    const QStringList pieces = {",", ";", "\t", " ", "|", "a", "Bc", "01/02/2024", "03.04.2024", "-3.50", "2024-01-05",
                              "x-y", "\"", QString(QChar(0x00A0)), "ab  cd", "\r"};
    const QChar separators[] = {u',', u';', u'\t', u'|'};
    TTestRandom random(2024);
    int quick = 0;
    int total = 0;
    for (int k = 0; k < 4000; ++k) {
        const QString line = JoinedPieces(random, pieces, 9);
        for (const QChar separator : separators) {
            for (const bool dots : {true, false}) {
                TDateHelper::ConsiderDotAsSeparator(dots);
                QStringList full;
                ParseCSVLine(line, full, separator);
                const bool dotsAfterFull = TDateHelper::IsDotConsideredAsSeparator();
                TDateHelper::ConsiderDotAsSeparator(dots);
                std::vector<QStringView> cells{QStringView(line)};
                const bool split = SplitPlainCSVLine(line, separator, cells);
                ++total;
                if (!split) {
                    EXPECT_TRUE(cells.empty());
                    EXPECT_TRUE(line.contains(u'"') || line.contains(QChar(0x00A0)) || separator == u'\t')
                        << qPrintable(line);
                    continue;
                }
                ++quick;
                QStringList viewed;
                for (const QStringView cell : cells)
                    viewed << cell.toString();
                EXPECT_EQ(viewed, full) << qPrintable(line) << " separator " << char(separator.unicode());
                EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dotsAfterFull) << qPrintable(line);
                // Without the date test: the same fields, the date setting as it was.
                TDateHelper::ConsiderDotAsSeparator(dots);
                std::vector<QStringView> untried;
                EXPECT_TRUE(SplitPlainCSVLine(line, separator, untried, false));
                EXPECT_EQ(untried, cells) << qPrintable(line);
                EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dots) << qPrintable(line);
            }
        }
    }
    EXPECT_GT(quick, total / 3);
}

TEST_F(Detection, FieldCountIsTheFullSplitsCount)
{
    // Generated lines of pieces that matter to the split (quotes, doubled quotes, a line that
    // is one quoted text, blanks and controls at the edges, no-break spaces, dates that the
    // split tries), under separators that are printable, blank or a no-break space: the count
    // is the number of fields the split makes, and the date setting stays as it was.
    const QStringList pieces = {",", ";", "\t", " ", "|", "a", "01/02/2024", "-3.50", "\"", "\"\"",
                              QString(QChar(0x00A0)), "\r", "x y"};
    const QChar separators[] = {u',', u';', u'\t', u'|', u' ', QChar(0x00A0)};
    TTestRandom random(2025);
    for (int k = 0; k < 4000; ++k) {
        const QString line = JoinedPieces(random, pieces, 9);
        for (const QChar separator : separators) {
            for (const bool dots : {true, false}) {
                TDateHelper::ConsiderDotAsSeparator(dots);
                EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dots);
                const int counted = CountCSVFields(line, separator);
                EXPECT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dots) << qPrintable(line);
                QStringList full;
                ParseCSVLine(line, full, separator);
                EXPECT_EQ(counted, full.size()) << qPrintable(line) << " separator " << int(separator.unicode());
            }
        }
    }
}

TEST_F(Detection, LineStartTestIsTheWordMatch)
{
    // Generated values of pieces of the words in both letter cases, with blanks, marks the
    // normalisation leaves out, other characters and letters beyond ASCII: the start test
    // answers as the word match on the value does.
    const QStringList pieces = {"Opening", "OPEN", "ING", "Bal", "ance", "Total", "TOT", "al", " ", ":", "-", ".", "#",
                              "/", "\t", ",", "1", "_", QString(QChar(0x00DF)), QString(QChar(0x00E9)),
                              QString(QChar(0x00A0)), "PAYMENT S"};
    const QString words[] = {QStringLiteral("OPENINGBALANCE"), QStringLiteral("TOTAL")};
    TTestRandom random(7);
    int starts = 0;
    for (int k = 0; k < 6000; ++k) {
        const QString value = JoinedPieces(random, pieces, 7);
        for (const QString &word : words) {
            const bool expected = TMatchHelper::Match(value, u'"' + word + u'"', false, true);
            starts += expected;
            EXPECT_EQ(NormalizedStartsWith(value, word), expected) << qPrintable(value) << " " << qPrintable(word);
        }
    }
    EXPECT_GT(starts, 200);
}

TEST_F(Detection, RolesFromContentWithoutHeader)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    EXPECT_FALSE(GuessColumnsByContent({"01/02/2024,Coffee shop,-3.50", "01/03/2024,Tea,-2.25"}, c));
    EXPECT_EQ(c.DateField, QStringLiteral("Field1"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
    EXPECT_EQ(c.MemoField, QStringLiteral("Field2"));

    // Of two amount columns the left one is money out, whichever a row fills first, unless
    // only the other one writes negative amounts.
    const struct {
        QStringList lines;
        const char *out, *in;
    } twoColumns[] = {
        {{"01/03/2024,Deposit,0,250.00,1250.00", "01/04/2024,Shop,20.00,0,1230.00"}, "Field3", "Field4"},
        {{"01/02/2024,Pay,,100.00", "01/03/2024,Shop,25.50,"}, "Field3", "Field4"},
        {{"01/03/2024,Shop,25.50,", "01/02/2024,Pay,,100.00"}, "Field3", "Field4"},
        {{"01/02/2024,Pay,100.00,", "01/03/2024,Shop,,-25.50"}, "Field4", "Field3"},
        {{"01/02/2024,Pay,-100.00,", "01/03/2024,Shop,,-25.50"}, "Field3", "Field4"},
    };
    for (const auto &k : twoColumns) {
        c = GetNewCSVConfig();
        c.CHasHeader = false;
        c.CFieldSeparator = u',';
        GuessColumnsByContent(k.lines, c);
        EXPECT_EQ(c.AmountOutField, QString::fromUtf8(k.out)) << k.lines.first().toStdString();
        EXPECT_EQ(c.AmountInField, QString::fromUtf8(k.in)) << k.lines.first().toStdString();
    }
}

TEST_F(Detection, NeighbourRuleForWholeAmounts)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,Shop,25.50,", "01/03/2024,Pay,,125"}, c);
    EXPECT_EQ(c.AmountOutField, QStringLiteral("Field3"));
    EXPECT_EQ(c.AmountInField, QStringLiteral("Field4"));

    c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"25.50,,01/02/2024", ",125,01/03/2024"}, c);
    EXPECT_EQ(c.AmountField, QStringLiteral("Field1"));
}

TEST_F(Detection, FlagColumnFromContent)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,DR,12.50,Coffee", "01/03/2024,CR,20.00,Refund"}, c);
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("Field2"));
    EXPECT_EQ(c.AmountField, QStringLiteral("Field3"));
}

TEST_F(Detection, NamedTypeColumnWithoutFlagsIsDropped)
{
    const QStringList lines{"Date,Type,Amount,Details", "01/02/2024,POS,-3.00,Coffee", "01/03/2024,DR,-2.00,Tea"};
    TCSVConfig c = Names(lines);
    ASSERT_EQ(c.ColumnTypeField, QStringLiteral("Type"));
    GuessColumnsByContent(lines, c);
    EXPECT_TRUE(c.ColumnTypeField.isEmpty());

    const QStringList bai{"Date,BAI Code,Amount", "01/02/2024,165,-3.00"};
    c = Names(bai);
    GuessColumnsByContent(bai, c);
    EXPECT_EQ(c.ColumnTypeField, QStringLiteral("BAI Code"));
}

TEST_F(Detection, EarlyStopWhenEveryColumnHasRole)
{
    const QStringList lines{"Date,Amount,Description", "01/02/2024,-3.00,Coffee"};
    TCSVConfig c = Names(lines);
    EXPECT_TRUE(GuessColumnsByContent(lines, c));
}

TEST_F(Detection, TwoCharacterValueQualifiesAsAmountWithDecimals)
{
    // Cleaned text of exactly two characters counts as "two decimals"; three do not.
    struct {
        const char *cell;
        const char *amountField;
    } const cases[] = {{"12", "Field2"}, {"125", ""}, {"12.50", "Field2"}, {"12,50", "Field2"}, {"12.5", ""}};
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CHasHeader = false;
        c.CFieldSeparator = u';';
        GuessColumnsByContent({QStringLiteral("01/02/2024;") + QString::fromUtf8(k.cell)}, c);
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amountField)) << k.cell;
    }
}

TEST_F(Detection, CurrencyCodeColumnIsNeverTheMemo)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CHasHeader = false;
    c.CFieldSeparator = u',';
    GuessColumnsByContent({"01/02/2024,USD,-3.50,ab", "01/03/2024,USD,-2.25,cd"}, c);
    EXPECT_EQ(c.MemoField, QStringLiteral("Field4"));
}

TEST_F(Detection, NamedDateOrAmountColumnEmptyInEveryRowGivesWay)
{
    // "Value Date" wins the date role by name and "Payment Reference" the amount role, but
    // both are empty in every row: the dates and amounts come from the columns holding them.
    const QStringList lines{"Booking Date,Value Date,Partner Name,Payment Reference,Amount (EUR)",
                            "2020-03-07,,Shop,,328.00", "2020-03-08,,Shop,,-12.50"};
    TParsedTransactionList list;
    const TImported r = ImportLines(lines, list);
    EXPECT_EQ(r.config.DateField, QStringLiteral("Booking Date"));
    EXPECT_EQ(r.config.AmountField, QStringLiteral("Amount (EUR)"));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(Dates(list), (QStringList{"2020-03-07", "2020-03-08"}));
    EXPECT_EQ(Amounts(list), (QList<double>{328.00, -12.50}));

    // When no other column holds dates, the named column keeps the role.
    TParsedTransactionList other;
    const TImported kept = ImportLines({"Value Date,Memo,Amount", ",Coffee,-3.00"}, other);
    EXPECT_EQ(kept.config.DateField, QStringLiteral("Value Date"));
    EXPECT_EQ(kept.config.AmountField, QStringLiteral("Amount"));
}

TEST_F(Detection, ValueDateYieldsToTransactionDate)
{
    // "Valutadatum" wins the date role in the exact pass; the transaction date next to it
    // holds dates, so it is the date column.
    TParsedTransactionList list;
    const TImported r = ImportLines(ImportFixture(QStringLiteral("value_date_first.csv")), list, QStringLiteral("d/m/y"));
    EXPECT_EQ(r.config.DateField, QStringLiteral("Transactiedatum"));
    EXPECT_EQ(Dates(list), (QStringList{"2024-02-28", "2024-02-29"}));

    struct {
        QStringList lines;
        const char *date;
    } const cases[] = {
        {{"Value Date,Booking Date,Amount", "03/02/2024,03/01/2024,-3.00"}, "Booking Date"},
        {{"Wertstellung;Buchungstag;Betrag", "02.03.2024;01.03.2024;-3,00"}, "Buchungstag"},
        // The other date column holds no dates, or there is none: the value date stays.
        {{"Valutadatum,Datum,Amount", "03/02/2024,,-3.00"}, "Valutadatum"},
        {{"Value Date,Memo,Amount", "03/02/2024,Coffee,-3.00"}, "Value Date"},
        // With no data row nothing changes.
        {{"Value Date,Booking Date,Amount"}, "Value Date"},
    };
    for (const auto &k : cases) {
        const QChar separator = k.lines.first().contains(u';') ? u';' : u',';
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = separator;
        GuessColumnsByNames(k.lines, c);
        EXPECT_EQ(c.DateField, QString::fromUtf8(k.date)) << k.lines.first().toStdString();
    }
}

TEST_F(Detection, AmountRolesNeedAmountCells)
{
    struct {
        QStringList lines;
        const char *date, *amount, *in, *out;
    } const cases[] = {
        // "Wertstellung" starts with an amount word but holds dates.
        {{"Datum;Wertstellung;Text;Betrag (EUR)", "01.03.2024;02.03.2024;Miete;-700,00"},
         "Datum", "Betrag (EUR)", "", ""},
        // An indicator named like a money column holds no amounts.
        {{"Date;CreditDebit;Amount", "03/01/2024;D;12.50", "03/02/2024;C;100.00"}, "Date", "Amount", "", ""},
        // The amount column empty in every row gives way to the next amount name.
        {{"Date;Amount (original);Amount (booked)", "03/01/2024;;-12.50", "03/02/2024;;8.00"},
         "Date", "Amount (booked)", "", ""},
        // A date-named column passed over this way takes the open date role.
        {{"Payment Date;Paid Out;Amount", "03/01/2024;yes;-12.50"}, "Payment Date", "Amount", "", ""},
        // An empty money column is no reason to pass it over.
        {{"Date;Memo;Debit;Credit", "03/01/2024;Shop;12.50;"}, "Date", "", "Credit", "Debit"},
        // With no data row nothing changes.
        {{"Date;CreditDebit;Amount"}, "Date", "Amount", "CreditDebit", ""},
    };
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = u';';
        GuessColumnsByNames(k.lines, c);
        const std::string what = k.lines.first().toStdString();
        EXPECT_EQ(c.DateField, QString::fromUtf8(k.date)) << what;
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amount)) << what;
        EXPECT_EQ(c.AmountInField, QString::fromUtf8(k.in)) << what;
        EXPECT_EQ(c.AmountOutField, QString::fromUtf8(k.out)) << what;
    }

    // The C/D indicator becomes the flag column by its content and signs the amounts.
    TParsedTransactionList list;
    const TImported r = ImportText(QStringLiteral("Date;CreditDebit;Amount\n03/01/2024;D;12.50\n03/02/2024;C;100.00\n"), list);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("CreditDebit"));
    EXPECT_EQ(Amounts(list), (QList<double>{-12.50, 100.00}));
}

TEST_F(Detection, AmountColumnIsLookedForUntilBothMoneyColumnsAreKnown)
{
    struct {
        const char *header;
        const char *amount, *in, *out;
    } const cases[] = {
        {"Datum,Omschrijving,Bedrag,Credit,Debet", "Bedrag", "Credit", ""},
        {"Date,Description,Debit,Balance", "Debit", "", ""},
        {"Date,Description,Debit,Credit,Balance", "", "Credit", "Debit"},
        {"Date,Description,Debit,Credit,Amount", "", "Credit", "Debit"},
    };
    for (const auto &k : cases) {
        const TCSVConfig c = Names({QString::fromUtf8(k.header)});
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amount)) << k.header;
        EXPECT_EQ(c.AmountInField, QString::fromUtf8(k.in)) << k.header;
        EXPECT_EQ(c.AmountOutField, QString::fromUtf8(k.out)) << k.header;
    }
    TParsedTransactionList list;
    ImportText(QStringLiteral("Datum;Omschrijving;Bedrag;Credit;Debet\n01-03-2024;Huur;-700,00;;700,00\n"
                              "02-03-2024;Salaris;2500,00;2500,00;\n"),
               list, QStringLiteral("d/m/y"));
    EXPECT_EQ(Amounts(list), (QList<double>{-700.00, 2500.00}));
}

TEST_F(Detection, WordsOfGermanJapaneseAndRussianStatements)
{
    struct {
        const char *header;
        const char *date, *memo, *amount, *in, *out, *balance;
    } const cases[] = {
        {"Buchungstag;Verwendungszweck;Soll;Haben", "Buchungstag", "Verwendungszweck", "", "Haben", "Soll", ""},
        {"Buchungstag;Buchungstext;Verwendungszweck;Betrag", "Buchungstag", "Buchungstext", "Betrag", "", "", ""},
        {"Datum;Text;Zahlungseingang eingehend;ausgehend", "Datum", "Text", "", "Zahlungseingang eingehend",
         "ausgehend", ""},
        // Only the whole name "Haben" is money in.
        {"Datum;Text;Betrag;Guthaben", "Datum", "Text", "Betrag", "", "", ""},
        {"取引日;摘要;お引出し;お預入れ;残高", "取引日", "摘要", "", "お預入れ", "お引出し", "残高"},
        {"年月日;内容;入出金;残高", "年月日", "内容", "入出金", "", "", "残高"},
        {"取引日;内容;金額", "取引日", "内容", "金額", "", "", ""},
        {"Дата;Описание;Сумма", "Дата", "", "Сумма", "", "", ""},
    };
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = u';';
        GuessColumnsByNames({QString::fromUtf8(k.header)}, c);
        EXPECT_EQ(c.DateField, QString::fromUtf8(k.date)) << k.header;
        EXPECT_EQ(c.MemoField, QString::fromUtf8(k.memo)) << k.header;
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amount)) << k.header;
        EXPECT_EQ(c.AmountInField, QString::fromUtf8(k.in)) << k.header;
        EXPECT_EQ(c.AmountOutField, QString::fromUtf8(k.out)) << k.header;
        EXPECT_EQ(c.BalanceField, QString::fromUtf8(k.balance)) << k.header;
    }

    TParsedTransactionList german;
    ImportLines(ImportFixture(QStringLiteral("soll_haben.csv")), german, QStringLiteral("d/m/y"));
    EXPECT_EQ(Dates(german), (QStringList{"2024-02-29", "2024-03-01"}));
    EXPECT_EQ(Amounts(german), (QList<double>{-700.00, 2000.00}));

    // The Japanese header words also find the table after the title lines.
    TParsedTransactionList japanese;
    const TImported r = ImportLines(ImportFixture(QStringLiteral("japanese_preamble.txt")), japanese);
    EXPECT_EQ(r.config.StartLine, 4);
    EXPECT_TRUE(r.config.CHasHeader);
    EXPECT_EQ(Dates(japanese), (QStringList{"2024-03-01", "2024-03-04"}));
    EXPECT_EQ(Amounts(japanese), (QList<double>{250000.00, -20000.00}));
}

TEST_F(Detection, RunningBalanceIsNoAmountColumn)
{
    // Without a header the balance column (before or after the row's amount) stands left of
    // the amount: it is passed over, the amount column is found.
    TParsedTransactionList list;
    const TImported r = ImportLines(ImportFixture(QStringLiteral("running_balance.csv")), list, QStringLiteral("d/m/y"));
    EXPECT_EQ(r.config.AmountField, QStringLiteral("Field4"));
    EXPECT_EQ(Amounts(list), (QList<double>{-20.00, 100.00, -30.50}));

    struct {
        QStringList lines;
        const char *amount;
    } const cases[] = {
        {{"01-03-2024,NL00BANK01,500.00,-20.00,Shop", "02-03-2024,NL00BANK01,480.00,100.00,Salary"}, "Field4"},
        {{"15-03-2024,480.00,-20.00,Shop", "16-03-2024,580.00,100.00,Salary"}, "Field3"},
        // A column whose change matches nothing, or that never changes, is an amount.
        {{"15-03-2024,480.00,-20.00,Shop", "16-03-2024,590.00,100.00,Salary"}, "Field2"},
        {{"15-03-2024,10.00,-10.00,Shop", "16-03-2024,10.00,0.00,Salary"}, "Field2"},
        {{"15-03-2024,480.00,-20.00,Shop"}, "Field2"},
    };
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CHasHeader = false;
        c.CFieldSeparator = u',';
        GuessColumnsByContent(k.lines, c);
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amount)) << k.lines.first().toStdString();
    }
}

TEST_F(Detection, EmptyNamedFlagColumnGivesWayToContent)
{
    // "Type" is the flag column by name but empty in every row: the column holding the
    // flags is found by its content.
    TParsedTransactionList list;
    TImported r = ImportText(QStringLiteral("Date,Type,Amount,Indicator\n03/01/2024,,12.50,DR\n03/02/2024,,100.00,CR\n"), list);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Indicator"));
    EXPECT_EQ(Amounts(list), (QList<double>{-12.50, 100.00}));
    // When no column holds flags, the named one comes back.
    TParsedTransactionList other;
    r = ImportText(QStringLiteral("Date,Type,Amount\n03/01/2024,,-12.50\n"), other);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Type"));
    // "C" is a flag: the named column holding C and D keeps its role.
    TParsedTransactionList flags;
    r = ImportText(QStringLiteral("Date,Type,Amount\n03/01/2024,D,12.50\n03/02/2024,C,100.00\n"), flags);
    EXPECT_EQ(r.config.ColumnTypeField, QStringLiteral("Type"));
    EXPECT_EQ(Amounts(flags), (QList<double>{-12.50, 100.00}));
}

TEST_F(Detection, AmountInTheAccountCurrencyWins)
{
    struct {
        const char *header;
        const char *row;
        const char *amount;
    } const cases[] = {
        {"Date;Amount;Currency;Amount in account currency", "03/01/2024;-10.00;USD;-9.20", "Amount in account currency"},
        {"Date;Сумма в валюте операции;Сумма в валюте счета", "03/01/2024;-10,00;-900,00", "Сумма в валюте счета"},
        {"Date;Account amount;Amount (EUR)", "03/01/2024;-9.20;-10.00", "Account amount"},
        // The chosen column names the account already, or the other holds no amount.
        {"Date;Amount in account currency;Account amount", "03/01/2024;-9.20;-10.00", "Amount in account currency"},
        {"Date;Amount;Amount in account currency", "03/01/2024;-10.00;n/a", "Amount"},
    };
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = u';';
        GuessColumnsByNames({QString::fromUtf8(k.header), QString::fromUtf8(k.row)}, c);
        EXPECT_EQ(c.AmountField, QString::fromUtf8(k.amount)) << k.header;
    }
}

TEST_F(Detection, FlagColumnAfterADroppedNamedOne)
{
    // "Type" is the flag column by name but holds no flags; the bracketed "(D/C)" holding
    // D and C becomes the flag column by content. The dropped column never comes back.
    struct {
        QStringList lines;
        const char *flag;
        QList<double> amounts;
    } const cases[] = {
        {{"Date;Type;(D/C);Amount", "04.07.2022;TT;D;2.95"}, "(D/C)", {-2.95}},
        {{"Date;Type;(D/C);Amount", "04.07.2022;TT;D;2.95", "05.07.2022;MK;C;10.00"}, "(D/C)", {-2.95, 10.00}},
        {{"Date;Type;Amount;Details", "04.07.2022;POS;-3.00;Coffee", "05.07.2022;DR;-2.00;Tea"}, "", {-3.00, -2.00}},
    };
    for (const auto &k : cases) {
        ResetImportState();
        TParsedTransactionList list;
        const TImported r = ImportLines(k.lines, list, QStringLiteral("d/m/y"));
        EXPECT_EQ(r.config.ColumnTypeField, QString::fromUtf8(k.flag)) << k.lines.join(u'|').toStdString();
        EXPECT_EQ(Amounts(list), k.amounts) << k.lines.join(u'|').toStdString();
    }
}

TEST_F(Detection, WordsOfSwedishHungarianLithuanianAndOtherStatements)
{
    struct {
        const char *header;
        QString TCSVConfig::*field;
        const char *column;
    } const cases[] = {
        {"取引日;摘要;出金;入金;残高", &TCSVConfig::AmountOutField, "出金"},
        {"取引日;摘要;出金;入金;残高", &TCSVConfig::AmountInField, "入金"},
        // 入出金 keeps the amount role in the leading pass, though it holds 出金.
        {"日付;摘要;入出金額;残高", &TCSVConfig::AmountField, "入出金額"},
        {"Dátum;Összeg;Közlemény", &TCSVConfig::AmountField, "Összeg"},
        {"Bokföringsdag;Specifikation;Belopp", &TCSVConfig::DateField, "Bokföringsdag"},
        {"Bokningsdag;Valutadag;Belopp", &TCSVConfig::DateField, "Bokningsdag"},
        {"Data;Paaiškinimai;Gavėjas;Amount", &TCSVConfig::MemoField, "Paaiškinimai"},
        {"Data;Paaiškinimai;Gavėjas;Amount", &TCSVConfig::NameField, "Gavėjas"},
        {"Datum;Empfänger;Betrag", &TCSVConfig::NameField, "Empfänger"},
        {"Datum;Begünstigter;Betrag", &TCSVConfig::NameField, "Begünstigter"},
        {"Datum;Auftraggeber;Betrag", &TCSVConfig::NameField, "Auftraggeber"},
        {"Date;Beneficiary;Amount", &TCSVConfig::NameField, "Beneficiary"},
        {"Date;Counterparty;Amount", &TCSVConfig::NameField, "Counterparty"},
        {"Datum;Tegenrekeninghouder;Bedrag", &TCSVConfig::NameField, "Tegenrekeninghouder"},
        {"Datum;Tegenpartij;Bedrag", &TCSVConfig::NameField, "Tegenpartij"},
        {"Datum;Název protiúčtu;Částka", &TCSVConfig::NameField, "Název protiúčtu"},
        {"Date;Partner;Amount", &TCSVConfig::NameField, "Partner"},
        {"Datum;Mottagare;Belopp", &TCSVConfig::NameField, "Mottagare"},
    };
    for (const auto &k : cases) {
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = u';';
        GuessColumnsByNames({QString::fromUtf8(k.header)}, c);
        EXPECT_EQ(c.*(k.field), QString::fromUtf8(k.column)) << k.header;
    }

    // The same words find the table after an account line.
    EXPECT_EQ(DetectBody({"Kontonummer;FI1234567890123456", "Bokningsdag;Valutadag;Mottagare/Betalare;Meddelande",
                          "08.04.2019;07.04.2019;JOHN DOE;Misc"},
                         u';'),
              1);
    EXPECT_EQ(DetectBody({"口座番号;1234567", "日付;入金;出金", "2024/03/01;1000;"}, u';'), 1);

    // A memo that is a Lithuanian opening or closing balance or turnover marks no transaction.
    TParsedTransactionList list;
    ImportText(QStringLiteral("Data;Paaiškinimai;Amount\n2024-03-01;Likutis pradžiai;100.00\n2024-03-02;Shop;-5.00\n"
                              "2024-03-31;Apyvarta;5.00\n2024-03-31;Likutis pabaigai;95.00\n"),
               list, QStringLiteral("y/m/d"));
    EXPECT_EQ(Amounts(list), (QList<double>{-5.00}));
}

// A role taken by name passes over a column whose cells cannot hold it; the next matching
// name gets it, or none does.
TEST_F(Detection, RolesPassOverColumnsThatCannotHoldThem)
{
    struct {
        const char *what;
        QStringList lines;
        QString TCSVConfig::*field;
        const char *column;
    } const cases[] = {
        // Payee: empty, bank identifiers, codes, amounts and dates are no names.
        {"empty payee", {"Date;Merchant;Payee Name;Amount", "03/01/2024;;Shop;-1.00", "03/02/2024;;Cafe;-2.00"},
         &TCSVConfig::NameField, "Payee Name"},
        {"account numbers", {"Date;Beneficiary's account;Beneficiary's name;Amount",
                             "03/01/2024;EE38 2200 2210 2014 5685;Shop;-1.00", "03/02/2024;;Cafe;-2.00"},
         &TCSVConfig::NameField, "Beneficiary's name"},
        {"ID codes", {"Date;Payee ID;Payee Name;Amount", "03/01/2024;C1234567;Shop;-1.00",
                      "03/02/2024;AB01;Cafe;-2.00"},
         &TCSVConfig::NameField, "Payee Name"},
        {"amounts and dates", {"Date;Payee;Amount", "03/01/2024;12.50;-1.00", "03/02/2024;03/02/2024;-2.00"},
         &TCSVConfig::NameField, ""},
        {"names", {"Date;Payee;Amount", "03/01/2024;7-Eleven;-1.00", "03/02/2024;SEB;-2.00"},
         &TCSVConfig::NameField, "Payee"},
        // The account holder's name on every row yields to a payee-named column that varies;
        // with one row nothing tells them apart.
        {"holder", {"Date;Name;Counterparty;Amount", "03/01/2024;JANE DOE;Shop;-1.00", "03/02/2024;JANE DOE;Cafe;-2.00"},
         &TCSVConfig::NameField, "Counterparty"},
        {"holder, one row", {"Date;Name;Counterparty;Amount", "03/01/2024;JANE DOE;Shop;-1.00"},
         &TCSVConfig::NameField, "Name"},
        // Memo: empty, or amounts and dates only; of two memo-named columns of a pass the one
        // filled on more rows.
        {"empty memo", {"Date;Memo;Amount;Text", "03/01/2024;;-1.00;Shop"}, &TCSVConfig::MemoField, "Text"},
        {"amounts as memo", {"Date;Details;Amount;Text", "03/01/2024;-1.00;-1.00;Shop"}, &TCSVConfig::MemoField,
         "Text"},
        {"fuller memo", {"Date;Memo;Description;Amount", "03/01/2024;x;Shop;-1.00", "03/02/2024;;Cafe;-2.00"},
         &TCSVConfig::MemoField, "Description"},
        {"memo tie", {"Date;Memo;Description;Amount", "03/01/2024;x;Shop;-1.00"}, &TCSVConfig::MemoField, "Memo"},
        // Category, tag, check number and reference: no BICs, IBANs, amounts or dates.
        {"BIC as category", {"Buchungstag;Kontonummer/IBAN;BIC (SWIFT-Code);Betrag",
                             "03.04.18;DE12341234123412341234;ABCDABCD;-22,59", "03.04.18;DE12 3412 3412 3412 3412 34;COBADEFFXXX;-62,59"},
         &TCSVConfig::CategoryField, ""},
        {"category after a BIC", {"Date;BIC (SWIFT-Code);Booking code;Amount", "03/01/2024;DEUTDEFF;POS;-1.00"},
         &TCSVConfig::CategoryField, "Booking code"},
        {"real category", {"Date;Category;Amount", "03/01/2024;Groceries;-1.00"}, &TCSVConfig::CategoryField,
         "Category"},
        {"dates as tag", {"Datum;Wertstellungstag;Betrag", "01.03.2024;02.03.2024;-1,00"}, &TCSVConfig::TagField, ""},
        {"IBAN as check number", {"Date;Number;Amount", "03/01/2024;DE89 3704 0044 0532 0130 00;-1.00"},
         &TCSVConfig::CheckField, ""},
        {"check numbers", {"Date;Number;Amount", "03/01/2024;1043;-1.00", "03/02/2024;00012345678;-2.00"},
         &TCSVConfig::CheckField, "Number"},
        {"BIC as reference", {"Date;Reference;Amount", "03/01/2024;NDEAFIHH;-1.00"}, &TCSVConfig::ReferenceField, ""},
        {"references", {"Date;Reference;Amount", "03/01/2024;RF18 5390 0754 7034;-1.00", "03/02/2024;RO3172316734;-2.00"},
         &TCSVConfig::ReferenceField, "Reference"},
        // Without a data row nothing is passed over.
        {"no rows", {"Date;Merchant;Payee Name;Amount"}, &TCSVConfig::NameField, "Merchant"},
    };
    for (const auto &k : cases) {
        ResetImportState();
        TCSVConfig c = GetNewCSVConfig();
        c.CFieldSeparator = u';';
        GuessColumnsByNames(k.lines, c);
        EXPECT_EQ(c.*(k.field), QString::fromUtf8(k.column)) << k.what;
    }
}

TEST_F(Detection, PayerAndRecipientColumns)
{
    struct {
        const char *text;
        const char *name, *payer;
        QStringList payees;
    } const cases[] = {
        // Money in takes its payee from the payer column, every other row from the recipient.
        {"Date,Amount,Payer Name,Payee Name\n03/01/2024,125.00,Friend,\n03/02/2024,-11.35,,TransferWise\n"
         "03/03/2024,0.00,Bank,Shop\n",
         "Payee Name", "Payer Name", {"Friend", "TransferWise", "Shop"}},
        {"Datum;Betrag;Zahlungspflichtiger;Empfänger\n01.03.2024;100,00;Arbeitgeber AG;Jane Doe\n"
         "02.03.2024;-5,00;Jane Doe;Bäckerei\n",
         "Empfänger", "Zahlungspflichtiger", {"Arbeitgeber AG", "Bäckerei"}},
        // One name with both kinds of word is one counterparty column.
        {"Datum;Betrag;Auftraggeber/Empfänger\n01.03.2024;100,00;Arbeitgeber AG\n02.03.2024;-5,00;Bäckerei\n",
         "Auftraggeber/Empfänger", "", {"Arbeitgeber AG", "Bäckerei"}},
        // A payer column holding one same value (the holder) is no counterparty column.
        {"Datum;Betrag;Auftraggeber;Empfänger\n01.03.2024;100,00;Jane Doe;Arbeitgeber AG\n"
         "02.03.2024;-5,00;Jane Doe;Bäckerei\n",
         "Empfänger", "", {"Arbeitgeber AG", "Bäckerei"}},
    };
    for (const auto &k : cases) {
        ResetImportState();
        TParsedTransactionList list;
        const QString text = QString::fromUtf8(k.text);
        const TImported r = ImportText(text, list, QString::fromLatin1(text.contains(u';') ? "d/m/y" : "m/d/y"));
        EXPECT_EQ(r.config.NameField, QString::fromUtf8(k.name)) << k.text;
        EXPECT_EQ(r.config.PayerField, QString::fromUtf8(k.payer)) << k.text;
        QStringList payees;
        for (TParsedTransaction *t : list)
            payees << t->RawName();
        EXPECT_EQ(payees, k.payees) << k.text;
        QStringList used;
        GetConfigStrings(r.config, used);
        EXPECT_EQ(used.contains(QString::fromUtf8(k.payer)), *k.payer != 0) << k.text;
    }
}
