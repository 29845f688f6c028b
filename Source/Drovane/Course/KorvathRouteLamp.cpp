/*
 * Works out where the lamp towers of a course stand, where their beams point and how bright they
 * are, and spreads weighted sample points over the road. For the exhibition, fixed candidates are
 * tried in order, then the accepted lamps are re-aimed, refined and given their final cones. The
 * other two courses copy lamps from an exhibition template list, find new places along their own
 * road and aim again. GetRouteLamps picks the builder by course kind and keeps the results. A
 * lamp's index matters throughout, since its size, mast side, colour and switch state follow from
 * it.
 */
#include "Drovane/Course/KorvathRouteLamp.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathRouteLampAiming.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr double RadiansToDegrees = 180.0 / Pi;
constexpr double NoHeight = 1e9;            // projection height meaning "any road"
constexpr double ElevatedRoadHeight = 6.28; // projection height that selects the exhibition's bridge road
constexpr double BeamFootprintArea = 120.0; // m^2 each exhibition beam is opened to light
constexpr double Infinity = std::numeric_limits<double>::infinity();

double PlanDistance(double Ax, double Ay, double Bx, double By)
{
    return std::hypot(Ax - Bx, Ay - By);
}

// The road's left-hand direction at a frame: the plan normal (-Ty, Tx).
FKorvathCourseVector LeftOf(const FKorvathCenterlineFrame& F)
{
    return {-F.Tangent.Y, F.Tangent.X, 0.0};
}

// This is the full diagonal of the tower's footprint, not half of it. Callers take 0.56 of it as
// the clearance circle, a little more than the half diagonal: 3.2 by 2.8 m gives 4.25, and 0.56 of
// that is 2.38 m.
double TowerRadius(const FKorvathRouteLamp& Lamp)
{
    return std::hypot(Lamp.TowerLength, Lamp.TowerWidth);
}

// The lamp's mast side: +1 for odd lamp indices, -1 for even ones; every lamp has one.
double MastSide(std::int32_t K)
{
    return K % 2 == 1 ? 1.0 : -1.0;
}

// Whether another lamp's tower stands in the beam from Light to Target (plan line, beam height interpolated).
bool IsTowerInTheWay(const std::vector<FKorvathRouteLamp>& Lamps, std::size_t Self, const FKorvathCourseVector& Light,
                     const FKorvathCourseVector& Target, double Margin)
{
    const double Dx = Target.X - Light.X;
    const double Dy = Target.Y - Light.Y;
    const double LengthSquared = Dx * Dx + Dy * Dy;
    for (std::size_t J = 0; J < Lamps.size(); ++J)
    {
        if (J == Self)
        {
            continue;
        }
        const FKorvathRouteLamp& Other = Lamps[J];
        double T = 0.0;
        // A beam that is vertical in plan has no direction to project on; T then stays 0 and the
        // next test passes over the tower.
        if (LengthSquared > 0.0)
        {
            T = std::clamp(((Other.Base.X - Light.X) * Dx + (Other.Base.Y - Light.Y) * Dy) / LengthSquared, 0.0, 1.0);
        }
        // The clamp gives 0 or 1 for towers behind the light or beyond the target, so those drop
        // out here along with the ones level with the first or last hundredth of the beam.
        if (!(T > 0.01 && T < 0.99))
        {
            continue;
        }
        // A beam falling from 8 m to 0 is at 4 m halfway, so a 7.2 m tower standing there blocks
        // it. At 0.3 m or more above the tower top the beam is clear.
        const double BeamHeight = Light.Z + T * (Target.Z - Light.Z);
        if (BeamHeight >= Other.TowerHeight + 0.3)
        {
            continue;
        }
        const double Near = PlanDistance(Other.Base.X, Other.Base.Y, Light.X + T * Dx, Light.Y + T * Dy);
        if (Near < 0.56 * TowerRadius(Other) + Margin)
        {
            return true;
        }
    }
    return false;
}

// Light position of a lamp standing at Base and turned to Yaw, from its light offset along and across its heading.
FKorvathCourseVector PlaceLight(const FKorvathCourseVector& Base, double Yaw, double Along, double Across, double Dz)
{
    const double C = std::cos(Yaw);
    const double S = std::sin(Yaw);
    return {Base.X + Along * C - Across * S, Base.Y + Along * S + Across * C, Base.Z + Dz};
}

// A template lamp's light offset from its foot: along and across its heading, and up.
struct FLightOffset
{
    double Along = 0.0;
    double Across = 0.0;
    double Dz = 0.0;
};

// Undoes the rotation that PlaceLight applies, so the two must keep the same sign convention. A
// template turned 90 degrees with its light 1.5 m towards +Y has Along 1.5 and Across 0; placed
// again at yaw 0, the light sits 1.5 m towards +X.
FLightOffset GetLightOffset(const FKorvathRouteLamp& Template)
{
    const double Dx = Template.Light.X - Template.Base.X;
    const double Dy = Template.Light.Y - Template.Base.Y;
    const double C = std::cos(Template.Yaw);
    const double S = std::sin(Template.Yaw);
    return {Dx * C + Dy * S, Dy * C - Dx * S, Template.Light.Z - Template.Base.Z};
}

// Adds up the segments between consecutive points, with no extra closing segment. Testing I + 1
// against the size also keeps an empty list from wrapping the unsigned count, and it then gives 0.
double LoopLength(const FKorvathCenterline& Points)
{
    double Total = 0.0;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        Total += GetSegmentPlanLength(Points, I);
    }
    return Total;
}

FKorvathCourseVector FramePosition(const FKorvathCenterlineFrame& F)
{
    return {F.X, F.Y, F.Z};
}

// One place on the road a lamp may aim at, with the ground normal there.
struct FAimPoint
{
    FKorvathCourseVector Point;
    FKorvathCourseVector Normal;
};

// The re-aim candidates of the exhibition: every metre of every segment, on the twin strips beside the centre.
std::vector<FAimPoint> BuildExhibitionAimPoints(const FKorvathCourseSurface& Surface)
{
    const FKorvathCenterline& Points = GetExhibitionCenterline();
    std::vector<FAimPoint> Result;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        const double SegmentLength = GetSegmentPlanLength(Points, I);
        const bool bTwin = Points[I].Section == 7;
        for (std::int64_t M = 0; static_cast<double>(M) < SegmentLength; ++M)
        {
            FKorvathCenterlineFrame F =
                GetExhibitionCenterlineFrame(static_cast<std::int32_t>(I), static_cast<double>(M));
            if (F.SegmentIndex < 0)
            {
                continue;
            }
            // Section 7 is sampled only on its left strip, 0.9 m from the centreline. LeftOf reads
            // the tangent alone, so moving X first does not disturb the Y step.
            if (bTwin)
            {
                F.X += 0.9 * LeftOf(F).X;
                F.Y += 0.9 * LeftOf(F).Y;
            }
            const FKorvathSurfaceSample Ground = SampleCourseSurface(Surface, F.X, F.Y, F.Z + 0.8);
            Result.push_back({{F.X, F.Y, Ground.Height}, Ground.Normal});
        }
    }
    return Result;
}

// Turns the beam to the best roadside point in front of the lamp, at a comfortable distance and depression.
void ReaimExhibitionLamp(std::vector<FKorvathRouteLamp>& Lamps, std::size_t Index,
                         const std::vector<FAimPoint>& AimPoints, const FKorvathCourseSurface& Surface)
{
    // Base, Light and Yaw stay as placed; only the aim, its normal, the cone and the intensity
    // change. The blocking test reads none of these from other lamps, so the lamps can be re-aimed
    // in any order.
    FKorvathRouteLamp& Lamp = Lamps[Index];
    const double Dh0 = PlanDistance(Lamp.Light.X, Lamp.Light.Y, Lamp.Aim.X, Lamp.Aim.Y);
    // With the light 7.11 m above the aim and 8 m away in plan, Preferred is max(11.4, 13) = 13,
    // and the distances accepted below run from 11 to 25 m.
    const double Preferred = std::max(1.6 * (Lamp.Light.Z - Lamp.Aim.Z), Dh0 + 5.0);
    // A lamp that already lights a raised road may not have its aim drop to the ground beneath.
    const bool bHigh = Lamp.Aim.Z > 3.0;
    const double C = std::cos(Lamp.Yaw);
    const double S = std::sin(Lamp.Yaw);
    const double MinDepression = 12.0 / RadiansToDegrees;
    const double MaxDepression = 42.0 / RadiansToDegrees;
    double BestScore = Infinity;
    for (const FAimPoint& Candidate : AimPoints)
    {
        const FKorvathCourseVector& P = Candidate.Point;
        // The light must be more than 1 m above the candidate; the negated comparison rejects a
        // NaN height as well.
        if ((bHigh && P.Z < 3.0) || P.Z < 0.1 || !(P.Z - Lamp.Light.Z < -1.0))
        {
            continue;
        }
        const double Dx = P.X - Lamp.Light.X;
        const double Dy = P.Y - Lamp.Light.Y;
        const double Dh = std::hypot(Dx, Dy);
        if (Dh < Dh0 + 3.0 || Dh > Preferred + 12.0)
        {
            continue;
        }
        // Cosine of the angle between the tower's heading and the candidate; 0.6 allows about 53
        // degrees to either side. Dh is at least 3 after the test above, so the divisor is not
        // zero.
        const double Facing = (Dx * C + Dy * S) / Dh;
        if (Facing < 0.6)
        {
            continue;
        }
        const double Depression = std::atan2(Lamp.Light.Z - P.Z, Dh);
        if (Depression < MinDepression || Depression > MaxDepression)
        {
            continue;
        }
        const FKorvathCourseVector Up = Lamp.Light - P;
        if (Dot(Up * (1.0 / Length(Up)), Candidate.Normal) < 0.3 || Dot(Up, Candidate.Normal) < 1.0)
        {
            continue;
        }
        // A point 2 m off Preferred with Facing 0.9 scores 2 + 1.2 = 3.2. The score is compared
        // first because the two blocking tests cost far more, walking the surface and the lamp
        // list.
        const double Score = std::abs(Dh - Preferred) + 12.0 * (1.0 - Facing);
        if (!(Score < BestScore) || !HasLineOfSightOverSurface(Lamp.Light, P, Surface) ||
            IsTowerInTheWay(Lamps, Index, Lamp.Light, P, 0.3))
        {
            continue;
        }
        Lamp.Aim = P;
        Lamp.AimNormal = Candidate.Normal;
        BestScore = Score;
    }
    // From here on the code runs even when no candidate passed, and then works with the aim from
    // placement. In both cases the ground was met at a cosine of at least 0.3, which keeps the
    // division by C1 away from zero.
    const FKorvathCourseVector V = Lamp.Aim - Lamp.Light;
    const double D = Length(V);
    const double C1 = std::clamp(-Dot(V * (1.0 / D), Lamp.AimNormal), 0.0, 1.0);
    Lamp.OuterConeDegrees =
        SolveBeamHalfAngleForArea(Dot(Lamp.Light - Lamp.Aim, Lamp.AimNormal), std::acos(C1), BeamFootprintArea) *
        RadiansToDegrees;
    const double Ratio = D / (D + 12.0);
    const double Falloff = 1.0 - Ratio * Ratio * Ratio * Ratio;
    // Solves for the intensity that gives AimIlluminance at the aim after inverse-square loss, a
    // falloff window that closes at D + 12 and the slant of the ground. With D = 12, illuminance
    // 110 and C1 = 0.8, Falloff is 0.9375 and the result is 144 * 110 / (0.8789 * 0.8), about
    // 22528.
    Lamp.Intensity = D * D * Lamp.AimIlluminance / (Falloff * Falloff * C1);
}

// Whether the lamp index is one of the exhibition's lit towers.
bool IsExhibitionLampEnabled(std::size_t Index)
{
    // These are positions in placement order. Adding, removing or reordering candidates, or
    // changing what TryPlaceRouteLamp accepts, moves the switch to other towers.
    static constexpr std::array<std::size_t, 15> Enabled{0, 1, 4, 5, 8, 10, 11, 14, 16, 18, 20, 22, 24, 27, 29};
    return std::find(Enabled.begin(), Enabled.end(), Index) != Enabled.end();
}

// Gives lit and unlit lamps the same cone and so replaces any width solved before; it has to stay
// the last step of each builder.
void SetFinalCones(std::vector<FKorvathRouteLamp>& Lamps)
{
    for (FKorvathRouteLamp& Lamp : Lamps)
    {
        Lamp.OuterConeDegrees = 30.0;
        Lamp.InnerConeDegrees = 24.0;
    }
}

// Plan distance from the point to the segment less half the road width at the nearest parameter; the interpolated
// width when bInterpolateWidth, else the width of the segment's start point.
double RoadClearance(const FKorvathCenterline& Points, std::size_t I, double X, double Y, bool bInterpolateWidth)
{
    const FKorvathCenterlinePoint& A = Points[I];
    const FKorvathCenterlinePoint& B = Points[I + 1];
    const double Dx = B.X - A.X;
    const double Dy = B.Y - A.Y;
    const double LengthSquared = Dx * Dx + Dy * Dy;
    // The clamp keeps the nearest point on the segment, and a segment of zero length counts as its
    // start point.
    const double T =
        LengthSquared > 0.0 ? std::clamp(((X - A.X) * Dx + (Y - A.Y) * Dy) / LengthSquared, 0.0, 1.0) : 0.0;
    const double Width = bInterpolateWidth ? A.Width + T * (B.Width - A.Width) : A.Width;
    // Negative over the road itself: 5 m from the centre of a 6 m road gives 2, while 1 m from it
    // gives -2.
    return PlanDistance(X, Y, A.X + T * Dx, A.Y + T * Dy) - 0.5 * Width;
}

// A grid point of the basic test's tower search, with its plan distance to the wanted place.
struct FGridPoint
{
    double Distance = 0.0;
    std::int32_t ScanIndex = 0; // position in row order (Y outer, X inner)
    double X = 0.0;
    double Y = 0.0;
};

// Checks a tower circle of radius R against three rules: 0.8 m of free ground to the road edge, 14
// m between lamp bases (196 is 14 squared), and 3 m to each recovery point, where a vehicle may be
// put back. Only lamps placed so far are known, so the outcome depends on placement order.
bool QualifiesForBasicTest(const FKorvathCenterline& Points, const std::vector<FKorvathRecoveryPoint>& Recovery,
                           const std::vector<FKorvathRouteLamp>& Placed, double X, double Y, double R)
{
    if (Points.size() >= 2)
    {
        double Clearance = Infinity;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            Clearance = std::min(Clearance, RoadClearance(Points, I, X, Y, false) - R);
        }
        if (Clearance < 0.8)
        {
            return false;
        }
    }
    for (const FKorvathRouteLamp& Other : Placed)
    {
        const double Dx = X - Other.Base.X;
        const double Dy = Y - Other.Base.Y;
        const double Dz = Other.Base.Z;
        if (Dx * Dx + Dy * Dy + Dz * Dz < 196.0)
        {
            return false;
        }
    }
    for (const FKorvathRecoveryPoint& Point : Recovery)
    {
        if (PlanDistance(X, Y, Point.X, Point.Y) < R + 3.0)
        {
            return false;
        }
    }
    return true;
}

// R comes in already scaled by 0.56, whereas the spacing to other lamps scales TowerRadius itself.
// Passing the unscaled diagonal as R would make the road and jump rules much stricter.
bool QualifiesForObstacleCourse(const FKorvathCenterline& Points, const std::vector<FKorvathRouteLamp>& Placed,
                                const FKorvathRouteLamp& Template, double X, double Y, double R)
{
    if (DistanceToRoadEdge(Points, {X, Y, 0.0}, R) < 0.8)
    {
        return false;
    }
    // Keep clear of the jump: its corridor across the road and the two ramp ends.
    if (!(X + R <= -30.0 || X - R >= 25.0 || std::abs(Y - 50.0) >= R + 5.0))
    {
        return false;
    }
    if (PlanDistance(X, Y, -6.5, 44.6) < R + 1.7 || PlanDistance(X, Y, 6.5, 44.6) < R + 1.7)
    {
        return false;
    }
    for (const FKorvathRouteLamp& Other : Placed)
    {
        // The towers differ in size, so the spacing is worked out per pair: two with a diagonal of
        // 4.25 m need 0.56 * 8.5 + 2 = 6.76 m between their bases.
        const double Need = 0.56 * (TowerRadius(Template) + TowerRadius(Other)) + 2.0;
        if (Length(FKorvathCourseVector{X, Y, 0.0} - Other.Base) < Need)
        {
            return false;
        }
    }
    return true;
}
} // namespace

// Takes the smallest clearance to the road, with the width interpolated along each segment, less
// Margin; it is negative when a circle of that radius reaches over the road edge. Segments of
// almost no length are skipped, and a centreline with no others yields 1e30, which passes any
// minimum-clearance test.
double DistanceToRoadEdge(const FKorvathCenterline& Centerline, const FKorvathCourseVector& Point, double Margin)
{
    double Best = 1e30;
    for (std::size_t I = 0; I + 1 < Centerline.size(); ++I)
    {
        const double Dx = Centerline[I + 1].X - Centerline[I].X;
        const double Dy = Centerline[I + 1].Y - Centerline[I].Y;
        if (Dx * Dx + Dy * Dy < 1e-12)
        {
            continue;
        }
        Best = std::min(Best, RoadClearance(Centerline, I, Point.X, Point.Y, true) - Margin);
    }
    return Best;
}

// Walks the straight line in steps of at most 0.12 m and compares it with the surface height; a 10
// m beam is cut into 84 steps. Both ends are left out, since the callers' targets lie on the
// ground itself. Towers are not part of the surface test, so callers pair it with IsTowerInTheWay
// where these matter.
bool HasLineOfSightOverSurface(const FKorvathCourseVector& From, const FKorvathCourseVector& To,
                               const FKorvathCourseSurface& Surface)
{
    const FKorvathCourseVector Delta = To - From;
    const std::int64_t Steps = static_cast<std::int64_t>(std::ceil(Length(Delta) * 8.333333333333334));
    for (std::int64_t I = 1; I < Steps; ++I)
    {
        const FKorvathCourseVector P = From + Delta * (static_cast<double>(I) / static_cast<double>(Steps));
        // The 0.04 m allowance keeps samples close to the target, where a flat beam runs just over
        // the ground, from counting as blocked.
        if (P.Z + 0.04 < SampleCourseSurface(Surface, P.X, P.Y, 10000.0).Height)
        {
            return false;
        }
    }
    return true;
}

// Gives the area of the ellipse that a cone cuts from a plane. Height is measured along the
// plane's normal, Tilt is the angle between beam axis and normal, and both angles are in radians.
// Without tilt it reduces to Pi * (Height * tan(HalfAngle))^2: 10 m and 45 degrees give about 314
// m^2.
double ComputeBeamFootprintArea(double Height, double Tilt, double HalfAngle)
{
    const double SinA = std::sin(HalfAngle);
    const double CosA = std::cos(HalfAngle);
    const double SinT = std::sin(Tilt);
    const double Base = CosA * CosA - SinT * SinT;
    // Base falls to zero once Tilt and HalfAngle together reach a right angle. The cone's edge
    // then no longer meets the plane, and the huge result counts as too wide in the bisection
    // below.
    if (Height <= 0.0 || !(Base > 0.0))
    {
        return 1e30;
    }
    return Pi * Height * Height * SinA * SinA * CosA / std::pow(Base, 1.5);
}

// Bisects on the half-angle, relying on the area growing with it. The bracket runs from 0.1 degree
// up to 75 degrees, or to just under a right angle less Tilt if that is smaller, so the footprint
// stays bounded. For 7 m, no tilt and 120 m^2 the result is about 41.4 degrees. If the area is out
// of reach, the result settles at the nearer end of the bracket.
double SolveBeamHalfAngleForArea(double Height, double Tilt, double Area)
{
    double Low = 0.0017453292519943296;
    double High = std::min(1.5697963267948967 - Tilt, 1.3089969389957472);
    for (int Step = 0; Step < 60; ++Step)
    {
        const double Mid = 0.5 * (Low + High);
        if (ComputeBeamFootprintArea(Height, Tilt, Mid) >= Area)
        {
            High = Mid;
        }
        else
        {
            Low = Mid;
        }
    }
    return 0.5 * (Low + High);
}

// Tries one tower place and appends a lamp only when all tests pass; on false the list is
// untouched. K is the index the lamp would get, and its size, mast side, height, illuminance and
// colour come from it, so a rejected candidate leaves those values to the next one.
bool TryPlaceRouteLamp(FKorvathLampPlacementContext& Context, const FKorvathCourseVector& Candidate, bool bLargeTower,
                       bool bElevatedRoad)
{
    const std::int32_t K = static_cast<std::int32_t>(Context.Lamps.size());
    FKorvathRouteLamp Lamp;
    Lamp.Base = {Candidate.X, Candidate.Y, 0.0};
    Lamp.bLargeTower = bLargeTower;
    double Arm = 0.0;
    if (bLargeTower)
    {
        const std::int32_t M = K % 4;
        Arm = 1.5460800000000001 + 0.13628999999999997 * M;
        Lamp.TowerLength = 3.2 + 0.35 * M;
        Lamp.TowerWidth = 2.8;
    }
    else
    {
        const std::int32_t M = K % 3;
        Arm = 1.0788 + 0.03894 * M;
        Lamp.TowerLength = 2.0 + 0.1 * M;
        Lamp.TowerWidth = 1.85;
    }
    const double R = TowerRadius(Lamp);

    // Clearance is measured against the nearest road at any height, also for the lamp meant for
    // the bridge, because its tower rises from the ground. A 3.2 by 2.8 m tower beside a 6 m road
    // needs 2.38 + 3 + 0.8 = 6.18 m.
    FKorvathCenterlineFrame Projection = ProjectOntoExhibitionCenterline(Candidate.X, Candidate.Y, NoHeight);
    if (Projection.SegmentIndex < 0 || !(0.56 * R + 0.5 * Projection.Width + 0.8 <= Projection.LateralDistance))
    {
        return false;
    }
    if (bElevatedRoad)
    {
        // This replaces the first projection, so the aiming below starts from the bridge road and
        // not from whichever road is nearest.
        Projection = ProjectOntoExhibitionCenterline(Candidate.X, Candidate.Y, ElevatedRoadHeight);
        if (Projection.SegmentIndex < 0)
        {
            return false;
        }
    }
    for (const FKorvathRouteLamp& Other : Context.Lamps)
    {
        if (Length(Other.Base - Lamp.Base) < 0.56 * (R + TowerRadius(Other)) + 1.0)
        {
            return false;
        }
    }

    const FKorvathCenterline& Points = GetExhibitionCenterline();
    // Distance already covered within the projected segment; the offsets below add up to 14 m to
    // it. The first offset that passes wins, so the lamp aims as near to its projected point as
    // the tests allow.
    const double Inside =
        Projection.SegmentFraction * GetSegmentPlanLength(Points, static_cast<std::size_t>(Projection.SegmentIndex));
    const double Side = MastSide(K);
    const double Across = static_cast<double>(K % 3 - 1);
    static constexpr std::array<double, 5> AimOffsets{0.0, 3.5, 7.0, 10.5, 14.0};
    for (const double Offset : AimOffsets)
    {
        const FKorvathCenterlineFrame F = GetExhibitionCenterlineFrame(Projection.SegmentIndex, Inside + Offset);
        if (F.SegmentIndex < 0)
        {
            continue;
        }
        const bool bTwin = Points[static_cast<std::size_t>(F.SegmentIndex)].Section == 7;
        // On section 7 the aim goes 0.9 m towards the lamp's mast side; elsewhere K % 3 spreads it
        // over -0.45, 0 and 0.45 m.
        const double Lateral = bTwin ? 0.9 * Side : 0.45 * Across;
        const double Ax = F.X + Lateral * LeftOf(F).X;
        const double Ay = F.Y + Lateral * LeftOf(F).Y;
        const FKorvathSurfaceSample Ground = SampleCourseSurface(Context.Surface, Ax, Ay, F.Z + 0.8);
        Lamp.Aim = {Ax, Ay, Ground.Height};
        Lamp.AimNormal = Ground.Normal;
        // The height depends on the ground found at this offset, so it is set again on each try,
        // before Light is derived from it. Low roads get 9 to 11.1 m for large towers and 7.2 to
        // 9.15 m for small ones, raised roads 13 to 14 m.
        if (Ground.Height <= 3.0)
        {
            Lamp.TowerHeight = bLargeTower ? 9.0 + 0.7 * (K % 4) : 7.2 + 0.65 * (K % 4);
        }
        else
        {
            Lamp.TowerHeight = 13.0 + 0.5 * (K % 3);
        }
        Lamp.Yaw = std::atan2(Lamp.Aim.Y - Lamp.Base.Y, Lamp.Aim.X - Lamp.Base.X);
        Lamp.MastOffsetLong = Side * Lamp.TowerLength * 0.07;
        Lamp.MastOffsetLat = Across * Lamp.TowerWidth * 0.06;
        // 0.0553 is 0.79 * 0.07, the light's height fraction times the factor of MastOffsetLong,
        // so a change to either has to be carried over here.
        const double Reach = Arm + Side * Lamp.TowerLength * 0.05530000000000001;
        Lamp.Light = {Lamp.Base.X + Reach * std::cos(Lamp.Yaw), Lamp.Base.Y + Reach * std::sin(Lamp.Yaw),
                      Lamp.Base.Z + 0.79 * Lamp.TowerHeight};

        const FKorvathCourseVector Up = Lamp.Light - Lamp.Aim;
        const double D = Length(Up);
        const double Incidence = Dot(Up * (1.0 / D), Lamp.AimNormal);
        // A cosine under 0.3 means the beam meets the ground at less than about 17 degrees. The
        // limit also keeps the division by Incidence below from blowing up.
        if (Incidence < 0.3 || Dot(Up, Lamp.AimNormal) < 1.0 ||
            !HasLineOfSightOverSurface(Lamp.Light, Lamp.Aim, Context.Surface))
        {
            continue;
        }
        const double Tilt = std::acos(std::min(Incidence, 1.0));
        Lamp.OuterConeDegrees =
            SolveBeamHalfAngleForArea(Dot(Up, Lamp.AimNormal), Tilt, BeamFootprintArea) * RadiansToDegrees;
        Lamp.AimIlluminance = 110.0 + 20.0 * (K % 4);
        const double Ratio = D / (D + 12.0);
        const double Falloff = 1.0 - Ratio * Ratio * Ratio * Ratio;
        // Uses the same relation as ReaimExhibitionLamp, which works the value out again after
        // turning the beam.
        Lamp.Intensity = Lamp.AimIlluminance * D * D / (Falloff * Falloff * Incidence);
        Lamp.ColorTemperature = 3700.0 + 250.0 * (K % 5);
        Context.Lamps.push_back(Lamp);
        return true;
    }
    return false;
}

// Tries 42 candidates: twelve along two sides, eight along the other two, 21 inside and one for
// the bridge. Their order fixes the lamp indices, on which the sizes, the lit set and the
// templates of the other courses depend.
std::vector<FKorvathRouteLamp> BuildExhibitionRouteLamps(const FKorvathCourseSurface& ExhibitionSurface)
{
    std::vector<FKorvathRouteLamp> Lamps;
    FKorvathLampPlacementContext Context{Lamps, ExhibitionSurface};
    for (const double Y : {-45.0, -27.0, -9.0, 9.0, 27.0, 45.0})
    {
        TryPlaceRouteLamp(Context, {-52.0, Y, 0.0}, true, false);
        TryPlaceRouteLamp(Context, {48.5, Y, 0.0}, true, false);
    }
    for (const double X : {-31.0, -12.0, 11.0, 32.0})
    {
        TryPlaceRouteLamp(Context, {X, -62.0, 0.0}, true, false);
    }
    for (const double X : {-29.0, -9.0, 13.0, 32.0})
    {
        TryPlaceRouteLamp(Context, {X, 54.0, 0.0}, true, false);
    }
    // Every second cell of a 7 by 6 grid is tried, like the dark squares of a chessboard.
    for (int I = 0; I <= 6; ++I)
    {
        for (int J = 0; J <= 5; ++J)
        {
            if ((I + J) % 2 == 0)
            {
                TryPlaceRouteLamp(Context, {11.0 * J - 27.0, 0.82 * (12.0 * I - 37.0), 0.0}, false, false);
            }
        }
    }
    // The one lamp aimed at the bridge road. It stands 1 m from the grid candidate at (-5,
    // -10.66), so the spacing test lets it in only if that one was turned down.
    TryPlaceRouteLamp(Context, {-6.0, -10.66, 0.0}, false, true);

    // Re-aiming waits until every tower stands, since each beam is tested against all the others.
    const std::vector<FAimPoint> AimPoints = BuildExhibitionAimPoints(ExhibitionSurface);
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        ReaimExhibitionLamp(Lamps, I, AimPoints, ExhibitionSurface);
    }
    SolveRouteLampAiming(Lamps, ExhibitionSurface);
    // Unlit lamps stay in the list, so the indices hold and the obstacle course can copy them too.
    for (std::size_t I = 0; I < Lamps.size(); ++I)
    {
        Lamps[I].bEnabled = IsExhibitionLampEnabled(I);
    }
    SetFinalCones(Lamps);
    return Lamps;
}

// Built on the first call from a surface of its own, so the other courses do not depend on the
// exhibition surface a caller happens to hold. Initialisation of a local static is guarded by the
// language, so concurrent first calls wait for a single build.
const std::vector<FKorvathRouteLamp>& GetExhibitionTemplateLamps()
{
    static const std::vector<FKorvathRouteLamp> Template = []
    {
        FKorvathCourseSurface Surface;
        BuildExhibitionCourseSurface(Surface);
        return BuildExhibitionRouteLamps(Surface);
    }();
    return Template;
}

// Works in two passes: first all places, then all aims, so that the blocking test sees every
// tower. Without a layout, or with a template list of unexpected size, the fixed template indices
// could not be used and the result is empty.
std::vector<FKorvathRouteLamp> BuildBasicTestRouteLamps(const FKorvathCourseSurface& Surface)
{
    std::vector<FKorvathRouteLamp> Lamps;
    const std::vector<FKorvathRouteLamp>& Exhibition = GetExhibitionTemplateLamps();
    if (Exhibition.size() != static_cast<std::size_t>(KorvathExhibitionLampCount) || Surface.Layout == nullptr)
    {
        return Lamps;
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const std::vector<FKorvathRecoveryPoint>& Recovery = GetCourseRecoveryPoints(Layout);
    const double Loop = LoopLength(Points);
    constexpr int Count = 12;
    std::vector<FKorvathCourseVector> References;
    std::vector<FKorvathRouteLamp> Templates;
    for (int K = 0; K < Count; ++K)
    {
        // Takes templates 20 to 29 in turn, then 20 and 21 again for the last two lamps.
        const FKorvathRouteLamp& T = Exhibition[static_cast<std::size_t>(K < 10 ? K + 20 : K + 10)];
        const double R = 0.56 * TowerRadius(T);
        // The references are the middles of twelve equal stretches: a 240 m loop gives 10, 30 and
        // so on up to 230 m.
        const FKorvathCourseVector Reference = FramePosition(GetCenterlineFrame(Layout, 0, (K + 0.5) * Loop / Count));
        // The nearest qualifying grid point, the earliest in row order among equally near ones: testing the points
        // nearest first finds it without testing the rest.
        std::vector<FGridPoint> Grid;
        std::int32_t ScanIndex = 0;
        // The bounds keep the whole tower circle at least 0.2 m inside the layout.
        for (double Y = Layout.MinY + 0.2 + R; Y <= Layout.MaxY - 0.2 - R; Y += 0.75)
        {
            for (double X = Layout.MinX + 0.2 + R; X <= Layout.MaxX - 0.2 - R; X += 0.75)
            {
                Grid.push_back({PlanDistance(X, Y, Reference.X, Reference.Y), ScanIndex++, X, Y});
            }
        }
        std::sort(Grid.begin(), Grid.end(),
                  [](const FGridPoint& A, const FGridPoint& B)
                  { return A.Distance < B.Distance || (A.Distance == B.Distance && A.ScanIndex < B.ScanIndex); });
        const auto Found = std::find_if(Grid.begin(), Grid.end(),
                                        [&](const FGridPoint& P)
                                        { return QualifiesForBasicTest(Points, Recovery, Lamps, P.X, P.Y, R); });
        // Ends the search for the later lamps as well; the list is then shorter than twelve.
        if (Found == Grid.end())
        {
            break;
        }
        const double BestX = Found->X;
        const double BestY = Found->Y;
        FKorvathRouteLamp& Lamp = Lamps.emplace_back(T);
        Lamp.Base = {BestX, BestY, 0.0};
        Lamp.bLargeTower = false;
        Lamp.bEnabled = true;
        // Both lists grow together with Lamps, so one index K fits all three in the aiming pass.
        References.push_back(Reference);
        Templates.push_back(T);
    }

    for (std::size_t K = 0; K < Lamps.size(); ++K)
    {
        FKorvathRouteLamp& Lamp = Lamps[K];
        // Read from the stored template, because Lamp.Base has already moved while its Light and
        // Yaw still belong to the old place.
        const FLightOffset Offset = GetLightOffset(Templates[K]);
        const double Preferred = std::max(1.65 * Offset.Dz, 13.0);
        double BestScore = Infinity;
        for (double S = 1.0; S < Loop; S += 2.0)
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, 0, S);
            if (F.SegmentIndex < 0)
            {
                continue;
            }
            const FKorvathSurfaceSample Ground = SampleCourseSurface(Surface, F.X, F.Y, F.Z + 0.5);
            const FKorvathCourseVector C{F.X, F.Y, Ground.Height};
            const double Yaw = std::atan2(C.Y - Lamp.Base.Y, C.X - Lamp.Base.X);
            // The light swings round with the tower, so its position and every distance are worked
            // out anew for each candidate yaw.
            const FKorvathCourseVector Light = PlaceLight(Lamp.Base, Yaw, Offset.Along, Offset.Across, Offset.Dz);
            const double Dh = PlanDistance(Light.X, Light.Y, C.X, C.Y);
            // The second term holds the aim near the lamp's own stretch: lying 20 m from the
            // reference costs as much as being 3 m off the preferred distance.
            const double Score = std::abs(Dh - Preferred) + 0.15 * Length(C - References[K]);
            if (!(Score < BestScore) || Dh < 6.0 || Dh > Lamp.Range - 5.0)
            {
                continue;
            }
            const FKorvathCourseVector Up = Light - C;
            if (Dot(Up * (1.0 / Length(Up)), Ground.Normal) < 0.2 || !HasLineOfSightOverSurface(Light, C, Surface) ||
                IsTowerInTheWay(Lamps, K, Light, C, 0.25))
            {
                continue;
            }
            BestScore = Score;
            Lamp.AimNormal = Ground.Normal;
            Lamp.Aim = C;
            Lamp.Yaw = Yaw;
            Lamp.Light = Light;
        }
    }
    SetFinalCones(Lamps);
    return Lamps;
}

// Places one lamp at a time, beside the road if possible and anywhere in the area otherwise,
// because each place must keep its distance from the lamps already set. Aiming follows as a
// separate pass, once all towers are known.
std::vector<FKorvathRouteLamp> BuildObstacleCourseRouteLamps(const FKorvathCourseSurface& Surface)
{
    std::vector<FKorvathRouteLamp> Lamps;
    const std::vector<FKorvathRouteLamp>& Exhibition = GetExhibitionTemplateLamps();
    if (Exhibition.size() != static_cast<std::size_t>(KorvathExhibitionLampCount) || Surface.Layout == nullptr)
    {
        return Lamps;
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const double Loop = LoopLength(Points);
    constexpr int Count = KorvathExhibitionLampCount;
    static constexpr std::array<double, 4> ExtraClearances{0.85, 1.25, 2.0, 3.0};
    for (int K = 0; K < Count; ++K)
    {
        // Lamp K copies template K, including its size class and whether it is lit; the basic test
        // switches all its lamps on instead.
        const FKorvathRouteLamp& T = Exhibition[static_cast<std::size_t>(K)];
        const double R = 0.56 * TowerRadius(T);
        const FKorvathCenterlineFrame Reference = GetCenterlineFrame(Layout, 0, (K + 0.5) * Loop / Count);
        bool bFound = false;
        double BestX = 0.0;
        double BestY = 0.0;
        double BestScore = Infinity;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)))
            {
                continue;
            }
            const double SegmentLength = GetSegmentPlanLength(Points, I);
            // Starting at the middle gives even a short segment one try; a 10 m segment is tried
            // at 5 and 9 m.
            for (double S = 0.5 * SegmentLength; S < SegmentLength; S += 4.0)
            {
                const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, static_cast<std::int32_t>(I), S);
                if (F.SegmentIndex < 0)
                {
                    continue;
                }
                // The tangent may climb, so its plan part is scaled to length 1 to make Out a true
                // plan distance. The lower bound avoids a division by zero.
                const double PlanLength = std::max(std::hypot(F.Tangent.X, F.Tangent.Y), 1e-12);
                const double Lx = -F.Tangent.Y / PlanLength;
                const double Ly = F.Tangent.X / PlanLength;
                for (const double Extra : ExtraClearances)
                {
                    for (const double Side : {-1.0, 1.0})
                    {
                        // Puts the tower circle Extra metres beyond the edge of this stretch of
                        // road. The smallest Extra, 0.85, lies just above the 0.8 m that the
                        // qualifying test demands, and counting Extra twice in the score favours
                        // places close to the road.
                        const double Out = Side * (0.5 * F.Width + R + Extra);
                        const double X = F.X + Out * Lx;
                        const double Y = F.Y + Out * Ly;
                        const double Score = PlanDistance(X, Y, Reference.X, Reference.Y) + 2.0 * Extra;
                        // The cheap comparison spares most of the qualifying work, and at equal
                        // scores the earlier place stays.
                        if (Score < BestScore && QualifiesForObstacleCourse(Points, Lamps, T, X, Y, R))
                        {
                            bFound = true;
                            BestScore = Score;
                            BestX = X;
                            BestY = Y;
                        }
                    }
                }
            }
        }
        // Searches the whole area in 2 m steps when no roadside place qualified. BestScore is
        // still infinite here, so the two scoring formulas never compete.
        if (!bFound)
        {
            for (double Y = Layout.MinY + 1.0 + R; Y < Layout.MaxY - 1.0 - R; Y += 2.0)
            {
                for (double X = Layout.MinX + 1.0 + R; X < Layout.MaxX - 1.0 - R; X += 2.0)
                {
                    const double Score =
                        PlanDistance(X, Y, Reference.X, Reference.Y) + 2.0 * DistanceToRoadEdge(Points, {X, Y, 0.0}, R);
                    if (Score < BestScore && QualifiesForObstacleCourse(Points, Lamps, T, X, Y, R))
                    {
                        bFound = true;
                        BestScore = Score;
                        BestX = X;
                        BestY = Y;
                    }
                }
            }
        }
        // Giving up the later lamps as well keeps lamp K paired with template K for the aiming
        // pass.
        if (!bFound)
        {
            break;
        }
        FKorvathRouteLamp& Lamp = Lamps.emplace_back(T);
        Lamp.Base = {BestX, BestY, 0.0};
    }

    // The targets do not depend on the lamp, so they are gathered once and shared by all of them.
    std::vector<FAimPoint> Targets;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)))
        {
            continue;
        }
        const double SegmentLength = GetSegmentPlanLength(Points, I);
        for (double S = 0.35; S < SegmentLength; S += 2.0)
        {
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, static_cast<std::int32_t>(I), S);
            if (F.SegmentIndex < 0)
            {
                continue;
            }
            const FKorvathSurfaceSample Ground = SampleCourseSurface(Surface, F.X, F.Y, F.Z + 0.6);
            // Drops places where the surface lies more than 0.25 m below the centreline: at a road
            // height of 1.0 m, ground at 0.7 is left out and ground at 0.8 is kept.
            if (Ground.Height >= F.Z - 0.25)
            {
                Targets.push_back({{F.X, F.Y, Ground.Height}, Ground.Normal});
            }
        }
    }
    for (std::size_t K = 0; K < Lamps.size(); ++K)
    {
        FKorvathRouteLamp& Lamp = Lamps[K];
        const FLightOffset Offset = GetLightOffset(Exhibition[K]);
        double BestScore = Infinity;
        bool bAimed = false;
        for (const FAimPoint& Target : Targets)
        {
            const FKorvathCourseVector& C = Target.Point;
            const double Yaw = std::atan2(C.Y - Lamp.Base.Y, C.X - Lamp.Base.X);
            const FKorvathCourseVector Light = PlaceLight(Lamp.Base, Yaw, Offset.Along, Offset.Across, Offset.Dz);
            const FKorvathCourseVector V = C - Light;
            const double Dh = std::hypot(V.X, V.Y);
            const double D = Length(V);
            // V points from the light down to the target, so the signs are reversed: the drop must
            // exceed 1 m, and the dot product with the normal must be -0.2 or lower.
            if (!(V.Z < -1.0) || Dh < 6.0 || D > Lamp.Range - 5.0 || Dot(V * (1.0 / D), Target.Normal) > -0.2)
            {
                continue;
            }
            // With a drop of 8 m, Dh 15 and D 17, the score is |15 - 13.2| + 0.425 = 2.225. The
            // small second term favours the shorter beam among otherwise similar targets.
            const double Score = std::abs(Dh - std::max(1.65 * (Light.Z - C.Z), 13.0)) + 0.025 * D;
            if (!(Score < BestScore) || !HasLineOfSightOverSurface(Light, C, Surface) ||
                IsTowerInTheWay(Lamps, K, Light, C, 0.25))
            {
                continue;
            }
            BestScore = Score;
            bAimed = true;
            Lamp.Yaw = Yaw;
            Lamp.Light = Light;
            Lamp.Aim = C;
            Lamp.AimNormal = Target.Normal;
        }
        // With no usable target the lamp turns to the nearest road point instead; neither the
        // blocking tests nor the range limit apply to this aim.
        if (!bAimed)
        {
            const FKorvathCenterlineFrame Nearest = ProjectOntoCenterline(Layout, Lamp.Base.X, Lamp.Base.Y, NoHeight);
            Lamp.Aim = FramePosition(Nearest);
            Lamp.AimNormal = SampleCourseSurface(Surface, Lamp.Aim.X, Lamp.Aim.Y, Lamp.Aim.Z + 0.5).Normal;
            Lamp.Yaw = std::atan2(Lamp.Aim.Y - Lamp.Base.Y, Lamp.Aim.X - Lamp.Base.X);
            Lamp.Light = PlaceLight(Lamp.Base, Lamp.Yaw, Offset.Along, Offset.Across, Offset.Dz);
        }
    }
    SetFinalCones(Lamps);
    return Lamps;
}

namespace
{
// The exhibition list is a function of the surface alone, and a built surface never changes, so the list of the
// surface asked last is kept and handed out again while that surface lives. The surface is known by its triangle
// index: a weak reference to it cannot match a later surface, even one built at the same address.
std::vector<FKorvathRouteLamp> GetExhibitionRouteLamps(const FKorvathCourseSurface& Surface)
{
    // Without a triangle index there is nothing to recognise the surface by, so the list is built
    // afresh and not kept.
    if (!Surface.TriangleIndex)
    {
        return BuildExhibitionRouteLamps(Surface);
    }
    static std::mutex Mutex;
    static std::weak_ptr<const FKorvathCourseTriangleIndex> Owner;
    static std::vector<FKorvathRouteLamp> Lamps;
    const std::lock_guard<std::mutex> Lock(Mutex);
    // Neither owner ordering before the other means both share one control block, which is
    // compared here in place of the pointers.
    const bool bSameSurface =
        !Owner.expired() && !Owner.owner_before(Surface.TriangleIndex) && !Surface.TriangleIndex.owner_before(Owner);
    if (!bSameSurface)
    {
        // The build runs under the lock, so a second caller waits and then finds the list ready.
        // Owner is set afterwards: if the build throws, the old list and its owner still match.
        Lamps = BuildExhibitionRouteLamps(Surface);
        Owner = Surface.TriangleIndex;
    }
    return Lamps;
}
} // namespace

// Hands out a copy, so callers may change their list freely. The basic-test and obstacle lists are
// built once per process from the first surface passed in, and later surfaces of the same kind get
// that same list. A null layout or another kind gives an empty list.
std::vector<FKorvathRouteLamp> GetRouteLamps(const FKorvathCourseSurface& Surface)
{
    if (Surface.Layout == nullptr)
    {
        return {};
    }
    switch (Surface.Layout->Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return GetExhibitionRouteLamps(Surface);
    case EKorvathCourseKind::BasicTest:
    {
        static const std::vector<FKorvathRouteLamp> Lamps = BuildBasicTestRouteLamps(Surface);
        return Lamps;
    }
    case EKorvathCourseKind::ObstacleCourse:
    {
        static const std::vector<FKorvathRouteLamp> Lamps = BuildObstacleCourseRouteLamps(Surface);
        return Lamps;
    }
    }
    return {};
}

// Cuts each segment into equal cells and puts three samples across the road at the middle of each.
// Jump gaps get none, and the exhibition has its own sampler.
std::vector<FKorvathLightingSample> BuildRouteLightSamples(const FKorvathCourseSurface& Surface, double Spacing)
{
    if (Surface.Layout == nullptr)
    {
        return {};
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    if (Layout.Kind == EKorvathCourseKind::Exhibition)
    {
        return BuildExhibitionLightSamples(Surface, Spacing);
    }
    if (Layout.Kind != EKorvathCourseKind::BasicTest && Layout.Kind != EKorvathCourseKind::ObstacleCourse)
    {
        return {};
    }
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // The floor of 0.25 m limits the sample count and keeps a zero or negative Spacing out of the
    // division below.
    const double Step = std::max(Spacing, 0.25);
    std::vector<FKorvathLightingSample> Samples;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        if (IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)))
        {
            continue;
        }
        const double SegmentLength = GetSegmentPlanLength(Points, I);
        const std::int64_t N = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(SegmentLength / Step)));
        for (std::int64_t J = 0; J < N; ++J)
        {
            // A 10 m segment with Step 3 has N = 4 cells, sampled at 1.25, 3.75, 6.25 and 8.75 m.
            const double Station = (static_cast<double>(J) + 0.5) * SegmentLength / static_cast<double>(N);
            const FKorvathCenterlineFrame F = GetCenterlineFrame(Layout, static_cast<std::int32_t>(I), Station);
            if (F.SegmentIndex < 0)
            {
                continue;
            }
            for (const double Factor : {-0.36, 0.0, 0.36})
            {
                const double X = F.X + Factor * F.Width * LeftOf(F).X;
                const double Y = F.Y + Factor * F.Width * LeftOf(F).Y;
                const FKorvathSurfaceSample Ground = SampleCourseSurface(Surface, X, Y, F.Z + 1.2);
                // Leaves out a sample whose ground lies more than 0.5 m below the road height; its
                // area is not handed to its neighbours.
                if (Ground.Height < F.Z - 0.5)
                {
                    continue;
                }
                FKorvathLightingSample& S = Samples.emplace_back();
                S.X = X;
                S.Y = Y;
                S.Z = Ground.Height + 0.04;
                S.Normal = Ground.Normal;
                // Each cell's road area is shared by its three samples: a 6 m width, 10 m length
                // and N = 4 give 60 / 12 = 5 m^2 each.
                S.AreaWeight = F.Width * SegmentLength / (3.0 * static_cast<double>(N));
                S.SegmentStation = Station;
                S.Section = Points[I].Section;
            }
        }
    }
    return Samples;
}
