// A collision shape's geometry in its local space (cm): a box, sphere, capsule, convex hull or triangle mesh, or a
// scaled or instanced wrapper around a shared hull or mesh. Immutable once made, so shapes can share it.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Core/Vector.h"
#include "Engine/Physics/ConvexHullGeometry.h"
#include "Engine/Physics/TriangleMeshGeometry.h"

#include <cstdint>
#include <memory>

// The kinds of geometry. Code that reads geometry must treat kinds it does not handle as unsupported.
enum class EImplicitObjectType : std::uint8_t
{
    Sphere,
    Box,
    Capsule,
    Convex,
    TriangleMesh,
    Scaled,    // GetInner() scaled by GetScale()
    Instanced, // GetInner() shared unscaled
};

class FImplicitObject
{
public:
    // Min and Max in cm; nullptr unless Min <= Max component-wise and finite.
    static std::shared_ptr<const FImplicitObject> MakeBox(const FVector& Min, const FVector& Max);
    static std::shared_ptr<const FImplicitObject> MakeSphere(const FVector& Center, double Radius);
    // The segment X1-X2 swept by Radius (cm).
    static std::shared_ptr<const FImplicitObject> MakeCapsule(const FVector& X1, const FVector& X2, double Radius);
    static std::shared_ptr<const FImplicitObject> MakeConvex(std::shared_ptr<const FConvexHullGeometry> Hull);
    static std::shared_ptr<const FImplicitObject> MakeTriangleMesh(std::shared_ptr<const FTriangleMeshGeometry> Mesh);
    // A convex hull or triangle mesh object under a non-zero, finite Scale; an instanced wrapper when Scale is one.
    static std::shared_ptr<const FImplicitObject> MakeScaled(std::shared_ptr<const FImplicitObject> Inner,
                                                             const FVector& Scale);
    static std::shared_ptr<const FImplicitObject> MakeInstanced(std::shared_ptr<const FImplicitObject> Inner);
    // Geometry under Scale: boxes, spheres and capsules are made at their scaled size (spheres and capsules take
    // the largest relevant scale), hulls and meshes get a scaled (or, at scale one, instanced) wrapper. nullptr
    // for a zero or non-finite scale.
    static std::shared_ptr<const FImplicitObject> ApplyScale(const std::shared_ptr<const FImplicitObject>& Geometry,
                                                             const FVector& Scale);

    EImplicitObjectType GetType() const { return Type; }

    const FVector& GetBoxMin() const { return A; } // Box
    const FVector& GetBoxMax() const { return B; } // Box
    const FVector& GetCenter() const { return A; } // Sphere
    const FVector& GetX1() const { return A; }     // Capsule
    const FVector& GetX2() const { return B; }     // Capsule
    double GetRadius() const { return Radius; }    // Sphere, Capsule
    const FConvexHullGeometry* GetConvex() const { return Convex.get(); }
    const FTriangleMeshGeometry* GetTriangleMesh() const { return Mesh.get(); }
    const FImplicitObject* GetInner() const { return Inner.get(); }                        // Scaled, Instanced
    const std::shared_ptr<const FImplicitObject>& GetInnerShared() const { return Inner; } // Scaled, Instanced
    const FVector& GetScale() const { return Scale; }                                      // Scaled

    // The local bounding box (cm), scale applied.
    FBox CalculateBounds() const;
    // Volume (cm3) and the inertia about the centre of mass per unit mass (cm2, diagonal in local axes), for the
    // body's mass computation; triangle meshes count as solid boxes of their bounds.
    double GetVolume() const;
    FVector GetCenterOfMass() const;
    FVector GetUnitInertia() const;

private:
    FImplicitObject() = default;

    EImplicitObjectType Type = EImplicitObjectType::Box;
    FVector A;
    FVector B;
    double Radius = 0.0;
    FVector Scale = FVector::OneVector;
    std::shared_ptr<const FConvexHullGeometry> Convex;
    std::shared_ptr<const FTriangleMeshGeometry> Mesh;
    std::shared_ptr<const FImplicitObject> Inner;
};
