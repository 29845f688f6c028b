/*
 * Stateless ray, overlap and closest-point tests on simple shapes in double precision. The ray
 * tests return the first hit along the ray or nothing; for the solid shapes, a start inside gives
 * distance 0, a normal facing back along the ray and a set inside flag. The two overlap tests look
 * for a separating axis and stop at the first one found. Touching counts as contact in both.
 */
#include "Engine/Physics/QueryGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The box is centred on the origin and aligned to the axes, so the caller brings the ray into the
// box's frame. The ray is clipped against three pairs of faces; it hits if the last entry comes
// before the first exit. With Half.X 10, a start at X -30 heading along +X enters at 20 and leaves
// at 40, with normal -X.
std::optional<FRayHitLocal> RayBox(const FVector& Start, const FVector& Direction, double Length, const FVector& Half)
{
    if (std::abs(Start.X) <= Half.X && std::abs(Start.Y) <= Half.Y && std::abs(Start.Z) <= Half.Z)
    {
        return FRayHitLocal{0.0, -Direction, true};
    }
    double Enter = -std::numeric_limits<double>::max();
    double Exit = std::numeric_limits<double>::max();
    int EnterAxis = -1;
    double EnterSign = 0.0;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        const double S = Start[Axis];
        const double D = Direction[Axis];
        const double H = Half[Axis];
        // A ray parallel to this pair of faces is either outside them for its whole length or not
        // limited by them; skipping also avoids dividing by zero.
        if (D == 0.0)
        {
            if (S < -H || S > H)
            {
                return std::nullopt;
            }
            continue;
        }
        double Near = (-H - S) / D;
        double Far = (H - S) / D;
        double Sign = -1.0; // entering through the -H face
        // Travelling towards negative values, the ray meets the +H face first, so the distances
        // swap and the normal turns positive.
        if (Near > Far)
        {
            std::swap(Near, Far);
            Sign = 1.0;
        }
        if (Near > Enter)
        {
            Enter = Near;
            EnterAxis = Axis;
            EnterSign = Sign;
        }
        Exit = std::min(Exit, Far);
    }
    // A negative Enter means the box lies behind the start, as starts inside were handled above.
    if (EnterAxis < 0 || Enter > Exit || Enter < 0.0 || Enter > Length)
    {
        return std::nullopt;
    }
    FVector Normal;
    Normal[EnterAxis] = EnterSign;
    return FRayHitLocal{Enter, Normal, false};
}

// Solves the quadratic for the distance with its leading coefficient taken as 1, so Direction must
// be of unit length. For radius 5 at the origin and a start at X -20 heading along +X, B is -20, C
// is 375 and the discriminant 25, which gives 20 - 5 = 15.
std::optional<FRayHitLocal> RaySphere(const FVector& Start, const FVector& Direction, double Length,
                                      const FVector& Center, double Radius)
{
    const FVector M = Start - Center;
    const double C = M.SizeSquared() - Radius * Radius;
    if (C <= 0.0)
    {
        return FRayHitLocal{0.0, -Direction, true};
    }
    const double B = M | Direction;
    // The start is outside here, so a ray pointing away from the centre cannot hit.
    if (B > 0.0)
    {
        return std::nullopt;
    }
    const double Discriminant = B * B - C;
    if (Discriminant < 0.0)
    {
        return std::nullopt;
    }
    const double T = -B - std::sqrt(Discriminant);
    if (T > Length)
    {
        return std::nullopt;
    }
    return FRayHitLocal{std::max(T, 0.0), (M + Direction * T).GetSafeNormal(0.0), false};
}

// Treats the hull as the space behind planes with outward normals. Distances are multiples of
// Direction, which need not be of unit length. With no planes, the start counts as inside.
std::optional<FRayHitLocal> RayConvex(const FVector& Start, const FVector& Direction, double Length,
                                      const std::vector<FConvexHullPlane>& Planes)
{
    double Enter = -std::numeric_limits<double>::max();
    // Starting at Length makes the final Enter > Exit test also reject hits beyond the end of the
    // ray.
    double Exit = Length;
    const FConvexHullPlane* EnterPlane = nullptr;
    bool bInside = true;
    for (const FConvexHullPlane& Plane : Planes)
    {
        const double Distance = (Start - Plane.Point) | Plane.Normal;
        const double Denominator = Direction | Plane.Normal;
        bInside = bInside && Distance <= 0.0;
        if (Denominator == 0.0)
        {
            if (Distance > 0.0)
            {
                return std::nullopt;
            }
            continue;
        }
        const double T = -Distance / Denominator;
        // The ray is in the hull only after crossing every plane that faces it, so the largest
        // entry counts: with entries at 4 and 7, it is 7.
        if (Denominator < 0.0 && T > Enter)
        {
            Enter = T;
            EnterPlane = &Plane;
        }
        else if (Denominator > 0.0)
        {
            Exit = std::min(Exit, T);
        }
    }
    if (bInside)
    {
        return FRayHitLocal{0.0, -Direction.GetSafeNormal(0.0), true};
    }
    if (EnterPlane == nullptr || Enter < 0.0 || Enter > Exit)
    {
        return std::nullopt;
    }
    return FRayHitLocal{Enter, EnterPlane->Normal, false};
}

// The Möller-Trumbore test: U and V are the weights of B and C at the hit point, and the edges
// count as part of the triangle. Both sides can be hit, and the normal is flipped to face the ray.
std::optional<FRayHitLocal> RayTriangle(const FVector& Start, const FVector& Direction, double Length, const FVector& A,
                                        const FVector& B, const FVector& C)
{
    const FVector E1 = B - A;
    const FVector E2 = C - A;
    const FVector P = Direction ^ E2;
    const double Determinant = E1 | P;
    // Zero when the ray is parallel to the triangle's plane or the triangle has no area.
    if (Determinant == 0.0)
    {
        return std::nullopt;
    }
    const double InverseDeterminant = 1.0 / Determinant;
    const FVector T = Start - A;
    const double U = (T | P) * InverseDeterminant;
    if (U < 0.0 || U > 1.0)
    {
        return std::nullopt;
    }
    const FVector Q = T ^ E1;
    const double V = (Direction | Q) * InverseDeterminant;
    if (V < 0.0 || U + V > 1.0)
    {
        return std::nullopt;
    }
    const double Distance = (E2 | Q) * InverseDeterminant;
    if (Distance < 0.0 || Distance > Length)
    {
        return std::nullopt;
    }
    FVector Normal = (E1 ^ E2).GetSafeNormal(0.0);
    if ((Normal | Direction) > 0.0)
    {
        Normal = -Normal;
    }
    return FRayHitLocal{Distance, Normal, false};
}

// Tests the 3 face axes of each box and the 9 cross products of their edges. The result carries
// the smallest depth found and a normal pointing from B towards A, the direction that pushes A
// out.
std::optional<FBoxOverlap> OverlapBoxes(const FVector& CenterA, const FQuat& RotationA, const FVector& HalfA,
                                        const FVector& CenterB, const FQuat& RotationB, const FVector& HalfB)
{
    const FVector AxesA[3] = {RotationA.GetAxisX(), RotationA.GetAxisY(), RotationA.GetAxisZ()};
    const FVector AxesB[3] = {RotationB.GetAxisX(), RotationB.GetAxisY(), RotationB.GetAxisZ()};
    const FVector Offset = CenterA - CenterB;
    FBoxOverlap Best{std::numeric_limits<double>::max(), FVector::ZeroVector};
    auto TestAxis = [&](FVector Axis) -> bool
    {
        const double Size = Axis.Size();
        // Parallel edges have no usable cross product, so the axis is skipped by reporting no
        // separation.
        if (Size < 1e-9)
        {
            return true;
        }
        Axis /= Size;
        const double ProjectA = HalfA.X * std::abs(AxesA[0] | Axis) + HalfA.Y * std::abs(AxesA[1] | Axis) +
                                HalfA.Z * std::abs(AxesA[2] | Axis);
        const double ProjectB = HalfB.X * std::abs(AxesB[0] | Axis) + HalfB.Y * std::abs(AxesB[1] | Axis) +
                                HalfB.Z * std::abs(AxesB[2] | Axis);
        const double Distance = Offset | Axis;
        // Aligned boxes with half sizes 5 and 5 and centres 8 apart overlap by 5 + 5 - 8 = 2. The
        // axis was normalised above so that depths compare between axes.
        const double Depth = ProjectA + ProjectB - std::abs(Distance);
        if (Depth < 0.0)
        {
            return false;
        }
        if (Depth < Best.Depth)
        {
            Best.Depth = Depth;
            Best.Normal = Distance >= 0.0 ? Axis : -Axis;
        }
        return true;
    };
    for (int I = 0; I < 3; ++I)
    {
        if (!TestAxis(AxesA[I]) || !TestAxis(AxesB[I]))
        {
            return std::nullopt;
        }
    }
    for (int I = 0; I < 3; ++I)
    {
        for (int J = 0; J < 3; ++J)
        {
            if (!TestAxis(AxesA[I] ^ AxesB[J]))
            {
                return std::nullopt;
            }
        }
    }
    return Best;
}

// The triangle is given in the frame of a box centred on the origin. The axes are the box's faces,
// the triangle's normal and the 9 edge cross products. They are not normalised, because only the
// comparison matters and both sides scale alike.
bool OverlapBoxTriangle(const FVector& Half, const FVector& A, const FVector& B, const FVector& C)
{
    const FVector Vertices[3] = {A, B, C};
    auto Separated = [&](const FVector& Axis)
    {
        if (Axis.SizeSquared() < 1e-24)
        {
            return false;
        }
        double Min = std::numeric_limits<double>::max();
        double Max = -std::numeric_limits<double>::max();
        for (const FVector& Vertex : Vertices)
        {
            const double P = Vertex | Axis;
            Min = std::min(Min, P);
            Max = std::max(Max, P);
        }
        const double Radius = Half.X * std::abs(Axis.X) + Half.Y * std::abs(Axis.Y) + Half.Z * std::abs(Axis.Z);
        // If Half.X is 5 and the triangle spans X 6 to 9, Min exceeds the radius and the X axis
        // separates them.
        return Min > Radius || Max < -Radius;
    };
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        FVector Unit;
        Unit[Axis] = 1.0;
        if (Separated(Unit))
        {
            return false;
        }
    }
    const FVector Edges[3] = {B - A, C - B, A - C};
    if (Separated(Edges[0] ^ Edges[1]))
    {
        return false;
    }
    for (const FVector& Edge : Edges)
    {
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            FVector Unit;
            Unit[Axis] = 1.0;
            if (Separated(Unit ^ Edge))
            {
                return false;
            }
        }
    }
    return true;
}

// Finds which part of the triangle is nearest to P, a corner, an edge or the interior, using dot
// products only. The interior formula at the end relies on the corner and edge cases having
// returned already.
FVector ClosestPointOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C)
{
    const FVector AB = B - A;
    const FVector AC = C - A;
    const FVector AP = P - A;
    const double D1 = AB | AP;
    const double D2 = AC | AP;
    if (D1 <= 0.0 && D2 <= 0.0)
    {
        return A;
    }
    const FVector BP = P - B;
    const double D3 = AB | BP;
    const double D4 = AC | BP;
    if (D3 >= 0.0 && D4 <= D3)
    {
        return B;
    }
    const double VC = D1 * D4 - D3 * D2;
    if (VC <= 0.0 && D1 >= 0.0 && D3 <= 0.0)
    {
        // Projects P onto AB. With A at the origin, B at X 10 and P above X 4, D1 is 40 and D3 is
        // -60, so the fraction is 0.4.
        return A + AB * (D1 / (D1 - D3));
    }
    const FVector CP = P - C;
    const double D5 = AB | CP;
    const double D6 = AC | CP;
    if (D6 >= 0.0 && D5 <= D6)
    {
        return C;
    }
    const double VB = D5 * D2 - D1 * D6;
    if (VB <= 0.0 && D2 >= 0.0 && D6 <= 0.0)
    {
        return A + AC * (D2 / (D2 - D6));
    }
    const double VA = D3 * D6 - D5 * D4;
    if (VA <= 0.0 && (D4 - D3) >= 0.0 && (D5 - D6) >= 0.0)
    {
        return B + (C - B) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
    }
    // VA, VB and VC are unscaled weights of the corners; dividing by their sum makes them add up
    // to 1.
    const double Denominator = 1.0 / (VA + VB + VC);
    return A + AB * (VB * Denominator) + AC * (VC * Denominator);
}
