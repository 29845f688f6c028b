/*
 * Answers the wheel ground questions of one step from two sources: ground samples go on to the
 * scene queries, while triangles and the unsupported flag are read from the wheels' boxes, which
 * must be filled before they are asked for. OfferWheelJobs has to run before GetOffer, because the
 * offer copies the flag as it stands at that moment.
 */
#include "Drovane/Vehicle/SceneContact/KorvathSceneWheelGround.h"

#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneGroundQueries.h"

#include <algorithm>

FKorvathSceneWheelGround::FKorvathSceneWheelGround(FKorvathSceneGroundQueries& InQueries,
                                                   const std::array<FKorvathWheelQueryBox, 4>& InBoxes,
                                                   FKorvathMeshContactCounters* InCounters)
    : Queries(InQueries), Boxes(InBoxes), Counters(InCounters)
{
}

void FKorvathSceneWheelGround::OfferWheelJobs(bool bCounting)
{
    // The flag starts false and is not cleared again, so without this call the offer shows no
    // wheel jobs.
    bWheelJobs = true;
    bCountingJobs = bCounting;
}

FKorvathWheelGroundOffer FKorvathSceneWheelGround::GetOffer() const
{
    FKorvathWheelGroundOffer Offer;
    Offer.bSamples = true;
    Offer.bTriangles = true;
    Offer.bWheelJobs = bWheelJobs;
    Offer.Counters = Counters;
    return Offer;
}

FKorvathSurfaceSample FKorvathSceneWheelGround::SampleGround(std::int32_t WheelIndex, const FKorvathCourseVector& Point,
                                                             double HeightLimit, const FKorvathSurfaceSample& Base,
                                                             bool bCourseHit)
{
    return Queries.QuerySceneGround(Point, HeightLimit, Base, bCourseHit, WheelIndex);
}

void FKorvathSceneWheelGround::GatherContactTriangles(std::int32_t WheelIndex, const FKorvathCourseVector&,
                                                      const FKorvathCourseVector&, double, double,
                                                      std::vector<FKorvathContactTriangle>& Triangles)
{
    // The wheel's centre, axis and size are ignored: the box was already built around this wheel,
    // so its whole list is handed over. The triangles are appended, and whatever the caller's
    // vector held stays in front.
    const FKorvathWheelQueryBox& Box = BoxOf(WheelIndex);
    Triangles.insert(Triangles.end(), Box.Triangles.begin(), Box.Triangles.end());
}

bool FKorvathSceneWheelGround::IsRegionUnsupported(std::int32_t WheelIndex)
{
    return BoxOf(WheelIndex).bUnsupportedGeometry;
}

void FKorvathSceneWheelGround::RunWheelJobs(FKorvathWheelJobFunction Job, void* JobRecord)
{
    // bWheelJobs is not tested here; it reaches the caller only through GetOffer.
    RunWheelContactBatch(Job, JobRecord, bCountingJobs);
}

const FKorvathWheelQueryBox& FKorvathSceneWheelGround::BoxOf(std::int32_t WheelIndex) const
{
    // An index out of range reads the nearest box instead of leaving the array: -1 gives box 0 and
    // 7 gives box 3.
    return Boxes[static_cast<std::size_t>(std::clamp(WheelIndex, 0, 3))];
}
