#include "Drovane/Environment/KorvathBoulderFit.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsUsable(const FBox& Box)
{
    const FVector Size = Box.GetSize();
    return Box.bIsValid && std::isfinite(Box.Min.X) && std::isfinite(Box.Min.Y) && std::isfinite(Box.Min.Z) &&
           std::isfinite(Size.X) && std::isfinite(Size.Y) && std::isfinite(Size.Z) && Size.X > 0.0 && Size.Y > 0.0 &&
           Size.Z > 0.0;
}

// Places a boulder rotated by Rotation and scaled by Scale so that the centre of its transformed bounds lies on
// the rock's centre. The even horizontal scale of the turned case commutes with the turn, so the centre of the
// turned, scaled bounds is the turned, scaled centre of the boulder's own bounds.
FTransform CentreOnRock(const FBox& Rock, const FBox& Boulder, const FQuat& Rotation, const FVector& Scale)
{
    const FVector Centre = Rotation.RotateVector(Boulder.GetCenter() * Scale);
    return FTransform(Rotation, Rock.GetCenter() - Centre, Scale);
}
} // namespace

double GetBoulderYawDegrees(std::int32_t RockIndex)
{
    return std::fmod(static_cast<double>(RockIndex) * 137.507764 + 23.0, 360.0);
}

std::optional<FTransform> FitTurnedBoulder(const FBox& Rock, const FBox& Boulder, double YawDegrees)
{
    if (!IsUsable(Rock) || !IsUsable(Boulder) || !std::isfinite(YawDegrees))
    {
        return std::nullopt;
    }
    const FQuat Rotation = FRotator(0.0, YawDegrees, 0.0).Quaternion();
    const FVector Turned = Boulder.TransformBy(FTransform(Rotation)).GetSize();
    const FVector RockSize = Rock.GetSize();
    const double Horizontal = std::min(RockSize.X / Turned.X, RockSize.Y / Turned.Y);
    const FVector Scale(Horizontal, Horizontal, RockSize.Z / Boulder.GetSize().Z);
    return CentreOnRock(Rock, Boulder, Rotation, Scale);
}

std::optional<FTransform> FitBoulder(const FBox& Rock, const FBox& Boulder)
{
    if (!IsUsable(Rock) || !IsUsable(Boulder))
    {
        return std::nullopt;
    }
    return CentreOnRock(Rock, Boulder, FQuat::Identity, Rock.GetSize() / Boulder.GetSize());
}
