#pragma once

#include <cmath>

// Level conversions for test references, in double precision.
namespace testsupport
{
inline double fromDb(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}
} // namespace testsupport
