#include "Drovane/Vehicle/SceneContact/KorvathSceneWheelGround.h"

#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCounters.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneGroundQueries.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryFilter.h"
#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

// Each wheel is answered from its own query box (an index out of range from the nearest one); the triangles are
// appended to what the caller holds, every ground sample goes to the scene's ground query, and the wheel jobs are
// offered only once the step allows them.
TEST(KorvathSceneWheelGround, EachWheelIsAnsweredFromItsOwnBox)
{
    FPhysicsScene Scene;
    const FKorvathSceneQueryFilter Filter(nullptr, nullptr, 0, false);
    std::array<FKorvathWheelQueryBox, 4> Boxes;
    for (std::size_t Box = 0; Box < Boxes.size(); ++Box)
    {
        Boxes[Box].Triangles.resize(Box + 1);
        Boxes[Box].Triangles.back().Sample.Friction = 0.1 * static_cast<double>(Box + 1);
        Boxes[Box].bUnsupportedGeometry = Box % 2 == 1;
    }
    FKorvathSceneQueryCounters Counters;
    FKorvathSceneGroundQueries Queries(Scene, Filter, nullptr, Boxes, 0.4, {}, Counters);
    FKorvathMeshContactCounters Solvers;
    FKorvathSceneWheelGround Ground(Queries, Boxes, &Solvers);

    struct FCase
    {
        std::int32_t Wheel;
        std::size_t Box;
    };
    const FCase Cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}, {7, 3}};
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathContactTriangle> Triangles(2);
        Ground.GatherContactTriangles(Case.Wheel, {}, {0.0, 1.0, 0.0}, 0.4, 0.25, Triangles);
        ASSERT_EQ(Triangles.size(), 2 + Case.Box + 1) << "wheel " << Case.Wheel;
        EXPECT_EQ(Triangles.back().Sample.Friction, Boxes[Case.Box].Triangles.back().Sample.Friction)
            << "wheel " << Case.Wheel;
        EXPECT_EQ(Ground.IsRegionUnsupported(Case.Wheel), Case.Box % 2 == 1) << "wheel " << Case.Wheel;
    }

    FKorvathSurfaceSample Base;
    Base.Height = 0.1;
    Base.Friction = 0.6;
    const FKorvathSurfaceSample Sampled = Ground.SampleGround(2, {1.0, 2.0, 0.5}, 0.6, Base, false);
    EXPECT_EQ(Sampled.Height, Base.Height) << "an empty scene leaves the course's answer";
    EXPECT_EQ(Sampled.Friction, Base.Friction);
    EXPECT_EQ(Counters.Rays, 1u) << "the sample cast the scene's ray";

    FKorvathWheelGroundOffer Offer = Ground.GetOffer();
    EXPECT_TRUE(Offer.bSamples);
    EXPECT_TRUE(Offer.bTriangles);
    EXPECT_FALSE(Offer.bWheelJobs);
    EXPECT_EQ(Offer.Counters, &Solvers);
    Ground.OfferWheelJobs(false);
    Offer = Ground.GetOffer();
    EXPECT_TRUE(Offer.bWheelJobs);
}
