// A wheel ground for model tests: each service is a function the test sets, offered only when set; calls from a
// thread other than the test's are counted.
#pragma once

#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelGround.h"

#include <atomic>
#include <functional>
#include <thread>

class FFakeWheelGround final : public IKorvathWheelGround
{
public:
    std::function<FKorvathSurfaceSample(std::int32_t WheelIndex, const FKorvathCourseVector& Point, double HeightLimit,
                                        const FKorvathSurfaceSample& Base, bool bCourseHit)>
        Sample;
    std::function<void(std::int32_t WheelIndex, const FKorvathCourseVector& Center, const FKorvathCourseVector& Axis,
                       double Radius, double Width, std::vector<FKorvathContactTriangle>& Triangles)>
        Triangles;
    std::function<bool(std::int32_t WheelIndex)> Unsupported; // unset: every region is supported
    FKorvathWheelJobExecutor Jobs;
    FKorvathMeshContactCounters* Counters = nullptr;

    // Calls made on a thread other than the one that constructed the fake (the test's, which steps the model).
    mutable std::atomic<int> OffThreadCalls{0};

    FKorvathWheelGroundOffer GetOffer() const override
    {
        Note();
        FKorvathWheelGroundOffer Offer;
        Offer.bSamples = static_cast<bool>(Sample);
        Offer.bTriangles = static_cast<bool>(Triangles);
        Offer.bWheelJobs = static_cast<bool>(Jobs);
        Offer.Counters = Counters;
        return Offer;
    }

    FKorvathSurfaceSample SampleGround(std::int32_t WheelIndex, const FKorvathCourseVector& Point, double HeightLimit,
                                       const FKorvathSurfaceSample& Base, bool bCourseHit) override
    {
        Note();
        return Sample ? Sample(WheelIndex, Point, HeightLimit, Base, bCourseHit) : Base;
    }

    void GatherContactTriangles(std::int32_t WheelIndex, const FKorvathCourseVector& Center,
                                const FKorvathCourseVector& Axis, double Radius, double Width,
                                std::vector<FKorvathContactTriangle>& Out) override
    {
        Note();
        if (Triangles)
        {
            Triangles(WheelIndex, Center, Axis, Radius, Width, Out);
        }
    }

    bool IsRegionUnsupported(std::int32_t WheelIndex) override
    {
        Note();
        return Unsupported && Unsupported(WheelIndex);
    }

    void RunWheelJobs(FKorvathWheelJobFunction Job, void* JobRecord) override
    {
        Note();
        Jobs(Job, JobRecord);
    }

private:
    void Note() const
    {
        if (std::this_thread::get_id() != Owner)
        {
            OffThreadCalls.fetch_add(1, std::memory_order_relaxed);
        }
    }

    std::thread::id Owner = std::this_thread::get_id();
};
