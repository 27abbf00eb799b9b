// One date column is read in one order: a date that can be read only in another order than
// the layout's shows the statement's order, whatever its year, and every date of the
// statement is then read in it.
#include "ImportTestSupport.h"

using namespace moxtest;

namespace {

class DateOrder : public ImportTest {};

struct DateOrderCase {
    const char *name;
    QStringList rawDates;
    const char *layoutOrder;
    QStringList expected;
    const char *preferredAfter;
};

QString Statement(const QStringList &rawDates)
{
    QString text = QStringLiteral("Date,Description,Amount\n");
    for (int i = 0; i < rawDates.size(); ++i)
        text += QStringLiteral("%1,Item %2,-%3.00\n").arg(rawDates[i]).arg(i + 1).arg(i + 1);
    return text;
}

} // namespace

TEST_F(DateOrder, OneColumnOneOrder)
{
    const DateOrderCase cases[] = {
        // Two-digit years older than five years prove nothing by themselves; "29.03.18" still
        // cannot be read month-first, so the whole statement is day-first.
        {"dotted old years under m/d/y", {"03.04.18", "29.03.18", "05.06.18"}, "m/d/y",
         {"2018-04-03", "2018-03-29", "2018-06-05"}, "d/m/y"},
        {"slashed old years under m/d/y", {"03/04/15", "05/06/15", "13/06/15"}, "m/d/y",
         {"2015-04-03", "2015-06-05", "2015-06-13"}, "d/m/y"},
        // The other way round: a US statement under a day-first layout.
        {"US old years under d/m/y", {"01/15/18", "03/04/18", "12/20/18"}, "d/m/y",
         {"2018-01-15", "2018-03-04", "2018-12-20"}, "m/d/y"},
        {"US dates under m/d/y", {"01/15/18", "02/20/18", "12/31/18"}, "m/d/y",
         {"2018-01-15", "2018-02-20", "2018-12-31"}, "m/d/y"},
        // Nothing needs another order: the chosen order stays, also for the process.
        {"ambiguous dates under m/d/y", {"03.04.18", "05.06.18"}, "m/d/y", {"2018-03-04", "2018-05-06"}, "m/d/y"},
        {"ambiguous dates under d/m/y", {"03.04.18", "05.06.18"}, "d/m/y", {"2018-04-03", "2018-06-05"}, "m/d/y"},
        // A cell that is no date in any order proves nothing, and its row is left out.
        {"unreadable cell under m/d/y", {"03.04.18", "13.13.18", "05.06.18"}, "m/d/y",
         {"2018-03-04", "2018-05-06"}, "m/d/y"},
    };
    for (const DateOrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        ResetImportState();
        TParsedTransactionList list;
        const TImported r = ImportText(Statement(c.rawDates), list, QLatin1String(c.layoutOrder));
        ASSERT_EQ(r.config.DateField, QStringLiteral("Date"));
        EXPECT_EQ(Dates(list), c.expected);
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), QLatin1String(c.preferredAfter));
    }
}

TEST_F(DateOrder, ProofStaysWithItsStatement)
{
    // A proof made in one file does not reorder the dates of a file loaded before it.
    TParsedTransactionList list;
    ImportText(Statement({"03/04/18", "05/06/18"}), list);
    ASSERT_EQ(Dates(list), (QStringList{"2018-03-04", "2018-05-06"}));
    ImportText(Statement({"03/04/18", "29/03/18"}), list);
    EXPECT_EQ(Dates(list), (QStringList{"2018-03-04", "2018-05-06", "2018-04-03", "2018-03-29"}));
}
