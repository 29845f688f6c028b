// The plain 3-vector and texture coordinate of the visible vehicle's procedural meshes (centimetres in a part's own
// frame), with the few operations the mesh builders need; the engine's vector types are out of reach of this layer.
#pragma once

#include <cmath>

struct FKorvathMeshVector
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    friend bool operator==(const FKorvathMeshVector&, const FKorvathMeshVector&) = default;
};

struct FKorvathMeshUV
{
    double U = 0.0;
    double V = 0.0;

    friend bool operator==(const FKorvathMeshUV&, const FKorvathMeshUV&) = default;
};

inline FKorvathMeshVector operator+(const FKorvathMeshVector& A, const FKorvathMeshVector& B)
{
    return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}

inline FKorvathMeshVector operator-(const FKorvathMeshVector& A, const FKorvathMeshVector& B)
{
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

inline FKorvathMeshVector operator*(const FKorvathMeshVector& A, double Scale)
{
    return {A.X * Scale, A.Y * Scale, A.Z * Scale};
}

inline FKorvathMeshVector operator*(double Scale, const FKorvathMeshVector& A)
{
    return {A.X * Scale, A.Y * Scale, A.Z * Scale};
}

inline double Dot(const FKorvathMeshVector& A, const FKorvathMeshVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

inline FKorvathMeshVector Cross(const FKorvathMeshVector& A, const FKorvathMeshVector& B)
{
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}

inline double Length(const FKorvathMeshVector& A)
{
    return std::sqrt(Dot(A, A));
}

// A vector of squared length exactly 1 comes back unchanged, one below 1e-8 becomes the zero vector; every builder
// normalises its directions this way, so the meshes come out the same bit for bit wherever they are built.
inline FKorvathMeshVector SafeNormal(const FKorvathMeshVector& A)
{
    const double SquaredLength = Dot(A, A);
    if (SquaredLength == 1.0)
    {
        return A;
    }
    if (SquaredLength < 1e-8)
    {
        return {};
    }
    const double Size = std::sqrt(SquaredLength);
    return {A.X / Size, A.Y / Size, A.Z / Size};
}
