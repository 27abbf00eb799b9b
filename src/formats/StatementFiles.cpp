#include "formats/StatementFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <memory>

#include "formats/OFXParser.h"
#include "formats/QIFParser.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/Text.h"

// ---------------------------------------------------------------------------------------
// Reading

namespace {

QString CutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// The accounts created since `before` was taken that are left without transactions.
void DropNewEmptyAccounts(const TParsedAccountList &before)
{
    const TParsedAccountList now = ParsedAccounts();
    for (TParsedAccount *A : now)
        if (std::find(before.begin(), before.end(), A) == before.end() && !A->HasTransactions())
            delete A;
}

// Binary data rather than text: outside a UTF-16 file, a NUL byte or a control byte other than
// TAB, LF, VT, FF, CR and the old end-of-file mark (26); in a UTF-16 file the same characters.
bool IsBinaryData(const QByteArray &bytes)
{
    auto isStray = [](char32_t c) { return c < 0x20 && c != 9 && c != 10 && c != 11 && c != 12 && c != 13 && c != 26; };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const char32_t c = little ? (uchar(bytes[i]) | uchar(bytes[i + 1]) << 8) : (uchar(bytes[i]) << 8 | uchar(bytes[i + 1]));
            if (isStray(c))
                return true;
        }
        return false;
    }
    for (const char b : bytes)
        if (isStray(uchar(b)))
            return true;
    return false;
}

} // namespace

namespace {

enum class TBytesRead { Ok, CannotRead, TooLarge };

// The whole file, when it holds no more than the text statements' limit
// (rtl::kTextFileMaxBytes). A regular file's size tells at once; a file whose size is not
// known beforehand (a pipe) is read in pieces and refused just past the limit, so that a
// refused file never costs more than the limit in memory.
TBytesRead ReadStatementBytes(const QString &FileName, QByteArray &bytes)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return TBytesRead::CannotRead;
    if (file.size() > rtl::kTextFileMaxBytes)
        return TBytesRead::TooLarge;
    constexpr qint64 kPiece = 1 << 20;
    bytes.clear();
    if (file.size() > 0)
        bytes.reserve(qsizetype(file.size()));
    for (;;) {
        const qsizetype start = bytes.size();
        bytes.resize(start + qsizetype(kPiece));
        const qint64 got = file.read(bytes.data() + start, kPiece);
        if (got < 0 || file.error() != QFileDevice::NoError)
            return TBytesRead::CannotRead;
        bytes.resize(start + qsizetype(got));
        if (bytes.size() > rtl::kTextFileMaxBytes)
            return TBytesRead::TooLarge;
        if (got == 0)
            return TBytesRead::Ok;
    }
}

// The text of a statement file: UTF-8 when it decodes as such and gives a line (a text gives
// one as soon as it is not empty); else the ANSI code page of the format settings, a
// byte-order mark deciding when present; then, when that gives no line and utf8Again is set,
// UTF-8 with replacement characters.
QString StatementText(const QByteArray &bytes, bool utf8Again)
{
    {
        QByteArrayView body(bytes);
        if (body.startsWith("\xEF\xBB\xBF"))
            body = body.sliced(3);
        QStringDecoder decoder(QStringConverter::Utf8);
        QString text = decoder.decode(body);
        if (!decoder.hasError()) {
            text = CutAtNul(std::move(text));
            if (!text.isEmpty())
                return text;
        }
    }

    int codePage = rtl::FormatSettings().AnsiCodePage;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        codePage = rtl::CP_UTF8;
    else if (bytes.startsWith("\xFF\xFE"))
        codePage = rtl::CP_UTF16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        codePage = 1201;
    QString text = rtl::DecodeText(bytes, codePage);
    if (!text.isEmpty() || !utf8Again)
        return text;
    return rtl::DecodeText(bytes, rtl::CP_UTF8);
}

// The lines of a statement file's bytes, as LoadStatementFileLines describes them.
QStringList StatementLines(const QByteArray &bytes, bool utf8Again)
{
    return rtl::SplitLines(StatementText(bytes, utf8Again));
}

} // namespace

bool LoadStatementFileLines(const QString &FileName, QStringList &Lines, bool utf8Again)
{
    QByteArray bytes;
    if (ReadStatementBytes(FileName, bytes) != TBytesRead::Ok)
        return false;
    Lines = StatementLines(bytes, utf8Again);
    return true;
}

TStatementFileKind StatementFileKind(const QString &FileName)
{
    const QString suffix = rtl::UpperCaseAscii(QFileInfo(FileName).suffix());
    if (suffix == QLatin1String("QIF"))
        return TStatementFileKind::QIF;
    if (suffix == QLatin1String("OFX") || suffix == QLatin1String("QFX"))
        return TStatementFileKind::OFX;
    return TStatementFileKind::None;
}

TStatementReadResult ReadStatementFile(const QString &FileName, TParsedTransactionList &Transactions,
                                       const QString &QIFDateOrder, const QString &QIFCurrency)
{
    TStatementReadResult result;
    const TStatementFileKind kind = StatementFileKind(FileName);
    if (kind == TStatementFileKind::None)
        return result;

    // The file is read once: its bytes are checked for binary data, then decoded into the
    // lines the reader takes (the OFX reader takes them one at a time from the whole text).
    QStringList lines;
    QString text;
    {
        QByteArray bytes;
        switch (ReadStatementBytes(FileName, bytes)) {
        case TBytesRead::Ok:
            break;
        case TBytesRead::CannotRead:
            return result;
        case TBytesRead::TooLarge:
            result.Status = TStatementReadStatus::TooLarge;
            return result;
        }
        if (IsBinaryData(bytes)) {
            result.Status = TStatementReadStatus::NotText;
            return result;
        }
        if (kind == TStatementFileKind::OFX)
            text = StatementText(bytes, true);
        else
            lines = StatementLines(bytes, false);
    }

    const TParsedAccountList accountsBefore = ParsedAccounts();
    const int countBefore = Transactions.Count();
    const TImportItemCallback take = [&Transactions](TParsedTransaction *T) { Transactions.Add(T); };
    auto undo = [&] {
        while (Transactions.Count() > countBefore)
            Transactions.Delete(Transactions.Count() - 1);
        DropNewEmptyAccounts(accountsBefore);
    };

    int read = 0;
    int undated = 0;
    TOFXDocumentInfo info;
    if (kind == TStatementFileKind::QIF) {
        const TLoadCallback goOn = [](int, int) { return true; };
        read = TQIFParser::ParseStrings(lines, FileName, goOn, take, TImportCategoryItemCallback(),
                                        TImportMemorizedItemCallback(), TImportResetCallback(), QIFDateOrder,
                                        QIFCurrency, &undated);
    } else {
        read = TOFXParser::ParseText(text, FileName, TLoadCallback(), take, &info);
        undated = info.UndatedLeftOut;
    }

    if (read < 0) {
        undo();
        return result;
    }
    if (kind == TStatementFileKind::OFX && info.RootFound && !info.EndFound) {
        undo();
        result.Status = TStatementReadStatus::Incomplete;
        return result;
    }
    result.Count = Transactions.Count() - countBefore;
    result.UndatedLeftOut = undated;
    result.Status = result.Count > 0 ? TStatementReadStatus::Read : TStatementReadStatus::NoTransactions;
    DropNewEmptyAccounts(accountsBefore);
    return result;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

// Restores the writer's version and encoding settings on every path.
class TWriterSettingsScope {
public:
    TWriterSettingsScope()
        : FOFXVersion(TOFXParser::OFXVersion()), FQFXVersion(TOFXParser::QFXVersion()),
          FEncoding(TOFXParser::Encoding()), FCurrency(TOFXParser::GetDefaultCurrency()),
          FForceCurrency(TOFXParser::ForceCurrency()), FDeterministic(TOFXParser::DeterministicReference())
    {
    }
    ~TWriterSettingsScope()
    {
        TOFXParser::SetOFXVersion(FOFXVersion);
        TOFXParser::SetQFXVersion(FQFXVersion);
        TOFXParser::SetEncoding(FEncoding);
        TOFXParser::SetForceCurrency(FForceCurrency, FCurrency);
        TOFXParser::SetDeterministicReference(FDeterministic);
    }
    TWriterSettingsScope(const TWriterSettingsScope &) = delete;
    TWriterSettingsScope &operator=(const TWriterSettingsScope &) = delete;

private:
    int FOFXVersion;
    int FQFXVersion;
    QString FEncoding;
    QString FCurrency;
    bool FForceCurrency;
    bool FDeterministic;
};

// One account's run of the sorted list.
struct TStatementRun {
    const TParsedAccount *Account = nullptr;
    std::vector<TParsedTransaction *> Transactions;
};

// A trade of an investment account: a buy or a sell of a security, written as such; every
// other transaction of the account is a cash movement.
bool IsTrade(const TParsedTransaction &T)
{
    if (T.SecurityName().isEmpty() && T.SecurityID().isEmpty())
        return false;
    const QString action = TOFXParser::GetInvestmentAction(T.InvestmentAction());
    return action == QLatin1String("BUY") || action == QLatin1String("SELL") || T.Quantity() != 0;
}

// The registry entry of a trade's security, or one made from the trade when the registry has
// none (kept in `made`).
const TSecurity *SecurityOf(const TParsedTransaction &T, std::vector<std::unique_ptr<TSecurity>> &made)
{
    if (SecuritiesExist()) {
        const TSecurityRegistry &registry = Securities();
        for (int i = 0; i < registry.Count(); ++i) {
            const TSecurity *S = registry.Item(i);
            if (S && S->ID == T.SecurityID() && rtl::SameText(S->TypeID, T.SecurityType()))
                return S;
        }
    }
    for (const auto &S : made)
        if (S->ID == T.SecurityID() && rtl::SameText(S->TypeID, T.SecurityType()))
            return S.get();
    auto S = std::make_unique<TSecurity>();
    S->ID = T.SecurityID();
    S->TypeID = T.SecurityType();
    S->Name = T.SecurityName();
    S->Ticker = T.Ticker();
    made.push_back(std::move(S));
    return made.back().get();
}

} // namespace

QStringList OFXVersionItems()
{
    QStringList items;
    TOFXParser::FillOFXVersions(items);
    return items;
}

QStringList QFXVersionItems()
{
    QStringList items;
    TOFXParser::FillQFXVersions(items);
    return items;
}

QStringList OFXEncodingItems()
{
    QStringList items;
    TOFXParser::FillOFXEncoding(items);
    return items;
}

int OFXEncodingCodePage(const QString &EncodingItem)
{
    static const std::array<int, 5> codePages = {1252, rtl::CP_UTF8, 1250, 1255, 932};
    const int index = rtl::TStringList(OFXEncodingItems()).IndexOf(EncodingItem);
    return index >= 0 && index < int(codePages.size()) ? codePages[size_t(index)] : 0;
}

bool WriteOFXDocument(TParsedTransactionList &Transactions, bool QFX, const QString &VersionItem,
                      const QString &EncodingItem, QByteArray &Bytes, const QString &DefaultCurrency,
                      bool StableIdentifiers)
{
    const QStringList ofxVersions = OFXVersionItems();
    const QStringList qfxVersions = QFXVersionItems();
    const QStringList encodings = OFXEncodingItems();
    const int version = rtl::TStringList(QFX ? qfxVersions : ofxVersions).IndexOf(VersionItem);
    const int encoding = rtl::TStringList(encodings).IndexOf(EncodingItem);
    const int codePage = OFXEncodingCodePage(EncodingItem);
    if (version < 0 || encoding < 0 || codePage == 0)
        return false;

    TWriterSettingsScope restore;
    TOFXParser::SetOFXVersion(QFX ? TOFXParser::OFXVersionRegular : version);
    TOFXParser::SetQFXVersion(QFX ? version : -3);
    TOFXParser::SetEncoding(encodings.at(encoding));
    if (!DefaultCurrency.isEmpty())
        TOFXParser::SetDefaultCurrency(DefaultCurrency);
    if (StableIdentifiers)
        TOFXParser::SetDeterministicReference(true);
    const TOFXParser::TDocumentIdentifiers identifiers;

    Transactions.Sort(ParsedTransactionByAccount());

    // One statement per run of one account.
    std::vector<TStatementRun> runs;
    for (TParsedTransaction *T : Transactions) {
        if (runs.empty() || runs.back().Account != T->Account())
            runs.push_back(TStatementRun{T->Account(), {}});
        runs.back().Transactions.push_back(T);
    }

    // Transactions without an account are written under a stand-in account of no kind.
    std::unique_ptr<TParsedAccount> standIn;
    auto accountOf = [&standIn](const TStatementRun &run) -> const TParsedAccount & {
        if (run.Account)
            return *run.Account;
        if (!standIn)
            standIn = std::make_unique<TParsedAccount>();
        return *standIn;
    };

    // The document is encoded as it is written: the lines gathered so far are turned into
    // bytes whenever a batch is full, so that only the bytes of the document and one batch of
    // lines are held at a time, never the whole document as lines and as one text besides.
    // The Western and UTF-8 encodings give every character the same bytes wherever a cut falls
    // between lines; the other code pages check their text as a whole and take it in one piece.
    const bool inBatches = codePage == rtl::CP_UTF8 || codePage == 1252;
    constexpr qsizetype kBatchLines = 4096;
    QByteArray out;
    QStringList lines;
    const QString lineBreak = QStringLiteral("\r\n");
    auto flush = [&]() {
        out += rtl::EncodeText(rtl::TStringList(lines).Text(lineBreak), codePage);
        lines.clear();
    };
    auto flushWhenFull = [&]() {
        if (inBatches && lines.size() >= kBatchLines)
            flush();
    };
    TOFXParser::AddOFXHeader(lines, QString());
    std::vector<const TSecurity *> securities;
    std::vector<std::unique_ptr<TSecurity>> madeSecurities;
    for (const quint8 kind : {ACCOUNT_TYPE_CHEQUING, ACCOUNT_TYPE_CREDITCARD, ACCOUNT_TYPE_INVESTMENT}) {
        bool open = false;
        const TParsedAccount *first = nullptr;
        for (const TStatementRun &run : runs) {
            const TParsedAccount &A = accountOf(run);
            if (TOFXParser::StatementKind(A) != kind)
                continue;
            if (!open) {
                TOFXParser::AddAccountTypeHeader(lines, A);
                first = &A;
                open = true;
            }
            TOFXParser::AddAccountHeader(lines, A);
            // An investment statement's transaction list holds its trades before its cash
            // lines; the run is in date order, and each group stays so.
            std::vector<TParsedTransaction *> records = run.Transactions;
            if (kind == ACCOUNT_TYPE_INVESTMENT)
                std::stable_partition(records.begin(), records.end(),
                                      [](const TParsedTransaction *T) { return IsTrade(*T); });
            for (TParsedTransaction *T : records) {
                if (kind != ACCOUNT_TYPE_INVESTMENT) {
                    TOFXParser::AddTransaction(lines, *T);
                } else if (IsTrade(*T)) {
                    if (T->SecurityID().isEmpty())
                        T->RegisterSecurityByName();
                    TOFXParser::AddInvestmentTransaction(lines, *T);
                    const TSecurity *S = SecurityOf(*T, madeSecurities);
                    if (std::find(securities.begin(), securities.end(), S) == securities.end())
                        securities.push_back(S);
                } else {
                    TOFXParser::AddInvestmentBankTransaction(lines, *T);
                }
                flushWhenFull();
            }
            TOFXParser::AddAccountFooter(lines, A);
        }
        if (open)
            TOFXParser::AddAccountTypeFooter(lines, *first);
    }
    if (!securities.empty())
        TOFXParser::OFXSecurities(lines, securities);
    TOFXParser::AddOFXFooter(lines);

    flush();
    Bytes = std::move(out);
    return true;
}
