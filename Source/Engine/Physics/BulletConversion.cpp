/*
 * Turns engine collision geometry in centimetres into Bullet shapes in metres, each with the
 * offset that places it in the geometry's local frame. CreateBulletShape switches on the geometry
 * type: boxes, spheres and capsules become centred primitives plus an offset, while hulls go
 * through MakeHull, which bakes position and scale into the vertices. Triangle meshes are only
 * wrapped, so the cooked tree has to outlive the shape.
 */
#include "Engine/Physics/BulletConversion.h"

#include "Engine/Physics/ImplicitObject.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>

namespace
{
std::unique_ptr<btCollisionShape> MakeHull(const FConvexHullGeometry& Hull, const FVector& Scale)
{
    std::vector<double> Coordinates;
    Coordinates.reserve(Hull.Vertices.size() * 3);
    for (const FVector& Vertex : Hull.Vertices)
    {
        // Scale is applied before the shrink below, so the margin itself is never scaled. A
        // coordinate of 50 cm at scale 2 becomes 1.0 m.
        const FVector Scaled = Vertex * Scale * MetresPerCentimetre;
        Coordinates.insert(Coordinates.end(), {Scaled.X, Scaled.Y, Scaled.Z});
    }
    // The hull is shrunk by the margin the solver adds back, so contact happens at the true faces.
    btConvexHullComputer Computer;
    // The last argument caps the shrink at a quarter of the hull's inner radius: with an inner
    // radius of 8 mm the faces move 2 mm, not 4. The return value is the distance really used, and
    // the margin set below must match it.
    btScalar Shrink = Computer.compute(Coordinates.data(), static_cast<int>(3 * sizeof(double)),
                                       static_cast<int>(Hull.Vertices.size()), ConvexMarginMetres, 0.25f);
    // A negative result means shrinking left nothing, and fewer than four points enclose no
    // volume. The hull is then rebuilt at full size with no margin.
    if (Shrink < 0.0f || Computer.vertices.size() < 4)
    {
        Computer.compute(Coordinates.data(), static_cast<int>(3 * sizeof(double)),
                         static_cast<int>(Hull.Vertices.size()), 0.0f, 0.0f);
        Shrink = 0.0f;
    }
    auto Shape = std::make_unique<btConvexHullShape>();
    for (int Index = 0; Index < Computer.vertices.size(); ++Index)
    {
        // False puts off the bounds update, so it runs once after the loop instead of for every
        // point.
        Shape->addPoint(Computer.vertices[Index], false);
    }
    Shape->recalcLocalAabb();
    Shape->setMargin(Shrink);
    return Shape;
}
} // namespace

FBulletShape CreateBulletShape(const FImplicitObject& Geometry)
{
    FBulletShape Result;
    switch (Geometry.GetType())
    {
    case EImplicitObjectType::Box:
    {
        const FVector HalfCm = (Geometry.GetBoxMax() - Geometry.GetBoxMin()) * 0.5;
        const btVector3 Half = ToBulletPosition(HalfCm);
        // Bullet's half extents include the margin. A plate 0.4 cm thick has a smallest half
        // extent of 0.002 m, so its margin becomes 0.001 m.
        auto Box = std::make_unique<btBoxShape>(Half);
        // A margin larger than half the thinnest side would turn the box inside out.
        Box->setMargin(std::min(ConvexMarginMetres, 0.5f * Half[Half.minAxis()]));
        // A box from -10 to 30 on one axis has half extent 20 and offset 10.
        Result.OffsetTranslation = (Geometry.GetBoxMax() + Geometry.GetBoxMin()) * 0.5;
        Result.Shape = std::move(Box);
        break;
    }
    case EImplicitObjectType::Sphere:
        Result.Shape =
            std::make_unique<btSphereShape>(static_cast<btScalar>(Geometry.GetRadius() * MetresPerCentimetre));
        Result.OffsetTranslation = Geometry.GetCenter();
        break;
    case EImplicitObjectType::Capsule:
    {
        const FVector Axis = Geometry.GetX2() - Geometry.GetX1();
        const double Length = Axis.Size();
        // Bullet's capsule height is the distance between the cap centres, so the radius is not
        // added to Length.
        Result.Shape =
            std::make_unique<btCapsuleShapeZ>(static_cast<btScalar>(Geometry.GetRadius() * MetresPerCentimetre),
                                              static_cast<btScalar>(Length * MetresPerCentimetre));
        // Turns Bullet's Z axis onto the segment. Coinciding end points give no direction and
        // would divide by zero, so they keep the identity.
        const FQuat Rotation =
            Length > 0.0 ? FQuat::FindBetweenNormals(FVector::ZAxisVector, Axis / Length) : FQuat::Identity;
        Result.OffsetRotation = Rotation;
        Result.OffsetTranslation = (Geometry.GetX1() + Geometry.GetX2()) * 0.5;
        break;
    }
    case EImplicitObjectType::Convex:
        Result.Shape = MakeHull(*Geometry.GetConvex(), FVector::OneVector);
        break;
    case EImplicitObjectType::TriangleMesh:
    {
        // A wrapper of scale one, so every shape owns a solver object of its own (contacts find their shape
        // through it) while the cooked tree stays shared.
        auto Wrapper = std::make_unique<btScaledBvhTriangleMeshShape>(Geometry.GetTriangleMesh()->Cooked->Shape.get(),
                                                                      btVector3(1.0f, 1.0f, 1.0f));
        Wrapper->setMargin(0.0f);
        Result.Shape = std::move(Wrapper);
        break;
    }
    case EImplicitObjectType::Instanced:
        return CreateBulletShape(*Geometry.GetInner());
    case EImplicitObjectType::Scaled:
    {
        const FImplicitObject& Inner = *Geometry.GetInner();
        // Anything that is not a hull is read as a triangle mesh, so a scaled object must hold one
        // or the other.
        if (Inner.GetType() == EImplicitObjectType::Convex)
        {
            Result.Shape = MakeHull(*Inner.GetConvex(), Geometry.GetScale());
        }
        else
        {
            auto Scaled = std::make_unique<btScaledBvhTriangleMeshShape>(Inner.GetTriangleMesh()->Cooked->Shape.get(),
                                                                         ToBulletVector(Geometry.GetScale()));
            Scaled->setMargin(0.0f);
            Result.Shape = std::move(Scaled);
        }
        break;
    }
    }
    return Result;
}
