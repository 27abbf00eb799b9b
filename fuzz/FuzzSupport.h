#pragma once
// Shared set-up of the fuzz targets: the process-wide state every input starts from (en_US
// format settings, a fixed clock, the model's and the import's lists fresh), and a small
// reader that takes option values off the front of an input.

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "import/CSVParser.h"
#include "model/DateHelper.h"
#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "support/ProcessState.h"

namespace moxfuzz {

// Once per process: settings and clock that do not depend on the machine.
inline void InitializeProcess()
{
    rtl::FormatSettings() = rtl::TFormatSettings::EnglishUS();
    rtl::SetNowSource([] { return rtl::EncodeDate(2024, 6, 15) + 10.5 / 24.0; });
    rtl::SetTickSource([] { return quint64(0); });
}

// Before each input: what the import keeps between files goes back to its start.
using moxtest::ResetImportState;

// A result that must hold whatever the input: a failure is reported as a crash.
inline void Require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// 0, or a date from year 1 to 9999 (any time of day).
inline bool IsNoneOrRealDate(rtl::TDate d)
{
    if (d == 0)
        return true;
    if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0)
        return false;
    int y = 0, m = 0, day = 0;
    rtl::DecodeDate(d, y, m, day);
    return y >= 1 && y <= 9999;
}

// Option bytes at the front of an input, then the rest as the payload.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // The next byte reduced to 0..count-1 (0 when the input is used up).
    int Choose(int count)
    {
        if (pos_ >= size_)
            return 0;
        return data_[pos_++] % count;
    }

    QByteArray Rest() const
    {
        return pos_ >= size_ ? QByteArray() : QByteArray(reinterpret_cast<const char *>(data_ + pos_), qsizetype(size_ - pos_));
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace moxfuzz
