/*
 * Finds the entry edge by slicing the section's top triangles with the vertical plane that passes
 * through a centreline point at right angles to the horizontal tangent. The centreline frame at
 * Along supplies the plane, and the triangles supply candidate points where it meets their corners
 * and sides. The candidate farthest out towards Side wins. The result is filled in as the steps
 * succeed, so an early return hands back the request and whatever was found by then, with bValid
 * still false.
 */
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool IsFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}
} // namespace

FKorvathCourseEntryEdge LocateCourseEntryEdge(const FKorvathCourseSurface& Surface, std::int32_t Section, double Along,
                                              double Side)
{
    FKorvathCourseEntryEdge Edge;
    Edge.Section = Section;
    Edge.Along = Along;
    Edge.Side = Side;
    // NaN would slip through both range comparisons on Along, hence the separate finiteness test.
    if (Section != 15 || !std::isfinite(Along) || Along < 0.05 || Along > 2.0 || !std::isfinite(Side) ||
        std::abs(Side) != 1.0 || Surface.Layout == nullptr)
    {
        return Edge;
    }
    const FKorvathCenterline& Centerline = GetCourseCenterline(*Surface.Layout);
    const auto First =
        std::find_if(Centerline.begin(), Centerline.end(),
                     [Section](const FKorvathCenterlinePoint& Point) { return Point.Section == Section; });
    if (First == Centerline.end())
    {
        return Edge;
    }
    Edge.FirstSegment = static_cast<std::int32_t>(First - Centerline.begin());
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(*Surface.Layout, Edge.FirstSegment, Along);
    // A frame that found nothing has segment -1: it names no point of the centreline.
    const std::int64_t Points = static_cast<std::int64_t>(Centerline.size());
    // The last centreline point starts no segment, so its index is refused as well. Along may also
    // have run past the end of a short section, which the section comparison catches.
    if (Frame.SegmentIndex < 0 || Frame.SegmentIndex >= Points - 1 ||
        Centerline[static_cast<std::size_t>(Frame.SegmentIndex)].Section != Section)
    {
        return Edge;
    }
    Edge.Segment = Frame.SegmentIndex;
    const FKorvathCourseVector Point{Frame.X, Frame.Y, Frame.Z};
    // The floor keeps the division defined when the tangent has no horizontal part.
    const double TangentLength = std::max(std::hypot(Frame.Tangent.X, Frame.Tangent.Y), 1e-12);
    const FKorvathCourseVector Tangent{Frame.Tangent.X / TangentLength, Frame.Tangent.Y / TangentLength, 0.0};
    const FKorvathCourseVector Normal{-Tangent.Y, Tangent.X, 0.0};
    Edge.CenterlinePoint = Point;
    Edge.Tangent = Tangent;
    Edge.Normal = Normal;
    // For Side +1 the edge lies along Normal, so the approach runs along minus Normal, back to the
    // centreline.
    Edge.ApproachDirection = Normal * -Side;

    double BestScore = -std::numeric_limits<double>::infinity();
    bool bFound = false;
    FKorvathCourseVector Best;
    // The score is the signed distance from the centreline towards Side. On a tie the earlier
    // candidate stays.
    const auto Consider = [&](const FKorvathCourseVector& Candidate)
    {
        const double Score = Side * Dot(Candidate - Point, Normal);
        if (!bFound || Score > BestScore)
        {
            bFound = true;
            BestScore = Score;
            Best = Candidate;
        }
    };
    // Near a segment's end the cross-section leaves the segment's own triangles through its mitred boundary on one
    // side, long before the road's edge; the neighbouring segments of the same section carry the rest of it.
    const auto InCrossSection = [&](std::int32_t Segment)
    {
        return Segment >= Edge.Segment - 1 && Segment <= Edge.Segment + 1 && Segment >= 0 && Segment < Points &&
               Centerline[static_cast<std::size_t>(Segment)].Section == Section;
    };
    for (const FKorvathCourseTriangle& Triangle : Surface.TopTriangles)
    {
        if (!InCrossSection(Triangle.Segment))
        {
            continue;
        }
        const FKorvathCourseVector Vertices[3] = {Triangle.V0, Triangle.V1, Triangle.V2};
        double Distances[3];
        for (int I = 0; I < 3; ++I)
        {
            Distances[I] = Dot(Vertices[I] - Point, Tangent);
            // A corner lying in the plane has no strict sign change to be found by below, so it is
            // offered here.
            if (std::abs(Distances[I]) <= 1e-9)
            {
                Consider(Vertices[I]);
            }
        }
        for (int I = 0; I < 3; ++I)
        {
            const int J = (I + 1) % 3;
            if ((Distances[I] < 0.0 && Distances[J] > 0.0) || (Distances[I] > 0.0 && Distances[J] < 0.0))
            {
                const double Fraction = Distances[I] / (Distances[I] - Distances[J]);
                Consider(Vertices[I] + (Vertices[J] - Vertices[I]) * Fraction);
            }
        }
    }
    if (bFound)
    {
        Edge.EdgePoint = Best;
        Edge.TopHeight = Best.Z;
        // A best point on the centreline or beyond it on the wrong side is no edge, although its
        // position and height are still reported.
        Edge.bValid = BestScore > 0.0 && IsFinite(Best);
    }
    return Edge;
}
