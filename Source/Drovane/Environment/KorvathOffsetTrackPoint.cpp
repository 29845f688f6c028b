/*
 * Blends position, mitre normal and base height linearly between a segment's two points, so
 * neighbouring segments agree in plan where they meet.
 */
#include "Drovane/Environment/KorvathOffsetTrackPoint.h"

#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Environment/KorvathTrackFrame.h"

#include <algorithm>
#include <cmath>

FKorvathCourseVector GetOffsetTrackPoint(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points,
                                         std::int32_t Segment, double Station, double Lateral)
{
    // An invalid segment yields a default vector. The negative test precedes the cast, which would
    // turn -1 into a huge index.
    if (Points.size() < 2 || Segment < 0 || static_cast<std::size_t>(Segment) + 1 >= Points.size())
    {
        return {};
    }
    const std::int32_t LoopLength = static_cast<std::int32_t>(Points.size()) - 1;
    const FKorvathCenterlinePoint& A = Points[static_cast<std::size_t>(Segment)];
    const FKorvathCenterlinePoint& B = Points[static_cast<std::size_t>(Segment) + 1];
    const double Length = std::hypot(B.X - A.X, B.Y - A.Y);
    // On a 4 m segment, a station of 5 gives 1; a zero-length segment uses its first point.
    const double F = Length > 0.0 ? std::clamp(Station / Length, 0.0, 1.0) : 0.0;
    const FKorvathCourseVector M0 = GetMitreNormal(Points, LoopLength, Segment);
    const FKorvathCourseVector M1 = GetMitreNormal(Points, LoopLength, Segment + 1);
    FKorvathCourseVector Point;
    Point.X = A.X + F * (B.X - A.X) + ((1.0 - F) * M0.X + F * M1.X) * Lateral;
    Point.Y = A.Y + F * (B.Y - A.Y) + ((1.0 - F) * M0.Y + F * M1.Y) * Lateral;
    // Uses F * Length rather than Station, so the feature height is taken at the clamped position.
    Point.Z = A.Z + F * (B.Z - A.Z) +
              GetFeatureHeight(Layout, A.Section, F * Length + A.SectionStation, Lateral, A.SectionLength);
    return Point;
}
