/*
 * Turns a place on a course loop into a road frame (position, height, tangent, width), and a world
 * point into the frame of the segment that matches it best. ComputeFrame does the interpolation
 * for both; FProjection looks for the segment by calling it on the candidates that pass a cheap
 * plan test. The grid supplies segment lengths, cells and compact geometry, and has to describe
 * the same centreline as the points. A frame with a negative segment index means no answer.
 */
#include "Drovane/Course/KorvathCenterlineFrame.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineGrid.h"
#include "Drovane/Course/KorvathFeatureHeight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// Which course's frame rule applies; the layout still decides the feature heights of the other two rules.
enum class EFrameRule
{
    Exhibition,
    ObstacleCourse,
    BasicTest,
};

// Kinds map to rules as they map to centrelines in GetCourseCenterline, with unlisted ones going
// to the basic test. The two must agree, or one course's points would be read by another course's
// rule.
EFrameRule GetFrameRule(const FKorvathCourseLayout& Layout)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return EFrameRule::Exhibition;
    case EKorvathCourseKind::ObstacleCourse:
        return EFrameRule::ObstacleCourse;
    default:
        return EFrameRule::BasicTest;
    }
}

FKorvathCourseVector Normalised(const FKorvathCourseVector& V)
{
    return V * (1.0 / std::max(Length(V), 1e-12));
}

// Lengths holds the x-y length of every segment of Points.
FKorvathCenterlineFrame ComputeFrame(EFrameRule Rule, const FKorvathCourseLayout& Layout,
                                     const FKorvathCenterline& Points, const std::vector<double>& Lengths,
                                     std::int32_t Segment, double Distance)
{
    // The last point only closes the loop, so there is one segment fewer than points, and J + 1
    // stays a valid index.
    const std::int64_t Count = static_cast<std::int64_t>(Points.size()) - 1;
    if (Count <= 0)
    {
        return {};
    }
    std::int64_t J = Segment;
    if (J < 0 || J >= Count)
    {
        J = ((J % Count) + Count) % Count;
    }
    double SegmentLength = 0.0;
    bool bStopped = false;
    // Walks forward, round past the end if need be, until the distance fits a segment. A distance
    // equal to the length stays here with F = 1; one longer than the whole lap uses up the Count
    // steps and gives the default frame.
    for (std::int64_t Step = 0; Step < Count; ++Step)
    {
        SegmentLength = Lengths[static_cast<std::size_t>(J)];
        if (Distance > SegmentLength)
        {
            Distance -= SegmentLength;
            J = J + 1 == Count ? 0 : J + 1;
            continue;
        }
        bStopped = true;
        break;
    }
    if (!bStopped)
    {
        return {};
    }
    double F = Distance / SegmentLength;
    // Zero distance on a zero-length segment is 0 / 0, which is taken as the segment's start.
    F = std::isnan(F) ? 0.0 : std::clamp(F, 0.0, 1.0);

    const FKorvathCenterlinePoint& P = Points[static_cast<std::size_t>(J)];
    const FKorvathCenterlinePoint& Q = Points[static_cast<std::size_t>(J) + 1];
    const double Station = Distance + P.SectionStation;
    FKorvathCenterlineFrame Frame;
    Frame.X = P.X + F * (Q.X - P.X);
    Frame.Y = P.Y + F * (Q.Y - P.Y);
    Frame.Width = P.Width;
    Frame.LateralDistance = 0.0;
    Frame.SegmentFraction = F;
    Frame.SegmentIndex = static_cast<std::int32_t>(J);
    switch (Rule)
    {
    case EFrameRule::Exhibition:
        Frame.Z = P.Z + F * (Q.Z - P.Z) + GetExhibitionFeatureHeight(P.Section, Station, 0.0, P.SectionLength);
        Frame.Tangent = Normalised({Q.X - P.X, Q.Y - P.Y, Q.Z - P.Z});
        break;
    case EFrameRule::ObstacleCourse:
        Frame.Z = P.Z + F * (Q.Z - P.Z) + GetFeatureHeight(Layout, P.Section, Station, 0.0, P.SectionLength);
        Frame.Tangent = Normalised({Q.X - P.X, Q.Y - P.Y, Q.Z - P.Z});
        Frame.Width = P.Width + F * (Q.Width - P.Width);
        break;
    case EFrameRule::BasicTest:
    {
        // The base height is not interpolated here; the tangent follows the feature's slope instead.
        Frame.Z = P.Z + GetFeatureHeight(Layout, P.Section, Station, 0.0, P.SectionLength);
        // A central difference over 0.002 m: 500 times the difference is the slope, and the
        // segment length turns that into the rise over the segment, to match the X and Y
        // components. A slope of 0.1 on a 2 m segment gives 0.2.
        const double Ahead = GetFeatureHeight(Layout, P.Section, Station + 0.001, 0.0, P.SectionLength);
        const double Behind = GetFeatureHeight(Layout, P.Section, Station - 0.001, 0.0, P.SectionLength);
        Frame.Tangent = Normalised({Q.X - P.X, Q.Y - P.Y, 500.0 * (Ahead - Behind) * SegmentLength});
        break;
    }
    }
    return Frame;
}

// Finds the best-scoring frame exactly as a scan over every segment would, but visits only the segments whose
// plan distance could beat the best score found so far.
class FProjection
{
public:
    FProjection(EFrameRule InRule, const FKorvathCourseLayout& InLayout, const FKorvathCenterline& InPoints,
                const FKorvathCenterlineGrid& InGrid, double InX, double InY, double InZ)
        : Rule(InRule), Layout(InLayout), Points(InPoints), Grid(InGrid), X(InX), Y(InY), Z(InZ)
    {
    }

    // An object serves one run only, since the best score and the list of evaluated segments are
    // not reset. NearSegment is a hint that saves work; out of range it is ignored.
    FKorvathCenterlineFrame Run(std::int32_t NearSegment)
    {
        const std::int64_t Count = static_cast<std::int64_t>(Points.size()) - 1;
        if (Count <= 0)
        {
            return {};
        }
        if (NearSegment >= 0 && NearSegment < Count)
        {
            // The previous answer first: its score usually rules out everything but its neighbours.
            Evaluate(NearSegment);
            Consider(NearSegment + 1 == Count ? 0 : NearSegment + 1);
            Consider(NearSegment == 0 ? static_cast<std::int32_t>(Count - 1) : NearSegment - 1);
        }
        const double CellX = (X - Grid.MinX) / Grid.CellSize;
        const double CellY = (Y - Grid.MinY) / Grid.CellSize;
        // The negated test also catches a position that is not a number. Outside the grid there is
        // no cell to start from, so every segment is scored.
        if (!(CellX >= 0.0 && CellY >= 0.0 && CellX < Grid.CountX && CellY < Grid.CountY))
        {
            for (std::int64_t Segment = 0; Segment < Count; ++Segment)
            {
                Evaluate(static_cast<std::int32_t>(Segment));
            }
            return Best;
        }
        // Without a score yet, grow rings of cells around the point until some segment has been scored.
        const std::int32_t CentreX = static_cast<std::int32_t>(CellX);
        const std::int32_t CentreY = static_cast<std::int32_t>(CellY);
        const std::int32_t MaxRing = std::max(Grid.CountX, Grid.CountY);
        // Each ring visits its full square, and the growth stops once something has been scored.
        // That segment need not be the best one; it only supplies the radius for the visit below.
        for (std::int32_t Ring = 0; Ring <= MaxRing && BestScore == std::numeric_limits<double>::infinity(); ++Ring)
        {
            VisitCells(CentreX - Ring, CentreX + Ring, CentreY - Ring, CentreY + Ring);
        }
        // Every segment that could still win lies within the square of the best score's plan radius.
        const double Radius = std::sqrt(Bound());
        VisitCells(CellIndex(X - Radius, Grid.MinX), CellIndex(X + Radius, Grid.MinX), CellIndex(Y - Radius, Grid.MinY),
                   CellIndex(Y + Radius, Grid.MinY));
        return Best;
    }

private:
    // The small margin keeps rounding differences between the quick test and the full score from
    // rejecting a winner or a tie. Before the first score it is infinite and rejects nothing.
    double Bound() const { return BestScore * (1.0 + 1e-9) + 1e-12; }

    std::int32_t CellIndex(double Value, double Origin) const
    {
        const double Cell = std::floor((Value - Origin) / Grid.CellSize);
        // Clamped before the cast, because a huge or infinite value does not fit the integer;
        // VisitCells trims what still lies off the grid.
        return static_cast<std::int32_t>(std::clamp(Cell, -1.0, static_cast<double>(Grid.CountX + Grid.CountY)));
    }

    void VisitCells(std::int32_t X0, std::int32_t X1, std::int32_t Y0, std::int32_t Y1)
    {
        X0 = std::max(X0, 0);
        Y0 = std::max(Y0, 0);
        X1 = std::min(X1, Grid.CountX - 1);
        Y1 = std::min(Y1, Grid.CountY - 1);
        for (std::int32_t CellY = Y0; CellY <= Y1; ++CellY)
        {
            for (std::int32_t CellX = X0; CellX <= X1; ++CellX)
            {
                const std::size_t Cell = static_cast<std::size_t>(CellY) * Grid.CountX + CellX;
                for (std::int32_t I = Grid.CellStart[Cell]; I < Grid.CellStart[Cell + 1]; ++I)
                {
                    Consider(Grid.CellSegments[I]);
                }
            }
        }
    }

    double ProjectionParameter(std::int32_t Segment, double& SegmentLength) const
    {
        const FKorvathCenterlinePoint& P = Points[static_cast<std::size_t>(Segment)];
        const FKorvathCenterlinePoint& Q = Points[static_cast<std::size_t>(Segment) + 1];
        SegmentLength = Grid.SegmentLengths[static_cast<std::size_t>(Segment)];
        const double T = ((X - P.X) * (Q.X - P.X) + (Y - P.Y) * (Q.Y - P.Y)) / (SegmentLength * SegmentLength);
        return std::isnan(T) ? 0.0 : std::clamp(T, 0.0, 1.0);
    }

    // Cheap plan-distance rejection before the full frame evaluation.
    void Consider(std::int32_t Segment)
    {
        const FKorvathCenterlineGrid::FSegment& Geometry = Grid.Segments[static_cast<std::size_t>(Segment)];
        const double PX = X - Geometry.X;
        const double PY = Y - Geometry.Y;
        const double T = std::clamp((PX * Geometry.DX + PY * Geometry.DY) * Geometry.InverseLengthSquared, 0.0, 1.0);
        const double DX = PX - T * Geometry.DX;
        const double DY = PY - T * Geometry.DY;
        if (DX * DX + DY * DY > Bound())
        {
            return;
        }
        Evaluate(Segment);
    }

    void Evaluate(std::int32_t Segment)
    {
        // Segments listed in several cells come up repeatedly; a frame evaluated once scores the same again.
        for (const std::int32_t Seen : Evaluated)
        {
            if (Seen == Segment)
            {
                return;
            }
        }
        Evaluated[EvaluatedNext] = Segment;
        EvaluatedNext = (EvaluatedNext + 1) % Evaluated.size();
        double SegmentLength = 0.0;
        const double T = ProjectionParameter(Segment, SegmentLength);
        FKorvathCenterlineFrame Frame =
            ComputeFrame(Rule, Layout, Points, Grid.SegmentLengths, Segment, SegmentLength * T);
        const double Plan = std::hypot(X - Frame.X, Y - Frame.Y);
        Frame.LateralDistance = Plan;
        double Score = Plan * Plan;
        // The point is expected 0.96 m above the road, and a height error weighs twice as much as
        // a plan error. At Z = 1.08 a road at 0.12 m gets no height penalty, while a bridge at
        // 5.32 m straight above gets 4 * 5.2 * 5.2 = 108.16, so the lower road wins. From
        // KorvathNoProjectionHeight upwards, plan distance alone decides.
        if (Z < KorvathNoProjectionHeight)
        {
            const double Rise = Frame.Z + 0.96 - Z;
            Score += 4.0 * Rise * Rise;
        }
        // Ties go to the lower index, so the result does not depend on the order in which cells
        // are visited.
        if (Score < BestScore || (Score == BestScore && Segment < BestSegment))
        {
            BestScore = Score;
            BestSegment = Segment;
            Best = Frame;
        }
    }

    EFrameRule Rule;
    const FKorvathCourseLayout& Layout;
    const FKorvathCenterline& Points;
    const FKorvathCenterlineGrid& Grid;
    double X;
    double Y;
    double Z;
    FKorvathCenterlineFrame Best;
    double BestScore = std::numeric_limits<double>::infinity();
    std::int32_t BestSegment = std::numeric_limits<std::int32_t>::max();
    std::array<std::int32_t, 8> Evaluated{-1, -1, -1, -1, -1, -1, -1, -1};
    std::size_t EvaluatedNext = 0;
};
} // namespace

FKorvathCenterlineFrame GetCenterlineFrame(const FKorvathCourseLayout& Layout, std::int32_t Segment, double Distance)
{
    return ComputeFrame(GetFrameRule(Layout), Layout, GetCourseCenterline(Layout),
                        GetCenterlineGrid(Layout).SegmentLengths, Segment, Distance);
}

FKorvathCenterlineFrame GetExhibitionCenterlineFrame(std::int32_t Segment, double Distance)
{
    return GetCenterlineFrame(GetExhibitionLayout(), Segment, Distance);
}

FKorvathCenterlineFrame ProjectOntoCenterline(const FKorvathCourseLayout& Layout, double X, double Y, double Z,
                                              std::int32_t NearSegment)
{
    FProjection Projection(GetFrameRule(Layout), Layout, GetCourseCenterline(Layout), GetCenterlineGrid(Layout), X, Y,
                           Z);
    return Projection.Run(NearSegment);
}

FKorvathCenterlineFrame ProjectOntoExhibitionCenterline(double X, double Y, double Z, std::int32_t NearSegment)
{
    return ProjectOntoCenterline(GetExhibitionLayout(), X, Y, Z, NearSegment);
}

FKorvathCourseVector GetCenterlinePointAhead(const FKorvathCourseLayout& Layout, double X, double Y, double Ahead,
                                             double Z)
{
    const FKorvathCenterlineFrame Nearest = ProjectOntoCenterline(Layout, X, Y, Z);
    if (Nearest.SegmentIndex < 0)
    {
        return {};
    }
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Measured from the segment's start in plan metres, not along the slope: a quarter of the way
    // into a 2 m segment with Ahead = 5 gives 5.5, which GetCenterlineFrame then walks off across
    // the following segments.
    const double Along =
        GetSegmentPlanLength(Points, static_cast<std::size_t>(Nearest.SegmentIndex)) * Nearest.SegmentFraction + Ahead;
    const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, Nearest.SegmentIndex, Along);
    // Looking ahead by more than the loop can hold gives the zero vector, the same answer as for a
    // course without segments.
    if (Frame.SegmentIndex < 0)
    {
        return {};
    }
    return {Frame.X, Frame.Y, Frame.Z};
}
