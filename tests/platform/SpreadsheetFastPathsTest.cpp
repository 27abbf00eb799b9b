// The workbook reader's fast roads held against the plain ones they stand in for: the
// single-pass XML reader against QXmlStreamReader, the number texts against
// NumberFormat::formatNumber, the number conversion against QString::toDouble.

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/Spreadsheet.h"
#include "platform/SpreadsheetNumbers.h"
#include "platform/XlsxXml.h"

namespace {

using rtl::sheetio::FastXmlReader;

// fastTokens splits each expected start-element token on this character to get back the attribute
// names, so both dumps must join their attributes the same way.
constexpr QChar kSep = u'\x01';  // between attributes in a token's dump (never in a value read)

// The tokens of a document as QXmlStreamReader gives them: start elements with their
// attributes, end elements, and text (adjacent pieces joined). Empty when it finds an error.
QStringList qtTokens(const QByteArray &xml, bool &error)
{
    QStringList out;
    QString text;
    QXmlStreamReader x(xml);
    // Text from consecutive Characters and EntityReference events builds up in `text`. It is sent
    // out as one "T:" token just before the next element token and once at the end. A run broken
    // up by references therefore compares as a single piece, and empty text gives no token.
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QStringLiteral("T:") + text;
        text.clear();
    };
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            flush();
            QString s = QStringLiteral("S:") + x.name().toString();
            // Attributes come out in the order QXmlStreamReader lists them, under their qualified
            // names. fastTokens copies that order because it takes the names from this dump.
            for (const QXmlStreamAttribute &a : x.attributes())
                s += kSep + a.qualifiedName().toString() + u'=' + a.value().toString();
            out << s;
            break;
        }
        case QXmlStreamReader::EndElement:
            flush();
            out << QStringLiteral("E:") + x.name().toString();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += x.text();
            break;
        default:
            break;
        }
    }
    flush();
    // The error flag is read only after the loop ends. Tokens read before the error stay in `out`.
    error = x.hasError();
    return out;
}

// The same from the fast reader; the attributes are looked up by the names QXmlStreamReader
// listed (taken from `expected`, so that a missing or wrong value shows), plus names that
// are never attributes.
QStringList fastTokens(const QByteArray &xml, const QStringList &expected, bool &unsupported)
{
    QStringList out;
    QString text;
    FastXmlReader x(xml);
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QStringLiteral("T:") + text;
        text.clear();
    };
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            flush();
            QString s = QStringLiteral("S:") + x.name();
            // `at` is the index this token will take. It lines up with the Qt dump only while the
            // two dumps have agreed so far; once they differ, the final comparison fails anyway.
            const qsizetype at = out.size();
            // Attribute names are reused only when the Qt token at the same place is also a start
            // element. Otherwise the fast token has no attributes, and the mismatch shows up in
            // the comparison.
            if (at < expected.size() && expected[at].startsWith(QLatin1String("S:"))) {
                const QStringList parts = expected[at].split(kSep);
                for (qsizetype i = 1; i < parts.size(); ++i) {
                    // The name is everything before the first '='. A value that itself holds '='
                    // still splits correctly.
                    const QString name = parts[i].left(parts[i].indexOf(u'='));
                    // The lookup takes a Latin-1 view. `latin` keeps the bytes alive while the
                    // view is in use.
                    const QByteArray latin = name.toLatin1();
                    s += kSep + name + u'=' + x.attributes().value(QLatin1StringView(latin));
                }
            }
            // None of these names may give a value. QXmlStreamReader keeps namespace declarations
            // out of attributes(), so any value found here adds a " !name" marker that the Qt dump
            // never has.
            for (const char *never : {"xmlns", "xmlns:x", "nothing"})
                if (!x.attributes().value(QLatin1StringView(never)).isEmpty())
                    s += QStringLiteral(" !") + QLatin1StringView(never);
            out << s;
            break;
        }
        case QXmlStreamReader::EndElement:
            flush();
            out << QStringLiteral("E:") + x.name();
            break;
        case QXmlStreamReader::Characters:
            // appendText adds the current text to the same buffer, so adjacent pieces join as they
            // do on the Qt side.
            x.appendText(text);
            break;
        default:
            break;
        }
    }
    flush();
    // The flag is read after the loop. It tells whether the reader gave the document up to the
    // full parser.
    unsupported = x.unsupported();
    return out;
}

// Whatever the fast reader reads through, QXmlStreamReader reads without error and to the
// same tokens.
void expectSameAsQt(const QByteArray &xml, bool &unsupported)
{
    bool error = false;
    const QStringList qt = qtTokens(xml, error);
    // The Qt tokens act as `expected`, so the fast side looks up exactly the attribute names Qt
    // reported.
    const QStringList fast = fastTokens(xml, qt, unsupported);
    // A declined document is compared no further. The caller checks whether declining was the
    // expected outcome.
    if (unsupported)
        return;
    // Any document the fast reader reads through must also be one QXmlStreamReader accepts without
    // error.
    EXPECT_FALSE(error) << "the fast reader took a document the XML parser refuses: " << xml.constData();
    EXPECT_EQ(fast, qt) << xml.constData();
}

// The CR LF after the declaration sits outside any text content, so it yields no text token.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The sheet mixes prefixed names and attributes, single and double quotes, blanks around '=',
// xml:space, the five predefined entities, and decimal and hexadecimal character references. One
// reference needs a surrogate pair in QString. It also has a two-byte UTF-8 character, a tab and a
// newline in text, an empty element, and blanks between elements.
const char kSheet[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"x14ac\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
    "<sheetData><row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
    "<c r='B1' s = '2' ><v>-12.5</v></c><c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> "
    "Caf\xC3\xA9 &amp; &lt;Bar&gt; &quot;x&apos; &#65;&#x42;&#x1F600;\n\ttab</t></is></c></row>"
    "<row r=\"2\"/>\n  </sheetData><extLst><ext uri=\"{1}\" xmlns:x14=\"urn:x14\"><x14:id>7</x14:id></ext>"
    "</extLst></worksheet>\n";

TEST(SpreadsheetFastXml, ReadsPlainXmlAsTheXmlParserDoes)
{
    struct Case {
        const char *what;
        QByteArray xml;
        // When false, the fast reader must decline the document. That covers well-formed input it
        // leaves to the full parser as well as malformed input.
        bool plain;  // the fast reader reads it through
    };
    const QByteArray sheet(kSheet);
    // The case below expects the fast reader to decline an element carrying this many attributes.
    QByteArray manyAttributes = "<a";
    for (int i = 0; i < 40; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"1\"";
    manyAttributes += "/>";
    const Case cases[] = {
        {"a worksheet as spreadsheet programs write it", kDeclaration + sheet, true},
        {"no declaration", sheet, true},
        {"declaration with the version only", "<?xml version='1.0'?><a/>", true},
        {"blanks inside tags", "<a  x = \"1\"\n y='2' ><b\t/></a >", true},
        {"a quote of the other kind in a value", "<a x=\"it's\" y='say \"hi\"'>></a>", true},
        {"a prefix declared on the element itself", "<p:a xmlns:p=\"urn:p\" p:x=\"1\">t</p:a>", true},
        // Well-formed, but for the full parser.
        {"a comment", "<a><!-- c --></a>", false},
        {"CDATA", "<a><![CDATA[x]]></a>", false},
        {"a processing instruction", "<a><?pi x?></a>", false},
        {"a document type", "<!DOCTYPE a><a/>", false},
        {"a carriage return in text", "<a>x\r\ny</a>", false},
        {"a reference in an attribute", "<a x=\"&amp;\"/>", false},
        {"a line break in an attribute", "<a x=\"1\n2\"/>", false},
        {"a byte order mark", "\xEF\xBB\xBF<a/>", false},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false},
        {"a C1 control", "<a>\xC2\x85</a>", false},
        {"forty attributes on one element", manyAttributes, false},
        // Malformed: never read.
        {"end tag of another element", "<a><b></a></b>", false},
        {"root not closed", "<a><b/>", false},
        {"text after the root", "<a/>x", false},
        {"a second root", "<a/><b/>", false},
        {"attributes without a blank between", "<a x=\"1\"y=\"2\"/>", false},
        {"an attribute twice", "<a x=\"1\" x=\"2\"/>", false},
        {"an undeclared element prefix", "<p:a/>", false},
        {"an undeclared attribute prefix", "<a p:x=\"1\"/>", false},
        {"'<' in an attribute", "<a x=\"<\"/>", false},
        {"an unknown entity", "<a>&nbsp;</a>", false},
        {"a reference to NUL", "<a>&#0;</a>", false},
        {"a reference without ';'", "<a>&amp</a>", false},
        {"']]>' in text", "<a>]]></a>", false},
        {"a byte that is no UTF-8", "<a>\xE9</a>", false},
        {"an overlong UTF-8 form", "<a>\xC0\xAF</a>", false},
        {"a control character", "<a>\x01</a>", false},
        {"a name starting with a digit", "<1a/>", false},
        {"an unquoted value", "<a x=1/>", false},
        {"nothing", "", false},
        {"nested past the limit",
         QByteArray("<a>").repeated(rtl::kSpreadsheetMaxXmlDepth + 1) + QByteArray("</a>").repeated(rtl::kSpreadsheetMaxXmlDepth + 1),
         false},
    };
    // A malformed case that the fast reader read through would fail twice: once in expectSameAsQt
    // on Qt's error, and once here on `plain`.
    for (const Case &c : cases) {
        bool unsupported = false;
        expectSameAsQt(c.xml, unsupported);
        EXPECT_EQ(!unsupported, c.plain) << c.what;
    }
}

// Damaged copies of a worksheet: where the fast reader reads one through, the XML parser
// agrees with it token for token.
TEST(SpreadsheetFastXml, DamagedDocumentsAreReadAsTheXmlParserReadsThemOrLeftToIt)
{
    const QByteArray base = kDeclaration + QByteArray(kSheet);
    // Each piece is at most three bytes plus its NUL. They include the characters XML markup
    // depends on, a carriage return, a lone UTF-8 lead byte, a control character and a prefix.
    const char pieces[][4] = {"<", ">", "/", "&", "\"", "'", "=", " ", ":", "x", ";", "#", "]", "\r", "\xC3", "\x01", "a:"};
    // A fixed seed makes the damaged documents the same on every run, so a failure can be
    // reproduced.
    std::mt19937 rng(20240601);
    int readThrough = 0;
    for (int i = 0; i < 3000; ++i) {
        QByteArray xml = base;
        // Each copy gets one to three edits.
        const int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = qsizetype(rng() % quint32(xml.size()));
            const char *piece = pieces[rng() % std::size(pieces)];
            // The three edits are: delete one byte, insert a piece before position `at`, or
            // replace one byte with a piece.
            switch (rng() % 3) {
            case 0: xml.remove(at, 1); break;
            case 1: xml.insert(at, piece); break;
            default: xml.replace(at, 1, piece); break;
            }
        }
        bool unsupported = false;
        expectSameAsQt(xml, unsupported);
        // The loop stops at the first mismatch, so one failing document is reported rather than
        // thousands.
        if (HasFailure())
            break;
        readThrough += unsupported ? 0 : 1;
    }
    EXPECT_GT(readThrough, 100);  // the comparison ran on many documents, not only on refusals
}

TEST(SpreadsheetFastPaths, NumberTextsAgreeWithTheFormatter)
{
    // The fixed seed makes the value list repeatable.
    std::mt19937_64 rng(7);
    // The fixed values include decimals such as 1.005 and 2.675 that look halfway but are not
    // exact in binary. There are values around 1e11 and 1e15 and negative zero. 2^53 + 1 is
    // written as a literal but can only be stored as 2^53. NaN and infinity close the list.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.125, 1.005, 2.675, 0.005, -0.004, 1, 10, 100, 999.995,
                                  99999999999.0, 99999999999.5, 1e11, 123456789012.34, 1e15, 999999999999999.0,
                                  1e-10, 45000, 45000.5, 60, 61, -224.1, 352.23, 1234567.891, 0.1 + 0.2,
                                  9007199254740993.0, 12345678.9012345, std::nan(""), INFINITY};
    for (int i = 0; i < 250; ++i) {
        // `cents` is uniform over the 2000000001 integers from -1e9 to 1e9.
        const qint64 cents = qint64(rng() % 2000000001) - 1000000000;
        values.push_back(double(cents) / 100.0);                                 // amounts
        // The same integer is divided by 10^k, with k from 0 to 11.
        values.push_back(double(cents) / std::pow(10.0, double(rng() % 12)));     // any scale
        values.push_back(double(qint64(rng() % 200000000000ULL)) * (rng() % 2 ? 1 : -1));  // integers
        double any;
        // A raw 64-bit pattern copied into a double covers subnormals, NaNs with payloads and
        // extreme exponents.
        const quint64 bits = rng();
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);  // any double at all
    }
    const QStringList codes = {QStringLiteral("General"), QStringLiteral("0"), QStringLiteral("0.00"),
                               QStringLiteral("#,##0"), QStringLiteral("#,##0.00"), QStringLiteral("mm/dd/yyyy"),
                               QStringLiteral("#,##0.00;(#,##0.00)"), QStringLiteral("0;-0"),
                               QStringLiteral("0.00;(0.00"), QStringLiteral("#,##0.00;[Red](#,##0.00)"),
                               QStringLiteral("0.00%")};
    // The separators are set explicitly, so the case does not depend on what the locale data
    // gives.
    rtl::TFormatSettings german = rtl::TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    rtl::TFormatSettings blanks = rtl::TFormatSettings::EnglishUS();
    blanks.ThousandSeparator = u' ';
    for (const rtl::TFormatSettings &settings : {rtl::TFormatSettings::EnglishUS(), german, blanks}) {
        // Both NumberTexts and formatNumber run under these settings, and the formats are built
        // inside the scope too.
        rtl::ScopedFormatSettings scoped(settings);
        for (bool date1904 : {false, true}) {
            std::vector<rtl::NumberFormat> formats;
            for (const QString &code : codes)
                formats.emplace_back(code);
            for (int id : {14, 37, 39, 40})
                formats.push_back(rtl::NumberFormat::Builtin(id));
            for (const rtl::NumberFormat &f : formats) {
                // A NumberTexts is built for each pair of format and date system, and then checked
                // against that same format.
                rtl::sheetio::NumberTexts texts(f, date1904);
                // On the second pass, texts kept from the first pass must still equal fresh
                // formatter output for the same values.
                for (int pass = 0; pass < 2; ++pass) {  // the second pass reads remembered texts
                    for (double v : values) {
                        ASSERT_EQ(texts.text(v), f.formatNumber(v, date1904))
                            << "format " << f.code().toStdString() << " value " << v;
                    }
                }
            }
        }
    }
}

TEST(SpreadsheetFastPaths, CellNumbersReadAsToDouble)
{
    std::mt19937 rng(11);
    // The fixed texts cover surrounding blanks, exponents, overflow (1e400) and a subnormal
    // (1E-320). They also cover explicit plus signs, bare leading and trailing dots, a comma
    // decimal, a hex prefix, the words inf and nan, the empty text and a lone minus. The last
    // three are 32 digits, more than a double can hold, then the largest finite double and the
    // smallest normal double.
    QStringList texts = {QStringLiteral("0"), QStringLiteral("-0"), QStringLiteral("0.000"), QStringLiteral("-12.5"),
                         QStringLiteral(" 7 "), QStringLiteral("1e5"), QStringLiteral("4.5999999999999996E-2"),
                         QStringLiteral("1E+308"), QStringLiteral("1E-320"), QStringLiteral("1e400"), QStringLiteral("+3"),
                         QStringLiteral(".5"), QStringLiteral("5."), QStringLiteral("1,5"), QStringLiteral("0x10"),
                         QStringLiteral("inf"), QStringLiteral("nan"), QStringLiteral(""), QStringLiteral("-"),
                         QStringLiteral("12345678901234567890123456789012"), QStringLiteral("1.7976931348623157E308"),
                         QStringLiteral("2.2250738585072014E-308")};
    // `sizeof alphabet - 1` leaves out the terminating NUL, so up to 16 characters can be drawn.
    const char alphabet[] = "0123456789-.eE+ ";
    for (int i = 0; i < 5000; ++i) {
        QString t;
        const int len = 1 + int(rng() % 24);
        for (int k = 0; k < len; ++k)
            t += QChar(alphabet[rng() % (rng() % 4 ? 10 : sizeof alphabet - 1)]);
        if (rng() % 2)
            t.insert(int(rng() % quint32(t.size() + 1)), u'.');
        if (rng() % 3 == 0)
            t.prepend(u'-');
        texts << t;
    }
    for (const QString &t : texts) {
        bool okFast = false, okPlain = false;
        const double fast = rtl::sheetio::CellNumber(t, okFast);
        // The reference trims the text first, so CellNumber has to treat surrounding blanks the
        // same way.
        const double plain = t.trimmed().toDouble(&okPlain);
        ASSERT_EQ(okFast, okPlain) << t.toStdString();
        // Comparing the bytes tells +0 from -0 and lets matching NaN bit patterns count as equal,
        // which ASSERT_EQ on doubles could not do.
        ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << t.toStdString() << ": " << fast << " vs " << plain;
    }
}

} // namespace
