#include "KorvathVehicleTestWorld.h"

#include "Drovane/Vehicle/SceneContact/KorvathContactBatch.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsScene.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Tasks/PlatformCores.h"
#include "Engine/Tasks/TaskPool.h"

namespace
{
FJsonObject ContactDiagnostics(const AKorvathVehicle& Car, bool& bPass)
{
    FJsonObject Report;
    Car.BuildWheelContactDiagnostics(Report, bPass);
    FJsonObject Out;
    EXPECT_TRUE(Report.TryGetObjectField("contactOptimization", Out));
    return Out;
}

std::int64_t Counter(const FJsonObject& Diagnostics, std::string_view Key)
{
    std::int64_t Value = -1;
    EXPECT_TRUE(Diagnostics.TryGetInt64Field(Key, Value)) << Key;
    return Value;
}

// A static body of Geometry placed in the scene of the vehicle's chassis at Location (cm).
void AddSceneBody(AKorvathVehicle& Car, std::shared_ptr<const FImplicitObject> Geometry, const FVector& Location)
{
    FPhysicsShape Shape;
    Shape.Geometry = std::move(Geometry);
    FPhysicsBodySettings Settings;
    Settings.Transform = FTransform(Location);
    ASSERT_NE(Car.Chassis->GetPhysicsBody()->GetScene().CreateBody(Settings, {Shape}), nullptr);
}
} // namespace

// A heavy movable slab, asleep and weightless, slid under a standing wheel so that the tyre presses on it: the
// step's push back on the slab wakes it and moves it down.
TEST_F(KorvathVehicleTestWorld, AWheelPushesTheMovableBodyItStandsOn)
{
    StartOn(KorvathMaps::Exhibition);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(60);
    const FKorvathWheelState Wheel = Car->GetStateSnapshot().Wheels[0];
    ASSERT_TRUE(Wheel.bInContact);
    FPhysicsShape Shape;
    Shape.Geometry = FImplicitObject::MakeBox(FVector(-40, -40, -1), FVector(40, 40, 1));
    FPhysicsBodySettings Settings;
    Settings.Type = EParticleType::Rigid;
    Settings.bStartAwake = false;
    Settings.bEnableGravity = false;
    FPhysicsMassProperties Mass;
    Mass.Mass = 5000.0;
    Mass.PrincipalInertia = FVector(5e6, 5e6, 1e7);
    Settings.MassProperties = Mass;
    // The slab's top 1 cm above the wheel's contact point.
    Settings.Transform =
        FTransform(FVector(Wheel.ContactPoint.X * 100.0, Wheel.ContactPoint.Y * 100.0, Wheel.ContactPoint.Z * 100.0));
    FPhysicsBody* Slab = Car->Chassis->GetPhysicsBody()->GetScene().CreateBody(Settings, {Shape});
    ASSERT_NE(Slab, nullptr);
    ASSERT_EQ(Slab->GetObjectState(), EObjectStateType::Sleeping);
    RunFrames(3);
    EXPECT_EQ(Slab->GetObjectState(), EObjectStateType::Dynamic);
    EXPECT_LT(Slab->GetV().Z, 0.0);
}

// A scripted drive with the shortcut checked against real rays, on every query and on 32 extra course samples
// per step: the shortcut never changes an answer, and the report stays passed.
TEST_F(KorvathVehicleTestWorld, VerifiedDriveFindsNoShortcutDifferences)
{
    StartOn(KorvathMaps::Exhibition,
            "-KorvathTest=ExhibitionDrive -KorvathVerifySceneQueries -KorvathVerifySceneSweep");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(120);
    bool bPass = true;
    const FJsonObject Diagnostics = ContactDiagnostics(*Car, bPass);
    EXPECT_TRUE(bPass);
    EXPECT_EQ(Counter(Diagnostics, "comparisonFailures"), 0);
    EXPECT_GT(Counter(Diagnostics, "compared"), 0);
    EXPECT_GT(Counter(Diagnostics, "skipped"), 0);
    EXPECT_GT(Counter(Diagnostics, "regionQueries"), 0);
    const std::int64_t Sweep = Counter(Diagnostics, "sweepSamples");
    EXPECT_GT(Sweep, 0);
    EXPECT_EQ(Sweep % 32, 0);
    bool bVerification = false;
    ASSERT_TRUE(Diagnostics.TryGetBoolField("verificationEnabled", bVerification));
    EXPECT_TRUE(bVerification);
    EXPECT_TRUE(Diagnostics.HasField("indexBytes"));
    EXPECT_TRUE(Diagnostics.HasField("indexNodes"));
    EXPECT_EQ(Car->GetStateSnapshot().NumericalFaultCount, 0u);
}

// With reference queries every ground query casts its ray.
TEST_F(KorvathVehicleTestWorld, ReferenceQueriesNeverSkipARay)
{
    StartOn(KorvathMaps::Exhibition, "-KorvathTest=ExhibitionDrive -KorvathReferenceSceneQueries");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(60);
    bool bPass = true;
    const FJsonObject Diagnostics = ContactDiagnostics(*Car, bPass);
    EXPECT_EQ(Counter(Diagnostics, "skipped"), 0);
    EXPECT_EQ(Counter(Diagnostics, "compared"), 0);
}

// Scene bodies under a wheel: a box becomes solid facets for the wheel; a sphere has no triangle form, so its
// wheel box counts as unsupported and the step keeps all four wheels off the parallel jobs. Threading off does the
// same.
TEST_F(KorvathVehicleTestWorld, SceneBodiesUnderAWheelBecomeFacetsOrForceTheSerialPath)
{
    StartOn(KorvathMaps::Exhibition, "-KorvathTest=ExhibitionDrive");
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(30);
    const bool bParallelHost = FPlatformCores::NumberOfCores() >= 4 && FTaskPool::GetNumWorkerThreads() >= 3;
    std::uint64_t Dispatches = ReadWheelContactBatchCounters().ParallelDispatches;
    RunFrames(10);
    EXPECT_EQ(ReadWheelContactBatchCounters().ParallelDispatches > Dispatches, bParallelHost);
    EXPECT_LE(ReadWheelContactBatchCounters().PeakConcurrentJobs, 4u);

    bool bPass = true;
    const std::int64_t FacetsBefore = Counter(ContactDiagnostics(*Car, bPass), "solidFacetSamples");
    const FKorvathWheelState Wheel = Car->GetStateSnapshot().Wheels[0];
    const FVector Under(Wheel.WorldPosition.X * 100.0, Wheel.WorldPosition.Y * 100.0,
                        (Wheel.WorldPosition.Z - 0.6) * 100.0);
    AddSceneBody(*Car, FImplicitObject::MakeBox(FVector(-300, -300, -5), FVector(300, 300, 5)), Under);
    RunFrames(5);
    EXPECT_GT(Counter(ContactDiagnostics(*Car, bPass), "solidFacetSamples"), FacetsBefore);

    const FKorvathWheelState Rear = Car->GetStateSnapshot().Wheels[3];
    AddSceneBody(
        *Car, FImplicitObject::MakeSphere(FVector(), 5.0),
        FVector(Rear.WorldPosition.X * 100.0, Rear.WorldPosition.Y * 100.0, (Rear.WorldPosition.Z - 0.7) * 100.0));
    RunFrames(2);
    EXPECT_GT(Counter(ContactDiagnostics(*Car, bPass), "unsupportedSolidRegions"), 0);
    Dispatches = ReadWheelContactBatchCounters().ParallelDispatches;
    RunFrames(3);
    EXPECT_EQ(ReadWheelContactBatchCounters().ParallelDispatches, Dispatches);
    EXPECT_TRUE(bPass);

    RunFrames(30);
    FTaskPool::SetThreadingEnabled(false);
    Dispatches = ReadWheelContactBatchCounters().ParallelDispatches;
    RunFrames(10);
    const std::uint64_t ThreadingOff = ReadWheelContactBatchCounters().ParallelDispatches;
    FTaskPool::SetThreadingEnabled(true);
    EXPECT_EQ(ThreadingOff, Dispatches);
}
