#pragma once
// Keyword matching: the tested text loses blanks, punctuation and currency signs and is
// upper-cased; the keywords are one comma text of (usually double-quoted) items.

#include <QString>
#include <QStringList>

#include "platform/StringList.h"

class TMatchHelper {
public:
    TMatchHelper() = delete;

    // True when a keyword of MatchesAsString (or ExtraValue, when not empty) equals the
    // normalised value (HasToBeExact), or stands at its start (HastoStartWith), or is
    // contained in it (neither). An empty keyword matches only in exact mode.
    static bool Match(const QString &sValue, const QString &MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, const QString &ExtraValue = QString());

    // 0-based index of the first candidate of list that matches, or -1. Candidates whose
    // upper-cased text ExcludeList holds, or that match NegativeMatch (starts-with test when
    // NegativeMatchStart), are skipped. A numbered suffix ("AMOUNT #2") is cut before the
    // test. Unless dry, the winner's upper-cased text is appended to ExcludeList.
    // The walk starts at StartIndex (a caller that passes over a winner goes on from the
    // candidate after it).
    static int MatchList(const QStringList &list, const QString &MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString &ExtraValue = QString(),
                         rtl::TStringList *ExcludeList = nullptr, const QString &NegativeMatch = QString(),
                         bool NegativeMatchStart = false, bool dry = false, int StartIndex = 0);
};
