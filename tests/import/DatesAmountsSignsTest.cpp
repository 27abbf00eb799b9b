// Dates, amounts and signs as real statements write them: one table of short statements,
// each with the dates and amounts it must give and the rows left out for want of a date.
#include "ImportTestSupport.h"

using namespace moxtest;

namespace {

class DatesAmountsSigns : public ImportTest {};

struct TStatementCase {
    const char *what;
    const char16_t *text;
    const char *dateOrder;
    QStringList dates;
    QList<double> amounts;
    int undated;
};

} // namespace

TEST_F(DatesAmountsSigns, StatementsReadAsWritten)
{
    const TStatementCase cases[] = {
        // The separator guess splits this line under "," as one field that looks like a date
        // with a minus sign; dotted dates must stay readable.
        {"date and time, then a negative amount", u"When;Text;Amount\n27.09.2024 10:00;Shop;-12.50\n", "m/d/y",
         {"2024-09-27"}, {-12.50}, 0},
        // A year-first order (a year-first locale's default) reads a two-digit year first.
        {"two-digit year first", u"Datum;Text;Belopp\n16-03-07;Shop;-5,00\n16-03-09;Cafe;-2,00\n", "y/m/d",
         {"2016-03-07", "2016-03-09"}, {-5.00, -2.00}, 0},
        {"year first with colons", u"Date,Payee,Amount\n2012:03:01,Shop,-5.00\n2012:03:25 14:05:09,Cafe,-2.50\n",
         "m/d/y", {"2012-03-01", "2012-03-25"}, {-5.00, -2.50}, 0},
        // No date is made up: a pending row, an empty date cell and a total row without a
        // date are left out; the first two are counted.
        {"rows without a readable date",
         u"Date,Payee,Amount\n01/02/2024,Shop,-5.00\nPending,Cafe,-2.50\n,Bakery,-1.00\n01/03/2024,Salary,100.00\n",
         "m/d/y", {"2024-01-02", "2024-01-03"}, {-5.00, 100.00}, 2},
        // A row-type code column ("20") left of the amount is no amount column.
        {"two-character code column",
         u"AB01;20;14.10.2023;Shop;7.50;EUR;D\nAB01;20;15.10.2023;Cafe;3.20;EUR;D\nAB01;20;16.10.2023;Pay;100.00;EUR;C\n",
         "d/m/y", {"2023-10-14", "2023-10-15", "2023-10-16"}, {-7.50, -3.20, 100.00}, 0},
        // Whole amounts in every column: a two-character amount still counts.
        {"whole amounts", u"01/02/2024,Coffee,20\n01/03/2024,Salary,1500\n", "m/d/y", {"2024-01-02", "2024-01-03"},
         {20.00, 1500.00}, 0},
        {"Dr and Cr in one column",
         u"Date,Description,Amount\n01/02/2024,Coffee,0.80Dr\n01/03/2024,Payment,15.00Cr\n01/04/2024,Fee,2.00 DR\n",
         "m/d/y", {"2024-01-02", "2024-01-03", "2024-01-04"}, {-0.80, 15.00, -2.00}, 0},
        // Quotes that the split drops may stand inside a mark.
        {"Dr and Cr with quotes inside",
         u"Date,Description,Amount\n01/02/2024,Coffee,0.80d\"r\"\n01/03/2024,Payment,15.00C\"\"r\n",
         "m/d/y", {"2024-01-02", "2024-01-03"}, {-0.80, 15.00}, 0},
        // A column with Cr alone keeps the card reading.
        {"Cr alone", u"Date,Description,Amount\n01/02/2024,Coffee,0.80\n01/03/2024,Payment,15.00Cr\n", "m/d/y",
         {"2024-01-02", "2024-01-03"}, {0.80, -15.00}, 0},
        // A row that left out its empty text cell: the amount lines up under its column.
        {"short row",
         u"Date;Payee;Type;Text;Amount;Currency\n03.02.2025;Insurance;Monthly;45.10;EUR\n"
         u"04.02.2025;Shop;Card;Food;-12.00;EUR\n",
         "d/m/y", {"2025-02-03", "2025-02-04"}, {45.10, -12.00}, 0},
        // A stray quote after a field's text: the row is split the common CSV way.
        {"stray quote",
         u"\"Date\";\"Name\";\"Payee\";\"Amount\"\n\"05.03.25\";\"Muster, Anna\";Bakery\";\"-45\"\n"
         u"\"06.03.25\";\"Muster, Anna\";\"Shop\";\"-3,50\"\n",
         "d/m/y", {"2025-03-05", "2025-03-06"}, {-45.00, -3.50}, 0},
        {"total row", u"Date,Description,Amount\n01/02/2024,Coffee,-3.50\n01/03/2024,Tea,-1.50\n01/03/2024,Total,-5.00\n",
         "m/d/y", {"2024-01-02", "2024-01-03"}, {-3.50, -1.50}, 0},
    };
    for (const TStatementCase &c : cases) {
        ResetImportState();
        TParsedTransactionList list;
        TImported r;
        r.lines = rtl::SplitLines(QString::fromUtf16(c.text));
        const QChar separator = GuessSeparator(r.lines, rtl::FormatSettings().ListSeparator);
        NormalizeLines(r.lines, separator);
        TrimStrings(r.lines);
        r.config = DetectCSVConfig(r.lines, QLatin1String(c.dateOrder));
        int undated = -1;
        r.count = ScanCSV(r.lines, r.config, &r.header, &list, {}, {}, QStringLiteral("statement.csv"), &undated);
        EXPECT_EQ(Dates(list), c.dates) << c.what;
        EXPECT_EQ(Amounts(list), c.amounts) << c.what;
        EXPECT_EQ(r.count, list.Count()) << c.what;
        EXPECT_EQ(undated, c.undated) << c.what;
        for (int k = 0; k < list.Count(); ++k)
            EXPECT_EQ(list[k]->Row(), k + 1) << c.what;
    }
}
