#include "Engine/Core/Rotator.h"

#include "Engine/Core/Matrix.h"
#include "Engine/Core/Quat.h"

#include <cstdio>

namespace
{
// Sine and cosine of an angle in degrees, reduced first so that large angles keep their precision.
void SinCosDegrees(double Degrees, double& OutSin, double& OutCos)
{
    const double Radians = FMath::DegreesToRadians(std::fmod(Degrees, 360.0));
    OutSin = std::sin(Radians);
    OutCos = std::cos(Radians);
}
} // namespace

FRotator::FRotator(const FQuat& Quat) : FRotator(Quat.Rotator()) {}

double FRotator::ClampAxis(double Angle)
{
    double Result = std::fmod(Angle, 360.0);
    if (Result < 0.0)
    {
        Result += 360.0;
        // A tiny negative angle rounds up to 360 itself.
        if (Result >= 360.0)
        {
            Result = 0.0;
        }
    }
    return Result;
}

double FRotator::NormalizeAxis(double Angle)
{
    // Not through ClampAxis: a small negative angle would lose its precision on the way through 360.
    return FMath::UnwindDegrees(Angle);
}

bool FRotator::Equals(const FRotator& R, double Tolerance) const
{
    return std::abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance && std::abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance &&
           std::abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
}

bool FRotator::IsNearlyZero(double Tolerance) const
{
    return std::abs(NormalizeAxis(Pitch)) <= Tolerance && std::abs(NormalizeAxis(Yaw)) <= Tolerance &&
           std::abs(NormalizeAxis(Roll)) <= Tolerance;
}

void FRotator::Normalize()
{
    Pitch = NormalizeAxis(Pitch);
    Yaw = NormalizeAxis(Yaw);
    Roll = NormalizeAxis(Roll);
}

FRotator FRotator::GetNormalized() const
{
    FRotator Result = *this;
    Result.Normalize();
    return Result;
}

FRotator FRotator::Clamp() const
{
    return {ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll)};
}

FQuat FRotator::Quaternion() const
{
    double SP, CP, SY, CY, SR, CR;
    SinCosDegrees(Pitch * 0.5, SP, CP);
    SinCosDegrees(Yaw * 0.5, SY, CY);
    SinCosDegrees(Roll * 0.5, SR, CR);
    // Yaw about Z, times pitch about -Y (positive pitch lifts +X), times roll about -X (positive roll lowers +Y).
    return {CR * SP * SY - SR * CP * CY, -CR * SP * CY - SR * CP * SY, CR * CP * SY - SR * SP * CY,
            CR * CP * CY + SR * SP * SY};
}

FVector FRotator::Vector() const
{
    double SP, CP, SY, CY;
    SinCosDegrees(Pitch, SP, CP);
    SinCosDegrees(Yaw, SY, CY);
    return {CP * CY, CP * SY, SP};
}

FVector FRotator::GetForwardVector() const
{
    return Vector();
}

FVector FRotator::GetRightVector() const
{
    return FMatrix::MakeRotation(*this).GetScaledAxis(EAxis::Y);
}

FVector FRotator::GetUpVector() const
{
    return FMatrix::MakeRotation(*this).GetScaledAxis(EAxis::Z);
}

FVector FRotator::RotateVector(const FVector& V) const
{
    return FMatrix::MakeRotation(*this).TransformVector(V);
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
    // The transpose of a rotation is its inverse.
    return FMatrix::MakeRotation(*this).GetTransposed().TransformVector(V);
}

FRotator FRotator::GetInverse() const
{
    return Quaternion().Inverse().Rotator();
}

std::string FRotator::ToString() const
{
    char Buffer[128];
    std::snprintf(Buffer, sizeof(Buffer), "P=%f Y=%f R=%f", Pitch, Yaw, Roll);
    return Buffer;
}
