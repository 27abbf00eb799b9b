// The QIF file saved as it is made: for every code page and target its bytes are the encoded
// text of the whole file, however many pieces the body is written in, and a save that fails
// part of the way leaves the old file.

#include <QDir>
#include <QFile>

#include <memory>

#include "SessionFixture.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"

using moxtest::SessionTest;

namespace {

class QIFSaveTest : public SessionTest {
protected:
    void TearDown() override
    {
        statement.Clear();  // the transactions go before their accounts
        SessionTest::TearDown();
    }
    // Two accounts in turns (so that targets with account blocks write several sections and
    // the AutoSwitch list), securities with tickers, non-ASCII texts and a control character,
    // amounts near a middle, dates out of order: about 100 KB of records, several pieces.
    void MakeStatement()
    {
        auto *checking = new TParsedAccount(QStringLiteral("checking.csv"));
        checking->SetAccountName(QStringLiteral("Checking"));
        checking->SetAccountRawType(QStringLiteral("Bank"));
        auto *broker = new TParsedAccount(QStringLiteral("broker.csv"));
        broker->SetAccountName(QStringLiteral("Broker \u00C9"));
        broker->SetAccountRawType(QStringLiteral("Invst"));
        broker->SetAccountType(TParsedAccount::GetAccountType(QStringLiteral("Invst")));
        for (int i = 0; i < 2000; ++i) {
            auto *T = new TParsedTransaction(i % 3 ? checking : broker);
            T->SetDate(rtl::EncodeDate(2024, 1, 1) + (i * 7) % 40);
            T->SetAmount((i * 37 % 10000 - 5000) / 100.0 + (i % 11 == 0 ? 0.005 : 0));
            T->SetMappedPayee(i % 5 ? QStringLiteral("SHOP %1").arg(i) : QStringLiteral("Caf\u00E9 \u0141\u00F3d\u017A"));
            T->SetMemo(QStringLiteral("memo\u0001%1").arg(i % 17));
            T->SetRawCategory(QStringLiteral("Cat%1").arg(i % 13));
            if (i % 3 == 0 && i % 2 == 0) {
                T->SetSecurityName(QStringLiteral("ACME %1").arg(i % 4));
                T->SetTicker(QStringLiteral("AC%1").arg(i % 4));
                T->SetInvestmentAction(QStringLiteral("Buy"));
                T->SetQuantity(i / 7.0);
                T->SetPrice(12.3456785);
            }
            statement.Add(T);
        }
    }
    QString SavePath() const { return dir.filePath(QStringLiteral("saved.QIF")); }
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TParsedTransactionList statement;
};

TEST_F(QIFSaveTest, SavedBytesAreTheEncodedTextOfTheFile)
{
    MakeStatement();
    for (const int codePage : {1252, int(rtl::CP_UTF8), int(rtl::CP_UTF16LE), 1250}) {
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = codePage;
        rtl::ScopedFormatSettings scoped(settings);
        // Account blocks for several accounts, for investment accounts only, for none; the
        // targets' own date forms and the user's.
        for (const int target : {0, 1, 2, 5, 7, 14}) {
            TQIFOptions options;
            options.Target = target;
            options.DateFormat = QStringLiteral("DD.MM.YYYY");
            TParsedTransactionRefList list = statement.ToRefList();
            ASSERT_TRUE(session->SaveQIFFile(SavePath(), list, options).Saved) << codePage << " " << target;
            // The settings and the order the save left are those of the text.
            const QByteArray expected = rtl::EncodeText(TConversionSession::BuildQIFText(list, quint8(target)), codePage);
            EXPECT_GT(expected.size(), 100'000);
            EXPECT_TRUE(ReadAll(SavePath()) == expected) << codePage << " target " << target;
        }
    }
}

TEST_F(QIFSaveTest, FailedSaveKeepsTheOldFile)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this machine";
    MakeStatement();
    const QByteArray old = "!Type:Bank\n^\n";
    {
        QFile f(SavePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    rtl::SimulateFullDiskForTesting(true);
    TParsedTransactionRefList list = statement.ToRefList();
    const TSaveResult result = session->SaveQIFFile(SavePath(), list, TQIFOptions());
    rtl::SimulateFullDiskForTesting(false);
    EXPECT_FALSE(result.Saved);
    EXPECT_FALSE(result.Reason.isEmpty());
    EXPECT_EQ(ReadAll(SavePath()), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.QIF")});
}

} // namespace
