/*
 * Puts one body for each situation the vehicle's query filter tells apart into a single scene,
 * then asks four differently configured filters for their verdicts on them. The filter methods are
 * called directly with a body and its first shape, so no ray or overlap query runs and the scene
 * is never stepped. That lets many bodies share the origin without disturbing each other. The
 * bodies must exist before the proxy set and the filters, which are built from their ids and the
 * chassis pointer.
 */
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryFilter.h"

#include "Engine/Physics/PhysicsScene.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace
{
// Makes a 1 m cube with exactly one shape, so shape 0 stands for the whole body. The defaults give
// a shape that takes part in queries and blocks physics bodies; a case overrides just the property
// it is about.
FPhysicsBody* AddBody(FPhysicsScene& Scene, EParticleType Type, const FTransform& Transform,
                      ECollisionEnabled Enabled = ECollisionEnabled::QueryAndPhysics,
                      ECollisionResponse ToPhysicsBodies = ECollisionResponse::Block)
{
    FPhysicsShape Shape;
    Shape.Geometry = FImplicitObject::MakeBox(FVector(-50, -50, -50), FVector(50, 50, 50));
    Shape.CollisionEnabled = Enabled;
    Shape.Responses.SetResponse(ECollisionChannel::PhysicsBody, ToPhysicsBodies);
    FPhysicsBodySettings Settings;
    Settings.Type = Type;
    Settings.Transform = Transform;
    Settings.bEnableGravity = false;
    return Scene.CreateBody(Settings, {Shape});
}
} // namespace

// Which bodies each of the vehicle's filters skips (None), reports without stopping (Touch) or lets end a query
// (Block): the chassis and shapes outside queries are always skipped; the wheel-box and verification filters also
// skip the environment's still road proxies at the origin and its floor at -10 cm, but nothing that moves or
// stands elsewhere.
TEST(KorvathSceneQueryFilter, VerdictsForTheBodiesOfTheScene)
{
    FPhysicsScene Scene;
    FPhysicsBody* Chassis = AddBody(Scene, EParticleType::Rigid, FTransform(FVector(0, 0, 500)));
    FPhysicsBody* StaticProp = AddBody(Scene, EParticleType::Static, FTransform(FVector(300, 0, 0)));
    FPhysicsBody* Road = AddBody(Scene, EParticleType::Static, FTransform::Identity);
    FPhysicsBody* ShiftedRoad = AddBody(Scene, EParticleType::Static, FTransform(FVector(0, 0, 1)));
    // Sits exactly at the origin and differs from Road by a 0.1 rad turn alone, so a position
    // check would not be enough to tell them apart.
    FPhysicsBody* TurnedRoad = AddBody(Scene, EParticleType::Static, FTransform(FQuat(FVector::ZAxisVector, 0.1)));
    FPhysicsBody* StillPlatform = AddBody(Scene, EParticleType::Kinematic, FTransform::Identity);
    FPhysicsBody* MovingPlatform = AddBody(Scene, EParticleType::Kinematic, FTransform::Identity);
    // A tiny speed on purpose: 1e-6 cm/s must already count as moving.
    MovingPlatform->SetV(FVector(0.0, 1e-6, 0.0));
    FPhysicsBody* SpinningPlatform = AddBody(Scene, EParticleType::Kinematic, FTransform::Identity);
    SpinningPlatform->SetW(FVector(0.0, 0.0, 1e-3));
    // At rest, at the origin and in the proxy set like StillPlatform, so its Rigid type is what
    // must keep it from being skipped.
    FPhysicsBody* Rock = AddBody(Scene, EParticleType::Rigid, FTransform::Identity);
    FPhysicsBody* Floor = AddBody(Scene, EParticleType::Static, FTransform(FVector(0, 0, -10)));
    FPhysicsBody* RaisedFloor = AddBody(Scene, EParticleType::Static, FTransform(FVector(0, 0, -9)));
    FPhysicsBody* QueryOff =
        AddBody(Scene, EParticleType::Static, FTransform(FVector(600, 0, 0)), ECollisionEnabled::PhysicsOnly);
    // Queries stay enabled here, so the expected None can come only from the Overlap response;
    // QueryOff is the reverse, with its response left at Block.
    FPhysicsBody* IgnoresBodies = AddBody(Scene, EParticleType::Static, FTransform(FVector(900, 0, 0)),
                                          ECollisionEnabled::QueryAndPhysics, ECollisionResponse::Overlap);
    // A null body ends the test here, before the ids below are read through these pointers.
    for (FPhysicsBody* Body : {Chassis, StaticProp, Road, ShiftedRoad, TurnedRoad, StillPlatform, MovingPlatform,
                               SpinningPlatform, Rock, Floor, RaisedFloor, QueryOff, IgnoresBodies})
    {
        ASSERT_NE(Body, nullptr);
    }
    // Holds bodies that must still be reported too, which shows that membership alone does not get
    // a body skipped. The floors are left out because a filter receives its floor as a separate
    // id.
    const std::unordered_set<std::uint64_t> Proxies = {
        Road->GetUniqueId(),          ShiftedRoad->GetUniqueId(),    TurnedRoad->GetUniqueId(),
        StillPlatform->GetUniqueId(), MovingPlatform->GetUniqueId(), SpinningPlatform->GetUniqueId(),
        Rock->GetUniqueId()};
    // With no proxy set and floor id 0, the road and the floor block like any prop.
    const FKorvathSceneQueryFilter Ray(Chassis, nullptr, 0, false);
    const FKorvathSceneQueryFilter Verification(Chassis, &Proxies, Floor->GetUniqueId(), false);
    // Differs from Verification only in the last argument, which turns Block into Touch:
    // StaticProp gives Block there and Touch here.
    const FKorvathSceneQueryFilter WheelBox(Chassis, &Proxies, Floor->GetUniqueId(), true);
    // Names RaisedFloor as its floor, so the Touch expected for it comes from its height of -9 cm
    // rather than from an id mismatch.
    const FKorvathSceneQueryFilter RaisedFloorBox(Chassis, &Proxies, RaisedFloor->GetUniqueId(), true);

    using enum EQueryHitType;
    struct FCase
    {
        const char* Name;
        const FKorvathSceneQueryFilter& Filter;
        const FPhysicsBody* Body;
        EQueryHitType Expected;
    };
    const FCase Cases[] = {
        {"ray: the chassis", Ray, Chassis, None},
        {"ray: a static prop", Ray, StaticProp, Block},
        {"ray: a road proxy", Ray, Road, Block},
        {"ray: the floor", Ray, Floor, Block},
        {"ray: query collision off", Ray, QueryOff, None},
        {"ray: does not block physics bodies", Ray, IgnoresBodies, None},
        {"wheel box: the chassis", WheelBox, Chassis, None},
        {"wheel box: a static prop", WheelBox, StaticProp, Touch},
        {"wheel box: a road proxy at the origin", WheelBox, Road, None},
        {"wheel box: a road proxy off the origin", WheelBox, ShiftedRoad, Touch},
        {"wheel box: a turned road proxy", WheelBox, TurnedRoad, Touch},
        {"wheel box: a still kinematic proxy", WheelBox, StillPlatform, None},
        {"wheel box: a moving kinematic proxy", WheelBox, MovingPlatform, Touch},
        {"wheel box: a spinning kinematic proxy", WheelBox, SpinningPlatform, Touch},
        {"wheel box: a simulated body in the set", WheelBox, Rock, Touch},
        {"wheel box: the floor at -10 cm", WheelBox, Floor, None},
        {"wheel box: a floor at -9 cm", RaisedFloorBox, RaisedFloor, Touch},
        {"wheel box: query collision off", WheelBox, QueryOff, None},
        {"verification: a road proxy at the origin", Verification, Road, None},
        {"verification: the floor", Verification, Floor, None},
        {"verification: a static prop", Verification, StaticProp, Block},
        {"verification: a moving kinematic proxy", Verification, MovingPlatform, Block},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Case.Filter.PreFilter(Case.Body->GetShape(0), *Case.Body), Case.Expected) << Case.Name;
        // PostFilter answers Block even where PreFilter gives None or Touch, so the distinctions
        // in the table rest on PreFilter alone.
        EXPECT_EQ(Case.Filter.PostFilter(Case.Body->GetShape(0), *Case.Body), Block) << Case.Name;
        // Only the chassis is skipped whole, before its shapes are looked at.
        EXPECT_EQ(Case.Filter.SkipsBody(*Case.Body), Case.Body == Chassis) << Case.Name;
    }
}
