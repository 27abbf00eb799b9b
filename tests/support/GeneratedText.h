#pragma once
// Generated test inputs: texts joined from pieces by a small fixed generator, so that every
// machine and every run sees the same cases, and a failure names a text that can be tried again.

#include <QString>
#include <QStringList>

// The linear congruential steps the generated tests share.
class TTestRandom {
public:
    explicit TTestRandom(quint32 seed) : FSeed(seed) {}
    // A number from 0 to n - 1.
    int Below(int n)
    {
        FSeed = FSeed * 1103515245u + 12345u;
        return int((FSeed >> 16) % quint32(n));
    }

private:
    quint32 FSeed;
};

// Fewer than `most` pieces drawn from `pieces` (texts of a list, or characters of a text), joined.
template <typename Pieces>
QString JoinedPieces(TTestRandom &random, const Pieces &pieces, int most)
{
    const int count = random.Below(most);
    QString text;
    for (int k = 0; k < count; ++k)
        text += pieces.at(random.Below(int(pieces.size())));
    return text;
}
