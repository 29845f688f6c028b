// Cost of one vehicle model step (0.005 s, four substeps) on the exhibition course surface with every wheel
// solved against the course triangles: serially, and with the four wheel contacts handed to worker threads
// through a spinning hand-off (the calling thread takes one wheel itself). Standing at the first recovery
// point and rolling along the road from there.
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelGround.h"

#include "ModelStepRun.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <immintrin.h>

namespace
{

// Three spinning workers and the calling thread share the four wheels of one hand-off.
class FSpinningWheelPool
{
public:
    FSpinningWheelPool()
    {
        for (int I = 0; I < 3; ++I)
        {
            Workers.emplace_back([this] { Work(); });
        }
    }
    FSpinningWheelPool(const FSpinningWheelPool&) = delete;
    FSpinningWheelPool& operator=(const FSpinningWheelPool&) = delete;
    ~FSpinningWheelPool()
    {
        bStop.store(true, std::memory_order_release);
        for (std::thread& Worker : Workers)
        {
            Worker.join();
        }
    }

    void Run(FKorvathWheelJobFunction InJob, void* InRecord)
    {
        Job = InJob;
        Record = InRecord;
        Next.store(0, std::memory_order_relaxed);
        Finished.store(0, std::memory_order_relaxed);
        Generation.fetch_add(1, std::memory_order_release);
        Take();
        while (Finished.load(std::memory_order_acquire) < 4)
        {
            _mm_pause();
        }
    }

private:
    void Take()
    {
        for (int Wheel = Next.fetch_add(1, std::memory_order_acq_rel); Wheel < 4;
             Wheel = Next.fetch_add(1, std::memory_order_acq_rel))
        {
            Job(Record, Wheel);
            Finished.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    void Work()
    {
        std::uint64_t Seen = 0;
        while (!bStop.load(std::memory_order_acquire))
        {
            const std::uint64_t Now = Generation.load(std::memory_order_acquire);
            if (Now == Seen)
            {
                _mm_pause();
                continue;
            }
            Seen = Now;
            Take();
        }
    }

    std::vector<std::thread> Workers;
    FKorvathWheelJobFunction Job = nullptr;
    void* Record = nullptr;
    std::atomic<int> Next{4};
    std::atomic<int> Finished{0};
    std::atomic<std::uint64_t> Generation{0};
    std::atomic<bool> bStop{false};
};

// A wheel ground that offers nothing but running the wheel jobs on the pool.
class FPoolGround final : public IKorvathWheelGround
{
public:
    explicit FPoolGround(FSpinningWheelPool& InPool) : Pool(InPool) {}

    FKorvathWheelGroundOffer GetOffer() const override
    {
        FKorvathWheelGroundOffer Offer;
        Offer.bWheelJobs = true;
        return Offer;
    }
    void RunWheelJobs(FKorvathWheelJobFunction Job, void* JobRecord) override { Pool.Run(Job, JobRecord); }

private:
    FSpinningWheelPool& Pool;
};

void RunStep(benchmark::State& Bench, double Speed, double Span, bool bParallel)
{
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetExhibitionLayout()).front();
    const double Heading = Point.YawDegrees * 3.141592653589793 / 180.0;
    FSpinningWheelPool Pool;
    FPoolGround Ground(Pool);
    FKorvathVehicleModel Model;
    Model.World = &ExhibitionSurface();
    RunModelSteps(Bench, Model, FKorvathCourseVector{Point.X, Point.Y, Point.Z}, Heading, Speed, Span,
                  bParallel ? &Ground : nullptr);
}

void StandingSerial(benchmark::State& Bench)
{
    RunStep(Bench, 0.0, 0.0, false);
}

void StandingParallel(benchmark::State& Bench)
{
    RunStep(Bench, 0.0, 0.0, true);
}

void RollingSerial(benchmark::State& Bench)
{
    RunStep(Bench, 15.0, 30.0, false);
}

void RollingParallel(benchmark::State& Bench)
{
    RunStep(Bench, 15.0, 30.0, true);
}
} // namespace

BENCHMARK(StandingSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(StandingParallel)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RollingSerial)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RollingParallel)->Unit(benchmark::kMicrosecond)->UseRealTime();
