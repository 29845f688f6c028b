// The figures of the speed-circuit block of the track measurement report, each a record with the function that
// measures it: the route (lengths by surface, lane widths, banking, lamp-tower clearance), the paint cells of the
// start line and the wheels on the ground.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathRouteLamp.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Engine/Core/Transform.h"

#include <cstdint>
#include <span>

struct FKorvathSpeedCircuitRoute
{
    double RouteLength = 0.0;                 // m, plan length of every segment
    double AsphaltLength = 0.0;               // m, of segments of surface kind 11
    double DirtLength = 0.0;                  // m, kind 1
    double SlipperyLength = 0.0;              // m, kind 7
    double MinimumLaneWidth = 1e30;           // m, over the segments' start points
    double MaximumLaneWidth = 0.0;            // m
    double MaximumBankDegrees = 0.0;          // degrees, [0, 90)
    double MinimumColumnLaneClearance = 1e30; // m, from a lamp tower's footprint to the lane edge; negative inside
};

// One pass over the centreline's segments (values of the start point); a zero-length segment or a lane without
// width adds no bank and no division by zero.
FKorvathSpeedCircuitRoute MeasureSpeedCircuitRoute(const FKorvathCourseLayout& Layout,
                                                   const FKorvathCenterline& Centerline,
                                                   std::span<const FKorvathRouteLamp> Lamps);

struct FKorvathStartPaintCells
{
    std::int32_t Cells = 0;
    double PaintWidth = 0.0;                // m, across the start line over every cell corner; 0 without cells
    double MinimumKerbClearance = -1.0;     // m, from the kerb's inner side (0.23 m inside the edge); -1 without
    double MinimumRoadEdgeClearance = -1.0; // m, from the road edge; -1 without cells
    std::int32_t EdgeOverlaps = 0;          // cells with a corner on or beyond the road edge
};

// The start cells among marking instances (own space, cm): those of the checker scale within half a metre of the
// start line along StartFrame's x axis. HalfWidth (m) is half the road width at the line.
FKorvathStartPaintCells MeasureStartPaintCells(const FTransform& StartFrame, double HalfWidth,
                                               std::span<const FTransform> MarkingInstances);

struct FKorvathGroundedWheels
{
    std::int32_t Banked = 0;   // grounded on a normal more than 1 degree off vertical
    std::int32_t Asphalt = 0;  // grounded on surface kind 11
    std::int32_t Dirt = 0;     // kind 1
    std::int32_t Slippery = 0; // kind 7
};

// A wheel is grounded while in contact with a load above 100 N; no state counts none.
FKorvathGroundedWheels CountGroundedWheels(const FKorvathVehicleState* State);
