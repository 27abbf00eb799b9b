// QIF files as the conversion writes them, for every target, read back: by our own QIF
// statement reader (what a target keeps comes back) and by Perl's Finance::QIF (installed by
// scripts/install-deps.sh; a missing one fails).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "formats/StatementFiles.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "session/ConversionSession.h"

using namespace stmttest;

namespace {

const char *kFinanceQifScript = R"(use strict;
use warnings;
use Finance::QIF;
my $qif = Finance::QIF->new(file => $ARGV[0], autodetect => 1);
while (1) {
    # A record of a header it does not know comes back empty: go on to the end of the file.
    my $r = $qif->next;
    if (!$r) {
        last if $qif->_filehandle->eof;
        next;
    }
    my $h = $r->{header} // '';
    next unless $h =~ /^Type:(Bank|CCard|Invst|Cash|Oth A|Oth L)$/;
    my $splits = $r->{splits} ? scalar(@{$r->{splits}}) : 0;
    print join("\t", $h, $r->{date} // '', $r->{transaction} // '', $r->{payee} // $r->{text} // '',
               $r->{memo} // '', $r->{category} // $r->{account} // '', $splits), "\n";
}
)";

class QIFRoundTripTest : public SampleStatementTest {
protected:
    // The QIF file's text as "Convert" writes it for the target: the target's date format
    // (else the user's), categories limited, the list sorted by account.
    static QString ConvertedQIF(TParsedTransactionList &list, quint8 target, const QString &userDateFormat)
    {
        const QString imposed = TQIFParser::OutputDateFormatForTarget(target);
        TQIFParser::SetDateFormat(imposed.isEmpty() ? userDateFormat : imposed);
        TQIFParser::SetLimitCategory(true);
        list.Sort(ParsedTransactionByAccount());
        return TConversionSession::BuildQIFText(list.ToRefList(), target);
    }
};

// The values a target keeps of a transaction, compared with what our reader gives back.
void ExpectSameRecord(const TParsedTransaction &source, const TParsedTransaction &read, quint8 target,
                      const std::string &what)
{
    const bool investment = !source.SecurityName().isEmpty();
    const bool traded = investment && source.Quantity() != 0;
    const bool buy = TQIFParser::GetInvestmentAction(source.InvestmentAction()) == "BUY";
    EXPECT_EQ(rtl::DateOf(read.Date()), rtl::DateOf(source.Date())) << what;
    EXPECT_DOUBLE_EQ(read.Amount(), traded && buy ? std::fabs(source.Amount()) : source.Amount()) << what;
    EXPECT_EQ(read.Payee(), source.MappedPayee()) << what;
    EXPECT_EQ(read.Memo(), source.Memo()) << what;
    const QString category = rtl::UpperCaseAscii(source.RawCategory()) == "TRANSFER" ? "Savings"
                                                                                       : source.RawJustCategory();
    EXPECT_EQ(read.RawCategory(), category) << what;
    const bool cleared = target != qiftest::NetSuite && target != qiftest::MYOB && target != qiftest::AccountEdge
                         && target != qiftest::MSMoneyNonUS;
    EXPECT_EQ(read.Cleared(), cleared ? "*" : "") << what;
    if (!investment) {
        EXPECT_EQ(read.CheckNum(), source.CheckNum()) << what;
    } else {
        EXPECT_EQ(read.SecurityName(), source.SecurityName()) << what;
        EXPECT_DOUBLE_EQ(read.Quantity(), source.Quantity()) << what;
        EXPECT_DOUBLE_EQ(read.Price(), source.Price()) << what;
        EXPECT_DOUBLE_EQ(read.Commission(), source.Commission()) << what;
        // The action is read as one where the investment account has an account block of its
        // own; without blocks every section continues the first account, a bank account.
        const bool keepsAccounts = target <= qiftest::Banktivity || target == qiftest::QuickenMac2007
                                   || target == qiftest::QuickenFrench2015 || target == qiftest::QuickenFrenchOld;
        if (keepsAccounts) {
            EXPECT_EQ(rtl::UpperCaseAscii(read.InvestmentAction()), TQIFParser::GetInvestmentAction(source.InvestmentAction()))
                << what;
        }
    }
    const TParsedTransactionList *parts = source.SplitList();
    const int partCount = parts ? parts->Count() : 0;
    if (partCount > 1) {
        ASSERT_TRUE(read.SplitParent()) << what;
        const TParsedTransactionList *back = read.SplitList();
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->Count(), partCount) << what;
        for (int i = 0; i < partCount; ++i) {
            EXPECT_EQ((*back)[i]->RawCategory(), (*parts)[i]->RawCategory()) << what;
            EXPECT_EQ((*back)[i]->Memo(), (*parts)[i]->Memo()) << what;
            EXPECT_DOUBLE_EQ((*back)[i]->SplitAmount(), (*parts)[i]->SplitAmount()) << what;
        }
    } else {
        EXPECT_FALSE(read.SplitParent()) << what;
    }
}

TEST_F(QIFRoundTripTest, QIFOfEveryTargetReadsBackAndFinanceQIFReadsIt)
{
    QStringList targets;
    AddQIFTargets(&targets);
    for (quint8 target = 0; target < 17; ++target) {
        const std::string what = targets.at(target).toStdString();
        TParsedTransactionList list;
        Fresh(list);
        const QString text = ConvertedQIF(list, target, "MM/DD/YYYY");
        const QString path = Write("statement.qif", rtl::EncodeText(text, rtl::FormatSettings().AnsiCodePage));

        const QString format = TQIFParser::OutputDateFormatForTarget(target);
        const QString order = format.startsWith("DD") ? "d/m/y" : "m/d/y";
        TParsedTransactionList back;
        const TStatementReadResult result = ReadStatementFile(path, back, order, "USD");
        ASSERT_EQ(result.Status, TStatementReadStatus::Read) << what;
        ASSERT_EQ(back.Count(), list.Count()) << what;
        for (int i = 0; i < list.Count(); ++i)
            ExpectSameRecord(*list[i], *back[i], target, what + " record " + std::to_string(i));

        // Finance::QIF reads every record, with its amount, payee, memo, category and splits.
        const TRun perl = RunTool("perl", {"-e", kFinanceQifScript, path}, FDir.path());
        ASSERT_EQ(perl.ExitCode, 0) << what << "\n" << perl.Err.toStdString();
        // Its only complaints: it knows the account block header as "!Account", not "!ACCOUNT",
        // and an investment record has no split fields in its model (the split cash movement of
        // the investment account).
        for (const QString &warning : perl.Err.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(warning.contains("'ACCOUNT'") || warning.contains("Unknown field 'E'")
                        || warning.contains("Unknown field 'S'")
                        || (warning.contains("uninitialized value") && warning.contains("Finance/QIF.pm")))
                << what << ": " << warning.toStdString();
        QStringList records = perl.Out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(records.size(), list.Count()) << what << "\n" << perl.Out.toStdString() << perl.Err.toStdString();
        for (int i = 0; i < list.Count(); ++i) {
            const QStringList f = records.at(i).split('\t');
            ASSERT_EQ(f.size(), 7) << what;
            const TParsedTransaction *T = back[i];
            double amount = 0;
            ASSERT_TRUE(rtl::TryStrToFloat(f.at(2), amount, u'.')) << what << " " << f.at(2).toStdString();
            EXPECT_DOUBLE_EQ(amount, T->Amount()) << what << " record " << i;
            EXPECT_EQ(f.at(3), T->Payee()) << what << " record " << i;
            EXPECT_EQ(f.at(4), T->Memo()) << what << " record " << i;
            EXPECT_EQ(f.at(5), T->RawCategory()) << what << " record " << i;
            if (f.at(0) != "Type:Invst") {
                EXPECT_EQ(f.at(6).toInt(), T->SplitList() ? T->SplitList()->Count() : 0) << what << " record " << i;
            }
        }
    }
}

} // namespace
