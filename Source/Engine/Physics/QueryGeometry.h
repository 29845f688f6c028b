// Exact query tests in doubles, private to the physics module: rays against boxes, spheres and triangles, and
// overlaps of oriented boxes with boxes, spheres and triangles.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"

#include "Engine/Physics/ConvexHullGeometry.h"

#include <optional>
#include <vector>

struct FRayHitLocal
{
    double Distance = 0.0; // along the ray, same units as the inputs
    FVector Normal;        // unit, facing the ray's start
    bool bStartInside = false;
};

// A ray from Start along the unit Direction over Length against the box [-Half, Half]. A start inside gives
// distance 0 with the normal against the direction.
std::optional<FRayHitLocal> RayBox(const FVector& Start, const FVector& Direction, double Length, const FVector& Half);
std::optional<FRayHitLocal> RaySphere(const FVector& Start, const FVector& Direction, double Length,
                                      const FVector& Center, double Radius);
// A ray against the convex region behind Planes (each plane's normal points out). Direction need not be unit:
// distances are in units of its length. The normal is the hit plane's, unnormalised frame-wise (local).
std::optional<FRayHitLocal> RayConvex(const FVector& Start, const FVector& Direction, double Length,
                                      const std::vector<FConvexHullPlane>& Planes);
// Both faces count; the normal faces the start.
std::optional<FRayHitLocal> RayTriangle(const FVector& Start, const FVector& Direction, double Length, const FVector& A,
                                        const FVector& B, const FVector& C);

// Separating-axis test of two oriented boxes. On overlap, the smallest depth and the axis (from B towards A)
// along which it is found.
struct FBoxOverlap
{
    double Depth = 0.0;
    FVector Normal;
};
std::optional<FBoxOverlap> OverlapBoxes(const FVector& CenterA, const FQuat& RotationA, const FVector& HalfA,
                                        const FVector& CenterB, const FQuat& RotationB, const FVector& HalfB);
// The triangle A, B, C given in the frame of the box [-Half, Half].
bool OverlapBoxTriangle(const FVector& Half, const FVector& A, const FVector& B, const FVector& C);
// The point of triangle A, B, C closest to P.
FVector ClosestPointOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C);
