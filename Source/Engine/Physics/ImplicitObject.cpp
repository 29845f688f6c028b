/*
 * Builds immutable collision geometry through factories that return nullptr for unusable
 * arguments, and derives bounds, volume, centre of mass and unit inertia from it. The type tag
 * decides which fields carry meaning: corners, centres and radius for primitives, a shared hull or
 * mesh, or an inner object with a scale for wrappers. A wrapper holds only a plain hull or mesh
 * object, so queries recurse one level at most. Kinds without a formula of their own take their
 * mass figures from CalculateBounds.
 */
#include "Engine/Physics/ImplicitObject.h"

#include <cmath>
#include <numbers>

namespace
{
bool IsFinitePositive(double Value)
{
    return std::isfinite(Value) && Value > 0.0;
}

// Volume and unit inertia of a solid box of this size (cm).
FVector BoxUnitInertia(const FVector& Size)
{
    // Per unit mass, each axis gets the sum of the squares of the other two sides over 12: a 2 x 4
    // x 6 box gives (52, 40, 20) / 12.
    return FVector(Size.Y * Size.Y + Size.Z * Size.Z, Size.X * Size.X + Size.Z * Size.Z,
                   Size.X * Size.X + Size.Y * Size.Y) /
           12.0;
}
} // namespace

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeBox(const FVector& Min, const FVector& Max)
{
    // Equal corners on an axis pass, so a flat box is accepted and has zero volume.
    if (Min.ContainsNaN() || Max.ContainsNaN() || Min.X > Max.X || Min.Y > Max.Y || Min.Z > Max.Z)
    {
        return nullptr;
    }
    // The constructor is private, which std::make_shared cannot reach, so the object is created
    // with new inside the class.
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Box;
    Object->A = Min;
    Object->B = Max;
    return Object;
}

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeSphere(const FVector& Center, double Radius)
{
    if (Center.ContainsNaN() || !IsFinitePositive(Radius))
    {
        return nullptr;
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Sphere;
    Object->A = Center;
    Object->Radius = Radius;
    return Object;
}

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeCapsule(const FVector& X1, const FVector& X2, double Radius)
{
    // X1 may equal X2; the capsule then has the extent of a sphere.
    if (X1.ContainsNaN() || X2.ContainsNaN() || !IsFinitePositive(Radius))
    {
        return nullptr;
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Capsule;
    Object->A = X1;
    Object->B = X2;
    Object->Radius = Radius;
    return Object;
}

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeConvex(std::shared_ptr<const FConvexHullGeometry> Hull)
{
    if (!Hull)
    {
        return nullptr;
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Convex;
    Object->Convex = std::move(Hull);
    return Object;
}

std::shared_ptr<const FImplicitObject>
FImplicitObject::MakeTriangleMesh(std::shared_ptr<const FTriangleMeshGeometry> Mesh)
{
    if (!Mesh)
    {
        return nullptr;
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::TriangleMesh;
    Object->Mesh = std::move(Mesh);
    return Object;
}

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeScaled(std::shared_ptr<const FImplicitObject> Inner,
                                                                   const FVector& Scale)
{
    // Refusing other kinds as Inner is what keeps wrappers from nesting. Negative components pass
    // and mirror the geometry, while a zero would flatten it.
    if (!Inner || (Inner->Type != EImplicitObjectType::Convex && Inner->Type != EImplicitObjectType::TriangleMesh) ||
        Scale.ContainsNaN() || Scale.X == 0.0 || Scale.Y == 0.0 || Scale.Z == 0.0)
    {
        return nullptr;
    }
    if (Scale == FVector::OneVector)
    {
        // The comparison is with exactly one on all axes, so readers of an instanced wrapper can
        // ignore Scale.
        return MakeInstanced(std::move(Inner));
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Scaled;
    Object->Inner = std::move(Inner);
    Object->Scale = Scale;
    return Object;
}

std::shared_ptr<const FImplicitObject> FImplicitObject::MakeInstanced(std::shared_ptr<const FImplicitObject> Inner)
{
    if (!Inner || (Inner->Type != EImplicitObjectType::Convex && Inner->Type != EImplicitObjectType::TriangleMesh))
    {
        return nullptr;
    }
    std::shared_ptr<FImplicitObject> Object(new FImplicitObject());
    Object->Type = EImplicitObjectType::Instanced;
    Object->Inner = std::move(Inner);
    return Object;
}

std::shared_ptr<const FImplicitObject>
FImplicitObject::ApplyScale(const std::shared_ptr<const FImplicitObject>& Geometry, const FVector& Scale)
{
    if (!Geometry || Scale.ContainsNaN() || Scale.X == 0.0 || Scale.Y == 0.0 || Scale.Z == 0.0)
    {
        return nullptr;
    }
    switch (Geometry->Type)
    {
    case EImplicitObjectType::Box:
    {
        // A negative factor swaps the corners on its axis, and MakeBox refuses Min > Max, so they
        // are sorted again: X from 1 to 3 scaled by -2 gives -2 and -6, stored as -6 to -2.
        const FVector P = Geometry->A * Scale;
        const FVector Q = Geometry->B * Scale;
        return MakeBox(FVector(std::min(P.X, Q.X), std::min(P.Y, Q.Y), std::min(P.Z, Q.Z)),
                       FVector(std::max(P.X, Q.X), std::max(P.Y, Q.Y), std::max(P.Z, Q.Z)));
    }
    case EImplicitObjectType::Sphere:
        // The result stays a sphere under a non-uniform scale, sized by the largest factor
        // regardless of sign: (1, -3, 2) turns a radius of 10 into 30.
        return MakeSphere(Geometry->A * Scale, Geometry->Radius * Scale.GetAbsMax());
    case EImplicitObjectType::Capsule:
        // The radius follows X and Y only, which suits a capsule standing along Z. Scale (2, 1, 5)
        // doubles the radius and makes such a segment five times as long.
        return MakeCapsule(Geometry->A * Scale, Geometry->B * Scale,
                           Geometry->Radius * std::max(std::abs(Scale.X), std::abs(Scale.Y)));
    case EImplicitObjectType::Convex:
    case EImplicitObjectType::TriangleMesh:
        return MakeScaled(Geometry, Scale);
    case EImplicitObjectType::Instanced:
        // The wrapped object is passed on, because MakeScaled refuses a wrapper as its Inner.
        return MakeScaled(Geometry->Inner, Scale);
    case EImplicitObjectType::Scaled:
        // Scales multiply into a single wrapper. A scale of 2 followed by 0.5 on all axes gives
        // exactly one, and so an instanced wrapper again.
        return MakeScaled(Geometry->Inner, Geometry->Scale * Scale);
    }
    return nullptr;
}

FBox FImplicitObject::CalculateBounds() const
{
    switch (Type)
    {
    case EImplicitObjectType::Box:
        return FBox(A, B);
    case EImplicitObjectType::Sphere:
        return FBox(A - FVector(Radius), A + FVector(Radius));
    case EImplicitObjectType::Capsule:
        return FBox(FVector(std::min(A.X, B.X), std::min(A.Y, B.Y), std::min(A.Z, B.Z)) - FVector(Radius),
                    FVector(std::max(A.X, B.X), std::max(A.Y, B.Y), std::max(A.Z, B.Z)) + FVector(Radius));
    case EImplicitObjectType::Convex:
        return FBox(std::span<const FVector>(Convex->Vertices));
    case EImplicitObjectType::TriangleMesh:
        return Mesh->LocalBounds;
    case EImplicitObjectType::Instanced:
        return Inner->CalculateBounds();
    case EImplicitObjectType::Scaled:
    {
        // Scale acts along the same local axes as the box, so scaling two corners is enough;
        // sorting them handles mirrored axes.
        const FBox Local = Inner->CalculateBounds();
        const FVector P = Local.Min * Scale;
        const FVector Q = Local.Max * Scale;
        return FBox(FVector(std::min(P.X, Q.X), std::min(P.Y, Q.Y), std::min(P.Z, Q.Z)),
                    FVector(std::max(P.X, Q.X), std::max(P.Y, Q.Y), std::max(P.Z, Q.Z)));
    }
    }
    return FBox();
}

double FImplicitObject::GetVolume() const
{
    switch (Type)
    {
    case EImplicitObjectType::Sphere:
        return 4.0 / 3.0 * std::numbers::pi * Radius * Radius * Radius;
    case EImplicitObjectType::Capsule:
        // A cylinder over the segment plus two half spheres. Radius 1 and length 3 give pi * (3 +
        // 4/3), about 13.6 cm3.
        return std::numbers::pi * Radius * Radius * ((B - A).Size() + 4.0 / 3.0 * Radius);
    default:
        // Hulls land here too and count with the volume of their bounding box.
        return CalculateBounds().GetVolume();
    }
}

FVector FImplicitObject::GetCenterOfMass() const
{
    switch (Type)
    {
    case EImplicitObjectType::Sphere:
        return A;
    case EImplicitObjectType::Capsule:
        return (A + B) * 0.5;
    default:
        return CalculateBounds().GetCenter();
    }
}

FVector FImplicitObject::GetUnitInertia() const
{
    switch (Type)
    {
    case EImplicitObjectType::Sphere:
        return FVector(0.4 * Radius * Radius);
    default:
        // Capsules use the box formula as well, unlike in GetVolume. The box's centre coincides
        // with what GetCenterOfMass returns, so the inertia refers to the right point.
        return BoxUnitInertia(CalculateBounds().GetSize());
    }
}
