// Turns the collision geometry of a scene body met in a wheel's query box into contact triangles for the wheel
// contact: boxes, convex hulls and closed triangle meshes are cut into world triangles, sorted into upward and
// downward facets, and every piece of top surface is paired with the nearest bottom below it, so that each
// triangle is the top face of a slab of material.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathSurfaceSample.h"
#include "Drovane/Dynamics/WheelContact/KorvathContactTriangle.h"
#include "Drovane/Vehicle/SceneContact/KorvathWheelQueryBox.h"
#include "Engine/Core/Transform.h"

#include <span>
#include <vector>

class FImplicitObject;

// One face of a leaf, stored with its normal up whichever way it faced, so that its plane is a height function.
struct FKorvathSolidFacet
{
    FKorvathCourseVector V0; // m, world; counter-clockwise seen from above
    FKorvathCourseVector V1;
    FKorvathCourseVector V2;
    FKorvathCourseVector Normal; // unit, Z > 0
    double SlopeX = 0.0;         // the plane z = ZIntercept + SlopeX x + SlopeY y (m)
    double SlopeY = 0.0;
    double ZIntercept = 0.0; // m
};

// What the leaves of one body share while they are converted.
struct FKorvathLeafConversion
{
    bool bSuccess = true; // cleared by the first leaf that cannot be converted
    const FKorvathWheelQueryBox* Box = nullptr;
    FKorvathSurfaceSample BaseSample;                          // the body's surface properties
    FKorvathCourseVector CenterOfMass;                         // m, world
    std::vector<FKorvathContactTriangle>* Triangles = nullptr; // the wheel's list; appended to
};

// The half-plane a x + b y + c >= 0 (x, y in m).
struct FKorvathHalfPlane
{
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;
};

using FKorvathSlabPolygon = std::vector<FKorvathCourseVector>;

// Appends the slabs of one leaf (engine geometry in cm under LeafTransform) to the context's triangles, or clears
// its success flag for geometry that has no closed triangle form (spheres, capsules, open meshes).
void ConvertLeafGeometry(FKorvathLeafConversion& Context, const FImplicitObject* Leaf, const FTransform& LeafTransform);

// Classifies one world triangle (m) whose outside lies along Reference: vertical, degenerate and out-of-box facets
// are dropped, upward ones go to Top, downward ones (flipped) to Bottom.
void AddSolidFacet(const FKorvathCourseVector& P0, const FKorvathCourseVector& P1, const FKorvathCourseVector& P2,
                   const FKorvathCourseVector& Reference, const FKorvathWheelQueryBox& Box,
                   std::vector<FKorvathSolidFacet>& Top, std::vector<FKorvathSolidFacet>& Bottom);

// Pairs every top facet with the bottom facets under it and appends the resulting slab tops to Out. bClosed (a
// convex solid) skips the search for bottoms lying between a top and the bottom it was paired with.
void BuildSolidSlabs(const std::vector<FKorvathSolidFacet>& Top, const std::vector<FKorvathSolidFacet>& Bottom,
                     bool bClosed, const FKorvathSurfaceSample& BaseSample, const FKorvathCourseVector& CenterOfMass,
                     const FKorvathWheelQueryBox& Box, std::vector<FKorvathContactTriangle>& Out);

// The pieces of Polygon outside the convex region where every half-plane holds.
std::vector<FKorvathSlabPolygon> SubtractConvexRegion(const FKorvathSlabPolygon& Polygon,
                                                      std::span<const FKorvathHalfPlane> Region);
