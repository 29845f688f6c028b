/*
 * Computes the spokes and the spring from polar coordinates and passes them to the shared mesh
 * builders. Rim and steering spokes are laid out along a direction (C, S), with (S, -C) as the
 * sideways direction that gives them width, and are appended to the caller's mesh. The spring is
 * first made as a centre line and then swept into a tube.
 */
#include "Drovane/Visual/KorvathRunningGearMeshes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace
{
constexpr double DegreesToRadians = std::numbers::pi / 180.0;
}

void AppendRimSpokes(FKorvathMeshBuffers& Mesh, std::int32_t Side)
{
    // Maps Side 0 to -1 and Side 1 to +1, which sets both the plane, y = -11.5 or 11.5, and the
    // facing.
    const double Outward = 2.0 * Side - 1.0;
    const double Y = 11.5 * Outward;
    for (std::int32_t Spoke = 0; Spoke < 12; ++Spoke)
    {
        const double Beta = 30.0 * Spoke * DegreesToRadians;
        const double C = std::cos(Beta);
        const double S = std::sin(Beta);
        // Each spoke is a single quad tapering from 2.2 cm wide at radius 8 to 1.6 cm at radius
        // 20.
        const FKorvathMeshVector Quad[] = {{8.0 * C + 1.1 * S, Y, 8.0 * S - 1.1 * C},
                                           {20.0 * C + 0.8 * S, Y, 20.0 * S - 0.8 * C},
                                           {20.0 * C - 0.8 * S, Y, 20.0 * S + 0.8 * C},
                                           {8.0 * C - 1.1 * S, Y, 8.0 * S + 1.1 * C}};
        AppendConvexPolygon(Mesh, Quad, {0.0, Outward, 0.0});
    }
}

std::vector<FKorvathMeshVector> BuildCoilSpringPath()
{
    std::vector<FKorvathMeshVector> Path;
    Path.reserve(481);
    for (std::int32_t Point = 0; Point <= 480; ++Point)
    {
        // 64 points make one turn, so 480 steps give 7.5 turns.
        const double Psi = Point * std::numbers::pi / 32.0;
        const double W = Point / 480.0;
        double Height = 0.0;
        // The three height formulas meet at the limits: at W = 0.08 (Point 38.4) both give 2 cm,
        // and at 0.92 (441.6) both give 98 cm. Changing one slope or offset alone would put a jump
        // in the wire.
        if (W < 0.08)
        {
            Height = Point * 25.0 / 480.0;
        }
        else if (W <= 0.92)
        {
            Height = (Point - 30) * 100.0 / 420.0;
        }
        else
        {
            Height = Point * 25.0 / 480.0 + 75.0;
        }
        Path.push_back({8.0 * std::cos(Psi), 8.0 * std::sin(Psi), Height});
    }
    return Path;
}

FKorvathMeshBuffers BuildCoilSpringMesh()
{
    FKorvathMeshBuffers Mesh;
    // The path stays open because its ends lie 100 cm apart in height.
    Mesh.AppendTube(BuildCoilSpringPath(), 0.95, 16, false);
    return Mesh;
}

void AppendSteeringSpokes(FKorvathMeshBuffers& Mesh)
{
    for (const double Degrees : {-12.0, 192.0, 270.0})
    {
        const double C = std::cos(Degrees * DegreesToRadians);
        const double S = std::sin(Degrees * DegreesToRadians);
        // The plate rises from x = -2.8 at the hub to -0.5 at the outer end, which is slanted: one
        // corner reaches 13.9 cm along the spoke, the other 14.7.
        const std::array<FKorvathMeshVector, 4> Front = {
            FKorvathMeshVector{-2.8, 3.7 * C + 2.2 * S, 3.7 * S - 2.2 * C},
            FKorvathMeshVector{-0.5, 13.9 * C + 1.35 * S, 13.9 * S - 1.35 * C},
            FKorvathMeshVector{-0.5, 14.7 * C - 1.35 * S, 14.7 * S + 1.35 * C},
            FKorvathMeshVector{-2.8, 3.7 * C - 2.2 * S, 3.7 * S + 2.2 * C},
        };
        std::array<FKorvathMeshVector, 4> Back;
        for (int Corner = 0; Corner < 4; ++Corner)
        {
            Back[Corner] = Front[Corner] + FKorvathMeshVector{1.1, 0.0, 0.0};
        }
        AppendConvexPolygon(Mesh, Front, {-1.0, 0.0, 0.0});
        AppendConvexPolygon(Mesh, Back, {1.0, 0.0, 0.0});
        for (int Corner = 0; Corner < 4; ++Corner)
        {
            const int Next = (Corner + 1) % 4;
            const FKorvathMeshVector Face[] = {Front[Corner], Back[Corner], Back[Next], Front[Next]};
            // The edge crossed with +X points out of the plate only because Front runs
            // counter-clockwise in (y, z); reversing its corners would turn all four side faces
            // inward.
            AppendConvexPolygon(Mesh, Face, Cross(Front[Next] - Front[Corner], {1.0, 0.0, 0.0}));
        }
    }
}
