// The piece appenders that build a centreline point by point, and the station pass that closes it. Every piece
// first gives the current last point its own section and surface kind (the segment leaving that point belongs to
// the piece), then appends its points at parameters 1/n .. n/n, the last one being the piece's end.
#pragma once

#include "Drovane/Course/KorvathCenterlinePoint.h"
#include "Drovane/Course/KorvathCourseVector.h"

#include <cstdint>
#include <span>
#include <vector>

using FKorvathCenterline = std::vector<FKorvathCenterlinePoint>;

// Straight to (EndX, EndY) at height 0.12 and width 8.8.
void AppendStraight(FKorvathCenterline& Points, double EndX, double EndY, std::int32_t Section,
                    std::int32_t SurfaceKind);

// Circular arc about (CentreX, CentreY), angles in degrees, at height 0.12 and width 8.8.
void AppendArc(FKorvathCenterline& Points, double CentreX, double CentreY, double Radius, double StartDegrees,
               double EndDegrees, std::int32_t Section, std::int32_t SurfaceKind);

// Straight to End; the height is linear or, with bSmoothHeight, a smoothstep; the width runs linearly to Width.
void AppendLine(FKorvathCenterline& Points, const FKorvathCourseVector& End, std::int32_t Section,
                std::int32_t SurfaceKind, double Width, bool bSmoothHeight);

// Elliptic arc at the centre's height, angles in degrees; the width runs linearly to EndWidth.
void AppendEllipseArc(FKorvathCenterline& Points, const FKorvathCourseVector& Centre, double RadiusX, double RadiusY,
                      double StartDegrees, double EndDegrees, std::int32_t Section, std::int32_t SurfaceKind,
                      double EndWidth);

// Cubic Bezier from the last point through the controls P1, P2 to P3; a negative EndWidth means no end blend.
void AppendBezier(FKorvathCenterline& Points, const FKorvathCourseVector& P1, const FKorvathCourseVector& P2,
                  const FKorvathCourseVector& P3, std::int32_t Section, std::int32_t SurfaceKind, double Width,
                  double EndWidth);

// Clamped cubic B-spline over Controls (the first equal to the last point), leaving along StartDirection and
// arriving along EndDirection (plan directions, Z ignored); a negative EndWidth means no end blend.
void AppendBSpline(FKorvathCenterline& Points, std::span<const FKorvathCourseVector> Controls, std::int32_t Section,
                   std::int32_t SurfaceKind, double Width, const FKorvathCourseVector& StartDirection,
                   const FKorvathCourseVector& EndDirection, double EndWidth);

// Closes the loop (the last point becomes a copy of the first) and gives every point its section station and
// section-run length.
void ApplyStationPass(FKorvathCenterline& Points);

// x-y length of segment Index (point Index to Index + 1).
double GetSegmentPlanLength(const FKorvathCenterline& Points, std::size_t Index);
