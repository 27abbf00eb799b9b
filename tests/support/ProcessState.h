#pragma once
// What the import and the QIF writer keep between files, put back to its start: the tests,
// the fuzz targets and the benchmarks start every input from the same state with these.
// (No test framework here: the fuzz targets and benchmarks include it too.)

#include "formats/QIFParser.h"
#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/FormatSettings.h"

namespace moxtest {

// en_US format settings; the date helper (orders, dot switch, years), the separator
// candidates and "Process as is" started afresh; an empty account list and security registry.
inline void ResetImportState()
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    CSVParserFinalize();
    TDateHelper::Initialize();
    ModelShutdown();
    ModelStartup();
}

// Every setting of the QIF writer at its start value, but "Get missing name from memo"
// (`duplicatePayeeMemo`), which a conversion chooses.
inline void ResetQIFWriterSettings(bool duplicatePayeeMemo = false)
{
    TQIFParser::SetDateFormat(QStringLiteral("MM/DD'YYYY"));
    TQIFParser::SetLimitMemo(false);
    TQIFParser::SetLimitCategory(false);
    TQIFParser::SetPassTransactionID(false);
    TQIFParser::SetBuyChangeToReinvDiv(false);
    TQIFParser::SetDuplicatePayeeMemo(duplicatePayeeMemo);
    TQIFParser::SetUseMemoForPayee(false);
    TQIFParser::SetRemap(0, 0, 0, 0);
}

} // namespace moxtest
