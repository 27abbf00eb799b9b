#pragma once
// Shared test set-up: en_US format settings and a fixed clock (2024-06-15 10:30).
#include <gtest/gtest.h>

#include <QString>

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace moxtest {

// The date every test sees as "now" unless it fixes another one.
inline rtl::TDateTime FixedNow() { return rtl::EncodeDate(2024, 6, 15) + 10.5 / 24.0; }

class FixedEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
        rtl::SetNowSource([] { return FixedNow(); });
        rtl::SetTickSource([] { return quint64(0); });
    }
};

inline QString DataPath(const QString &name) { return QStringLiteral(MOXWELL_TEST_DATA "/") + name; }
inline QString CorpusPath(const QString &name) { return QStringLiteral(MOXWELL_CORPUS "/") + name; }

} // namespace moxtest
