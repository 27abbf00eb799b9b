// Our OFX/QFX documents and QIF files read by real readers: libofx's ofxdump, Python's
// ofxparse and Perl's Finance::QIF; and QIF written for every target read back by our own
// QIF reader. The readers are installed by scripts/install-deps.sh; a missing one fails.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <map>

#include "formats/OFXParser.h"
#include "formats/StatementFiles.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

using namespace stmttest;

namespace {

const char *kOfxparseScript = R"(import json, sys
import ofxparse
with open(sys.argv[1], 'rb') as f:
    ofx = ofxparse.OfxParser.parse(f)
out = {'transactions': [], 'securities': []}
for account in ofx.accounts:
    for t in account.statement.transactions:
        if hasattr(t, 'payee'):
            out['transactions'].append({'account': account.account_id, 'id': t.id, 'payee': t.payee,
                                        'amount': str(t.amount), 'date': t.date.strftime('%Y-%m-%d')})
        else:
            out['transactions'].append({'account': account.account_id, 'id': t.id, 'payee': '',
                                        'amount': str(t.total), 'date': t.tradeDate.strftime('%Y-%m-%d'),
                                        'units': str(t.units), 'security': t.security})
for s in (getattr(ofx, 'security_list', None) or []):
    out['securities'].append({'id': s.uniqueid, 'name': s.name, 'ticker': s.ticker})
print(json.dumps(out))
)";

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

QString Collapse(const QString &s)
{
    return rtl::ReplaceUntilGone(rtl::Trim(s), "  ", " ");
}

class RealReadersTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(FDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A fresh model with the sample statements.
    void Fresh(TParsedTransactionList &list)
    {
        list.Clear();
        ModelShutdown();
        ModelStartup();
        BuildSampleStatements(list);
    }

    QTemporaryDir FDir;
};

struct TDocumentCase {
    bool QFX;
    QString Version;
    QString Encoding;
};

TEST_F(RealReadersTest, EveryOFXAndQFXVersionIsReadByOfxdumpAndOfxparse)
{
    std::vector<TDocumentCase> cases;
    for (const QString &version : OFXVersionItems())
        cases.push_back({false, version, "Western"});
    for (const QString &version : QFXVersionItems())
        cases.push_back({true, version, "Western"});
    for (const QString &encoding : OFXEncodingItems())
        cases.push_back({false, "Regular OFX", encoding});

    for (const TDocumentCase &c : cases) {
        const std::string what = (c.QFX ? "QFX " : "OFX ") + c.Version.toStdString() + " " + c.Encoding.toStdString();
        TParsedTransactionList list;
        Fresh(list);
        QByteArray bytes;
        ASSERT_TRUE(WriteOFXDocument(list, c.QFX, c.Version, c.Encoding, bytes)) << what;
        const QString path = Write(c.QFX ? "statement.qfx" : "statement.ofx", bytes);

        // Our own reader gives the reference view of the document.
        TParsedTransactionList ours;
        ASSERT_EQ(ReadStatementFile(path, ours).Status, TStatementReadStatus::Read) << what;
        ASSERT_EQ(ours.Count(), 13) << what;  // 11 records, two of them split in two

        // ofxdump: no error, every transaction with its identifier and amount.
        const TRun dump = RunTool("ofxdump", {path}, FDir.path());
        ASSERT_TRUE(dump.Started) << what;
        EXPECT_EQ(dump.ExitCode, 0) << what << "\n" << dump.Err.toStdString();
        EXPECT_FALSE(dump.Err.contains("ERROR")) << what << "\n" << dump.Err.toStdString();
        std::map<QString, QString> dumped;  // FITID -> amount
        QString pendingAmount;
        for (const QString &line : dump.Out.split('\n')) {
            const QString t = rtl::Trim(line);
            if (t.startsWith("Total money amount:"))
                pendingAmount = rtl::Trim(t.mid(19));
            else if (t.startsWith("Financial institution's ID for this transaction:"))
                dumped[rtl::Trim(t.mid(t.indexOf(':') + 1))] = pendingAmount;
        }
        EXPECT_EQ(dump.Out.count("ofx_proc_transaction():"), 13) << what;

        // ofxparse: the same amounts, dates, identifiers and payees.
        const TRun parse = RunTool("python3", {"-c", kOfxparseScript, path}, FDir.path());
        ASSERT_EQ(parse.ExitCode, 0) << what << "\n" << parse.Err.toStdString();
        const QJsonObject parsed = QJsonDocument::fromJson(parse.Out.toUtf8()).object();
        const QJsonArray transactions = parsed.value("transactions").toArray();
        ASSERT_EQ(transactions.size(), ours.Count()) << what;
        std::map<QString, QJsonObject> byId;
        for (const QJsonValue &v : transactions)
            byId[v.toObject().value("id").toString()] = v.toObject();
        ASSERT_EQ(int(byId.size()), ours.Count()) << what << ": identifiers are not unique";

        for (const TParsedTransaction *T : ours) {
            const QString id = T->Reference();
            ASSERT_TRUE(byId.count(id)) << what << ": " << id.toStdString();
            const QJsonObject &p = byId[id];
            double amount = 0;
            ASSERT_TRUE(rtl::TryStrToFloat(p.value("amount").toString(), amount, u'.')) << what;
            EXPECT_DOUBLE_EQ(amount, T->Amount()) << what << " " << id.toStdString();
            EXPECT_EQ(p.value("date").toString(), rtl::FormatDateTime("yyyy-mm-dd", T->Date())) << what;
            EXPECT_EQ(Collapse(p.value("payee").toString()), Collapse(T->Payee())) << what;
            EXPECT_EQ(p.value("account").toString(), T->Account()->AccountID()) << what;
            ASSERT_TRUE(dumped.count(id)) << what << ": ofxdump lacks " << id.toStdString();
            double dumpedAmount = 0;
            EXPECT_TRUE(rtl::TryStrToFloat(dumped[id], dumpedAmount, u'.')) << what << " " << dumped[id].toStdString();
            EXPECT_DOUBLE_EQ(std::fabs(dumpedAmount), std::fabs(T->Amount())) << what << " " << id.toStdString();
            if (!T->SecurityID().isEmpty()) {
                EXPECT_EQ(p.value("security").toString(), T->SecurityID()) << what;
            }
        }
        // The security list names both traded securities, each with its identifier.
        const QJsonArray securities = parsed.value("securities").toArray();
        ASSERT_EQ(securities.size(), 2) << what;
        EXPECT_EQ(securities[0].toObject().value("name").toString(), "ACME Corp") << what;
        EXPECT_EQ(securities[0].toObject().value("ticker").toString(), "ACM") << what;
        EXPECT_EQ(securities[1].toObject().value("name").toString(), "Beta & Gamma Fund") << what;
        EXPECT_FALSE(securities[1].toObject().value("id").toString().isEmpty()) << what;
    }
}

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

TEST_F(RealReadersTest, QIFOfEveryTargetReadsBackAndFinanceQIFReadsIt)
{
    QStringList targets;
    AddQIFTargets(&targets);
    for (quint8 target = 0; target < 17; ++target) {
        const std::string what = targets.at(target).toStdString();
        TParsedTransactionList list;
        Fresh(list);
        const QString text = AssembleQIF(list, target, "MM/DD/YYYY");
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
