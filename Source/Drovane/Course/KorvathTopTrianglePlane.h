// The plan record of one top triangle: widened bounds and the plane z = Z0 + DzDx x + DzDy y.
#pragma once

// The depth of the solid under a top triangle: a deck on an elevated section, or the ground itself.
inline constexpr double KorvathDeckThickness = 0.32;   // m
inline constexpr double KorvathSolidThickness = 1e100; // m, down to the ground

// Aligned to a cache line, so that the box and point queries read one line per plane.
struct alignas(64) FKorvathTopTrianglePlane
{
    // m, widened plan bounds; MinX = 1e100 and MaxX = -1e100 for a triangle with no plan area, so that no box test
    // accepts it (its plane is then flat at 0)
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    double DzDx = 0.0;      // slope along x
    double DzDy = 0.0;      // slope along y
    double Z0 = 0.0;        // m, plane height at the origin
    double Thickness = 0.0; // m: KorvathSolidThickness or KorvathDeckThickness
};

// Whether the triangle has a plane (a non-zero plan area).
inline bool HasPlane(const FKorvathTopTrianglePlane& Plane)
{
    return Plane.MinX <= Plane.MaxX;
}
