#pragma once
// The QIF records of tests/data/app/bank.csv for the default QIF dates, as the window and
// moxwell-convert both write them for a target without account blocks.

#include <QByteArray>

namespace moxtest {

inline const QByteArray kBankRecords = "!Type:Bank\n"
                                       "D01/15'2024\nT-4.50\nC*\nMCOFFEE SHOP\nPCOFFEE SHOP\n^\n"
                                       "D01/16'2024\nT1234.50\nC*\nMPAYROLL ACME\nPPAYROLL ACME\n^\n";

} // namespace moxtest
