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
    // The geometric mean of the time ratio of linear work and that of quadratic work: 181 for
    // sizes 1 to 32, where linear work gives about 32 and quadratic work about 1024.
    double LinearLimit() const;
};

std::ostream& operator<<(std::ostream& out, const ScalingFigures& figures);

// The small size is the large one divided by this. Records of a small size stay in the nearer
// caches, of the large one they do not: linear code takes up to three times as long per record
// at the large size (in a tree or hash table of records, on this project's machines), which the
// limit must leave room for, while a scan per record must still clearly pass it.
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
