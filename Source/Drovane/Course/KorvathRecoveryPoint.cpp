/*
 * Derives named poses, each a position with a heading in degrees, along the centreline of every
 * course kind. The builders find a section's first centreline point, choose a distance from it and
 * let GetCenterlineFrame turn the two into a pose; the obstacle course also has a few fixed ones.
 * The exhibition appends a pose ahead of each bridge crossing after those of its sections.
 * GetCourseRecoveryPoints builds a list on the first request for its kind and returns the same one
 * afterwards.
 */
#include "Drovane/Course/KorvathRecoveryPoint.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Course/KorvathCrossingFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
constexpr double RadiansToDegrees = 57.29577951308232;

// First point j of the section with j + 1 < point count, searched before Limit.
std::optional<std::size_t> FindSectionStart(const FKorvathCenterline& Points, std::int32_t Section,
                                            std::size_t Limit = SIZE_MAX)
{
    // The last point is left out because no segment starts there. Writing the bound as J + 1 also
    // copes with an empty centreline, where size() - 1 would wrap.
    for (std::size_t J = 0; J + 1 < Points.size() && J < Limit; ++J)
    {
        if (Points[J].Section == Section)
        {
            return J;
        }
    }
    return std::nullopt;
}

// The heading comes from the tangent's plan direction only, so slope has no effect: a tangent
// along +Y gives 90 degrees.
FKorvathRecoveryPoint FromFrame(const FKorvathCenterlineFrame& Frame, const char* Name)
{
    return {Frame.X, Frame.Y, Frame.Z, std::atan2(Frame.Tangent.Y, Frame.Tangent.X) * RadiansToDegrees, Name};
}

FKorvathRecoveryPoint FrameAt(const FKorvathCourseLayout& Layout, std::size_t Point, double Distance, const char* Name)
{
    return FromFrame(GetCenterlineFrame(Layout, static_cast<std::int32_t>(Point), Distance), Name);
}
} // namespace

std::vector<FKorvathRecoveryPoint> BuildExhibitionRecoveryPoints()
{
    const FKorvathCourseLayout& Layout = GetExhibitionLayout();
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    std::vector<FKorvathRecoveryPoint> Result;
    for (std::int32_t Section = 0; Section <= 22; ++Section)
    {
        // Section 17 gets no pose, so list positions stop matching section numbers here: with all
        // other sections found, section 18 is at position 17.
        if (Section == 17)
        {
            continue;
        }
        if (const std::optional<std::size_t> Start = FindSectionStart(Points, Section))
        {
            Result.push_back(FrameAt(Layout, *Start, 3.0, GetCourseSectionName(Layout, Section)));
        }
    }

    // Underpasses: 5 m before the first crossing of each bridge, along the lower road.
    const std::int64_t SegmentCount = static_cast<std::int64_t>(Points.size()) - 1;
    // SegmentCount is one less than the number of points, since a segment joins two neighbours;
    // the walk back below wraps on it.
    const std::vector<FKorvathCrossingFrame>& Crossings = GetExhibitionCrossingFrames();
    for (std::int32_t Bridge = 0; Bridge < 3; ++Bridge)
    {
        const auto Crossing =
            std::find_if(Crossings.begin(), Crossings.end(),
                         [Bridge](const FKorvathCrossingFrame& C) { return C.CrossingIndex == Bridge; });
        if (Crossing == Crossings.end())
        {
            continue;
        }
        std::int64_t Segment = Crossing->LowerSegment;
        const FKorvathCenterlinePoint& Start = Points[static_cast<std::size_t>(Segment)];
        // Plan distance from the segment's start to the crossing, less the 5 m. It is negative
        // when the crossing lies nearer to that start.
        double Along = std::hypot(Crossing->X - Start.X, Crossing->Y - Start.Y) - 5.0;
        // Steps back along the loop until the distance falls inside a segment. A crossing 2 m into
        // its segment gives -3, and a preceding segment of 10 m turns that into 7. Adding
        // SegmentCount before the modulo takes segment 0 to the last one instead of to -1.
        while (Along < 0.0)
        {
            Segment = (Segment - 1 + SegmentCount) % SegmentCount;
            Along += GetSegmentPlanLength(Points, static_cast<std::size_t>(Segment));
        }
        Result.push_back(FrameAt(Layout, static_cast<std::size_t>(Segment), Along, GetExhibitionUnderpassName(Bridge)));
    }
    return Result;
}

std::vector<FKorvathRecoveryPoint> BuildBasicTestRecoveryPoints()
{
    const FKorvathCourseLayout& Layout = GetBasicTestLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    std::vector<FKorvathRecoveryPoint> Result;
    for (std::int32_t Section = 0; Section <= 5; ++Section)
    {
        std::optional<std::size_t> Start = FindSectionStart(Points, Section);
        double Distance = 3.0;
        if (Section == 5 && Start)
        {
            // The last section's place is 3 m before the end of the section before it.
            if (const std::optional<std::size_t> Previous = FindSectionStart(Points, 4, *Start))
            {
                // Only the place moves to section 4; the pose keeps section 5's name. A 40 m
                // section 4 gives 37 m, and one shorter than 3 m gives its start. If no section 4
                // comes before, section 5 falls back to 3 m past its own start.
                Start = Previous;
                Distance = std::max(Points[*Previous].SectionLength - 3.0, 0.0);
            }
        }
        if (Start)
        {
            Result.push_back(FrameAt(Layout, *Start, Distance, GetCourseSectionName(Layout, Section)));
        }
    }
    return Result;
}

std::vector<FKorvathRecoveryPoint> BuildObstacleCourseRecoveryPoints()
{
    constexpr double Y0 = -41.672142557861;
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    std::vector<FKorvathRecoveryPoint> Result;
    for (std::int32_t Section = 0; Section <= 15; ++Section)
    {
        const char* Name = GetCourseSectionName(Layout, Section);
        // The cases with fixed poses use continue, which acts on the section loop and so skips the
        // centreline lookup below.
        switch (Section)
        {
        case 1:
            Result.push_back({-26.9, Y0, 0.12, 0.0, Name});
            continue;
        case 3:
            Result.push_back({25.0, Y0, 0.12, 0.0, Name});
            continue;
        case 8:
            Result.push_back({-22.0, 50.0, 6.0, 0.0, "Antes del salto RCS"});
            continue;
        case 9:
            // No pose for this section; the fixed ones of sections 8 and 10, at X = -22 and X =
            // 15, are named as before and after the jump.
            continue;
        case 10:
            Result.push_back({15.0, 50.0, 6.0, 0.0, "Después del salto RCS"});
            continue;
        default:
            break;
        }
        const std::optional<std::size_t> Start = FindSectionStart(Points, Section);
        if (!Start)
        {
            continue;
        }
        const double SectionLength = Points[*Start].SectionLength;
        // A fifth of the section, but 3 m at most: 10 m gives 2 m, and 15 m or more gives 3 m.
        double Distance = std::min(0.2 * SectionLength, 3.0);
        if (Section == 4 || Section == 5)
        {
            Distance = 1.0;
        }
        else if (Section == 6)
        {
            // Measured back from the section's end, with the frame's heading then replaced by a
            // fixed 90 degrees.
            FKorvathRecoveryPoint Point = FrameAt(Layout, *Start, SectionLength - 33.5, Name);
            Point.YawDegrees = 90.0;
            Result.push_back(Point);
            continue;
        }
        else if (Section == 11)
        {
            Distance = 35.0;
        }
        else if (Section == 14)
        {
            // Stay at least 2 m short of where the bridge passes over the lower road.
            for (const FKorvathCrossingFrame& Crossing : GetCourseStageFrames(Layout))
            {
                const FKorvathCenterlinePoint& UpperStart = Points[static_cast<std::size_t>(Crossing.UpperSegment)];
                if (UpperStart.Section != 14)
                {
                    continue;
                }
                // Distance of the crossing from the section's start: its way into the segment plus
                // the station at which that segment begins.
                const double Into =
                    std::hypot(Crossing.X - UpperStart.X, Crossing.Y - UpperStart.Y) + UpperStart.SectionStation;
                // The nearest crossing wins, as the distance can only shrink. One 4 m into the
                // section limits it to 2 m; one at 1 m would give -1, so the 0.2 m floor applies.
                Distance = std::min(Distance, std::max(Into - 2.0, 0.2));
            }
        }
        Result.push_back(FrameAt(Layout, *Start, Distance, Name));
    }
    return Result;
}

// Each list is a function-local static, initialised once even with concurrent first calls, and the
// returned reference stays valid until static destruction at program exit. Only Layout.Kind is
// looked at, and a kind without its own case gets the basic test list.
const std::vector<FKorvathRecoveryPoint>& GetCourseRecoveryPoints(const FKorvathCourseLayout& Layout)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
    {
        static const std::vector<FKorvathRecoveryPoint> Result = BuildExhibitionRecoveryPoints();
        return Result;
    }
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const std::vector<FKorvathRecoveryPoint> Result = BuildObstacleCourseRecoveryPoints();
        return Result;
    }
    default:
    {
        static const std::vector<FKorvathRecoveryPoint> Result = BuildBasicTestRecoveryPoints();
        return Result;
    }
    }
}
