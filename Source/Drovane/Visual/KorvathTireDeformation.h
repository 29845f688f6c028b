// The tyre's per-frame shape: its built vertices spun by the wheel's angle, stretched to the configured wheel and
// squashed below the contact plane; and the record of the last shape, so that an unchanged wheel costs nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>

// What a tyre's shape depends on; the cache of one wheel holds the values of its last deformation.
struct FKorvathTireShape
{
    bool bInContact = false;
    double SpinAngle = 0.0;  // rad
    double Deflection = 0.0; // m, tyre penetration
    double Radius = 0.435;   // m, configured wheel radius
    double Width = 0.265;    // m, configured tyre width
};

struct FKorvathTireCache
{
    bool bValid = false; // the tyre has been deformed at least once
    FKorvathTireShape Shape;
};

// True when the tyre must be reshaped: never shaped, a new contact state or wheel size, or a spin (modulo a turn) or
// deflection that moved by 5e-5 or more.
inline bool NeedsTireDeformation(const FKorvathTireCache& Cache, const FKorvathTireShape& Shape)
{
    return !Cache.bValid || Shape.bInContact != Cache.Shape.bInContact || Shape.Radius != Cache.Shape.Radius ||
           Shape.Width != Cache.Shape.Width ||
           std::abs(std::remainder(Shape.SpinAngle - Cache.Shape.SpinAngle, 2.0 * std::numbers::pi)) >= 5e-5 ||
           std::abs(Shape.Deflection - Cache.Shape.Deflection) >= 5e-5;
}

// Writes the shaped tyre (cm, wheel frame) into Vertices and Normals from the built ones. The rotation is the spin
// root's, normals are turned but not stretched, and in contact everything below the plane Deflection - Radius under
// the wheel centre keeps a tenth of its depth. Works on any vector type with X, Y and Z; the spans run in parallel
// and only the shortest length is shaped.
template <class FBaseVector, class FVectorOut>
void DeformTire(const FKorvathTireShape& Shape, std::span<const FBaseVector> BaseVertices,
                std::span<const FBaseVector> BaseNormals, std::span<FVectorOut> Vertices, std::span<FVectorOut> Normals)
{
    const double S = std::sin(Shape.SpinAngle);
    const double C = std::cos(Shape.SpinAngle);
    const double RadiusScale = Shape.Radius / 0.435;
    const double WidthScale = Shape.Width / 0.265;
    const double Plane = Shape.Deflection * 100.0 - Shape.Radius * 100.0;
    std::size_t Count = BaseVertices.size();
    Count = Count < BaseNormals.size() ? Count : BaseNormals.size();
    Count = Count < Vertices.size() ? Count : Vertices.size();
    Count = Count < Normals.size() ? Count : Normals.size();
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        const FBaseVector& B = BaseVertices[Index];
        const FBaseVector& N = BaseNormals[Index];
        double Z = (B.Z * C - B.X * S) * RadiusScale;
        if (Shape.bInContact && Z < Plane)
        {
            Z = Plane + (Z - Plane) * 0.1;
        }
        Vertices[Index].X = (B.Z * S + B.X * C) * RadiusScale;
        Vertices[Index].Y = B.Y * WidthScale;
        Vertices[Index].Z = Z;
        Normals[Index].X = N.Z * S + N.X * C;
        Normals[Index].Y = N.Y;
        Normals[Index].Z = N.Z * C - N.X * S;
    }
}
