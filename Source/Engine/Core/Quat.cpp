#include "Engine/Core/Quat.h"

#include "Engine/Core/Matrix.h"

#include <cstdio>

FQuat::FQuat(const FVector& Axis, double AngleRadians)
{
    const double HalfAngle = 0.5 * AngleRadians;
    const double S = std::sin(HalfAngle);
    X = Axis.X * S;
    Y = Axis.Y * S;
    Z = Axis.Z * S;
    W = std::cos(HalfAngle);
}

FQuat::FQuat(const FRotator& Rotator) : FQuat(Rotator.Quaternion()) {}

FQuat::FQuat(const FMatrix& Matrix)
{
    FVector AxisX, AxisY, AxisZ;
    Matrix.GetUnitAxes(AxisX, AxisY, AxisZ);
    const double M00 = AxisX.X, M01 = AxisX.Y, M02 = AxisX.Z;
    const double M10 = AxisY.X, M11 = AxisY.Y, M12 = AxisY.Z;
    const double M20 = AxisZ.X, M21 = AxisZ.Y, M22 = AxisZ.Z;
    const double Trace = M00 + M11 + M22;
    // Divide by the largest of the four candidate components so that no small one is amplified.
    if (Trace > 0.0)
    {
        const double S = 0.5 / std::sqrt(Trace + 1.0);
        W = 0.25 / S;
        X = (M12 - M21) * S;
        Y = (M20 - M02) * S;
        Z = (M01 - M10) * S;
    }
    else if (M00 >= M11 && M00 >= M22)
    {
        const double S = 2.0 * std::sqrt(1.0 + M00 - M11 - M22);
        X = 0.25 * S;
        Y = (M01 + M10) / S;
        Z = (M02 + M20) / S;
        W = (M12 - M21) / S;
    }
    else if (M11 >= M22)
    {
        const double S = 2.0 * std::sqrt(1.0 + M11 - M00 - M22);
        X = (M01 + M10) / S;
        Y = 0.25 * S;
        Z = (M12 + M21) / S;
        W = (M20 - M02) / S;
    }
    else
    {
        const double S = 2.0 * std::sqrt(1.0 + M22 - M00 - M11);
        X = (M02 + M20) / S;
        Y = (M12 + M21) / S;
        Z = 0.25 * S;
        W = (M01 - M10) / S;
    }
    Normalize();
}

bool FQuat::Equals(const FQuat& Q, double Tolerance) const
{
    const bool bSame = std::abs(X - Q.X) <= Tolerance && std::abs(Y - Q.Y) <= Tolerance &&
                       std::abs(Z - Q.Z) <= Tolerance && std::abs(W - Q.W) <= Tolerance;
    const bool bNegated = std::abs(X + Q.X) <= Tolerance && std::abs(Y + Q.Y) <= Tolerance &&
                          std::abs(Z + Q.Z) <= Tolerance && std::abs(W + Q.W) <= Tolerance;
    return bSame || bNegated;
}

bool FQuat::ContainsNaN() const
{
    return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z) || !std::isfinite(W);
}

void FQuat::Normalize(double Tolerance)
{
    const double SquareSum = SizeSquared();
    if (SquareSum >= Tolerance)
    {
        const double Length = std::sqrt(SquareSum);
        X /= Length;
        Y /= Length;
        Z /= Length;
        W /= Length;
    }
    else
    {
        *this = Identity;
    }
}

FQuat FQuat::GetNormalized(double Tolerance) const
{
    FQuat Result = *this;
    Result.Normalize(Tolerance);
    return Result;
}

FVector FQuat::RotateVector(const FVector& V) const
{
    // v' = v + 2w (q x v) + 2 q x (q x v), with q the vector part.
    const FVector Q(X, Y, Z);
    const FVector T = (Q ^ V) * 2.0;
    return V + T * W + (Q ^ T);
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
    const FVector Q(-X, -Y, -Z);
    const FVector T = (Q ^ V) * 2.0;
    return V + T * W + (Q ^ T);
}

FRotator FQuat::Rotator() const
{
    // Entries of the rotation matrix in forms that do not assume unit length, so that atan2 sees exact ratios.
    const double XAxisX = W * W + X * X - Y * Y - Z * Z;
    const double XAxisY = 2.0 * (X * Y + W * Z);
    const double XAxisZ = 2.0 * (X * Z - W * Y);
    const double Horizontal = std::sqrt(XAxisX * XAxisX + XAxisY * XAxisY);
    const double PitchDegrees = FMath::RadiansToDegrees(std::atan2(XAxisZ, Horizontal));
    if (Horizontal > 1.0e-10 * SizeSquared())
    {
        const double YAxisZ = 2.0 * (Y * Z + W * X);
        const double ZAxisZ = W * W - X * X - Y * Y + Z * Z;
        const double YawDegrees = FMath::RadiansToDegrees(std::atan2(XAxisY, XAxisX));
        const double RollDegrees = FMath::RadiansToDegrees(std::atan2(-YAxisZ, ZAxisZ));
        // Adding zero turns a negative zero into a positive one, so that reports of unrotated parts never read "-0".
        return {PitchDegrees + 0.0, FRotator::NormalizeAxis(YawDegrees) + 0.0,
                FRotator::NormalizeAxis(RollDegrees) + 0.0};
    }
    // Looking straight up or down only yaw and roll together are defined: put all of it in the yaw, read from
    // where the Z axis points.
    const double ZAxisX = 2.0 * (X * Z + W * Y);
    const double ZAxisY = 2.0 * (Y * Z - W * X);
    const double YawRadians = XAxisZ > 0.0 ? std::atan2(-ZAxisY, -ZAxisX) : std::atan2(ZAxisY, ZAxisX);
    return {XAxisZ > 0.0 ? 90.0 : -90.0, FRotator::NormalizeAxis(FMath::RadiansToDegrees(YawRadians)) + 0.0, 0.0};
}

double FQuat::GetAngle() const
{
    return 2.0 * FMath::Acos(W);
}

FVector FQuat::GetRotationAxis() const
{
    const double S = std::sqrt(FMath::Max(1.0 - W * W, 0.0));
    if (S >= 1.0e-4)
    {
        return FVector(X / S, Y / S, Z / S);
    }
    return FVector::XAxisVector;
}

void FQuat::ToAxisAndAngle(FVector& OutAxis, double& OutAngleRadians) const
{
    OutAxis = GetRotationAxis();
    OutAngleRadians = GetAngle();
}

double FQuat::AngularDistance(const FQuat& Q) const
{
    const double Inner = *this | Q;
    return FMath::Acos(2.0 * Inner * Inner - 1.0);
}

FQuat FQuat::FindBetweenNormals(const FVector& From, const FVector& To)
{
    const double NormFromTo = std::sqrt(From.SizeSquared() * To.SizeSquared());
    double Real = NormFromTo + (From | To);
    FQuat Result;
    if (Real >= 1.0e-6 * NormFromTo)
    {
        const FVector Axis = From ^ To;
        Result = FQuat(Axis.X, Axis.Y, Axis.Z, Real);
    }
    else
    {
        // Opposite directions: any axis perpendicular to From gives the half turn.
        Real = 0.0;
        Result =
            std::abs(From.X) > std::abs(From.Y) ? FQuat(-From.Z, 0.0, From.X, Real) : FQuat(0.0, -From.Z, From.Y, Real);
    }
    Result.Normalize();
    return Result;
}

FQuat FQuat::FindBetweenVectors(const FVector& From, const FVector& To)
{
    // The half-angle construction above scales with the lengths, so it serves any non-zero lengths.
    return FindBetweenNormals(From, To);
}

FQuat FQuat::Slerp_NotNormalized(const FQuat& A, const FQuat& B, double Alpha)
{
    const double RawCosine = A | B;
    const double Cosine = std::abs(RawCosine);
    double ScaleA;
    double ScaleB;
    if (Cosine < 0.9999)
    {
        const double Omega = std::acos(Cosine);
        const double InvSin = 1.0 / std::sin(Omega);
        ScaleA = std::sin((1.0 - Alpha) * Omega) * InvSin;
        ScaleB = std::sin(Alpha * Omega) * InvSin;
    }
    else
    {
        // Nearly the same rotation: the linear blend is as accurate and avoids dividing by a tiny sine.
        ScaleA = 1.0 - Alpha;
        ScaleB = Alpha;
    }
    // Take the shorter way round.
    if (RawCosine < 0.0)
    {
        ScaleB = -ScaleB;
    }
    return A * ScaleA + B * ScaleB;
}

FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
    return Slerp_NotNormalized(A, B, Alpha).GetNormalized();
}

FQuat FQuat::FastLerp(const FQuat& A, const FQuat& B, double Alpha)
{
    const double Bias = (A | B) >= 0.0 ? 1.0 : -1.0;
    return (B * (Alpha * Bias) + A * (1.0 - Alpha)).GetNormalized();
}

std::string FQuat::ToString() const
{
    char Buffer[160];
    std::snprintf(Buffer, sizeof(Buffer), "X=%.9f Y=%.9f Z=%.9f W=%.9f", X, Y, Z, W);
    return Buffer;
}
