/*
 * Advances a four-wheeled vehicle by one time step and returns the force, the torque and the
 * pushes on touched bodies that its surroundings have to apply. Step checks and clamps its input,
 * estimates filtered chassis accelerations, then splits the time into short substeps whose results
 * it averages. Each substep runs steering, drive line and brakes, places the wheels, solves each
 * wheel's ground contact, turns it into tyre forces and integrates the axles. Contacts run as
 * parallel jobs when the ground offers them and all four wheels qualify, otherwise one after
 * another. State, Configuration and the per-wheel contact contexts carry over between steps, while
 * Reset and ApplyConfiguration change them between steps.
 */
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include "Drovane/Course/KorvathSurfaceSampleCache.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactDispatch.h"
#include "Drovane/Dynamics/ContactDispatch/KorvathWheelContactJob.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"
#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleDynamics.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathBrakeControl.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriveLine.h"
#include "Drovane/Dynamics/Vehicle/KorvathTireForces.h"
#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"
#include "Drovane/Dynamics/WheelContact/KorvathHeightFieldContact.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelGround.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
using namespace KorvathMath;

// Step refuses anything longer. At this limit 0.025 * 714.29 = 17.86 rounds up to 18 substeps of
// about 1.39 ms.
constexpr double MaxStepSeconds = 0.025;
constexpr double SubstepsPerSecond = 714.2857142857143; // substeps of at most 1.4 ms

// A NaN fails both comparisons of an ordinary clamp and could pass through it, so it is caught
// first and becomes the low end, which is zero for throttle, brake and clutch.
double ClampControl(double Value, double Low, double High)
{
    return std::isnan(Value) ? Low : Clamp(Value, Low, High);
}

// Differs in the sense of the mass cache: a comparison with a NaN never counts as a change.
bool Changed(double Cached, double Current)
{
    return Cached < Current || Cached > Current;
}

// Where a wheel sits and which way it spins in this substep, from its axle's pose and the steering.
struct FKorvathWheelPlacement
{
    FKorvathCourseVector LocalPosition; // m, body
    FKorvathCourseVector WorldPosition; // m, world
    double SteerAngle = 0.0;            // rad
    FKorvathCourseVector ForwardAxis;   // body
    FKorvathCourseVector Axis;          // spin axis, world
};

// This list decides what counts as a mode. A field copied here is ignored by
// DiffersBeyondModeFlags, so ApplyConfiguration can change it without the general standstill test
// and without refreshing masses or axle travel. Add a field only if nothing in those two refreshes
// depends on it.
void CopyModeFlags(FKorvathVehicleConfiguration& To, const FKorvathVehicleConfiguration& From)
{
    To.Automatic = From.Automatic;
    To.AssistedClutch = From.AssistedClutch;
    To.FourWheelDrive = From.FourWheelDrive;
    To.LowRange = From.LowRange;
    To.TwoWheelDriveAxle = From.TwoWheelDriveAxle;
    To.FrontLock = From.FrontLock;
    To.RearLock = From.RearLock;
    To.LimitedSlip = From.LimitedSlip;
    To.Abs = From.Abs;
    To.Ebd = From.Ebd;
    To.HillStartAssist = From.HillStartAssist;
    To.HillDescent = From.HillDescent;
    To.FrontBarConnected = From.FrontBarConnected;
    To.RearBarConnected = From.RearBarConnected;
    // A value rather than a switch, but treated as a mode so that it can be changed while driving.
    To.DescentSpeed = From.DescentSpeed;
}
} // namespace

// Working memory kept between steps so that the vectors can reuse their storage. Substep writes to
// it freely, so it must belong to one model alone; Step replaces it when it is shared.
struct FKorvathVehicleModel::FSubstepScratch
{
    FKorvathWheelContactJobContext Jobs;            // the parallel contact phase's record
    FKorvathWheelContactResult Contact;             // the contact of a wheel solved on the substep's thread
    std::vector<FKorvathContactTriangle> Triangles; // the triangles gathered for such a wheel
    std::vector<FKorvathBodyReaction> Reactions;    // the step's pushes on touched bodies, in the order made
};

FKorvathAxleSettings GetAxleSettings(const FKorvathVehicleModel& Model, std::int32_t AxleIndex)
{
    return GetAxleSettings(Model.Configuration, AxleIndex);
}

// Overlays the candidate's modes on a copy of the current configuration. Whatever inequality is
// left must then come from a field outside the mode list.
bool DiffersBeyondModeFlags(const FKorvathVehicleConfiguration& Current, const FKorvathVehicleConfiguration& Candidate)
{
    FKorvathVehicleConfiguration Copy = Current;
    CopyModeFlags(Copy, Candidate);
    return !(Copy == Candidate);
}

FKorvathVehicleModel::FKorvathVehicleModel()
{
    MassProperties.MassKg = 1850.0;
    GetTyreProfileTable();
    Reset();
}

// Recomputes the mass properties when one of ten inputs has changed and otherwise reuses the
// stored ones. An input that ComputeMassProperties reads but this list lacks would not trigger a
// recomputation.
void FKorvathVehicleModel::RefreshMassProperties()
{
    const FKorvathVehicleConfiguration& C = Configuration;
    // Compared with MassInputs index by index, so the order must stay fixed and the length must
    // match the loop below and the cached array.
    const double Inputs[10] = {C.SprungMass, C.ComHeightOffset, C.DriverMass,   C.PassengerMass,    C.CargoMass,
                               C.RoofMass,   C.FuelMass,        C.CargoOffsetY, C.RcsEquipmentMass, C.RcsAirMass};
    bool bChanged = false;
    for (int K = 0; K < 10; ++K)
    {
        bChanged = bChanged || Changed(MassInputs[K], Inputs[K]);
    }
    if (bChanged)
    {
        MassProperties = ComputeMassProperties(C);
        std::copy(std::begin(Inputs), std::end(Inputs), std::begin(MassInputs));
    }
    // Runs even when the masses are unchanged, because the wheelbase is not among the ten inputs.
    ComputeAxleLoads(MassProperties, C.Wheelbase);
    State.VehicleMass = MassProperties.MassKg;
    State.CenterOfGravity = MassProperties.CenterOfMass;
}

// Rebuilds State from the configuration, with the vehicle resting on its springs. The masses are
// refreshed after State is replaced, because they are also written into State, and before the
// axles are set, because the resting heave needs the axle loads.
void FKorvathVehicleModel::Reset()
{
    Configuration.Sanitize();
    State = FKorvathVehicleState();
    RefreshMassProperties();

    const FKorvathVehicleConfiguration& C = Configuration;
    for (int A = 0; A < 2; ++A)
    {
        const FKorvathAxleSettings S = GetAxleSettings(C, A);
        const double Load = A == 0 ? MassProperties.FrontAxleLoad : MassProperties.RearAxleLoad;
        FKorvathAxleState& Axle = State.Axles[A];
        // Resting compression: the axle's weight shared by two springs. With a load of 900 and a
        // spring rate of 30000 this is 8829 / 60000 = 0.147. The cap keeps an overloaded axle
        // 0.035 short of full compression at the start.
        Axle.Heave = std::min(9.81 * Load / (2.0 * S.SpringRate), S.MaxCompression - 0.035);
        Axle.BarEngagement = S.bBarConnected ? 1.0 : 0.0;
        Axle.AxleMass = S.AxleMass;
        Axle.RollInertia = S.RollInertia;
        const FKorvathAxleLinkage Pose = SolveAxleLinkage(C, A, Axle.Heave, 0.0);
        Axle.AxleCenter = Pose.Center;
        Axle.AxleRotation = Pose.Axes;
        Axle.ConstraintError = Pose.ConstraintError;
    }
    State.EngineRpm = C.IdleRpm;
    // Revolutions per minute to radians per second: 800 rpm gives 83.8 rad/s.
    State.EngineSpeed = C.IdleRpm * Pi / 30.0;
    State.BrakeBalance = C.BrakeFrontFraction;
    for (int I = 0; I < 4; ++I)
    {
        const FKorvathAxleState& Axle = State.Axles[I / 2];
        const double Side = I % 2 == 0 ? -1.0 : 1.0;
        FKorvathWheelState& W = State.Wheels[I];
        W.Compression = Axle.Heave;
        W.LocalPosition = Axle.AxleCenter + Axle.AxleRotation.Rows[1] * (Side * C.Track / 2.0);
        W.ForwardAxis = Axle.AxleRotation.Rows[0];
        W.UpAxis = Axle.AxleRotation.Rows[2];
        W.TireTemperature = C.AmbientC;
        W.BrakeTemperature = C.AmbientC;
        W.Pressure = C.PressureBar[static_cast<std::size_t>(I)];
        W.RollingRadius = C.Radius;
    }
    // Makes the next step start from zero acceleration instead of differencing against a velocity
    // from before the reset.
    bHasPreviousVelocities = false;
    FilteredLinearAcceleration = {};
    FilteredAngularAcceleration = {};
    // Drops this model's hold on the contexts; FinishWheel or the job setup creates new ones when
    // a wheel next needs one.
    for (std::shared_ptr<FKorvathRegionContactContext>& Context : RegionContexts)
    {
        Context.reset();
    }
}

// Tests the change against the vehicle's present motion and controls, and returns the first reason
// to refuse. Until every test has passed, Configuration and State stay untouched; only Candidate
// is altered, by Sanitize. Speed and AngularSpeed must be magnitudes, since they are compared with
// upper limits without taking the absolute value.
EKorvathConfigurationRefusal FKorvathVehicleModel::ApplyConfiguration(FKorvathVehicleConfiguration& Candidate,
                                                                      const FKorvathDriverInput& Input, double Speed,
                                                                      double AngularSpeed, bool bRequireStandstill)
{
    using E = EKorvathConfigurationRefusal;
    Candidate.Sanitize();
    if (!std::isfinite(Speed) || !std::isfinite(AngularSpeed))
    {
        return E::StopFirst;
    }
    const FKorvathVehicleConfiguration& Current = Configuration;
    const bool bOnlyModes = !DiffersBeyondModeFlags(Current, Candidate);
    const bool bBarChange = Current.FrontBarConnected != Candidate.FrontBarConnected ||
                            Current.RearBarConnected != Candidate.RearBarConnected;
    // Choosing another driven axle has no effect while four-wheel drive is on both before and
    // after, so it does not count as a change then.
    const bool bAxleChange = Current.TwoWheelDriveAxle != Candidate.TwoWheelDriveAxle &&
                             !(Current.FourWheelDrive && Candidate.FourWheelDrive);
    const bool bDrivelineChange =
        Current.FourWheelDrive != Candidate.FourWheelDrive || Current.LowRange != Candidate.LowRange || bAxleChange;
    const bool bGearboxChange = Current.LowRange != Candidate.LowRange || Current.Automatic != Candidate.Automatic;
    const bool bFrontLockOn = !Current.FrontLock && Candidate.FrontLock;
    const bool bRearLockOn = !Current.RearLock && Candidate.RearLock;
    const bool bCoupling = bDrivelineChange || bFrontLockOn || bRearLockOn;

    // The anti-roll bars have looser limits than the standstill test below. They are modes, so a
    // change of the bars alone does not meet that stricter test unless the caller requires
    // standstill.
    if (bBarChange && (Speed > 1.0 || AngularSpeed > 0.3))
    {
        return E::StopFirst;
    }
    if (bBarChange && Input.Throttle > 0.05)
    {
        return E::ReleaseThrottle;
    }
    // Everything outside the mode list needs near standstill, as do range, gearbox type and driven
    // axle. Switching on a lock or changing four-wheel drive does not, and falls to the 0.5 limit
    // below: at a speed of 0.3 a lock may still engage.
    if ((bRequireStandstill || !bOnlyModes || bGearboxChange || bAxleChange) && (Speed > 0.15 || AngularSpeed > 0.15))
    {
        return E::StopFirst;
    }
    if (bCoupling && Speed > 0.5)
    {
        return E::StopFirst;
    }
    if ((bCoupling || Current.Automatic != Candidate.Automatic) && Input.Throttle > 0.05)
    {
        return E::ReleaseThrottle;
    }
    // With a gear engaged, a clutch below 0.15 lets the change through. If the current gearbox is
    // automatic, a brake above 0.2 does so too.
    if ((bGearboxChange || bAxleChange) && State.Gear != 0 && Input.ClutchEngagement >= 0.15 &&
        (!Current.Automatic || Input.Brake <= 0.2))
    {
        return E::NeutralOrClutch;
    }
    const double Wfl = State.Wheels[0].AngularSpeed;
    const double Wfr = State.Wheels[1].AngularSpeed;
    const double Wrl = State.Wheels[2].AngularSpeed;
    const double Wrr = State.Wheels[3].AngularSpeed;
    const bool bFourWheelOn = !Current.FourWheelDrive && Candidate.FourWheelDrive;
    // Parts about to be coupled must already turn at nearly the same speed. Front against rear
    // compares the axle means: 10 and 10 in front with 7 and 8 behind gives 2.5, which is refused.
    if ((bFrontLockOn && std::abs(Wfl - Wfr) > 2.0) || (bRearLockOn && std::abs(Wrl - Wrr) > 2.0) ||
        ((bFourWheelOn || bAxleChange) && std::abs((Wfl + Wfr - Wrl - Wrr) / 2.0) > 2.0))
    {
        return E::WheelsSlipping;
    }

    Configuration = Candidate;
    // Modes affect neither the mass inputs nor the suspension travel, so the work below is not
    // needed.
    if (bOnlyModes)
    {
        return E::Applied;
    }
    RefreshMassProperties();
    const double T = Configuration.Track;
    for (int A = 0; A < 2; ++A)
    {
        const FKorvathAxleSettings S = GetAxleSettings(Configuration, A);
        FKorvathAxleState& Axle = State.Axles[A];
        // The new settings may allow less travel or a different track, so heave and roll are
        // turned into travel per wheel, limited there and turned back. With heave 0.05, track 1.6
        // and sin(roll) 0.1 the sides are -0.03 and 0.13; a limit of 0.10 gives heave 0.035 and
        // sin(roll) 0.081.
        const double Left = Clamp(Axle.Heave - T / 2.0 * std::sin(Axle.Roll), -S.MaxDroop, S.MaxCompression);
        const double Right = Clamp(Axle.Heave + T / 2.0 * std::sin(Axle.Roll), -S.MaxDroop, S.MaxCompression);
        const double OldRoll = Axle.Roll;
        Axle.Heave = (Left + Right) / 2.0;
        // Limiting the sine to 0.8 keeps the cosine at 0.6 or more, so the division for the roll
        // rate below stays bounded.
        Axle.Roll = std::asin(Clamp((Right - Left) / T, -0.8, 0.8));
        // The difference in travel is track * sin(roll), so its speed goes with cos(roll) * rate.
        // Scaling by the two cosines keeps that speed when the angle changes.
        Axle.RollRate = Axle.RollRate * std::cos(OldRoll) / std::cos(Axle.Roll);
    }
    return E::Applied;
}

// Runs one step with the controls and the chassis rotation and velocities held constant. The
// returned force and torque are means over the substeps. A refused step and a numerical fault both
// return an empty result, but are counted separately.
FKorvathVehicleStepResult FKorvathVehicleModel::Step(double Dt, const FKorvathChassisState& Chassis,
                                                     const FKorvathDriverInput& Input, IKorvathWheelGround* Ground)
{
    // A refused step changes nothing but this counter, and the stored velocities stay those of the
    // last accepted step.
    if (!std::isfinite(Dt) || Dt <= 0.0 || Dt > MaxStepSeconds)
    {
        ++State.RejectedStepCount;
        return {};
    }
    RefreshMassProperties();

    FKorvathDriverInput Clamped = Input;
    Clamped.Throttle = ClampControl(Input.Throttle, 0.0, 1.0);
    Clamped.Brake = ClampControl(Input.Brake, 0.0, 1.0);
    Clamped.ClutchEngagement = ClampControl(Input.ClutchEngagement, 0.0, 1.0);
    Clamped.Steering = ClampControl(Input.Steering, -1.0, 1.0);

    if (Clamped.bStartEngine && !State.bEngineRunning)
    {
        State.bEngineRunning = true;
        State.EngineSpeed = Configuration.IdleRpm * Pi / 30.0;
    }

    // One request moves one gear, and the timer must have run out before the next is taken.
    // Without an automatic gearbox or assisted clutch the driver must also hold the clutch below
    // 0.15.
    if (Clamped.GearRequest != 0 && State.ShiftTimer <= 0.0 &&
        (Configuration.Automatic || Configuration.AssistedClutch || Clamped.ClutchEngagement < 0.15))
    {
        const int Candidate = std::clamp(Clamped.GearRequest > 0 ? State.Gear + 1 : State.Gear - 1, -1, 6);
        // True when going into or out of reverse, such as from 0 to -1. That is refused at a speed
        // of 0.8 or more in either direction; State.Speed here is the value from the previous
        // step.
        const bool bCrossesReverse = (Candidate < 0) != (State.Gear < 0);
        if (!(bCrossesReverse && std::abs(State.Speed) >= 0.8))
        {
            State.Gear = Candidate;
            State.ShiftTimer = 0.22;
        }
    }

    FKorvathCourseVector LinearAcceleration;
    FKorvathCourseVector AngularAcceleration;
    if (bHasPreviousVelocities)
    {
        LinearAcceleration = (Chassis.LinearVelocity - PreviousLinearVelocity) * (1.0 / Dt);
        AngularAcceleration = (Chassis.AngularVelocity - PreviousAngularVelocity) * (1.0 / Dt);
    }
    // Shortens the vector to at most 78.48, eight times 9.81, without turning it, so that a jump
    // in chassis velocity cannot put a huge load on the axles. A length of 156.96 is scaled by
    // 0.5. The 1e-9 avoids dividing by zero.
    LinearAcceleration = LinearAcceleration * std::min(1.0, 78.48 / std::max(Length(LinearAcceleration), 1e-9));
    AngularAcceleration = AngularAcceleration * std::min(1.0, 60.0 / std::max(Length(AngularAcceleration), 1e-9));
    // First-order smoothing with a time constant of 0.035 s. A step of 0.01 s closes 1 -
    // exp(-0.286) = 25 % of the gap. The exponential form makes two half steps equal to one whole
    // step for a constant input.
    const double Lambda = 1.0 - std::exp(-Dt * 28.57142857142857);
    FilteredLinearAcceleration =
        FilteredLinearAcceleration + (LinearAcceleration - FilteredLinearAcceleration) * Lambda;
    FilteredAngularAcceleration =
        FilteredAngularAcceleration + (AngularAcceleration - FilteredAngularAcceleration) * Lambda;
    PreviousLinearVelocity = Chassis.LinearVelocity;
    PreviousAngularVelocity = Chassis.AngularVelocity;
    bHasPreviousVelocities = true;

    // A use count other than 1 means that another holder, such as a copy of this model, shares the
    // buffers, and the two would overwrite each other.
    if (!Scratch || Scratch.use_count() != 1)
    {
        Scratch = std::make_shared<FSubstepScratch>();
    }
    // Cleared once per step and not per substep, because every substep appends its own weighted
    // share.
    Scratch->Reactions.clear();
    const FKorvathWheelGroundOffer Offer = Ground != nullptr ? Ground->GetOffer() : FKorvathWheelGroundOffer();

    // At least three substeps: 0.002 s would need two but gets three, while 0.01 s gives 7.14,
    // rounded up to eight of 1.25 ms.
    const int Count = std::max(3, static_cast<int>(std::ceil(Dt * SubstepsPerSecond)));
    // Must be set before the loop, since Substep also scales the body reactions with it. Force,
    // torque and reactions are thus averaged in the same way.
    SubstepWeight = 1.0 / Count;
    FKorvathForceTorque Sum;
    // Solved once and passed on by reference, so all substeps and IntegrateAxles work on the same
    // set of poses.
    FKorvathAxlePoses Poses = SolveAxlePoses(Configuration, State);
    const double TravelledBefore = State.TravelledDistance;
    for (int I = 0; I < Count; ++I)
    {
        FKorvathChassisState Slice = Chassis;
        // Position alone is carried forward inside the step. At 20 m/s with eight substeps in 0.01
        // s, substep 4 starts 0.1 m further on.
        Slice.Position = Chassis.Position + Chassis.LinearVelocity * (I * Dt / Count);
        const FKorvathForceTorque Part = Substep(Dt / Count, Poses, Slice, Clamped, FilteredLinearAcceleration,
                                                 FilteredAngularAcceleration, Ground, Offer);
        Sum.Force = Sum.Force + Part.Force * SubstepWeight;
        Sum.Torque = Sum.Torque + Part.Torque * SubstepWeight;
    }
    ++State.StepCount;

    // A NaN or an infinity in any substep survives the summing and shows up in the length, so one
    // test at the end covers the whole step.
    if (!std::isfinite(Length(Sum.Force)) || !std::isfinite(Length(Sum.Torque)))
    {
        // A fault is not a refused step: it has its own count, and the clock keeps running forward.
        const std::uint64_t Rejected = State.RejectedStepCount;
        const std::uint64_t Faults = State.NumericalFaultCount + 1;
        const double Time = std::isfinite(State.SimulatedTime) ? State.SimulatedTime : 0.0;
        // Replaces State entirely, which is why the counters and the time were saved above and are
        // written back after it.
        Reset();
        State.RejectedStepCount = Rejected;
        State.NumericalFaultCount = Faults;
        State.SimulatedTime = Time;
        // The failed step moved nothing that can be trusted; the path up to it stays.
        State.TravelledDistance = TravelledBefore;
        State.bEngineRunning = false;
        return {};
    }
    return {Sum, Scratch->Reactions};
}

// Computes one slice of H seconds and returns its unweighted force and torque. All wheels are
// placed from the poses at the start of the slice, and the axles move only after the four tyre
// results exist.
FKorvathForceTorque FKorvathVehicleModel::Substep(double H, FKorvathAxlePoses& Poses,
                                                  const FKorvathChassisState& Chassis, const FKorvathDriverInput& Input,
                                                  const FKorvathCourseVector& LinearAcceleration,
                                                  const FKorvathCourseVector& AngularAcceleration,
                                                  IKorvathWheelGround* Ground, const FKorvathWheelGroundOffer& Offer)
{
    const FKorvathVehicleConfiguration& C = Configuration;
    const FKorvathMatrix3& Rot = Chassis.Rotation;
    FKorvathForceTorque Out;
    State.SimulatedTime += H;
    // Signed: the velocity along the chassis forward axis, negative when rolling backwards. The
    // distance below uses the full length instead, so it grows in both directions.
    State.Speed = Dot(Chassis.LinearVelocity, Rot.Rows[0]);
    State.SubstepDistance = H * Length(Chassis.LinearVelocity);
    State.TravelledDistance += State.SubstepDistance;

    // The order matters: the wheel placement reads the steering angle, and the brake assist needs
    // the drive line's wheel torque.
    UpdateSteering(H, C, State, Input);
    const FKorvathDriveLineOutput Drive = UpdateDriveLine(H, C, State, Input);
    UpdateBrakeAssist(H, C, State, Chassis, Input, Drive.TotalWheelTorque, MassProperties.MassKg);
    const FKorvathCourseVector CenterOfMass = Chassis.Position + ToOuter(Rot, State.CenterOfGravity);

    const auto PlaceWheel = [&](int I)
    {
        const int A = I / 2;
        const double Side = I % 2 == 0 ? -1.0 : 1.0;
        const FKorvathAxleLinkage& Pose = Poses.Current[A];
        FKorvathWheelPlacement P;
        P.LocalPosition = Pose.Center + Pose.Axes.Rows[1] * (Side * C.Track / 2.0);
        P.WorldPosition = Chassis.Position + ToOuter(Rot, P.LocalPosition);
        // Only the front wheels steer, each with its own angle, because the inner and outer wheels
        // follow different radii in a turn.
        P.SteerAngle = A == 0 ? AckermannSteerAngle(State.SteeringAngle, C.Wheelbase, C.Track, Side) : 0.0;
        double Cs = 1.0;
        double Sn = 0.0;
        CosineSine(P.SteerAngle, Cs, Sn);
        // Turns the axle's forward and sideways axes by the steering angle, which keeps the
        // heading and the spin axis at right angles. At angle zero they are the axle's own axes.
        P.ForwardAxis = Pose.Axes.Rows[0] * Cs + Pose.Axes.Rows[1] * Sn;
        P.Axis = ToOuter(Rot, Pose.Axes.Rows[1] * Cs - Pose.Axes.Rows[0] * Sn);
        return P;
    };
    // Without a ground there is nobody to rule a wheel out, so it counts as eligible; whether
    // triangles are used then depends on World.
    const auto UsesTriangles = [&](int I) { return Ground == nullptr || !Ground->IsRegionUnsupported(I); };
    const bool bGathers = Ground != nullptr && Offer.bTriangles;
    FKorvathMeshContactCounters* const Counters = Offer.Counters;
    FKorvathWheelPlacement Placements[4];
    for (int I = 0; I < 4; ++I)
    {
        Placements[I] = PlaceWheel(I);
    }
    FSubstepScratch& Store = *Scratch;
    ResetWheelContactResult(Store.Contact);

    FKorvathWheelContactJobContext* Jobs = nullptr; // the parallel contact phase's record, when it has one
    // The work that follows one wheel's contact, wheel by wheel in order. With jobs, the calling thread runs it
    // for every wheel whose job has finished while the later wheels' jobs still run.
    FKorvathTireOutput Tires[4];
    // Must run once per wheel in rising order: it adds to Out.Torque and appends to Reactions, and
    // serial wheels share one contact buffer. It captures locals by reference and therefore must
    // not outlive this substep.
    auto FinishWheel = [&](int I)
    {
        const int A = I / 2;
        const double Side = I % 2 == 0 ? -1.0 : 1.0;
        const FKorvathAxleLinkage& Pose = Poses.Current[A];
        const FKorvathAxleState& Axle = State.Axles[A];
        FKorvathWheelState& W = State.Wheels[I];
        const FKorvathWheelPlacement& P = Placements[I];

        W.LocalPosition = P.LocalPosition;
        W.UpAxis = Pose.Axes.Rows[2];
        W.WorldPosition = P.WorldPosition;

        const FKorvathCourseVector Mount = {A == 0 ? C.Wheelbase / 2.0 : -C.Wheelbase / 2.0, Side * C.Track / 2.0,
                                            -0.16};
        const double MountZ = (Chassis.Position + ToOuter(Rot, Mount)).Z;
        const double MaxCompression = GetAxleSettings(C, A).MaxCompression;
        // The lower of two bounds: the mount height plus full compression and 0.05, or the wheel
        // centre plus 0.025. Only the height-field branch uses it.
        const double HeightLimit = std::min(MountZ + MaxCompression + 0.05, W.WorldPosition.Z + 0.025);

        // The linkage gives motion per unit of heave and of roll; multiplied by the two rates this
        // becomes the axle's spin and, below, the wheel centre's velocity relative to the chassis,
        // both in body axes.
        const FKorvathCourseVector Spin = Pose.SpinPerHeave * Axle.HeaveRate + Pose.SpinPerRoll * Axle.RollRate;
        const FKorvathCourseVector Relative = Pose.CenterPerHeave * Axle.HeaveRate +
                                              Pose.CenterPerRoll * Axle.RollRate +
                                              Cross(Spin, W.LocalPosition - Pose.Center);
        FKorvathWheelKinematics K;
        K.Center = W.WorldPosition;
        // The lever starts at the centre of mass, so Chassis.LinearVelocity has to be the velocity
        // of that point.
        K.CenterVelocity = Chassis.LinearVelocity + Cross(Chassis.AngularVelocity, W.WorldPosition - CenterOfMass) +
                           ToOuter(Rot, Relative);
        K.AxleAngularVelocity = ToOuter(Rot, Spin) + Chassis.AngularVelocity;

        W.SteerAngle = P.SteerAngle;
        W.ForwardAxis = P.ForwardAxis;
        FKorvathCourseVector Axis = P.Axis;
        K.Heading = ToOuter(Rot, W.ForwardAxis);
        K.DriveTorque = Drive.WheelTorques[I];
        K.Handbrake = Input.Handbrake;

        FKorvathWheelContactJobSlot* Slot = Jobs != nullptr ? &Jobs->Slots[static_cast<std::size_t>(I)] : nullptr;
        // With a slot, the eligibility recorded during job setup is used, so it matches the
        // triangles gathered at that time.
        const bool bTriangles =
            (World != nullptr || bGathers) && (Slot != nullptr ? Slot->bEligible : UsesTriangles(I));
        // One buffer serves all wheels solved on this thread, so its content must be used up
        // before the next wheel is handled.
        FKorvathWheelContactResult& Serial = Store.Contact;
        const FKorvathWheelContactResult* Solved = &Serial;
        // The acquire load keeps the reads of Result from moving ahead of the flag. A slot that is
        // not done falls through and is solved here, with the triangles it already holds.
        if (Slot != nullptr && Slot->bDone.load(std::memory_order_acquire))
        {
            Solved = &Slot->Result;
        }
        else if (bTriangles)
        {
            std::span<const FKorvathContactTriangle> Triangles;
            if (Slot != nullptr)
            {
                Triangles = Slot->Triangles;
            }
            else if (bGathers)
            {
                Store.Triangles.clear();
                Ground->GatherContactTriangles(I, W.WorldPosition, Axis, C.Radius, C.TireWidth, Store.Triangles);
                Triangles = Store.Triangles;
            }
            if (World != nullptr)
            {
                // Kept per wheel across substeps and steps, and created on first use.
                std::shared_ptr<FKorvathRegionContactContext>& Region = RegionContexts[I];
                if (!Region)
                {
                    Region = std::make_shared<FKorvathRegionContactContext>();
                }
                SolveWheelContact(*Region, Serial, World, W.WorldPosition, Axis, C.Radius, C.TireWidth, Triangles,
                                  Counters);
            }
            else
            {
                // Without a course, gathered triangles go to the mesh solver over a flat base ground at z = 0.
                std::shared_ptr<FKorvathMeshContactCache>& MeshCache = MeshContactCaches[I];
                if (!MeshCache)
                {
                    MeshCache = std::make_shared<FKorvathMeshContactCache>();
                }
                FKorvathSurfaceSample Base;
                Base.Friction = 0.95;
                Base.RollingResistance = 0.014;
                Base.Normal = {0.0, 0.0, 1.0};
                SolveWheelMeshContact(Serial, W.WorldPosition, Axis, C.Radius, C.TireWidth, Base, Triangles, 0.04,
                                      MeshCache.get(), Counters, nullptr, nullptr);
            }
        }
        else
        {
            // Lives for a single wheel's solve, so no sample is reused after the wheel has moved.
            FKorvathSurfaceSampleCache SampleCache;
            FKorvathGroundSampleContext Sampling;
            Sampling.World = World;
            Sampling.Ground = Offer.bSamples ? Ground : nullptr;
            Sampling.WheelIndex = I;
            Sampling.HeightLimit = &HeightLimit;
            Sampling.Cache = &SampleCache;
            SolveWheelHeightFieldContact(Serial, W.WorldPosition, Axis, C.Radius, C.TireWidth, Sampling);
        }
        const FKorvathWheelContactResult& Contact = *Solved;

        // Must come before the reactions below, which read the load and the slip forces it has
        // just written to the wheel's state.
        Tires[I] = StepWheel(H, C, State, I, Contact, K, World != nullptr);
        Out.Torque = Out.Torque + Tires[I].ReactionTorque;

        // Only a ground can give a patch a source; the course and the test area give none.
        if (Contact.Depth > 0.0 && Ground != nullptr)
        {
            // Converts a patch's force to newtons and flips it, since the body is pushed opposite
            // to the tyre. With a load of 4000 N and a gradient length of 0.5 the scale is -8000,
            // so a patch force of 0.25 pushes with 2000 N.
            const double Scale = -W.Load / std::max(Contact.DepthGradientLength, 1e-9);
            const FKorvathCourseVector Planar =
                Tires[I].Longitudinal * W.LongitudinalForce + Tires[I].Lateral * W.LateralForce;
            for (const FKorvathSurfacePatch& Patch : Contact.Patches)
            {
                if (!Patch.Sample.Source)
                {
                    continue;
                }
                // The slip force acts at the contact point but is handed over at the patch
                // centroid. The cross product with this lever adds the moment that the shift would
                // otherwise lose.
                const FKorvathCourseVector Lever = Contact.ContactPoint - Patch.Centroid;
                Store.Reactions.push_back(
                    {Patch.Sample.Source, (Patch.Force * Scale - Planar * Patch.Share) * SubstepWeight, Patch.Centroid,
                     (Patch.Moment * Scale - Cross(Lever, Planar) * Patch.Share) * SubstepWeight});
            }
        }
    };

    // Parallel contact phase: all four wheels as jobs, or none; a context that was built but not run still
    // carries each wheel's eligibility and gathered triangles to the serial dispatch below.
    if (Ground != nullptr && Offer.bWheelJobs && World != nullptr && PrepareWheelContactJobs())
    {
        Jobs = &Store.Jobs;
        Jobs->World = World;
        Jobs->Radius = C.Radius;
        Jobs->TireWidth = C.TireWidth;
        Jobs->bCollectStats = Counters != nullptr;
        Jobs->bResultsReady = false;
        Jobs->FollowedUp = 0;
        bool bRunnable = true;
        for (int I = 0; I < 4; ++I)
        {
            FKorvathWheelContactJobSlot& Slot = Jobs->Slots[static_cast<std::size_t>(I)];
            const FKorvathWheelPlacement& P = Placements[I];
            Slot.Centre = P.WorldPosition;
            Slot.Axis = P.Axis;
            // Relaxed order is enough here, as no job of this substep has been started yet.
            Slot.bStarted.store(false, std::memory_order_relaxed);
            Slot.bDone.store(false, std::memory_order_relaxed);
            Slot.Triangles.clear();
            Slot.RegionContext = nullptr;
            Slot.Stats = FKorvathMeshContactCounters();
            Slot.ExceptionFlags = 0;
            Slot.JobMxcsr = 0;
            Slot.bEligible = UsesTriangles(I);
            if (Slot.bEligible && bGathers)
            {
                // Gathered on the calling thread before any job runs; the triangles stay in the
                // slot for a serial solve as well.
                Ground->GatherContactTriangles(I, Slot.Centre, Slot.Axis, C.Radius, C.TireWidth, Slot.Triangles);
            }
            // One ineligible wheel sends all four to the serial path, but the loop goes on because
            // FinishWheel still needs every slot filled.
            bRunnable = bRunnable && Slot.bEligible;
        }
        for (int J = 0; J < 4 && bRunnable; ++J)
        {
            std::shared_ptr<FKorvathRegionContactContext>& Region = RegionContexts[J];
            if (!Region)
            {
                Region = std::make_shared<FKorvathRegionContactContext>();
            }
            Jobs->Slots[static_cast<std::size_t>(J)].RegionContext = Region.get();
            // Jobs write to their contexts at the same time, so each context must belong to this
            // model alone and, by the loop below, to one wheel alone.
            bRunnable = Region.use_count() == 1;
            for (int K = 0; K < J && bRunnable; ++K)
            {
                bRunnable = RegionContexts[K].get() != Region.get();
            }
        }
        if (bRunnable)
        {
            // A lambda without captures fits a plain function pointer; the owner pointer carries
            // FinishWheel, whose type is restored by the cast.
            Jobs->FollowUp = [](void* Owner, std::int32_t Wheel)
            { (*static_cast<decltype(FinishWheel)*>(Owner))(Wheel); };
            Jobs->FollowUpOwner = &FinishWheel;
            Jobs->FollowedUp = 0;
            RunWheelContactJobs(
                *Jobs, [Ground](FKorvathWheelJobFunction Job, void* Record) { Ground->RunWheelJobs(Job, Record); },
                Counters);
            // FinishWheel ends with this substep while the job record lives on, so the pointers to
            // it are cleared.
            Jobs->FollowUp = nullptr;
            Jobs->FollowUpOwner = nullptr;
        }
    }
    // Continues after the wheels already followed up during the jobs: a count of 2 leaves wheels 2
    // and 3. If no jobs ran, it starts at 0.
    for (int I = Jobs != nullptr ? Jobs->FollowedUp : 0; I < 4; ++I)
    {
        FinishWheel(I);
    }

    IntegrateAxles(H, C, State, Poses, Chassis, Tires, CenterOfMass, LinearAcceleration, AngularAcceleration, Out);

    const FKorvathCourseVector V = Chassis.LinearVelocity;
    // Air drag grows with the square of the speed and points against it. Multiplying V by its own
    // length needs no division at rest; with a drag area of 1 and 20 m/s it is 245 N.
    Out.Force = Out.Force - V * (0.6125 * C.DragArea * Length(V));
    // The chassis takes the reaction to the engine's change of speed, about its forward axis. An
    // inertia of 0.2 gaining 1 rad/s in 0.00125 s gives -160 N m.
    Out.Torque = Out.Torque + Rot.Rows[0] * (-(Drive.EngineSpeedAfter - Drive.EngineSpeedBefore) * C.EngineInertia / H);
    // Damps chassis rotation in proportion to its rate: 0.5 rad/s is opposed by 9 N m.
    Out.Torque = Out.Torque - Chassis.AngularVelocity * 18.0;
    return Out;
}
