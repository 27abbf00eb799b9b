// The road of a text statement, without the window: the bytes decoded in one of the code
// pages the window offers, the lines prepared, the layout detected, the rows scanned into
// transactions, memos and payees derived, and every transaction written as QIF records of
// one target (account blocks included), the text encoded as the output is.
//
// Input: one byte each for the code page, the input date order, "Process as is" and the QIF
// target; the rest is the file.

#include "FuzzSupport.h"

#include <QStringList>

#include "formats/QIFParser.h"
#include "model/AmountHelper.h"
#include "model/ParserCommons.h"
#include "platform/Encoding.h"
#include "platform/StringList.h"

namespace {

const int kCodePages[] = {rtl::CP_UTF8, 1252, rtl::CP_UTF16LE, 1255, 932, 1250};

QString WriteQIF(TParsedTransactionList &transactions, quint8 target)
{
    QString dateFormat = TQIFParser::OutputDateFormatForTarget(target);
    if (dateFormat.isEmpty())
        dateFormat = QStringLiteral("MM/DD'YYYY");
    TQIFParser::SetDateFormat(dateFormat);
    TQIFParser::SetLimitCategory(true);
    transactions.Sort(ParsedTransactionByAccount());
    TParsedTransactionRefList list = transactions.ToRefList();
    SortParsedTransactions(list, ParsedTransactionByAccount());

    int accountCount = 0;
    const TParsedAccount *previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i == 0 || list[i]->Account() != previous)
            ++accountCount;
        previous = list[i]->Account();
    }
    QString text;
    QStringList buffer, accountLines;
    previous = nullptr;
    for (size_t i = 0; i < list.size(); ++i) {
        TParsedTransaction *T = list[i];
        if (i == 0 || T->Account() != previous) {
            TQIFParser::QIFAccountInfo(T->Account(), buffer, accountLines, target, accountCount);
            text += buffer.join(u'\n');
        }
        previous = T->Account();
        {
            rtl::ScopedDateSeparator slash(u'/');
            TQIFParser::TransactionToQIF(*T, buffer, false, 2, 6, true, target);
        }
        text += buffer.join(u'\n');
    }
    return accountLines.join(u'\n') + text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    moxfuzz::InitializeProcess();
    TQIFParser::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    moxfuzz::Input in(data, size);
    const int codePage = kCodePages[in.Choose(int(std::size(kCodePages)))];
    const int dateOrder = in.Choose(3);
    const bool processAsIs = in.Choose(8) == 7;
    const quint8 target = quint8(in.Choose(17));

    moxfuzz::ResetImportState();
    moxtest::ResetQIFWriterSettings(true);
    {
        QStringList lines = rtl::SplitLines(rtl::DecodeText(in.Rest(), codePage));
        PrepareLines(lines);
        SetNoBodyDetection(processAsIs);
        const TCSVConfig config = DetectCSVConfig(lines, TDateHelper::GetDateFormatByIndex(dateOrder));

        TParsedTransactionList transactions;
        rtl::TStringList header;
        const int n = ScanCSV(lines, config, &header, &transactions, TCSVHeaderCallback(), TCSVRowCallback(),
                              QStringLiteral("statement.csv"));
        moxfuzz::Require(n == transactions.Count(), "the scan counts the transactions it adds");
        for (TParsedTransaction *T : transactions) {
            moxfuzz::Require(std::isfinite(T->Amount()) && std::fabs(T->Amount()) <= TAmountHelper::MaxAmount,
                             "an amount is finite and within the amount limit");
            moxfuzz::Require(moxfuzz::IsNoneOrRealDate(T->Date()), "a date is none or a real date");
            T->SetMemo(T->RawMemo());
            T->SetPayee(T->RawName().isEmpty() ? CleanupPayee(T->Memo()) : T->RawName());
        }
        rtl::EncodeText(WriteQIF(transactions, target), rtl::FormatSettings().AnsiCodePage);
    }
    SetNoBodyDetection(false);
    ModelShutdown();
    return 0;
}
