// Our OFX/QFX documents read by real readers: libofx's ofxdump and Python's ofxparse. The
// readers are installed by scripts/install-deps.sh; a missing one fails. (QIF files as the
// conversion writes them are read back in tests/session.)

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

// The script reads the file named as its first argument and prints one JSON object. Records
// without a payee attribute are read as trades, taking total, trade date, units and security in
// place of amount and date. A missing security list gives an empty array.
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

// Trims and then reduces runs of spaces to one space, so payees that differ only in spacing
// compare equal.
QString Collapse(const QString &s)
{
    return rtl::ReplaceUntilGone(rtl::Trim(s), "  ", " ");
}

using RealReadersTest = SampleStatementTest;

struct TDocumentCase {
    bool QFX;
    QString Version;
    QString Encoding;
};

TEST_F(RealReadersTest, EveryOFXAndQFXVersionIsReadByOfxdumpAndOfxparse)
{
    // Every OFX and QFX version in Western encoding, then every encoding with Regular OFX.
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
        // The file extension follows the document kind, .qfx for QFX and .ofx for OFX.
        const QString path = Write(c.QFX ? "statement.qfx" : "statement.ofx", bytes);

        // Our own reader gives the reference view of the document.
        TParsedTransactionList ours;
        // Every identifier and value below is checked against this reading.
        ASSERT_EQ(ReadStatementFile(path, ours).Status, TStatementReadStatus::Read) << what;
        ASSERT_EQ(ours.Count(), 13) << what;  // 11 records, two of them split in two

        // ofxdump: no error, every transaction with its identifier and amount.
        const TRun dump = RunTool("ofxdump", {path}, FDir.path());
        ASSERT_TRUE(dump.Started) << what;
        EXPECT_EQ(dump.ExitCode, 0) << what << "\n" << dump.Err.toStdString();
        EXPECT_FALSE(dump.Err.contains("ERROR")) << what << "\n" << dump.Err.toStdString();
        // ofxdump prints a record's amount before its identifier, so the last amount seen is
        // stored under the next identifier found.
        std::map<QString, QString> dumped;  // FITID -> amount
        QString pendingAmount;
        for (const QString &line : dump.Out.split('\n')) {
            const QString t = rtl::Trim(line);
            if (t.startsWith("Total money amount:"))
                pendingAmount = rtl::Trim(t.mid(19));
            else if (t.startsWith("Financial institution's ID for this transaction:"))
                dumped[rtl::Trim(t.mid(t.indexOf(':') + 1))] = pendingAmount;
        }
        // One callback per transaction, counting each part of a split.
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
        // The map keeps one entry per identifier, so a smaller map than the count means two
        // records shared an identifier.
        ASSERT_EQ(int(byId.size()), ours.Count()) << what << ": identifiers are not unique";

        for (const TParsedTransaction *T : ours) {
            const QString id = T->Reference();
            ASSERT_TRUE(byId.count(id)) << what << ": " << id.toStdString();
            const QJsonObject &p = byId[id];
            double amount = 0;
            // Amounts come back as strings with a decimal point and are compared with the value
            // our reader holds.
            ASSERT_TRUE(rtl::TryStrToFloat(p.value("amount").toString(), amount, u'.')) << what;
            EXPECT_DOUBLE_EQ(amount, T->Amount()) << what << " " << id.toStdString();
            EXPECT_EQ(p.value("date").toString(), rtl::FormatDateTime("yyyy-mm-dd", T->Date())) << what;
            EXPECT_EQ(Collapse(p.value("payee").toString()), Collapse(T->Payee())) << what;
            EXPECT_EQ(p.value("account").toString(), T->Account()->AccountID()) << what;
            ASSERT_TRUE(dumped.count(id)) << what << ": ofxdump lacks " << id.toStdString();
            double dumpedAmount = 0;
            EXPECT_TRUE(rtl::TryStrToFloat(dumped[id], dumpedAmount, u'.')) << what << " " << dumped[id].toStdString();
            // Only the sizes of the ofxdump amounts are compared; the sign is left out.
            EXPECT_DOUBLE_EQ(std::fabs(dumpedAmount), std::fabs(T->Amount())) << what << " " << id.toStdString();
            // The security is checked only for records that carry a security identifier.
            if (!T->SecurityID().isEmpty()) {
                EXPECT_EQ(p.value("security").toString(), T->SecurityID()) << what;
            }
        }
        // The security list names both traded securities, each with its identifier.
        const QJsonArray securities = parsed.value("securities").toArray();
        // Securities are expected in this order, and the second must carry a non-empty identifier.
        ASSERT_EQ(securities.size(), 2) << what;
        EXPECT_EQ(securities[0].toObject().value("name").toString(), "ACME Corp") << what;
        EXPECT_EQ(securities[0].toObject().value("ticker").toString(), "ACM") << what;
        EXPECT_EQ(securities[1].toObject().value("name").toString(), "Beta & Gamma Fund") << what;
        EXPECT_FALSE(securities[1].toObject().value("id").toString().isEmpty()) << what;
    }
}

// An investment statement whose cash lines come before, between and after its trades by date:
// the trades come first and the cash lines after them, each group in date order, as the OFX
// document type asks; ofxdump reads it without an error and ofxparse reads every transaction.
TEST_F(RealReadersTest, InvestmentStatementWritesItsTradesBeforeItsCashLines)
{
    TParsedTransactionList list;
    TParsedAccount *broker = SampleAccount("Broker", "B-1", "Investments");
    // Dates run from day 1 to day 5 with cash lines and trades alternating, so any sorting shows
    // in the output.
    SampleAdd(list, broker, 1, 500, "Deposit", "cash in");
    TParsedTransaction *buy = SampleAdd(list, broker, 2, -300, "Broker", "buy");
    buy->SetInvestmentAction("Buy");
    buy->SetSecurityName("ACME Corp");
    buy->SetQuantity(3);
    buy->SetPrice(100);
    SampleAdd(list, broker, 3, 4.5, "Dividend ACME", "cash dividend");
    TParsedTransaction *sell = SampleAdd(list, broker, 4, 120, "Broker", "sell");
    sell->SetInvestmentAction("Sell");
    sell->SetSecurityName("ACME Corp");
    sell->SetQuantity(1);
    sell->SetPrice(120);
    SampleAdd(list, broker, 5, -2, "Fee", "account fee");

    QByteArray bytes;
    ASSERT_TRUE(WriteOFXDocument(list, false, "Regular OFX", "Western", bytes));
    // Lines are split on CR LF, and the bytes are read as Latin-1.
    const QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    QStringList order;  // the records of the transaction list, in document order
    for (const QString &line : lines)
        if (line == "<BUYMF>" || line == "<SELLMF>" || line == "<INVBANKTRAN>")
            order << line;
    EXPECT_EQ(order, QStringList({"<BUYMF>", "<SELLMF>", "<INVBANKTRAN>", "<INVBANKTRAN>", "<INVBANKTRAN>"}));
    // The cash lines keep date order, days 1, 3 and 5, and the trades days 2 and 4; each date is
    // written at 130000.000 with the offset [-5].
    EXPECT_EQ(lines.filter("<DTPOSTED>"), QStringList({"<DTPOSTED>20180301130000.000[-5]",
                                                        "<DTPOSTED>20180303130000.000[-5]",
                                                        "<DTPOSTED>20180305130000.000[-5]"}));
    EXPECT_EQ(lines.filter("<DTTRADE>"),
              QStringList({"<DTTRADE>20180302130000.000[-5]", "<DTTRADE>20180304130000.000[-5]"}));

    const QString path = Write("invest.ofx", bytes);
    const TRun dump = RunTool("ofxdump", {path}, FDir.path());
    ASSERT_TRUE(dump.Started);
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    EXPECT_FALSE(dump.Err.contains("ERROR")) << dump.Err.toStdString();
    // ofxdump must report neither an error nor a "not allow" message about element order.
    EXPECT_FALSE(dump.Err.contains("not allow")) << dump.Err.toStdString();
    EXPECT_EQ(dump.Out.count("ofx_proc_transaction():"), 5) << dump.Out.toStdString();

    const TRun parse = RunTool("python3", {"-c", kOfxparseScript, path}, FDir.path());
    ASSERT_EQ(parse.ExitCode, 0) << parse.Err.toStdString();
    const QJsonArray transactions =
        QJsonDocument::fromJson(parse.Out.toUtf8()).object().value("transactions").toArray();
    // ofxparse must also see all five records, the three cash lines as well as the two trades.
    EXPECT_EQ(transactions.size(), 5);
}

} // namespace
