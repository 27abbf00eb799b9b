// Every output, written from a statement whose payees and memos hold control characters and
// line separators, read back by our own readers: each record comes back whole, with its date,
// its amount and its texts, those characters turned into blanks.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "session/ConversionSession.h"
#include "support/TestEnv.h"

namespace {

// What a record keeps of a transaction in an output, as our reader gives it back.
enum class TKept { PayeeAndMemo, MemoOnly, PayeeAsMemo };

struct TOutputCase {
    const char *output;       // an item of TConversionChoices::OutputNames()
    const char *ofxEncoding;  // the OFX/QFX encoding item, or empty
    int ansiCodePage;         // the locale's code page while writing and reading (the QIF's)
    TKept kept;
};

// The statement: one control character or separator in each payee and memo (SOH, ESC, DEL,
// VT, FF, U+2028, U+2029, TAB, US, SO, BEL).
const QString kStatement = QStringLiteral("app/controls.csv");

class OutputsReadBackTest : public ::testing::Test {
protected:
    void SetUp() override { ConversionStartup(); }
    void TearDown() override { ConversionShutdown(); }
};

TEST_F(OutputsReadBackTest, ControlCharactersBecomeBlanksAndEveryRecordReadsBackWhole)
{
    const TOutputCase cases[] = {
        {"qif", "", 1252, TKept::PayeeAndMemo},
        // Under the Japanese code page a DEL was written as 0x1C, which no reader takes as text.
        {"qif", "", 932, TKept::PayeeAndMemo},
        {"ofx", "Western", 1252, TKept::PayeeAndMemo},
        {"ofx", "UTF8", 1252, TKept::PayeeAndMemo},
        {"qfx", "Japanese", 1252, TKept::PayeeAndMemo},
        {"csv-qb", "", 1252, TKept::MemoOnly},
        {"csv-mint", "", 1252, TKept::PayeeAsMemo},
        {"csv-xero", "", 1252, TKept::PayeeAndMemo},
        {"csv-posh", "", 1252, TKept::MemoOnly},
    };
    TInputOptions input;
    input.Encoding = QStringLiteral("UTF8");
    for (const TOutputCase &c : cases) {
        const std::string what = std::string(c.output) + " " + c.ofxEncoding + " " + std::to_string(c.ansiCodePage);
        rtl::TFormatSettings settings = rtl::TFormatSettings::EnglishUS();
        settings.AnsiCodePage = c.ansiCodePage;
        rtl::ScopedFormatSettings scoped(settings);

        auto source = std::make_unique<TConversionSession>();
        TLoadSteps steps;
        steps.Loaded = [&source] { source->UpdateAccountMapping(TAccountRowDefaults()); };
        const QString path = moxtest::DataPath(kStatement);
        ASSERT_EQ(source->LoadStatement(path, TConversionSession::StatementKind(path), input, steps).Added, 5) << what;
        // The statement reaches the writers with its characters.
        ASSERT_TRUE(source->Transactions()[0]->MappedPayee().contains(QChar(1))) << what;
        ASSERT_TRUE(source->Transactions()[2]->Memo().contains(QChar(0x2029))) << what;

        const int index = TConversionChoices::IndexOf(TConversionChoices::OutputNames(), QString::fromLatin1(c.output));
        ASSERT_GE(index, 0) << what;
        const TOutputChoice &choice = TConversionChoices::Outputs().at(size_t(index));
        TOutputOptions output;
        output.Kind = choice.Kind;
        output.CSVLayout = choice.Layout;
        output.OFXEncoding = QString::fromLatin1(c.ofxEncoding);
        QTemporaryDir dir;
        const QString written = TConversionSession::OutputFileName(dir.filePath("out"), output);
        TParsedTransactionRefList list = source->PrepareTransactionList();
        ASSERT_TRUE(source->SaveOutputFile(written, list, TQIFOptions(), output).Saved) << what;

        TConversionSession back;
        const TLoadResult read = TConversionSession::IsReaderStatement(written)
                                     ? back.ReadStatementFile(written, input, TLoadSteps())
                                     : back.LoadStatement(written, TConversionSession::StatementKind(written), input,
                                                          TLoadSteps());
        ASSERT_TRUE(read.Reason.isEmpty()) << what << ": " << read.Reason.toStdString();
        ASSERT_EQ(back.Transactions().Count(), source->Transactions().Count()) << what;
        for (const TParsedTransaction *T : source->Transactions()) {
            const TParsedTransaction *B = nullptr;
            for (const TParsedTransaction *candidate : back.Transactions())
                if (rtl::DateOf(candidate->Date()) == rtl::DateOf(T->Date()))
                    B = candidate;
            ASSERT_NE(B, nullptr) << what << ": no record of " << rtl::FormatDateTime("yyyy-mm-dd", T->Date()).toStdString();
            EXPECT_DOUBLE_EQ(B->Amount(), T->Amount()) << what;
            const QString payee = rtl::BlankControls(T->MappedPayee());
            const QString memo = rtl::BlankControls(T->Memo());
            EXPECT_NE(payee, T->MappedPayee()) << what;
            EXPECT_NE(memo, T->Memo()) << what;
            switch (c.kept) {
            case TKept::PayeeAndMemo:
                EXPECT_EQ(B->Payee(), payee) << what;
                EXPECT_EQ(B->Memo(), memo) << what;
                break;
            case TKept::MemoOnly:
                EXPECT_EQ(B->Memo(), memo) << what;
                break;
            case TKept::PayeeAsMemo:
                EXPECT_EQ(B->Memo(), payee) << what;
                break;
            }
        }
        source.reset();  // the transactions go before the accounts
    }
}

} // namespace
