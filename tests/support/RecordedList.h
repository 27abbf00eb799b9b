#pragma once
// Results held against a list recorded beside the test: one line per generated case. With the
// environment variable `writeVariable` set to a path, the lines are written there instead (to
// record the list anew from a build whose results are known to be right) and nothing is compared.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// Compares `rows` with the recorded list in `recordedFile`, line by line; `counts` tells which
// recorded lines show the case the set is meant to cover (dates, amounts), and at least a quarter
// of them must, so that a list of nothing but failures cannot pass.
inline void ExpectRecordedList(const QStringList &rows, const QString &recordedFile, const char *writeVariable,
                               const std::function<bool(const QString &line)> &counts)
{
    const QByteArray writeTo = qgetenv(writeVariable);
    if (!writeTo.isEmpty()) {
        QFile out(QString::fromLocal8Bit(writeTo));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((rows.join(u'\n') + u'\n').toUtf8());
        return;
    }
    QFile in(recordedFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << recordedFile.toStdString();
    QStringList recorded = QString::fromUtf8(in.readAll()).split(u'\n');
    if (!recorded.isEmpty() && recorded.back().isEmpty())
        recorded.removeLast();
    ASSERT_EQ(recorded.size(), rows.size());
    int covered = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.at(i).toStdString(), recorded.at(i).toStdString());
        covered += counts(recorded.at(i)) ? 1 : 0;
    }
    EXPECT_GT(covered, int(rows.size()) / 4);
}
