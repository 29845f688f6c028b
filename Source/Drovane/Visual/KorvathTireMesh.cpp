/*
 * Builds the undeformed tyre as one indexed triangle mesh, with the axle along Y and lengths in
 * cm. The carcass goes in first, then 96 tread blocks, then the bead rings and ribs, which are
 * gathered in buffers of their own and merged at the end. DeformTire scales against a radius of
 * 0.435 m and a width of 0.265 m, so those values and the carcass dimensions here have to change
 * together.
 */
#include "Drovane/Visual/KorvathTireMesh.h"

#include <array>
#include <cmath>
#include <numbers>

namespace
{
// Computes in single precision and only then widens. On the closing ring, where Index equals
// Count, the angle is about 1.7e-7 rad off an exact turn, so the ring meets the first one to well
// under a thousandth of a cm.
double SingleAngle(std::int32_t Index, std::int32_t Count)
{
    return static_cast<double>(2.0f * std::numbers::pi_v<float> * static_cast<float>(Index) /
                               static_cast<float>(Count));
}

void AppendCarcass(FKorvathMeshBuffers& Mesh)
{
    for (std::int32_t Ring = 0; Ring < KorvathTireCarcassRings; ++Ring)
    {
        const double Theta = SingleAngle(Ring, KorvathTireCarcassRings - 1);
        for (std::int32_t Point = 0; Point < KorvathTireCarcassProfile; ++Point)
        {
            const double Phi = SingleAngle(Point, KorvathTireCarcassProfile - 1);
            // The section is an ellipse: Phi = 0 gives the outer radius 33.2 + 10.3 = 43.5, half a
            // turn gives 22.9 at the inner side, and the quarter turns reach 13.25 to either side
            // of the middle plane.
            const double ProfileRadius = 33.2 + 10.3 * std::cos(Phi);
            Mesh.Vertices.push_back(
                {ProfileRadius * std::cos(Theta), 13.25 * std::sin(Phi), ProfileRadius * std::sin(Theta)});
            Mesh.Normals.push_back(
                SafeNormal({std::cos(Theta) * std::cos(Phi), std::sin(Phi), std::sin(Theta) * std::cos(Phi)}));
            Mesh.UV0.push_back({static_cast<double>(Ring) / (KorvathTireCarcassRings - 1),
                                static_cast<double>(Point) / (KorvathTireCarcassProfile - 1)});
        }
    }
    for (std::int32_t Ring = 0; Ring + 1 < KorvathTireCarcassRings; ++Ring)
    {
        for (std::int32_t Point = 0; Point + 1 < KorvathTireCarcassProfile; ++Point)
        {
            // These indices carry no base offset, so the carcass has to go into empty buffers.
            // Ring 2, point 5 is vertex 33 * 2 + 5 = 71, and its neighbour on the next ring is
            // 104.
            const std::int32_t V = KorvathTireCarcassProfile * Ring + Point;
            const std::int32_t Next = V + KorvathTireCarcassProfile;
            Mesh.Triangles.insert(Mesh.Triangles.end(), {V, Next, V + 1, V + 1, Next, Next + 1});
        }
    }
}

void AppendTreadBlock(FKorvathMeshBuffers& Mesh, std::int32_t Column, std::int32_t Row)
{
    // Columns are 11.25 degrees apart; the outer rows are turned about 2.7 degrees from the middle
    // one, in opposite directions.
    const double Alpha = Column * std::numbers::pi / 16.0 + Row * 0.047123891115188596;
    const double Height = Row == 0 ? 43.8 : 42.4;
    const FKorvathMeshVector U{std::cos(Alpha), 0.0, std::sin(Alpha)};
    const FKorvathMeshVector T{-std::sin(Alpha), 0.0, std::cos(Alpha)};
    const FKorvathMeshVector Across{0.0, 1.0, 0.0};
    const FKorvathMeshVector Centre = U * Height + Across * (8.0 * Row);
    const double Low = 8.0 * Row - 3.5;
    const double High = 8.0 * Row + 3.5;
    std::array<FKorvathMeshVector, 8> Corners;
    for (int Layer = 0; Layer < 2; ++Layer)
    {
        const double Radius = Layer == 0 ? Height - 0.7 : Height + 0.7;
        Corners[4 * Layer + 0] = U * Radius - T * 3.0 + Across * Low;
        Corners[4 * Layer + 1] = U * Radius + T * 3.0 + Across * Low;
        Corners[4 * Layer + 2] = U * Radius + T * 3.0 + Across * High;
        Corners[4 * Layer + 3] = U * Radius - T * 3.0 + Across * High;
    }
    static constexpr int Faces[6][4] = {{4, 5, 6, 7}, {0, 3, 2, 1}, {0, 1, 5, 4},
                                        {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& Face : Faces)
    {
        std::array<FKorvathMeshVector, 4> Points = {Corners[Face[0]], Corners[Face[1]], Corners[Face[2]],
                                                    Corners[Face[3]]};
        const FKorvathMeshVector Mean = (Points[0] + Points[1] + Points[2] + Points[3]) * 0.25;
        const FKorvathMeshVector Normal = SafeNormal(Mean - Centre);
        // On the carcass the cross product of a triangle's edges points against the outward
        // normal. A face that comes out the other way has its four points reversed, so the blocks
        // match the carcass whatever the corner order in the table.
        if (Dot(Normal, Cross(Points[1] - Points[0], Points[2] - Points[0])) > 0.0)
        {
            std::swap(Points[0], Points[3]);
            std::swap(Points[1], Points[2]);
        }
        // Each face gets four vertices of its own, 24 a block, because a shared corner could not
        // hold a flat normal for each face.
        const std::int32_t V = Mesh.GetVertexCount();
        for (const FKorvathMeshVector& Point : Points)
        {
            Mesh.Vertices.push_back(Point);
            Mesh.Normals.push_back(Normal);
            Mesh.UV0.push_back({0.0, 0.0});
        }
        Mesh.Triangles.insert(Mesh.Triangles.end(), {V, V + 1, V + 2, V, V + 2, V + 3});
    }
}

FKorvathMeshBuffers BuildSidewallDetail()
{
    FKorvathMeshBuffers Detail;
    for (const double Side : {-1.0, 1.0})
    {
        std::vector<FKorvathMeshVector> Bead;
        Bead.reserve(64);
        for (std::int32_t Point = 0; Point < 64; ++Point)
        {
            // The points stop one step short of a full turn, so the first is not repeated.
            const double Theta = SingleAngle(2 * Point, 128);
            Bead.push_back({35.5 * std::cos(Theta), 12.9 * Side, 35.5 * std::sin(Theta)});
        }
        Detail.AppendTube(Bead, 0.23, 6, true);
        for (std::int32_t Rib = 0; Rib < 32; ++Rib)
        {
            const double Gamma = Rib * std::numbers::pi / 16.0 + 0.06872234120965004;
            const FKorvathMeshVector U{std::cos(Gamma), 0.0, std::sin(Gamma)};
            const FKorvathMeshVector T{-std::sin(Gamma), 0.0, std::cos(Gamma)};
            const FKorvathMeshVector Plane{0.0, 11.8 * Side, 0.0};
            const FKorvathMeshVector Quad[] = {U * 36.0 - T * 2.6 + Plane, U * 41.0 - T * 2.0 + Plane,
                                               U * 41.0 + T * 2.0 + Plane, U * 36.0 + T * 2.6 + Plane};
            AppendConvexPolygon(Detail, Quad, {0.0, Side, 0.0});
        }
    }
    return Detail;
}
} // namespace

FKorvathMeshBuffers BuildTireMesh()
{
    FKorvathMeshBuffers Mesh;
    AppendCarcass(Mesh);
    for (std::int32_t Column = 0; Column < 32; ++Column)
    {
        for (std::int32_t Row = -1; Row <= 1; ++Row)
        {
            AppendTreadBlock(Mesh, Column, Row);
        }
    }
    Mesh.Append(BuildSidewallDetail());
    return Mesh;
}
