#include "Drovane/Dynamics/KorvathAxleLinkage.h"

#include "Drovane/Dynamics/KorvathAxleSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
using namespace KorvathMath;

// The fixed geometry of one axle's links for one configuration.
struct FLinkGeometry
{
    FKorvathCourseVector BodyPivots[3]; // left arm, right arm, track bar
    double Lengths[3] = {};
    double HalfTrack30 = 0.0; // 0.3 x Track: lateral offset of the arm and bar attachments
};

// The pose at the current free variables: axes, attachment points, link vectors and the residuals'
// derivatives with respect to (x, y, yaw); once the iteration has settled, also with respect to height and roll.
struct FPartPose
{
    FKorvathMatrix3 Axes;
    FKorvathCourseVector AxlePoints[3];
    FKorvathCourseVector Links[3]; // axle point - body pivot
    FKorvathCourseVector Residual;
    FKorvathMatrix3 Jacobian; // row k: d residual_k / d (x, y, yaw)
    FKorvathCourseVector PerHeight;
    FKorvathCourseVector PerRoll;
    double Cy = 1.0; // cosine of the yaw the pose was computed at
    double Sy = 0.0; // its sine
};

// Roll is fixed during one solve, so its cosine Cr and sine Sr are worked out once by the caller. Only what
// one Newton iteration needs: the residuals and their Jacobian; Pose is overwritten in all of that.
void ComputePartPose(const FLinkGeometry& Geometry, const FKorvathCourseVector& Center, double Yaw, double Cr,
                     double Sr, FPartPose& Pose)
{
    // Every solve starts from zero yaw.
    double Cy = 1.0;
    double Sy = 0.0;
    CosineSine(Yaw, Cy, Sy);
    Pose.Cy = Cy;
    Pose.Sy = Sy;
    const FKorvathCourseVector F = {Cy, Sy, 0.0};
    const FKorvathCourseVector Y = {-Sy * Cr, Cy * Cr, Sr};
    const FKorvathCourseVector U = Cross(F, Y);
    Pose.Axes.Rows[0] = F;
    Pose.Axes.Rows[1] = Y;
    Pose.Axes.Rows[2] = U;

    const FKorvathCourseVector FPerYaw = {-Sy, Cy, 0.0};
    const FKorvathCourseVector YPerYaw = {-Cy * Cr, -Sy * Cr, 0.0};
    const FKorvathCourseVector UPerYaw = Cross(FPerYaw, Y) + Cross(F, YPerYaw);

    const double W = Geometry.HalfTrack30;
    Pose.AxlePoints[0] = Center - Y * W;
    Pose.AxlePoints[1] = Center + Y * W;
    Pose.AxlePoints[2] = Center + F * 0.15 + Y * W + U * 0.03;
    const FKorvathCourseVector PointPerYaw[3] = {YPerYaw * -W, YPerYaw * W,
                                                 FPerYaw * 0.15 + YPerYaw * W + UPerYaw * 0.03};

    double Residual[3];
    for (int K = 0; K < 3; ++K)
    {
        const FKorvathCourseVector Link = Pose.AxlePoints[K] - Geometry.BodyPivots[K];
        Pose.Links[K] = Link;
        Residual[K] = Dot(Link, Link) - Geometry.Lengths[K] * Geometry.Lengths[K];
        Pose.Jacobian.Rows[K] = {2.0 * Link.X, 2.0 * Link.Y, 2.0 * Dot(Link, PointPerYaw[K])};
    }
    Pose.Residual = {Residual[0], Residual[1], Residual[2]};
}

// Adds the residuals' derivatives with respect to height and roll to a pose from ComputePartPose with the same
// Cr and Sr.
void CompletePartPose(FPartPose& Pose, const FLinkGeometry& Geometry, double Cr, double Sr)
{
    const double Cy = Pose.Cy;
    const double Sy = Pose.Sy;
    const FKorvathCourseVector F = Pose.Axes.Rows[0];
    const FKorvathCourseVector YPerRoll = {Sy * Sr, -Cy * Sr, Cr};
    const FKorvathCourseVector UPerRoll = Cross(F, YPerRoll);
    const double W = Geometry.HalfTrack30;
    const FKorvathCourseVector PointPerRoll[3] = {YPerRoll * -W, YPerRoll * W, YPerRoll * W + UPerRoll * 0.03};
    double PerHeight[3];
    double PerRoll[3];
    for (int K = 0; K < 3; ++K)
    {
        const FKorvathCourseVector& Link = Pose.Links[K];
        PerHeight[K] = 2.0 * Link.Z;
        PerRoll[K] = 2.0 * Dot(Link, PointPerRoll[K]);
    }
    Pose.PerHeight = {PerHeight[0], PerHeight[1], PerHeight[2]};
    Pose.PerRoll = {PerRoll[0], PerRoll[1], PerRoll[2]};
}

// Everything a solve depends on, compared bit for bit so that a remembered result is exactly what solving again
// would give (signed zeros and NaNs included).
struct FSolveKey
{
    double Values[9] = {};

    friend bool operator==(const FSolveKey& A, const FSolveKey& B)
    {
        for (int K = 0; K < 9; ++K)
        {
            if (std::bit_cast<std::uint64_t>(A.Values[K]) != std::bit_cast<std::uint64_t>(B.Values[K]))
            {
                return false;
            }
        }
        return true;
    }
};

FSolveKey MakeSolveKey(const FKorvathVehicleConfiguration& Configuration, const FKorvathAxleSettings& S, double Heave,
                       double Roll)
{
    return {{Heave, Roll, S.RadiusArmLength, S.SpringRate, S.MaxCompression, S.RestLength, Configuration.Track,
             Configuration.Wheelbase, Configuration.SprungMass}};
}

struct FRememberedSolve
{
    bool bValid = false;
    FSolveKey Key;
    FKorvathAxleLinkage Result;
};

// Per axle and thread: slot 0 the pose at zero heave and roll, slot 1 the latest other one. A model step asks
// for both again at its start: the free-spring pose and the pose its previous step ended at.
thread_local FRememberedSolve RememberedSolves[2][2];

// Solves afresh; every field of Result is written.
void SolveUnremembered(const FKorvathVehicleConfiguration& Configuration, const FKorvathAxleSettings& S,
                       std::int32_t AxleIndex, double Heave, double Roll, FKorvathAxleLinkage& Result);
} // namespace

FKorvathCourseVector Solve3x3(const FKorvathMatrix3& M, const FKorvathCourseVector& B)
{
    const FKorvathCourseVector& R0 = M.Rows[0];
    const FKorvathCourseVector& R1 = M.Rows[1];
    const FKorvathCourseVector& R2 = M.Rows[2];
    const double Det = Dot(R0, Cross(R1, R2));
    if (!(std::abs(Det) >= 1e-12))
    {
        return {};
    }
    // Cramer: replace column k by B; the determinant of rows (a, b, c) is a . (b x c).
    const FKorvathCourseVector C0 = {B.X, R0.Y, R0.Z};
    const FKorvathCourseVector C1 = {B.Y, R1.Y, R1.Z};
    const FKorvathCourseVector C2 = {B.Z, R2.Y, R2.Z};
    const double Dx = Dot(C0, Cross(C1, C2));
    const FKorvathCourseVector D0 = {R0.X, B.X, R0.Z};
    const FKorvathCourseVector D1 = {R1.X, B.Y, R1.Z};
    const FKorvathCourseVector D2 = {R2.X, B.Z, R2.Z};
    const double Dy = Dot(D0, Cross(D1, D2));
    const FKorvathCourseVector E0 = {R0.X, R0.Y, B.X};
    const FKorvathCourseVector E1 = {R1.X, R1.Y, B.Y};
    const FKorvathCourseVector E2 = {R2.X, R2.Y, B.Z};
    const double Dz = Dot(E0, Cross(E1, E2));
    return {Dx / Det, Dy / Det, Dz / Det};
}

FKorvathAxleLinkage SolveAxleLinkage(const FKorvathVehicleConfiguration& Configuration, std::int32_t AxleIndex,
                                     double Heave, double Roll)
{
    const FKorvathAxleSettings S = GetAxleSettings(Configuration, AxleIndex);
    const FSolveKey Key = MakeSolveKey(Configuration, S, Heave, Roll);
    const FSolveKey RestKey = MakeSolveKey(Configuration, S, 0.0, 0.0);
    FRememberedSolve& Slot = RememberedSolves[AxleIndex == 0 ? 0 : 1][Key == RestKey ? 0 : 1];
    if (!(Slot.bValid && Slot.Key == Key))
    {
        SolveUnremembered(Configuration, S, AxleIndex, Heave, Roll, Slot.Result);
        Slot.Key = Key;
        Slot.bValid = true;
    }
    return Slot.Result;
}

namespace
{
void SolveUnremembered(const FKorvathVehicleConfiguration& Configuration, const FKorvathAxleSettings& S,
                       std::int32_t AxleIndex, double Heave, double Roll, FKorvathAxleLinkage& Result)
{
    const double T = Configuration.Track;
    const double L = Configuration.Wheelbase;
    const double Sigma = AxleIndex == 0 ? 1.0 : -1.0;

    FLinkGeometry Geometry;
    Geometry.Lengths[0] = S.RadiusArmLength;
    Geometry.Lengths[1] = S.RadiusArmLength;
    Geometry.Lengths[2] = 0.863095238095238 * T;
    Geometry.HalfTrack30 = 0.3 * T;

    const double DesignHeave =
        std::min(Configuration.SprungMass * 9.81 / (4.0 * S.SpringRate), S.MaxCompression - 0.035);
    const double HangDepth = S.RestLength + 0.16;
    const double CenterZ = Heave - HangDepth;
    const double DesignZ = DesignHeave - HangDepth;

    const double ArmRun =
        std::sqrt(std::max(S.RadiusArmLength * S.RadiusArmLength - (DesignZ + 0.32) * (DesignZ + 0.32), 0.04));
    const double ArmX = Sigma * L / 2.0 - Sigma * ArmRun;
    Geometry.BodyPivots[0] = {ArmX, -0.3 * T, -0.32};
    Geometry.BodyPivots[1] = {ArmX, 0.3 * T, -0.32};
    const double BarRun = std::sqrt(std::max(0.7449333900226757 * T * T - (DesignZ + 0.17) * (DesignZ + 0.17), 0.04));
    Geometry.BodyPivots[2] = {Sigma * L / 2.0 + 0.15, 0.3 * T - BarRun, -0.14};

    const double Cr = std::cos(Roll);
    const double Sr = std::sin(Roll);
    double X = Sigma * L / 2.0;
    double Y = 0.0;
    double Yaw = 0.0;
    // A pose whose residual is small enough is the pose at the final (x, y, yaw) already.
    FPartPose Pose;
    bool bSettled = false;
    for (int Iteration = 0; Iteration < 12; ++Iteration)
    {
        ComputePartPose(Geometry, {X, Y, CenterZ}, Yaw, Cr, Sr, Pose);
        if (Length(Pose.Residual) < 1e-12)
        {
            bSettled = true;
            break;
        }
        const FKorvathCourseVector D = Solve3x3(Pose.Jacobian, Pose.Residual);
        X -= Clamp(D.X, -0.2, 0.2);
        Y -= Clamp(D.Y, -0.2, 0.2);
        Yaw -= Clamp(D.Z, -0.15, 0.15);
    }
    if (!bSettled)
    {
        ComputePartPose(Geometry, {X, Y, CenterZ}, Yaw, Cr, Sr, Pose);
    }
    CompletePartPose(Pose, Geometry, Cr, Sr);
    const FKorvathCourseVector PerHeave = Solve3x3(Pose.Jacobian, Pose.PerHeight * -1.0);
    const FKorvathCourseVector PerRoll = Solve3x3(Pose.Jacobian, Pose.PerRoll * -1.0);

    Result.Center = {X, Y, CenterZ};
    Result.Axes = Pose.Axes;
    Result.CenterPerHeave = {PerHeave.X, PerHeave.Y, 1.0};
    Result.CenterPerRoll = {PerRoll.X, PerRoll.Y, 0.0};
    Result.SpinPerHeave = {0.0, 0.0, PerHeave.Z};
    Result.SpinPerRoll = Pose.Axes.Rows[0] + FKorvathCourseVector{0.0, 0.0, PerRoll.Z};
    for (int Side = 0; Side < 2; ++Side)
    {
        Result.ArmBodyPivots[Side] = Geometry.BodyPivots[Side];
        Result.ArmAxlePoints[Side] = Pose.AxlePoints[Side];
    }
    Result.TrackBarBodyPivot = Geometry.BodyPivots[2];
    Result.TrackBarAxlePoint = Pose.AxlePoints[2];
    Result.Yaw = Yaw;
    Result.ConstraintError = 0.0;
    for (int K = 0; K < 3; ++K)
    {
        Result.ConstraintError =
            std::max(Result.ConstraintError, std::abs(Length(Pose.Links[K]) - Geometry.Lengths[K]));
    }
}
} // namespace
