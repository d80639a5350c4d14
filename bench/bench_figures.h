// The figures every benchmark prints: the spread of a set of timings and the machine's load.
#pragma once

#include <QFile>
#include <QString>
#include <QThread>
#include <algorithm>
#include <vector>

namespace bench {

// The value below which a share p (0..1) of the values lie, by nearest rank; 0 for no values.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

struct Spread
{
    double median = 0, p95 = 0, max = 0;
};

inline Spread spread(const std::vector<double> &values)
{
    if (values.empty())
        return {};
    return {percentile(values, 0.5), percentile(values, 0.95), *std::max_element(values.begin(), values.end())};
}

// The 1, 5 and 15 minute load averages as /proc/loadavg gives them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The load with the number of cores it is spread over.
inline QString machineLoad()
{
    return loadAverage() + QStringLiteral(" on %1 cores").arg(QThread::idealThreadCount());
}

} // namespace bench
