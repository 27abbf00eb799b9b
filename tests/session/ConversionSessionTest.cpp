// The conversion session on its own, as moxwell-convert drives it: the order of a load's
// steps for text files and workbooks, and the account rows of a run that keeps no values.
// The window's tests cover the rest of the road through the session.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "session/ConversionSession.h"
#include "support/TestEnv.h"

namespace {

class ConversionSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConversionStartup();
        session = std::make_unique<TConversionSession>();
    }
    void TearDown() override
    {
        session.reset();  // the transactions go before the accounts
        ConversionShutdown();
    }
    TLoadResult Load(const QString &name, TLoadSteps steps = TLoadSteps())
    {
        const QString path = moxtest::DataPath(QStringLiteral("app/") + name);
        return session->LoadStatement(path, TConversionSession::StatementKind(path), TInputOptions(), steps);
    }

    std::unique_ptr<TConversionSession> session;
};

} // namespace

TEST_F(ConversionSessionTest, TextFilesScanWithTheRowCallbackAndAWorkbookStartsTheListAfresh)
{
    QStringList events;
    session->SetListEmptyingHandler([&] { events << QStringLiteral("emptying"); });
    TLoadSteps steps;
    steps.LinesPrepared = [&](const QStringList &lines) { events << QStringLiteral("lines ") + lines.value(0); };
    steps.Row = [](quint32, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                   const QString &) { return true; };
    steps.Scan = [&](const TCSVRowCallback &row, const QString &label) {
        events << (row ? QStringLiteral("scan with rows ") : QStringLiteral("scan ")) + label;
        return session->ScanLoadedLines(row, label);
    };
    steps.Loaded = [&] { events << QStringLiteral("loaded %1").arg(session->Transactions().Count()); };

    session->ClearTransactions();
    for (const QString &name : {QStringLiteral("bank.csv"), QStringLiteral("sheet.xlsx"), QStringLiteral("second.csv")}) {
        const TLoadResult result = Load(name, steps);
        EXPECT_GT(result.Added, 0) << name.toStdString();
        EXPECT_TRUE(result.Message.isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(events, (QStringList{
                          QStringLiteral("emptying"),
                          QStringLiteral("lines Date,Description,Amount"),
                          QStringLiteral("scan with rows bank.csv"),
                          QStringLiteral("loaded 2"),
                          QStringLiteral("lines Date,Description,Amount"),
                          QStringLiteral("emptying"),
                          QStringLiteral("scan sheet.xlsx"),
                          QStringLiteral("loaded 2"),
                          QStringLiteral("lines Date,Payee,Amount"),
                          QStringLiteral("scan with rows second.csv"),
                          QStringLiteral("loaded 3"),
                      }));
    EXPECT_EQ(session->CSVHeader().value(0), QStringLiteral("Do not use"));

    // A file that cannot be read, or a broken workbook, gives the load message and adds
    // nothing; the broken workbook fails before it empties the list.
    events.clear();
    for (const QString &name : {QStringLiteral("missing.csv"), QStringLiteral("broken.xlsx")}) {
        const TLoadResult result = Load(name, steps);
        EXPECT_EQ(result.Added, 0) << name.toStdString();
        EXPECT_TRUE(result.Message.startsWith(QStringLiteral("Cannot open the file."))) << name.toStdString();
    }
    EXPECT_TRUE(events.isEmpty()) << events.join(u'|').toStdString();
    EXPECT_EQ(session->Transactions().Count(), 3);
}

TEST_F(ConversionSessionTest, AccountRowsOfARunThatKeepsNoValues)
{
    ASSERT_EQ(Load(QStringLiteral("accounts.csv")).Added, 3);
    const std::vector<TAccountRow> rows = session->UpdateAccountMapping(TAccountRowDefaults());
    ASSERT_EQ(rows.size(), 2u);  // Visa and VISA are one account
    EXPECT_EQ(rows[0].Label, QStringLiteral("Visa"));
    EXPECT_EQ(rows[1].Label, QStringLiteral("Checking"));
    // A card account is "CCard" whatever is kept; any other type takes "Bank" when nothing is.
    const QString types[] = {QStringLiteral("CCard"), QStringLiteral("Bank")};
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(rows[n].Number, n);
        EXPECT_EQ(TConversionChoices::AccountTypes().value(rows[n].TypeIndex), types[n]);
        EXPECT_EQ(rows[n].Account->TargetAccountRawType(), types[n]);
        EXPECT_EQ(rows[n].Name, rows[n].Label);
    }
    // Rows are added once per account.
    EXPECT_FALSE(session->AddAccountMapping(rows[0].Account, TAccountRowDefaults()).has_value());

    // A statement without account names: its one account takes the first run's name.
    session->ClearTransactions();
    ASSERT_EQ(Load(QStringLiteral("bank.csv")).Added, 2);
    const std::vector<TAccountRow> bank = session->UpdateAccountMapping(TAccountRowDefaults());
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0].Name, QStringLiteral("Checking"));
    EXPECT_EQ(bank[0].Account->TargetAccountName(), QStringLiteral("Checking"));
}
