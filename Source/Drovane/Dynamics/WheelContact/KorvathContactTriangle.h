// One triangle of ground handed to the mesh wheel contact: the top face of a slab of material, with the
// surface properties the tyre sees on it.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathPhysicsSurfaceSample.h"

#include <bit>
#include <cstddef>
#include <cstdint>

struct FKorvathCourseTriangleIndex;

struct FKorvathContactTriangle
{
    FKorvathCourseVector V0; // m, world; counter-clockwise seen from above when built from scene bodies
    FKorvathCourseVector V1;
    FKorvathCourseVector V2;
    double Thickness = 1e100; // m, slab depth without a bottom plane; 1e100 = unbounded
    FKorvathSurfaceSample Sample = MakePhysicsSurfaceSample(); // surface properties of the face
    FKorvathCourseVector SamplePoint; // m: velocity at p = Sample.Velocity + Sample.AngularVelocity x (p - SamplePoint)
    bool bHasBottomPlane = false;     // the slab's bottom is BottomPlane instead of Thickness
    double BottomPlane[4] = {0.0, 0.0, 1.0, 0.0};       // a, b, c, d of a x + b y + c z = d
    const FKorvathCourseTriangleIndex* Owner = nullptr; // index holding precomputed rows; null for scene facets
    std::size_t TriangleIndex = 0;                      // row in Owner's tables
};

namespace KorvathContactTriangleDetail
{
inline bool SameBits(double A, double B)
{
    return std::bit_cast<std::uint64_t>(A) == std::bit_cast<std::uint64_t>(B);
}

inline bool SameBits(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return SameBits(A.X, B.X) && SameBits(A.Y, B.Y) && SameBits(A.Z, B.Z);
}
} // namespace KorvathContactTriangleDetail

// A field added to either record must join HaveSameFields below, or a cached set with other contents would match.
static_assert(sizeof(FKorvathSurfaceSample) == 120 && sizeof(FKorvathContactTriangle) == 280,
              "HaveSameFields lists every field of the contact triangle and its sample");

// True when every field of A holds the same bits as in B: what a byte comparison would say if the record had no
// padding, whose bytes are left unset by a copy (0.0 and -0.0 differ, a NaN matches its own copy).
inline bool HaveSameFields(const FKorvathContactTriangle& A, const FKorvathContactTriangle& B)
{
    using KorvathContactTriangleDetail::SameBits;
    const FKorvathSurfaceSample& SA = A.Sample;
    const FKorvathSurfaceSample& SB = B.Sample;
    return SameBits(A.V0, B.V0) && SameBits(A.V1, B.V1) && SameBits(A.V2, B.V2) && SameBits(A.Thickness, B.Thickness) &&
           SameBits(SA.Height, SB.Height) && SameBits(SA.Friction, SB.Friction) &&
           SameBits(SA.RollingResistance, SB.RollingResistance) && SameBits(SA.Reserved, SB.Reserved) &&
           SameBits(SA.Normal, SB.Normal) && SameBits(SA.Velocity, SB.Velocity) &&
           SameBits(SA.AngularVelocity, SB.AngularVelocity) && SA.Source == SB.Source &&
           SA.SurfaceKind == SB.SurfaceKind && SameBits(A.SamplePoint, B.SamplePoint) &&
           A.bHasBottomPlane == B.bHasBottomPlane && SameBits(A.BottomPlane[0], B.BottomPlane[0]) &&
           SameBits(A.BottomPlane[1], B.BottomPlane[1]) && SameBits(A.BottomPlane[2], B.BottomPlane[2]) &&
           SameBits(A.BottomPlane[3], B.BottomPlane[3]) && A.Owner == B.Owner && A.TriangleIndex == B.TriangleIndex;
}
