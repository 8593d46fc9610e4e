// Thread CPU time of one piece of work at two sizes, and the ratio that tells linear from
// quadratic growth.

#include "cpu_scaling.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sstream>

namespace tarvo::test {

namespace {

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread's CPU time, so waiting and other
// processes add nothing.
double threadCpuNow() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

ThreadCpuStopwatch::ThreadCpuStopwatch() : started_(threadCpuNow()) {}

double ThreadCpuStopwatch::Seconds() const {
    return threadCpuNow() - started_;
}

double ScalingFigures::SizeRatio() const {
    return static_cast<double>(largeSize) / smallSize;
}

double ScalingFigures::TimeRatio() const {
    // The least positive double stands in for a zero small time, so the division never divides by
    // zero; the ratio then grows huge and fails GrowsLinearly.
    return largeSeconds / std::max(smallSeconds, std::numeric_limits<double>::min());
}

double ScalingFigures::LinearLimit() const {
    // For sizes 32 apart this is 32 × 32 / 2 = 512.
    return SizeRatio() * SizeRatio() / 2;
}

std::ostream& operator<<(std::ostream& out, const ScalingFigures& figures) {
    return out << "sizes " << figures.smallSize << " and " << figures.largeSize << ": "
               << figures.smallSeconds << " s and " << figures.largeSeconds
               << " s of thread CPU time, ratio " << figures.TimeRatio() << " (linear limit "
               << figures.LinearLimit() << ")";
}

ScalingFigures MeasureScaling(unsigned largeSize,
                              const std::function<double(unsigned size)>& timedRun) {
    // Both times start at infinity so the first round's minimum takes its values; a large size of
    // 32000 gives a small size of 1000.
    ScalingFigures figures{largeSize / kScalingFactor, largeSize,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity()};
    // The sizes alternate within each round, so a slow spell tends to hit both rather than only
    // one.
    for (unsigned round = 0; round < kScalingRounds; ++round) {
        figures.smallSeconds = std::min(figures.smallSeconds, timedRun(figures.smallSize));
        figures.largeSeconds = std::min(figures.largeSeconds, timedRun(largeSize));
    }
    std::ostringstream line;
    line << figures;
    std::printf("%s\n", line.str().c_str());
    return figures;
}

testing::AssertionResult GrowsLinearly(const ScalingFigures& figures) {
    // The comparison is strict: a ratio equal to the limit fails.
    if (figures.TimeRatio() < figures.LinearLimit())
        return testing::AssertionSuccess() << figures;
    return testing::AssertionFailure() << "work grows faster than its size: " << figures;
}

} // namespace tarvo::test
