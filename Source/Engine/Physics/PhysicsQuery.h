// The records and filter of scene queries at the body level: a filter that judges each (shape, body) pair before
// the exact test, and the hits of rays, sweeps and overlaps in engine units.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"
#include "Engine/Physics/CollisionTypes.h"

#include <cstdint>

class FPhysicsBody;
struct FPhysicsShape;

class IPhysicsQueryFilter
{
public:
    virtual ~IPhysicsQueryFilter() = default;
    // Called for every candidate body before its shapes are looked at; true skips the whole body, so it may say so
    // only of a body for which PreFilter rejects every shape.
    virtual bool SkipsBody(const FPhysicsBody&) const { return false; }
    // Called for every candidate shape before its exact test; None skips it.
    virtual EQueryHitType PreFilter(const FPhysicsShape& Shape, const FPhysicsBody& Body) const = 0;
    // Called for every exact hit that passed the pre-filter.
    virtual EQueryHitType PostFilter(const FPhysicsShape&, const FPhysicsBody&) const { return EQueryHitType::Block; }
};

struct FPhysicsQueryHit
{
    FPhysicsBody* Body = nullptr;
    std::int32_t ShapeIndex = -1;
    FVector Position;               // cm; for sweeps the point of first contact
    FVector Normal;                 // unit, out of the hit surface towards the query's start
    double Distance = 0.0;          // cm along the query
    double Time = 0.0;              // 0..1 along the query
    std::int32_t FaceIndex = -1;    // the triangle of a mesh hit; -1 otherwise
    bool bStartPenetrating = false; // sweeps: the shape overlapped at the start (Time and Distance 0)
    double PenetrationDepth = 0.0;  // cm, with bStartPenetrating
    EQueryHitType HitType = EQueryHitType::Block;
};

// The shape of a sweep or overlap (cm).
struct FPhysicsQueryShape
{
    enum class EKind : std::uint8_t
    {
        Box,
        Sphere,
    };
    EKind Kind = EKind::Box;
    FVector HalfExtent;  // Box
    double Radius = 0.0; // Sphere

    static FPhysicsQueryShape MakeBox(const FVector& HalfExtent) { return {EKind::Box, HalfExtent, 0.0}; }
    static FPhysicsQueryShape MakeSphere(double Radius) { return {EKind::Sphere, FVector::ZeroVector, Radius}; }
};
