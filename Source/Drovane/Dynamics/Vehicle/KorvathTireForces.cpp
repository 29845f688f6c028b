/*
 * Advances one wheel by a substep, from contact geometry to the force, moment and reaction torque
 * it hands back. The squeezed tyre, shared with soft soil where there is any, gives the load;
 * load, temperature, pressure and wear give the grip; the slip law and the brake torque then feed
 * the wheel-speed solve, whose result sets the tyre force. Wheel state carries speed, forces,
 * temperature and wear to the next substep, so the order of reads and writes matters. Costly
 * library calls are remembered per thread and wheel without changing their results.
 */
#include "Drovane/Dynamics/Vehicle/KorvathTireForces.h"

#include "Drovane/Course/KorvathSurfaceKind.h"
#include "Drovane/Dynamics/Vehicle/KorvathBrakeControl.h"
#include "Drovane/Dynamics/Vehicle/KorvathWheelSpeedSearch.h"
#include "Drovane/Dynamics/WheelContact/KorvathFloatingPointEnvironment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
using namespace KorvathMath;

// The rounding-mode, flush-to-zero and denormals-are-zero bits of the SSE control/status register: with the
// argument bits they fix a library call's result bits.
constexpr std::uint32_t SseResultControls = 0xE040;

// The latest argument and result of one library call that a wheel often makes again with the same argument from
// substep to substep.
struct FRememberedCall
{
    bool bValid = false;
    std::uint64_t Argument = 0;
    std::uint32_t Control = 0;
    double Result = 0.0;
};

// The key is the argument's bit pattern, so a hit returns exactly what a fresh call would. The
// slot does not record which function filled it, so each slot must serve a single Compute.
template <typename FCompute>
double Recall(FRememberedCall& Slot, double Argument, std::uint32_t Control, FCompute&& Compute)
{
    const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Argument);
    if (!(Slot.bValid && Slot.Argument == Bits && Slot.Control == Control))
    {
        Slot.Result = Compute(Argument);
        Slot.Argument = Bits;
        Slot.Control = Control;
        Slot.bValid = true;
    }
    return Slot.Result;
}

// A tyre's temperature and pressure factors, which stay put while its temperature does (a wheel at rest or off
// the ground), keyed on the exact temperature, pressure ratio and controls.
struct FTyreFactors
{
    bool bValid = false;
    std::uint64_t Temperature = 0;
    std::uint64_t PressureRatio = 0;
    std::uint32_t Control = 0;
    double TemperatureGrip = 0.0;      // exp(-((T - 40) / 140)^2)
    double LongitudinalPressure = 0.0; // Pr^0.15
    double LateralPressure = 0.0;      // Pr^0.35
    double RollingPressure = 0.0;      // Pr^-0.35
};

// Per thread and wheel: the tyre factors and the relaxation decay, which stays put while the slide is slow.
struct FRememberedTyreCalls
{
    FTyreFactors Factors;
    FRememberedCall Relaxation;
};
// Being thread-local, the slots need no lock. Vehicles stepped on the same thread share them,
// which costs repeated calls but not correctness, because the full key is compared.
thread_local FRememberedTyreCalls RememberedTyreCalls[4];

// The reference points into Slot, so its values change when the same slot is next filled with
// another key.
const FTyreFactors& RecallTyreFactors(FTyreFactors& Slot, double Temperature, double Pr, std::uint32_t Control)
{
    const std::uint64_t TemperatureBits = std::bit_cast<std::uint64_t>(Temperature);
    const std::uint64_t PrBits = std::bit_cast<std::uint64_t>(Pr);
    if (!(Slot.bValid && Slot.Temperature == TemperatureBits && Slot.PressureRatio == PrBits &&
          Slot.Control == Control))
    {
        // Grip peaks at 40 degrees and falls off on both sides: at 110 the factor is exp(-0.25),
        // about 0.78.
        Slot.TemperatureGrip = std::exp(-std::pow((Temperature - 40.0) / 140.0, 2.0));
        Slot.LongitudinalPressure = std::pow(Pr, 0.15);
        Slot.LateralPressure = std::pow(Pr, 0.35);
        Slot.RollingPressure = std::pow(Pr, -0.35);
        Slot.Temperature = TemperatureBits;
        Slot.PressureRatio = PrBits;
        Slot.Control = Control;
        Slot.bValid = true;
    }
    return Slot;
}

// Splits one force magnitude along the direction of the combined slip, so braking or driving
// leaves less for cornering. The active flag also guards the division by a zero slip length.
void SlipForce(const FKorvathSlipLaw& Law, double Q, double& Fx, double& Fy)
{
    const double Sy = LateralSlipTerm(Law);
    const FKorvathSlipSaturation S = SaturateSlip(Law, Sy * Sy, Q);
    Fx = S.bActive ? S.Sx * S.Magnitude / S.Length : 0.0;
    Fy = S.bActive ? Sy * S.Magnitude / S.Length : 0.0;
}
} // namespace

FKorvathTireOutput StepWheel(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& State,
                             int WheelIndex, const FKorvathWheelContactResult& Contact,
                             const FKorvathWheelKinematics& K, bool bCourseGround)
{
    FKorvathWheelState& W = State.Wheels[WheelIndex];
    const double R = C.Radius;
    const double D = Contact.Depth;
    const double S = Contact.DepthGradientLength;
    const FKorvathCourseVector N = Contact.ContactNormal;

    // Gas law at constant volume, worked in absolute pressure and turned back to gauge: 2.2 bar
    // set at 20 degrees ambient becomes about 2.64 bar at a tyre temperature of 60.
    W.Pressure = (W.TireTemperature + 273.15) * (C.PressureBar[static_cast<std::size_t>(WheelIndex)] + 1.01325) /
                     (C.AmbientC + 273.15) -
                 1.01325;
    // The lower clamp keeps the ratio positive, which the negative power in the rolling factor
    // needs.
    const double Pr = Clamp(W.Pressure / 2.2, 0.3, 2.0);
    const double Stiffness = (0.35 + 0.65 * Pr) * C.TireStiffness;

    W.TireDeflection = D;
    W.SoilSink = 0.0;
    const std::int32_t Kind = Contact.Surface.SurfaceKind;
    if (bCourseGround && (Kind == 4 || Kind == 5) && D > 0.0)
    {
        // The tyre sinks until the soil pushes back as hard as the squeezed tyre.
        double Lower = 0.0;
        // Bisection bracket for the sink: no deeper than the overlap itself or the limit of the
        // surface kind. Twenty halvings narrow 0.24 m to under a micrometre.
        double Upper = std::min(D, Kind == 4 ? 0.17 : 0.24);
        for (int Iteration = 0; Iteration < 20; ++Iteration)
        {
            const double Z = (Lower + Upper) / 2.0;
            const double Soil = ComputeGroundContactForce(Z, R, C.TireWidth, Kind, D - Z);
            if (Soil > Stiffness * (D - Z))
            {
                Upper = Z;
            }
            else
            {
                Lower = Z;
            }
        }
        W.SoilSink = (Lower + Upper) / 2.0;
        W.TireDeflection = std::max(0.0, D - W.SoilSink);
    }
    const double DeflectionShare = D > 0.0 ? W.TireDeflection / D : 0.0;
    // Energy goes with the square of the deflection, so a tyre left with half the depth after
    // sinking stores a quarter.
    W.DeflectionEnergy = DeflectionShare * DeflectionShare * 0.5 * Stiffness * Contact.DepthSquared;

    // Closing rate by the chain rule: the depth gradients take the wheel's own motion, and the
    // patches add the motion of the surfaces touched.
    double Rate =
        Dot(Contact.DepthGradient, K.CenterVelocity) + Dot(Contact.DepthRotationGradient, K.AxleAngularVelocity);
    for (const FKorvathSurfacePatch& Patch : Contact.Patches)
    {
        Rate += Dot(Patch.Sample.Velocity, Patch.Force) + Dot(Patch.Sample.AngularVelocity, Patch.Moment);
    }
    // The floor at zero stops damping from pulling a rebounding wheel towards the ground.
    W.Load = W.TireDeflection > 0.0 ? std::max(0.0, S * (C.TireDamping * Rate + Stiffness * W.TireDeflection)) : 0.0;

    const double ForceScale = W.Load / std::max(S, 1e-9);
    double BodyForce = 0.0;
    double BodyWeight = 0.0;
    FKorvathCourseVector BodyPoint;
    for (const FKorvathSurfacePatch& Patch : Contact.Patches)
    {
        if (Patch.Sample.Source)
        {
            BodyForce += ForceScale * Patch.Force.Z;
            BodyWeight += Patch.Weight;
            BodyPoint = BodyPoint + Patch.Centroid * Patch.Weight;
        }
    }
    W.BodyContactForce = std::max(0.0, BodyForce);
    // Weighted mean of the patches that have a source; the wheel centre stands in when there are
    // none, which avoids dividing by zero.
    W.BodyContactPoint = BodyWeight > 0.0 ? BodyPoint * (1.0 / BodyWeight) : K.Center;

    W.SurfaceKind = Contact.Surface.SurfaceKind;
    W.bInContact = W.Load > 1.0;
    W.ContactNormal = N;
    W.ContactPoint = Contact.ContactPoint - FKorvathCourseVector{0.0, 0.0, W.SoilSink};
    W.ActiveZones = Contact.ActiveZones;
    W.bHasSource = Contact.HasSource;
    // At least 70 percent of the radius remains, so the slip law gets a positive radius even under
    // a very deep overlap.
    W.RollingRadius = R - std::min(0.3 * R, W.TireDeflection);
    W.FootprintArea = W.Load / std::max(W.Pressure * 100000.0, 10000.0);
    if (W.SoilSink > 0.0)
    {
        const double Chord = std::min(R, W.SoilSink + W.TireDeflection);
        // A sunken wheel rests on the chord it cuts at that depth: radius 0.35 m and depth 0.1 m
        // give a length of about 0.49 m, times the width.
        W.FootprintArea = 2.0 * C.TireWidth * std::sqrt(std::max(0.0, 2.0 * R * Chord - Chord * Chord));
    }

    const FKorvathCourseVector L = Normalized(K.Heading - N * Dot(N, K.Heading));
    const FKorvathCourseVector T = Normalized(Cross(N, L));
    const FKorvathCourseVector SurfaceVelocity =
        Contact.Surface.Velocity + Cross(Contact.Surface.AngularVelocity, K.Center - W.ContactPoint);
    const FKorvathCourseVector Slide = K.CenterVelocity - SurfaceVelocity;
    const double Vx = Dot(Slide, L);
    const double Vy = Dot(Slide, T);
    // The 0.5 m/s floor keeps the angle steady near standstill, and the absolute value lets its
    // sign follow Vy in reverse too.
    W.SlipAngle = std::atan2(Vy, std::max(std::abs(Vx), 0.5));

    FRememberedTyreCalls& Calls = RememberedTyreCalls[WheelIndex & 3];
    const std::uint32_t Control = ReadSseControlStatus() & SseResultControls;
    const FTyreFactors& Factors = RecallTyreFactors(Calls.Factors, W.TireTemperature, Pr, Control);
    // The load term is 1 at 5000 N and drops to about 0.95 at 10000 N, so doubling the load less
    // than doubles the grip. Full wear costs a quarter.
    const double Mu = std::pow(std::max(W.Load, 1.0) * 0.0002, -0.08) * Contact.Surface.Friction *
                      Factors.TemperatureGrip * (1.0 - 0.25 * W.TireWear) * Contact.CamberFactor;
    const double Cx = Factors.LongitudinalPressure * C.LongitudinalStiffness;
    const double Cy = Factors.LateralPressure * C.LateralStiffness;
    // Share of the gap to the new slip force closed in this step: at 10 m/s, H = 0.005 and a
    // length of 0.5 m it is about 0.095. The 2 m/s floor lets the force develop even at rest.
    const double Lambda = 1.0 - Recall(Calls.Relaxation, -std::max(std::abs(Vx), 2.0) * H / C.RelaxationLength, Control,
                                       [](double X) { return std::exp(X); });

    // Must run before the brake torque is read for the solve below.
    UpdateWheelBrake(H, C, State, WheelIndex, Vx, K.Handbrake);

    const double Radius = W.RollingRadius;
    const double Troll =
        Factors.RollingPressure * (W.SoilSink * 0.25 / R + Contact.Surface.RollingResistance) * W.Load * Radius;

    const FKorvathSlipLaw Law = {Radius, Vx, std::tan(W.SlipAngle), Cx, Cy, std::max(0.0, Mu * W.Load)};
    const double Omega = W.AngularSpeed;
    const double Td = K.DriveTorque;
    const double Tb = W.BrakeTorque;
    const double Fx0 = W.LongitudinalForce;
    const double Fy0 = W.LateralForce;
    // Largest speed change that the tyre, rolling, brake and drive torques could cause together in
    // this step, with a small margin that keeps the width above zero.
    const double HalfWidth = (Mu * W.Load * Radius + Troll + Tb + std::abs(Td)) * H / C.WheelInertia + 0.01;
    const double Sy = LateralSlipTerm(Law);
    FKorvathWheelSpeedSearch Search;
    Search.Law = Law;
    Search.Sy2 = Sy * Sy;
    Search.Omega = Omega;
    Search.DriveTorque = Td;
    Search.Fx0 = Fx0;
    Search.Lambda = Lambda;
    Search.HoldTorque = Tb + Troll;
    Search.Step = H;
    Search.Inertia = C.WheelInertia;
    Search.HalfWidth = HalfWidth;
    const double NewOmega = SolveWheelSpeed(Search);
    W.AngularSpeed = NewOmega;

    double Fx = 0.0;
    double Fy = 0.0;
    SlipForce(Law, NewOmega, Fx, Fy);
    Fx = Fx0 + (Fx - Fx0) * Lambda;
    Fy = Fy0 + (Fy - Fy0) * Lambda;
    // The remembered part of the force can exceed the present grip when the load drops suddenly.
    // Scaling both components keeps the direction, and at zero load it removes the force entirely.
    const double Planar = std::sqrt(Fx * Fx + Fy * Fy);
    const double Cap = Mu * W.Load;
    if (Planar > Cap)
    {
        const double Scale = Planar > 0.0 ? std::max(Cap, 0.0) / Planar : 0.0;
        Fx *= Scale;
        Fy *= Scale;
    }
    W.LongitudinalForce = Fx;
    W.LateralForce = Fy;
    W.DriveTorque = Td;
    W.BrakeTorque = Tb;
    W.SlipRatio = (Radius * NewOmega - Vx) / std::max({std::abs(Vx), std::abs(Radius * NewOmega), 0.75});
    W.RotationAngle = std::remainder(W.RotationAngle + H * NewOmega, 2.0 * Pi);

    FKorvathTireOutput Out;
    Out.Force = L * Fx + T * Fy + N * W.Load;
    Out.Point = W.ContactPoint;
    Out.Moment = Contact.ContactMoment * W.Load;
    // Reaction to the wheel's spin-up: going from 50 to 50.5 rad/s in 0.005 s with an inertia of
    // 1.5 gives -150 N m about the lateral axis. It needs the old speed in Omega, since the state
    // already holds the new one.
    Out.ReactionTorque = T * (-(NewOmega - Omega) * C.WheelInertia / H);
    Out.Longitudinal = L;
    Out.Lateral = T;

    UpdateBrakeTemperature(H, C, W, NewOmega, Vx);

    const double Power = std::abs((Radius * NewOmega - Vx) * Fx) + std::abs(Fy * Vy) + std::abs(NewOmega) * Troll;
    // Of the friction power 65 percent heats the tyre, and cooling grows with the excess over
    // ambient: 10 kW at 50 degrees above gives (6500 - 2250) / 18000, about 0.24 degrees per
    // second.
    W.TireTemperature = Clamp(
        W.TireTemperature + H * (0.65 * Power - 45.0 * (W.TireTemperature - C.AmbientC)) / 18000.0, C.AmbientC, 180.0);
    W.TireWear = Clamp(W.TireWear + H * Power * 5e-10, 0.0, 1.0);
    return Out;
}
