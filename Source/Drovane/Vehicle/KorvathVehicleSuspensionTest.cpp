// The suspension and mass family of self-tests: static loads, slopes and crossed supports, braking while loaded,
// the Vehicle.json round trip with a file that lacks the rear keys, and the comparison of the mass the model expects
// with the one the physics body carries.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Shared/KorvathSettingsFile.h"
#include "Drovane/Vehicle/KorvathTestFixtures.h"
#include "Drovane/Vehicle/SelfTest/KorvathMassComparison.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/PhysicsParticleRead.h"
#include "Engine/Scene/BoxComponent.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// 1 / cos 10 degrees: a vehicle settled on the side slope carries only that share of its weight on its tyres.
constexpr double SlopeSupportCorrection = 1.0154266118857451;

// The scenario's changes to the configuration.
void ApplyScenario(std::string_view Name, FKorvathVehicleConfiguration& C)
{
    // At most one branch runs. A name that none of them recognises, such as SuspensionSlope or
    // SuspensionBarsOff, leaves C as it was passed in.
    if (IsScenario(Name, "SuspensionRear"))
    {
        C.CargoMass = 350.0;
        C.FuelMass = 65.0;
    }
    else if (IsScenario(Name, "SuspensionRoof"))
    {
        C.RoofMass = 180.0;
    }
    else if (IsScenario(Name, "SuspensionSide"))
    {
        // The cargo is moved sideways off the centre line, so the left and right wheels carry
        // different loads.
        C.CargoOffsetY = 0.55;
        C.PassengerMass = 75.0;
        C.CargoMass = 350.0;
        C.DriverMass = 80.0;
    }
    else if (IsScenario(Name, "SuspensionBrakeLoaded"))
    {
        C.RoofMass = 150.0;
        C.CargoMass = 350.0;
        C.DriverMass = 80.0;
        C.FuelMass = 65.0;
    }
    else if (IsScenario(Name, "SuspensionAsymmetric"))
    {
        // The front and rear values are set well apart, for example 32000 against 65000 for the
        // springs and 0.44 against 0.52 for the rest lengths, so using one axle's value for the
        // other would change the result.
        C.SpringRate = 32000.0;
        C.CompressionDamping = 2200.0;
        C.RearSpringRate = 65000.0;
        C.RearCompressionDamping = 4300.0;
        C.RestLength = 0.44;
        C.RearRestLength = 0.52;
        C.RearAntiRollRate = 15000.0;
        C.RearRadiusArmLength = 1.1;
    }
}

// Straight-line distance between two wheel positions, in metres like the configured track it is
// compared with.
double WheelDistance(const FKorvathWheelState& A, const FKorvathWheelState& B)
{
    const FKorvathCourseVector& P = A.WorldPosition;
    const FKorvathCourseVector& Q = B.WorldPosition;
    return std::sqrt((P.X - Q.X) * (P.X - Q.X) + (P.Y - Q.Y) * (P.Y - Q.Y) + (P.Z - Q.Z) * (P.Z - Q.Z));
}
} // namespace

// Derives the scenario's configuration from the current one, runs the file checks, then resets the
// model with that configuration and places the vehicle. The file checks come first because they
// load other values into the model; the reset afterwards starts from the scenario's values in
// either case.
void AKorvathVehicle::SetUpSuspensionTest()
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Suspension"))
    {
        return;
    }
    FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    ApplyScenario(Name, Configuration);

    // Without a path neither file check runs and both flags keep their initial values, although
    // the final verdict for this family requires both to be set.
    if (const std::optional<std::string>& Path = Switches.Files.ConfigurationPath; Path && !Path->empty())
    {
        SuspensionTest.bConfigurationRoundtrip = RoundTripVehicleConfiguration(Configuration);
        // A file of an older version has no rear suspension keys: the front values stand in for them.
        FJsonObject Object;
        if (FKorvathSettingsFile::LoadObject(Object, *Path) == EKorvathSettingsFileLoad::Loaded)
        {
            for (const char* Key : {"RearSpringRate", "RearCompressionDamping", "RearReboundDamping", "RearRestLength",
                                    "RearMaxCompression", "RearMaxDroop", "RearAntiRollRate"})
            {
                Object.RemoveField(Key);
            }
            // With the rear keys gone, only the front spring rate and rest length are given new
            // values. A rear spring rate of 38000 after loading can then only have come from the
            // front one.
            Object.SetNumberField("SpringRate", 38000.0);
            Object.SetNumberField("RestLength", 0.48);
            // Written through a temporary file: a failed write leaves the round trip's file as it was.
            if (FKorvathSettingsFile::Save(FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Object)), *Path))
            {
                LoadVehicleConfiguration();
                const FKorvathVehicleConfiguration Read = GetConfigurationSnapshot();
                SuspensionTest.bLegacyConfiguration =
                    Read.RearSpringRate == 38000.0 && Read.RearRestLength == 0.48 &&
                    Read.RearCompressionDamping == Read.CompressionDamping &&
                    Read.RearReboundDamping == Read.ReboundDamping && Read.RearMaxCompression == Read.MaxCompression &&
                    Read.RearMaxDroop == Read.MaxDroop && Read.RearAntiRollRate == Read.AntiRollRate;
            }
            // Puts the scenario's configuration back into the model and into the file. It also
            // runs when the write above failed, so the reduced values do not remain in use.
            WriteModelConfiguration(Configuration);
            SaveAllConfiguration();
        }
    }

    {
        // Configuration, state and driver input change under one lock, so another holder of the
        // lock cannot see the new configuration with the old state. Gear is set after Reset so
        // that Reset cannot overwrite it. The closing brace releases the lock before the collision
        // and the chassis are updated.
        FScopeLock Lock(VehicleLock);
        Model.Configuration = Configuration;
        Model.Reset();
        Model.State.Gear = 0;
        DriverInput.Brake = 1.0;
        DriverInput.ClutchEngagement = 0.0;
    }
    // The model alone now has the new configuration; these calls carry it over to the wheel
    // collision and the physics body. The report later compares that body with the mass computed
    // from the same configuration.
    RebuildWheelCollision();
    ApplyMassPropertiesToChassis();

    // Scene coordinates are in centimetres. This height and the level rotation serve the scenarios
    // that need no supports or slope.
    FVector Target(12000.0, 10000.0, 105.0);
    FRotator Rotation;
    if (HasWord(Name, "Bars"))
    {
        for (int Index = 0; Index < 4; ++Index)
        {
            // Indices 0 and 1 are the front wheels and even indices the left ones, so index 3
            // gives Along -1 and Across 1, the rear right.
            const double Along = Index < 2 ? 1.0 : -1.0;
            const double Across = Index % 2 == 0 ? -1.0 : 1.0;
            // The front-left and rear-right supports stand 18 cm high, the other two 2 cm.
            const double Half = Index == 0 || Index == 3 ? 9.0 : 1.0;
            // The factor 50 turns metres into half a length in centimetres: a wheelbase of 2.6 m
            // puts the supports 130 cm ahead of and behind the centre. Half is both the centre
            // height and the half height, so each block rests on z = 0, and a Half of 9 reaches up
            // to 18 cm.
            SpawnTestBlockFixture(*this,
                                  FVector(12000.0 + Along * 50.0 * Configuration.Wheelbase,
                                          10000.0 + Across * 50.0 * Configuration.Track, Half),
                                  FVector(70.0, 35.0, Half), FRotator());
        }
        Target = FVector(12000.0, 10000.0, 113.0);
    }
    else if (IsScenario(Name, "SuspensionSlope"))
    {
        // The block is rolled by 10 degrees and the vehicle starts 116 cm from its centre along
        // the tilted normal, which is 96 cm above the upper face. It gets the same rotation, so it
        // comes down parallel to the slope instead of landing on one side first.
        Rotation = FRotator(0.0, 0.0, 10.0);
        const FVector Center(12000.0, 10000.0, 40.0);
        SpawnTestBlockFixture(*this, Center, FVector(700.0, 350.0, 20.0), Rotation);
        Target = Center + Rotation.RotateVector(FVector(0.0, 0.0, 116.0));
    }
    PlaceForSelfTest(Target, Rotation);
}

// Gathers peaks and sums in SuspensionTest for the report to judge at the end, and makes the
// scenario's one intervention during the run. Actions counts that intervention and keeps it from
// being repeated.
void AKorvathVehicle::TickSuspensionTest(const FKorvathVehicleState& Snapshot)
{
    const std::string& Name = TestProfile;
    if (!IsFamily(Name, "Suspension"))
    {
        return;
    }
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const double T = Snapshot.SimulatedTime;
    FKorvathSuspensionTestRecord& Test = SuspensionTest;

    // Before the first step the wheels have no positions yet.
    for (int Axle = 0; Axle < 2 && Snapshot.StepCount > 0; ++Axle)
    {
        // Wheels 2 * Axle and 2 * Axle + 1 are the left and right ends of one axle, so axle 1 uses
        // wheels 2 and 3. Their distance should stay equal to the track however the axle heaves or
        // rolls. Only the peaks are kept, so a brief deviation still reaches the report.
        Test.PeakAxleConstraintError = std::max(Test.PeakAxleConstraintError, Snapshot.Axles[Axle].ConstraintError);
        const double Span = WheelDistance(Snapshot.Wheels[2 * Axle], Snapshot.Wheels[2 * Axle + 1]);
        Test.PeakAxleSpanError = std::max(Test.PeakAxleSpanError, std::abs(Span - Configuration.Track));
    }
    // Only the last three simulated seconds count, when the vehicle should have come to rest: with
    // a test of 20 s, sampling starts after 17 s. Each sample adds the loads of all four wheels
    // but counts once, so the sum divided by the count is the mean total load.
    if (T > TestSeconds - 3.0)
    {
        Test.SettledSupportSamples += 1;
        for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
        {
            Test.SettledSupportSum += Wheel.Load;
        }
    }
    if (IsScenario(Name, "SuspensionBarsOff") && T > 4.0 && Test.Actions == 0)
    {
        // The copy starts from this tick's configuration, so disconnecting the two bars is the
        // only difference applied.
        FKorvathVehicleConfiguration Changed = Configuration;
        Changed.FrontBarConnected = false;
        Changed.RearBarConnected = false;
        {
            // The braces release the lock before ApplyConfiguration is called. The throttle is
            // closed and the brake held on each attempt, including repeated ones.
            FScopeLock Lock(VehicleLock);
            DriverInput.Throttle = 0.0;
            DriverInput.Brake = 1.0;
        }
        // A refused change is tried again next frame.
        if (ApplyConfiguration(Changed, false))
        {
            Test.Actions += 1;
        }
    }
    // Starts the braking run from 10 m/s. The brake has been fully applied since the set-up, so
    // the vehicle begins to slow at once. The start position is stored before the push because the
    // braking distance is measured from it.
    if (HasWord(Name, "Brake") && T > 3.0 && Test.Actions == 0)
    {
        TestStartLocation[0] = GetActorLocation().X;
        Chassis->SetPhysicsLinearVelocity(FVector(1000.0, 0.0, 0.0));
        FScopeLock Lock(VehicleLock);
        for (FKorvathWheelState& Wheel : Model.State.Wheels)
        {
            // The body moves at 1000 cm/s, so the wheels must turn at 10 m/s divided by the radius
            // to roll without slip. A radius of 0.435 m gives about 23 rad/s; with wheels at rest,
            // the run would begin in a full skid.
            Wheel.AngularSpeed = 10.0 / Model.Configuration.Radius;
        }
        Test.Actions += 1;
    }
}

// Compares the mass properties computed from the configuration with those the body really has,
// then adds the suspension verdict for this test family. bPassed is only ever combined with
// further conditions, so an earlier failure stays a failure.
void AKorvathVehicle::WriteMassDistributionReport(FJsonObject& Report, bool& bPassed) const
{
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    const FKorvathMassProperties Expected = ComputeMassProperties(Configuration);
    const FKorvathSuspensionTestRecord& Test = SuspensionTest;

    FJsonObject Mass;
    Mass.SetNumberField("expectedMassKg", Expected.MassKg);
    const FKorvathCourseVector& C = Expected.CenterOfMass;
    Mass.SetArrayField("expectedCenterM", MakeVectorJsonArray(C.X, C.Y, C.Z));
    std::vector<FJsonValue> ExpectedTensor;
    std::vector<FJsonValue> ActualTensor;
    // Without a body to read, nothing matches.
    FKorvathMassComparison Comparison{std::nan(""), std::nan("")};
    double ActualMass = std::nan("");
    // With this equipment fitted, the applied properties are read instead of the body's cached
    // mass, which does not follow the propellant. They are passed on unscaled, unlike those of the
    // other branch.
    if (Configuration.RcsEquipmentMass > 0.0)
    {
        FVector Center;
        FVector Inertia;
        FQuat Rotation;
        GetAppliedMassProperties(ActualMass, Center, Inertia, Rotation);
        Comparison = CompareMassDistribution(Mass, Expected, Center, Inertia, Rotation, ExpectedTensor, ActualTensor);
        Mass.SetStringField("authority", "Actual Chaos physics-thread mass, COM and inertia; the external mass cache "
                                         "does not mirror variable propellant");
    }
    else if (const FPhysicsBody* Body = Chassis != nullptr ? Chassis->GetPhysicsBody() : nullptr)
    {
        ActualMass = Chassis->GetMass();
        // The callback writes the comparison and both tensors by reference, and they are used
        // right after this call, so it has to have run by the time the call returns.
        ReadPhysicsParticle(*Body,
                            [&](const FPhysicsBody& Particle)
                            {
                                const FVector& Com = Particle.GetCenterOfMass();
                                const FVector& I = Particle.GetI();
                                // The body works in centimetres. Lengths take a factor of 0.01 and
                                // inertia its square, 1e-4: 5,000,000 kg cm² becomes 500 kg m².
                                Comparison = CompareMassDistribution(
                                    Mass, Expected, FVector(Com.X * 0.01, Com.Y * 0.01, Com.Z * 0.01),
                                    FVector(I.X * 1e-4, I.Y * 1e-4, I.Z * 1e-4), Particle.GetRotationOfMass(),
                                    ExpectedTensor, ActualTensor);
                            });
    }
    Mass.SetArrayField("expectedTensorKgM2", std::move(ExpectedTensor));
    Mass.SetArrayField("actualTensorKgM2", std::move(ActualTensor));
    Mass.SetNumberField("centerErrorM", Comparison.CenterErrorM);
    Mass.SetNumberField("tensorErrorKgM2", Comparison.TensorErrorKgM2);
    Mass.SetNumberField("actualMassKg", ActualMass);
    // The limits are 0.01 mm, 0.05 kg m² and 0.1 kg. If nothing could be read the values are still
    // NaN, and since each comparison with NaN is false, the result is invalid without a separate
    // check.
    const bool bValid = Comparison.CenterErrorM < 1e-5 && Comparison.TensorErrorKgM2 < 0.05 &&
                        std::abs(ActualMass - Expected.MassKg) < 0.1;
    Mass.SetBoolField("valid", bValid);
    Report.SetObjectField("massDistribution", std::move(Mass));
    bPassed = bPassed && bValid;

    std::vector<FJsonValue> Axles;
    for (int Axle = 0; Axle < 2; ++Axle)
    {
        const FKorvathAxleState& State = Snapshot.Axles[Axle];
        FJsonObject Entry;
        Entry.SetNumberField("heaveM", State.Heave);
        Entry.SetNumberField("rollRad", State.Roll);
        Entry.SetNumberField("massKg", State.AxleMass);
        Entry.SetNumberField("rollInertiaKgM2", State.RollInertia);
        Entry.SetNumberField("constraintErrorM", State.ConstraintError);
        Entry.SetNumberField("barEngagement", State.BarEngagement);
        Entry.SetNumberField("barForceN", State.BarForce);
        Entry.SetNumberField("loadN", Snapshot.Wheels[2 * Axle].Load + Snapshot.Wheels[2 * Axle + 1].Load);
        Axles.push_back(FJsonValue::MakeObject(std::move(Entry)));
    }
    Report.SetArrayField("axles", std::move(Axles));
    Report.SetNumberField("peakAxleConstraintErrorM", Test.PeakAxleConstraintError);
    Report.SetNumberField("peakAxleSpanErrorM", Test.PeakAxleSpanError);
    Report.SetBoolField("configurationRoundtripPassed", Test.bConfigurationRoundtrip);
    Report.SetBoolField("legacyConfigurationPassed", Test.bLegacyConfiguration);
    Report.SetIntegerField("suspensionActions", Test.Actions);

    const std::string& Name = TestProfile;
    // Other test families stop here with the mass and axle data written, and only the mass
    // comparison has affected their verdict.
    if (!IsFamily(Name, "Suspension"))
    {
        return;
    }
    // The expected weight times the number of samples. The unsprung mass is added once per wheel
    // because MassKg does not include it: 1800 kg and 4 times 50 kg give 19620 N, so a mean load
    // of 19500 N yields a ratio of 0.994. The minimum of 1 avoids a division by zero; a run
    // without samples gets a ratio of 0 and fails below.
    const double Divisor = (4.0 * Configuration.UnsprungMass + Expected.MassKg) * 9.81 *
                           static_cast<double>(std::max(1, Test.SettledSupportSamples));
    const double Ratio =
        Test.SettledSupportSum / Divisor * (IsScenario(Name, "SuspensionSlope") ? SlopeSupportCorrection : 1.0);
    const double Moved = GetActorLocation().X - TestStartLocation[0];
    Report.SetNumberField("settledSupportRatio", Ratio);
    Report.SetIntegerField("settledSupportSamples", Test.SettledSupportSamples);
    Report.SetNumberField("brakingDistanceM", Moved / 100.0);
    // The vertical part of the up vector shows whether the vehicle is still upright. The limit of
    // 0.9 allows about 25 degrees of tilt, so the 10 degree slope, at 0.985, passes. Without a
    // root component this check counts as met.
    const double UpZ = GetRootComponent() != nullptr ? GetRootComponent()->GetUpVector().Z : 1.0;
    bool bOk = Test.bConfigurationRoundtrip && Test.bLegacyConfiguration && Test.PeakAxleConstraintError < 1e-6 &&
               Test.PeakAxleSpanError < 1e-8 && Test.SettledSupportSamples > 20 && std::abs(Ratio - 1.0) < 0.035 &&
               FinalPeakSpeed < 0.15 && UpZ > 0.9;
    if (IsScenario(Name, "SuspensionBarsOff"))
    {
        // Engagement must be exactly zero on both axles, and the change must have been accepted
        // exactly once.
        bOk = bOk && Test.Actions == 1 && Snapshot.Axles[0].BarEngagement == 0.0 &&
              Snapshot.Axles[1].BarEngagement == 0.0 && ModePreservationChecks >= 1 && TelemetryWriter != nullptr;
    }
    if (HasWord(Name, "Brake"))
    {
        // The peak speed shows that the push took effect. The distance is in centimetres, so the
        // vehicle must stop within 2 to 30 m; slowing from 10 m/s at 8 m/s², for example, takes
        // 6.25 m.
        bOk = bOk && Test.Actions == 1 && PeakSpeed > 9.0 && Moved > 200.0 && Moved < 3000.0;
    }
    bPassed = bPassed && bOk;
}
