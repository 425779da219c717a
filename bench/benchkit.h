#pragma once

// What every bench program prints: one figure a line, in milliseconds, and the median of
// repeated runs.

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mzt::bench {

inline void report(const QString& what, qint64 ns)
{
    std::printf("%-64s %10.3f ms\n", qPrintable(what), ns / 1e6);
    std::fflush(stdout);
}

// The middle of the runs; 0 for none.
inline qint64 median(std::vector<qint64> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace mzt::bench
