#include "import/ReadingCheck.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "model/AmountHelper.h"
#include "model/DateHelper.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

namespace {

// A statement spans days to a few years; dates spread over decades are misread.
constexpr double kGoodSpanDays = 5 * 366;
constexpr double kFailSpanDays = 10 * 366;
// Columns whose cells are tested as dates, at most this many cells each.
constexpr int kDateTestsPerColumn = 30;
// At most this many alternatives of one kind (date columns, amount columns, flag columns).
constexpr int kColumnsPerKind = 8;



// Set while CheckReadingPassByPass runs: every pass splits the lines and converts the dates
// again, as the plain form of the check.
thread_local bool gPassByPass = false;

// A row's cells as a pass reads them: views of its line, or of the fields that the full
// split made of it, the empty cells up to the header's width added.
using TCells = std::vector<QStringView>;

bool AllEmpty(const TCells &cells)
{
    return std::all_of(cells.begin(), cells.end(), [](QStringView c) { return c.isEmpty(); });
}

// The cells of `row` as views of its fields, the empty cells up to `width` added.
void ViewsOf(const QStringList &row, qsizetype width, TCells &cells)
{
    cells.assign(row.cbegin(), row.cend());
    if (qsizetype(cells.size()) < width)
        cells.resize(size_t(width));
}


// Whether the text holds a "/" or a "-" (a date of those marks may), in one pass.
bool HasSlashOrDash(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c == u'/' || c == u'-'; });
}

// Whether a row holds the "TOTAL:" that ends the rows when it is the last line.
bool HoldsTotal(const TCells &cells)
{
    for (const QStringView c : cells)
        if (rtl::UpperCaseAscii(c.toString()).contains(QStringLiteral("TOTAL:")))
            return true;
    return false;
}

// Calls fn(cells) for every row that the scan converts: from the first data row, lines
// holding the separator, rows with a non-empty cell, as wide as the header at least; a
// last line with "TOTAL:" in a table that starts below the second line ends the rows.
// Each line is split as it comes (the split may turn dots as date separators off).
template <typename Fn>
void ForEachScanRow(const QStringList &lines, const TCSVConfig &config, qsizetype width, Fn fn)
{
    QStringList row;
    TCells cells;
    const int n = int(lines.size());
    const int first = FirstDataRow(config);
    const QChar separator = config.CFieldSeparator;
    for (int i = first; i < n; ++i) {
        if (!lines[i].contains(separator))
            continue;
        ParseCSVLine(lines[i], row, separator);
        ViewsOf(row, width, cells);
        if (AllEmpty(cells))
            continue;
        if (i == n - 1 && first > 1 && HoldsTotal(cells))
            break;
        fn(cells);
    }
}

// The scan rows of a statement, split once: the first pass splits every line and keeps
// where each cell stands in its line, and every later pass reads the cells back from
// there. A later pass leaves the date helper's dot switch as splitting the line again
// would: the split turns dots as date separators off when they are on and a cell written
// with "/" or "-" (no signed amount) is a date; what a line does is learnt once.
// A plain line is split into views of itself; a line that needs the full split keeps its
// cells only when they are all parts of its text (quotes written twice, blanks that the
// split replaces are not): otherwise it is split again.
class TScanRows {
public:
    explicit TScanRows(const QStringList &lines) : lines_(lines) {}

    // The first pass: as ForEachScanRow, and the rows are kept.
    template <typename Fn>
    void Split(const TCSVConfig &config, qsizetype width, Fn fn)
    {
        first_ = FirstDataRow(config);
        separator_ = config.CFieldSeparator;
        width_ = width;
        entries_.clear();
        cells_.clear();
        QStringList row;
        TCells cells;
        const int n = int(lines_.size());
        if (n > first_) {
            entries_.reserve(size_t(n - first_));
            cells_.reserve(size_t(n - first_) * size_t(qMax<qsizetype>(width, 1)));
        }
        for (int i = first_; i < n; ++i) {
            const QString &line = lines_[i];
            if (!line.contains(separator_))
                continue;
            const bool dotsBefore = TDateHelper::IsDotConsideredAsSeparator();
            // The plain form of the check splits every line in full.
            const bool plain = !gPassByPass && SplitPlainCSVLine(line, separator_, cells);
            if (plain) {
                if (qsizetype(cells.size()) < width_)
                    cells.resize(size_t(width_));
            } else {
                ParseCSVLine(line, row, separator_);
                while (row.size() < width_)
                    row.append(QString());
                ViewsOf(row, width_, cells);
            }
            // A row of empty cells tests no cell as a date: it needs no place among the rows.
            if (AllEmpty(cells))
                continue;
            TEntry e;
            e.line = i;
            e.count = quint16(qMin(qsizetype(cells.size()), kMaxPlace));
            if (dotsBefore)
                e.dateLike = TDateHelper::IsDotConsideredAsSeparator() ? 0 : 1;
            if (plain)
                KeepViews(e, cells);
            else
                Keep(e, row);
            const bool total = i == n - 1 && first_ > 1 && HoldsTotal(cells);
            e.stop = total;
            entries_.push_back(e);
            if (total)
                break;
            fn(cells);
        }
        split_ = true;
    }

    // The rows of a reading are those of the first pass: the same table of the same lines.
    bool Replays(const TCSVConfig &config) const
    {
        return split_ && !gPassByPass && FirstDataRow(config) == first_ && config.CFieldSeparator == separator_;
    }

    // Every later pass: the rows of the first, for a reading of the same table.
    template <typename Fn>
    void ForEach(const TCSVConfig &config, Fn fn)
    {
        if (!Replays(config)) {
            ForEachScanRow(lines_, config, width_, fn);
            return;
        }
        QStringList row;
        TCells cells;
        for (TEntry &e : entries_) {
            Fill(e, row, cells);
            if (!e.stop)
                fn(cells);
        }
    }

    // The most rows that ForEach gives for `config` when it is known (0 when not): room for
    // what a pass keeps per row is taken once.
    size_t MostRows(const TCSVConfig &config) const { return Replays(config) ? entries_.size() : 0; }

    // Whether row r (counted as ForEach counts them) kept its cells.
    bool KeepsCells(size_t r) const { return r < entries_.size() && entries_[r].cells >= 0; }

    // A cell of a row that kept its cells; empty beyond its row.
    QString Cell(size_t r, int column) const
    {
        const TEntry &e = entries_[r];
        if (column < 0 || column >= e.count)
            return QString();
        const QStringView text = Text(e, column);
        return text.isEmpty() ? QString() : text.toString();
    }

private:
    // A row's place and a cell's place are kept small (every byte of them is touched once
    // per row): a line too long or a row too wide for them keeps no cells and is split again.
    struct TEntry {
        int line = 0;
        int cells = -1;           // the first of its cells in cells_; -1: split again
        quint16 count = 0;        // cells of the row, empty ones added up to the header's width
        signed char dateLike = -1; // the split turns dots off: 1 yes, 0 no, -1 not yet known
        bool stop = false;        // the "TOTAL:" line that ends the rows
    };
    struct TSpan {
        quint16 from = 0;
        quint16 size = 0;  // 0: an empty cell
    };
    static constexpr qsizetype kMaxPlace = std::numeric_limits<quint16>::max();

    QStringView Text(const TEntry &e, int column) const
    {
        const TSpan &s = cells_[size_t(e.cells) + size_t(column)];
        return QStringView(lines_[e.line]).mid(s.from, s.size);
    }

    // Where `cell` stands in `line` from `at` on, -1 when it does not. A cell stands just
    // after the separator (or a quote or a blank) that ends the cell before it: those few
    // places are tried first.
    static qsizetype Find(QStringView line, QStringView cell, qsizetype at)
    {
        const qsizetype size = cell.size();
        const qsizetype last = qMin(at + 4, line.size() - size);
        for (qsizetype p = at; p <= last; ++p)
            if (std::equal(cell.begin(), cell.end(), line.begin() + p))
                return p;
        return line.indexOf(cell, at);
    }

    // Where each cell of `row` (the full split of its line) stands in its line; an empty
    // cell must be the null text the split gives for one.
    void Keep(TEntry &e, const QStringList &row)
    {
        const QStringView line(lines_[e.line]);
        if (line.size() > kMaxPlace || row.size() > kMaxPlace)
            return;
        const size_t start = cells_.size();
        qsizetype at = 0;
        for (const QString &cell : row) {
            TSpan s;
            if (cell.isEmpty()) {
                if (!cell.isNull()) {
                    cells_.resize(start);
                    return;
                }
            } else {
                const qsizetype pos = Find(line, cell, at);
                if (pos < 0) {
                    cells_.resize(start);
                    return;
                }
                s.from = quint16(pos);
                s.size = quint16(cell.size());
                at = pos + cell.size();
            }
            cells_.push_back(s);
        }
        e.cells = int(start);
    }

    // Where each cell of a plain line's split stands: the views are parts of the line.
    void KeepViews(TEntry &e, const TCells &cells)
    {
        const QString &line = lines_[e.line];
        if (line.size() > kMaxPlace || qsizetype(cells.size()) > kMaxPlace)
            return;
        e.cells = int(cells_.size());
        for (const QStringView cell : cells) {
            TSpan s;
            if (!cell.isEmpty()) {
                s.from = quint16(cell.data() - line.constData());
                s.size = quint16(cell.size());
            }
            cells_.push_back(s);
        }
    }

    // The cells of an entry, with the split's effect on the dot switch.
    void Fill(TEntry &e, QStringList &row, TCells &cells)
    {
        if (e.cells < 0) {
            ParseCSVLine(lines_[e.line], row, separator_);
            ViewsOf(row, width_, cells);
            return;
        }
        cells.resize(e.count);
        for (int c = 0; c < e.count; ++c)
            cells[size_t(c)] = Text(e, c);
        if (!TDateHelper::IsDotConsideredAsSeparator())
            return;
        if (e.dateLike < 0) {
            e.dateLike = 0;
            for (const QStringView cell : cells)
                if (HasSlashOrDash(cell) && !IsSignedNumberText(cell)
                    && TDateHelper::IsDate(cell.toString(), false)) {
                    e.dateLike = 1;
                    break;
                }
        }
        if (e.dateLike == 1)
            TDateHelper::ConsiderDotAsSeparator(false);
    }

    const QStringList &lines_;
    int first_ = 0;
    QChar separator_;
    qsizetype width_ = 0;
    bool split_ = false;
    std::vector<TEntry> entries_;
    std::vector<TSpan> cells_;
};

bool HasLetter(QStringView s)
{
    for (const QChar c : s)
        if (c.isLetter())
            return true;
    return false;
}

// A cell that reads as a non-zero amount the way the content step reads amounts.
// `plain`: the cell is a plain amount, read as it stands.
bool MoneyCell(QStringView cell, double &value, bool &decimals, bool &plain)
{
    plain = false;
    if (!HasDigitOneToNine(cell))
        return false;
    // A plain amount such as "-224.10" or "-224,10" (the amount column's every cell) is
    // read as it stands, as the clean-up and the conversion would read it.
    bool converts = false;
    qsizetype places = 0;
    if (!gPassByPass && TAmountHelper::ConvertPlainAmount(cell, converts, value, places)) {
        decimals = places == 2;
        plain = true;
        return converts && value != 0 && qAbs(value) <= TAmountHelper::MaxAmount;
    }
    // Most other filled cells are words (payees, memos, categories): the quick proof spares
    // them the clean-up.
    if (TAmountHelper::NeverStrictAmount(cell))
        return false;
    const QString text = cell.toString();
    QString cleaned;
    if (!TAmountHelper::CleanupOfPlainAmount(text, cleaned))
        cleaned = TAmountHelper::AmountCleanup(rtl::UpperCaseAscii(rtl::Trim(text)));
    if (!TAmountHelper::TryConvertAmount(cleaned, value, true) || value == 0 || qAbs(value) > TAmountHelper::MaxAmount)
        return false;
    const int len = int(cleaned.size());
    decimals = (cleaned.indexOf(u'.') + 1 == len - 2 || cleaned.indexOf(u',') + 1 == len - 2) && len > 2;
    return true;
}

// What the columns of a statement hold, from one pass over its data rows.
struct TSurvey {
    struct TColumn {
        int filled = 0;
        int amounts = 0;    // non-zero amounts
        int decimals = 0;   // of them written with two decimals
        int negatives = 0;
        int dateTests = 0;
        int dates = 0;
        int flags = 0;      // cells that say debit or credit
        bool varied = false;
        double first = 0;
    };
    rtl::TStringList header;
    std::vector<TColumn> columns;
    // Per data row, the columns that hold a non-zero amount: moneyColumns[moneyStart[r] ..
    // moneyStart[r + 1]).
    std::vector<int> moneyColumns;
    std::vector<double> moneyValues;  // the amounts, beside their columns
    // Beside them, whether the cell is a plain amount ("-224.10", "-224,10"), which the row
    // conversion reads as the same value: a pass over the same rows takes it from here.
    std::vector<char> moneyPlain;
    std::vector<int> moneyStart{0};
    int rows = 0;

    bool DateColumn(int c) const
    {
        const TColumn &k = columns[size_t(c)];
        return k.dateTests >= 2 && k.dates * 10 >= k.dateTests * 8;
    }
    // Amounts on most filled rows, some with decimals or a sign, not one value, no dates.
    bool MoneyColumn(int c) const
    {
        const TColumn &k = columns[size_t(c)];
        return k.amounts > 0 && k.amounts * 10 >= k.filled * 8 && (k.decimals > 0 || k.negatives > 0) && k.varied
            && !DateColumn(c);
    }
    bool FlagColumn(int c) const
    {
        const TColumn &k = columns[size_t(c)];
        return k.flags >= 2 && k.flags * 10 >= k.filled * 9;
    }
    // The amount of data row r in column c when the cell is a plain amount (as
    // TryConvertRowAmount reads it); false when it is not, or holds no non-zero amount.
    bool PlainAmount(size_t r, int c, double &value) const
    {
        for (int m = moneyStart[r]; m < moneyStart[r + 1]; ++m)
            if (moneyColumns[size_t(m)] == c) {
                if (!moneyPlain[size_t(m)])
                    return false;
                value = moneyValues[size_t(m)];
                return true;
            }
        return false;
    }
};

// Columns that hold a running balance: from one row to the next that holds a value in the
// column, the value changes by an amount that another column holds on one of the two rows
// (money in and money out columns write it without a sign), on nearly every such step.
std::vector<char> BalanceColumns(const TSurvey &s)
{
    const size_t n = s.columns.size();
    std::vector<char> balance(n, 0);
    std::vector<int> steps(n, 0), matched(n, 0);
    std::vector<qint64> last(n, 0);
    std::vector<int> lastRow(n, -1);
    auto holds = [&](int r, int except, qint64 v) {
        for (int m = s.moneyStart[size_t(r)]; m < s.moneyStart[size_t(r) + 1]; ++m)
            if (s.moneyColumns[size_t(m)] != except && qAbs(qRound64(s.moneyValues[size_t(m)] * 100)) == v)
                return true;
        return false;
    };
    for (int r = 0; r < s.rows; ++r) {
        for (int m = s.moneyStart[size_t(r)]; m < s.moneyStart[size_t(r) + 1]; ++m) {
            const int c = s.moneyColumns[size_t(m)];
            const qint64 v = qRound64(s.moneyValues[size_t(m)] * 100);
            if (lastRow[size_t(c)] == r - 1 && r > 0) {
                const qint64 change = qAbs(v - last[size_t(c)]);
                ++steps[size_t(c)];
                if (change != 0 && (holds(r, c, change) || holds(r - 1, c, change)))
                    ++matched[size_t(c)];
            }
            last[size_t(c)] = v;
            lastRow[size_t(c)] = r;
        }
    }
    for (size_t c = 0; c < n; ++c)
        balance[c] = steps[c] >= 1 && matched[c] * 10 >= steps[c] * 9;
    return balance;
}

// The survey is the first pass over the rows: `rows` keeps them for the readings.
TSurvey Survey(const QStringList &lines, const TCSVConfig &config, TScanRows &rows)
{
    TSurvey s;
    GetHeader(lines, s.header, config);
    s.columns.assign(size_t(s.header.size()), TSurvey::TColumn());
    const QString format = TDateHelper::GetCurrentDateFormat();
    // Short cells repeat (categories, codes, flags): the answer for a text is kept, for a
    // bounded number of texts, as the test searches long lists of words.
    constexpr qsizetype kFlagMemoSize = 1024;
    QHash<QString, bool> flagMemo;
    const auto FlagCell = [&flagMemo](QStringView cell) {
        if (const auto it = flagMemo.constFind(rtl::RawText(cell)); it != flagMemo.constEnd())
            return it.value();
        const QString text = cell.toString();
        const bool flag = FlagCellType(text) != 0;
        if (flagMemo.size() < kFlagMemoSize)
            flagMemo.insert(text, flag);
        return flag;
    };
    // A row's first money column takes its room once: there are no more rows than lines.
    s.moneyStart.reserve(size_t(lines.size()) + 1);
    rows.Split(config, s.header.size(), [&](const TCells &row) {
        ++s.rows;
        const int m = int(qMin(qsizetype(row.size()), s.header.size()));
        for (int c = 0; c < m; ++c) {
            const QStringView cell = row[size_t(c)];
            if (cell.isEmpty())
                continue;
            TSurvey::TColumn &k = s.columns[size_t(c)];
            ++k.filled;
            double value = 0;
            bool decimals = false;
            bool plain = false;
            if (MoneyCell(cell, value, decimals, plain)) {
                if (k.amounts == 0)
                    k.first = value;
                else if (value != k.first)
                    k.varied = true;
                ++k.amounts;
                k.decimals += decimals ? 1 : 0;
                k.negatives += value < 0 ? 1 : 0;
                s.moneyColumns.push_back(c);
                s.moneyValues.push_back(value);
                s.moneyPlain.push_back(plain ? 1 : 0);
            } else if (k.dateTests < kDateTestsPerColumn && HasDigitOneToNine(cell)) {
                ++k.dateTests;
                // Dots count as date separators while a column is tested, as when the scan
                // starts (splitting a line may have turned them off).
                if (!TDateHelper::IsDotConsideredAsSeparator())
                    TDateHelper::ConsiderDotAsSeparator(true);
                rtl::TDate d = 0;
                if (TDateHelper::ConvertDate(rtl::Trim(cell.toString()), d, format, 0))
                    ++k.dates;
            }
            // A plain amount holds no letter.
            if (cell.size() <= 12 && !plain && HasLetter(cell) && FlagCell(cell))
                ++k.flags;
        }
        s.moneyStart.push_back(int(s.moneyColumns.size()));
    });
    return s;
}

// What the rows show under one reading: the raw counts the evidence lines judge.
struct TFacts {
    int rows = 0;          // data rows
    int kept = 0;          // rows the scan keeps
    bool dateColumn = false;
    int dated = 0;         // kept rows with a readable date
    double firstDate = 0;
    double lastDate = 0;
    int stepsUp = 0;       // consecutive dated rows getting later
    int stepsDown = 0;     // ... earlier
    int amounts = 0;       // kept rows with a non-zero amount
    bool oneValue = false; // every non-zero amount the same, on three rows or more
    int zeroBeside = 0;    // rows with no amount while a money column the reading leaves out holds one
    QString zeroBesideColumn;
    int dropped = 0;       // rows left out that hold an amount
    bool pair = false;     // money in and money out read from two columns
    int pairRows = 0;      // rows with money in or out
    int pairBoth = 0;      // rows with both
    bool balance = false;  // a balance column is read
    int balanceSteps = 0;  // consecutive kept rows with a balance each
    int balanceAgree = 0;  // steps where the balance moves by the amount (best way round)
    bool balanceMoves = false;  // a running balance changes at least once
    quint64 fingerprint = 0;
};

QString Percent(int part, int whole)
{
    return whole > 0 ? QString::number(qRound(100.0 * part / whole)) + u'%' : QStringLiteral("-");
}

// ---- the evidence table -------------------------------------------------------------------
// One line per thing the rows show; each gives a verdict, a score and its words. A new rule
// is one more line here.

struct TEvidenceRule {
    const char *name;
    // False when the line says nothing about this reading (it is left out).
    bool (*applies)(const TFacts &);
    TEvidence (*judge)(const TFacts &);
};

TEvidence Line(TVerdict v, double score, const QString &text)
{
    TEvidence e;
    e.Verdict = v;
    e.Score = score;
    e.Text = text;
    return e;
}

TVerdict ByShare(double share, double good, double fail)
{
    return share >= good ? TVerdict::Good : share < fail ? TVerdict::Fail : TVerdict::Weak;
}

const TEvidenceRule kEvidence[] = {
    {"dates", [](const TFacts &f) { return f.rows > 0; },
     [](const TFacts &f) {
         if (!f.dateColumn)
             return Line(TVerdict::Fail, 0, QStringLiteral("no date column: every row would be dated today"));
         const double share = double(f.dated) / f.rows;
         return Line(ByShare(share, 0.9, 0.5), share,
                     QStringLiteral("%1 of %2 rows have a readable date (%3)").arg(f.dated).arg(f.rows).arg(Percent(f.dated, f.rows)));
     }},
    {"date span", [](const TFacts &f) { return f.dated >= 2; },
     [](const TFacts &f) {
         const double days = f.lastDate - f.firstDate;
         const TVerdict v = days <= kGoodSpanDays ? TVerdict::Good : days > kFailSpanDays ? TVerdict::Fail : TVerdict::Weak;
         return Line(v, days <= kGoodSpanDays ? 1.0 : 0.0,
                     QStringLiteral("%1 to %2 (%3 days)")
                         .arg(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.firstDate),
                              rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.lastDate))
                         .arg(qRound64(days)));
     }},
    // The order the rows run in never fails a reading on its own (a statement may be sorted
    // by something else); it tells readings apart.
    {"date order", [](const TFacts &f) { return f.stepsUp + f.stepsDown > 0; },
     [](const TFacts &f) {
         const int steps = f.stepsUp + f.stepsDown;
         const int with = qMax(f.stepsUp, f.stepsDown);
         const double share = double(with) / steps;
         return Line(share >= 0.9 ? TVerdict::Good : TVerdict::Weak, share,
                     QStringLiteral("%1 of %2 changes of date run %3").arg(with).arg(steps).arg(
                         f.stepsUp >= f.stepsDown ? QStringLiteral("oldest first") : QStringLiteral("newest first")));
     }},
    {"amounts", [](const TFacts &f) { return f.rows > 0; },
     [](const TFacts &f) {
         const double share = double(f.amounts) / f.rows;
         return Line(ByShare(share, 0.8, 0.5), share,
                     QStringLiteral("%1 of %2 rows have a non-zero amount (%3)").arg(f.amounts).arg(f.rows).arg(Percent(f.amounts, f.rows)));
     }},
    {"one value", [](const TFacts &f) { return f.amounts >= 3; },
     [](const TFacts &f) {
         return f.oneValue ? Line(TVerdict::Fail, 0, QStringLiteral("every amount is the same value: a code, not amounts"))
                           : Line(TVerdict::Good, 1, QStringLiteral("the amounts vary"));
     }},
    {"amount beside", [](const TFacts &f) { return f.rows > 0; },
     [](const TFacts &f) {
         const double share = double(f.zeroBeside) / f.rows;
         const TVerdict v = f.zeroBeside == 0 || share <= 0.05 ? TVerdict::Good
                          : (share >= 0.2 && f.zeroBeside >= 2) ? TVerdict::Fail : TVerdict::Weak;
         if (f.zeroBeside == 0)
             return Line(v, 1, QStringLiteral("no row without an amount holds one in another column"));
         return Line(v, 1 - share,
                     QStringLiteral("%1 rows without an amount hold one in column %2").arg(f.zeroBeside).arg(f.zeroBesideColumn));
     }},
    {"money in/out", [](const TFacts &f) { return f.pair && f.pairRows > 0; },
     [](const TFacts &f) {
         const double share = double(f.pairBoth) / f.pairRows;
         const TVerdict v = share <= 0.05 ? TVerdict::Good : share > 0.2 ? TVerdict::Fail : TVerdict::Weak;
         return Line(v, 1 - share,
                     QStringLiteral("%1 of %2 rows fill both columns").arg(f.pairBoth).arg(f.pairRows));
     }},
    {"running balance", [](const TFacts &f) { return f.balance && f.balanceSteps > 0 && f.balanceMoves; },
     [](const TFacts &f) {
         const double share = double(f.balanceAgree) / f.balanceSteps;
         return Line(ByShare(share, 0.9, 0.5), share,
                     QStringLiteral("the balance moves by the amount on %1 of %2 steps (%3)")
                         .arg(f.balanceAgree).arg(f.balanceSteps).arg(Percent(f.balanceAgree, f.balanceSteps)));
     }},
    {"rows left out", [](const TFacts &f) { return f.rows > 0; },
     [](const TFacts &f) {
         const double share = double(f.dropped) / f.rows;
         return Line(f.dropped == 0 ? TVerdict::Good : TVerdict::Weak, 1 - share,
                     QStringLiteral("%1 rows holding an amount are left out").arg(f.dropped));
     }},
};

std::vector<TEvidence> Judge(const TFacts &f)
{
    std::vector<TEvidence> out;
    for (const TEvidenceRule &rule : kEvidence) {
        if (!rule.applies(f))
            continue;
        TEvidence e = rule.judge(f);
        e.Name = QString::fromLatin1(rule.name);
        out.push_back(std::move(e));
    }
    return out;
}

// ---- reading the rows under one reading ---------------------------------------------------

// The columns of a layout's roles, by position in the header (-1 for none).
struct TRoleColumns {
    int date = -1, amount = -1, in = -1, out = -1, flag = -1, balance = -1, memo = -1;
};

class TReader {
public:
    TReader(const QStringList &lines, const TSurvey &survey, TScanRows &rows) : lines_(lines), survey_(survey), rows_(rows) {}
    // The running balance that the content found, read as the balance of a reading that
    // names none.
    void SetFoundBalance(int column) { foundBalance_ = column; }

    TFacts Read(const TReading &reading);

private:
    int Column(const QString &field) const { return field.isEmpty() ? -1 : survey_.header.IndexOf(field); }
    // Dates of the rows for one date column and order, worked out once.
    const std::vector<double> &Dates(const TCSVConfig &config, int dateColumn);
    bool SignWins(const TCSVConfig &config);

    const QStringList &lines_;
    const TSurvey &survey_;
    TScanRows &rows_;
    std::map<std::pair<int, QString>, std::vector<double>> dates_;
    std::map<std::pair<QString, QString>, bool> signWins_;
    int foundBalance_ = -1;
};

const std::vector<double> &TReader::Dates(const TCSVConfig &config, int dateColumn)
{
    const auto key = std::make_pair(dateColumn, config.CDateFormat);
    if (auto it = dates_.find(key); it != dates_.end())
        return it->second;
    std::vector<double> &dates = dates_[key];
    if (dateColumn < 0)
        return dates;
    dates.reserve(rows_.MostRows(config));
    // As the scan reads dates: dots count as date separators until the date column shows a
    // date written with "/" or "-"; a date that can be read only in another order proves that
    // order, and then every date is read again in it.
    int rowsOrder = TDateHelper::GetDefaultDateFormats().IndexOf(
        config.CDateFormat.isEmpty() ? TDateHelper::PreferredDateFormat() : config.CDateFormat);
    if (rowsOrder < 0)
        rowsOrder = 0;
    QString proven;
    bool dots = true;
    // The cells are read again only when a date proves another order: a row that keeps its
    // cells gives its cell again then, the others keep it here.
    const bool replays = rows_.Replays(config);
    std::vector<std::pair<size_t, QString>> kept;
    // A statement's dates repeat: a text converted once (in this order, with the dots as they
    // are) gives the same date, order and proven order again. Converting a date reads no
    // order proven before, so the answer for a text is kept, for a bounded number of texts,
    // unless the conversion read the clock.
    struct TConverted {
        rtl::TDate date = 0;
        int order = -1;
        QString confirmed;  // the order the conversion proved, or empty
    };
    constexpr qsizetype kDateMemoSize = 1024;
    QHash<QString, TConverted> memo;
    bool memoDots = dots;
    rows_.ForEach(config, [&](const TCells &row) {
        const QStringView cell = size_t(dateColumn) < row.size() ? rtl::TrimmedView(row[size_t(dateColumn)]) : QStringView();
        if (dots && HasSlashOrDash(cell) && !IsSignedNumberText(cell)
            && TDateHelper::IsDate(cell.toString(), false))
            dots = false;
        if (TDateHelper::IsDotConsideredAsSeparator() != dots)
            TDateHelper::ConsiderDotAsSeparator(dots);
        if (memoDots != dots) {
            memo.clear();
            memoDots = dots;
        }
        TDateHelper::SetConfirmedDateFormat(QString());
        TConverted x;
        if (const auto it = gPassByPass ? memo.cend() : memo.constFind(rtl::RawText(cell)); it != memo.cend()) {
            x = it.value();
            if (!x.confirmed.isEmpty())
                TDateHelper::SetConfirmedDateFormat(x.confirmed);
        } else {
            const QString text = cell.toString();
            if (!TDateHelper::ConvertDate(text, x.date, config.CDateFormat, 0, &x.order))
                x.date = 0;
            x.confirmed = TDateHelper::ConfirmedDateFormat();
            // An answer that read the clock may differ on another day: it is not kept.
            if (memo.size() < kDateMemoSize && !TDateHelper::LastConversionReadClock())
                memo.insert(text, x);
        }
        if (!x.confirmed.isEmpty())
            proven = x.confirmed;
        if (x.order >= 0 && x.order != rowsOrder)
            proven = TDateHelper::GetDateFormatByIndex(x.order);
        if (!replays || !rows_.KeepsCells(dates.size()))
            kept.emplace_back(dates.size(), cell.toString());
        dates.push_back(x.date);
    });
    if (!proven.isEmpty() && TDateHelper::GetDateFormatIndex(proven) != rowsOrder) {
        if (TDateHelper::IsDotConsideredAsSeparator() != dots)
            TDateHelper::ConsiderDotAsSeparator(dots);
        size_t next = 0;
        QString cell;
        for (size_t r = 0; r < dates.size(); ++r) {
            if (next < kept.size() && kept[next].first == r)
                cell = kept[next++].second;
            else
                cell = rtl::Trim(rows_.Cell(r, dateColumn));
            rtl::TDate d = 0;
            if (TDateHelper::ConvertDate(cell, d, proven, 0))
                dates[r] = d;
        }
    }
    return dates;
}

bool TReader::SignWins(const TCSVConfig &config)
{
    const auto key = std::make_pair(config.AmountField, config.ColumnTypeField);
    if (auto it = signWins_.find(key); it != signWins_.end())
        return it->second;
    return signWins_[key] = WrittenSignWins(lines_, config);
}

qint64 Cents(double v) { return qRound64(v * 100); }

TFacts TReader::Read(const TReading &reading)
{
    const TCSVConfig &c = reading.Config;
    TRoleColumns k;
    k.date = Column(c.DateField);
    k.flag = Column(c.ColumnTypeField);
    k.balance = c.BalanceField.isEmpty() ? foundBalance_ : Column(c.BalanceField);
    if (k.balance >= 0 && (k.balance == Column(c.AmountField) || k.balance == Column(c.AmountInField)
                           || k.balance == Column(c.AmountOutField)))
        k.balance = -1;
    k.memo = Column(c.MemoField);
    const bool single = !c.AmountField.isEmpty() || c.AmountInField == c.AmountOutField;
    if (!c.AmountField.isEmpty())
        k.amount = Column(c.AmountField);
    else if (single)
        k.amount = Column(c.AmountInField);
    else {
        k.in = Column(c.AmountInField);
        k.out = Column(c.AmountOutField);
    }
    const bool signWins = single && k.flag >= 0 && SignWins(c);
    const std::vector<double> &dates = Dates(c, k.date);
    const double today = rtl::Today();

    struct TRow {
        double amount = 0;
        double balance = 0;
        bool hasBalance = false;
        bool kept = false;
        bool untyped = true;
    };
    std::vector<TRow> rows;
    rows.reserve(rows_.MostRows(c));
    TFacts f;
    f.dateColumn = k.date >= 0;
    f.pair = !single;
    f.balance = k.balance >= 0;
    QString debitMarker, creditMarker;
    // The cells are views of the lines: the amount, balance and memo tests read them
    // borrowed, as they keep nothing of them.
    auto cell = [](const TCells &row, int col) {
        return col >= 0 && size_t(col) < row.size() ? rtl::TrimmedView(row[size_t(col)]) : QStringView();
    };
    // The rows of the survey, when the pass reads them again: a plain amount cell gives the
    // value that the survey read from it.
    const bool replays = rows_.Replays(c);
    size_t r = 0;
    rows_.ForEach(c, [&](const TCells &row) {
        TRow x;
        const size_t at = r++;
        const double date = k.date >= 0 ? (at < dates.size() ? dates[at] : 0) : today;
        const auto amount = [&](int col, double &v) {
            if (col >= 0 && replays && survey_.PlainAmount(at, col, v))
                return true;
            return TryConvertRowAmount(rtl::RawText(cell(row, col)), v);
        };
        // The amount as the row conversion reads it.
        const QStringView typeCell = cell(row, k.flag);
        int type = typeCell.isEmpty() ? 0 : FlagCellType(rtl::RawText(typeCell));
        double value = 0;
        bool hasIn = false, hasOut = false;
        if (single) {
            if (amount(k.amount, value)) {
                if (!signWins && type == 1)
                    value = -qAbs(value);
                else if (!signWins && type == 2 && !c.AmountField.isEmpty())
                    value = qAbs(value);
                x.amount = value;
            }
        } else {
            double in = 0, out = 0;
            if (amount(k.in, in))
                hasIn = qAbs(in) != 0;
            if (amount(k.out, out))
                hasOut = qAbs(out) != 0;
            x.amount = qAbs(in) - qAbs(out);
        }
        if (!typeCell.isEmpty() && type == 0)
            type = x.amount < 0 ? 1 : 2;
        x.untyped = typeCell.isEmpty();
        if (k.balance >= 0) {
            double b = 0;
            x.hasBalance = amount(k.balance, b);
            x.balance = b;
        }
        x.kept = (date != 0 || x.amount != 0)
            && !IsBalanceOrTotalLine(rtl::RawText(cell(row, k.memo)), date != 0 || x.amount != 0);
        if (x.kept) {
            if (type == 1 && debitMarker.isEmpty() && !typeCell.isEmpty())
                debitMarker = typeCell.toString();
            if (type == 2 && creditMarker.isEmpty() && !typeCell.isEmpty())
                creditMarker = typeCell.toString();
            if (!single) {
                f.pairRows += (hasIn || hasOut) ? 1 : 0;
                f.pairBoth += (hasIn && hasOut) ? 1 : 0;
            }
        }
        rows.push_back(x);
    });
    f.rows = int(rows.size());
    // Statements that mark only their credits: the scan turns the untyped amounts round.
    const bool creditOnly = debitMarker.isEmpty() && !creditMarker.isEmpty();

    // The columns the reading reads; a money column among the others beside a row without
    // an amount tells of an amount the reading misses.
    QStringList taken;
    GetConfigStrings(c, taken);
    std::vector<char> other(survey_.columns.size(), 0);
    for (int col = 0; col < int(other.size()); ++col)
        other[size_t(col)] = survey_.MoneyColumn(col) && !taken.contains(survey_.header[col], Qt::CaseInsensitive);
    std::vector<int> beside(other.size(), 0);

    quint64 hash = 1469598103934665603ULL;
    auto mix = [&hash](qint64 v) {
        hash ^= quint64(v);
        hash *= 1099511628211ULL;
    };
    double lastDate = 0;
    bool haveLast = false;
    const TRow *prev = nullptr;
    int agree[4] = {0, 0, 0, 0};  // oldest first after, before; newest first after, before
    bool firstAmount = true;
    double onlyValue = 0;
    f.oneValue = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        TRow &x = rows[i];
        if (creditOnly && x.untyped)
            x.amount = -x.amount;
        if (reading.NegateAmounts)
            x.amount = -x.amount;
        const double date = k.date >= 0 ? (i < dates.size() ? dates[i] : 0) : today;
        if (x.amount == 0 || !x.kept) {
            const int from = survey_.moneyStart[i];
            const int to = survey_.moneyStart[i + 1];
            bool holds = false;
            for (int m = from; m < to; ++m) {
                const int col = survey_.moneyColumns[size_t(m)];
                if (other[size_t(col)]) {
                    if (x.amount == 0)
                        ++beside[size_t(col)];
                    holds = true;
                }
            }
            if (!x.kept && holds)
                ++f.dropped;
        }
        mix(x.kept ? 1 : 0);
        if (!x.kept)
            continue;
        ++f.kept;
        mix(qRound64(date * 1000));
        mix(Cents(x.amount));
        if (k.date >= 0 && date != 0) {
            ++f.dated;
            if (f.dated == 1 || date < f.firstDate)
                f.firstDate = date;
            if (f.dated == 1 || date > f.lastDate)
                f.lastDate = date;
            if (haveLast) {
                const int day = int(date), before = int(lastDate);
                f.stepsUp += day > before ? 1 : 0;
                f.stepsDown += day < before ? 1 : 0;
            }
            lastDate = date;
            haveLast = true;
        }
        if (x.amount != 0) {
            ++f.amounts;
            if (firstAmount)
                onlyValue = x.amount;
            else if (Cents(qAbs(x.amount)) != Cents(qAbs(onlyValue)))
                f.oneValue = false;
            firstAmount = false;
        }
        if (x.hasBalance) {
            if (prev && prev->hasBalance) {
                const qint64 change = Cents(x.balance) - Cents(prev->balance);
                ++f.balanceSteps;
                f.balanceMoves = f.balanceMoves || change != 0;
                agree[0] += change == Cents(x.amount) ? 1 : 0;
                agree[1] += change == Cents(prev->amount) ? 1 : 0;
                agree[2] += change == -Cents(prev->amount) ? 1 : 0;
                agree[3] += change == -Cents(x.amount) ? 1 : 0;
            }
        }
        prev = &x;
    }
    if (f.amounts < 3)
        f.oneValue = false;
    // The balance moves with the amount in the way the dates run: a newest-first statement
    // moves the other way. Dates that do not run either way leave both ways open.
    if (f.stepsUp > f.stepsDown)
        f.balanceAgree = qMax(agree[0], agree[1]);
    else if (f.stepsDown > f.stepsUp)
        f.balanceAgree = qMax(agree[2], agree[3]);
    else
        f.balanceAgree = *std::max_element(agree, agree + 4);
    for (size_t col = 0; col < beside.size(); ++col)
        if (beside[col] > f.zeroBeside) {
            f.zeroBeside = beside[col];
            f.zeroBesideColumn = survey_.header[int(col)];
        }
    f.fingerprint = hash;
    return f;
}

// ---- the alternatives -----------------------------------------------------------------------

QString SingleAmount(const TCSVConfig &c)
{
    if (!c.AmountField.isEmpty())
        return c.AmountField;
    return c.AmountInField == c.AmountOutField ? c.AmountInField : QString();
}

// Readings that differ from `base` in one choice each, in the order they are preferred
// when they are equally good.
std::vector<TReading> Alternatives(const QStringList &lines, const TReading &base, const TSurvey &survey,
                                   const std::vector<char> &balanceColumns)
{
    std::vector<TReading> out;
    const TCSVConfig &b = base.Config;
    auto add = [&](const QString &change, const std::function<void(TReading &)> &edit) {
        TReading r = base;
        edit(r);
        r.Change = base.Change.isEmpty() ? change : base.Change + QStringLiteral("; ") + change;
        out.push_back(std::move(r));
    };
    QStringList taken;
    GetConfigStrings(b, taken);
    auto isTaken = [&](int col) { return taken.contains(survey.header[col], Qt::CaseInsensitive); };
    const int n = int(survey.header.size());

    // Dates: another order, another column.
    const int order = TDateHelper::GetDateFormatIndex(b.CDateFormat);
    for (const int o : {2, 1, 0}) {
        if (o == order)
            continue;
        const QString format = TDateHelper::GetDateFormatByIndex(o);
        add(QStringLiteral("dates read as ") + format, [format](TReading &r) { r.Config.CDateFormat = format; });
    }
    int kinds = 0;
    for (int col = 0; col < n && kinds < kColumnsPerKind; ++col) {
        const QString name = survey.header[col];
        if (name.compare(b.DateField, Qt::CaseInsensitive) == 0 || !survey.DateColumn(col))
            continue;
        ++kinds;
        add(QStringLiteral("dates from column ") + name, [name](TReading &r) {
            if (r.Config.AmountField.compare(name, Qt::CaseInsensitive) == 0)
                r.Config.AmountField.clear();
            r.Config.DateField = name;
        });
    }

    // Amounts: the money columns that the reading leaves out.
    std::vector<QString> money;
    for (int col = 0; col < n && int(money.size()) < kColumnsPerKind; ++col)
        if (survey.MoneyColumn(col) && !isTaken(col) && !(size_t(col) < balanceColumns.size() && balanceColumns[size_t(col)]))
            money.push_back(survey.header[col]);
    const QString single = SingleAmount(b);
    const bool pair = single.isEmpty() && !b.AmountInField.isEmpty() && !b.AmountOutField.isEmpty();
    if (pair)
        add(QStringLiteral("money in and money out swapped"), [](TReading &r) {
            std::swap(r.Config.AmountInField, r.Config.AmountOutField);
        });
    if (!single.isEmpty()) {
        for (const QString &m : money) {
            add(QStringLiteral("money out from %1, money in from %2").arg(single, m), [single, m](TReading &r) {
                r.Config.AmountField.clear();
                r.Config.AmountOutField = single;
                r.Config.AmountInField = m;
            });
            add(QStringLiteral("money in from %1, money out from %2").arg(single, m), [single, m](TReading &r) {
                r.Config.AmountField.clear();
                r.Config.AmountInField = single;
                r.Config.AmountOutField = m;
            });
        }
    }
    // A pair whose two columns are filled on the same rows: one of them alone, when it
    // holds money.
    if (pair)
        for (const QString &m : {b.AmountOutField, b.AmountInField}) {
            const int col = survey.header.IndexOf(m);
            if (col < 0 || !survey.MoneyColumn(col))
                continue;
            add(QStringLiteral("amounts from column ") + m, [m](TReading &r) {
                r.Config.AmountField = m;
                r.Config.AmountInField.clear();
                r.Config.AmountOutField.clear();
            });
        }
    for (const QString &m : money)
        add(QStringLiteral("amounts from column ") + m, [m](TReading &r) {
            r.Config.AmountField = m;
            r.Config.AmountInField.clear();
            r.Config.AmountOutField.clear();
        });
    // The sign: only for a column that writes no sign of its own and no flag column.
    const int singleColumn = single.isEmpty() ? -1 : survey.header.IndexOf(single);
    if (singleColumn >= 0 && b.ColumnTypeField.isEmpty() && survey.columns[size_t(singleColumn)].negatives == 0)
        add(QStringLiteral("every amount turned round"), [](TReading &r) { r.NegateAmounts = !r.NegateAmounts; });
    // Amount and balance exchanged.
    if (!single.isEmpty() && !b.BalanceField.isEmpty())
        add(QStringLiteral("amount and balance swapped"), [single](TReading &r) {
            const QString balance = r.Config.BalanceField;
            r.Config.BalanceField = single;
            r.Config.AmountField = balance;
            r.Config.AmountInField.clear();
            r.Config.AmountOutField.clear();
        });

    // The flag column: another one, or none.
    if (!single.isEmpty()) {
        kinds = 0;
        for (int col = 0; col < n && kinds < kColumnsPerKind; ++col) {
            if (isTaken(col) || !survey.FlagColumn(col))
                continue;
            ++kinds;
            const QString name = survey.header[col];
            add(QStringLiteral("debit and credit from column ") + name, [name](TReading &r) { r.Config.ColumnTypeField = name; });
        }
    }
    if (!b.ColumnTypeField.isEmpty())
        add(QStringLiteral("no debit/credit column"), [](TReading &r) { r.Config.ColumnTypeField.clear(); });
    Q_UNUSED(lines);
    return out;
}

bool Fails(const std::vector<TEvidence> &e)
{
    return std::any_of(e.begin(), e.end(), [](const TEvidence &x) { return x.Verdict == TVerdict::Fail; });
}

int FailCount(const std::vector<TEvidence> &e)
{
    return int(std::count_if(e.begin(), e.end(), [](const TEvidence &x) { return x.Verdict == TVerdict::Fail; }));
}

double ScoreOf(const std::vector<TEvidence> &e)
{
    double s = 0;
    for (const TEvidence &x : e)
        s += x.Score;
    return s;
}

const TEvidence *Find(const std::vector<TEvidence> &e, const QString &name)
{
    for (const TEvidence &x : e)
        if (x.Name == name)
            return &x;
    return nullptr;
}

// A line that passed (or said nothing) under `from` and fails under `to`.
bool NewFailure(const std::vector<TEvidence> &from, const std::vector<TEvidence> &to)
{
    for (const TEvidence &x : to) {
        if (x.Verdict != TVerdict::Fail)
            continue;
        const TEvidence *y = Find(from, x.Name);
        if (!y || y->Verdict != TVerdict::Fail)
            return true;
    }
    return false;
}

// Every line that failed the detected reading is clearly good under the alternative, or
// says nothing about it (a money in/out line for a reading of one amount column).
bool Mends(const std::vector<TEvidence> &rules, const std::vector<TEvidence> &alt)
{
    for (const TEvidence &x : rules) {
        if (x.Verdict != TVerdict::Fail)
            continue;
        const TEvidence *y = Find(alt, x.Name);
        if (y && y->Verdict != TVerdict::Good)
            return false;
    }
    return true;
}

// Once the detected reading is replaced, one more choice may still turn a weak line of the
// replacement good (the date column of a statement whose amounts were misread): taken
// when no line gets worse and the reading still mends every line the detected one failed.
void Polish(const QStringList &lines, TReadingCheck &check, TReader &reader, const TSurvey &survey,
            const std::vector<char> &balanceColumns)
{
    auto rank = [](TVerdict v) { return v == TVerdict::Good ? 2 : v == TVerdict::Weak ? 1 : 0; };
    std::optional<TReading> best;
    std::vector<TEvidence> bestEvidence;
    for (const TReading &alt : Alternatives(lines, check.Chosen, survey, balanceColumns)) {
        ++check.Candidates;
        std::vector<TEvidence> e = Judge(reader.Read(alt));
        if (Fails(e) || !Mends(check.RulesEvidence, e))
            continue;
        bool worse = false;
        bool better = false;
        for (const TEvidence &x : check.Evidence) {
            const TEvidence *y = Find(e, x.Name);
            if (!y || rank(y->Verdict) < rank(x.Verdict))
                worse = true;
            else if (rank(y->Verdict) > rank(x.Verdict))
                better = true;
        }
        if (worse || !better || ScoreOf(e) <= ScoreOf(check.Evidence) + 1e-9)
            continue;
        if (!best || ScoreOf(e) > ScoreOf(bestEvidence) + 1e-9) {
            best = alt;
            bestEvidence = std::move(e);
        }
    }
    if (best) {
        check.Chosen = *best;
        check.Evidence = std::move(bestEvidence);
    }
}

} // namespace

QString VerdictText(TVerdict v)
{
    switch (v) {
    case TVerdict::Good:
        return QStringLiteral("good");
    case TVerdict::Weak:
        return QStringLiteral("weak");
    case TVerdict::Fail:
        return QStringLiteral("fail");
    }
    return QString();
}

std::vector<TEvidence> ReadingEvidence(const QStringList &lines, const TReading &reading)
{
    const TDateStateKeeper keep(TDateStateKeeper::kWithPreferredOrder);
    TScanRows rows(lines);
    const TSurvey survey = Survey(lines, reading.Config, rows);
    TReader reader(lines, survey, rows);
    return Judge(reader.Read(reading));
}

TReadingCheck CheckReading(const QStringList &lines, const TCSVConfig &rules)
{
    TReadingCheck check;
    check.Chosen.Config = rules;
    if (lines.isEmpty())
        return check;
    const TDateStateKeeper keep(TDateStateKeeper::kWithPreferredOrder);
    TScanRows rows(lines);
    const TSurvey survey = Survey(lines, rules, rows);
    TReader reader(lines, survey, rows);
    // Without a named balance column, a running balance that the rows show is the balance.
    const std::vector<char> balanceColumns = BalanceColumns(survey);
    if (rules.BalanceField.isEmpty()) {
        QStringList taken;
        GetConfigStrings(rules, taken);
        int found = -1;
        int count = 0;
        for (int c = 0; c < int(balanceColumns.size()); ++c)
            if (balanceColumns[size_t(c)] && !taken.contains(survey.header[c], Qt::CaseInsensitive)) {
                found = c;
                ++count;
            }
        if (count == 1)
            reader.SetFoundBalance(found);
    }
    const TFacts rulesFacts = reader.Read(check.Chosen);
    check.RulesEvidence = Judge(rulesFacts);
    check.Evidence = check.RulesEvidence;
    if (survey.rows == 0 || !Fails(check.RulesEvidence))
        return check;

    // The search: readings one choice away from the detected one; when none mends it but one
    // fails fewer lines without failing a new one, readings one choice away from that one.
    TReading base = check.Chosen;
    std::vector<TEvidence> baseEvidence = check.RulesEvidence;
    quint64 baseFingerprint = rulesFacts.fingerprint;
    for (int round = 0; round < 2; ++round) {
        std::optional<TReading> best;
        std::vector<TEvidence> bestEvidence;
        std::optional<TReading> nearer;
        std::vector<TEvidence> nearerEvidence;
        quint64 nearerFingerprint = 0;
        for (const TReading &alt : Alternatives(lines, base, survey, balanceColumns)) {
            ++check.Candidates;
            const TFacts facts = reader.Read(alt);
            if (facts.fingerprint == baseFingerprint || facts.fingerprint == rulesFacts.fingerprint)
                continue;  // reads every row as the reading it comes from
            std::vector<TEvidence> e = Judge(facts);
            if (!Fails(e) && Mends(check.RulesEvidence, e)) {
                if (!best || ScoreOf(e) > ScoreOf(bestEvidence) + 1e-9) {
                    best = alt;
                    bestEvidence = std::move(e);
                }
                continue;
            }
            if (FailCount(e) < FailCount(baseEvidence) && !NewFailure(baseEvidence, e)
                && (!nearer || FailCount(e) < FailCount(nearerEvidence)
                    || (FailCount(e) == FailCount(nearerEvidence) && ScoreOf(e) > ScoreOf(nearerEvidence) + 1e-9))) {
                nearer = alt;
                nearerEvidence = std::move(e);
                nearerFingerprint = facts.fingerprint;
            }
        }
        if (best) {
            check.Chosen = *best;
            check.Evidence = std::move(bestEvidence);
            check.Replaced = true;
            Polish(lines, check, reader, survey, balanceColumns);
            return check;
        }
        if (!nearer)
            break;
        base = *nearer;
        baseEvidence = std::move(nearerEvidence);
        baseFingerprint = nearerFingerprint;
    }
    return check;
}

TReadingCheck CheckReadingPassByPass(const QStringList &lines, const TCSVConfig &rules)
{
    struct TPlain {
        TPlain() { gPassByPass = true; }
        ~TPlain() { gPassByPass = false; }
    } plain;
    return CheckReading(lines, rules);
}

QStringList ReadingCheckReport(const TReadingCheck &check)
{
    QStringList out;
    out << (check.Replaced ? QStringLiteral("reading=replaced: ") + check.Chosen.Change
                           : QStringLiteral("reading=as detected"));
    for (const TEvidence &e : check.Evidence)
        out << QStringLiteral("evidence: %1 %2: %3").arg(e.Name, VerdictText(e.Verdict), e.Text);
    if (check.Replaced) {
        QStringList failed;
        for (const TEvidence &e : check.RulesEvidence)
            if (e.Verdict == TVerdict::Fail)
                failed << e.Name + QStringLiteral(": ") + e.Text;
        out << QStringLiteral("why: the detected reading fails on ") + failed.join(QStringLiteral("; "))
                   + QStringLiteral(" (%1 alternatives weighed)").arg(check.Candidates);
    }
    return out;
}
