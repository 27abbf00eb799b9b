// The workbook reader: the bytes of an XLS (compound file) or XLSX (zip package) read as
// the active sheet's delimited text, which loading splits into lines.

#include "FuzzSupport.h"

#include "platform/Spreadsheet.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    moxfuzz::InitializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text, error;
    const bool ok = rtl::SpreadsheetBytesToDelimitedText(bytes, u',', text, &error);
    // A small sheet read as a grid gives the same text.
    if (ok && text.size() < 100000) {
        rtl::SheetText sheet;
        moxfuzz::Require(rtl::ReadActiveSheetFromBytes(bytes, sheet), "a sheet that reads as text reads as a grid");
        moxfuzz::Require(rtl::SheetToDelimitedText(sheet, u',') == text, "the grid and the text agree");
    }
    return 0;
}
