// The workbook reader: the bytes of an XLS (compound file) or XLSX (zip package) read as
// the active sheet and turned into the delimited text that loading splits into lines.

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
    rtl::SheetText sheet;
    QString error;
    if (rtl::ReadActiveSheetFromBytes(bytes, sheet, &error))
        rtl::SheetToDelimitedText(sheet, u',');
    return 0;
}
