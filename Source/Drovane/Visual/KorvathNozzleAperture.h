// The round hole a thruster nozzle needs in a body surface: cutting one polygon of the surface, seen in a plane,
// against the aperture around a nozzle.
#pragma once

#include "Drovane/Visual/KorvathMeshVector.h"

#include <vector>

// One corner of a polygon being cut; everything interpolates along a cut edge.
struct FKorvathCutVertex
{
    FKorvathMeshVector Position; // cm
    FKorvathMeshVector Normal;   // unit, or zero
    FKorvathMeshUV UV0;
};

using FKorvathCutPolygon = std::vector<FKorvathCutVertex>;

// A point in the plane a cut is made in: (x, y) of the underside, (x, z) of the shell, cm.
struct FKorvathPlanePoint
{
    double A = 0.0; // cm, the body's x
    double B = 0.0; // cm, the body's y on the underside, z on the shell
};

inline constexpr double NozzleApertureRadiusCm = 4.5;
inline constexpr int NozzleApertureEdgeCount = 48;

// Where a position falls in the cutting plane.
inline FKorvathPlanePoint ProjectToCutPlane(const FKorvathMeshVector& Position, bool bUnderside)
{
    return {Position.X, bUnderside ? Position.Y : Position.Z};
}

// The pieces of Polygon (convex, in the plane) that lie outside the 48-gon inscribed in the aperture's circle around
// Centre; pieces share their cut corners, and a corner lying exactly on an aperture edge belongs to both sides, so
// no sliver is lost. Pure.
std::vector<FKorvathCutPolygon> SubtractNozzleAperture(const FKorvathCutPolygon& Polygon,
                                                       const FKorvathPlanePoint& Centre, bool bUnderside);
