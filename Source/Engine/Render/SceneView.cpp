/*
 * Builds the matrices that carry world points to clip space, and converts between world positions
 * and screen pixels in both directions. The matrices are row-vector form, so a product applies its
 * left factor first: translate by minus Origin, rotate into view axes, then project. Projecting a
 * point subtracts Origin itself and uses the relative matrix, while deprojecting rebuilds the same
 * clamped angle and aspect by hand, so a change to the projection must be made in both places.
 */
#include "Engine/Render/SceneView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// View space (X forward, Y right, Z up) to clip space.
FMatrix MakeProjection(const FSceneView& View)
{
    // Degrees to half-angle radians: 90 gives pi/4, so XScale is 1. The clamp keeps the tangent
    // positive and finite.
    const double HalfFov = std::clamp(static_cast<double>(View.FieldOfView), 1.0, 179.0) * std::numbers::pi / 360.0;
    const double Aspect = View.Height > 0 ? static_cast<double>(View.Width) / View.Height : 1.0;
    const double XScale = 1.0 / std::tan(HalfFov);
    const double YScale = XScale * Aspect;
    const double Near = View.NearPlane;
    const double Far = View.FarPlane;
    FMatrix Projection;
    // No projection term lies on the diagonal, because depth comes from view X rather than Z.
    Projection.M[0][0] = 0.0;
    Projection.M[1][1] = 0.0;
    Projection.M[2][2] = 0.0;
    Projection.M[3][3] = 0.0;
    Projection.M[1][0] = XScale;                      // clip x from view Y
    Projection.M[2][1] = YScale;                      // clip y from view Z
    // After the divide by view X, Near maps to -1 and Far to 1.
    Projection.M[0][2] = (Far + Near) / (Far - Near); // clip z from view X
    Projection.M[3][2] = -2.0 * Far * Near / (Far - Near);
    Projection.M[0][3] = 1.0; // clip w = view X
    return Projection;
}

FMatrix MakeWorldToViewRotation(const FRotator& Rotation)
{
    // A rotation's transpose is its inverse, which turns view-to-world into world-to-view.
    return FMatrix::MakeRotation(Rotation).GetTransposed();
}
} // namespace

FMatrix FSceneView::GetRelativeWorldToClip() const
{
    return MakeWorldToViewRotation(Rotation) * MakeProjection(*this);
}

FMatrix FSceneView::GetWorldToClip() const
{
    return FMatrix::MakeTranslation(-Origin) * GetRelativeWorldToClip();
}

bool FSceneView::ProjectWorldToScreen(const FVector& WorldPosition, FVector2D& OutPixel) const
{
    const FVector Relative = WorldPosition - Origin;
    const double In[4] = {Relative.X, Relative.Y, Relative.Z, 1.0};
    double Clip[4] = {};
    GetRelativeWorldToClip().TransformVector4(In, Clip);
    // Clip w is the distance along the view axis. With NearPlane at 10, anything at 5 cm or less
    // returns before the divide and leaves OutPixel untouched.
    if (Clip[3] <= NearPlane * 0.5)
    {
        return false;
    }
    const double NdcX = Clip[0] / Clip[3];
    const double NdcY = Clip[1] / Clip[3];
    // Written even for an off-screen point that returns false. NDC (0, 0) at 1920x1080 gives (960,
    // 540).
    OutPixel = FVector2D((NdcX * 0.5 + 0.5) * Width, (0.5 - NdcY * 0.5) * Height);
    return NdcX >= -1.0 && NdcX <= 1.0 && NdcY >= -1.0 && NdcY <= 1.0;
}

FVector FSceneView::DeprojectPixel(double PixelX, double PixelY) const
{
    const double HalfFov = std::clamp(static_cast<double>(FieldOfView), 1.0, 179.0) * std::numbers::pi / 360.0;
    const double Aspect = Height > 0 ? static_cast<double>(Width) / Height : 1.0;
    const double NdcX = 2.0 * PixelX / Width - 1.0;
    const double NdcY = 1.0 - 2.0 * PixelY / Height;
    const double Tan = std::tan(HalfFov);
    // Dividing by Aspect undoes YScale. At 90 degrees, the right edge at mid-height gives (1, 1,
    // 0), 45 degrees right.
    const FVector ViewDirection(1.0, NdcX * Tan, NdcY * Tan / Aspect);
    return FMatrix::MakeRotation(Rotation).TransformVector(ViewDirection).GetSafeNormal();
}

std::array<float, 16> ToGlMatrix(const FMatrix& Matrix)
{
    std::array<float, 16> Out{};
    for (int Row = 0; Row < 4; ++Row)
    {
        for (int Column = 0; Column < 4; ++Column)
        {
            Out[static_cast<std::size_t>(Row * 4 + Column)] = static_cast<float>(Matrix.M[Row][Column]);
        }
    }
    return Out;
}
