#pragma once
// Keyword matching: the tested text loses blanks, punctuation and currency signs and is
// upper-cased; the keywords are one comma text of (usually double-quoted) items.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include "platform/StringList.h"

// The candidates of MatchList prepared once for many calls (the column names of a
// statement are matched against every role's words in three passes): each upper-cased, and
// normalised as Match normalises a value, with and without a numbered suffix ("#2").
class TMatchCandidates {
public:
    explicit TMatchCandidates(const QStringList &list);
    int Count() const { return int(upper_.size()); }
    // The candidate upper-cased (what an exclusion list holds).
    const QString &Upper(int i) const { return upper_.at(i); }
    // Normalised, without a numbered suffix: the text tested against the keywords.
    const QString &Tested(int i) const { return tested_.at(i); }
    // Normalised whole: the text tested against refused words.
    const QString &Whole(int i) const { return whole_.at(i); }

private:
    QStringList upper_;
    QStringList tested_;
    QStringList whole_;
};

// A value normalised as TMatchHelper::NormalizeValue normalises it, for tests against one
// or more keyword lists: a value of characters that upper-case one to one (the usual one) is
// normalised into a buffer of this object, not into a new text.
class TNormalizedValue {
public:
    explicit TNormalizedValue(const QString &value);
    TNormalizedValue(const TNormalizedValue &) = delete;
    TNormalizedValue &operator=(const TNormalizedValue &) = delete;

    QStringView View() const { return FInText ? QStringView(FText) : QStringView(FBuffer.constData(), FBuffer.size()); }
    // TMatchHelper::MatchNormalized(NormalizeValue(value), MatchesAsString, HasToBeExact,
    // HastoStartWith) without an extra value.
    bool Matches(const QString &MatchesAsString, bool HasToBeExact, bool HastoStartWith) const;

private:
    QVarLengthArray<QChar, 128> FBuffer;
    QString FText;
    bool FInText = false;
};

class TMatchHelper {
public:
    TMatchHelper() = delete;

    // The value as Match compares it: without blanks, punctuation and currency signs,
    // upper-cased. A caller that tests one value against several keyword lists normalises
    // it once and uses MatchNormalized.
    static QString NormalizeValue(const QString &sValue);
    // Match(sValue, "\"" + word + "\"", false, false): the value as Match compares it holds
    // `word` (given upper-cased, without blanks, points, commas or quotes). A value of
    // characters that upper-case one to one is normalised into a buffer on the stack.
    static bool ContainsWord(const QString &sValue, const QString &word);
    // Match on a value already normalised by NormalizeValue.
    static bool MatchNormalized(const QString &normalizedValue, const QString &MatchesAsString, bool HasToBeExact,
                                bool HastoStartWith, const QString &ExtraValue = QString());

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
    // The same over prepared candidates.
    static int MatchList(const TMatchCandidates &list, const QString &MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, const QString &ExtraValue = QString(),
                         rtl::TStringList *ExcludeList = nullptr, const QString &NegativeMatch = QString(),
                         bool NegativeMatchStart = false, bool dry = false, int StartIndex = 0);
};
