// The cost of handing a small batch to the worker pool and getting it back: the physics step's four wheel jobs.
#include "Engine/Tasks/ParallelFor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Times four short square-root loops handed to ParallelFor, once with the workers allowed and once
// forced onto a single thread. The gap between the two results shows what the hand-over costs or
// saves. Each index writes only its own slot of Results, so the jobs need no lock.
void ParallelForFourSmallJobs(benchmark::State& State)
{
    double Results[4] = {};
    for (auto _ : State)
    {
        ParallelFor("Bench", 4, 1,
                    [&Results](std::int32_t Index)
                    {
                        double Sum = 0.0;
                        for (int Step = 0; Step < 50; ++Step)
                        {
                            // Each job covers its own 50 numbers: index 2 sums the roots of 100 to
                            // 149.
                            Sum += std::sqrt(static_cast<double>(Index * 50 + Step));
                        }
                        Results[Index] = Sum;
                    });
        benchmark::DoNotOptimize(Results);
    }
}
BENCHMARK(ParallelForFourSmallJobs);

void SerialFourSmallJobs(benchmark::State& State)
{
    double Results[4] = {};
    for (auto _ : State)
    {
        ParallelFor(
            "Bench", 4, 1,
            [&Results](std::int32_t Index)
            {
                double Sum = 0.0;
                for (int Step = 0; Step < 50; ++Step)
                {
                    Sum += std::sqrt(static_cast<double>(Index * 50 + Step));
                }
                Results[Index] = Sum;
            },
            EParallelForFlags::ForceSingleThread);
        // Makes the results count as used, so the compiler cannot drop the sums.
        benchmark::DoNotOptimize(Results);
    }
}
BENCHMARK(SerialFourSmallJobs);
} // namespace
