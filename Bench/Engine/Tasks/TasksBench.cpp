// The cost of handing a small batch to the worker pool and getting it back: the physics step's four wheel jobs.
#include "Engine/Tasks/ParallelFor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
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
        benchmark::DoNotOptimize(Results);
    }
}
BENCHMARK(SerialFourSmallJobs);

// The same loop when the workers have gone to sleep since the last one (a physics step after an idle gap).
void ParallelForAfterIdle(benchmark::State& State)
{
    double Results[4] = {};
    for (auto _ : State)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto Start = std::chrono::steady_clock::now();
        ParallelFor("Bench", 4, 1, [&Results](std::int32_t Index) { Results[Index] = std::sqrt(Index + 1.0); });
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        benchmark::DoNotOptimize(Results);
    }
}
BENCHMARK(ParallelForAfterIdle)->UseManualTime()->Iterations(200);
} // namespace
