/*
 * Samples straights, arcs and curves into centreline points, each piece continuing from the last
 * point already in the list. The list therefore needs a starting point before the first append,
 * and pieces must be added in driving order. The appenders set position, width, section and
 * surface kind; ApplyStationPass runs last, because it closes the loop and measures the section
 * runs from the finished positions.
 */
#include "Drovane/Course/KorvathCenterlinePieces.h"

#include "Drovane/Course/KorvathCourseMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double DegreesToRadians = 0.017453292519943295;

// Needs a non-empty list. The returned reference points into the vector, so callers that go on
// using the start point copy it: a later push_back may reallocate the storage.
FKorvathCenterlinePoint& BeginPiece(FKorvathCenterline& Points, std::int32_t Section, std::int32_t SurfaceKind)
{
    FKorvathCenterlinePoint& Last = Points.back();
    Last.Section = Section;
    Last.SurfaceKind = SurfaceKind;
    return Last;
}

// Rounds up, with a lower limit: 4.2 becomes 5, and 0.3 with Minimum 2 becomes 2. The negated
// comparison also sends NaN to Minimum instead of into the integer cast.
int PointCount(double Value, int Minimum)
{
    const double Rounded = std::ceil(Value);
    if (!(Rounded >= Minimum))
    {
        return Minimum;
    }
    return static_cast<int>(Rounded);
}

// Width of a curve piece at distance Travelled: from the previous piece's width to Width over the first 5 m, and
// to the end width over the last 6 m.
double BlendCurveWidth(double Travelled, double Total, double PreviousWidth, double Width, double EndWidth)
{
    // A negative EndWidth leaves EndChange at 0, which cancels the second blend.
    const double EndChange = (EndWidth >= 0.0 ? EndWidth : Width) - Width;
    // With Total 40 the first blend's argument reaches 1 at 5 m and the second's runs from 0 at 34
    // m to 1 at 40 m. The two terms are summed, so on pieces shorter than 11 m both ramps act at
    // once.
    return (1.0 - KorvathSmoothStep(Travelled * 0.2)) * (PreviousWidth - Width) + Width +
           KorvathSmoothStep((Travelled - (Total - 6.0)) / 6.0) * EndChange;
}

double Distance3(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return Length(B - A);
}
} // namespace

double GetSegmentPlanLength(const FKorvathCenterline& Points, std::size_t Index)
{
    const FKorvathCenterlinePoint& P = Points[Index];
    const FKorvathCenterlinePoint& Q = Points[Index + 1];
    return std::hypot(Q.X - P.X, Q.Y - P.Y);
}

void AppendStraight(FKorvathCenterline& Points, double EndX, double EndY, std::int32_t Section,
                    std::int32_t SurfaceKind)
{
    const FKorvathCenterlinePoint Start = BeginPiece(Points, Section, SurfaceKind);
    // Points lie at most 2 m apart: 9 m gives ceil(4.5) = 5 steps of 1.8 m. A zero-length straight
    // still adds one point.
    const int Count = PointCount(0.5 * std::hypot(EndX - Start.X, EndY - Start.Y), 1);
    for (int I = 1; I <= Count; ++I)
    {
        const double V = static_cast<double>(I) / Count;
        Points.push_back(MakeCenterlinePoint(Start.X + (EndX - Start.X) * V, Start.Y + (EndY - Start.Y) * V, 0.12, 8.8,
                                             Section, SurfaceKind));
    }
}

void AppendArc(FKorvathCenterline& Points, double CentreX, double CentreY, double Radius, double StartDegrees,
               double EndDegrees, std::int32_t Section, std::int32_t SurfaceKind)
{
    // The last point must already lie at StartDegrees on the circle, since the first point added
    // is one step further on and nothing here moves the old one.
    BeginPiece(Points, Section, SurfaceKind);
    // Steps of at most 3 degrees, whatever the radius: 90 degrees gives 30 points. Equal angles
    // give none, though the last point has then already taken this piece's section and surface
    // kind. EndDegrees below StartDegrees runs the arc the other way round.
    const double Steps = std::ceil(std::abs(EndDegrees - StartDegrees) / 3.0);
    if (!(Steps >= 1.0))
    {
        return;
    }
    const int Count = static_cast<int>(Steps);
    for (int I = 1; I <= Count; ++I)
    {
        const double V = static_cast<double>(I) / Count;
        const double Angle = (StartDegrees + (EndDegrees - StartDegrees) * V) * DegreesToRadians;
        Points.push_back(MakeCenterlinePoint(CentreX + Radius * std::cos(Angle), CentreY + Radius * std::sin(Angle),
                                             0.12, 8.8, Section, SurfaceKind));
    }
}

void AppendLine(FKorvathCenterline& Points, const FKorvathCourseVector& End, std::int32_t Section,
                std::int32_t SurfaceKind, double Width, bool bSmoothHeight)
{
    const FKorvathCenterlinePoint Start = BeginPiece(Points, Section, SurfaceKind);
    const FKorvathCourseVector From{Start.X, Start.Y, Start.Z};
    // The distance includes the height difference, so a steep ramp gets more points than its plan
    // length alone would give.
    const int Count = PointCount(0.5 * Distance3(From, End), 1);
    for (int I = 1; I <= Count; ++I)
    {
        const double V = static_cast<double>(I) / Count;
        // The smooth form is level at both ends: a quarter of the way along it has covered 0.156
        // of the rise, against 0.25 for the linear one.
        const double Z =
            bSmoothHeight ? Start.Z + (3.0 - 2.0 * V) * V * V * (End.Z - Start.Z) : Start.Z + (End.Z - Start.Z) * V;
        Points.push_back(MakeCenterlinePoint(Start.X + (End.X - Start.X) * V, Start.Y + (End.Y - Start.Y) * V, Z,
                                             Start.Width + (Width - Start.Width) * V, Section, SurfaceKind));
    }
}

void AppendEllipseArc(FKorvathCenterline& Points, const FKorvathCourseVector& Centre, double RadiusX, double RadiusY,
                      double StartDegrees, double EndDegrees, std::int32_t Section, std::int32_t SurfaceKind,
                      double EndWidth)
{
    // The start supplies only the width to blend from; its position should already match
    // StartDegrees on the ellipse. Using the larger radius for the count bounds the spacing
    // everywhere: 90 degrees at radius 20 gives ceil(20.94) = 21 points.
    const FKorvathCenterlinePoint Start = BeginPiece(Points, Section, SurfaceKind);
    // At most 1.5 m of arc per point: 1 / 1.5 of a degree in radians.
    const int Count =
        PointCount(std::abs(EndDegrees - StartDegrees) * 0.011635528346628864 * std::max(RadiusX, RadiusY), 1);
    for (int I = 1; I <= Count; ++I)
    {
        const double V = static_cast<double>(I) / Count;
        const double Angle = (StartDegrees + (EndDegrees - StartDegrees) * V) * DegreesToRadians;
        Points.push_back(MakeCenterlinePoint(Centre.X + RadiusX * std::cos(Angle), Centre.Y + RadiusY * std::sin(Angle),
                                             Centre.Z, Start.Width + (EndWidth - Start.Width) * V, Section,
                                             SurfaceKind));
    }
}

void AppendBezier(FKorvathCenterline& Points, const FKorvathCourseVector& P1, const FKorvathCourseVector& P2,
                  const FKorvathCourseVector& P3, std::int32_t Section, std::int32_t SurfaceKind, double Width,
                  double EndWidth)
{
    const FKorvathCenterlinePoint Start = BeginPiece(Points, Section, SurfaceKind);
    const FKorvathCourseVector P0{Start.X, Start.Y, Start.Z};
    // The control polygon is never shorter than the curve, so one point per metre of it keeps the
    // average plan spacing within 1 m.
    const double Total = Distance3(P0, P1) + Distance3(P1, P2) + Distance3(P2, P3);
    const int Count = PointCount(Total, 2);
    for (int I = 1; I <= Count; ++I)
    {
        const double V = static_cast<double>(I) / Count;
        const double U = 1.0 - V;
        const double B0 = U * U * U;
        const double B1 = 3.0 * U * U * V;
        const double B2 = 3.0 * U * V * V;
        const double B3 = V * V * V;
        // Height ignores the Z of P1 and P2 and eases straight from P0 to P3; those two heights
        // only affect Total. The distance given to the width blend is a share of the polygon
        // length, not measured arc length.
        Points.push_back(MakeCenterlinePoint(
            B0 * P0.X + B1 * P1.X + B2 * P2.X + B3 * P3.X, B0 * P0.Y + B1 * P1.Y + B2 * P2.Y + B3 * P3.Y,
            P0.Z + KorvathSmoothStep(V) * (P3.Z - P0.Z),
            BlendCurveWidth(V * Total, Total, Start.Width, Width, EndWidth), Section, SurfaceKind));
    }
}

void AppendBSpline(FKorvathCenterline& Points, std::span<const FKorvathCourseVector> Controls, std::int32_t Section,
                   std::int32_t SurfaceKind, double Width, const FKorvathCourseVector& StartDirection,
                   const FKorvathCourseVector& EndDirection, double EndWidth)
{
    // Only the width is taken from the start point. The curve itself begins at Controls.front(),
    // so a different position there would leave a jump in the road.
    const FKorvathCenterlinePoint Start = BeginPiece(Points, Section, SurfaceKind);
    if (Controls.size() < 2)
    {
        return;
    }
    // Distance of the extra control points from the curve's ends; a larger value holds the end
    // directions for longer.
    const double Phantom = (Section == 11 || Section == 13) ? 6.0 : 5.0;
    const auto PlanUnit = [](const FKorvathCourseVector& Direction)
    {
        // The floor prevents a division by zero; a direction without plan length becomes a zero
        // vector, which puts the extra control on the end point itself.
        const double Size = std::max(std::hypot(Direction.X, Direction.Y), 1e-12);
        return FKorvathCourseVector{Direction.X / Size, Direction.Y / Size, 0.0};
    };
    const FKorvathCourseVector& First = Controls.front();
    const FKorvathCourseVector& Last = Controls.back();
    const FKorvathCourseVector D0 = PlanUnit(StartDirection);
    const FKorvathCourseVector D1 = PlanUnit(EndDirection);

    std::vector<FKorvathCourseVector> Extended;
    Extended.reserve(Controls.size() + 2);
    // A clamped spline leaves its first control towards the second and arrives at the last from
    // the one before. The inserted neighbours thus fix both end directions, and they raise the
    // minimum of two controls to the four a cubic needs.
    Extended.push_back(First);
    Extended.push_back({First.X + Phantom * D0.X, First.Y + Phantom * D0.Y, First.Z});
    for (std::size_t I = 1; I + 1 < Controls.size(); ++I)
    {
        Extended.push_back(Controls[I]);
    }
    Extended.push_back({Last.X - Phantom * D1.X, Last.Y - Phantom * D1.Y, Last.Z});
    Extended.push_back(Last);

    const int N = static_cast<int>(Extended.size());
    // Number of knot spans. Six controls give E = 3 and knots 0 0 0 0 1 2 3 3 3 3, N + 4 in all;
    // the fourfold end knots make the curve touch its end controls.
    const int E = N - 3;
    std::vector<double> Knots;
    Knots.reserve(N + 4);
    for (int I = 0; I < 4; ++I)
    {
        Knots.push_back(0.0);
    }
    for (int I = 1; I < E; ++I)
    {
        Knots.push_back(I);
    }
    for (int I = 0; I < 4; ++I)
    {
        Knots.push_back(E);
    }

    double Total = 0.0;
    for (int I = 0; I + 1 < N; ++I)
    {
        Total += Distance3(Extended[I], Extended[I + 1]);
    }
    const int Count = PointCount(Total, 2);
    for (int K = 1; K <= Count; ++K)
    {
        const double U = static_cast<double>(K) * E / Count;
        // At K == Count, U equals E and no half-open interval contains it, so the last span is
        // preset. Otherwise, with six controls, U = 1.5 lies between knots 4 and 5, giving span 4
        // and controls 1 to 4.
        int Span = N - 1;
        if (K < Count)
        {
            for (int I = 3; I < N; ++I)
            {
                if (Knots[I] <= U && U < Knots[I + 1])
                {
                    Span = I;
                    break;
                }
            }
        }
        FKorvathCourseVector D[4];
        for (int J = 0; J < 4; ++J)
        {
            D[J] = Extended[Span - 3 + J];
        }
        // De Boor's scheme: three rounds of blending neighbours leave the curve point in D[3]. J
        // must run downwards, because D[J] needs the D[J - 1] of the previous round.
        for (int R = 1; R <= 3; ++R)
        {
            for (int J = 3; J >= R; --J)
            {
                const double Low = Knots[J + Span - 3];
                const double Difference = Knots[J + 1 + Span - R] - Low;
                const double Alpha = Difference == 0.0 ? 0.0 : (U - Low) / Difference;
                D[J] = D[J - 1] * (1.0 - Alpha) + D[J] * Alpha;
            }
        }
        const double V = static_cast<double>(K) / Count;
        Points.push_back(MakeCenterlinePoint(D[3].X, D[3].Y, D[3].Z,
                                             BlendCurveWidth(V * Total, Total, Start.Width, Width, EndWidth), Section,
                                             SurfaceKind));
    }
}

void ApplyStationPass(FKorvathCenterline& Points)
{
    if (Points.empty())
    {
        return;
    }
    // Must come before the measuring, because it moves the end of the final segment and so changes
    // its length.
    Points.back() = Points.front();
    const std::size_t Last = Points.size() - 1;
    std::size_t RunStart = 0;
    while (RunStart < Last)
    {
        // A run is a stretch of consecutive points with one section number; if that number returns
        // later in the loop, its station starts again at 0. Sections 1, 1, 2 with segments of 2, 3
        // and 4 m get stations 0, 2, 0 and lengths 5, 5, 4.
        std::size_t RunEnd = RunStart;
        while (RunEnd < Last && Points[RunEnd].Section == Points[RunStart].Section)
        {
            ++RunEnd;
        }
        double Station = 0.0;
        for (std::size_t I = RunStart; I < RunEnd; ++I)
        {
            Points[I].SectionStation = Station;
            Station += GetSegmentPlanLength(Points, I);
        }
        // Needs its own loop, since the run's length is known only after its last segment has been
        // added.
        for (std::size_t I = RunStart; I < RunEnd; ++I)
        {
            Points[I].SectionLength = Station;
        }
        RunStart = RunEnd;
    }
}
