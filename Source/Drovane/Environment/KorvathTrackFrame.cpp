/*
 * Turns a segment, a distance and a side into a road point with its tangent and width. The segment
 * index is wrapped onto the loop, mitre vectors are taken at both ends of the segment, and the
 * point is blended between them, so that neighbouring segments meet at the same offset edge. The
 * feature height is added on top, and the tangent comes from two nearby points on the same blend.
 * Lengths near zero are caught before each division by a length.
 */
#include "Drovane/Environment/KorvathTrackFrame.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double MinimumLength = 1e-12; // m: below this a length counts as zero

// The remainder of a negative number is negative in C++, so Count is added back: with 10 segments,
// -1 becomes 9 and 10 becomes 0. Count must be positive.
std::int32_t WrapIndex(std::int64_t Index, std::int64_t Count)
{
    const std::int64_t Wrapped = Index % Count;
    return static_cast<std::int32_t>(Wrapped < 0 ? Wrapped + Count : Wrapped);
}

// Turns the direction by 90 degrees to the left and ignores height: a segment along +X gives (0,
// 1).
FKorvathCourseVector LeftNormal(const FKorvathCenterlinePoint& From, const FKorvathCenterlinePoint& To)
{
    const double Dx = To.X - From.X;
    const double Dy = To.Y - From.Y;
    const double Length = std::hypot(Dx, Dy);
    // Written as a negated test so that a length that is not a number also ends up here.
    if (!(Length >= MinimumLength))
    {
        return {};
    }
    return {-Dy / Length, Dx / Length, 0.0};
}

// Tells whether the slope of the feature belongs in the tangent. It affects the tangent alone; the
// height of the sampled point includes the feature in either case.
bool IsFeatureInTangent(const FKorvathCourseLayout& Layout, std::int32_t Section)
{
    return Layout.Kind == EKorvathCourseKind::BasicTest ||
           (Layout.Kind == EKorvathCourseKind::ObstacleCourse && (Section == 1 || Section == 4 || Section == 6));
}
} // namespace

FKorvathCourseVector GetMitreNormal(const FKorvathCenterline& Points, std::int32_t LoopLength, std::int32_t Index)
{
    const std::int64_t Count = std::min<std::int64_t>(LoopLength, static_cast<std::int64_t>(Points.size()));
    if (Count < 2)
    {
        return {};
    }
    const std::int32_t K = WrapIndex(Index, Count);
    const std::int32_t Previous = WrapIndex(static_cast<std::int64_t>(K) - 1, Count);
    const std::int32_t Next = WrapIndex(static_cast<std::int64_t>(K) + 1, Count);
    const FKorvathCourseVector Incoming = LeftNormal(Points[Previous], Points[K]);
    const FKorvathCourseVector Outgoing = LeftNormal(Points[K], Points[Next]);
    const FKorvathCourseVector Sum = Incoming + Outgoing;
    const double SumLength = std::hypot(Sum.X, Sum.Y);
    if (!(SumLength >= MinimumLength))
    {
        return Outgoing;
    }
    const FKorvathCourseVector Bisector{Sum.X / SumLength, Sum.Y / SumLength, 0.0};
    // For a right-angle left turn from +X to +Y the normals are (0, 1) and (-1, 0), the cosine is
    // 0.707 and the result is (-1, 1), 1.41 long, which keeps the edge at full offset from both
    // segments. The floor of 0.5 stops sharp turns from throwing the edge far out.
    const double Cosine = std::max(Bisector.X * Outgoing.X + Bisector.Y * Outgoing.Y, 0.5);
    return {Bisector.X / Cosine, Bisector.Y / Cosine, 0.0};
}

FKorvathTrackFrame SampleTrackFrame(const FKorvathCourseLayout& Layout, std::int32_t SegmentIndex, double Distance,
                                    std::int32_t Side)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const std::int64_t PointCount = static_cast<std::int64_t>(Points.size());
    FKorvathTrackFrame Frame;
    if (PointCount < 2)
    {
        return Frame;
    }
    // The last point closes the loop onto the first, so it starts no segment and is left out of
    // the loop length given to the mitres. At the last segment, I + 1 then wraps to point 0, and
    // both sides of the seam use the same mitre.
    const std::int32_t SegmentCount = static_cast<std::int32_t>(PointCount - 1);
    const std::int32_t I = WrapIndex(SegmentIndex, SegmentCount);
    const FKorvathCenterlinePoint& P0 = Points[static_cast<std::size_t>(I)];
    const FKorvathCenterlinePoint& P1 = Points[static_cast<std::size_t>(I) + 1];
    const double Length = std::max(std::hypot(P1.X - P0.X, P1.Y - P0.Y), MinimumLength);
    // The check for a finite distance comes first because clamp would pass a value that is not a
    // number straight through.
    const double T = std::isfinite(Distance) ? std::clamp(Distance / Length, 0.0, 1.0) : 0.0;
    const FKorvathCourseVector M0 = GetMitreNormal(Points, SegmentCount, I);
    const FKorvathCourseVector M1 = GetMitreNormal(Points, SegmentCount, I + 1);

    // Signed distance from the centreline in metres, left positive: a width of 8 with Side -1
    // gives -4.
    const auto Offset = [&](double U) { return (P0.Width + (P1.Width - P0.Width) * U) * 0.5 * Side; };
    const auto Feature = [&](double U)
    { return GetFeatureHeight(Layout, P0.Section, P0.SectionStation + U * Length, Offset(U), P0.SectionLength); };
    const bool bFeatureInTangent = IsFeatureInTangent(Layout, P0.Section);
    const auto PointAt = [&](double U, bool bWithFeature)
    {
        const double O = Offset(U);
        FKorvathCourseVector Point;
        Point.X = P0.X + (P1.X - P0.X) * U + (M0.X * (1.0 - U) + M1.X * U) * O;
        Point.Y = P0.Y + (P1.Y - P0.Y) * U + (M0.Y * (1.0 - U) + M1.Y * U) * O;
        Point.Z = P0.Z + (P1.Z - P0.Z) * U + (bWithFeature ? Feature(U) : 0.0);
        return Point;
    };

    const FKorvathCourseVector Centre = PointAt(T, false);
    Frame.X = Centre.X;
    Frame.Y = Centre.Y;
    Frame.Z = Centre.Z + Feature(T);

    // One millimetre as a fraction of the segment. At either end one of the two points is clamped
    // and the difference becomes one-sided; normalising it makes the shorter span harmless.
    const double Step = 0.001 / Length;
    const FKorvathCourseVector Ahead = PointAt(std::min(T + Step, 1.0), bFeatureInTangent);
    const FKorvathCourseVector Behind = PointAt(std::max(T - Step, 0.0), bFeatureInTangent);
    const FKorvathCourseVector Delta = Ahead - Behind;
    const double DeltaLength = std::max(std::sqrt(Dot(Delta, Delta)), MinimumLength);
    Frame.TangentX = Delta.X / DeltaLength;
    Frame.TangentY = Delta.Y / DeltaLength;
    Frame.TangentZ = Delta.Z / DeltaLength;
    Frame.Width = P0.Width + (P1.Width - P0.Width) * T;
    return Frame;
}
