/*
 * Gathers the evidence of one contact test run and judges it. StartEnergyAudit is the turning
 * point: it stores the launch baselines and sets bSeeded, after which contacts count as results
 * instead of as faults of the set-up. BeginStep must come before StartEnergyAudit and MeasureStep
 * in a step, because both use the tyre reach it stores. Probes, hits and applied forces add to the
 * same tallies, which Judge reads without changing them. Most of the values also go out as trace
 * rows.
 */
#include "Drovane/Vehicle/KorvathContactTestState.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Vehicle/SelfTest/KorvathContactTestEnergy.h"
#include "Drovane/Vehicle/SelfTest/KorvathContactTraces.h"
#include "Drovane/Vehicle/SelfTest/KorvathTyreEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ProbePeriod = 0.05;       // s: the course probe runs at 20 Hz
constexpr double FirstProbeTime = 0.5;     // s of model time before which nothing is probed or counted
constexpr double OldCapHeight = 0.025;     // m above the wheel centre
constexpr double FixtureTopMargin = 0.002; // m: a contact below this height is the ground, not the fixture
constexpr double FixtureFaceMargin = 0.02; // m before the fixture face that still counts as on the fixture
constexpr std::int32_t ProbedSection = 15;

double Magnitude(const FKorvathCourseVector& V)
{
    return Length(V);
}

double Magnitude(const std::array<double, 3>& V)
{
    return std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
}

void CopyTo(const FKorvathCourseVector& V, double (&Out)[3])
{
    Out[0] = V.X;
    Out[1] = V.Y;
    Out[2] = V.Z;
}
} // namespace

// The wheel must touch scene geometry, above the ground margin and no more than 2 cm before the
// wall plane, measured along WallDirection. With the plane at 10.0 m, a point at 9.98 m counts and
// one at 9.97 m does not.
bool FKorvathContactTestState::IsFixtureContact(const FKorvathWheelState& Wheel) const
{
    return Wheel.bHasSource && Wheel.BodyContactPoint.Z > FixtureTopMargin &&
           Dot(Wheel.BodyContactPoint, WallDirection) >= WallPlaneOffset - FixtureFaceMargin;
}

void FKorvathContactTestState::BeginStep(const FKorvathVehicleConfiguration& Configuration,
                                         const FKorvathWheelState (&Wheels)[4], const FKorvathChassisState& Chassis,
                                         double Time)
{
    // How far the tyres reach along WallDirection; the wall's offset minus this is the gap still
    // open before contact.
    CurrentEnvelopeProjection = ComputeTyreEnvelopeReach(Configuration, Wheels, Chassis, WallDirection);
    LastPhysicsTime = Time;
}

void FKorvathContactTestState::CountInitialFixtureSamples(const FKorvathWheelState (&Wheels)[4], double Time)
{
    if (Time <= FirstProbeTime)
    {
        return;
    }
    for (const FKorvathWheelState& Wheel : Wheels)
    {
        // Counts wheels, not steps: two wheels on the fixture add 2. Any count above zero fails
        // the verdict, since the run would have begun already touching.
        InitialFixtureSamples += IsFixtureContact(Wheel) ? 1 : 0;
    }
}

// Takes the baselines that later gains are measured from. Calling it again would move the launch
// point and the energy reference in the middle of a run.
void FKorvathContactTestState::StartEnergyAudit(const FKorvathVehicleConfiguration& Configuration,
                                                const FKorvathVehicleState& State, const FKorvathChassisState& Chassis,
                                                const FKorvathRcsState& Rcs, const FKorvathCourseVector& Velocity,
                                                double Time, FKorvathContactRunMeasures& Run)
{
    const double Energy = ComputeContactTestEnergy(Configuration, State, Chassis);
    Run.EnergyAtLaunch = Energy;
    Run.PeakEnergy = Energy;
    PreviousEnergy = Energy;
    LaunchTime = Time;
    LastMotorTime = Time;
    bSeeded = true;
    const double Mass = ComputeMassProperties(Configuration).MassKg;
    // Half of v squared times the body mass plus four unsprung masses, hence the factor 2.0. At 10
    // m/s with 1600 kg and 40 kg per wheel: 100 * (80 + 800) = 88000 J. Judge scales its tolerance
    // by this.
    InjectedKineticEnergy = Dot(Velocity, Velocity) * (2.0 * Configuration.UnsprungMass + 0.5 * Mass);
    // Negative when the tyres already reach past the wall plane at launch.
    LaunchEnvelopeGap = WallPlaneOffset - CurrentEnvelopeProjection;
    // The kit's counters are running totals, so their values at launch are kept and subtracted
    // later.
    LaunchRcsImpulse = Rcs.ImpulseNs;
    LaunchRcsConsumed = Rcs.ConsumedKg;
    LaunchRcsEnergy = Rcs.EnergyUsedKwh;
}

// Adds one physics step to the tallies. The energy is compared with the launch, with the previous
// step and with the work of the motor, since each comparison shows a different kind of unexplained
// gain.
void FKorvathContactTestState::MeasureStep(const FKorvathVehicleConfiguration& Configuration,
                                           const FKorvathVehicleState& State, const FKorvathChassisState& Chassis,
                                           const FKorvathRcsState& Rcs, FKorvathContactRunMeasures& Run)
{
    const double T = State.SimulatedTime;
    const double Energy = ComputeContactTestEnergy(Configuration, State, Chassis);
    const double E0 = Run.EnergyAtLaunch;
    // Work is time times torque times speed: 0.002 * 200 * 300 adds 120. Negative power is clamped
    // to zero, so engine braking does not reduce the energy the motor is credited with.
    MotorPositiveWork += std::max(T - LastMotorTime, 0.0) * std::max(State.EngineTorque * State.EngineSpeed, 0.0);
    LastMotorTime = T;
    // The gain beyond what the motor put in: 500 J above launch with 450 J of work leaves 50 J.
    // Judge uses this peak for powered runs.
    PeakUnaccountedGain = std::max(PeakUnaccountedGain, (Energy - E0) - MotorPositiveWork);

    const double Speed = Magnitude(Chassis.LinearVelocity);
    const double AngularSpeed = Magnitude(Chassis.AngularVelocity);
    // std::max(peak, NaN) returns the old peak, so a NaN would pass unnoticed through the maxima
    // below. This counter is what makes the verdict fail.
    if (!std::isfinite(Energy) || !std::isfinite(Speed) || !std::isfinite(AngularSpeed))
    {
        NonFiniteSamples += 1;
    }
    Run.PeakEnergy = std::max(Run.PeakEnergy, Energy);
    Run.PeakSpeed = std::max(Run.PeakSpeed, Speed);
    Run.PeakUpSpeed = std::max(Run.PeakUpSpeed, Chassis.LinearVelocity.Z);
    Run.PeakAngularSpeed = std::max(Run.PeakAngularSpeed, AngularSpeed);
    Run.Samples += 1;
    LastSampleTime = T;
    Run.PeakOriginHeight = std::max(Run.PeakOriginHeight, Chassis.Position.Z);

    // The largest rise within one step shows a sudden kick that the gain since launch could hide
    // behind earlier losses.
    PeakStepGain = std::max(PeakStepGain, Energy - PreviousEnergy);
    PreviousEnergy = Energy;

    const double EnvelopeGap = WallPlaneOffset - CurrentEnvelopeProjection;
    ClosestEnvelopeDistance = std::min(ClosestEnvelopeDistance, EnvelopeGap);
    // Energy gained while the gap is over 2 mm and no hit has been recorded cannot come from the
    // fixture, so it is kept apart.
    if (EnvelopeGap > FixtureTopMargin && ObstacleHits == 0)
    {
        PeakPrecontactGain = std::max(PeakPrecontactGain, Energy - E0);
    }

    FKorvathContactPhysicsRow Row;
    double TireElastic = 0.0;
    for (const FKorvathWheelState& Wheel : State.Wheels)
    {
        Row.GroundedWheels += Wheel.bInContact ? 1 : 0;
        Row.SceneWheels += Wheel.bHasSource ? 1 : 0;
        Row.FixtureWheels += IsFixtureContact(Wheel) ? 1 : 0;
        Row.TotalLoad += Wheel.Load;
        Row.WheelForceX += Wheel.LongitudinalForce;
        Row.WheelForceY += Wheel.LateralForce;
        TireElastic += Wheel.DeflectionEnergy;
        PeakWheelLoad = std::max(PeakWheelLoad, Wheel.Load);
        PeakCompressionRate = std::max(PeakCompressionRate, std::abs(Wheel.CompressionRate));
    }
    // These count steps, not wheels: four wheels in contact still add 1.
    SceneContactSamples += Row.SceneWheels > 0 ? 1 : 0;
    FixtureContactSamples += Row.FixtureWheels > 0 ? 1 : 0;
    AirborneSamples += Row.GroundedWheels == 0 ? 1 : 0;
    // Latched: a single step with the engine running or the kit armed marks the whole run.
    bMotorActive = bMotorActive || State.bEngineRunning;
    bRcsActive = bRcsActive || Rcs.bArmed;
    PeakTireElastic = std::max(PeakTireElastic, TireElastic);

    RcsImpulseSinceLaunch = std::max(RcsImpulseSinceLaunch, Rcs.ImpulseNs - LaunchRcsImpulse);
    RcsConsumedSinceLaunch = std::max(RcsConsumedSinceLaunch, Rcs.ConsumedKg - LaunchRcsConsumed);
    RcsEnergySinceLaunch = std::max(RcsEnergySinceLaunch, Rcs.EnergyUsedKwh - LaunchRcsEnergy);
    PeakRcsForce = std::max(PeakRcsForce, Magnitude(Rcs.ForceN));

    Row.Time = T;
    CopyTo(Chassis.Position, Row.Position);
    CopyTo(Chassis.LinearVelocity, Row.Velocity);
    Row.AngularSpeed = AngularSpeed;
    Row.Energy = Energy;
    Row.EnergyGain = Energy - E0;
    Row.EnvelopeGap = EnvelopeGap;
    Row.TireElastic = TireElastic;
    // The force held here is the one from the latest RecordAppliedForce call, which is why the row
    // names it as the previous one.
    CopyTo(LastAppliedForce, Row.PreviousForce);
    Row.PreviousTorque = Magnitude(LastAppliedTorque);
    Row.RcsImpulse = Rcs.ImpulseNs;
    Row.RcsConsumed = Rcs.ConsumedKg;
    Row.RcsEnergy = Rcs.EnergyUsedKwh;
    AppendKorvathContactRow(Run.PhysicsRows, Row);
}

// Measures how far the tyres reach into the course surface at a reduced rate, while the pose rows
// are written at each call. The rows between probes repeat the last result along with its time, so
// a reader can tell how old it is.
void FKorvathContactTestState::ProbeCourseVolume(const FKorvathVehicleConfiguration& Configuration,
                                                 const FKorvathWheelState (&Wheels)[4],
                                                 const FKorvathChassisState& Chassis,
                                                 const FKorvathCourseSurface& Surface, double Time)
{
    // The next probe is timed from the actual one, not from a fixed grid: a probe at 0.553 s makes
    // the next due from 0.603 s.
    const bool bDue = Time >= FirstProbeTime && Time >= NextProbeTime;
    if (bDue)
    {
        // Made at the first due probe and kept, so each wheel reuses its own cache entry from
        // probe to probe.
        if (ProbeCache == nullptr)
        {
            ProbeCache = std::make_shared<FKorvathCourseProbeCache>();
        }
        LastProbeTime = Time;
        NextProbeTime = Time + ProbePeriod;
    }
    bool bAnyPositive = false;
    bool bAnyHidden = false;
    bool bAnyVisible = false;
    for (std::int32_t W = 0; W < 4; ++W)
    {
        const FKorvathWheelState& Wheel = Wheels[W];
        const FKorvathCourseVector Center =
            Chassis.Position + KorvathMath::ToOuter(Chassis.Rotation, Wheel.LocalPosition);
        // A height limit a little above the wheel centre, used below to sort the overlaps found: a
        // centre at 0.30 m gives 0.325 m.
        const double OldCap = Center.Z + OldCapHeight;
        if (bDue)
        {
            const FKorvathTyreVolumeProbe Probe =
                ProbeTyreCourseVolume(Surface, Center, GetWorldSpinAxis(Wheel, Chassis), Configuration.Radius,
                                      Configuration.TireWidth, ProbedSection, ProbeCache->Wheels[W]);
            HeldTargetEnergyFactor[W] = Probe.TargetEnergyFactor;
            // A failed probe is counted apart, so that it is not mistaken for a wheel clear of the
            // course. In a course-entry run one failure is enough to fail the verdict.
            if (!Probe.bValid)
            {
                CourseProbeFailures += 1;
            }
            else if (Probe.TargetEnergyFactor > 0.0)
            {
                bAnyPositive = true;
                // Hidden means that even the lowest facet top found lies above the limit: with the
                // limit at 0.325 m, a lowest top of 0.34 m is hidden and one of 0.32 m is visible.
                const bool bHidden = OldCap < Probe.LowestFacetTop;
                bAnyHidden = bAnyHidden || bHidden;
                bAnyVisible = bAnyVisible || !bHidden;
                // Overlaps before launch are left out here; they go into
                // InitialCourseVolumeSamples instead.
                WheelPositiveVolumeSamples[W] += bSeeded ? 1 : 0;
            }
            FKorvathCourseVolumeRow Row;
            Row.Time = Time;
            Row.bSeeded = bSeeded;
            Row.Wheel = W;
            CopyTo(Center, Row.Center);
            Row.OldCenterCap = OldCap;
            Row.MinTop = Probe.LowestFacetTop;
            Row.MaxTop = Probe.HighestFacetTop;
            Row.EntryEdgeTop = CourseTopHeight;
            Row.EnergyFactor = Probe.TargetEnergyFactor;
            Row.Penetration = Probe.TargetPenetration;
            Row.Load = Wheel.Load;
            Row.FacetCount = Probe.FacetCount;
            Row.bValid = Probe.bValid;
            AppendKorvathContactRow(CourseVolumeRows, Row);
        }
        FKorvathCoursePoseRow Pose;
        Pose.Time = Time;
        Pose.bSeeded = bSeeded;
        Pose.Wheel = W;
        CopyTo(Center, Pose.Center);
        Pose.OldCenterCap = OldCap;
        Pose.EntryEdgeTop = CourseTopHeight;
        Pose.ProbeTime = LastProbeTime;
        Pose.HeldEnergyFactor = HeldTargetEnergyFactor[W];
        Pose.Load = Wheel.Load;
        Pose.TireElastic = Wheel.DeflectionEnergy;
        AppendKorvathContactRow(CoursePoseRows, Pose);
    }
    // One probe adds one sample however many wheels overlap. It can add to both the hidden and the
    // visible tally when the wheels differ.
    if (bDue && bAnyPositive)
    {
        if (bSeeded)
        {
            PositiveCourseVolumeSamples += 1;
            OldCapHiddenPositiveSamples += bAnyHidden ? 1 : 0;
            OldCapVisiblePositiveSamples += bAnyVisible ? 1 : 0;
        }
        else
        {
            InitialCourseVolumeSamples += 1;
        }
    }
}

void FKorvathContactTestState::RecordAppliedForce(const FKorvathForceTorque& Applied)
{
    // Forces before launch belong to the set-up and would spoil the peaks.
    if (!bSeeded)
    {
        return;
    }
    LastAppliedForce = Applied.Force;
    LastAppliedTorque = Applied.Torque;
    PeakAppliedForce = std::max(PeakAppliedForce, Magnitude(Applied.Force));
    PeakAppliedTorque = std::max(PeakAppliedTorque, Magnitude(Applied.Torque));
}

// Sorts a body hit by the kind of run and by whether the launch has happened. Course-entry runs
// record each hit they are given; other runs look at hits on the fixture alone.
void FKorvathContactTestState::RecordHit(const FKorvathContactHit& Hit, double ModelTime)
{
    const auto CountComponent = [this](const std::string& Name)
    {
        const auto Found = std::find_if(HitComponents.begin(), HitComponents.end(),
                                        [&Name](const auto& Entry) { return Entry.first == Name; });
        // A linear search keeps the components in the order they were first hit; a new name starts
        // at 1.
        if (Found == HitComponents.end())
        {
            HitComponents.emplace_back(Name, 1);
        }
        else
        {
            Found->second += 1;
        }
    };
    const double Impulse =
        std::sqrt(Hit.Impulse[0] * Hit.Impulse[0] + Hit.Impulse[1] * Hit.Impulse[1] + Hit.Impulse[2] * Hit.Impulse[2]);
    if (bCourseEntry)
    {
        if (bSeeded)
        {
            CourseBodyHitSamples += 1;
            CountComponent(Hit.SelfComponent);
        }
        else if (ModelTime > FirstProbeTime)
        {
            InitialCourseBodyHitSamples += 1;
        }
        FKorvathCourseHitRow Row;
        Row.Time = ModelTime;
        Row.bSeeded = bSeeded;
        Row.SelfComponent = Hit.SelfComponent;
        Row.OtherComponent = Hit.OtherComponent;
        Row.Impulse = Impulse;
        std::copy(std::begin(Hit.Point), std::end(Hit.Point), Row.Point);
        Row.bStartPenetrating = Hit.bStartPenetrating;
        Row.Penetration = Hit.Penetration;
        AppendKorvathContactRow(CourseHitRows, Row);
        return;
    }
    if (!Hit.bOnFixture)
    {
        return;
    }
    // Touching the fixture before launch spoils the run: Judge requires this count to be zero, and
    // no row is written.
    if (!bSeeded)
    {
        InitialOverlapHits += 1;
        return;
    }
    ObstacleHits += 1;
    CountComponent(Hit.SelfComponent);
    PeakObstacleImpulse = std::max(PeakObstacleImpulse, Impulse);
    TotalObstacleImpulse += Impulse;
    MaximumPenetration = std::max(MaximumPenetration, Hit.Penetration);
    FKorvathContactHitRow Row;
    Row.Time = ModelTime;
    std::copy(std::begin(Hit.Impulse), std::end(Hit.Impulse), Row.Impulse);
    std::copy(std::begin(Hit.Point), std::end(Hit.Point), Row.Point);
    std::copy(std::begin(Hit.Normal), std::end(Hit.Normal), Row.Normal);
    Row.bStartPenetrating = Hit.bStartPenetrating;
    Row.Penetration = Hit.Penetration;
    Row.SelfComponent = Hit.SelfComponent;
    AppendKorvathContactRow(ObstacleHitRows, Row);
}

// Can be called at any time, but before the launch and 8 s of measured steps it cannot pass. The
// parts of the verdict are filled in separately, so a failed run shows which condition broke.
FKorvathContactVerdict FKorvathContactTestState::Judge(const FKorvathContactRunMeasures& Run) const
{
    FKorvathContactVerdict V;
    // A fixed 30 J plus 2 percent of the launch energy: 88000 J allows 1790 J.
    V.Tolerance = 30.0 + 0.02 * InjectedKineticEnergy;
    V.Gain = Run.PeakEnergy - Run.EnergyAtLaunch;
    // Both limits are needed: the count rejects a run with too few steps, the time one that ended
    // before the vehicle could react fully.
    V.bEnoughSamples = bSeeded && Run.Samples >= 2000 && LastSampleTime - LaunchTime >= 8.0;
    if (bCourseEntry)
    {
        V.bInteractionObserved = PositiveCourseVolumeSamples >= 3;
    }
    else
    {
        // A run that does not require an interaction satisfies this without any contact. Otherwise
        // one body hit or three steps with a wheel on the fixture will do.
        V.bInteractionObserved = !bInteractionRequired || ObstacleHits >= 1 || FixtureContactSamples >= 3;
    }
    // Small thresholds instead of zero leave room for rounding in the differences of running
    // totals.
    V.bPassive = !bMotorActive && !bRcsActive && RcsImpulseSinceLaunch < 1e-7 && RcsConsumedSinceLaunch < 1e-9 &&
                 RcsEnergySinceLaunch < 1e-10 && PeakRcsForce < 1e-7;
    V.bRcsQuiet = !bRcsActive && PeakRcsForce < 1e-7 && RcsConsumedSinceLaunch < 1e-9;
    // A powered run may gain energy from its motor, so it is judged on the unexplained part; a
    // passive run must account for its whole gain.
    const double AuditedGain = bPowered ? PeakUnaccountedGain : V.Gain;
    V.bEnergyValid = std::isfinite(V.Gain) && AuditedGain <= V.Tolerance && NonFiniteSamples == 0;
    // The launch gap may be negative by up to 2 mm, which absorbs rounding when the tyres start
    // level with the wall plane.
    V.bPassed = bSetupValid && bFixturePlaced && V.bEnoughSamples && V.bInteractionObserved &&
                (bPowered ? V.bRcsQuiet : V.bPassive) && V.bEnergyValid && InitialOverlapHits == 0 &&
                InitialFixtureSamples == 0 && LaunchEnvelopeGap >= -0.002;
    if (bCourseEntry)
    {
        // Course entry adds its own conditions: nothing touched before launch, no failed probe and
        // more than 0.5 m of free approach.
        V.bPassed = V.bPassed && InitialCourseVolumeSamples == 0 && InitialCourseBodyHitSamples == 0 &&
                    CourseProbeFailures == 0 && LaunchEnvelopeGap > 0.5;
    }
    return V;
}
