// The mesh of one body part while the generator builds it, and the shapes the parts are made of. Everything is in
// centimetres, design space (x forward, y right, z up); a triangle (A, B, C) faces along (C - A) x (B - A).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct FVec
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

inline FVec operator+(const FVec& A, const FVec& B)
{
    return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
inline FVec operator-(const FVec& A, const FVec& B)
{
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
inline FVec operator*(const FVec& A, double S)
{
    return {A.X * S, A.Y * S, A.Z * S};
}
inline double Dot(const FVec& A, const FVec& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
inline FVec Cross(const FVec& A, const FVec& B)
{
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline FVec Normalised(const FVec& A)
{
    const double Length = std::sqrt(Dot(A, A));
    return Length > 1e-12 ? A * (1.0 / Length) : FVec{};
}
inline FVec Lerp(const FVec& A, const FVec& B, double T)
{
    return A + (B - A) * T;
}

struct FGenVertex
{
    FVec Position;
    FVec Normal;
    double U = 0.0;
    double V = 0.0;
};

struct FPartMesh
{
    std::vector<FGenVertex> Vertices;
    std::vector<std::int32_t> Indices;

    std::int32_t AddVertex(const FVec& Position, const FVec& Normal, double U, double V);
    // Adds (A, B, C) or (A, C, B), whichever faces along Facing.
    void AddTriangleFacing(std::int32_t A, std::int32_t B, std::int32_t C, const FVec& Facing);
    void Append(const FPartMesh& Other);
};

// The mirror image across y = 0 (a right part from its left twin), wound to face outward again.
FPartMesh MirrorY(const FPartMesh& Mesh);
// The mirror image across x = 0 (a rear arch from the front one).
FPartMesh MirrorX(const FPartMesh& Mesh);

// A flat convex polygon facing along Normal, fanned from its first point, with its own vertices.
void AddFlatPolygon(FPartMesh& Mesh, std::span<const FVec> Points, const FVec& Normal);
// A flat-shaded box between two corners.
void AddBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max);
// A flat-shaded box whose faces are grids of Cells[axis] cells along each axis, so that a face carries many
// vertices (lamp faces: halo and seating samples).
void AddTessellatedBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max, const int Cells[3]);
// A flat-shaded box with bevelled edges and corners: six faces, twelve edge strips and eight corner triangles
// (96 vertices, 44 triangles); the bevel is 15 % of the smallest size, at most 0.8 cm.
void AddChamferedBox(FPartMesh& Mesh, const FVec& Min, const FVec& Max);

// A smoothly shaded grid of points Point(i, j) for i < Us.size(), j < Vs.size(), UV0 (Us[i], Vs[j]). The cell
// (i, j) is split into (i, j), (i, j + 1), (i + 1, j) and (i + 1, j), (i, j + 1), (i + 1, j + 1), facing along
// the u tangent crossed with the v tangent (the other way with bFlip). Cells for which Skip is true are left out,
// triangles without area are dropped, and vertices no triangle uses are not kept.
void AddGrid(FPartMesh& Mesh, std::span<const double> Us, std::span<const double> Vs,
             const std::function<FVec(int, int)>& Point, bool bFlip,
             const std::function<bool(int, int)>& Skip = nullptr);

// Count + 1 values from First to Last, evenly spaced.
std::vector<double> Steps(double First, double Last, int Count);

// A closed tube of Radius around a path, Sides around; flat caps at both ends.
void AddTube(FPartMesh& Mesh, std::span<const FVec> Path, double Radius, int Sides);
// A sphere of Radius around Centre.
void AddSphere(FPartMesh& Mesh, const FVec& Centre, double Radius, int Segments, int Rings);
// A closed ring tube: centre line an ellipse of semi-axes AxisA, AxisB (vectors) about Centre, tube radius Radius.
void AddTorus(FPartMesh& Mesh, const FVec& Centre, const FVec& AxisA, const FVec& AxisB, double Radius, int Segments,
              int Sides);
