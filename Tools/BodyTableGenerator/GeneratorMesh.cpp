/*
 * Builds triangle meshes out of vertices with normals and texture coordinates and an index list of
 * three entries per triangle. The shapes reduce to two primitives: AddGrid for smooth sheets over
 * a u-v lattice and AddFlatPolygon for flat faces, both of which append to the caller's mesh. A
 * triangle A, B, C faces along (C - A) x (B - A), and winding, normals and mirroring all keep to
 * that order. Separate calls share no vertices, so surfaces meet at a hard edge while one grid is
 * shaded smoothly across its cells.
 */
#include "GeneratorMesh.h"

#include <algorithm>
#include <array>
#include <numbers>

// Adds a fresh vertex even where one already sits at the same position, so adjoining faces can
// keep normals of their own.
std::int32_t FPartMesh::AddVertex(const FVec& Position, const FVec& Normal, double U, double V)
{
    Vertices.push_back({Position, Normal, U, V});
    return static_cast<std::int32_t>(Vertices.size() - 1);
}

// Takes the corners in either order: if the winding's normal points against Facing, two corners
// are exchanged. Facing needs no unit length, since only the sign of the dot product counts.
void FPartMesh::AddTriangleFacing(std::int32_t A, std::int32_t B, std::int32_t C, const FVec& Facing)
{
    const FVec PA = Vertices[A].Position;
    const FVec Normal = Cross(Vertices[C].Position - PA, Vertices[B].Position - PA);
    if (Dot(Normal, Facing) < 0.0)
    {
        std::swap(B, C);
    }
    Indices.insert(Indices.end(), {A, B, C});
}

void FPartMesh::Append(const FPartMesh& Other)
{
    // Must be read before the insert, as the other mesh's index 0 becomes the first slot after the
    // existing vertices. With 10 vertices present, its triangle 0, 1, 2 is stored as 10, 11, 12.
    const auto Offset = static_cast<std::int32_t>(Vertices.size());
    Vertices.insert(Vertices.end(), Other.Vertices.begin(), Other.Vertices.end());
    for (const std::int32_t Index : Other.Indices)
    {
        Indices.push_back(Index + Offset);
    }
}

namespace
{
// Axis 0, 1 or 2 selects x, y or z. The source mesh stays untouched and texture coordinates are
// kept.
FPartMesh Mirror(const FPartMesh& Mesh, int Axis)
{
    FPartMesh Result = Mesh;
    for (FGenVertex& Vertex : Result.Vertices)
    {
        double* Position[3] = {&Vertex.Position.X, &Vertex.Position.Y, &Vertex.Position.Z};
        double* Normal[3] = {&Vertex.Normal.X, &Vertex.Normal.Y, &Vertex.Normal.Z};
        *Position[Axis] = -*Position[Axis];
        *Normal[Axis] = -*Normal[Axis];
    }
    // A reflection turns the winding round, so without this exchange the triangles would face
    // against their mirrored normals.
    for (std::size_t Index = 0; Index + 2 < Result.Indices.size(); Index += 3)
    {
        std::swap(Result.Indices[Index + 1], Result.Indices[Index + 2]);
    }
    return Result;
}
} // namespace

FPartMesh MirrorY(const FPartMesh& Mesh)
{
    return Mirror(Mesh, 1);
}

FPartMesh MirrorX(const FPartMesh& Mesh)
{
    return Mirror(Mesh, 0);
}

// Corners must run round the outline, and neighbours must differ: a repeated point gives both
// copies an edge of zero length, so both would be dropped. The fan starts at the first kept
// corner, which has to see the whole outline, as in a convex polygon. Normal may have any length
// and settles the winding, so the outline can run either way.
void AddFlatPolygon(FPartMesh& Mesh, std::span<const FVec> Corners, const FVec& Normal)
{
    // Points on a straight run between their neighbours would only add triangles without area.
    std::vector<FVec> Points;
    for (std::size_t Index = 0; Index < Corners.size(); ++Index)
    {
        const FVec& Previous = Corners[(Index + Corners.size() - 1) % Corners.size()];
        const FVec& Next = Corners[(Index + 1) % Corners.size()];
        const FVec Turn = Cross(Corners[Index] - Previous, Next - Corners[Index]);
        if (Dot(Turn, Turn) > 1e-12)
        {
            Points.push_back(Corners[Index]);
        }
    }
    const FVec Unit = Normalised(Normal);
    const auto First = static_cast<std::int32_t>(Mesh.Vertices.size());
    for (std::size_t Index = 0; Index < Points.size(); ++Index)
    {
        // Texture coordinates are spread over a circle by corner number, not by position: of four
        // corners, the first gets (1, 0.5) and the second (0.5, 1).
        const double Angle = 2.0 * std::numbers::pi * static_cast<double>(Index) / static_cast<double>(Points.size());
        Mesh.AddVertex(Points[Index], Unit, 0.5 + 0.5 * std::cos(Angle), 0.5 + 0.5 * std::sin(Angle));
    }
    // A fan of n corners gives n - 2 triangles; fewer than three kept corners give none.
    for (std::size_t Index = 2; Index < Points.size(); ++Index)
    {
        Mesh.AddTriangleFacing(First, First + static_cast<std::int32_t>(Index - 1),
                               First + static_cast<std::int32_t>(Index), Unit);
    }
}

void AddBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max)
{
    const int Cells[3] = {1, 1, 1};
    AddTessellatedBox(Mesh, Min, Max, Cells);
}

// Cells holds the number of divisions along x, y and z, each at least 1. A face uses the two
// counts of the axes it spans.
void AddTessellatedBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max, const int Cells[3])
{
    const double Low[3] = {Min.X, Min.Y, Min.Z};
    const double High[3] = {Max.X, Max.Y, Max.Z};
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        // Taking the axes in cyclic order keeps u x v on +Axis for all three: y x z = x, z x x =
        // y, x x y = z.
        const int AxisU = (Axis + 1) % 3;
        const int AxisV = (Axis + 2) % 3;
        const std::vector<double> Us = Steps(0.0, 1.0, Cells[AxisU]);
        const std::vector<double> Vs = Steps(0.0, 1.0, Cells[AxisV]);
        for (const int Side : {0, 1})
        {
            auto Point = [&](int I, int J)
            {
                double Coordinates[3];
                Coordinates[Axis] = Side == 0 ? Low[Axis] : High[Axis];
                Coordinates[AxisU] = Low[AxisU] + (High[AxisU] - Low[AxisU]) * Us[I];
                Coordinates[AxisV] = Low[AxisV] + (High[AxisV] - Low[AxisV]) * Vs[J];
                return FVec{Coordinates[0], Coordinates[1], Coordinates[2]};
            };
            // u x v runs along +Axis; the low face turns the other way.
            AddGrid(Mesh, Us, Vs, Point, Side == 0);
        }
    }
}

// The cut is 15% of the shortest side, at most 0.8. A 10 x 4 x 2 box gets 0.3 and a 10 cm cube
// 0.8. Two cuts together take no more than 30% of a side, so opposite ones cannot meet.
double ChamferFor(const FVec& Size)
{
    return std::min(0.15 * std::min({Size.X, Size.Y, Size.Z}), 0.8);
}

// Assembles 26 flat polygons: 6 faces, 12 edge strips and 8 corner triangles. They close up
// because their points all come from Corner, which yields three points per box corner, one on each
// adjoining face.
void AddChamferedBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max)
{
    const FVec Centre = (Min + Max) * 0.5;
    const FVec Half = (Max - Min) * 0.5;
    const double Chamfer = ChamferFor(Max - Min);
    // A point of the box from the signs of its outward directions: a sign of 0 keeps the coordinate inset.
    auto Corner = [&](int Sx, int Sy, int Sz, int Face)
    {
        const int Signs[3] = {Sx, Sy, Sz};
        const double Halves[3] = {Half.X, Half.Y, Half.Z};
        double Coordinates[3];
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            // The point lies in the plane of Face and is drawn in along the other two axes. For a
            // 10 x 4 x 2 box centred on the origin, corner (1, 1, 1) gives (5, 1.7, 0.7) on face 0
            // and (4.7, 2, 0.7) on face 1.
            const double Inset = Axis == Face ? 0.0 : Chamfer;
            Coordinates[Axis] = Signs[Axis] * (Halves[Axis] - Inset);
        }
        return Centre + FVec{Coordinates[0], Coordinates[1], Coordinates[2]};
    };
    // Faces.
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        for (const int Sign : {-1, 1})
        {
            std::array<FVec, 4> Points;
            int Count = 0;
            // The sign pairs walk round the face; row by row order would make the outline cross
            // itself.
            for (const auto& [A, B] : std::array<std::pair<int, int>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}})
            {
                int Signs[3];
                Signs[Axis] = Sign;
                Signs[(Axis + 1) % 3] = A;
                Signs[(Axis + 2) % 3] = B;
                Points[Count++] = Corner(Signs[0], Signs[1], Signs[2], Axis);
            }
            FVec Normal;
            (&Normal.X)[Axis] = Sign;
            AddFlatPolygon(Mesh, Points, Normal);
        }
    }
    // Edge strips between two faces.
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        const int AxisA = (Axis + 1) % 3;
        const int AxisB = (Axis + 2) % 3;
        for (const int SignA : {-1, 1})
        {
            for (const int SignB : {-1, 1})
            {
                std::array<FVec, 4> Points;
                int Count = 0;
                // Runs along the edge on one face and back on the other, so the four points go
                // round the strip.
                for (const auto& [Along, Face] :
                     std::array<std::pair<int, int>, 4>{{{-1, AxisA}, {1, AxisA}, {1, AxisB}, {-1, AxisB}}})
                {
                    int Signs[3];
                    Signs[Axis] = Along;
                    Signs[AxisA] = SignA;
                    Signs[AxisB] = SignB;
                    Points[Count++] = Corner(Signs[0], Signs[1], Signs[2], Face);
                }
                // The inset is the same on both axes, so the strip slopes at 45 degrees and equal
                // components give its exact direction.
                FVec Normal;
                (&Normal.X)[AxisA] = SignA;
                (&Normal.X)[AxisB] = SignB;
                AddFlatPolygon(Mesh, Points, Normal);
            }
        }
    }
    // Corner triangles.
    for (const int Sx : {-1, 1})
    {
        for (const int Sy : {-1, 1})
        {
            for (const int Sz : {-1, 1})
            {
                const std::array<FVec, 3> Points = {Corner(Sx, Sy, Sz, 0), Corner(Sx, Sy, Sz, 1),
                                                    Corner(Sx, Sy, Sz, 2)};
                AddFlatPolygon(Mesh, Points, FVec{double(Sx), double(Sy), double(Sz)});
            }
        }
    }
}

// Point and Skip receive lattice indices, not parameter values; Us and Vs set the lattice size and
// become the texture coordinates. Unflipped, the sheet faces along u x v. Skip(I, J) leaves out
// the cell between nodes I, J and I + 1, J + 1, and an empty Skip keeps every cell.
void AddGrid(FPartMesh& Mesh, std::span<const double> Us, std::span<const double> Vs,
             const std::function<FVec(int, int)>& Point, bool bFlip, const std::function<bool(int, int)>& Skip)
{
    const int CountU = static_cast<int>(Us.size());
    const int CountV = static_cast<int>(Vs.size());
    std::vector<FVec> Points(static_cast<std::size_t>(CountU * CountV));
    for (int I = 0; I < CountU; ++I)
    {
        for (int J = 0; J < CountV; ++J)
        {
            Points[I * CountV + J] = Point(I, J);
        }
    }
    // Triangles are gathered with lattice indices first, because normals need all the neighbours
    // and only nodes in use should become vertices.
    std::vector<std::int32_t> Triangles;
    auto Emit = [&](int A, int B, int C)
    {
        if (bFlip)
        {
            std::swap(B, C);
        }
        const FVec Normal = Cross(Points[C] - Points[A], Points[B] - Points[A]);
        // Drops triangles with practically no area, such as those where a lattice row shrinks to a
        // point at a sphere's pole.
        if (Dot(Normal, Normal) > 1e-10)
        {
            Triangles.insert(Triangles.end(), {A, B, C});
        }
    };
    for (int I = 0; I + 1 < CountU; ++I)
    {
        for (int J = 0; J + 1 < CountV; ++J)
        {
            if (Skip && Skip(I, J))
            {
                continue;
            }
            const int P00 = I * CountV + J;
            const int P01 = P00 + 1;
            const int P10 = P00 + CountV;
            const int P11 = P10 + 1;
            Emit(P00, P01, P10);
            Emit(P10, P01, P11);
        }
    }
    // The cross products are summed without normalising, so larger triangles weigh more in a
    // node's normal. Skipped cells add nothing. Where a sheet closes on itself, the first and last
    // rows remain separate nodes, which lets u or v run up to 1 there.
    std::vector<FVec> Normals(Points.size());
    std::vector<std::int32_t> Remap(Points.size(), -1);
    for (std::size_t Index = 0; Index < Triangles.size(); Index += 3)
    {
        const FVec& A = Points[Triangles[Index]];
        const FVec Normal = Cross(Points[Triangles[Index + 2]] - A, Points[Triangles[Index + 1]] - A);
        for (int Corner = 0; Corner < 3; ++Corner)
        {
            Normals[Triangles[Index + Corner]] = Normals[Triangles[Index + Corner]] + Normal;
        }
    }
    for (std::int32_t& Index : Triangles)
    {
        // A node becomes a vertex on first use and is shared from then on; -1 marks one not yet
        // added. Nodes inside an opening are never reached and leave no stray vertices.
        if (Remap[Index] < 0)
        {
            const int I = Index / CountV;
            const int J = Index % CountV;
            Remap[Index] = Mesh.AddVertex(Points[Index], Normalised(Normals[Index]), Us[I], Vs[J]);
        }
        Mesh.Indices.push_back(Remap[Index]);
    }
}

// Count is the number of intervals, so Count + 1 values come back, both ends included: Steps(0, 1,
// 4) gives 0, 0.25, 0.5, 0.75, 1. Count must be at least 1, as it is the divisor.
std::vector<double> Steps(double First, double Last, int Count)
{
    std::vector<double> Values;
    for (int Index = 0; Index <= Count; ++Index)
    {
        Values.push_back(First + (Last - First) * Index / Count);
    }
    return Values;
}

// Path needs at least two points, and neighbouring ones must differ to give a direction.
void AddTube(FPartMesh& Mesh, std::span<const FVec> Path, double Radius, int Sides)
{
    const int Count = static_cast<int>(Path.size());
    std::vector<FVec> Across(Count);
    std::vector<FVec> Up(Count);
    for (int Index = 0; Index < Count; ++Index)
    {
        // Inner points take the direction between their two neighbours, so the ring at a bend sits
        // between both segments; the end points have one segment to follow.
        const FVec Tangent = Normalised(Path[std::min(Index + 1, Count - 1)] - Path[std::max(Index - 1, 0)]);
        // A path running nearly along z would make the cross product with z vanish, so steep
        // stretches measure against x instead.
        const FVec Reference = std::abs(Tangent.Z) < 0.9 ? FVec{0, 0, 1} : FVec{1, 0, 0};
        Across[Index] = Normalised(Cross(Reference, Tangent));
        Up[Index] = Cross(Tangent, Across[Index]);
    }
    const std::vector<double> Us = Steps(0.0, 1.0, Count - 1);
    const std::vector<double> Vs = Steps(0.0, 1.0, Sides);
    auto Ring = [&](int I, double V)
    {
        const double Angle = 2.0 * std::numbers::pi * V;
        return Path[I] + Across[I] * (Radius * std::cos(Angle)) + Up[I] * (Radius * std::sin(Angle));
    };
    // Along the path crossed with around it points inward, hence the flip.
    AddGrid(
        Mesh, Us, Vs, [&](int I, int J) { return Ring(I, Vs[J]); }, true);
    for (const int End : {0, Count - 1})
    {
        std::vector<FVec> Cap;
        // Stops before Sides, since the ring at V = 1 falls on the one at V = 0 and AddFlatPolygon
        // needs distinct neighbours.
        for (int Side = 0; Side < Sides; ++Side)
        {
            Cap.push_back(Ring(End, static_cast<double>(Side) / Sides));
        }
        const FVec Outward = End == 0 ? Path[0] - Path[1] : Path[Count - 1] - Path[Count - 2];
        AddFlatPolygon(Mesh, Cap, Outward);
    }
}

// Rings counts the bands from the lower pole to the upper, Segments the slices around z. Longitude
// crossed with latitude points outward, so no flip is needed.
void AddSphere(FPartMesh& Mesh, const FVec& Centre, double Radius, int Segments, int Rings)
{
    const std::vector<double> Us = Steps(0.0, 1.0, Segments);
    const std::vector<double> Vs = Steps(0.0, 1.0, Rings);
    auto Point = [&](int I, int J)
    {
        const double Longitude = 2.0 * std::numbers::pi * Us[I];
        const double Latitude = std::numbers::pi * (Vs[J] - 0.5);
        return Centre + FVec{std::cos(Latitude) * std::cos(Longitude), std::cos(Latitude) * std::sin(Longitude),
                             std::sin(Latitude)} *
                            Radius;
    };
    AddGrid(Mesh, Us, Vs, Point, false);
}

// AxisA and AxisB carry the ring's size as well as its plane: their lengths are its radii, and
// unequal ones give an ellipse. Radius is that of the tube.
void AddTorus(FPartMesh& Mesh, const FVec& Centre, const FVec& AxisA, const FVec& AxisB, double Radius, int Segments,
              int Sides)
{
    const std::vector<double> Us = Steps(0.0, 1.0, Segments);
    const std::vector<double> Vs = Steps(0.0, 1.0, Sides);
    // Built from the same two vectors that set the direction of travel, so exchanging AxisA and
    // AxisB reverses both and the surface still faces outward.
    const FVec Axis = Normalised(Cross(AxisA, AxisB));
    auto Point = [&](int I, int J)
    {
        const double Angle = 2.0 * std::numbers::pi * Us[I];
        const FVec OnRing = Centre + AxisA * std::cos(Angle) + AxisB * std::sin(Angle);
        const FVec Outward = Normalised(AxisA * std::cos(Angle) + AxisB * std::sin(Angle));
        const double Around = 2.0 * std::numbers::pi * Vs[J];
        return OnRing + Outward * (Radius * std::cos(Around)) + Axis * (Radius * std::sin(Around));
    };
    AddGrid(Mesh, Us, Vs, Point, false);
}
