/*
 * Reads one workbook part from a byte buffer with a cursor `p_` that only moves forward. The
 * constructor checks the declaration, and each `readNext` looks at the next byte and hands off to
 * `startTag`, `endTag` or `text`. Those share the element depth, a stack of open qualified names
 * and a stack of declared prefixes tagged with their depth, and `closeElement` unwinds all three
 * together. Each start tag refills the attribute list, and a text token keeps only its span,
 * resolving references later in `appendText`. The first input outside the plain form calls `fail`,
 * which ends the reading for good.
 */
#include "platform/XlsxXml.h"

#include <array>
#include <cstring>

#include "platform/Spreadsheet.h"

namespace rtl::sheetio {

namespace {

// The classes of the ASCII bytes a plain name is made of.
enum : unsigned char { kNameStart = 1, kNameChar = 2 };
// Built at compile time: letters and '_' get both bits, digits, '-' and '.' only `kNameChar`, and
// every other byte gets 0, including ':' and every byte from 0x80 up, so `readName` handles the
// colon itself.
constexpr auto kNameClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        t[c] = static_cast<unsigned char>((start ? kNameStart | kNameChar : 0) | (other ? kNameChar : 0));
    }
    return t;
}();

constexpr size_t kMaxAttributes = 32;  // on one element; cells and rows have a few

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c) { return kNameClass[static_cast<unsigned char>(c)] & kNameStart; }
bool isNameChar(char c) { return kNameClass[static_cast<unsigned char>(c)] & kNameChar; }

// The length is checked first, so `memcmp` never reads past `end`.
bool startsWith(const char *p, const char *end, const char *lit)
{
    const size_t n = std::strlen(lit);
    return size_t(end - p) >= n && std::memcmp(p, lit, n) == 0;
}

// A character that any XML parser takes in text; the controls of 0x7F-0x9F and the
// non-characters are left to the full parser.
bool isPlainChar(char32_t c)
{
    // A carriage return (0xD) falls into the `c < 0x20` test and is refused.
    if (c == 0x9 || c == 0xA)
        return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    // The mask catches the last two code points of every plane, for example U+1FFFE: 0x1FFFE &
    // 0xFFFE = 0xFFFE.
    if ((c & 0xFFFE) == 0xFFFE)
        return false;
    return c <= 0x10FFFF;
}

// One UTF-8 sequence starting at a byte >= 0x80: its code point, or false when the bytes are
// no well-formed UTF-8 (overlong, surrogate, beyond U+10FFFF, cut short).
bool decodeUtf8(const char *&p, const char *end, char32_t &cp)
{
    const unsigned char b0 = static_cast<unsigned char>(*p);
    int more;
    char32_t min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above are refused at once; the overlong forms of 0xE0 and
    // 0xF0 are caught by `min` below.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // The lead byte plus `more` continuation bytes need `more + 1` bytes, so a three-byte sequence
    // with only two bytes left fails here.
    if (end - p <= more)
        return false;
    for (int i = 1; i <= more; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // For example E0 80 80 decodes to 0, below 0x800, so it is overlong, and ED A0 80 decodes to
    // 0xD800, a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    p += more + 1;
    return true;
}

// Its callers pass code points that `isPlainChar` accepted, so there are no surrogates or values
// above U+10FFFF. For example U+20AC becomes E2 82 AC.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Compares the lengths first, so `memcmp` reads only `n` bytes of each span.
bool FastXmlReader::Span::operator==(const Span &o) const
{
    return n == o.n && std::memcmp(p, o.p, size_t(n)) == 0;
}

// Every `Span` and every view handed out points into `xml`'s bytes, so `xml` must stay alive and
// unchanged while the reader and its views are in use.
FastXmlReader::FastXmlReader(const QByteArray &xml) : p_(xml.constData()), end_(xml.constData() + xml.size())
{
    attrs_.reserve(16);
    open_.reserve(16);
    // A bad prolog ends reading before the first token, so the first `readNext` already returns
    // `Invalid`.
    if (!prolog())
        fail();
}

QXmlStreamReader::TokenType FastXmlReader::fail()
{
    unsupported_ = true;
    atEnd_ = true;
    return QXmlStreamReader::Invalid;
}

// Reports whether anything was skipped; `startTag` needs that to require a blank before each
// attribute.
bool FastXmlReader::skipBlanks()
{
    const char *start = p_;
    while (p_ < end_ && isBlank(*p_))
        ++p_;
    return p_ != start;
}

// The declaration in its plain form, then blanks up to the root element's '<'.
bool FastXmlReader::prolog()
{
    // A processing instruction whose target only starts with "xml" skips this branch, and
    // `readNext` then fails on it because '?' cannot start a name.
    if (startsWith(p_, end_, "<?xml") && end_ - p_ > 5 && isBlank(p_[5])) {
        p_ += 5;
        // Pseudo-attributes in their fixed order; each value is one of a few plain texts.
        const auto pseudo = [this](const char *key, std::initializer_list<const char *> values, bool required) {
            // When an optional pseudo-attribute is missing, `p_` is restored so that the next one,
            // or the "?>" check, sees the same blanks again.
            const char *save = p_;
            if (!skipBlanks() || !startsWith(p_, end_, key)) {
                p_ = save;
                return !required;
            }
            p_ += std::strlen(key);
            skipBlanks();
            if (p_ >= end_ || *p_ != '=')
                return false;
            ++p_;
            skipBlanks();
            if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
                return false;
            const char quote = *p_++;
            for (const char *v : values) {
                const size_t n = std::strlen(v);
                // The value must be followed by the quote that opened it; `> n` makes sure `p_[n]`
                // exists.
                if (size_t(end_ - p_) > n && std::memcmp(p_, v, n) == 0 && p_[n] == quote) {
                    p_ += n + 1;
                    return true;
                }
            }
            return false;
        };
        // The order is fixed: with standalone before encoding, the encoding step restores `p_`,
        // standalone matches, and then the "?>" check meets "encoding" and fails.
        if (!pseudo("version", {"1.0"}, true) || !pseudo("encoding", {"UTF-8", "utf-8"}, false)
            || !pseudo("standalone", {"yes", "no"}, false))
            return false;
        skipBlanks();
        if (!startsWith(p_, end_, "?>"))
            return false;
        p_ += 2;
    }
    skipBlanks();
    // Without a declaration the part must begin, after blanks, with '<'; an empty part fails.
    return p_ < end_ && *p_ == '<';
}

// For "x:c" it gives prefix "x", local "c" and qname "x:c". Without a colon the prefix is empty,
// and a second colon or a trailing colon fails.
bool FastXmlReader::readName(Span &qname, Span &prefix, Span &local)
{
    // One part of a name: a name character that may start it, then name characters.
    const auto part = [this](Span &span) {
        const char *start = p_;
        if (p_ >= end_ || !isNameStart(*p_))
            return false;
        ++p_;
        while (p_ < end_ && isNameChar(*p_))
            ++p_;
        span = Span{start, p_ - start};
        return true;
    };
    const char *start = p_;
    prefix = Span{};
    if (!part(local))
        return false;
    if (p_ < end_ && *p_ == ':') {
        prefix = local;
        ++p_;
        if (!part(local))
            return false;
        if (p_ < end_ && *p_ == ':')
            return false;
    }
    qname = Span{start, p_ - start};
    return true;
}

// Searches innermost first; only whether the prefix is declared matters, not its URI.
bool FastXmlReader::declared(const Span &prefix) const
{
    for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it)
        if (it->prefix == prefix)
            return true;
    return false;
}

void FastXmlReader::closeElement()
{
    // A prefix is stored with the depth its element has while it is open, so this drops exactly
    // the declarations made on the element being closed.
    while (!prefixes_.empty() && prefixes_.back().depth == depth_)
        prefixes_.pop_back();
    open_.pop_back();
    --depth_;
    if (depth_ == 0)
        rootDone_ = true;
}

QXmlStreamReader::TokenType FastXmlReader::readNext()
{
    if (atEnd_)
        return QXmlStreamReader::Invalid;
    // A self-closing tag yields its `StartElement` first and its `EndElement` on the next call,
    // the same two tokens `QXmlStreamReader` gives for `<c/>`.
    if (pendingEnd_) {
        pendingEnd_ = false;
        closeElement();
        return QXmlStreamReader::EndElement;
    }
    // After the root closes, only blanks may follow; a second root or trailing markup goes to the
    // full parser.
    if (depth_ == 0 && rootDone_) {
        skipBlanks();
        if (p_ != end_)
            return fail();
        atEnd_ = true;
        return QXmlStreamReader::EndDocument;
    }
    if (p_ >= end_)
        return fail();  // cut short
    if (*p_ != '<')
        return depth_ > 0 ? text() : fail();
    if (end_ - p_ < 2)
        return fail();
    if (p_[1] == '/')
        return depth_ > 0 ? endTag() : fail();
    // "<!" and "<?" (comments, CDATA, a document type, processing instructions) fail here, since
    // neither '!' nor '?' can start a name.
    return isNameStart(p_[1]) ? startTag() : fail();
}

QXmlStreamReader::TokenType FastXmlReader::startTag()
{
    ++p_;  // '<'
    Span qname, prefix, local;
    if (!readName(qname, prefix, local))
        return fail();
    // `attrs_` holds only the most recent start tag's attributes.
    attrs_.clear();
    bool selfClosing = false;
    for (;;) {
        const bool blank = skipBlanks();
        if (p_ >= end_)
            return fail();
        if (*p_ == '>') {
            ++p_;
            break;
        }
        if (*p_ == '/') {
            if (end_ - p_ < 2 || p_[1] != '>')
                return fail();
            p_ += 2;
            selfClosing = true;
            break;
        }
        if (!blank)
            return fail();  // attributes are separated by blanks
        if (attrs_.size() >= kMaxAttributes)
            return fail();  // the duplicate check below is quadratic: long lists go to the full parser
        Attr a;
        Span aPrefix;
        Span &aLocal = a.local;
        if (!readName(a.qname, aPrefix, aLocal))
            return fail();
        skipBlanks();
        if (p_ >= end_ || *p_ != '=')
            return fail();
        ++p_;
        skipBlanks();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            return fail();
        const char quote = *p_++;
        const char *v = p_;
        while (p_ < end_ && *p_ != quote) {
            const char c = *p_;
            // Whether `char` is signed or not, bytes from 0x80 up fail this test, either as
            // negative values or as values above 0x7E.
            if (c < 0x20 || c > 0x7E || c == '&' || c == '<')
                return fail();  // references, line breaks and non-ASCII are the full parser's
            ++p_;
        }
        if (p_ >= end_)
            return fail();
        a.value = Span{v, p_ - v};
        ++p_;
        const Span xmlns{"xmlns", 5};
        // `prefixes_` gets `depth_ + 1`, the depth this element will have once the tag is
        // complete, so `closeElement` removes the entry when the element closes.
        if (aPrefix.n == 0 && aLocal == xmlns) {
            a.nsDecl = true;  // the default namespace
        } else if (aPrefix == xmlns) {
            // Binding "xml" or "xmlns" as a prefix, or an empty `xmlns:p` value, goes to the full
            // parser.
            if (aLocal == Span{"xml", 3} || aLocal == xmlns || a.value.n == 0)
                return fail();
            a.nsDecl = true;
            prefixes_.push_back(Prefix{aLocal, depth_ + 1});
        }
        // The same name twice (or the same local name under two prefixes) is left to the
        // full parser.
        for (const Attr &o : attrs_) {
            if (o.qname == a.qname)
                return fail();
            // Declarations are left out of this local-name test, so `xmlns:r` and an attribute
            // named `r` do not clash.
            if (!o.nsDecl && !a.nsDecl && o.local == aLocal)
                return fail();
        }
        attrs_.push_back(a);
    }
    // The depth is raised only after all attributes are read, so the declarations just pushed are
    // in scope for the prefix checks below.
    ++depth_;
    if (depth_ > kSpreadsheetMaxXmlDepth)
        return fail();
    // The checks run after the element's own declarations were pushed, so `<x:a xmlns:x="...">`
    // passes.
    if (prefix.n > 0 && !declared(prefix))
        return fail();
    for (const Attr &a : attrs_) {
        if (a.nsDecl)
            continue;
        if (a.local.n != a.qname.n) {
            // For "r:id" the qname has 4 bytes and the local name 2, so the prefix is the first 4
            // - 2 - 1 = 1 byte, "r". The "xml" prefix needs no declaration.
            const Span ap{a.qname.p, a.qname.n - a.local.n - 1};
            if (!(ap == Span{"xml", 3}) && !declared(ap))
                return fail();
        }
    }
    open_.push_back(qname);
    name_ = local.view();
    pendingEnd_ = selfClosing;
    return QXmlStreamReader::StartElement;
}

QXmlStreamReader::TokenType FastXmlReader::endTag()
{
    // `readNext` calls this only when `depth_ > 0`, so `open_` is never empty here; the name must
    // match the innermost open qualified name byte for byte.
    p_ += 2;  // "</"
    Span qname, prefix, local;
    if (!readName(qname, prefix, local))
        return fail();
    skipBlanks();
    if (p_ >= end_ || *p_ != '>' || !(qname == open_.back()))
        return fail();
    ++p_;
    name_ = local.view();
    closeElement();
    return QXmlStreamReader::EndElement;
}

// A numeric or one of the five named references, p on the '&'; cp is the character.
bool FastXmlReader::reference(const char *&p, char32_t &cp) const
{
    // Only a lowercase 'x' marks hexadecimal. For example "&#x20AC;" gives 0x20AC, while "&#;"
    // fails for lack of digits and "&#0;" fails `isPlainChar`.
    const char *q = p + 1;
    if (q < end_ && *q == '#') {
        ++q;
        const bool hex = q < end_ && *q == 'x';
        if (hex)
            ++q;
        char32_t v = 0;
        int digits = 0;
        for (; q < end_ && *q != ';'; ++q, ++digits) {
            const char c = *q;
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            // A cap of seven digits keeps `v` from overflowing (at most 0xFFFFFFF or 9999999);
            // `isPlainChar` then refuses anything above 0x10FFFF.
            if (digits >= 7)
                return false;
            v = v * (hex ? 16 : 10) + char32_t(d);
        }
        if (q >= end_ || digits == 0 || !isPlainChar(v))
            return false;
        cp = v;
        p = q + 1;
        return true;
    }
    static const struct {
        const char *name;
        char value;
    } named[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto &e : named) {
        if (startsWith(q, end_, e.name)) {
            cp = char32_t(e.value);
            p = q + std::strlen(e.name);
            return true;
        }
    }
    return false;
}

// Scans ahead with a local pointer and moves `p_` only once the whole run up to the next '<' is
// accepted. `plain` stays true only for printable ASCII, tab, line feed and single ']', whose
// bytes are the text itself.
QXmlStreamReader::TokenType FastXmlReader::text()
{
    const char *start = p_;
    bool plain = true;
    const char *p = p_;
    while (p < end_) {
        const char c = *p;
        if (c == '<')
            break;
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '&' && c != ']') {
            ++p;
        } else if (c == '\t' || c == '\n') {
            ++p;
        } else if (c == ']') {
            // The sequence "]]>" is not allowed in XML text.
            if (end_ - p >= 3 && p[1] == ']' && p[2] == '>')
                return fail();
            ++p;
        } else if (c == '&') {
            char32_t cp;
            if (!reference(p, cp))
                return fail();
            plain = false;
        } else if (u >= 0x80) {
            char32_t cp;
            if (!decodeUtf8(p, end_, cp) || !isPlainChar(cp))
                return fail();
            plain = false;
        } else {
            return fail();  // a control character or a carriage return
        }
    }
    if (p >= end_)
        return fail();  // text at the end of the part: the root is not closed
    p_ = p;
    text_ = Span{start, p - start};
    textPlain_ = plain;
    return QXmlStreamReader::Characters;
}

bool FastXmlReader::plainText(QLatin1StringView &text) const
{
    // Text holding references or non-ASCII bytes returns false, and the caller then uses
    // `appendText`.
    if (!textPlain_)
        return false;
    text = text_.view();
    return true;
}

void FastXmlReader::appendText(QString &out) const
{
    if (textPlain_) {
        // Plain text is ASCII, so the Latin-1 view gives the same characters.
        out += text_.view();
        return;
    }
    QByteArray utf8;
    utf8.reserve(text_.n);
    const char *p = text_.p;
    const char *end = text_.p + text_.n;
    while (p < end) {
        if (*p == '&') {
            char32_t cp = 0;
            // `text` already accepted this exact span, so the reference resolves and moves `p`
            // past the ';'.
            reference(p, cp);  // checked when the token was read
            appendUtf8(utf8, cp);
        } else {
            // Bytes that are not references are copied as they are; `text` already checked their
            // UTF-8, so `fromUtf8` decodes them unchanged.
            utf8 += *p++;
        }
    }
    out += QString::fromUtf8(utf8);
}

QLatin1StringView FastXmlReader::Attributes::value(QLatin1StringView qualifiedName) const
{
    // A linear search over at most 32 attributes; declarations are skipped, and a missing name
    // gives an empty view.
    for (const Attr &a : r_.attrs_)
        if (!a.nsDecl && a.qname.view() == qualifiedName)
            return a.value.view();
    return QLatin1StringView();
}

} // namespace rtl::sheetio
