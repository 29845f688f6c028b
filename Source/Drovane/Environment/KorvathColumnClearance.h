// How far a lamp tower's column stands from the lane beside one centreline segment, on the plan: the one rule the
// speed circuit's and the obstacle course's measurements share, apart from the lane's width along the segment.
#pragma once

#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathRouteLamp.h"

#include <cstdint>

enum class EKorvathLaneWidthRule : std::uint8_t
{
    StartPoint,   // the segment's start width all along it
    Interpolated, // the width between the end points' widths at the lamp's projection
};

// The plan distance (m) from the lamp's base to the segment A-B (projection clamped to it; A itself when the segment
// has no length), less half the lane width by Rule, less the column's reach of 0.56 x its footprint's diagonal.
// Negative when the column stands inside the lane.
double MeasureKorvathColumnClearance(const FKorvathCenterlinePoint& A, const FKorvathCenterlinePoint& B,
                                     const FKorvathRouteLamp& Lamp, EKorvathLaneWidthRule Rule);
