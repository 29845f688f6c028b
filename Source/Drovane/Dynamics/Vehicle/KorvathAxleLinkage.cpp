#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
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

// One solve in progress: what stays fixed while it iterates, and the Newton iteration's free variables.
struct FLinkageSolve
{
    FLinkGeometry Geometry;
    double CenterZ = 0.0; // m
    double Cr = 1.0;      // cosine of the roll
    double Sr = 0.0;      // its sine
    double X = 0.0;       // m
    double Y = 0.0;       // m
    double Yaw = 0.0;     // rad
    FPartPose Pose;
    bool bSettled = false;
};

// Sets a solve up at its starting point.
void BeginSolve(const FKorvathVehicleConfiguration& Configuration, const FKorvathAxleSettings& S,
                std::int32_t AxleIndex, double Heave, double Roll, FLinkageSolve& Solve);

// Runs the Newton iterations of Count solves side by side, each exactly as it would run alone: independent
// solves overlap in the processor instead of waiting on one chain of divisions and library calls.
void IterateTogether(FLinkageSolve* Solves, int Count);

// Writes every field of Result from a solve that has finished iterating.
void FinishSolve(FLinkageSolve& Solve, FKorvathAxleLinkage& Result);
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
    const FKorvathLinkageRequest Request = {AxleIndex, Heave, Roll};
    FKorvathAxleLinkage Result;
    SolveAxleLinkages(Configuration, {&Request, 1}, {&Result, 1});
    return Result;
}

void SolveAxleLinkages(const FKorvathVehicleConfiguration& Configuration,
                       std::span<const FKorvathLinkageRequest> Requests, std::span<FKorvathAxleLinkage> Results)
{
    constexpr std::size_t Batch = 4;
    for (std::size_t First = 0; First < Requests.size(); First += Batch)
    {
        const std::size_t Count = std::min(Batch, Requests.size() - First);
        FSolveKey Keys[Batch];
        int Axles[Batch] = {};
        int Kinds[Batch] = {};
        int Lanes[Batch] = {};  // the lane solving this request, or -1 when remembered
        int Copies[Batch] = {}; // an earlier request of this batch with the same key, or -1
        FLinkageSolve Solves[Batch];
        int LaneCount = 0;
        for (std::size_t I = 0; I < Count; ++I)
        {
            const FKorvathLinkageRequest& Request = Requests[First + I];
            const FKorvathAxleSettings S = GetAxleSettings(Configuration, Request.AxleIndex);
            Keys[I] = MakeSolveKey(Configuration, S, Request.Heave, Request.Roll);
            Axles[I] = Request.AxleIndex == 0 ? 0 : 1;
            Kinds[I] = Keys[I] == MakeSolveKey(Configuration, S, 0.0, 0.0) ? 0 : 1;
            Lanes[I] = -1;
            Copies[I] = -1;
            for (std::size_t J = 0; J < I && Copies[I] < 0; ++J)
            {
                if (Axles[J] == Axles[I] && Keys[J] == Keys[I])
                {
                    Copies[I] = static_cast<int>(J);
                }
            }
            const FRememberedSolve& Slot = RememberedSolves[Axles[I]][Kinds[I]];
            if (Copies[I] >= 0)
            {
                continue;
            }
            if (Slot.bValid && Slot.Key == Keys[I])
            {
                Results[First + I] = Slot.Result;
                continue;
            }
            Lanes[I] = LaneCount;
            BeginSolve(Configuration, S, Request.AxleIndex, Request.Heave, Request.Roll, Solves[LaneCount]);
            ++LaneCount;
        }
        IterateTogether(Solves, LaneCount);
        for (std::size_t I = 0; I < Count; ++I)
        {
            if (Lanes[I] >= 0)
            {
                FinishSolve(Solves[Lanes[I]], Results[First + I]);
            }
            else if (Copies[I] >= 0)
            {
                Results[First + I] = Results[First + static_cast<std::size_t>(Copies[I])];
            }
            // Remembered in request order, as one call per request would leave it.
            FRememberedSolve& Slot = RememberedSolves[Axles[I]][Kinds[I]];
            if (!(Slot.bValid && Slot.Key == Keys[I]))
            {
                Slot.Result = Results[First + I];
                Slot.Key = Keys[I];
                Slot.bValid = true;
            }
        }
    }
}

namespace
{
void BeginSolve(const FKorvathVehicleConfiguration& Configuration, const FKorvathAxleSettings& S,
                std::int32_t AxleIndex, double Heave, double Roll, FLinkageSolve& Solve)
{
    const double T = Configuration.Track;
    const double L = Configuration.Wheelbase;
    const double Sigma = AxleIndex == 0 ? 1.0 : -1.0;

    FLinkGeometry& Geometry = Solve.Geometry;
    Geometry.Lengths[0] = S.RadiusArmLength;
    Geometry.Lengths[1] = S.RadiusArmLength;
    Geometry.Lengths[2] = 0.863095238095238 * T;
    Geometry.HalfTrack30 = 0.3 * T;

    const double DesignHeave =
        std::min(Configuration.SprungMass * 9.81 / (4.0 * S.SpringRate), S.MaxCompression - 0.035);
    const double HangDepth = S.RestLength + 0.16;
    const double DesignZ = DesignHeave - HangDepth;
    Solve.CenterZ = Heave - HangDepth;

    const double ArmRun =
        std::sqrt(std::max(S.RadiusArmLength * S.RadiusArmLength - (DesignZ + 0.32) * (DesignZ + 0.32), 0.04));
    const double ArmX = Sigma * L / 2.0 - Sigma * ArmRun;
    Geometry.BodyPivots[0] = {ArmX, -0.3 * T, -0.32};
    Geometry.BodyPivots[1] = {ArmX, 0.3 * T, -0.32};
    const double BarRun = std::sqrt(std::max(0.7449333900226757 * T * T - (DesignZ + 0.17) * (DesignZ + 0.17), 0.04));
    Geometry.BodyPivots[2] = {Sigma * L / 2.0 + 0.15, 0.3 * T - BarRun, -0.14};

    Solve.Cr = std::cos(Roll);
    Solve.Sr = std::sin(Roll);
    Solve.X = Sigma * L / 2.0;
    Solve.Y = 0.0;
    Solve.Yaw = 0.0;
    Solve.bSettled = false;
}

void IterateTogether(FLinkageSolve* Solves, int Count)
{
    // A pose whose residual is small enough is the pose at the final (x, y, yaw) already.
    int Open = Count;
    for (int Iteration = 0; Iteration < 12 && Open > 0; ++Iteration)
    {
        for (int Lane = 0; Lane < Count; ++Lane)
        {
            FLinkageSolve& Solve = Solves[Lane];
            if (Solve.bSettled)
            {
                continue;
            }
            ComputePartPose(Solve.Geometry, {Solve.X, Solve.Y, Solve.CenterZ}, Solve.Yaw, Solve.Cr, Solve.Sr,
                            Solve.Pose);
            if (Length(Solve.Pose.Residual) < 1e-12)
            {
                Solve.bSettled = true;
                --Open;
                continue;
            }
            const FKorvathCourseVector D = Solve3x3(Solve.Pose.Jacobian, Solve.Pose.Residual);
            Solve.X -= Clamp(D.X, -0.2, 0.2);
            Solve.Y -= Clamp(D.Y, -0.2, 0.2);
            Solve.Yaw -= Clamp(D.Z, -0.15, 0.15);
        }
    }
    for (int Lane = 0; Lane < Count; ++Lane)
    {
        FLinkageSolve& Solve = Solves[Lane];
        if (!Solve.bSettled)
        {
            ComputePartPose(Solve.Geometry, {Solve.X, Solve.Y, Solve.CenterZ}, Solve.Yaw, Solve.Cr, Solve.Sr,
                            Solve.Pose);
        }
    }
}

void FinishSolve(FLinkageSolve& Solve, FKorvathAxleLinkage& Result)
{
    const FLinkGeometry& Geometry = Solve.Geometry;
    FPartPose& Pose = Solve.Pose;
    CompletePartPose(Pose, Geometry, Solve.Cr, Solve.Sr);
    const FKorvathCourseVector PerHeave = Solve3x3(Pose.Jacobian, Pose.PerHeight * -1.0);
    const FKorvathCourseVector PerRoll = Solve3x3(Pose.Jacobian, Pose.PerRoll * -1.0);

    Result.Center = {Solve.X, Solve.Y, Solve.CenterZ};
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
    Result.Yaw = Solve.Yaw;
    Result.ConstraintError = 0.0;
    for (int K = 0; K < 3; ++K)
    {
        Result.ConstraintError =
            std::max(Result.ConstraintError, std::abs(Length(Pose.Links[K]) - Geometry.Lengths[K]));
    }
}
} // namespace
