// Line-level services of the import: splitting, quoting, joining, separator guess, header names.
#include "ImportTestSupport.h"

#include "model/ParsedTransactionColumnNames.h"
#include "platform/Text.h"
#include "support/GeneratedText.h"

using namespace moxtest;

namespace {

QStringList Split(const QString &line, QChar sep = u',')
{
    QStringList fields{QStringLiteral("stale")};
    ParseCSVLine(line, fields, sep);
    return fields;
}

class LinePreparation : public ImportTest {};

} // namespace

TEST_F(LinePreparation, ParseCSVLineTable)
{
    struct Case {
        QString line;
        QStringList fields;
    };
    const QList<Case> cases = {
        {QString(), {}},
        {QStringLiteral("   "), {QString()}},
        {QStringLiteral("a,,b"), {"a", "", "b"}},
        {QStringLiteral("a,b,"), {"a", "b", ""}},
        {QStringLiteral("  a,b,  "), {"a", "b", ""}},
        {QStringLiteral("\"a \"\"x\"\" b\",c"), {"a \"x\" b", "c"}},
        {QStringLiteral("a\"b,c\"d,e"), {"ab,cd", "e"}},
        {QStringLiteral("\"12,34\""), {"12", "34"}},
        {QStringLiteral("\"\"\"x\"\"\""), {"x"}},
        {QStringLiteral("\"\""), {QString()}},
        {QStringLiteral(" x , \"y\" ,z"), {"x", "y", "z"}},
        {QStringLiteral("\"a,"), {"a,", ""}},
        {QString::fromUtf8("1\u00a0234,b"), {"1 234", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(c.line), c.fields) << c.line.toStdString();
    QStringList fields;
    EXPECT_FALSE(ParseCSVLine(QStringLiteral("a,b"), fields, u','));
    // The line may be a field of the list that receives its fields.
    for (const QString &line : {QStringLiteral("a,bb,c"), QStringLiteral("x\"q\"y,z"), QStringLiteral("ab,")}) {
        QStringList aliased{QString(line.constData(), line.size()), QStringLiteral("old")};
        ParseCSVLine(aliased[0], aliased, u',');
        EXPECT_EQ(aliased, Split(line)) << line.toStdString();
    }
}

TEST_F(LinePreparation, TabSeparatedLineKeepsEmptyEdgeFields)
{
    // An empty first or last field of a TAB-separated line keeps its column.
    EXPECT_EQ(Split(QStringLiteral("\tCoffee\t-3.50"), u'\t'), (QStringList{"", "Coffee", "-3.50"}));
    EXPECT_EQ(Split(QStringLiteral("01/02/2024\tCoffee\t"), u'\t'), (QStringList{"01/02/2024", "Coffee", ""}));
    EXPECT_EQ(Split(QStringLiteral("\t\tx\t\t"), u'\t'), (QStringList{"", "", "x", "", ""}));
    // Blanks around the line are still trimmed.
    EXPECT_EQ(Split(QStringLiteral("  a\tb  "), u'\t'), (QStringList{"a", "b"}));
}

TEST_F(LinePreparation, DeQuote)
{
    EXPECT_EQ(DeQuote(QStringLiteral("\"a\"")), QStringLiteral("\"a\""));
    EXPECT_EQ(DeQuote(QStringLiteral("\"\"\"\"\"\"")), QStringLiteral("\"\""));
    EXPECT_EQ(DeQuote(QStringLiteral("\"\"\"Date\"\",\"\"Amount\"\"\"")), QStringLiteral("\"Date\",\"Amount\""));
    EXPECT_EQ(DeQuote(QStringLiteral("a,b")), QStringLiteral("a,b"));
    // An ordinary line whose first field is quoted and whose last field ends in an escaped
    // quote is not one quoted record: it stays as it is and keeps its two fields.
    const QString line = QStringLiteral("\"x\",\"5\"\" TV\"\"\"");
    EXPECT_EQ(DeQuote(line), line);
    QStringList lines{line};
    NormalizeLines(lines, u',');
    EXPECT_EQ(Split(lines.value(0)), (QStringList{"x", "5\" TV\""}));
}

TEST_F(LinePreparation, TakeAnotherLine)
{
    EXPECT_TRUE(TakeAnotherLine(QStringLiteral("\"a,b")));
    EXPECT_FALSE(TakeAnotherLine(QStringLiteral("\"a\",b")));
    EXPECT_FALSE(TakeAnotherLine(QString()));
}

TEST_F(LinePreparation, NormalizeLinesJoinsQuotedLineBreaks)
{
    QStringList lines{QStringLiteral("\"a,b"), QStringLiteral("c\",d"), QStringLiteral("e")};
    NormalizeLines(lines, u',');
    EXPECT_EQ(lines, (QStringList{"\"a,b c\",d", "e"}));

    QStringList three{QStringLiteral("x,\"line 1"), QStringLiteral("line 2"), QStringLiteral("line 3\",9"),
                      QStringLiteral("y,1")};
    NormalizeLines(three, u',');
    EXPECT_EQ(three, (QStringList{"x,\"line 1 line 2 line 3\",9", "y,1"}));

    QStringList wholeLine{QStringLiteral("\"\"\"Date\"\",\"\"Amount\"\"\""), QStringLiteral("\"x\",\"1\"")};
    NormalizeLines(wholeLine, u',');
    EXPECT_EQ(wholeLine, (QStringList{"\"Date\",\"Amount\"", "\"x\",\"1\""}));
}

TEST_F(LinePreparation, StrayQuoteDoesNotSwallowFollowingRows)
{
    // An inch mark inside an unquoted memo is no opening quote.
    QStringList lines{QStringLiteral("Date,Memo,Amount"), QStringLiteral("01/02/2024,27\" TV,-5.00"),
                      QStringLiteral("01/03/2024,Coffee,-3.00"), QStringLiteral("01/04/2024,Tea,-2.00")};
    const QStringList original = lines;
    NormalizeLines(lines, u',');
    EXPECT_EQ(lines, original);

    // A quote at a field start that never closes joins nothing either.
    QStringList open{QStringLiteral("a,1"), QStringLiteral("\"b,2"), QStringLiteral("c,3"), QStringLiteral("d,4")};
    const QStringList openOriginal = open;
    NormalizeLines(open, u',');
    EXPECT_EQ(open, openOriginal);
}

TEST_F(LinePreparation, StrayQuoteInLongFileKeepsEveryRow)
{
    QStringList lines{QStringLiteral("Date,Memo,Amount"), QStringLiteral("01/02/2024,\"27 TV,-5.00")};
    for (int i = 0; i < 50000; ++i)
        lines << QStringLiteral("01/03/2024,Shop %1,-3.00").arg(i);
    NormalizeLines(lines, u',');
    EXPECT_EQ(lines.size(), 50002);
    TParsedTransactionList list;
    const TImported r = ImportLines(lines, list);
    EXPECT_EQ(r.count, 50001);
}

TEST_F(LinePreparation, TrimStringsDropsOnlyLeadingBlankLines)
{
    QStringList lines{QString(), QStringLiteral("  \t"), QStringLiteral("a"), QString(), QStringLiteral("b")};
    TrimStrings(lines);
    EXPECT_EQ(lines, (QStringList{"a", "", "b"}));
    QStringList blank{QStringLiteral(" "), QString()};
    TrimStrings(blank);
    EXPECT_TRUE(blank.isEmpty());
}

TEST_F(LinePreparation, SeparatorCandidatesReorder)
{
    EXPECT_EQ(QStringList(Separators()), (QStringList{",", "\t", ";", "|"}));
    EXPECT_EQ(QStringList(SeparatorsWithCurrent(u';')), (QStringList{";", ",", "\t", "|"}));
    EXPECT_EQ(QStringList(Separators()), (QStringList{";", ",", "\t", "|"}));
    EXPECT_EQ(QStringList(SeparatorsWithCurrent(u':')), (QStringList{":", ";", ",", "\t", "|"}));
    EXPECT_EQ(SeparatorsWithCurrent(u',').size(), 5);
}

TEST_F(LinePreparation, GuessSeparator)
{
    EXPECT_EQ(GuessSeparator({}, u';'), u';');
    EXPECT_EQ(GuessSeparator({QStringLiteral("abc"), QStringLiteral("def")}, u'|'), u'|');
    EXPECT_EQ(GuessSeparator({QStringLiteral("a;b;c"), QStringLiteral("1;2,5;3")}, u','), u';');
    EXPECT_EQ(GuessSeparator({QStringLiteral("a\tb\tc"), QStringLiteral("1\t2\t3")}, u','), u'\t');
    // A tie keeps the current separator.
    EXPECT_EQ(GuessSeparator({QStringLiteral("a,b;c")}, u';'), u';');
}

TEST_F(LinePreparation, TxtGapRuleOnlyForUndelimitedLines)
{
    const QStringList padded = ImportFixture(QStringLiteral("padded_fields.txt"));
    struct {
        QStringList lines;
        QChar separator;
        bool changed;
    } const cases[] = {
        // Space-aligned text: the gaps become TABs.
        {{"Date      Description   Amount", "03/01/2024  Coffee  $3.50"}, u',', true},
        // Comma-separated fields padded with spaces: a table already, left alone.
        {padded, u',', false},
        // Too few fields, or lines of different widths: the gaps count.
        {{"a  x,b", "c  y,d"}, u',', true},
        {{"a  x,b,c", "d  y,e"}, u',', true},
        // A TAB-separated guess never stops the rule (lines with a TAB are left alone).
        {{"a  x\tb\tc", "d  y  z"}, u'\t', true},
    };
    for (const auto &k : cases) {
        QStringList lines = k.lines;
        ApplyTxtGapRule(lines, k.separator);
        EXPECT_EQ(lines != k.lines, k.changed) << k.lines.first().toStdString();
    }

    // The padded table reads the same as its ".CSV" twin would.
    TParsedTransactionList list;
    QStringList lines = padded;
    ApplyTxtGapRule(lines, GuessSeparator(lines, u','));
    ImportLines(lines, list, QStringLiteral("d/m/y"));
    EXPECT_EQ(Dates(list), (QStringList{"2023-05-03", "2023-05-04"}));
    EXPECT_EQ(Amounts(list), (QList<double>{-110.00, 5000.00}));
}

TEST_F(LinePreparation, DotDatesSwitchOffOnSlashDate)
{
    Split(QStringLiteral("15.03.2021,x"));
    EXPECT_TRUE(TDateHelper::IsDotConsideredAsSeparator());
    Split(QStringLiteral("03/15/2021,x"));
    EXPECT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
}

// A signed amount ("-458,03", "1.234,56-") is passed over by the split's date test without
// a conversion. Every such text of up to four characters besides the sign, and a sample of
// longer ones, is no date in any date order, with and without dotted dates and a default
// year; texts of other shapes are not taken for amounts.
TEST_F(LinePreparation, SignedAmountIsNeverADate)
{
    const QString alphabet = QStringLiteral("013.,");
    QStringList bodies{QString()};
    for (int length = 1, from = 0; length <= 4; ++length) {
        const qsizetype to = bodies.size();
        for (qsizetype k = from; k < to; ++k)
            for (QChar c : alphabet)
                bodies.append(bodies[k] + c);
        from = int(to);
    }
    TTestRandom random(4242);
    auto next = [&random](int n) { return random.Below(n); };
    const QString wide = QStringLiteral("0123456789.,");
    for (int n = 0; n < 1000; ++n) {
        QString body;
        for (int k = 5 + next(8); k > 0; --k)
            body += wide.at(next(int(wide.size())));
        bodies.append(body);
    }
    QStringList amounts;
    for (const QString &body : std::as_const(bodies)) {
        amounts.append(u'-' + body);
        amounts.append(body + u'-');
    }
    for (const QString &a : std::as_const(amounts))
        ASSERT_EQ(IsSignedNumberText(a), a.size() > 1) << a.toStdString();
    for (const char *order : {"m/d/y", "d/m/y", "y/m/d"})
        for (bool dots : {true, false})
            for (int year : {0, 2024}) {
                TDateHelper::SetPreferredDateFormat(QString::fromLatin1(order));
                TDateHelper::ConsiderDotAsSeparator(dots);
                TDateHelper::SetDefaultYear(year);
                for (const QString &a : std::as_const(amounts)) {
                    if (IsSignedNumberText(a)) {
                        ASSERT_FALSE(TDateHelper::IsDate(a, false)) << a.toStdString() << " " << order;
                    }
                }
            }
    for (const char *other : {"-", "--1", "-1-", "1", "1,50", "-1/2", "-1 2", "- 1", "-1a", "+1", "-1e3", "12-05-2024",
                              "2024-05", "-\u0661"})
        EXPECT_FALSE(IsSignedNumberText(QString::fromUtf8(other))) << other;
}

// The split turns dotted dates off exactly when one of its fields, written with "/" or "-",
// reads as a date: generated lines of dates, amounts and words against that plain rule.
TEST_F(LinePreparation, DotDatesSwitchAsThePlainRuleSays)
{
    const QStringList pieces{"-458,03", "12,50-", "-1.234,56", "03/15/2021", "15-03-2021", "2021-03-15", "15.03.2021",
                             "-12/05", "5-", "A-B", "Jan-21", "1/2", "-1,2,3", "1,2,3-", "x", "", "\"-7,50\""};
    TTestRandom random(99);
    auto next = [&random](int n) { return random.Below(n); };
    for (int n = 0; n < 400; ++n) {
        QStringList parts;
        for (int k = 1 + next(4); k > 0; --k)
            parts.append(pieces.at(next(int(pieces.size()))));
        const QString line = parts.join(u';');
        TDateHelper::ConsiderDotAsSeparator(true);
        const QStringList fields = Split(line, u';');
        TDateHelper::ConsiderDotAsSeparator(true);
        bool dots = true;
        for (const QString &f : fields)
            if (dots && (f.contains(u'/') || f.contains(u'-')) && TDateHelper::IsDate(f, false))
                dots = false;
        TDateHelper::ConsiderDotAsSeparator(true);
        Split(line, u';');
        ASSERT_EQ(TDateHelper::IsDotConsideredAsSeparator(), dots) << line.toStdString();
    }
}

TEST_F(LinePreparation, ParseTypes)
{
    EXPECT_EQ(ParseTypes({"", "03/15/2021", "12", "12.50", "abc"}, QStringLiteral("E")), QStringLiteral("EDNFS"));
    EXPECT_EQ(ParseTypes({}, QStringLiteral("E")), QString());
}

TEST_F(LinePreparation, GetHeaderNames)
{
    TCSVConfig c = GetNewCSVConfig();
    c.CFieldSeparator = u',';
    rtl::TStringList h;
    ASSERT_TRUE(GetHeader({"Date,,Amount", "1,2,3,4,5", "x"}, h, c));
    EXPECT_EQ(QStringList(h), (QStringList{"Date", "Field2", "Amount", "Field4", "Field5"}));

    GetHeader({"Amount,amount", "1,2", "3,4"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"Amount", "amount1"}));
    GetHeader({"Amount,Memo,AMOUNT , amount", "1,2,3,4"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"Amount", "Memo", "AMOUNT2", "amount3"}));
    // A renamed duplicate that meets an existing name is made distinct again.
    GetHeader({"A,A,A1", "1,2,3"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"A", "A1", "A12"}));
    GetHeader({"A,A,A1,a,A3", "1,2,3,4,5"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"A", "A1", "A12", "a3", "A34"}));
    GetHeader({"B,A1,A,A", "1,2,3,4"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"B", "A1", "A", "A3"}));

    // A header and a single data row: no extension.
    GetHeader({"Date,Amount", "1,2,3"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"Date", "Amount"}));

    c.CHasHeader = false;
    GetHeader({"01/02/2024,x,5", "a,b"}, h, c);
    EXPECT_EQ(QStringList(h), (QStringList{"Field1", "Field2", "Field3"}));

    c.StartLine = 3;
    EXPECT_FALSE(GetHeader({"a", "b"}, h, c));
    EXPECT_TRUE(h.isEmpty());
}

TEST_F(LinePreparation, FieldByName)
{
    const rtl::TStringList h{"Date", "Amount"};
    const QStringList row{" 01/02/2024 ", " 5.00 "};
    EXPECT_EQ(CSVFieldByName(QStringLiteral("amount"), h, row), QStringLiteral("5.00"));
    EXPECT_EQ(CSVFieldByName(QString(), h, row), QString());
    QString v = QStringLiteral("old");
    EXPECT_FALSE(CSVFieldByNameExists(QStringLiteral("Memo"), h, row, v));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(CSVFieldByNameExists(QStringLiteral("DATE"), h, row, v));
    EXPECT_EQ(v, QStringLiteral("01/02/2024"));
    // A header naming a column beyond the row's cells reads an empty cell.
    EXPECT_TRUE(CSVFieldByNameExists(QStringLiteral("Amount"), h, QStringList{"x"}, v));
    EXPECT_TRUE(v.isEmpty());
}

TEST_F(LinePreparation, FreshConfig)
{
    rtl::FormatSettings().ListSeparator = u';';
    TDateHelper::SetPreferredDateFormat(QStringLiteral("d/m/y"));
    TCSVConfig c = GetNewCSVConfig();
    EXPECT_EQ(c.CFieldSeparator, u';');
    EXPECT_EQ(c.CDateFormat, QStringLiteral("d/m/y"));
    EXPECT_TRUE(c.CHasHeader);
    EXPECT_EQ(c.StartLine, 1);
    c.DateField = QStringLiteral("Date");
    c.StartLine = 4;
    c.CHasHeader = false;
    c.ReadyWithoutReview = true;
    const TCSVConfig d = GetNewCSVConfig(c);
    EXPECT_EQ(d.StartLine, 4);
    EXPECT_FALSE(d.CHasHeader);
    EXPECT_TRUE(d.DateField.isEmpty());
    EXPECT_FALSE(d.ReadyWithoutReview);
    QStringList names;
    GetConfigStrings(c, names);
    EXPECT_EQ(names, QStringList{"Date"});
    EXPECT_EQ(FirstDataRow(c), 3);
    c.CHasHeader = true;
    EXPECT_EQ(FirstDataRow(c), 4);
    c.StartLine = 0;
    EXPECT_EQ(FirstDataRow(c), 1);
}

TEST(ColumnNames, AttributesByCaption)
{
    struct Case {
        QString caption;
        int width;
        int rightAlign;  // 1 right, 0 left, -1 not checked
    };
    const Case cases[] = {
        {AmountColumnName, 7, 1},
        {QStringLiteral("Memo"), 12, 0},
        {QStringLiteral("Row #"), 5, 1},
        {QStringLiteral("Doc/Check #"), 4, 0},
        {QStringLiteral("Quantity of Shares"), 10, -1},
    };
    for (const Case &c : cases) {
        TParsedColumnAttributes a;
        GetParsedColumnAttributes(c.caption, a);
        EXPECT_EQ(a.Width, c.width) << c.caption.toStdString();
        if (c.rightAlign >= 0) {
            EXPECT_EQ(a.RightAlign, c.rightAlign == 1) << c.caption.toStdString();
        }
    }

    for (const QString &caption : {DepositColumnName, TagsColumnName, SplitCategory1ColumnName,
                                   SplitCategory8ColumnName, QStringLiteral("amount"), QStringLiteral("Amount ")}) {
        TParsedColumnAttributes b = ParsedColumnAttributes(7, true);
        GetParsedColumnAttributes(caption, b);
        EXPECT_EQ(b.Width, 7) << caption.toStdString();
        EXPECT_TRUE(b.RightAlign);
    }
    EXPECT_EQ(DateColumnIndex, 255);
    EXPECT_EQ(TransferredColumnIndex, 0);
    EXPECT_EQ(SplitCategory8ColumnName, QStringLiteral("Split Category 8"));
    EXPECT_EQ(PayeeColumnName, QStringLiteral("Name (Payee/r)"));
}

namespace {

// The splitting rules written as a walk over the positions 1 to L of the line, one
// character at a time: the reference the splitter is held against.
QStringList SplitByWalk(const QString &line, QChar separator)
{
    QStringList fields;
    const QChar quote = u'"';
    const int L = int(line.size());
    QString s;
    if (separator.unicode() > 32) {
        s = rtl::Trim(line);
    } else {
        int b = 0;
        int e = L;
        while (b < e && line[b].unicode() <= 32 && line[b] != separator)
            ++b;
        while (e > b && line[e - 1].unicode() <= 32 && line[e - 1] != separator)
            --e;
        s = line.mid(b, e - b);
    }
    if (s.size() >= 2 && s.front() == quote && s.back() == quote) {
        const QString inner = s.mid(1, s.size() - 2);
        if (inner.contains(separator) && !inner.contains(quote))
            s = inner;
    }
    s.replace(QChar(0x00A0), u' ');
    const int len = int(s.size());
    QString field;
    bool inQuotes = false;
    auto complete = [&] {
        QString f = rtl::Trim(field);
        while (f.size() > 2 && f.front() == quote && f.back() == quote)
            f = f.mid(1, f.size() - 2);
        fields.append(rtl::Trim(f));
        field.clear();
    };
    for (int p = 1; p <= L; ++p) {
        if (p <= len) {
            const QChar c = s[p - 1];
            if (c == quote) {
                if (inQuotes && p < len && s[p] == quote) {
                    field.append(quote);
                    ++p;
                } else {
                    inQuotes = !inQuotes;
                }
            } else if (c == separator) {
                if (inQuotes) {
                    field.append(c);
                } else {
                    complete();
                    continue;
                }
            } else {
                field.append(c);
            }
        }
        if (p == L)
            complete();
    }
    if (L >= 1 && L <= len && s[L - 1] == separator)
        fields.append(QString());
    return fields;
}

} // namespace

TEST_F(LinePreparation, SplitsAsTheCharacterWalkDoes)
{
    const QString alphabet = QStringLiteral("a \",\t\u00A0;x");
    TTestRandom random(12345);
    for (QChar separator : {QChar(u','), QChar(u'\t'), QChar(u';')}) {
        for (int n = 0; n < 4000; ++n) {
            const QString line = JoinedPieces(random, alphabet, 12);
            EXPECT_EQ(Split(line, separator), SplitByWalk(line, separator))
                << "[" << line.toStdString() << "] separator " << int(separator.unicode());
        }
    }
    // Longer lines of longer runs, whose quotes, separators and no-break spaces stand
    // anywhere in and between blocks of eight characters; and no separator at all (NUL),
    // which the text never holds, whatever the split's quick search pads its end with.
    const QString letters = QStringLiteral("abcdefgh") + alphabet;
    for (QChar separator : {QChar(u','), QChar(u'\t'), QChar(u'\0')}) {
        for (int n = 0; n < 3000; ++n) {
            const QString line = JoinedPieces(random, letters, 48);
            ASSERT_EQ(Split(line, separator), SplitByWalk(line, separator))
                << "[" << line.toStdString() << "] separator " << int(separator.unicode());
        }
    }
}

// A list filled line after line writes each line's fields over the last line's, reusing
// their texts where no one else holds them: the fields are those of a fresh list, null
// where a fresh list's are null, and a field kept from an earlier line is never changed.
TEST_F(LinePreparation, ReusedFieldListSplitsAsAFreshOne)
{
    const QString alphabet = QStringLiteral("ab \",\t\u00A0;x1");
    TTestRandom random(777);
    auto next = [&random](int n) { return random.Below(n); };
    for (QChar separator : {QChar(u','), QChar(u'\t')}) {
        QStringList reused;
        QStringList kept;
        QStringList keptCopy;
        for (int n = 0; n < 3000; ++n) {
            QString line;
            const int length = next(n % 7 == 0 ? 60 : 16);
            for (int k = 0; k < length; ++k)
                line += alphabet.at(next(int(alphabet.size())));
            QStringList fresh;
            ParseCSVLine(line, fresh, separator);
            ParseCSVLine(line, reused, separator);
            ASSERT_EQ(reused, fresh) << line.toStdString();
            for (qsizetype k = 0; k < fresh.size(); ++k)
                ASSERT_EQ(reused[k].isNull(), fresh[k].isNull()) << line.toStdString() << " field " << k;
            ASSERT_EQ(kept, keptCopy);
            if (!reused.isEmpty() && next(3) == 0) {
                // Held as a row conversion holds a cell, and as a deep copy to compare with.
                kept.append(reused[next(int(reused.size()))]);
                keptCopy.append(QString(kept.back().constData(), kept.back().size()));
            }
        }
    }
}
