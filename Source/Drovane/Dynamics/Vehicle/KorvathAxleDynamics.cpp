/*
 * Moves two axles in heave and roll relative to the chassis by one step and adds their load on the
 * chassis to a force and torque. The poses solved at the start feed the integration, which reads
 * the current pose as geometry and Jacobian, sums tyre, spring and stop loads about the axle
 * centre, and solves a two-by-two system for the accelerations. Travel limits are then applied to
 * the state before the linkage is solved again, so pose and state agree when the next step begins.
 * Wheel arrays are indexed by twice the axle plus the side, with side 0 at negative Y.
 */
#include "Drovane/Dynamics/Vehicle/KorvathAxleDynamics.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace KorvathMath;

constexpr double Gravity = 9.81;                  // m/s2
constexpr double BumpStopRate = 8571428.57142857; // N/m2
constexpr double DroopStopRate = 180000.0;        // N/m

// Velocity of the axle centre in body coordinates. The pose's partial derivatives act as Jacobian
// columns, so the result is linear in the two rates and holds at that pose alone.
FKorvathCourseVector CenterRate(const FKorvathAxleLinkage& P, double HeaveRate, double RollRate)
{
    return P.CenterPerHeave * HeaveRate + P.CenterPerRoll * RollRate;
}

FKorvathCourseVector SpinRate(const FKorvathAxleLinkage& P, double HeaveRate, double RollRate)
{
    return P.SpinPerHeave * HeaveRate + P.SpinPerRoll * RollRate;
}

// Inertia of the axle about its own axes, applied to a world vector. Axes are world unit vectors.
FKorvathCourseVector ApplyInertia(const FKorvathCourseVector (&Axes)[3], const FKorvathCourseVector& Principal,
                                  const FKorvathCourseVector& V)
{
    // Projects V on each axis, scales by that axis's principal inertia and recombines, which saves
    // building a world inertia matrix. This is right only while the axes stay orthonormal.
    return Axes[0] * (Principal.X * Dot(Axes[0], V)) + Axes[1] * (Principal.Y * Dot(Axes[1], V)) +
           Axes[2] * (Principal.Z * Dot(Axes[2], V));
}
} // namespace

// Rest is the pose at zero heave and roll, from which spring compression is measured; Current has
// to match State before IntegrateAxles runs.
FKorvathAxlePoses SolveAxlePoses(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State)
{
    FKorvathAxlePoses Poses;
    for (int A = 0; A < 2; ++A)
    {
        Poses.Rest[A] = SolveAxleLinkage(Configuration, A, 0.0, 0.0);
        Poses.Current[A] = SolveAxleLinkage(Configuration, A, State.Axles[A].Heave, State.Axles[A].Roll);
    }
    return Poses;
}

// Poses.Current must belong to the heave and roll in State on entry, and does again on return.
// Output is added to and not cleared, and its torque is taken about CenterOfMass.
void IntegrateAxles(double H, const FKorvathVehicleConfiguration& C, FKorvathVehicleState& State,
                    FKorvathAxlePoses& Poses, const FKorvathChassisState& Chassis, const FKorvathTireOutput (&Tires)[4],
                    const FKorvathCourseVector& CenterOfMass, const FKorvathCourseVector& LinearAcceleration,
                    const FKorvathCourseVector& AngularAcceleration, FKorvathForceTorque& Output)
{
    const FKorvathMatrix3& Rot = Chassis.Rotation;
    const FKorvathCourseVector Omega = Chassis.AngularVelocity;
    const FKorvathCourseVector BodyUp = Rot.Rows[2];
    const double T = C.Track;

    // Both axles' rate poses at once: neither axle's integration changes what the other's depend on.
    FKorvathLinkageRequest RateRequests[4];
    for (int A = 0; A < 2; ++A)
    {
        const FKorvathAxleState& Axle = State.Axles[A];
        const double Qh = Axle.Heave;
        const double Qr = Axle.Roll;
        const double Vh = Axle.HeaveRate;
        const double Vr = Axle.RollRate;
        // Poses half a millisecond ahead of and behind the present motion. At a heave rate of 0.4
        // m/s they lie 0.0002 m to either side. Axle 1 uses slots 2 and 3.
        RateRequests[2 * A] = {A, Qh + 0.0005 * Vh, Qr + 0.0005 * Vr};
        RateRequests[2 * A + 1] = {A, Qh - 0.0005 * Vh, Qr - 0.0005 * Vr};
    }
    FKorvathAxleLinkage RatePoses[4];
    SolveAxleLinkages(C, RateRequests, RatePoses);

    double SinRolls[2] = {};
    double CosRolls[2] = {};
    for (int A = 0; A < 2; ++A)
    {
        FKorvathAxleState& Axle = State.Axles[A];
        const FKorvathAxleSettings S = GetAxleSettings(C, A);
        const double Mass = Axle.AxleMass;
        const FKorvathCourseVector Principal = {Axle.RollInertia, 0.056842105263157895 * Mass, Axle.RollInertia};
        const double Qh = Axle.Heave;
        const double Qr = Axle.Roll;
        const double Vh = Axle.HeaveRate;
        const double Vr = Axle.RollRate;

        const FKorvathAxleLinkage& P0 = Poses.Current[A]; // replaced only once P0 is no longer needed
        const FKorvathAxleLinkage& Plus = RatePoses[2 * A];
        const FKorvathAxleLinkage& Minus = RatePoses[2 * A + 1];
        const FKorvathAxleLinkage& Rest = Poses.Rest[A];
        // Central difference over 0.001 s, hence the factor 1000. With the rates held fixed it
        // gives the acceleration that comes from the Jacobian changing along the path.
        const FKorvathCourseVector CenterRateTerm = (CenterRate(Plus, Vh, Vr) - CenterRate(Minus, Vh, Vr)) * 1000.0;
        const FKorvathCourseVector SpinRateTerm = (SpinRate(Plus, Vh, Vr) - SpinRate(Minus, Vh, Vr)) * 1000.0;

        // World kinematics.
        const FKorvathCourseVector Center = Chassis.Position + ToOuter(Rot, P0.Center);
        const FKorvathCourseVector Lever = Center - CenterOfMass;
        const FKorvathCourseVector VRel = ToOuter(Rot, CenterRate(P0, Vh, Vr));
        const FKorvathCourseVector WRel = ToOuter(Rot, SpinRate(P0, Vh, Vr));
        const FKorvathCourseVector WAxle = Omega + WRel;
        // Acceleration the axle centre would have with zero heave and roll acceleration: the
        // chassis's linear and angular parts, the centripetal and Coriolis terms, and the
        // Jacobian's change. The unknown accelerations are added after the solve.
        const FKorvathCourseVector A0 = LinearAcceleration + Cross(AngularAcceleration, Lever) +
                                        Cross(Omega, Cross(Omega, Lever)) + Cross(Omega, VRel) * 2.0 +
                                        ToOuter(Rot, CenterRateTerm);
        const FKorvathCourseVector Alpha0 = AngularAcceleration + Cross(Omega, WRel) + ToOuter(Rot, SpinRateTerm);
        const FKorvathCourseVector WorldAxes[3] = {ToOuter(Rot, P0.Axes.Rows[0]), ToOuter(Rot, P0.Axes.Rows[1]),
                                                   ToOuter(Rot, P0.Axes.Rows[2])};
        // World-space Jacobian columns, heave first and then roll; the index order matches M and Q
        // below.
        const FKorvathCourseVector Jc[2] = {ToOuter(Rot, P0.CenterPerHeave), ToOuter(Rot, P0.CenterPerRoll)};
        const FKorvathCourseVector Jw[2] = {ToOuter(Rot, P0.SpinPerHeave), ToOuter(Rot, P0.SpinPerRoll)};

        const FKorvathCourseVector Weight = {0.0, 0.0, -Gravity * Mass};
        FKorvathCourseVector ExternalForce = Weight;
        FKorvathCourseVector ExternalMoment;
        for (int Side = 0; Side < 2; ++Side)
        {
            const FKorvathTireOutput& Tire = Tires[2 * A + Side];
            ExternalForce = ExternalForce + Tire.Force;
            // Moments are gathered about the axle centre, so a tyre force contributes through its
            // arm from there as well as through its own moment.
            ExternalMoment = ExternalMoment + Cross(Tire.Point - Center, Tire.Force) + Tire.Moment;
        }

        const double BarTarget = S.bBarConnected ? 1.0 : 0.0;
        // Engagement moves towards its target by at most H / 0.35, so a full change takes 0.35 s
        // and the bar force has no jump when the bar is connected or released. A step of 0.001 s
        // moves it by about 0.0029.
        Axle.BarEngagement += Clamp(BarTarget - Axle.BarEngagement, -H / 0.35, H / 0.35);

        // Springs and dampers between the body seats and the axle seats (body coordinates).
        const double SeatX = A == 0 ? C.Wheelbase / 2.0 : -C.Wheelbase / 2.0;
        const FKorvathCourseVector BodySpin = SpinRate(P0, Vh, Vr);
        const FKorvathCourseVector BodyCenterRate = CenterRate(P0, Vh, Vr);
        const double SinQr = std::sin(Qr);
        double Compression[2];
        double CompressionRate[2];
        FKorvathCourseVector SeatDirection[2];
        FKorvathCourseVector LowerSeat[2];
        for (int Side = 0; Side < 2; ++Side)
        {
            // Side 0 is -1 and side 1 is +1 along the axle. Spring seats sit at a third of the
            // track from the centre and wheel ends at half: 0.5 m and 0.75 m for a track of 1.5 m.
            const double Sj = Side == 0 ? -1.0 : 1.0;
            const FKorvathCourseVector Upper = {SeatX, Sj * T / 3.0, -0.08};
            const FKorvathCourseVector Lower = P0.Center + P0.Axes.Rows[1] * (Sj * T / 3.0) + P0.Axes.Rows[2] * 0.07;
            const FKorvathCourseVector RestLower =
                Rest.Center + Rest.Axes.Rows[1] * (Sj * T / 3.0) + Rest.Axes.Rows[2] * 0.07;
            const FKorvathCourseVector Direction = Normalized(Upper - Lower);
            // Rest length minus present length, so positive means shortened and the spring term is
            // zero in the rest pose.
            Compression[Side] = Length(Upper - RestLower) - Length(Upper - Lower);
            const FKorvathCourseVector SeatVelocity = BodyCenterRate + Cross(BodySpin, Lower - P0.Center);
            // The upper seat is fixed in the body, so the lower seat's speed towards it is the
            // rate of shortening, with the same sign as Compression.
            CompressionRate[Side] = Dot(SeatVelocity, Direction);
            SeatDirection[Side] = Direction;
            LowerSeat[Side] = Lower;
        }
        // Needs both sides' compression, which is why the forces wait for a second loop. The force
        // is positive when side 1 is the more compressed; Sj then adds it there and takes it from
        // side 0, which opposes the roll.
        Axle.BarForce = S.AntiRollRate * Axle.BarEngagement * (Compression[1] - Compression[0]);
        for (int Side = 0; Side < 2; ++Side)
        {
            const double Sj = Side == 0 ? -1.0 : 1.0;
            const double Xr = CompressionRate[Side];
            // The damper has its full slope up to 0.45 m/s and a quarter of it beyond. At 0.85 m/s
            // the effective speed is 0.45 + 0.25 * 0.4 = 0.55 m/s.
            const double V = Clamp(Xr, -0.45, 0.45);
            const double Damping = Xr >= 0.0 ? S.CompressionDamping : S.ReboundDamping;
            const double F = S.SpringRate * Compression[Side] + Damping * (V + 0.25 * (Xr - V)) + Sj * Axle.BarForce;
            State.Wheels[2 * A + Side].SpringForce = F;
            // The direction points from the axle seat to the body seat, so the minus sign makes a
            // positive F push the axle away from the body.
            const FKorvathCourseVector Force = ToOuter(Rot, SeatDirection[Side]) * -F;
            const FKorvathCourseVector Point = Chassis.Position + ToOuter(Rot, LowerSeat[Side]);
            ExternalForce = ExternalForce + Force;
            ExternalMoment = ExternalMoment + Cross(Point - Center, Force);

            const double End = Qh + Sj * T / 2.0 * SinQr;
            // The bump stop starts 0.035 m before the compression limit and grows with the square
            // of the depth, reaching about 10500 N at the limit. It is negative because it pushes
            // the axle down.
            const double Bump = -BumpStopRate * std::pow(std::max(0.0, End - (S.MaxCompression - 0.035)), 2.0);
            // The droop stop starts 0.025 m before the droop limit and is linear, reaching 4500 N
            // at the limit, upwards.
            const double Droop = DroopStopRate * std::max(0.0, -(End + S.MaxDroop - 0.025));
            const FKorvathCourseVector StopForce = BodyUp * (Bump + Droop);
            const FKorvathCourseVector EndPoint = Center + WorldAxes[1] * (Sj * T / 2.0);
            ExternalForce = ExternalForce + StopForce;
            ExternalMoment = ExternalMoment + Cross(EndPoint - Center, StopForce);
        }

        // Generalised mass and force in (heave, roll).
        const FKorvathCourseVector InertialForce = ExternalForce - A0 * Mass;
        const FKorvathCourseVector Gyroscopic = Cross(WAxle, ApplyInertia(WorldAxes, Principal, WAxle));
        const FKorvathCourseVector InertialMoment =
            ExternalMoment - ApplyInertia(WorldAxes, Principal, Alpha0) - Gyroscopic;
        const FKorvathCourseVector InertiaJw[2] = {ApplyInertia(WorldAxes, Principal, Jw[0]),
                                                   ApplyInertia(WorldAxes, Principal, Jw[1])};
        double M[2][2];
        double Q[2];
        for (int I = 0; I < 2; ++I)
        {
            for (int J = 0; J < 2; ++J)
            {
                // Translational plus rotational inertia seen by each pair of coordinates.
                // Projecting the loads on the same columns below turns them into a heave force and
                // a roll moment.
                M[I][J] = Mass * Dot(Jc[I], Jc[J]) + Dot(Jw[I], InertiaJw[J]);
            }
            Q[I] = Dot(Jc[I], InertialForce) + Dot(Jw[I], InertialMoment);
        }
        // The floor of 1.0 keeps the divisions below finite when the matrix is nearly singular;
        // the accelerations then come out smaller than the exact solution. Above it this is
        // Cramer's rule.
        const double Det = std::max(M[0][0] * M[1][1] - M[0][1] * M[1][0], 1.0);
        const double Ah = (M[1][1] * Q[0] - M[0][1] * Q[1]) / Det;
        const double Ar = (M[0][0] * Q[1] - M[1][0] * Q[0]) / Det;

        // Rates are advanced first and the positions use the new rates (semi-implicit Euler).
        // Swapping the order would give explicit Euler, which tends to add energy to stiff
        // springs.
        Axle.HeaveRate += H * Ah;
        Axle.RollRate += H * Ar;
        Axle.Heave += H * Axle.HeaveRate;
        Axle.Roll += H * Axle.RollRate;

        // Travel limits at the wheel ends.
        double Ends[2];
        double EndRates[2];
        bool bLimited = false;
        double SinRoll = std::sin(Axle.Roll);
        double CosRoll = std::cos(Axle.Roll);
        for (int Side = 0; Side < 2; ++Side)
        {
            const double Sj = Side == 0 ? -1.0 : 1.0;
            Ends[Side] = Axle.Heave + Sj * T / 2.0 * SinRoll;
            EndRates[Side] = Axle.HeaveRate + Sj * T / 2.0 * CosRoll * Axle.RollRate;
            if (Ends[Side] > S.MaxCompression)
            {
                Ends[Side] = S.MaxCompression;
                // At a limit only motion further outwards is removed; a rate that already leads
                // back into the range is kept.
                EndRates[Side] = std::min(EndRates[Side], 0.0);
                bLimited = true;
            }
            else if (Ends[Side] < -S.MaxDroop)
            {
                Ends[Side] = -S.MaxDroop;
                EndRates[Side] = std::max(EndRates[Side], 0.0);
                bLimited = true;
            }
        }
        if (bLimited)
        {
            // Heave and roll are rebuilt from the limited ends. With a track of 1.6 m and a limit
            // of 0.10 m, ends of 0.02 and 0.12 become 0.02 and 0.10, giving a heave of 0.06 and a
            // roll sine of 0.05.
            Axle.Heave = (Ends[0] + Ends[1]) / 2.0;
            // Bounding the sine at 0.8 keeps the cosine at 0.6 or more, so the roll rate division
            // below cannot meet zero.
            Axle.Roll = std::asin(Clamp((Ends[1] - Ends[0]) / T, -0.8, 0.8));
            Axle.HeaveRate = (EndRates[0] + EndRates[1]) / 2.0;
            SinRoll = std::sin(Axle.Roll);
            CosRoll = std::cos(Axle.Roll);
            Axle.RollRate = (EndRates[1] - EndRates[0]) / (CosRoll * T);
        }

        // What the axle passes on to the chassis.
        const FKorvathCourseVector AxleAcceleration = A0 + Jc[0] * Ah + Jc[1] * Ar;
        const FKorvathCourseVector AxleAngularAcceleration = Alpha0 + Jw[0] * Ah + Jw[1] * Ar;
        const FKorvathCourseVector Carried = Weight - AxleAcceleration * Mass;
        // The chassis receives the tyre forces and the axle's weight less its mass times
        // acceleration. Spring and stop forces act between axle and body and are already contained
        // in this balance; adding them here would count them twice.
        Output.Force = Output.Force + Tires[2 * A].Force + Tires[2 * A + 1].Force + Carried;
        Output.Torque = Output.Torque + Cross(Lever, Carried) -
                        ApplyInertia(WorldAxes, Principal, AxleAngularAcceleration) - Gyroscopic;
        for (int Side = 0; Side < 2; ++Side)
        {
            const FKorvathTireOutput& Tire = Tires[2 * A + Side];
            Output.Torque = Output.Torque + Cross(Tire.Point - CenterOfMass, Tire.Force) + Tire.Moment;
        }

        // Kept from after the travel limits, so the wheel values written below fit the final roll
        // without another sine and cosine.
        SinRolls[A] = SinRoll;
        CosRolls[A] = CosRoll;
    }

    // The new poses, both at once.
    const FKorvathLinkageRequest NewRequests[2] = {{0, State.Axles[0].Heave, State.Axles[0].Roll},
                                                   {1, State.Axles[1].Heave, State.Axles[1].Roll}};
    // Runs after the loop because P0 refers into Poses.Current, and both axles must have their
    // final heave and roll first.
    SolveAxleLinkages(C, NewRequests, Poses.Current);
    for (int A = 0; A < 2; ++A)
    {
        FKorvathAxleState& Axle = State.Axles[A];
        const FKorvathAxleSettings S = GetAxleSettings(C, A);
        const double SinRoll = SinRolls[A];
        const double CosRoll = CosRolls[A];
        const FKorvathAxleLinkage& Pose = Poses.Current[A];
        // The integration above took mass and roll inertia from the state, so changed settings
        // take effect from the next step.
        Axle.AxleMass = S.AxleMass;
        Axle.RollInertia = S.RollInertia;
        Axle.ConstraintError = Pose.ConstraintError;
        Axle.AxleCenter = Pose.Center;
        Axle.AxleRotation = Pose.Axes;
        for (int Side = 0; Side < 2; ++Side)
        {
            const double Sj = Side == 0 ? -1.0 : 1.0;
            FKorvathWheelState& W = State.Wheels[2 * A + Side];
            // Vertical travel of the wheel end, not the spring's shortening, which is measured
            // between the seats.
            W.Compression = Axle.Heave + Sj * T / 2.0 * SinRoll;
            W.CompressionRate = Axle.HeaveRate + Sj * T / 2.0 * CosRoll * Axle.RollRate;
            W.LocalPosition = Pose.Center + Pose.Axes.Rows[1] * (Sj * T / 2.0);
            double SteerCosine = 1.0;
            double SteerSine = 0.0;
            CosineSine(W.SteerAngle, SteerCosine, SteerSine);
            // Steering mixes the axle's first two axes only, so the forward axis stays
            // perpendicular to UpAxis. Both are in body coordinates, as is LocalPosition.
            W.ForwardAxis = Pose.Axes.Rows[0] * SteerCosine + Pose.Axes.Rows[1] * SteerSine;
            W.UpAxis = Pose.Axes.Rows[2];
        }
    }
}
