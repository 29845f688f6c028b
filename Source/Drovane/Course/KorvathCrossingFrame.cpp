/*
 * Finds where centreline segments of a course cross in plan and records the heights of both roads
 * there. A pair of segments goes through the plan intersection test, its two parameters become
 * centreline frames, and a record is kept unless a nearly identical one is already listed. The two
 * builders differ in how they pick pairs, tell lower from upper and recognise duplicates. The
 * getters keep the finished lists in function-local statics, so the returned references stay valid
 * for later callers.
 */
#include "Drovane/Course/KorvathCrossingFrame.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <algorithm>
#include <cmath>

namespace
{
// Plan intersection of segments A and B of a centreline: both parameters, when the segments cross.
bool IntersectSegments(const FKorvathCenterline& Points, std::size_t A, std::size_t B, double& TA, double& TB)
{
    const FKorvathCenterlinePoint& PA = Points[A];
    const FKorvathCenterlinePoint& QA = Points[A + 1];
    const FKorvathCenterlinePoint& PB = Points[B];
    const FKorvathCenterlinePoint& QB = Points[B + 1];
    const double AX = QA.X - PA.X;
    const double AY = QA.Y - PA.Y;
    const double BX = QB.X - PB.X;
    const double BY = QB.Y - PB.Y;
    const double H = AX * BY - AY * BX;
    // H is the cross product of the two plan directions, near zero for parallel or zero-length
    // segments. The negated test also rejects NaN before the divisions.
    if (!(std::abs(H) >= 1e-9))
    {
        return false;
    }
    const double DX = PB.X - PA.X;
    const double DY = PB.Y - PA.Y;
    // With A from (0, 0) to (4, 0) and B from (1, -1) to (1, 1), H is 8, TA is 0.25 and TB is 0.5.
    TA = (DX * BY - DY * BX) / H;
    TB = (DX * AY - DY * AX) / H;
    // The small overshoot keeps a crossing at a vertex from slipping between two consecutive
    // segments. It may then be found twice, which the builders' duplicate checks absorb.
    const auto Within = [](double T) { return T >= -1e-8 && T <= 1.00000001; };
    return Within(TA) && Within(TB);
}

// Turns a parameter into a plan distance from the segment's start; the clamp takes off the
// intersection tolerance so the distance stays on the segment.
FKorvathCenterlineFrame FrameAtParameter(const FKorvathCourseLayout& Layout, const FKorvathCenterline& Points,
                                         std::size_t Segment, double T)
{
    return GetCenterlineFrame(Layout, static_cast<std::int32_t>(Segment),
                              GetSegmentPlanLength(Points, Segment) * std::clamp(T, 0.0, 1.0));
}

// Argument order matters: position and tangent come from the lower frame, while the upper one
// gives only its height and segment.
FKorvathCrossingFrame MakeRecord(const FKorvathCenterlineFrame& Lower, const FKorvathCenterlineFrame& Upper,
                                 std::int32_t CrossingIndex)
{
    FKorvathCrossingFrame Record;
    Record.X = Lower.X;
    Record.Y = Lower.Y;
    Record.Z = Lower.Z;
    Record.Tangent = Lower.Tangent;
    Record.LowerZ = Lower.Z;
    Record.UpperZ = Upper.Z;
    Record.LowerSegment = Lower.SegmentIndex;
    Record.UpperSegment = Upper.SegmentIndex;
    Record.CrossingIndex = CrossingIndex;
    return Record;
}
} // namespace

std::vector<FKorvathCrossingFrame> BuildExhibitionCrossingFrames()
{
    const FKorvathCourseLayout& Layout = GetExhibitionLayout();
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    std::vector<FKorvathCrossingFrame> Records;
    for (std::size_t Upper = 0; Upper + 2 < Points.size(); ++Upper)
    {
        const std::int32_t Section = Points[Upper].Section;
        if (Section < 18 || Section > 20)
        {
            continue;
        }
        for (std::size_t Lower = 0; Lower + 1 < Points.size(); ++Lower)
        {
            double TUpper = 0.0;
            double TLower = 0.0;
            // The height limit at both ends is what selects the lower road.
            if (!(Points[Lower].Z < 1.0 && Points[Lower + 1].Z < 1.0) ||
                !IntersectSegments(Points, Upper, Lower, TUpper, TLower))
            {
                continue;
            }
            const FKorvathCenterlineFrame LowerFrame = FrameAtParameter(Layout, Points, Lower, TLower);
            const FKorvathCenterlineFrame UpperFrame = FrameAtParameter(Layout, Points, Upper, TUpper);
            // Plan distance alone decides here, and the first record found within 2 cm is the one
            // kept.
            const bool bKnown =
                std::any_of(Records.begin(), Records.end(),
                            [&](const FKorvathCrossingFrame& Record)
                            { return std::hypot(Record.X - LowerFrame.X, Record.Y - LowerFrame.Y) <= 0.02; });
            if (!bKnown)
            {
                Records.push_back(MakeRecord(LowerFrame, UpperFrame, Section - 18));
            }
        }
    }
    return Records;
}

std::vector<FKorvathCrossingFrame> BuildObstacleCourseCrossingFrames()
{
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    std::vector<FKorvathCrossingFrame> Records;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)))
        {
            continue;
        }
        for (std::size_t J = I + 2; J + 1 < Points.size(); ++J)
        {
            double TI = 0.0;
            double TJ = 0.0;
            if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(J)) || !IntersectSegments(Points, I, J, TI, TJ))
            {
                continue;
            }
            const FKorvathCenterlineFrame FrameI = FrameAtParameter(Layout, Points, I, TI);
            const FKorvathCenterlineFrame FrameJ = FrameAtParameter(Layout, Points, J, TJ);
            // Segment order does not tell which road is on top, so the frame heights at the
            // crossing decide.
            const bool bILower = FrameI.Z <= FrameJ.Z;
            const FKorvathCenterlineFrame& Lower = bILower ? FrameI : FrameJ;
            const FKorvathCenterlineFrame& Upper = bILower ? FrameJ : FrameI;
            if (!(Upper.Z - Lower.Z >= 0.6))
            {
                continue;
            }
            const bool bKnown = std::any_of(Records.begin(), Records.end(),
                                            [&](const FKorvathCrossingFrame& Record)
                                            {
                                                const double Apart = Length(FKorvathCourseVector{
                                                    Record.X - Lower.X, Record.Y - Lower.Y, Record.Z - Lower.Z});
                                                // The upper heights must agree too, so crossings
                                                // stacked at one plan point stay separate records.
                                                return Apart <= 0.04 && std::abs(Record.UpperZ - Upper.Z) < 0.1;
                                            });
            if (!bKnown)
            {
                Records.push_back(MakeRecord(Lower, Upper, static_cast<std::int32_t>(Records.size())));
            }
        }
    }
    return Records;
}

const std::vector<FKorvathCrossingFrame>& GetExhibitionCrossingFrames()
{
    static const std::vector<FKorvathCrossingFrame> Records = BuildExhibitionCrossingFrames();
    return Records;
}

// Only Layout.Kind selects the list; the lists themselves are built from the fixed layouts.
const std::vector<FKorvathCrossingFrame>& GetCourseStageFrames(const FKorvathCourseLayout& Layout)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return GetExhibitionCrossingFrames();
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const std::vector<FKorvathCrossingFrame> Records = BuildObstacleCourseCrossingFrames();
        return Records;
    }
    default:
    {
        static const std::vector<FKorvathCrossingFrame> Empty;
        return Empty;
    }
    }
}
