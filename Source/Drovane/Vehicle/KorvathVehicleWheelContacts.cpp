// The wheel-contact part of the physics step: each wheel's box is searched for scene bodies, whose solids become
// contact triangles; the model steps over the scene as its wheel ground for that one step (scene ground rays,
// triangle lists, the parallel wheel executor) and the reactions it returns are applied to the touched bodies;
// then the chassis ground probe and the optional self-check of the ray shortcut run. Also the contact diagnostics
// of the end-of-run report.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"
#include "Drovane/Vehicle/SceneContact/KorvathFacetSampler.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryFilter.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneWheelGround.h"
#include "Drovane/Vehicle/SceneContact/KorvathWheelQueryBox.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Tasks/PlatformCores.h"
#include "Engine/Tasks/TaskPool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// The rows are the vehicle's axes in the outer frame, so the sum weights each axis by its local
// component: local (1, 0, 0) gives Rows[0], the forward axis.
FKorvathCourseVector ToOuter(const FKorvathMatrix3& Rotation, const FKorvathCourseVector& Local)
{
    return Rotation.Rows[0] * Local.X + Rotation.Rows[1] * Local.Y + Rotation.Rows[2] * Local.Z;
}

FKorvathCourseVector Normalised(const FKorvathCourseVector& V)
{
    // The floor on the length avoids a division by zero: a zero vector stays zero.
    return V * (1.0 / std::max(Length(V), 1e-12));
}

std::array<double, 12> ToTimingBlock(const FKorvathMeshContactCounters& C)
{
    // The values are told apart by position alone, four times in milliseconds and then eight
    // counts, so a change of order here must be matched where the block is read.
    return {C.PrepareMilliseconds,
            C.EvaluateMilliseconds,
            C.TerrainGatherMilliseconds,
            C.SceneCollectMilliseconds,
            static_cast<double>(C.Calls),
            static_cast<double>(C.Misses),
            static_cast<double>(C.Restores),
            static_cast<double>(C.TerrainFacets),
            static_cast<double>(C.SceneFacets),
            static_cast<double>(C.PlannedNodes),
            static_cast<double>(C.ActiveLineNodes),
            static_cast<double>(C.ExactCalls)};
}

// The body of a contact source, when it is one the solver moves (dynamic or asleep).
FPhysicsBody* SimulatedSource(const void* Source)
{
    // Source must be null or point to a physics body, as the cast cannot check it. Kinematic and
    // static bodies come back as null, so they take no reactions.
    FPhysicsBody* Body = const_cast<FPhysicsBody*>(static_cast<const FPhysicsBody*>(Source));
    if (Body == nullptr || Body->GetParticleType() != EParticleType::Rigid)
    {
        return nullptr;
    }
    const EObjectStateType State = Body->GetObjectState();
    return State == EObjectStateType::Dynamic || State == EObjectStateType::Sleeping ? Body : nullptr;
}

// The body's surface properties as a contact triangle carries them.
FKorvathSurfaceSample MakeBodySample(const FPhysicsBody& Body, std::int32_t ShapeIndex)
{
    FKorvathSurfaceSample Sample;
    Sample.Height = 0.0;
    Sample.Friction = GetSceneShapeFriction(Body, ShapeIndex);
    Sample.RollingResistance = KorvathSceneBodyRollingResistance;
    Sample.Reserved = 0.0;
    Sample.Normal = {0.0, 0.0, 1.0};
    Sample.SurfaceKind = 0;
    Sample.Source = &Body;
    // Body velocities are in cm/s and the sample's in m/s, so 250 becomes 2.5; angular velocity
    // needs no scaling. Static bodies keep the sample's default velocities.
    if (Body.GetParticleType() != EParticleType::Static)
    {
        const FVector& V = Body.GetV();
        const FVector& W = Body.GetW();
        Sample.Velocity = {V.X * 0.01, V.Y * 0.01, V.Z * 0.01};
        Sample.AngularVelocity = {W.X, W.Y, W.Z};
    }
    return Sample;
}

// Pushes a simulated body by one contact's reaction (N at a point, and N m), waking it when the push counts.
void ApplyBodyReaction(const FKorvathBodyReaction& Reaction)
{
    FPhysicsBody* Body = SimulatedSource(Reaction.Body);
    if (Body == nullptr)
    {
        return;
    }
    const FKorvathCourseVector& Force = Reaction.Force;
    // Compares the squared force, so the limit is 1 N: a lighter touch leaves a sleeping body
    // asleep.
    if (Body->GetObjectState() == EObjectStateType::Sleeping && Dot(Force, Force) > 1.0)
    {
        Body->SetObjectState(EObjectStateType::Dynamic);
    }
    // Force over mass gives m/s2, and the factor 100 makes it cm/s2: for 100 kg the scale is 1, so
    // 500 N gives an acceleration of 500.
    const double Scale = 100.0 * Body->GetInvM();
    Body->AddAcceleration(FVector(Force.X * Scale, Force.Y * Scale, Force.Z * Scale));
    const FVector C = Body->GetCenterOfMassWorld();
    // A force away from the centre of mass also turns the body, so its moment is taken about that
    // centre, in metres. The factor 1e4 below turns N m into kg cm2/s2.
    const FKorvathCourseVector Lever = Reaction.Point - FKorvathCourseVector{C.X * 0.01, C.Y * 0.01, C.Z * 0.01};
    const FKorvathCourseVector Moment = Cross(Lever, Force);
    Body->AddTorque(FVector(Moment.X * 1e4, Moment.Y * 1e4, Moment.Z * 1e4));

    const FKorvathCourseVector& Torque = Reaction.Torque;
    // The state is read again because the force may already have woken the body. A torque has its
    // own limit, since the force test above does not see it.
    if (Body->GetObjectState() == EObjectStateType::Sleeping && Length(Torque) > 1e-6)
    {
        Body->SetObjectState(EObjectStateType::Dynamic);
    }
    Body->AddTorque(FVector(Torque.X * 1e4, Torque.Y * 1e4, Torque.Z * 1e4));
}

// Only counts the contact solvers' work, for a step that makes no scene queries.
class FCountingGround final : public IKorvathWheelGround
{
public:
    explicit FCountingGround(FKorvathMeshContactCounters& InCounters) : Counters(InCounters) {}

    FKorvathWheelGroundOffer GetOffer() const override
    {
        FKorvathWheelGroundOffer Offer;
        // The other fields keep their defaults, so only the counters are offered.
        Offer.Counters = &Counters;
        return Offer;
    }

private:
    FKorvathMeshContactCounters& Counters;
};
} // namespace

void AKorvathVehicle::ReadSceneQuerySwitches()
{
    SceneQueryOptions.bVerify = Switches.SceneQueries.bVerifySceneQueries;
    SceneQueryOptions.bReference = Switches.SceneQueries.bReferenceSceneQueries;
    SceneQueryOptions.bVerifySweep = Switches.SceneQueries.bVerifySceneSweep;
}

FKorvathForceTorque AKorvathVehicle::GatherWheelContactsAndStep(const FKorvathChassisState& ChassisState,
                                                                double DeltaTime, const FKorvathDriverInput& Controls)
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bProfiling = Profiler.IsEnabled();
    FKorvathMeshContactCounters Timing;
    // Cleared on each step, so that a step without a probe does not leave an old one behind.
    GroundProbe = FKorvathGroundProbe();

    // Loaded once, so the whole step uses one body even if the handle changes meanwhile. Acquire
    // pairs with a release store, making what was written before that store visible here.
    FPhysicsBody* Chassis = ChassisPhysicsHandle.load(std::memory_order_acquire);
    if (Profiler.GetOptions().bNoSceneQueries || Chassis == nullptr)
    {
        FCountingGround Counting(Timing);
        // Without scene queries the model gets no ground object at all, or the counting one while
        // profiling.
        const FKorvathForceTorque Result =
            Model.Step(DeltaTime, ChassisState, Controls, bProfiling ? &Counting : nullptr).Chassis;
        if (bProfiling)
        {
            Profiler.AddSolidContactTimings(ToTimingBlock(Timing));
        }
        return Result;
    }
    const FPhysicsScene& Scene = Chassis->GetScene();

    // The ground rays name no road proxies and a floor id of 0, which stands for no floor body;
    // the other two filters name both. The last flag is set for the wheel boxes alone.
    const FKorvathSceneQueryFilter RayFilter(Chassis, nullptr, 0, false);
    const FKorvathSceneQueryFilter VerificationFilter(Chassis, &RoadProxyIds, FloorBodyId, false);
    const FKorvathSceneQueryFilter WheelBoxFilter(Chassis, &RoadProxyIds, FloorBodyId, true);
    const double QueryStart = bProfiling ? FPlatformTime::Seconds() : 0.0;

    const FKorvathCourseSurface* Course = CourseSurface.get();
    const FKorvathVehicleConfiguration& Configuration = Model.Configuration;
    std::array<FKorvathWheelQueryBox, 4> Boxes;
    FKorvathSceneGroundQueries Ground(Scene, RayFilter, Course, Boxes, Configuration.Radius, SceneQueryOptions,
                                      SceneQueryCounters);
    std::vector<FPhysicsQueryHit>& Hits = WheelBoxHits;
    Hits.reserve(128);
    bool bAnyUnsupported = false;
    for (std::size_t W = 0; W < Boxes.size(); ++W)
    {
        const FKorvathWheelState& Wheel = Model.State.Wheels[W];
        const FKorvathCourseVector Mount = ChassisState.Position + ToOuter(ChassisState.Rotation, Wheel.LocalPosition);
        const FKorvathCourseVector Axis =
            Normalised(ToOuter(ChassisState.Rotation, Cross(Wheel.UpAxis, Wheel.ForwardAxis)));
        FKorvathWheelQueryBox& Box = Boxes[W];
        Box = MakeWheelQueryBox(Mount, Axis, Configuration.Radius, Configuration.TireWidth, ChassisState.LinearVelocity,
                                DeltaTime);

        // Emptied for each wheel, so that bNoSceneHits and the triangles below concern this wheel
        // alone.
        Hits.clear();
        const FVector Center((Box.MinX + Box.MaxX) * 0.5, (Box.MinY + Box.MaxY) * 0.5, (Box.MinZ + Box.MaxZ) * 0.5);
        const FVector Half((Box.MaxX - Box.MinX) * 0.5, (Box.MaxY - Box.MinY) * 0.5, (Box.MaxZ - Box.MinZ) * 0.5);
        Scene.OverlapBox(Center, Half, FQuat::Identity, WheelBoxFilter, Hits);
        Ground.CountRegionQuery();
        // Set from the raw hits, so a hit that the loop below skips still counts as something near
        // the wheel.
        Box.bNoSceneHits = Hits.empty();

        for (const FPhysicsQueryHit& Hit : Hits)
        {
            if (Hit.Body == nullptr || Hit.ShapeIndex < 0 || Hit.ShapeIndex >= Hit.Body->GetShapeCount())
            {
                continue;
            }
            const FPhysicsBody& Body = *Hit.Body;
            FKorvathLeafConversion Conversion;
            Conversion.Box = &Box;
            Conversion.BaseSample = MakeBodySample(Body, Hit.ShapeIndex);
            // A rigid body's centre of mass may lie away from its origin, so it is asked for; for
            // other types the position serves.
            const FVector CenterOfMass =
                Body.GetParticleType() == EParticleType::Rigid ? Body.GetCenterOfMassWorld() : Body.GetX();
            Conversion.CenterOfMass = {CenterOfMass.X * 0.01, CenterOfMass.Y * 0.01, CenterOfMass.Z * 0.01};
            Conversion.Triangles = &Box.Triangles;
            // Marks where this shape's triangles begin. If the conversion fails, the list is cut
            // back to here: with 40 before and 12 added, it returns to 40 and the box is flagged,
            // so a partly converted shape is not kept.
            const std::size_t Before = Box.Triangles.size();
            Body.VisitLeafGeometry(Hit.ShapeIndex, [&Conversion](const FImplicitObject& Leaf, const FTransform& At)
                                   { ConvertLeafGeometry(Conversion, &Leaf, At); });
            if (!Conversion.bSuccess)
            {
                Box.Triangles.resize(Before);
                Box.bUnsupportedGeometry = true;
            }
        }

        // Counts wheel boxes, not shapes: two unsupported shapes in one box add 1.
        SceneQueryCounters.UnsupportedSolidRegions += Box.bUnsupportedGeometry ? 1 : 0;
        SceneQueryCounters.SolidFacetSamples += Box.Triangles.size();
        bAnyUnsupported = bAnyUnsupported || Box.bUnsupportedGeometry;
        if (Box.bNoSceneHits && Course != nullptr)
        {
            // NaN is a marker here and not a height. It compares false with every number, so code
            // that reads it has to test for it.
            Box.CourseTop = std::numeric_limits<double>::quiet_NaN();
        }
    }
    Hits.clear();
    if (bProfiling)
    {
        Timing.SceneCollectMilliseconds += (FPlatformTime::Seconds() - QueryStart) * 1000.0;
    }

    FKorvathSceneWheelGround WheelGround(Ground, Boxes, bProfiling ? &Timing : nullptr);
    if (MayRunParallelWheelContacts(Course != nullptr && Course == Model.World, FTaskPool::IsThreadingEnabled(),
                                    FPlatformCores::NumberOfCores(), FTaskPool::GetNumWorkerThreads(), bAnyUnsupported))
    {
        // The jobs are offered only when the test above allows it; the argument is true while
        // profiling or when a test profile is set.
        WheelGround.OfferWheelJobs(bProfiling || !TestProfile.empty());
    }

    const FKorvathVehicleStepResult Step = Model.Step(DeltaTime, ChassisState, Controls, &WheelGround);
    for (const FKorvathBodyReaction& Reaction : Step.Reactions)
    {
        ApplyBodyReaction(Reaction);
    }

    // The probe is taken only while flying or while an automatic roll runs or is requested;
    // otherwise it stays cleared.
    if (RcsFlightCommand.Flying || AutoRoll.IsRunning() || bAutoRollStartRequested)
    {
        const double Top = ChassisState.Position.Z + 0.5;
        const FKorvathSurfaceSample Centre =
            Ground.SampleTrackSurface(ChassisState.Position.X, ChassisState.Position.Y, Top);
        GroundProbe.bValid = true;
        GroundProbe.CentreHeight = Centre.Height;
        GroundProbe.MaxHeight = Centre.Height;
        GroundProbe.Normal = Normalised(Centre.Normal);
        GroundProbe.SurfaceVelocity = Centre.Velocity;
        const FKorvathCourseVector& Forward = ChassisState.Rotation.Rows[0];
        // The heading flattened to the horizontal, with L a quarter turn from it: F (1, 0, 0)
        // gives L (0, 1, 0). With the vehicle standing exactly on end F is zero, and all four
        // corners fall on the centre.
        const FKorvathCourseVector F = Normalised({Forward.X, Forward.Y, 0.0});
        const FKorvathCourseVector L = {-F.Y, F.X, 0.0};
        for (const double I : {-1.0, 1.0})
        {
            for (const double J : {-1.0, 1.0})
            {
                const FKorvathCourseVector Corner = ChassisState.Position + F * (I * Configuration.Wheelbase / 2.0) +
                                                    L * (J * Configuration.Track / 2.0);
                // Keeps the highest of five samples, the centre and four corners: wheelbase 3 and
                // track 1.6 put the corners 1.5 along and 0.8 across. The normal and velocity stay
                // those of the centre.
                GroundProbe.MaxHeight =
                    std::max(GroundProbe.MaxHeight, Ground.SampleTrackSurface(Corner.X, Corner.Y, Top).Height);
            }
        }
    }

    // The sweep needs both switches and a course surface; bVerifySweep alone does nothing here.
    if (SceneQueryOptions.bVerifySweep && SceneQueryOptions.bVerify && Course != nullptr)
    {
        Ground.RunVerificationSweep(VerificationFilter, [&Ground](const FKorvathCourseVector& Point, double Limit,
                                                                  const FKorvathSurfaceSample& Base)
                                    { return Ground.QuerySceneGround(Point, Limit, Base, false, -1); });
    }

    // Handed over whether or not profiling is on, unlike the timings, and read only after the
    // probe and the sweep have used Ground.
    Profiler.AddSceneQueryCounts(Ground.GetStepRays(), Ground.GetStepSkipped(), Ground.GetStepRegionQueries());
    if (bProfiling)
    {
        Profiler.AddSolidContactTimings(ToTimingBlock(Timing));
    }
    return Step.Chassis;
}

void AKorvathVehicle::BuildWheelContactDiagnostics(FJsonObject& Report, bool& bPass) const
{
    // Held until the function returns, so all the counters are read under a single hold of the
    // lock.
    FScopeLock Lock(VehicleLock);
    FJsonObject Batch;
    BuildWheelContactBatchDiagnostics(Batch);

    const FKorvathSceneQueryCounters& C = SceneQueryCounters;
    FJsonObject Out;
    Out.SetObjectField("parallelSolidContact", std::move(Batch));
    Out.SetUnsignedField("rays", C.Rays);
    Out.SetUnsignedField("skipped", C.Skipped);
    Out.SetUnsignedField("regionQueries", C.RegionQueries);
    Out.SetUnsignedField("compared", C.Compared);
    Out.SetUnsignedField("comparisonFailures", C.ComparisonFailures);
    Out.SetBoolField("verificationEnabled", SceneQueryOptions.bVerify);
    Out.SetBoolField("referenceQueries", SceneQueryOptions.bReference);
    Out.SetUnsignedField("analyticRoadProxies", RoadProxyIds.size());
    Out.SetBoolField("analyticFloor", FloorBodyId != 0);
    Out.SetUnsignedField("sweepSamples", C.SweepSamples);
    Out.SetBoolField("solidTireContact", true);
    Out.SetUnsignedField("solidFacetSamples", C.SolidFacetSamples);
    Out.SetUnsignedField("unsupportedSolidRegions", C.UnsupportedSolidRegions);
    // Without a course surface there is no index to measure, and both fields are left out of the
    // report.
    if (CourseSurface != nullptr)
    {
        Out.SetUnsignedField("indexBytes", GetCourseSurfaceMemoryBytes(*CourseSurface));
        Out.SetUnsignedField("indexNodes", CourseSurface->BvhNodes.size());
    }
    Report.SetObjectField("contactOptimization", std::move(Out));
    // Only ever clears the flag, so a failure found by an earlier check is not overwritten.
    if (C.ComparisonFailures != 0)
    {
        bPass = false;
    }
}
