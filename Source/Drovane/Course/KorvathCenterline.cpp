/*
 * Lays out three closed driving loops as lists of centreline points with position, height, width,
 * section and surface kind. A segment takes its section from the point it starts at, so the last
 * point is re-marked where a new section must begin there. The builders place points in driving
 * order, end on the first point again and run ApplyStationPass once the plan is final. The getters
 * build a loop at its first request and return that stored copy from then on.
 */
#include "Drovane/Course/KorvathCenterline.h"

#include "Drovane/Course/KorvathCenterlinePoint.h"
#include "Drovane/Course/KorvathCourseMath.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr double Pi = std::numbers::pi;

struct FRowSection
{
    std::int32_t Section;
    std::int32_t SurfaceKind;
};

// Section of an exhibition row point; C is nudged in the direction of travel so that a point on a boundary
// belongs to the section that begins there.
FRowSection GetExhibitionRowSection(int Row, double C)
{
    // Rows run alternately towards positive and negative X, so even rows test rising limits and
    // odd rows falling ones, and the order of the tests matters. In row 1 the point at T = 20
    // arrives as C = 19.999, fails C > 20 and opens section 4.
    switch (Row)
    {
    case 0:
        return C < -26.0  ? FRowSection{0, 0}
               : C < -8.0 ? FRowSection{1, 10}
               : C < 20.0 ? FRowSection{2, 10}
                          : FRowSection{17, 0};
    case 1:
        return C > 20.0    ? FRowSection{3, 8}
               : C > -2.0  ? FRowSection{4, 10}
               : C > -26.0 ? FRowSection{5, 7}
                           : FRowSection{17, 0};
    case 2:
        return C < -20.0  ? FRowSection{6, 10}
               : C < 8.0  ? FRowSection{7, 8}
               : C < 30.0 ? FRowSection{8, 0}
                          : FRowSection{17, 0};
    case 3:
        return C > 20.0    ? FRowSection{9, 3}
               : C > -4.0  ? FRowSection{10, 8}
               : C > -26.0 ? FRowSection{11, 9}
                           : FRowSection{17, 0};
    case 4:
        return C < -20.0  ? FRowSection{12, 10}
               : C < 4.0  ? FRowSection{13, 0}
               : C < 26.0 ? FRowSection{14, 7}
                          : FRowSection{17, 0};
    case 5:
        return C > 14.0 ? FRowSection{15, 10} : C > -10.0 ? FRowSection{16, 8} : FRowSection{17, 0};
    case 6:
        return {21, 9};
    default:
        return {22, 0};
    }
}

// Changes the section of the segment that will leave the current end point, without moving the
// point. The list must not be empty.
void RemarkLast(FKorvathCenterline& Points, std::int32_t Section, std::int32_t SurfaceKind)
{
    Points.back().Section = Section;
    Points.back().SurfaceKind = SurfaceKind;
}
} // namespace

FKorvathCenterline BuildExhibitionCenterline()
{
    constexpr double Width = 4.4;
    constexpr double RowHeights[8] = {0.12, 0.35, 0.12, 0.55, 0.12, 0.45, 0.12, 0.12};
    FKorvathCenterline Points;
    Points.reserve(640);

    // Eight serpentine rows joined by half-circle turnarounds.
    for (int Row = 0; Row < 8; ++Row)
    {
        const double BaseY = 12.0 * Row - 43.0;
        const bool bEast = Row % 2 == 0;
        for (int K = 0; K < 43; ++K)
        {
            const double T = bEast ? -42.0 + 2.0 * K : 42.0 - 2.0 * K;
            // The envelope reaches zero at T = -42 and T = 42, where the cosine's angle is a
            // quarter turn. Squaring it flattens the slope there too, so a row meets its
            // turnarounds on BaseY and heading straight along X.
            const double Envelope = std::cos(0.03739991254273563 * T);
            double Undulation = 3.2 * std::sin(0.2243994752564138 * T + 9.42477796076938) * Envelope * Envelope;
            if (Row == 2)
            {
                Undulation *= KorvathSmoothStep((T - 8.0) / 14.0);
            }
            const FRowSection Section = GetExhibitionRowSection(Row, bEast ? T + 0.001 : T - 0.001);
            Points.push_back(MakeCenterlinePoint(T, BaseY + Undulation, RowHeights[Row], Width, Section.Section,
                                                 Section.SurfaceKind));
        }
        // The row's end point starts the next arc, which is section 17; without this, rows 6 and 7
        // would lend it their sections 21 and 22.
        RemarkLast(Points, 17, 0);
        if (Row == 7)
        {
            break;
        }
        const double Sign = bEast ? 1.0 : -1.0;
        const double CentreX = bEast ? 42.0 : -42.0;
        for (int I = 1; I <= 19; ++I)
        {
            // Steps of nine degrees. I = 0 and I = 20 are left out because they are the end of
            // this row and the start of the next. Height runs linearly between the rows: halfway
            // from row 0 to row 1 it is 0.235 m.
            const double A = Sign * I * Pi / 20.0 - Pi / 2.0;
            const double Z = RowHeights[Row] + (RowHeights[Row + 1] - RowHeights[Row]) * I * 0.05;
            Points.push_back(
                MakeCenterlinePoint(CentreX + 6.0 * std::cos(A), BaseY + 6.0 + 6.0 * std::sin(A), Z, Width, 17, 0));
        }
    }

    // Return arc, ramp up to the elevated road, and the bridges over the rows.
    for (int I = 1; I <= 20; ++I)
    {
        const double A = -Pi / 2.0 - I * Pi / 20.0;
        Points.push_back(MakeCenterlinePoint(-42.0 + 6.0 * std::cos(A), 47.0 + 6.0 * std::sin(A), 0.12, Width, 17, 0));
    }
    // The ramp's first segment leaves from this point, so surface kind 8 has to be set here as
    // well as on the ramp's own points.
    Points.back().SurfaceKind = 8;
    for (int I = 1; I <= 16; ++I)
    {
        Points.push_back(MakeCenterlinePoint(2.0 * I - 42.0, 53.0, 0.12 + 0.325 * I, Width, 17, 8));
    }
    for (int I = 1; I <= 16; ++I)
    {
        const double A = Pi / 2.0 - I * Pi / 32.0;
        Points.push_back(
            MakeCenterlinePoint(-10.0 + 10.0 * std::cos(A), 43.0 + 10.0 * std::sin(A), 5.32, Width, 17, 8));
    }
    Points.back().Section = 18;
    for (int E = 2; E <= 86; E += 2)
    {
        const double Y = 43.0 - E;
        // 43 - Y is the distance covered, and the envelope is a half sine over 86 m, so the weave
        // begins and ends at X = 0, in line with the arc before it and the straight after it.
        const double Envelope = std::sin(0.03653014713476504 * (43.0 - Y));
        const double X = 3.2 * Envelope * Envelope * std::sin(0.2243994752564138 * (43.0 - Y));
        const std::int32_t Section = Y > 19.0 ? 18 : Y > -5.0 ? 19 : 20;
        Points.push_back(MakeCenterlinePoint(X, Y, 5.32, Width, Section, 8));
    }
    Points.back().Section = 17;
    for (int I = 0; I < 5; ++I)
    {
        Points.push_back(MakeCenterlinePoint(0.0, -45.0 - 2.0 * I, 5.32, Width, 17, 8));
    }

    // Down again and round to the start.
    for (int I = 1; I <= 16; ++I)
    {
        const double A = -I * Pi / 32.0;
        Points.push_back(
            MakeCenterlinePoint(-10.0 + 10.0 * std::cos(A), -53.0 + 10.0 * std::sin(A), 5.32, Width, 17, 8));
    }
    for (int I = 1; I <= 16; ++I)
    {
        Points.push_back(MakeCenterlinePoint(-10.0 - 2.0 * I, -63.0, 5.32 - 0.325 * I, Width, 17, 8));
    }
    for (int I = 1; I <= 23; ++I)
    {
        // Steps of 7.5 degrees; the 24th would land on (-42, -43), the first point of row 0, which
        // the copy after this loop supplies to close the circuit.
        const double A = -Pi / 2.0 - I * 0.1308996938995747;
        Points.push_back(
            MakeCenterlinePoint(-42.0 + 10.0 * std::cos(A), -53.0 + 10.0 * std::sin(A), 0.12, Width, 17, 0));
    }
    Points.push_back(Points.front());

    // Only the plan shrinks; heights and widths keep their values. This has to come before the
    // station pass, because a frame adds plan metres to the stations stored on the points.
    for (FKorvathCenterlinePoint& Point : Points)
    {
        Point.X *= 0.82;
        Point.Y *= 0.82;
    }
    ApplyStationPass(Points);
    return Points;
}

FKorvathCenterline BuildBasicTestCenterline()
{
    FKorvathCenterline Points;
    Points.reserve(370);
    // Each piece goes on from the end of the one before, so arc centres and radii must fit the
    // straights: the first straight stops at (-37.5, 32.75), 12.5 m from the arc centre (-25,
    // 32.75). The last arc ends on this point again and so closes the loop.
    Points.push_back(MakeCenterlinePoint(-37.5, -20.25, 0.12, 8.8, 0, 11));
    AppendStraight(Points, -37.5, 32.75, 0, 11);
    AppendArc(Points, -25.0, 32.75, 12.5, 180.0, 0.0, 0, 11);
    AppendStraight(Points, -12.5, -20.25, 1, 1);
    AppendArc(Points, 0.0, -20.25, 12.5, 180.0, 360.0, 1, 1);
    AppendStraight(Points, 12.5, 32.75, 2, 1);
    AppendArc(Points, 25.0, 32.75, 12.5, 180.0, 0.0, 2, 1);
    AppendStraight(Points, 37.5, -20.25, 3, 11);
    AppendArc(Points, 12.5, -20.25, 25.0, 0.0, -90.0, 3, 11);
    AppendStraight(Points, -12.5, -45.25, 4, 11);
    AppendArc(Points, -12.5, -20.25, 25.0, -90.0, -180.0, 5, 11);
    ApplyStationPass(Points);
    return Points;
}

FKorvathCenterline BuildObstacleCourseCenterline()
{
    constexpr double Y0 = -41.672142557861;
    constexpr double D = -42.524168701233;
    constexpr double NoEndBlend = -1.0;
    FKorvathCenterline Points;
    Points.reserve(600);
    Points.push_back(MakeCenterlinePoint(-35.0, Y0, 0.12, 4.4, 0, 0));
    AppendLine(Points, {-27.0, Y0, 0.12}, 0, 0, 4.4, false);
    AppendLine(Points, {-9.0, Y0, 0.12}, 1, 0, 4.4, false);

    // The wave: a weaving, slightly raised dirt road that narrows to 3 m over its last 6 m.
    RemarkLast(Points, 2, 1);
    for (int I = 1; I <= 80; ++I)
    {
        // Weave squared is 0 at the end and 1 in the middle, so the wave rejoins the straight
        // smoothly. At I = 20 it is 0.5, which gives a sideways offset of 1.5 m and a height of
        // 0.24 m.
        const double Weave = std::sin(Pi * I / 80.0);
        const double Narrowing = KorvathSmoothStep(0.06458333333333333 * I - 4.166666666666666);
        Points.push_back(MakeCenterlinePoint(0.3875 * I - 9.0, Y0 + 3.0 * std::sin(Pi * I / 40.0) * Weave * Weave,
                                             0.12 + 0.24 * Weave * Weave, (1.0 - Narrowing) * 4.4 + Narrowing * 3.0, 2,
                                             1));
    }

    AppendLine(Points, {32.0, Y0, 0.12}, 3, 7, 3.0, false);
    // This half ellipse ties Y0 to the road at Y = -18: the centre less the half height, -29.836 -
    // 11.836, is Y0, and the centre plus it is -18. Changing either straight means changing both
    // numbers.
    AppendEllipseArc(Points, {32.0, -29.8360712789305, 0.12}, 8.0, 11.8360712789305, -90.0, 90.0, 3, 9, 3.0);
    AppendLine(Points, {26.0, -18.0, 0.12}, 3, 9, 4.4, false);
    AppendBezier(Points, {20.0, -18.0, 0.12}, {20.0, -14.5, 0.24}, {15.0, -14.5, 0.24}, 4, 3, 4.4, NoEndBlend);
    AppendBezier(Points, {10.0, -14.5, 0.24}, {10.0, -18.0, 0.12}, {4.0, -18.0, 0.12}, 4, 3, 4.4, NoEndBlend);
    AppendBezier(Points, {-1.0, -18.0, 0.12}, {-1.0, -15.0, 0.3}, {-6.0, -15.0, 0.3}, 5, 0, 4.4, NoEndBlend);
    AppendBezier(Points, {-11.0, -15.0, 0.3}, {-11.0, -18.0, 0.12}, {-16.0, -18.0, 0.12}, 5, 0, 4.4, 4.4);
    AppendEllipseArc(Points, {-16.0, -10.0, 0.12}, 8.0, 8.0, -90.0, -180.0, 6, 8, 4.4);
    AppendLine(Points, {-24.0, 24.0, 0.12}, 6, 8, 4.4, false);
    // Three quarter turns climb from 0.12 m to 6 m. Their handles are 0.5523 of the radius long,
    // the usual cubic approximation of a quarter circle: for 8 m that is 4.418, hence 24 + 4.418 =
    // 28.418.
    AppendBezier(Points, {-24.0, 28.418278, 0.12}, {-27.581722, 32.0, 1.2}, {-32.0, 32.0, 1.2}, 7, 10, 4.4, NoEndBlend);
    AppendBezier(Points, {-36.970563, 32.0, 1.2}, {-41.0, 36.029437, 3.6}, {-41.0, 41.0, 3.6}, 7, 10, 4.4, NoEndBlend);
    AppendBezier(Points, {-41.0, 45.970563, 3.6}, {-36.970563, 50.0, 6.0}, {-32.0, 50.0, 6.0}, 7, 10, 4.4, NoEndBlend);
    AppendLine(Points, {-5.0, 50.0, 6.0}, 8, 0, 4.4, false);

    // The jump gap: one 10 m segment that is the whole of its section.
    RemarkLast(Points, 9, 0);
    Points.push_back(MakeCenterlinePoint(5.0, 50.0, 6.0, 4.4, 9, 0));

    AppendLine(Points, {22.0, 50.0, 6.0}, 10, 0, 4.4, false);
    // Each spline's first entry repeats the point the road has reached, and its two directions
    // match the neighbouring pieces: this one arrives heading towards negative X, as the next one
    // leaves. Moving a joint means changing both lists.
    const FKorvathCourseVector Descent[] = {{22, 50, 6}, {34, 48, 6}, {36, 35, 4.5}, {34, 22, 2}, {24, 12, 0.12}};
    AppendBSpline(Points, Descent, 11, 1, 4.4, {1, 0, 0}, {-1, 0, 0}, NoEndBlend);
    const FKorvathCourseVector Lower[] = {{24, 12, 0.12}, {15, 20, 0.12}, {6, 20, 0.12},  {0, 16, 0.12},  {0, 8, 0.12},
                                          {0, -3, 0.12},  {-8, -6, 0.12}, {-14, 0, 0.12}, {-12, 12, 0.12}};
    AppendBSpline(Points, Lower, 12, 0, 4.4, {-1, 0, 0}, {0, 1, 0}, NoEndBlend);
    const FKorvathCourseVector Ascent[] = {{-12, 12, 0.12}, {-12, 26, 2.8}, {-6, 33, 5.2}, {6, 30, 5.2},  {11, 20, 5.2},
                                           {6, 11, 5.2},    {0, 8, 5.2},    {-6, 12, 5.2}, {-22, 12, 5.2}};
    AppendBSpline(Points, Ascent, 13, 9, 4.4, {0, 1, 0}, {-1, 0, 0}, 4.4);
    AppendLine(Points, {-34.0, 12.0, 5.2}, 14, 12, 4.4, false);
    AppendBezier(Points, {-40.0, 12.0, 5.2}, {D, 8.0, 4.8}, {D, 2.0, 4.8}, 15, 12, 4.4, NoEndBlend);
    AppendBezier(Points, {D, -4.0, 4.8}, {-36.0, -8.0, 2.8}, {-36.0, -14.0, 2.8}, 15, 10, 4.4, NoEndBlend);
    AppendBezier(Points, {-36.0, -20.0, 2.8}, {D, -24.0, 0.7}, {D, -30.0, 0.7}, 15, 10, 4.4, NoEndBlend);
    // The last curve ends on the very first point, with its second handle at Y0, so it runs into
    // the start straight without a kink.
    AppendBezier(Points, {D, -35.5, 0.7}, {-40.5, Y0, 0.12}, {-35.0, Y0, 0.12}, 15, 0, 4.4, 4.4);
    ApplyStationPass(Points);
    return Points;
}

const FKorvathCenterline& GetExhibitionCenterline()
{
    static const FKorvathCenterline Centerline = BuildExhibitionCenterline();
    return Centerline;
}

const FKorvathCenterline& GetCourseCenterline(const FKorvathCourseLayout& Layout)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return GetExhibitionCenterline();
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const FKorvathCenterline Centerline = BuildObstacleCourseCenterline();
        return Centerline;
    }
    default:
    {
        static const FKorvathCenterline Centerline = BuildBasicTestCenterline();
        return Centerline;
    }
    }
}
