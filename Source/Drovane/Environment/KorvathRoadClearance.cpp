/*
 * Measures how far a plan point lies from the road segments by projecting it onto each one and
 * comparing the distance with half the road width there. The clearance query keeps the smallest
 * result over the loop, while the two yes-or-no tests stop at the first segment that is too close
 * and differ in which segments they leave out by height.
 */
#include "Drovane/Environment/KorvathRoadClearance.h"

#include "Drovane/Course/KorvathFeatureHeight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
constexpr double GroundRoadHeight = 1.3; // m: a segment end above this is elevated road

// The projection of a plan point onto one segment: the clamped fraction, the distance and the width there.
struct FSegmentProjection
{
    double T = 0.0;
    double Distance = 0.0; // m
    double Width = 0.0;    // m
    double LengthSquared = 0.0;
};

// For a 10 m segment from the origin along X, the point (4, 3) gives T = 0.4 and a distance of 3.
// Beyond an end T is clamped, so the distance is to the end point; a segment without length keeps
// T = 0.
FSegmentProjection Project(const FKorvathCenterlinePoint& A, const FKorvathCenterlinePoint& B, double X, double Y)
{
    FSegmentProjection Out;
    const double Dx = B.X - A.X;
    const double Dy = B.Y - A.Y;
    Out.LengthSquared = Dx * Dx + Dy * Dy;
    if (Out.LengthSquared > 0.0)
    {
        Out.T = std::clamp(((X - A.X) * Dx + (Y - A.Y) * Dy) / Out.LengthSquared, 0.0, 1.0);
    }
    Out.Distance = std::hypot(X - (A.X + Out.T * Dx), Y - (A.Y + Out.T * Dy));
    Out.Width = A.Width + Out.T * (B.Width - A.Width);
    return Out;
}

// The early 0 keeps an empty centreline from wrapping the unsigned subtraction.
std::size_t SegmentCount(const FKorvathCenterline& Points)
{
    return Points.size() < 2 ? 0 : Points.size() - 1;
}
} // namespace

double GetLaneClearance(const FKorvathCenterline& Points, double X, double Y, double Margin)
{
    double Clearance = 1e30;
    for (std::size_t K = 0; K < SegmentCount(Points); ++K)
    {
        const FSegmentProjection P = Project(Points[K], Points[K + 1], X, Y);
        if (P.LengthSquared >= 1e-12)
        {
            Clearance = std::min(Clearance, P.Distance - P.Width * 0.5 - Margin);
        }
    }
    return Clearance;
}

bool IsClearOfGroundRoads(const FKorvathCenterline& Points, double X, double Y, double Margin)
{
    for (std::size_t K = 0; K < SegmentCount(Points); ++K)
    {
        const FKorvathCenterlinePoint& A = Points[K];
        const FKorvathCenterlinePoint& B = Points[K + 1];
        // One raised end is enough to leave out the whole segment, including the low part of a
        // ramp.
        if (A.Z > GroundRoadHeight || B.Z > GroundRoadHeight)
        {
            continue;
        }
        const FSegmentProjection P = Project(A, B, X, Y);
        if (P.LengthSquared >= 1e-9 && P.Distance <= P.Width * 0.5 + Margin)
        {
            return false;
        }
    }
    return true;
}

bool IsClearOfLowerRoads(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points, double X, double Y,
                         double Margin, double TestHeight)
{
    for (std::size_t K = 0; K < SegmentCount(Points); ++K)
    {
        if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(K)))
        {
            continue;
        }
        const FKorvathCenterlinePoint& A = Points[K];
        const FKorvathCenterlinePoint& B = Points[K + 1];
        const FSegmentProjection P = Project(A, B, X, Y);
        if (P.LengthSquared < 1e-12)
        {
            continue;
        }
        const double Dx = B.X - A.X;
        const double Dy = B.Y - A.Y;
        const double Length = std::sqrt(P.LengthSquared);
        // The signed distance from the segment's line, positive to the left of travel, because the
        // feature height can vary across the road.
        const double Lateral = ((Y - A.Y) * Dx - (X - A.X) * Dy) / Length;
        const double Surface =
            A.Z + P.T * (B.Z - A.Z) +
            GetFeatureHeight(Layout, A.Section, P.T * Length + A.SectionStation, Lateral, A.SectionLength);
        // With a TestHeight of 5, a surface at 4.95 is ignored and one at 4.0 is tested.
        if (Surface >= TestHeight - 0.1)
        {
            continue;
        }
        if (P.Distance < P.Width * 0.5 + Margin)
        {
            return false;
        }
    }
    return true;
}
