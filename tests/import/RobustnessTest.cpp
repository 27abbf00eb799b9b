// Bad input never crashes, hangs or corrupts the import: every text statement of the shared
// corpus and every import fixture is damaged in many reproducible ways (a fixed-seed generator)
// and each version takes the road of a text file through a conversion: decoding in one of
// the program's code pages, line preparation, separator guess, layout detection, the scan into
// transactions and the QIF records of a few targets. The checks are invariants, not outputs:
// the case finishes, every amount is finite and within the amount limit, every date is none
// or a real date, and the QIF text holds one "^" line per record it wrote.
#include "ImportTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "formats/QIFParser.h"
#include "model/AmountHelper.h"
#include "model/ParserCommons.h"
#include "platform/Text.h"
#include "session/ConversionSession.h"

using namespace moxtest;

namespace {

// The code pages the encoding box offers for a text statement.
const int kCodePages[] = {1252, rtl::CP_UTF8, rtl::CP_UTF16LE, 1250, 1255, 932};
constexpr int kCodePageCount = int(sizeof(kCodePages) / sizeof(kCodePages[0]));

// QIF targets written for every case: one per kind of record layout (account block for
// several accounts, no cleared line, day-first dates, French).
const quint8 kTargets[] = {1 /* Quicken 2017 Win */, 7 /* MYOB */, 15 /* Quicken French 2015 */,
                           0 /* Quicken 2018 Win */, 11 /* Quicken UK */};
constexpr int kTargetCount = int(sizeof(kTargets));
// Targets written for a mutated case: the first three.
constexpr int kMutatedTargets = 3;

// Mutated versions of each seed file.
constexpr int kMutationsPerFile = 8;

// ---- one case --------------------------------------------------------------------------

struct TInput {
    QString label;       // what the case is, to reproduce it
    QByteArray bytes;    // the file as it is on disk
    QString fileName;    // its name (".txt" gets the gap rule)
    int codePage = rtl::CP_UTF8;
    int dateOrder = 0;   // index of the input date order
    bool processAsIs = false;
    int targets = kTargetCount;  // how many of kTargets are written (from the first)
};

struct TOutcome {
    int lines = 0;       // prepared lines
    int transactions = 0;
    int records = 0;     // QIF records written (summed over the targets)
};

// 0 or a whole-day value that encodes a real calendar date (time of day allowed).
bool IsNoneOrValidDate(rtl::TDate d)
{
    if (d == 0)
        return true;
    if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0)  // 0001-01-01 .. 9999-12-31
        return false;
    int y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    rtl::TDateTime again = 0;
    return y >= 1 && y <= 9999 && rtl::TryEncodeDate(y, m, day, again) && again == std::trunc(d);
}

bool IsValidAmount(double v) { return std::isfinite(v) && std::fabs(v) <= TAmountHelper::MaxAmount; }

QString Describe(const TInput &in)
{
    return QStringLiteral("%1 [cp %2, order %3%4]")
        .arg(in.label)
        .arg(in.codePage)
        .arg(TDateHelper::GetDateFormatByIndex(in.dateOrder))
        .arg(in.processAsIs ? QStringLiteral(", as is") : QString());
}

// The QIF file of the transactions for one target, assembled the way the conversion does it.
// Returns the number of records written; checks the record framing on the way.
int WriteQIF(TParsedTransactionList &transactions, quint8 target, const QString &what)
{
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(target);
    if (dateFormat.isEmpty())
        dateFormat = QStringLiteral("MM/DD/YYYY");
    TQIFParser::SetDateFormat(dateFormat);
    TQIFParser::SetLimitCategory(true);

    transactions.Sort(ParsedTransactionByAccount());
    TParsedTransactionRefList list = transactions.ToRefList();
    SortParsedTransactions(list, ParsedTransactionByAccount());

    // Every record on its own: one "^", as its last line, and no line break inside a line.
    QStringList buffer;
    int records = 0;
    for (TParsedTransaction *T : list) {
        {
            rtl::ScopedDateSeparator slash(u'/');
            TQIFParser::TransactionToQIF(*T, buffer, false, 2, 6, true, target);
        }
        EXPECT_FALSE(buffer.isEmpty()) << what.toStdString();
        EXPECT_EQ(buffer.count(QStringLiteral("^")), 1) << what.toStdString();
        EXPECT_EQ(buffer.value(buffer.size() - 1), QStringLiteral("^")) << what.toStdString();
        for (const QString &line : buffer) {
            if (line.contains(u'\n') || line.contains(u'\r')) {
                ADD_FAILURE() << "line break inside a QIF line: " << what.toStdString();
                break;
            }
        }
        ++records;
    }

    // The whole file as Convert assembles it.
    const QString text = TConversionSession::BuildQIFText(list, target);

    // One "^" line per transaction record, per account block and per security record.
    int carets = 0;
    int accountBlocks = 0;
    int securities = 0;
    for (const QString &line : rtl::SplitLines(text)) {
        if (line == QStringLiteral("^"))
            ++carets;
        else if (line == QStringLiteral("!ACCOUNT"))
            ++accountBlocks;
        else if (line == QStringLiteral("!Type:Security"))
            ++securities;
    }
    EXPECT_EQ(carets, records + accountBlocks + securities) << what.toStdString();
    rtl::EncodeText(text, rtl::FormatSettings().AnsiCodePage);
    return records;
}

// Runs one input the way a conversion loads a text statement and converts it.
TOutcome RunCase(const TInput &in)
{
    ResetImportState();
    ResetQIFWriterSettings();
    const QString what = Describe(in);
    // MOXWELL_ROBUSTNESS_TRACE=1 names each case before it runs and its duration after it:
    // a crash or a slow case is then found without a debugger.
    const bool trace = qEnvironmentVariableIsSet("MOXWELL_ROBUSTNESS_TRACE");
    if (trace)
        std::fprintf(stderr, "case: %s\n", qPrintable(what));
    QElapsedTimer timer;
    timer.start();

    TOutcome out;
    {
        // Load.
        QStringList lines = rtl::SplitLines(rtl::DecodeText(in.bytes, in.codePage));
        const QChar sep = PrepareLines(lines);
        if (in.fileName.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            ApplyTxtGapRule(lines, sep);
        SetNoBodyDetection(in.processAsIs);
        const TCSVConfig conf = DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(in.dateOrder));
        out.lines = int(lines.size());

        TParsedTransactionList transactions;
        rtl::TStringList header;
        quint32 lastRow = 0;
        bool rowsInOrder = true;
        int rowsSeen = 0;
        const int n = ScanCSV(
            lines, conf, &header, &transactions, TCSVHeaderCallback(),
            [&](quint32 row, const rtl::TStringList &, const rtl::TStringList &, const TCSVConfig &,
                const QString &) {
                if (rowsSeen > 0 && row <= lastRow)
                    rowsInOrder = false;
                lastRow = row;
                ++rowsSeen;
                return true;
            },
            in.fileName);
        EXPECT_EQ(n, transactions.Count()) << what.toStdString();
        EXPECT_LE(n, rowsSeen) << what.toStdString();
        EXPECT_TRUE(rowsInOrder) << what.toStdString();
        out.transactions = n;

        // What a load does next: memo and payee from the raw texts.
        for (TParsedTransaction *T : transactions) {
            T->SetMemo(T->RawMemo());
            if (!T->RawName().isEmpty())
                T->SetPayee(T->RawName());
            else
                T->SetPayee(CleanupPayee(T->Memo()));
        }

        int bad = 0;
        for (TParsedTransaction *T : transactions) {
            if (bad >= 3)
                break;
            if (!IsValidAmount(T->Amount())) {
                ++bad;
                ADD_FAILURE() << "amount " << T->Amount() << " of row " << T->Row() << " ("
                              << rtl::LeftStr(T->RawDate(), 40).toStdString() << "): " << what.toStdString();
            }
            if (!IsNoneOrValidDate(T->Date())) {
                ++bad;
                ADD_FAILURE() << "date " << T->Date() << " from '" << rtl::LeftStr(T->RawDate(), 40).toStdString()
                              << "' of row " << T->Row() << ": " << what.toStdString();
            }
            if (const TParsedTransactionList *parts = T->SplitList())
                for (const TParsedTransaction *part : *parts)
                    if (!IsValidAmount(part->SplitAmount())) {
                        ++bad;
                        ADD_FAILURE() << "split amount " << part->SplitAmount() << ": " << what.toStdString();
                    }
        }

        // Convert.
        for (int k = 0; k < in.targets; ++k) {
            const quint8 target = kTargets[k];
            const int records = WriteQIF(transactions, target, what);
            EXPECT_EQ(records, n) << what.toStdString();
            out.records += records;
        }
    }
    SetNoBodyDetection(false);
    ModelShutdown();
    if (trace)
        std::fprintf(stderr, "  %lld ms, %d lines, %d transactions\n", timer.elapsed(), out.lines, out.transactions);
    return out;
}

// ---- seeds and mutations ----------------------------------------------------------------

struct TSeed {
    QString name;
    QByteArray bytes;
};

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Every text statement of the corpus (the two real workbooks left out) and every import fixture.
std::vector<TSeed> Seeds()
{
    std::vector<TSeed> seeds;
    const QStringList workbooks = {QStringLiteral("63_fineco_it.xlsx"), QStringLiteral("65_uob_sg.xls")};
    const QDir corpus(CorpusPath(QStringLiteral("files")));
    for (const QString &name : corpus.entryList(QDir::Files, QDir::Name)) {
        if (workbooks.contains(name))
            continue;
        seeds.push_back({name, ReadAll(CorpusPath(QStringLiteral("files/") + name))});
    }
    const QDir fixtures(DataPath(QStringLiteral("import")));
    for (const QString &name : fixtures.entryList(QDir::Files, QDir::Name))
        seeds.push_back({name, ReadAll(DataPath(QStringLiteral("import/") + name))});
    return seeds;
}

// A deterministic generator: the same seed gives the same cases on every machine (only the
// raw 32-bit output of mt19937 is used, never a library distribution).
class TRandom {
public:
    explicit TRandom(quint32 seed) : engine_(seed) {}
    int Below(int n) { return n <= 0 ? 0 : int(engine_() % quint32(n)); }
    bool OneIn(int n) { return Below(n) == 0; }

private:
    std::mt19937 engine_;
};

QList<QByteArray> SplitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    return lines;
}

QByteArray JoinByteLines(const QList<QByteArray> &lines) { return lines.join('\n'); }

// Texts that a damaged or hostile statement puts into a field.
const char *const kTokens[] = {
    "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
    "1e308", "-1e308", "1E999", "-0", "-0.00", "0", "(9999999999999.99)", "-9999999999999.99", "999999999999.991",
    "-999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
    "1.7976931348623157e308", "NaN", "inf", "-inf", "--5", "((1))", "1,,,,2", "1..2", ".", ",", "-", "$",
    "12.50 DR", "12.50CR", "100 OD", "29/02/2023", "00/00/0000", "31/13/2024", "99/99/9999", "0001-01-01",
    "9999-12-31", "10000-01-01", "12/31/9999", "1/1/0", "0/0/0", "2024-02-30", "30.02.2024", "31.04.2024",
    "20240230", "2024/13/01", "13/13/13", "1/1/1", "01.01.", "Feb 30, 2024", "32-Jan-2024", "\"", "\"\"",
    "\"\"\"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "TOTAL:", "OPENING BALANCE", "Date,Amount,Payee",
    "Date;Betrag;Buchungstext", "CHECK 12345678901234567890", "DR", "CR", "*", "^", "!Type:Bank",
};
constexpr int kTokenCount = int(sizeof(kTokens) / sizeof(kTokens[0]));

const char kSeparators[] = {',', ';', '\t', '|'};

QByteArray Token(TRandom &r)
{
    if (r.OneIn(12))
        return QByteArray(400, '9');
    return QByteArray(kTokens[r.Below(kTokenCount)]);
}

QByteArray Repeat(const QByteArray &row, int n)
{
    QByteArray out;
    out.reserve(row.size() * n);
    for (int i = 0; i < n; ++i)
        out += row;
    return out;
}

// One mutation of the bytes; `what` receives its name.
void Mutate(QByteArray &b, TRandom &r, QString &what)
{
    const int kind = r.Below(16);
    const int size = int(b.size());
    const int at = r.Below(size + 1);
    switch (kind) {
    case 0: {  // byte flips
        const int flips = 1 + r.Below(8);
        for (int k = 0; k < flips && size > 0; ++k)
            b[r.Below(size)] = char(r.OneIn(2) ? (b[r.Below(size)] ^ char(1 << r.Below(8))) : char(r.Below(256)));
        what += QStringLiteral(" flip%1").arg(flips);
        break;
    }
    case 1: {  // delete a line
        QList<QByteArray> lines = SplitByteLines(b);
        if (!lines.isEmpty())
            lines.removeAt(r.Below(int(lines.size())));
        b = JoinByteLines(lines);
        what += QStringLiteral(" delete-line");
        break;
    }
    case 2: {  // duplicate a line
        QList<QByteArray> lines = SplitByteLines(b);
        const int i = r.Below(int(lines.size()));
        const int copies = r.OneIn(4) && lines.value(i).size() < 1000 ? 50 : 1;
        for (int k = 0; k < copies; ++k)
            lines.insert(i, lines.value(i));
        b = JoinByteLines(lines);
        what += QStringLiteral(" duplicate-line x%1").arg(copies);
        break;
    }
    case 3: {  // swap two lines
        QList<QByteArray> lines = SplitByteLines(b);
        if (lines.size() >= 2)
            lines.swapItemsAt(r.Below(int(lines.size())), r.Below(int(lines.size())));
        b = JoinByteLines(lines);
        what += QStringLiteral(" swap-lines");
        break;
    }
    case 4:  // stray quote
        b.insert(at, '"');
        what += QStringLiteral(" quote@%1").arg(at);
        break;
    case 5:  // stray separator
        b.insert(at, kSeparators[r.Below(4)]);
        what += QStringLiteral(" separator@%1").arg(at);
        break;
    case 6:  // NUL
        b.insert(at, '\0');
        what += QStringLiteral(" nul@%1").arg(at);
        break;
    case 7: {  // CR without LF: line ends turned into lone CRs, or a CR inserted
        if (r.OneIn(2)) {
            b.replace("\r\n", "\r");
            b.replace('\n', '\r');
            what += QStringLiteral(" cr-only");
        } else {
            b.insert(at, '\r');
            what += QStringLiteral(" cr@%1").arg(at);
        }
        break;
    }
    case 8: {  // a very long field (100 000 characters), a long cell or a run of separators
        const int pick = r.Below(4);
        if (pick == 0) {
            const char fill = "A9\" "[r.Below(4)];
            b.insert(at, QByteArray(100000, fill));
            what += QStringLiteral(" long-field('%1')@%2").arg(QChar(fill)).arg(at);
        } else if (pick == 1) {
            const char sep = kSeparators[r.Below(4)];
            b.insert(at, QByteArray(500, sep));
            what += QStringLiteral(" separator-run('%1')@%2").arg(QChar(sep)).arg(at);
        } else {
            b.insert(at, Repeat("Ab 12.50 ", 300));
            what += QStringLiteral(" long-cell@%1").arg(at);
        }
        break;
    }
    case 9:
    case 10:
    case 11: {  // a field of a line replaced by a hostile token
        QList<QByteArray> lines = SplitByteLines(b);
        const int li = r.Below(int(lines.size()));
        QByteArray &line = lines[li];
        const char sep = kSeparators[r.Below(4)];
        QList<QByteArray> fields = line.split(sep);
        const int fi = r.Below(int(fields.size()));
        fields[fi] = Token(r);
        line = fields.join(sep);
        b = JoinByteLines(lines);
        what += QStringLiteral(" token(line %1, field %2)").arg(li).arg(fi);
        break;
    }
    case 12: {  // a lone byte-order mark
        static const char *const boms[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB"};
        b.insert(r.OneIn(2) ? 0 : at, boms[r.Below(4)]);
        what += QStringLiteral(" bom");
        break;
    }
    case 13:  // truncated (also inside a multi-byte character)
        b.truncate(at);
        what += QStringLiteral(" truncate@%1").arg(at);
        break;
    case 14: {  // every separator of a line doubled, or a line of only separators
        QList<QByteArray> lines = SplitByteLines(b);
        const int li = r.Below(int(lines.size()));
        lines.insert(li, QByteArray(1 + r.Below(200), kSeparators[r.Below(4)]));
        b = JoinByteLines(lines);
        what += QStringLiteral(" separator-line@%1").arg(li);
        break;
    }
    default: {  // many lines appended from the file itself (row order shuffled)
        QList<QByteArray> lines = SplitByteLines(b);
        const int n = int(lines.size());
        for (int k = 0; k < 40 && n > 0; ++k)
            lines.append(lines.value(r.Below(n)));
        b = JoinByteLines(lines);
        what += QStringLiteral(" append-rows");
        break;
    }
    }
}

class Robustness : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        TQIFParser::Initialize();
    }
    void TearDown() override
    {
        SetNoBodyDetection(false);
        ImportTest::TearDown();
    }
};

} // namespace

TEST_F(Robustness, EveryStatementInEveryCodePage)
{
    const std::vector<TSeed> seeds = Seeds();
    ASSERT_GE(seeds.size(), 40u) << "corpus or fixtures missing";
    int order = 0;
    for (const TSeed &seed : seeds) {
        ASSERT_FALSE(seed.bytes.isEmpty()) << seed.name.toStdString();
        for (int cp : kCodePages) {
            TInput in;
            in.label = seed.name;
            in.bytes = seed.bytes;
            in.fileName = seed.name;
            in.codePage = cp;
            in.dateOrder = order++ % 3;
            RunCase(in);
        }
    }
}

TEST_F(Robustness, MutatedStatements)
{
    const std::vector<TSeed> seeds = Seeds();
    ASSERT_GE(seeds.size(), 40u) << "corpus or fixtures missing";
    TRandom r(20240615u);
    int cases = 0;
    int withTransactions = 0;
    for (const TSeed &seed : seeds) {
        for (int k = 0; k < kMutationsPerFile; ++k) {
            TInput in;
            in.bytes = seed.bytes;
            QString what;
            const int steps = 1 + (r.OneIn(3) ? r.Below(4) : 0);
            for (int s = 0; s < steps; ++s)
                Mutate(in.bytes, r, what);
            in.label = QStringLiteral("%1 #%2:%3").arg(seed.name).arg(k).arg(what);
            in.fileName = seed.name;
            in.codePage = kCodePages[r.Below(kCodePageCount)];
            in.dateOrder = r.Below(3);
            in.processAsIs = r.OneIn(8);
            in.targets = kMutatedTargets;
            if (RunCase(in).transactions > 0)
                ++withTransactions;
            ++cases;
        }
    }
    // Most damaged statements still hold readable rows; a generator that destroyed every
    // file would test nothing but the empty path.
    EXPECT_GT(withTransactions, cases / 3);
}

// ---- explicit inputs --------------------------------------------------------------------

struct TTableCase {
    const char *label;
    QByteArray bytes;
    int minTransactions;  // rows that the rules keep
    int maxTransactions;
};

QByteArray NumberedRows(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "01/" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2024,-"
            + QByteArray::number(1 + i % 900) + ".25,Shop " + QByteArray::number(i) + "\n";
    return out;
}

QByteArray ManyColumns(int columns, int rows)
{
    QByteArray head = "Date,Amount,Payee";
    for (int c = 3; c < columns; ++c)
        head += ",Extra " + QByteArray::number(c);
    QByteArray out = head + "\n";
    for (int r = 0; r < rows; ++r) {
        QByteArray row = "03/" + QByteArray::number(1 + r % 28) + "/2024,-" + QByteArray::number(r + 1)
            + ".50,Payee " + QByteArray::number(r);
        for (int c = 3; c < columns; ++c)
            row += ",x" + QByteArray::number(c % 10);
        out += row + "\n";
    }
    return out;
}

std::vector<TTableCase> TableCases()
{
    std::vector<TTableCase> t;
    t.push_back({"empty file", QByteArray(), 0, 0});
    t.push_back({"only separators", QByteArray(",,,,,,,,\n,,,,\n;;;;\n\t\t\t\n||||\n"), 0, 0});
    t.push_back({"only quotes", QByteArray("\"\"\"\"\"\n\"\n\"\"\n\"\"\"\n"), 0, 0});
    t.push_back({"header without rows", QByteArray("Date,Amount,Payee,Memo\n"), 0, 0});
    t.push_back({"lone UTF-8 byte-order mark", QByteArray("\xEF\xBB\xBF"), 0, 0});
    t.push_back({"lone UTF-16 byte-order mark", QByteArray("\xFF\xFE"), 0, 0});
    t.push_back({"byte-order marks only", QByteArray("\xEF\xBB\xBF\xFF\xFE\xFE\xFF\xEF\xBB\xBF"), 0, 0});
    t.push_back({"NULs only", QByteArray(64, '\0'), 0, 0});
    t.push_back({"CRs only", QByteArray(5000, '\r'), 0, 0});
    t.push_back({"impossible dates", QByteArray("Date,Amount,Payee\n29/02/2023,1.00,A\n00/00/0000,2.00,B\n"
                                                "31/13/2024,3.00,C\n02/29/2023,4.00,D\n"),
                 0, 4});
    // A negative amount below the limit ("-" and 119 nines, "(" 100 nines ")") was taken as it
    // was; turned positive by a debit/credit column or a credit flag it also passed the limit
    // from above. Such a cell is no amount now; the row keeps its date.
    t.push_back({"huge numbers", "Date,Amount,Payee\n01/02/2024," + QByteArray(400, '9') + ",A\n"
                                 "01/03/2024,1e308,B\n01/04/2024,-0,C\n01/05/2024,-" + QByteArray(119, '9')
                                 + ",D\n01/06/2024,(" + QByteArray(100, '9') + "),E\n",
                 1, 5});
    t.push_back({"huge debit and credit", "Date,Debit,Credit,Payee\n01/02/2024,-" + QByteArray(60, '9') + ",,A\n"
                                          "01/03/2024,,-" + QByteArray(60, '9') + ",B\n01/04/2024,12.50,,C\n",
                 1, 3});
    t.push_back({"huge amount with a credit flag",
                 "Date,Amount,Type,Payee\n01/02/2024,-" + QByteArray(60, '9') + ",CR,A\n"
                 "01/03/2024,-" + QByteArray(60, '9') + ",DR,B\n01/04/2024,12.50,DR,C\n",
                 1, 3});
    return t;
}

TEST_F(Robustness, ExplicitInputs)
{
    for (const TTableCase &c : TableCases()) {
        for (int cp : {int(rtl::CP_UTF8), 1252}) {
            TInput in;
            in.label = QString::fromLatin1(c.label);
            in.bytes = c.bytes;
            in.fileName = QStringLiteral("statement.csv");
            in.codePage = cp;
            const TOutcome out = RunCase(in);
            EXPECT_GE(out.transactions, c.minTransactions) << Describe(in).toStdString();
            EXPECT_LE(out.transactions, c.maxTransactions) << Describe(in).toStdString();
        }
    }
}

// Large inputs: each finishes, and every row that the rules keep is kept.
TOutcome RunLarge(const char *label, const QByteArray &bytes)
{
    TInput in;
    in.label = QString::fromLatin1(label);
    in.bytes = bytes;
    in.fileName = QStringLiteral("statement.csv");
    in.targets = 1;
    return RunCase(in);
}

// 20 000 rows under a header whose last field opens a quote that never closes: the quote
// joins nothing, every row stays a row.
TEST_F(Robustness, UnclosedQuoteOnLineOneOf20000)
{
    const TOutcome out = RunLarge("unclosed quote", "Date,Amount,\"Payee\n" + NumberedRows(20000));
    EXPECT_EQ(out.lines, 20001);
    EXPECT_EQ(out.transactions, 20000);
}

// One line of 1 MB, without a line break: at most that one row.
TEST_F(Robustness, OneMegabyteLine)
{
    const QByteArray pattern = "01/02/2024,-12.50,Shop \"x\" on the corner of 5th and Main;|Memo 42 ";
    const TOutcome out = RunLarge("1 MB line", Repeat(pattern, int(1048576 / pattern.size()) + 1));
    EXPECT_EQ(out.lines, 1);
    EXPECT_LE(out.transactions, 1);
}

// 5 000 columns: the date, amount and payee columns are found and every row is kept.
TEST_F(Robustness, FiveThousandColumns)
{
    const TOutcome out = RunLarge("5 000 columns", ManyColumns(5000, 3));
    EXPECT_EQ(out.transactions, 3);
}
