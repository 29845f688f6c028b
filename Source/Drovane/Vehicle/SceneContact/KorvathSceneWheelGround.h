// The physics scene as the vehicle model's wheel ground for one physics step: scene rays (with their shortcut)
// under the ground samples, the triangles each wheel's query box collected, the boxes whose solids have no triangle
// form, and the contact batch as the runner of the wheel jobs. One instance lives for one physics step, on the
// physics thread inside the vehicle lock.
#pragma once

#include "Drovane/Dynamics/WheelContact/KorvathWheelGround.h"
#include "Drovane/Vehicle/SceneContact/KorvathWheelQueryBox.h"

#include <array>

class FKorvathSceneGroundQueries;

class FKorvathSceneWheelGround final : public IKorvathWheelGround
{
public:
    // Queries and Boxes must outlive the step; Counters (may be null) receives the contact solvers' counts.
    FKorvathSceneWheelGround(FKorvathSceneGroundQueries& Queries, const std::array<FKorvathWheelQueryBox, 4>& Boxes,
                             FKorvathMeshContactCounters* Counters);

    // Lets the step hand its wheel contacts to the contact batch; bCounting turns the batch's counters on.
    void OfferWheelJobs(bool bCounting);

    FKorvathWheelGroundOffer GetOffer() const override;
    FKorvathSurfaceSample SampleGround(std::int32_t WheelIndex, const FKorvathCourseVector& Point, double HeightLimit,
                                       const FKorvathSurfaceSample& Base, bool bCourseHit) override;
    void GatherContactTriangles(std::int32_t WheelIndex, const FKorvathCourseVector& Center,
                                const FKorvathCourseVector& Axis, double Radius, double Width,
                                std::vector<FKorvathContactTriangle>& Triangles) override;
    bool IsRegionUnsupported(std::int32_t WheelIndex) override;
    void RunWheelJobs(FKorvathWheelJobFunction Job, void* JobRecord) override;

private:
    const FKorvathWheelQueryBox& BoxOf(std::int32_t WheelIndex) const;

    FKorvathSceneGroundQueries& Queries;
    const std::array<FKorvathWheelQueryBox, 4>& Boxes;
    FKorvathMeshContactCounters* Counters;
    bool bWheelJobs = false;
    bool bCountingJobs = false;
};
