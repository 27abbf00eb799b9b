#pragma once
// The reading check: the data rows of a statement test the reading that the layout
// detection chose, and when they clearly disprove it, a small search among readings that
// differ from it in one choice at a time looks for one that the same rows prove.
//
// Evidence: each line of the evidence table (kEvidence in ReadingCheck.cpp) judges one
// thing the rows of a reading show (how many rows have a date, how far the dates spread,
// how many amounts are read, whether a running balance agrees, ...). All of it comes from
// one pass over the data rows per reading, read as the scan reads them.
//
// Choice: the detected reading is kept unless a line of evidence fails it clearly; it is
// replaced only by an alternative that fails no line and is clearly good on every line the
// detected reading failed. A reading that passes is never changed.
//
// The check changes no process-wide state: the date helper's orders and dot switch are as
// they were before, and no account or security is created.

#include <QString>
#include <QStringList>

#include <vector>

#include "import/CSVParser.h"

// A reading of a statement: its layout, and whether every amount is turned round.
struct TReading {
    TCSVConfig Config;
    // The amounts of the scan are all turned round (money in and money out exchanged): the
    // rows prove a sign that the layout itself cannot express.
    bool NegateAmounts = false;
    // How the reading differs from the detected one; empty for the detected one.
    QString Change;
};

enum class TVerdict { Good, Weak, Fail };

// One line of evidence about one reading.
struct TEvidence {
    QString Name;                       // "dates", "date span", ...
    TVerdict Verdict = TVerdict::Good;  // Fail: the reading is clearly wrong on this line
    double Score = 1;                   // 0 to 1, higher is better
    QString Text;                       // what the rows showed
};

struct TReadingCheck {
    TReading Chosen;
    bool Replaced = false;
    std::vector<TEvidence> Evidence;       // of the chosen reading
    std::vector<TEvidence> RulesEvidence;  // of the detected reading
    int Candidates = 0;                    // alternative readings weighed
};

// Checks the detected layout `rules` against the prepared lines it was detected from.
TReadingCheck CheckReading(const QStringList &lines, const TCSVConfig &rules);

// The check in its plain form: every pass over the data rows splits the lines again in
// full, converts every date cell anew and cleans every amount cell by the clean-up's rule.
// It gives what CheckReading gives, more slowly (tests hold the two together).
TReadingCheck CheckReadingPassByPass(const QStringList &lines, const TCSVConfig &rules);

// The evidence of one reading (one pass over the data rows).
std::vector<TEvidence> ReadingEvidence(const QStringList &lines, const TReading &reading);

// The check in words, one line each: the evidence of the chosen reading and, when the
// detected reading was replaced, what replaced it and why.
QStringList ReadingCheckReport(const TReadingCheck &check);

// "good", "weak" or "fail".
QString VerdictText(TVerdict v);
