/*
 * Builds a quad with fixed 100 cm sides, centred on the origin and spanning the two axes other
 * than the part's thinnest. Size only chooses that axis and Location only the side faced; neither
 * moves or scales the corners.
 */
#include "Drovane/Visual/KorvathGlassPane.h"

#include <algorithm>
#include <array>

namespace
{
double& Component(FKorvathMeshVector& V, std::int32_t Axis)
{
    return Axis == 0 ? V.X : (Axis == 1 ? V.Y : V.Z);
}

double Component(const FKorvathMeshVector& V, std::int32_t Axis)
{
    return Axis == 0 ? V.X : (Axis == 1 ? V.Y : V.Z);
}
} // namespace

std::int32_t GetGlassPaneAxis(const FKorvathMeshVector& Size)
{
    if (Size.Y <= Size.X)
    {
        return Size.Z <= Size.Y ? 2 : 1;
    }
    return Size.X < Size.Z ? 0 : 2;
}

FKorvathMeshBuffers BuildGlassPane(const FKorvathMeshVector& Size, const FKorvathMeshVector& Location)
{
    const std::int32_t A = GetGlassPaneAxis(Size);
    const std::int32_t B = (A + 1) % 3;
    const std::int32_t C = (A + 2) % 3;
    FKorvathMeshVector Normal;
    Component(Normal, A) = Component(Location, A) < 0.0 ? -1.0 : 1.0;
    static constexpr double Square[4][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
    std::array<FKorvathMeshVector, 4> Corners;
    for (int Corner = 0; Corner < 4; ++Corner)
    {
        Component(Corners[Corner], B) = 50.0 * Square[Corner][0];
        Component(Corners[Corner], C) = 50.0 * Square[Corner][1];
    }
    // B and C follow A cyclically, so the listed corners turn counter-clockwise about +A: a pane
    // facing +A is reversed, one facing -A is kept, and both wind against their normal.
    if (Dot(Normal, Cross(Corners[1] - Corners[0], Corners[2] - Corners[0])) > 0.0)
    {
        std::reverse(Corners.begin(), Corners.end());
    }
    FKorvathMeshBuffers Pane;
    for (const FKorvathMeshVector& Corner : Corners)
    {
        Pane.Vertices.push_back(Corner);
        Pane.Normals.push_back(Normal);
        // -50 gives 0 and 50 gives 1, whichever order the corners ended up in.
        Pane.UV0.push_back({Component(Corner, B) * 0.01 + 0.5, Component(Corner, C) * 0.01 + 0.5});
    }
    Pane.Triangles = {0, 1, 2, 0, 2, 3};
    return Pane;
}
