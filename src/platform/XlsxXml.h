#pragma once
// A single-pass reader for the plain XML that spreadsheet programs write into the big parts
// of a workbook (the worksheet and the shared strings). It walks the bytes once, holds no
// tree and makes no string per element: names and attribute values are views into the part.
//
// It reads only a plain form of XML, and everything it reads is well-formed:
//   - an optional declaration <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?>,
//     then one root element and nothing but blanks after it;
//   - ASCII names (letters, digits, '_', '-', '.', at most one ':' after a declared prefix);
//   - attribute values of printable ASCII without '&' or '<';
//   - text in UTF-8 with the five named references (&lt; &gt; &amp; &quot; &apos;) and
//     numeric character references;
//   - elements nested at most kSpreadsheetMaxXmlDepth deep, with at most 32 attributes each.
// Anything else (comments, CDATA, processing instructions, a document type, a carriage
// return in text, any malformed markup, a byte order mark, ...) stops the reader with
// unsupported() set: the caller then reads the part again with the full XML parser, which
// gives the answer (or the error) for the whole part. Where it reads a part through, it
// yields the same start elements, end elements, names, attribute values and text as
// QXmlStreamReader does.
//
// The interface mirrors the parts of QXmlStreamReader the workbook reader uses, so that one
// template serves both.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QXmlStreamReader>

#include <vector>

namespace rtl::sheetio {

class FastXmlReader {
public:
    explicit FastXmlReader(const QByteArray &xml);

    // The next token: StartElement, EndElement or Characters; EndDocument at the end, and
    // Invalid once the part turns out not to be in the plain form (then atEnd() holds too).
    QXmlStreamReader::TokenType readNext();
    bool atEnd() const { return atEnd_; }
    bool hasError() const { return false; }  // a part it cannot read is unsupported() instead
    QString errorString() const { return QString(); }
    bool unsupported() const { return unsupported_; }

    // The local name of the current start or end element (without its prefix).
    QLatin1StringView name() const { return name_; }

    // The attributes of the current start element, looked up by qualified name as
    // QXmlStreamAttributes::value does (namespace declarations are not attributes).
    class Attributes {
    public:
        explicit Attributes(const FastXmlReader &r) : r_(r) {}
        QLatin1StringView value(QLatin1StringView qualifiedName) const;

    private:
        const FastXmlReader &r_;
    };
    Attributes attributes() const { return Attributes(*this); }

    // Appends the text of the current Characters token, references resolved.
    void appendText(QString &out) const;
    // The same token's text when it holds nothing to resolve (plain ASCII), as a view.
    bool plainText(QLatin1StringView &text) const;

private:
    struct Span {
        const char *p = nullptr;
        qsizetype n = 0;
        QLatin1StringView view() const { return QLatin1StringView(p, n); }
        bool operator==(const Span &o) const;
    };
    struct Attr {
        Span qname;
        Span local;  // the name without its prefix
        Span value;
        bool nsDecl = false;
    };
    struct Prefix {
        Span prefix;
        int depth;
    };

    QXmlStreamReader::TokenType fail();
    bool prolog();
    bool skipBlanks();
    bool readName(Span &qname, Span &prefix, Span &local);
    QXmlStreamReader::TokenType startTag();
    QXmlStreamReader::TokenType endTag();
    QXmlStreamReader::TokenType text();
    bool reference(const char *&p, char32_t &cp) const;
    bool declared(const Span &prefix) const;
    void closeElement();

    const char *p_;
    const char *end_;
    bool atEnd_ = false;
    bool unsupported_ = false;
    bool pendingEnd_ = false;
    bool rootDone_ = false;
    int depth_ = 0;
    QLatin1StringView name_;
    Span text_;
    bool textPlain_ = true;
    std::vector<Attr> attrs_;
    std::vector<Span> open_;       // qualified names of the open elements
    std::vector<Prefix> prefixes_;  // declared namespace prefixes, innermost last
};

} // namespace rtl::sheetio
