#pragma once

// Tells work that grows linearly with its size from work that grows with its square, by the
// calling thread's CPU time at two sizes of the same work, so that a busy machine, which
// stretches the wall clock but not the thread's own time, decides nothing.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tarvo::test {

// Counts the CPU time that the calling thread spends from its construction on.
class ThreadCpuStopwatch {
public:
    ThreadCpuStopwatch();
    double Seconds() const;

private:
    double started_;
};

struct ScalingFigures {
    unsigned smallSize = 0;
    unsigned largeSize = 0;
    double smallSeconds = 0; // the least of the rounds
    double largeSeconds = 0;

    double SizeRatio() const;
    double TimeRatio() const;
    // Quadratic work takes SizeRatio() times as long per record at the large size, linear work
    // as long, or up to about five times as long when its records no longer fit the caches
    // that it shares with the rest of a busy machine (seen on one shared core): the limit lets
    // the time per record grow half as much as a scan makes it grow: 512 for sizes 32 times
    // apart, between the 143 of linear work on one busy core and the 1175 of a scan.
    double LinearLimit() const;
};

std::ostream& operator<<(std::ostream& out, const ScalingFigures& figures);

// The small size is the large one divided by this: far enough apart that the growth of the
// caches' misses with the size of linear work stays well below the growth of a scan.
inline constexpr unsigned kScalingFactor = 32;
inline constexpr unsigned kScalingRounds = 5;

// Runs timedRun at the small size, then at largeSize, kScalingRounds times in turn, and keeps
// the least CPU time of each size: a stall that hits one run does not decide. timedRun makes and
// releases what the size needs and returns the seconds of a ThreadCpuStopwatch around the work
// being measured. The figures are printed.
ScalingFigures MeasureScaling(unsigned largeSize,
                              const std::function<double(unsigned size)>& timedRun);

// Success when the time ratio stays below the figures' linear limit.
testing::AssertionResult GrowsLinearly(const ScalingFigures& figures);

} // namespace tarvo::test
