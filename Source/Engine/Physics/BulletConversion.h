// The seam to Bullet, private to the physics module: unit conversions (the solver works in metres, the engine in
// centimetres), the solver's copy of cooked meshes, and solver shapes made from engine geometry.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Transform.h"
#include "Engine/Core/Vector.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

class FImplicitObject;

inline constexpr double MetresPerCentimetre = 0.01;
inline constexpr double CentimetresPerMetre = 100.0;

inline btVector3 ToBulletPosition(const FVector& Centimetres)
{
    return btVector3(static_cast<btScalar>(Centimetres.X * MetresPerCentimetre),
                     static_cast<btScalar>(Centimetres.Y * MetresPerCentimetre),
                     static_cast<btScalar>(Centimetres.Z * MetresPerCentimetre));
}
inline FVector FromBulletPosition(const btVector3& Metres)
{
    return FVector(static_cast<double>(Metres.x()) * CentimetresPerMetre,
                   static_cast<double>(Metres.y()) * CentimetresPerMetre,
                   static_cast<double>(Metres.z()) * CentimetresPerMetre);
}
// Directions and other unit-free vectors.
inline btVector3 ToBulletVector(const FVector& V)
{
    return btVector3(static_cast<btScalar>(V.X), static_cast<btScalar>(V.Y), static_cast<btScalar>(V.Z));
}
inline FVector FromBulletVector(const btVector3& V)
{
    return FVector(static_cast<double>(V.x()), static_cast<double>(V.y()), static_cast<double>(V.z()));
}
inline btQuaternion ToBulletQuat(const FQuat& Q)
{
    return btQuaternion(static_cast<btScalar>(Q.X), static_cast<btScalar>(Q.Y), static_cast<btScalar>(Q.Z),
                        static_cast<btScalar>(Q.W));
}
inline FQuat FromBulletQuat(const btQuaternion& Q)
{
    return FQuat(static_cast<double>(Q.x()), static_cast<double>(Q.y()), static_cast<double>(Q.z()),
                 static_cast<double>(Q.w()));
}
// Rotation and translation only; the scale of an engine transform is baked into geometry, never into the solver.
inline btTransform ToBulletTransform(const FQuat& Rotation, const FVector& Translation)
{
    return btTransform(ToBulletQuat(Rotation.GetNormalized()), ToBulletPosition(Translation));
}

// The solver's side of one cooked triangle mesh: the vertices in metres and the tree over them. The triangles are
// the index buffer of the geometry that owns this record, read in place.
struct FBulletTriangleMesh
{
    std::vector<btScalar> VerticesMetres; // x, y, z per vertex
    std::unique_ptr<btTriangleIndexVertexArray> Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> Shape;
};

// The solver shape of Geometry and the placement of the solver shape within the geometry's local frame (Bullet
// boxes, spheres and capsules are centred at their origin). nullptr for geometry the solver cannot take.
struct FBulletShape
{
    std::unique_ptr<btCollisionShape> Shape; // owned by one physics shape alone
    FQuat OffsetRotation = FQuat::Identity;
    FVector OffsetTranslation; // cm
};
FBulletShape CreateBulletShape(const FImplicitObject& Geometry);

// The collision margin of solver shapes (m). Boxes, hulls, spheres and capsules keep their margin inside the
// geometry and meshes have none, so resting contact is at the true surface.
inline constexpr btScalar ConvexMarginMetres = 0.004f;
