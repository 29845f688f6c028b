#include "Engine/Render/ClipVolume.h"

#include <cmath>

namespace
{
// How far (in the source space's units) a box may lie outside a plane and still be kept: the GPU works in floats,
// so a surface exactly on a plane must not be refused over a rounding difference.
constexpr double PlaneTolerance = 0.01;
} // namespace

FClipVolume::FClipVolume(const FMatrix& ToClip)
{
    // Clip coordinate j of P is sum_i P_i * M[i][j] with P_3 = 1; the plane w + s * c_j >= 0 has the coefficients
    // of column 3 plus or minus column j.
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        for (int Side = 0; Side < 2; ++Side)
        {
            const double Sign = Side == 0 ? 1.0 : -1.0;
            double Coefficient[4];
            for (int Row = 0; Row < 4; ++Row)
            {
                Coefficient[Row] = ToClip.M[Row][3] + Sign * ToClip.M[Row][Axis];
            }
            const double Length = std::sqrt(Coefficient[0] * Coefficient[0] + Coefficient[1] * Coefficient[1] +
                                            Coefficient[2] * Coefficient[2]);
            FPlane& Plane = Planes[static_cast<std::size_t>(Axis * 2 + Side)];
            if (Length > 0.0 && std::isfinite(Length))
            {
                Plane.Normal = FVector(Coefficient[0], Coefficient[1], Coefficient[2]) / Length;
                Plane.Offset = Coefficient[3] / Length;
            }
            else
            {
                // A degenerate projection keeps everything rather than hiding what it might show.
                Plane.Normal = FVector::ZeroVector;
                Plane.Offset = 1.0;
            }
        }
    }
}

bool FClipVolume::Intersects(const FBox& Box) const
{
    if (!Box.bIsValid)
    {
        return false;
    }
    const FVector Center = Box.GetCenter();
    const FVector Extent = Box.GetExtent();
    for (const FPlane& Plane : Planes)
    {
        const double Distance =
            Plane.Normal.X * Center.X + Plane.Normal.Y * Center.Y + Plane.Normal.Z * Center.Z + Plane.Offset;
        const double Reach = std::abs(Plane.Normal.X) * Extent.X + std::abs(Plane.Normal.Y) * Extent.Y +
                             std::abs(Plane.Normal.Z) * Extent.Z;
        if (Distance + Reach < -PlaneTolerance)
        {
            return false;
        }
    }
    return true;
}
