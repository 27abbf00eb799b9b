// The statement-file entry points: reading .qif/.ofx/.qfx files (and telling a file that
// cannot be read, one without transactions and a cut-off one apart), bad input, and whole
// OFX/QFX documents with their round trip through the OFX reader.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/OFXParser.h"
#include "formats/StatementFiles.h"
#include "formats/StatementTestSupport.h"
#include "model/ParsedTransaction.h"
#include "platform/Text.h"

using namespace stmttest;

namespace {

using StatementFilesTest = StatementTest;

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(StatementFileKindTest, ExtensionChoosesTheReader)
{
    const std::pair<const char *, TStatementFileKind> cases[] = {
        {"a.qif", TStatementFileKind::QIF},   {"/x/B.QIF", TStatementFileKind::QIF},
        {"c.ofx", TStatementFileKind::OFX},   {"d.QfX", TStatementFileKind::OFX},
        {"e.csv", TStatementFileKind::None},  {"qif", TStatementFileKind::None},
        {"f.qif.txt", TStatementFileKind::None}, {"", TStatementFileKind::None},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(StatementFileKind(name), kind) << name;
}

TEST_F(StatementFilesTest, CannotReadIsNotTheSameAsNoTransactions)
{
    QTemporaryDir dir;
    TParsedTransactionList list;
    list.Add(new TParsedTransaction());
    const auto status = [&list](const QString &path) { return ReadStatementFile(path, list).Status; };

    EXPECT_EQ(status(dir.filePath("missing.qif")), TStatementReadStatus::CannotRead);
    EXPECT_EQ(status(dir.filePath("missing.ofx")), TStatementReadStatus::CannotRead);
    EXPECT_EQ(status(WriteFile(dir, "statement.csv", "Date,Amount\n")), TStatementReadStatus::CannotRead);
    EXPECT_EQ(status(WriteFile(dir, "empty.qif", "")), TStatementReadStatus::NoTransactions);
    EXPECT_EQ(status(WriteFile(dir, "empty.ofx", "")), TStatementReadStatus::NoTransactions);
    EXPECT_EQ(status(WriteFile(dir, "noroot.qfx", "OFXHEADER:100\n<ofx></ofx>\n")),
              TStatementReadStatus::NoTransactions);
    EXPECT_EQ(status(WriteFile(dir, "categories.qif", "!Type:Cat\nNFood\n^\n")), TStatementReadStatus::NoTransactions);
    // The caller's list is untouched, and no account is left behind.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(StatementFilesTest, QIFFileIsReadIntoTheListWithItsAccounts)
{
    TParsedTransactionList list;
    const TStatementReadResult result =
        ReadStatementFile(moxtest::DataPath("formats/unknown_headers.qif"), list, "m/d/y", "USD");
    EXPECT_EQ(result.Status, TStatementReadStatus::Read);
    EXPECT_EQ(result.Count, 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Payee(), "ACME");
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -12.34);
    EXPECT_EQ(list[1]->Payee(), "Corner Shop");
    EXPECT_EQ(list[1]->RawCategory(), "Food");
    EXPECT_EQ(rtl::DateOf(list[1]->Date()), Day(2018, 3, 6));
    ASSERT_NE(list[0]->Account(), nullptr);
    EXPECT_EQ(list[0]->Account(), list[1]->Account());
    EXPECT_EQ(list[0]->Account()->Currency(), "USD");
    EXPECT_EQ(list[0]->Account()->FileName(), "unknown_headers.qif");
}

// QIF and OFX statements as finance programs and banks write them: each file shows one fault
// that once gave a wrong or an invented record. A record reads "date|amount|account label|
// security|action"; records whose date cannot be read are left out and counted.
TEST_F(StatementFilesTest, RealShapesOfQIFAndOFXStatements)
{
    const struct {
        const char *file;
        QStringList records;
        int undated;
        int accounts;         // accounts the file leaves
        const char *balance;  // the first account's balance, when it is checked
    } cases[] = {
        // Blank and comment lines before the first header open no record and no account.
        {"qif_text_before_header.qif", {"2018-01-02|-12.00|Everyday||", "2018-01-03|-3.50|Everyday||"}, 0, 1, ""},
        // Payee, class, budget and unknown lists hold no transactions (no record of 12/30/1899).
        {"qif_list_sections.qif", {"2018-01-04|-20.00|Bank||"}, 0, 1, ""},
        // An investment section after a bank section is an account of its own and keeps its
        // actions; a date line among split lines leaves the transaction's date alone.
        {"qif_invst_after_bank.qif",
         {"2018-01-05|-100.00|Bank||", "2018-01-08|50.00|Invst|ACME Corp|Buy", "2018-01-09|2.50|Invst|ACME Corp|Div",
          "2018-01-10|-7.00|Bank||"},
         0, 3, ""},
        // "Pending", no date line, an impossible date: left out, never dated today or 1899.
        {"qif_undated_records.qif", {"2018-01-06|-4.00|Bank||"}, 3, 1, ""},
        // A ledger balance with a decimal comma is read as the amounts are.
        {"ofx_balance_decimal_comma.ofx", {"2018-03-05|-10.50|DE-77||"}, 0, 1, "1234.56"},
        // An option's underlying security (a second SECID in its entry) leaves the stock's
        // entry as it is.
        {"ofx_option_underlying.ofx",
         {"2018-03-05|-301.00|B-9|ACME Jun 18 50 Call|BUYOPT", "2018-03-06|-4800.00|B-9|ACME Corp|BUYSTOCK",
          "2018-03-12|5200.00|B-9|ACME Corp|SELLSTOCK"},
         0, 1, ""},
        // Trades of securities that no security list names are named by their identifier.
        {"ofx_trade_without_security_list.ofx",
         {"2018-03-05|-1505.00|B-10|IBM|BUYSTOCK", "2018-03-06|1000.00|B-10|922908363|SELLMF"}, 0, 1, ""},
        // No date, or none that reads: left out; a user date stands in for an impossible
        // posting date.
        {"ofx_undated_transactions.ofx", {"2018-03-04|-7.00|55||", "2018-03-05|8.00|55||"}, 2, 1, ""},
    };
    for (const auto &c : cases) {
        ModelShutdown();
        ModelStartup();
        TParsedTransactionList list;
        const TStatementReadResult result = ReadStatementFile(moxtest::DataPath(QStringLiteral("formats/") + c.file),
                                                              list, "m/d/y");
        EXPECT_EQ(result.Status, TStatementReadStatus::Read) << c.file;
        EXPECT_EQ(result.UndatedLeftOut, c.undated) << c.file;
        QStringList records;
        for (const TParsedTransaction *T : list)
            records << rtl::FormatDateTime("yyyy-mm-dd", T->Date()) + u'|' + QString::number(T->Amount(), 'f', 2) +
                           u'|' + (T->Account() ? T->Account()->AccountLabel() : QString()) + u'|' +
                           T->SecurityName() + u'|' + T->InvestmentAction();
        EXPECT_EQ(records, c.records) << c.file;
        EXPECT_EQ(int(ParsedAccounts().size()), c.accounts) << c.file;
        if (*c.balance && !list.IsEmpty()) {
            EXPECT_EQ(QString::number(list[0]->Account()->Balance(), 'f', 2), QString::fromLatin1(c.balance)) << c.file;
        }
        list.Clear();
    }
}

TEST_F(StatementFilesTest, CutOffOFXIsIncompleteAndAddsNothing)
{
    TParsedTransactionList list;
    const TStatementReadResult result = ReadStatementFile(moxtest::DataPath("formats/truncated.ofx"), list);
    EXPECT_EQ(result.Status, TStatementReadStatus::Incomplete);
    EXPECT_EQ(result.Count, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(StatementFilesTest, NeverClosedTransactionsAreEachReadOnce)
{
    TParsedTransactionList list;
    const TStatementReadResult result = ReadStatementFile(moxtest::DataPath("formats/unclosed_stmttrn.ofx"), list);
    EXPECT_EQ(result.Status, TStatementReadStatus::Read);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Reference(), "F1");
    EXPECT_DOUBLE_EQ(list[0]->Amount(), -12.34);
    EXPECT_EQ(list[1]->Reference(), "F2");
    EXPECT_DOUBLE_EQ(list[1]->Amount(), 40);
    EXPECT_EQ(list[1]->Account()->AccountID(), "123");
}

TEST_F(StatementFilesTest, BinaryJunkIsNotText)
{
    QTemporaryDir dir;
    std::mt19937 random(42);
    QByteArray junk(256 * 1024, Qt::Uninitialized);
    for (char &c : junk)
        c = char(random() & 0xFF);
    QByteArray noNul = junk;
    noNul.replace('\0', 'x');
    TParsedTransactionList list;
    for (const QString &name : QStringList{"junk.ofx", "junk.qfx", "junk.qif"}) {
        EXPECT_EQ(ReadStatementFile(WriteFile(dir, name, junk), list).Status, TStatementReadStatus::NotText) << name.toStdString();
        EXPECT_EQ(ReadStatementFile(WriteFile(dir, "nonul-" + name, noNul), list).Status, TStatementReadStatus::NotText)
            << name.toStdString();
    }
    EXPECT_EQ(ReadStatementFile(WriteFile(dir, "rooted.ofx", "<OFX>" + junk), list).Status,
              TStatementReadStatus::NotText);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(ParsedAccounts().empty());

    // Text in UTF-16 holds NUL bytes and is still text.
    const QByteArray utf16 = "\xFF\xFE" + rtl::EncodeText("!Type:Bank\r\nD03/05/2018\r\nT-1\r\n^\r\n", rtl::CP_UTF16LE);
    EXPECT_EQ(ReadStatementFile(WriteFile(dir, "utf16.qif", utf16), list).Status, TStatementReadStatus::Read);
    // Junk of printable characters after a root tag: whatever the tokenizer makes of it, the
    // document never ends.
    QByteArray printable(64 * 1024, Qt::Uninitialized);
    for (char &c : printable)
        c = char(0x20 + random() % 0x5F);
    EXPECT_EQ(ReadStatementFile(WriteFile(dir, "printable.ofx", "<OFX>" + printable), list).Status,
              TStatementReadStatus::Incomplete);
    EXPECT_EQ(list.Count(), 1);
}

// QIF, OFX and QFX statements get the text statements' limit: a larger file is refused before
// it is read (a sparse file: its size alone tells).
TEST_F(StatementFilesTest, FileBeyondTheTextLimitIsRefusedUnread)
{
    QTemporaryDir dir;
    TParsedTransactionList list;
    for (const QString &name : QStringList{"big.qif", "big.ofx", "big.QFX"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("!Type:Bank\nD03/05/2018\nT-1\n^\n") > 0);
        ASSERT_TRUE(file.resize(rtl::kTextFileMaxBytes + 1));
        file.close();
        EXPECT_EQ(ReadStatementFile(file.fileName(), list).Status, TStatementReadStatus::TooLarge) << name.toStdString();
        QStringList lines{"kept"};
        EXPECT_FALSE(LoadStatementFileLines(file.fileName(), lines, true)) << name.toStdString();
    }
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(ParsedAccounts().empty());
}

// The file is read once: a statement that comes through a pipe, which gives its bytes a single
// time, is read whole. (A second read would find the pipe empty: the writer below lets every
// later opening through at once, with no bytes.)
TEST_F(StatementFilesTest, StatementIsReadOnceSoAPipeGivesEveryRecord)
{
    QTemporaryDir dir;
    const QByteArray qif = "!Type:Bank\nD03/05/2018\nT-12.34\nPACME\n^\nD03/06/2018\nT40.00\nPRefund\n^\n";
    const QByteArray ofx = "<OFX><STMTRS><BANKTRANLIST><STMTTRN><DTPOSTED>20180305<TRNAMT>-12.34<NAME>ACME</STMTTRN>"
                           "<STMTTRN><DTPOSTED>20180306<TRNAMT>40.00<NAME>Refund</STMTTRN></BANKTRANLIST></STMTRS></OFX>\n";
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"piped.qif", qif}, {"piped.ofx", ofx}};
    for (const auto &c : cases) {
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd >= 0) {
                const bool written = ::write(fd, c.bytes.constData(), size_t(c.bytes.size())) == c.bytes.size();
                EXPECT_TRUE(written);
                ::close(fd);
            }
            while (!done.load()) {
                const int again = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (again >= 0)
                    ::close(again);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        TParsedTransactionList list;
        const TStatementReadResult read = ReadStatementFile(QString::fromLatin1(path), list);
        done = true;
        writer.join();
        EXPECT_EQ(read.Status, TStatementReadStatus::Read) << c.name;
        ASSERT_EQ(list.Count(), 2) << c.name;
        EXPECT_DOUBLE_EQ(list[0]->Amount(), -12.34) << c.name;
        EXPECT_EQ(list[1]->Payee(), "Refund") << c.name;
    }
}

TEST_F(StatementFilesTest, TenMegabyteOneLineDocumentIsRead)
{
    // One line of 10 MB: a hundred transactions with memos of 100 kB each.
    QTemporaryDir dir;
    const QByteArray memo(100 * 1024, 'm');
    QByteArray line = "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM><BANKTRANLIST>";
    for (int i = 0; i < 100; ++i)
        line += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20180305<TRNAMT>-1.00<FITID>X" + QByteArray::number(i)
                + "<NAME>Shop<MEMO>" + memo + "</STMTTRN>";
    ASSERT_GT(line.size(), 10 * 1000 * 1000);
    const QString complete = WriteFile(dir, "long.ofx", line + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    const QString cut = WriteFile(dir, "cut.ofx", line);

    TParsedTransactionList list;
    const TStatementReadResult read = ReadStatementFile(complete, list);
    EXPECT_EQ(read.Status, TStatementReadStatus::Read);
    ASSERT_EQ(read.Count, 100);
    EXPECT_EQ(list[99]->Reference(), "X99");
    EXPECT_EQ(list[99]->Memo().size(), memo.size());
    list.Clear();
    EXPECT_EQ(ReadStatementFile(cut, list).Status, TStatementReadStatus::Incomplete);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(StatementFilesTest, ChoiceListsAndEncodings)
{
    EXPECT_EQ(OFXVersionItems().size(), 11);
    EXPECT_EQ(OFXVersionItems().first(), "Regular OFX");
    EXPECT_EQ(QFXVersionItems().size(), 6);
    EXPECT_EQ(OFXEncodingItems(), QStringList({"Western", "UTF8", "Polish", "Hebrew", "Japanese"}));
    const std::pair<const char *, int> pages[] = {{"Western", 1252}, {"utf8", 65001}, {"Polish", 1250},
                                                  {"Hebrew", 1255},  {"Japanese", 932}, {"Klingon", 0}};
    for (const auto &[item, page] : pages)
        EXPECT_EQ(OFXEncodingCodePage(item), page) << item;
}

TEST_F(StatementFilesTest, UnknownItemsWriteNothing)
{
    TParsedTransactionList list;
    BuildSampleStatements(list);
    QByteArray bytes("untouched");
    EXPECT_FALSE(WriteOFXDocument(list, false, "Quicken 2018", "Western", bytes));  // a QFX item
    EXPECT_FALSE(WriteOFXDocument(list, true, "Regular OFX", "Western", bytes));    // an OFX item
    EXPECT_FALSE(WriteOFXDocument(list, false, "Regular OFX", "EBCDIC", bytes));
    EXPECT_EQ(bytes, "untouched");
}

TEST_F(StatementFilesTest, DocumentHoldsOneStatementPerAccountInMessageSetOrder)
{
    TParsedTransactionList list;
    BuildSampleStatements(list);
    TOFXParser::SetOFXVersion(TOFXParser::OFXVersionXero);
    TOFXParser::SetEncoding("Hebrew");
    QByteArray bytes;
    ASSERT_TRUE(WriteOFXDocument(list, false, "regular ofx", "UTF8", bytes));
    // The writer's own settings are as they were.
    EXPECT_EQ(TOFXParser::OFXVersion(), TOFXParser::OFXVersionXero);
    EXPECT_EQ(TOFXParser::Encoding(), "Hebrew");

    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    EXPECT_EQ(lines.first(), "OFXHEADER:100");
    EXPECT_TRUE(lines.contains("CHARSET:CSUNICODE"));
    EXPECT_EQ(lines.at(lines.size() - 2), "</OFX>");
    auto at = [&lines](const QString &line) { return lines.indexOf(line); };
    EXPECT_LT(at("</SIGNONMSGSRSV1>"), at("<BANKMSGSRSV1>"));
    EXPECT_LT(at("</BANKMSGSRSV1>"), at("<CREDITCARDMSGSRSV1>"));
    EXPECT_LT(at("</CREDITCARDMSGSRSV1>"), at("<INVSTMTMSGSRSV1>"));
    EXPECT_LT(at("</INVSTMTMSGSRSV1>"), at("<SECLISTMSGSRSV1>"));
    EXPECT_EQ(lines.count("<STMTRS>"), 1);
    EXPECT_EQ(lines.count("<CCSTMTRS>"), 1);
    EXPECT_EQ(lines.count("<INVSTMTRS>"), 1);
    EXPECT_EQ(lines.count("<MFINFO>"), 2);
    EXPECT_TRUE(lines.contains("<SECNAME>Beta &amp; Gamma Fund"));
    EXPECT_TRUE(lines.contains("<ACCTID>12345678"));
    // The list is in the written order: by account name, then date.
    EXPECT_EQ(list[0]->AccountName(), "Checking");
    EXPECT_EQ(list.Last()->AccountName(), "Zeta Broker");
}

TEST_F(StatementFilesTest, EncodingItemDecidesTheBytes)
{
    TParsedTransactionList list;
    TParsedAccount *A = SampleAccount("Konto", "1", "Bank");
    SampleAdd(list, A, 1, -1, QString::fromUtf8("\u0141\u00f3d\u017a"), QString::fromUtf8("\u017c\u00f3\u0142w"));
    QByteArray western, utf8, polish;
    ASSERT_TRUE(WriteOFXDocument(list, false, "Regular OFX", "Western", western));
    ASSERT_TRUE(WriteOFXDocument(list, false, "Regular OFX", "UTF8", utf8));
    ASSERT_TRUE(WriteOFXDocument(list, true, "Quicken 2018", "Polish", polish));
    EXPECT_TRUE(western.contains("<NAME>??d?\r\n"));
    EXPECT_TRUE(utf8.contains("<NAME>" + QString::fromUtf8("\u0141\u00f3d\u017a").toUtf8() + "\r\n"));
    EXPECT_TRUE(polish.contains("CHARSET:1250"));
    EXPECT_TRUE(polish.contains("<NAME>\xA3\xF3\x64\x9F\r\n"));
}

// A payee or memo as the writer prepares it and the reader reads it back: without "<" and
// ">", "&" as a blank, cut, trimmed, and with no two blanks in a row.
QString AsWritten(const QString &text, int limit)
{
    QString s = rtl::Trim(rtl::LeftStr(QString(text).remove(u'<').remove(u'>'), limit)).replace(u'&', u' ');
    return rtl::ReplaceUntilGone(rtl::Trim(s), "  ", " ");
}

// Statement -> OFX -> our OFX reader: every transaction comes back with its date, amount,
// payee (as the writer prepares it), memo and check number; references come back as FITIDs.
TEST_F(StatementFilesTest, RoundTripThroughTheOFXReader)
{
    TParsedTransactionList list;
    BuildSampleStatements(list);
    QByteArray bytes;
    ASSERT_TRUE(WriteOFXDocument(list, false, "Regular OFX", "Western", bytes));

    struct Expected {
        QString account;
        rtl::TDateTime date;
        double amount;
        QString payee, memo, check, fitid;
    };
    std::vector<Expected> expected;
    for (TParsedTransaction *T : list) {
        const QString account = T->Account()->AccountID();
        const bool trade = !T->SecurityName().isEmpty();
        if (T->SplitParent()) {
            for (const TParsedTransaction *part : T->Split())
                expected.push_back({account, T->Date(), part->SplitAmount(), AsWritten(part->MappedPayee(), 32),
                                    AsWritten(part->Memo(), 255), "", ""});
            continue;
        }
        const QString payee = AsWritten(T->MappedPayee(), 32);
        const QString memo = AsWritten(T->Memo(), 255);
        const double amount = trade && T->InvestmentAction() == "Buy" ? -std::fabs(T->Amount()) : T->Amount();
        expected.push_back({account, T->Date(), amount, trade ? QString() : payee, trade ? QString() : memo,
                            T->AccountType() == ACCOUNT_TYPE_CREDITCARD ? QString() : T->CheckNum(), T->Reference()});
    }

    QTemporaryDir dir;
    TParsedTransactionList back;
    const QString path = WriteFile(dir, "round.ofx", bytes);
    const TStatementReadResult result = ReadStatementFile(path, back);
    ASSERT_EQ(result.Status, TStatementReadStatus::Read);
    ASSERT_EQ(back.Count(), int(expected.size()));
    for (int i = 0; i < back.Count(); ++i) {
        const TParsedTransaction *T = back[i];
        const Expected &e = expected[size_t(i)];
        EXPECT_EQ(T->Account()->AccountID(), QString(e.account).remove('-')) << i;
        EXPECT_EQ(T->Date(), e.date) << i;
        EXPECT_DOUBLE_EQ(T->Amount(), e.amount) << i;
        EXPECT_EQ(T->Payee(), e.payee) << i;
        EXPECT_EQ(T->Memo(), e.memo) << i;
        EXPECT_EQ(T->CheckNum(), e.check) << i;
        if (!e.fitid.isEmpty())
            EXPECT_EQ(T->Reference(), e.fitid) << i;
        else
            EXPECT_FALSE(T->Reference().isEmpty()) << i;
    }
    // The trades name their securities, which the security list registered by identifier.
    const TParsedTransaction *buy = back[back.Count() - 5];
    EXPECT_EQ(buy->InvestmentAction(), "BUYMF");
    EXPECT_EQ(buy->SecurityName(), "ACME Corp");
    EXPECT_EQ(buy->Ticker(), "ACM");
    EXPECT_DOUBLE_EQ(buy->Quantity(), 10);
    EXPECT_DOUBLE_EQ(buy->Price(), 100);
    EXPECT_DOUBLE_EQ(buy->Commission(), 5);
    const TParsedTransaction *sell = back[back.Count() - 4];
    EXPECT_EQ(sell->InvestmentAction(), "SELLMF");
    EXPECT_EQ(sell->SecurityName(), "Beta & Gamma Fund");
    EXPECT_DOUBLE_EQ(sell->Quantity(), -4);
    // The statements' account kinds and balances.
    EXPECT_EQ(back[0]->Account()->AccountType(), ACCOUNT_TYPE_CHEQUING);
    EXPECT_DOUBLE_EQ(back[0]->Account()->Balance(), 1520.5);
    EXPECT_EQ(back[6]->Account()->AccountType(), ACCOUNT_TYPE_CREDITCARD);
    EXPECT_EQ(buy->Account()->AccountType(), ACCOUNT_TYPE_INVESTMENT);
}

} // namespace
