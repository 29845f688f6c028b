/*
 * Turns a layout's centreline into the triangles of the road, its walls and undersides, the stones
 * and the humps. A segment builder samples one segment into a grid of corners and passes triangles
 * to AddCourseTriangle, which drops degenerate ones and sorts the rest into top and side lists.
 * BuildCourseSurface runs builders over pieces of the centreline in parallel, joins their lists in
 * segment order, then builds the indexes and smooths the normals. The top triangles must be joined
 * first, because indexing and smoothing read them.
 */
#include "Drovane/Course/KorvathCourseSurface.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseParallel.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathIdTable.h"
#include "Drovane/Course/KorvathRecentIds.h"
#include "Drovane/Course/KorvathRockFieldStone.h"
#include "Drovane/Course/KorvathSurfaceKeyHash.h"
#include "Drovane/Course/KorvathSurfaceKind.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

namespace
{
constexpr double Pi = std::numbers::pi;

// The unit normal of (V1 - V0) x (V2 - V0); false for a degenerate triangle, which the surface drops.
bool GetKeptFaceNormal(const FKorvathCourseVector& V0, const FKorvathCourseVector& V1, const FKorvathCourseVector& V2,
                       FKorvathCourseVector& Normal)
{
    const FKorvathCourseVector Raw = Cross(V1 - V0, V2 - V0);
    // The cross product is as long as twice the triangle's area. The floor on the divisor avoids a
    // division by zero and leaves tiny triangles a short normal: a length of 4e-13 gives 0.4,
    // whose square 0.16 fails the test below, while 8e-13 gives 0.8 and is kept.
    Normal = Raw * (1.0 / std::max(Length(Raw), 1e-12));
    // Length(Normal) >= 0.5 exactly: a correctly rounded square root reaches 0.5 just from 0.25 up.
    return Dot(Normal, Normal) >= 0.25;
}

// Triangles a run of segments keeps, counted before they are emitted so that the lists are allocated once.
struct FTriangleCounts
{
    std::size_t Top = 0;
    std::size_t Side = 0;
};

struct FPlan
{
    double X = 0.0;
    double Y = 0.0;
};

FPlan UnitPlan(double X, double Y)
{
    const double Size = std::max(std::hypot(X, Y), 1e-12);
    return {X / Size, Y / Size};
}

// Miter vector at centreline point Index of the closed loop: the lateral direction that keeps the road's edges
// parallel through the corner, lengthened by 1 / cos of the half angle (at most twice).
FPlan GetMiter(const FKorvathCenterline& Points, std::size_t Index)
{
    // The last point of the loop stands for the first one again, so indexes wrap over one point
    // fewer than stored. With 5 points, index 4 becomes 0, with neighbours 3 and 1; the last
    // segment's end thus gets the same miter as the first segment's start.
    const std::size_t Distinct = Points.size() - 1;
    const std::size_t Here = Index % Distinct;
    const std::size_t Previous = (Here + Distinct - 1) % Distinct;
    const std::size_t Next = (Here + 1) % Distinct;
    const FPlan In = UnitPlan(Points[Here].X - Points[Previous].X, Points[Here].Y - Points[Previous].Y);
    const FPlan Out = UnitPlan(Points[Next].X - Points[Here].X, Points[Next].Y - Points[Here].Y);
    // B is the unit normal (-Y, X) of the two legs' summed directions, and Cos its agreement with
    // the outgoing leg's normal. For a right-angle turn, In (1, 0) and Out (0, 1) give B (-0.707,
    // 0.707), Cos 0.707 and Scale 1.414, so the miter is (-1, 1). The floor of 0.5 takes over for
    // turns beyond 120 degrees.
    const FPlan B = UnitPlan(-(In.Y + Out.Y), In.X + Out.X);
    const double Cos = B.X * -Out.Y + B.Y * Out.X;
    const double Scale = 1.0 / std::max(Cos, 0.5);
    return {B.X * Scale, B.Y * Scale};
}

struct FDensity
{
    double PerMetre;
    int Lateral;
};

FDensity GetDensity(EKorvathCourseKind Kind, std::int32_t Section, double S0, double W)
{
    switch (Kind)
    {
    case EKorvathCourseKind::Exhibition:
        switch (Section)
        {
        case 16:
            return {40.0, 44};
        case 2:
        case 6:
        case 10:
        case 12:
            return {13.333333333333334, 44};
        case 9:
        case 11:
            return {13.333333333333334, 88};
        default:
            return {5.0, 44};
        }
    case EKorvathCourseKind::BasicTest:
        if (Section == 4)
        {
            return {1.0, 8};
        }
        if (Section == 5)
        {
            return {4.0, 8};
        }
        // The segment's end decides: one from 50 m to 53 m stays at one step per metre, one from
        // 52 m to 54 m gets four over its whole length. The small excess over 53 absorbs rounding
        // in the sum.
        return {S0 + W > 53.00000001 ? 4.0 : 1.0, 8};
    default:
        switch (Section)
        {
        case 4:
        case 5:
            return {9.090909090909092, 40};
        case 2:
        case 7:
        case 11:
        case 12:
        case 15:
            return {5.0, 16};
        default:
            return {5.0, 12};
        }
    }
}

// Sorted offsets strictly inside (1e-10, W - 1e-10) plus both ends, without near-duplicates.
std::vector<double> FinishStationList(std::vector<double> Offsets, double W)
{
    // Callers may pass stations of the whole section, since those outside the segment fall away
    // here. With W = 2, the offsets -0.5, 0.7, 0.70000000001 and 2.3 give 0, 0.7 and 2.
    std::vector<double> Inside{0.0, W};
    for (const double Offset : Offsets)
    {
        if (Offset > 1e-10 && Offset < W - 1e-10)
        {
            Inside.push_back(Offset);
        }
    }
    std::sort(Inside.begin(), Inside.end());
    std::vector<double> Kept;
    Kept.reserve(Inside.size());
    for (const double Offset : Inside)
    {
        if (Kept.empty() || !(Offset - Kept.back() < 1e-10))
        {
            Kept.push_back(Offset);
        }
    }
    return Kept;
}

// Emits the triangles of one centreline segment, in the fixed order that numbers them.
class FSegmentBuilder
{
public:
    // With Counts given, the builder only counts the triangles it would try to add, degenerate ones included: an
    // upper bound that needs none of the corners' positions.
    FSegmentBuilder(FKorvathCourseSurface& InSurface, const FKorvathCenterline& InPoints, std::size_t InIndex,
                    FTriangleCounts* InCounts = nullptr)
        : Surface(InSurface), Layout(*InSurface.Layout), Points(InPoints), Index(InIndex), P(InPoints[InIndex]),
          Q(InPoints[InIndex + 1]), Counts(InCounts)
    {
        // The segment takes its section, station and default surface kind from its start point P.
        // InIndex + 1 must be a valid point, and the surface's Layout must be set beforehand,
        // because the initialisers above read both.
        Section = P.Section;
        S0 = P.SectionStation;
        L = P.SectionLength;
        W = GetSegmentPlanLength(Points, Index);
        MiterStart = GetMiter(Points, Index);
        MiterEnd = GetMiter(Points, Index + 1);
        bElevated = IsElevatedCourseSegment(Layout, static_cast<std::int32_t>(Index));
    }

    // Sampling fixes the grid counts, the corners are laid out from them, and quads and edge walls
    // read the corners. The order also numbers the triangles, so moving a call renumbers them. A
    // counting builder takes the same path.
    void Emit()
    {
        ChooseSampling();
        ComputeCorners();
        EmitQuads();
        EmitEdgeWalls();
        if (IsObstacle() && Section == 12)
        {
            EmitStones();
        }
        // Only a segment starting at station 0 passes, so the humps are not repeated by the
        // section's later segments. They all carry this segment's number, even those placed
        // farther along.
        if (Layout.Kind == EKorvathCourseKind::Exhibition && Section == 3 && P.SectionStation == 0.0)
        {
            EmitHumps();
        }
    }

private:
    // The builder's triangles all pass through here, so the same code can count or emit. Whether a
    // triangle is tried must not depend on corner positions, because a counting builder holds only
    // default corners and the lists are reserved from its totals.
    void Add(const FKorvathCourseVector& V0, const FKorvathCourseVector& V1, const FKorvathCourseVector& V2,
             std::int32_t Kind, std::int32_t Segment, bool bTop)
    {
        if (Counts == nullptr)
        {
            AddCourseTriangle(Surface, V0, V1, V2, Kind, Segment, bTop);
            return;
        }
        ++(bTop ? Counts->Top : Counts->Side);
    }

    bool IsObstacle() const { return Layout.Kind == EKorvathCourseKind::ObstacleCourse; }

    bool IsExhibition() const { return Layout.Kind == EKorvathCourseKind::Exhibition; }

    std::int32_t SegmentNumber() const { return static_cast<std::int32_t>(Index); }

    // Maps a grid place to a point: G runs from 0 at P to 1 at Q, and E is the lateral offset
    // along the miter blended between both ends. The interpolated centreline height gets the
    // feature height added. With P (0, 0), Q (4, 0) and both miters (0, 1), G = 0.5 and E = 2 give
    // the plan point (2, 2).
    FKorvathCourseVector Corner(double G, double E) const
    {
        const double MX = (1.0 - G) * MiterStart.X + G * MiterEnd.X;
        const double MY = (1.0 - G) * MiterStart.Y + G * MiterEnd.Y;
        return {P.X + G * (Q.X - P.X) + E * MX, P.Y + G * (Q.Y - P.Y) + E * MY,
                (1.0 - G) * P.Z + G * Q.Z + GetFeatureHeight(Layout, Section, S0 + G * W, E, L)};
    }

    void ChooseSampling()
    {
        const FDensity Density = GetDensity(Layout.Kind, Section, S0, W);
        // Rounding up keeps steps no longer than the density asks: 2.3 m at 5 per metre is 11.5
        // and becomes 12. A segment of zero length gets 0 steps and so no quads.
        const double Steps = std::ceil(W * Density.PerMetre);
        const int Along = Steps >= 1.0 ? static_cast<int>(Steps) : 0;
        const int Lateral = Density.Lateral;
        const auto Uniform = [&](int Count)
        {
            std::vector<double> Offsets;
            for (int J = 1; J < Count; ++J)
            {
                Offsets.push_back(J * W / Count);
            }
            return Offsets;
        };
        bUseLists = false;
        if (IsObstacle() && Section == 1)
        {
            std::vector<double> Offsets;
            for (const FKorvathRoller& Roller : std::span(GetObstacleRollers(), KorvathRollerCount))
            {
                for (int K = 0; K <= 24; ++K)
                {
                    // The steps are equal in angle, not in distance: K = 0 is the roller's near
                    // edge, 12 its centre and 24 its far edge. Stations crowd towards the edges,
                    // where a step is about 0.009 of the radius, against 0.13 beside the centre.
                    Offsets.push_back(Roller.Station - Roller.Radius * std::cos(K * Pi / 24.0) - S0);
                }
            }
            for (const double Station : {0.6000000000000001, 1.8, 6.6, 7.5, 8.4, 13.2, 14.4})
            {
                Offsets.push_back(Station - S0);
            }
            for (double Station = 0.0; Station <= L + 0.001; Station += 0.2)
            {
                if (Station < 0.6000000000000001 || Station > 14.4)
                {
                    Offsets.push_back(Station - S0);
                }
            }
            AlongOffsets = FinishStationList(std::move(Offsets), W);
            LateralOffsets = {-2.2, -2.05, -1.95, 0.0, 1.95, 2.05, 2.2};
            bUseLists = true;
        }
        else if (IsObstacle() && Section == 12)
        {
            const double End = GetRockFieldEnd(L);
            // The flags tell which stretches the segment overlaps: sand up to 17.5 m, ruts up to
            // half the section, stones from there to End. With L = 60, a segment from 16 m to 19 m
            // touches sand and ruts, so it gets 56 quads across and an added station 1.5 m from
            // its start.
            const bool bSand = S0 < 17.5 && S0 + W > 0.0;
            const bool bRuts = S0 < L / 2.0 && S0 + W > 17.5;
            const bool bRocks = S0 + W > L / 2.0 && S0 < End;
            if (bSand || bRuts || bRocks)
            {
                std::vector<double> Offsets = Uniform(Along);
                // Stations at the limits keep a quad from straddling two stretches, which matters
                // because its surface kind, and whether stones replace it, are decided from its
                // centre alone.
                Offsets.push_back(17.5 - S0);
                Offsets.push_back(L / 2.0 - S0);
                Offsets.push_back(End - S0);
                AlongOffsets = FinishStationList(std::move(Offsets), W);
                const int Across = bRuts ? 56 : 16;
                LateralOffsets.clear();
                for (int K = 0; K <= Across; ++K)
                {
                    LateralOffsets.push_back((static_cast<double>(K) / Across - 0.5) * P.Width);
                }
                bUseLists = true;
            }
        }
        else if (IsObstacle() && Section == 13)
        {
            std::vector<double> Offsets = Uniform(Along);
            // QuadSurfaceKind changes the surface at these same fractions, and the two sets must
            // stay equal so that no quad spans a change. With L = 50 the stations are 17, 30 and
            // 42.5 m.
            Offsets.push_back(0.34 * L - S0);
            Offsets.push_back(0.6 * L - S0);
            Offsets.push_back(0.85 * L - S0);
            AlongOffsets = FinishStationList(std::move(Offsets), W);
            LateralOffsets.clear();
            for (int K = 0; K <= 12; ++K)
            {
                LateralOffsets.push_back((K / 12.0 - 0.5) * P.Width);
            }
            bUseLists = true;
        }
        if (bUseLists)
        {
            AlongCount = static_cast<int>(AlongOffsets.size()) - 1;
            LateralCount = static_cast<int>(LateralOffsets.size()) - 1;
        }
        else
        {
            AlongCount = Along;
            LateralCount = Lateral;
        }
    }

    double AlongFraction(int J) const { return bUseLists ? AlongOffsets[J] / W : static_cast<double>(J) / AlongCount; }

    double CornerLateral(int J, int K) const
    {
        if (bUseLists)
        {
            return LateralOffsets[K];
        }
        const double G = AlongFraction(J);
        return ((1.0 - G) * P.Width + G * Q.Width) * (static_cast<double>(K) / LateralCount - 0.5);
    }

    double CentreStation(int J) const
    {
        if (bUseLists)
        {
            return S0 + (AlongOffsets[J] + AlongOffsets[J + 1]) / 2.0;
        }
        return S0 + (J + 0.5) * W / AlongCount;
    }

    double CentreLateral(int K) const
    {
        if (bUseLists)
        {
            return (LateralOffsets[K] + LateralOffsets[K + 1]) / 2.0;
        }
        return ((K + 0.5) / LateralCount - 0.5) * P.Width;
    }

    void ComputeCorners()
    {
        Corners.clear();
        if (AlongCount <= 0 || LateralCount <= 0)
        {
            return;
        }
        const std::size_t CornerCount = static_cast<std::size_t>(AlongCount + 1) * (LateralCount + 1);
        if (Counts != nullptr)
        {
            // Counting needs the corners' places, not their positions.
            Corners.resize(CornerCount);
            return;
        }
        Corners.reserve(CornerCount);
        for (int J = 0; J <= AlongCount; ++J)
        {
            const double G = AlongFraction(J);
            for (int K = 0; K <= LateralCount; ++K)
            {
                Corners.push_back(Corner(G, CornerLateral(J, K)));
            }
        }
    }

    const FKorvathCourseVector& CornerAt(int J, int K) const
    {
        // Corners are stored row by row across the road, LateralCount + 1 to a row: with 44 quads
        // across, J = 2 and K = 3 is entry 93.
        return Corners[static_cast<std::size_t>(J) * (LateralCount + 1) + K];
    }

    // Height at which walls end. Ground-level road goes down to 0; an elevated one ends a deck
    // thickness below its top, but where it is no higher than that it stands on the ground.
    double BottomHeight(double Top) const
    {
        return bElevated && Top - KorvathDeckThickness > 0.0 ? Top - KorvathDeckThickness : 0.0;
    }

    FKorvathCourseVector Below(const FKorvathCourseVector& Top) const { return {Top.X, Top.Y, BottomHeight(Top.Z)}; }

    bool InRockField(double S) const { return IsObstacle() && Section == 12 && IsInRockField(S, L); }

    bool InDoubleTrack(double S) const { return IsExhibition() && Section == 7 && S > 7.0 && S < L - 7.0; }

    std::int32_t QuadSurfaceKind(double S, double E) const
    {
        if (IsExhibition() && Section == 14)
        {
            return E >= 0.0 ? 9 : 7;
        }
        if (IsObstacle())
        {
            if (Section == 12)
            {
                return S < 17.5 ? 4 : S < L / 2.0 ? 10 : 3;
            }
            if (Section == 13)
            {
                if (S < 0.34 * L || S >= 0.85 * L)
                {
                    return 9;
                }
                return S < 0.6 * L ? 8 : 10;
            }
            if (Section == 1)
            {
                for (const FKorvathRoller& Roller : std::span(GetObstacleRollers(), KorvathRollerCount))
                {
                    if (std::abs(S - Roller.Station) <= Roller.Radius + 1e-8)
                    {
                        return Roller.SurfaceKind;
                    }
                }
            }
        }
        return P.SurfaceKind;
    }

    // Closes the drop under a top edge with two triangles. The corner order sets the normal,
    // because AddCourseTriangle turns tops but not sides: for an edge running along +X the wall
    // faces -Y. Where the top already lies at its bottom height, the triangles have no area and
    // are dropped.
    void AddWall(const FKorvathCourseVector& T1, const FKorvathCourseVector& T2, std::int32_t Kind)
    {
        const FKorvathCourseVector U1 = Below(T1);
        const FKorvathCourseVector U2 = Below(T2);
        Add(T1, U1, T2, Kind, SegmentNumber(), false);
        Add(T2, U1, U2, Kind, SegmentNumber(), false);
    }

    void EmitQuads()
    {
        for (int J = 0; J < AlongCount; ++J)
        {
            const double S = CentreStation(J);
            for (int K = 0; K < LateralCount; ++K)
            {
                const double E = CentreLateral(K);
                if (InRockField(S))
                {
                    continue;
                }
                const bool bStrips = InDoubleTrack(S);
                // Two strips remain, from 0.3 m to 1.5 m on both sides of the middle; the gap
                // between them and the area outside get no quads.
                if (bStrips && !(std::abs(E) >= 0.3 && std::abs(E) <= 1.5))
                {
                    continue;
                }
                const std::int32_t Kind = QuadSurfaceKind(S, E);
                const FKorvathCourseVector& A = CornerAt(J, K);
                const FKorvathCourseVector& B = CornerAt(J + 1, K);
                const FKorvathCourseVector& C = CornerAt(J, K + 1);
                const FKorvathCourseVector& D = CornerAt(J + 1, K + 1);
                // The two triangles share the diagonal from B to C, and their corner order makes
                // the normals point up. The undersides use the opposite order to face down, which
                // has to be right here, since sides are not turned later.
                Add(A, B, C, Kind, SegmentNumber(), true);
                Add(C, B, D, Kind, SegmentNumber(), true);
                if (bElevated)
                {
                    const auto Lowered = [](const FKorvathCourseVector& V) {
                        return FKorvathCourseVector{V.X, V.Y, std::max(V.Z - KorvathDeckThickness, 0.0)};
                    };
                    Add(Lowered(A), Lowered(C), Lowered(B), Kind, SegmentNumber(), false);
                    Add(Lowered(C), Lowered(D), Lowered(B), Kind, SegmentNumber(), false);
                }
                if (bStrips)
                {
                    const auto Near = [](double Lateral, double Target) { return std::abs(Lateral - Target) <= 0.01; };
                    // A quad gets a wall where its own edge is a strip's edge, within 0.01 m. At a
                    // width of 6.6 m the quads are 0.15 m wide: K = 12 starts at -1.5 and gets a
                    // lower wall, K = 19 ends at -0.3 and gets an upper one.
                    const double Lower = (static_cast<double>(K) / LateralCount - 0.5) * P.Width;
                    const double Upper = (static_cast<double>(K + 1) / LateralCount - 0.5) * P.Width;
                    if (Near(Lower, -1.5) || Near(Lower, 0.3))
                    {
                        AddWall(A, B, Kind);
                    }
                    if (Near(Upper, -0.3) || Near(Upper, 1.5))
                    {
                        AddWall(C, D, Kind);
                    }
                }
            }
        }
    }

    void EmitEdgeWalls()
    {
        for (const int Edge : {0, LateralCount})
        {
            for (int J = 0; J < AlongCount; ++J)
            {
                const double S = CentreStation(J);
                // The stone stretch has no road edge to close, and the two strips get their walls
                // in EmitQuads.
                if (InRockField(S) || InDoubleTrack(S))
                {
                    continue;
                }
                const FKorvathCourseVector& T1 = CornerAt(J, Edge);
                const FKorvathCourseVector& T2 = CornerAt(J + 1, Edge);
                const FKorvathCourseVector U1 = Below(T1);
                const FKorvathCourseVector U2 = Below(T2);
                Add(T1, T2, U1, P.SurfaceKind, SegmentNumber(), false);
                Add(T2, U2, U1, P.SurfaceKind, SegmentNumber(), false);
            }
            if (LateralCount == 0)
            {
                break;
            }
        }
    }

    // A polygon in section coordinates (station, lateral, height above the stone base), cut into the segment's
    // 0.1 m slices so that it follows the road's curvature.
    void AddStonePolygon(const std::vector<FKorvathStoneVertex>& Polygon, bool bTop)
    {
        const double Slices = std::max(std::ceil(10.0 * W), 1.0);
        const int SliceCount = static_cast<int>(Slices);
        std::vector<FKorvathStoneVertex> Clipped;
        std::vector<FKorvathStoneVertex> Scratch;
        for (int Slice = 0; Slice < SliceCount; ++Slice)
        {
            // A slice's upper bound uses the same expression as the next one's lower bound, so
            // neighbouring pieces are cut at identical stations. For W = 2.34 there are 24 slices
            // of 0.0975 m.
            const double Low = S0 + Slice * W / SliceCount;
            const double High = S0 + (Slice + 1) * W / SliceCount;
            Clipped = Polygon;
            ClipAtStation(Clipped, Scratch, Low, true);
            ClipAtStation(Clipped, Scratch, High, false);
            if (Clipped.size() < 3)
            {
                continue;
            }
            // The triangles and upright quads passed in stay convex when cut, which is what allows
            // a fan from the first vertex: five vertices give three triangles.
            const FKorvathCourseVector First = MapStoneVertex(Clipped[0]);
            for (std::size_t T = 1; T + 1 < Clipped.size(); ++T)
            {
                Add(First, MapStoneVertex(Clipped[T]), MapStoneVertex(Clipped[T + 1]), 3, SegmentNumber(), bTop);
            }
        }
    }

    // Cuts the polygon at one station, keeping the part above or below, by walking its edges in
    // order; an edge that crosses the bound adds a point there. The result is swapped with
    // Scratch, so both buffers keep their memory for the next cut.
    static void ClipAtStation(std::vector<FKorvathStoneVertex>& Polygon, std::vector<FKorvathStoneVertex>& Scratch,
                              double Bound, bool bKeepAbove)
    {
        Scratch.clear();
        const auto Inside = [&](const FKorvathStoneVertex& V)
        { return bKeepAbove ? V.Station >= Bound - 1e-10 : V.Station <= Bound + 1e-10; };
        const std::size_t Count = Polygon.size();
        for (std::size_t I = 0; I < Count; ++I)
        {
            const FKorvathStoneVertex& A = Polygon[I];
            const FKorvathStoneVertex& B = Polygon[(I + 1) % Count];
            const bool bA = Inside(A);
            if (bA)
            {
                Scratch.push_back(A);
            }
            if (bA != Inside(B))
            {
                // The ends lie on different sides of the test, so their stations differ and the
                // division is defined. From station 1, lateral 0 to station 2, lateral 1, a bound
                // of 1.5 gives T = 0.5 and lateral 0.5.
                const double T = (Bound - A.Station) / (B.Station - A.Station);
                Scratch.push_back({Bound, A.Lateral + T * (B.Lateral - A.Lateral), A.Z + T * (B.Z - A.Z)});
            }
        }
        Polygon.swap(Scratch);
    }

    FKorvathCourseVector MapStoneVertex(const FKorvathStoneVertex& V) const
    {
        // The cut tolerates vertices up to 1e-10 outside the segment; clamping puts them back on
        // its ends. The mapping is that of Corner, but with the base 0.12 m below the centreline
        // and no feature height: a vertex at 0.2 m ends 0.08 m above the centreline.
        const double G = std::clamp((V.Station - S0) / W, 0.0, 1.0);
        const double MX = (1.0 - G) * MiterStart.X + G * MiterEnd.X;
        const double MY = (1.0 - G) * MiterStart.Y + G * MiterEnd.Y;
        return {P.X + G * (Q.X - P.X) + V.Lateral * MX, P.Y + G * (Q.Y - P.Y) + V.Lateral * MY,
                (1.0 - G) * P.Z + G * Q.Z - 0.12 + V.Z};
    }

    void EmitStones()
    {
        const std::vector<FKorvathRockFieldStone> Stones = GetRockFieldStones(L);
        const int Rows = GetRockFieldRowCount(L);
        for (int Row = 0; Row < Rows; ++Row)
        {
            for (int Column = 0; Column < 3; ++Column)
            {
                const std::size_t Number = static_cast<std::size_t>(Row) * 3 + Column;
                if (Number >= Stones.size())
                {
                    continue;
                }
                const FKorvathRockFieldStone& Stone = Stones[Number];
                // A stone reaching across a joint is taken up by both segments, and each adds just
                // the part inside its own slices.
                if (!Stone.bValid || Stone.MaxX < S0 || Stone.MinX > S0 + W)
                {
                    continue;
                }
                const FKorvathStoneVertex Apex{Stone.CentroidX, Stone.CentroidY, Stone.TopZ};
                const int Count = Stone.VertexCount;
                // A side of the outline gives two triangles between base and top ring and one from
                // the top ring to the apex. A stone with 8 vertices makes 24 top polygons, and the
                // next loop adds 8 upright skirt quads down to height 0.
                for (int I = 0; I < Count; ++I)
                {
                    const int Next = (I + 1) % Count;
                    AddStonePolygon({Stone.BaseVertices[I], Stone.BaseVertices[Next], Stone.TopVertices[I]}, true);
                    AddStonePolygon({Stone.TopVertices[I], Stone.BaseVertices[Next], Stone.TopVertices[Next]}, true);
                    AddStonePolygon({Stone.TopVertices[I], Stone.TopVertices[Next], Apex}, true);
                }
                for (int I = 0; I < Count; ++I)
                {
                    const FKorvathStoneVertex& A = Stone.BaseVertices[I];
                    const FKorvathStoneVertex& B = Stone.BaseVertices[(I + 1) % Count];
                    AddStonePolygon({A, B, {B.Station, B.Lateral, 0.0}, {A.Station, A.Lateral, 0.0}}, false);
                }
            }
        }
    }

    void EmitHumps()
    {
        for (int K = 0; K < 6; ++K)
        {
            // K / 2 is a whole-number division, so the humps come in pairs 4.5 m apart, at
            // distances 3.5, 5.3, 8.0, 9.8, 12.5 and 14.3 m.
            const double Distance = (K % 2 == 1 ? 5.3 : 3.5) + 4.5 * (K / 2);
            const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, SegmentNumber(), Distance);
            const FPlan T = UnitPlan(Frame.Tangent.X, Frame.Tangent.Y);
            const FPlan N{-T.Y, T.X};
            const double Side = K % 2 == 0 ? -0.84 : 0.84;
            const double CentreX = Frame.X + Side * N.X;
            const double CentreY = Frame.Y + Side * N.Y;
            const auto Slice = [&](int J, double Across)
            {
                // A raised-cosine profile: J = 0 lies at -0.7 m with height 0, J = 64 at the
                // centre with 0.25 m, and J = 128 at +0.7 m with height 0 again. One frame serves
                // the whole hump, so it stays straight even where the road bends.
                const double U = -0.7 + 0.0109375 * J;
                return FKorvathCourseVector{CentreX + U * T.X + Across * N.X, CentreY + U * T.Y + Across * N.Y,
                                            Frame.Z + 0.125 + 0.125 * std::cos(-Pi + J * Pi / 64.0)};
            };
            for (int J = 0; J < 128; ++J)
            {
                const FKorvathCourseVector QJ = Slice(J, 0.48);
                const FKorvathCourseVector RJ = Slice(J, -0.48);
                const FKorvathCourseVector QNext = Slice(J + 1, 0.48);
                const FKorvathCourseVector RNext = Slice(J + 1, -0.48);
                Add(RJ, RNext, QJ, 8, SegmentNumber(), true);
                Add(QJ, RNext, QNext, 8, SegmentNumber(), true);
            }
        }
    }

    FKorvathCourseSurface& Surface;
    const FKorvathCourseLayout& Layout;
    const FKorvathCenterline& Points;
    std::size_t Index;
    const FKorvathCenterlinePoint& P;
    const FKorvathCenterlinePoint& Q;
    std::int32_t Section = 0;
    // In metres: S0 is the station of the segment's start within its section, L the section's
    // length and W the segment's own length in plan.
    double S0 = 0.0;
    double L = 0.0;
    double W = 0.0;
    FPlan MiterStart;
    FPlan MiterEnd;
    bool bElevated = false;
    bool bUseLists = false;
    std::vector<double> AlongOffsets;   // m from the segment start, with station lists
    std::vector<double> LateralOffsets; // m, absolute, with station lists
    int AlongCount = 0;
    int LateralCount = 0;
    std::vector<FKorvathCourseVector> Corners;
    FTriangleCounts* Counts;
};

// Closes the road's two open ends at a jump gap, whose segment emits no triangles itself. An end
// gets an upright face as wide as the road and one deck thickness high, in two triangles;
// BuildCourseSurface reserves four per gap, so the numbers must agree.
void EmitJumpGapWalls(FKorvathCourseSurface& Surface, const FKorvathCenterline& Points)
{
    for (std::size_t X = 0; X + 1 < Points.size(); ++X)
    {
        if (!IsJumpGapSegment(*Surface.Layout, static_cast<std::int32_t>(X)))
        {
            continue;
        }
        const FKorvathCenterlinePoint& Start = Points[X];
        const FKorvathCenterlinePoint& End = Points[X + 1];
        const FPlan Direction = UnitPlan(End.X - Start.X, End.Y - Start.Y);
        const FPlan N{-Direction.Y, Direction.X};
        const std::pair<const FKorvathCenterlinePoint*, std::int32_t> Ends[] = {
            {&Start, static_cast<std::int32_t>(X) - 1}, {&End, static_cast<std::int32_t>(X) + 1}};
        for (const auto& [Point, Segment] : Ends)
        {
            const double Half = Point->Width / 2.0;
            const FKorvathCourseVector TopMinus{Point->X - N.X * Half, Point->Y - N.Y * Half, Point->Z};
            const FKorvathCourseVector TopPlus{Point->X + N.X * Half, Point->Y + N.Y * Half, Point->Z};
            const FKorvathCourseVector BottomMinus{TopMinus.X, TopMinus.Y, Point->Z - KorvathDeckThickness};
            const FKorvathCourseVector BottomPlus{TopPlus.X, TopPlus.Y, Point->Z - KorvathDeckThickness};
            AddCourseTriangle(Surface, TopMinus, TopPlus, BottomMinus, 0, Segment, false);
            AddCourseTriangle(Surface, TopPlus, BottomPlus, BottomMinus, 0, Segment, false);
        }
    }
}

// Gives back the spare capacity of a list when it is more than a tenth of its size.
template <typename T> void ShrinkIfSlack(std::vector<T>& List)
{
    if (List.capacity() - List.size() > List.size() / 10)
    {
        List.shrink_to_fit();
    }
}

// Decides which tops get blended corner normals; the others keep the face normal given at
// creation. In the obstacle course's section 12, kind 3 is left out, which keeps the stones
// faceted, as they are emitted with that kind.
bool TakesPartInSmoothing(EKorvathCourseKind Kind, std::int32_t Section, std::int32_t SurfaceKind)
{
    switch (Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return Section == 2 || Section == 3 || Section == 6 || Section == 9 || Section == 10 || Section == 11 ||
               Section == 12 || Section == 16;
    case EKorvathCourseKind::BasicTest:
        return true;
    default:
        return Section == 1 || Section == 2 || Section == 4 || Section == 5 || Section == 6 || Section == 7 ||
               Section == 11 || Section == 13 || Section == 15 || (Section == 12 && SurfaceKind != 3);
    }
}

struct FSmoothingKey
{
    std::int64_t X;
    std::int64_t Y;
    std::int64_t Z;
    std::int32_t SurfaceKind;
    std::int32_t Section;

    bool operator==(const FSmoothingKey&) const = default;
};

struct FSmoothingKeyHash
{
    std::size_t operator()(const FSmoothingKey& Key) const
    {
        std::uint64_t Seed = 0;
        KorvathCombineHash(Seed, KorvathMix64(Key.X));
        KorvathCombineHash(Seed, KorvathMix64(Key.Y));
        KorvathCombineHash(Seed, KorvathMix64(Key.Z));
        KorvathCombineHash(Seed, static_cast<std::uint32_t>(Key.SurfaceKind));
        KorvathCombineHash(Seed, static_cast<std::uint32_t>(Key.Section));
        return static_cast<std::size_t>(Seed);
    }
};
} // namespace

// Tells whether the segment is built as a deck with an underside. One end above 0.5 m is enough,
// and section 15 of the exhibition counts at any height. Numbers outside the centreline give
// false; with 5 points, 3 is the last segment.
bool IsElevatedCourseSegment(const FKorvathCourseLayout& Layout, std::int32_t Segment)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    if (Segment < 0 || static_cast<std::size_t>(Segment) + 1 >= Points.size())
    {
        return false;
    }
    const FKorvathCenterlinePoint& Start = Points[static_cast<std::size_t>(Segment)];
    const FKorvathCenterlinePoint& End = Points[static_cast<std::size_t>(Segment) + 1];
    return Start.Z > 0.5 || End.Z > 0.5 || (Layout.Kind == EKorvathCourseKind::Exhibition && Start.Section == 15);
}

// Needs a surface whose Layout and coarse cell counts are set. A side touches only SideTriangles,
// while a top extends TopTriangles and CoarseCellBounds together, so equal places in those two
// lists belong together.
void AddCourseTriangle(FKorvathCourseSurface& Surface, const FKorvathCourseVector& V0, const FKorvathCourseVector& V1,
                       const FKorvathCourseVector& V2, std::int32_t SurfaceKind, std::int32_t Segment, bool bTop)
{
    FKorvathCourseVector Normal;
    if (!GetKeptFaceNormal(V0, V1, V2, Normal))
    {
        return;
    }
    // Only the stored normal is turned; the corners keep their order. Code that derives a normal
    // from the corners again must compare it with FaceNormal, as SmoothCourseVertexNormals does.
    if (bTop && Normal.Z < 0.0)
    {
        Normal = Normal * -1.0;
    }
    const FKorvathSurfaceGrip Grip = GetCourseSurfaceGrip(Surface.Layout->Kind, SurfaceKind);
    if (!bTop)
    {
        Surface.SideTriangles.emplace_back(V0, V1, V2, Normal, SurfaceKind, Segment, Grip.Friction,
                                           Grip.RollingResistance);
        return;
    }
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const auto Coarse = [](double Value, double Origin, std::int32_t Count)
    {
        // Cells are 1 m wide: with an origin of -80, the value -78.6 has offset 1.4 and falls in
        // cell 1. Values outside the grid go to the first or last cell.
        const double Offset = Value - Origin;
        // Inside the grid truncation is the floor, without the library call.
        if (Offset >= 0.0 && Offset < static_cast<double>(Count - 1))
        {
            return static_cast<std::uint64_t>(Offset);
        }
        const double Cell = std::floor(Offset);
        return static_cast<std::uint64_t>(std::clamp(Cell, 0.0, static_cast<double>(Count - 1)));
    };
    const std::uint64_t FirstColumn = Coarse(std::min({V0.X, V1.X, V2.X}), Layout.MinX, Surface.CoarseCellCountX);
    const std::uint64_t LastColumn = Coarse(std::max({V0.X, V1.X, V2.X}), Layout.MinX, Surface.CoarseCellCountX);
    const std::uint64_t FirstRow = Coarse(std::min({V0.Y, V1.Y, V2.Y}), Layout.MinY, Surface.CoarseCellCountY);
    const std::uint64_t LastRow = Coarse(std::max({V0.Y, V1.Y, V2.Y}), Layout.MinY, Surface.CoarseCellCountY);
    // Made in place: the record is the largest the build writes.
    Surface.TopTriangles.emplace_back(V0, V1, V2, Normal, SurfaceKind, Segment, Grip.Friction, Grip.RollingResistance,
                                      std::array<FKorvathCourseVector, 3>{Normal, Normal, Normal});
    // Four 16-bit numbers, from the low end: first column, last column, first row, last row. The
    // packing needs cell counts of at most 65536, or a number would spill into its neighbour.
    Surface.CoarseCellBounds.push_back(FirstColumn | (LastColumn << 16) | (FirstRow << 32) | (LastRow << 48));
}

// Works in two passes: the first adds up the normals of the triangles that meet at a key, the
// second writes the blended results. It changes nothing in the surface but VertexNormals, which
// BuildCourseSurface relies on when it runs this beside the index builds.
void SmoothCourseVertexNormals(FKorvathCourseSurface& Surface)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    const auto SectionOf = [&](const FKorvathCourseTriangle& Triangle)
    {
        const std::size_t Segment =
            std::min(static_cast<std::size_t>(std::max(Triangle.Segment, 0)), Points.size() - 1);
        return Points[Segment].Section;
    };
    const auto KeyOf = [](const FKorvathCourseVector& V, std::int32_t Kind, std::int32_t Section)
    {
        return FSmoothingKey{KorvathRoundKey(V.X * 1e6), KorvathRoundKey(V.Y * 1e6), KorvathRoundKey(V.Z * 1e6), Kind,
                             Section};
    };
    // Sized for every triangle: the smoothed ones are picked out in the same pass that reads their corners, so
    // that each record is fetched once before the normals are written. A grid of quads has a little over half as
    // many positions as triangles.
    const std::size_t Count = Surface.TopTriangles.size();
    const std::size_t ExpectedKeys = Count / 2 + Count / 8 + 16;
    std::vector<FSmoothingKey> Keys;
    std::vector<FKorvathCourseVector> Sums;
    Keys.reserve(ExpectedKeys);
    Sums.reserve(ExpectedKeys);
    FKorvathIdTable Table(Count / 2 + 16);
    FKorvathRecentIds Recent;
    // Gives the number of a key, adding it when new. Recent keys are tried before the table, which
    // suits neighbouring triangles that share corners. The number indexes Keys and Sums alike, so
    // the two must grow together.
    const auto IdOf = [&](const FSmoothingKey& Key)
    {
        const auto Matches = [&](std::int32_t Existing) { return Keys[static_cast<std::size_t>(Existing)] == Key; };
        const std::uint64_t Parts = static_cast<std::uint64_t>(static_cast<std::uint32_t>(Key.SurfaceKind)) << 32 |
                                    static_cast<std::uint32_t>(Key.Section);
        return Recent.FindOrAsk(FKorvathRecentIds::QuickHash(static_cast<std::uint64_t>(Key.X) ^ Parts,
                                                             static_cast<std::uint64_t>(Key.Y),
                                                             static_cast<std::uint64_t>(Key.Z)),
                                Matches,
                                [&]
                                {
                                    return Table.FindOrAdd(FSmoothingKeyHash{}(Key), Matches,
                                                           [&]
                                                           {
                                                               Keys.push_back(Key);
                                                               Sums.push_back({});
                                                           });
                                });
    };
    // The smoothed triangles and the key ids of their corners, looked up once for both passes.
    std::vector<std::int32_t> Smoothed;
    std::vector<std::int32_t> CornerIds;
    Smoothed.reserve(Count);
    CornerIds.reserve(3 * Count);
    for (std::size_t Number = 0; Number < Count; ++Number)
    {
        const FKorvathCourseTriangle& Triangle = Surface.TopTriangles[Number];
        const std::int32_t Section = SectionOf(Triangle);
        if (!TakesPartInSmoothing(Layout.Kind, Section, Triangle.SurfaceKind))
        {
            continue;
        }
        Smoothed.push_back(static_cast<std::int32_t>(Number));
        // Left at full length, the cross product weights a triangle by its area: 0.5 and 2 square
        // metres add vectors of length 1 and 4. It is turned to FaceNormal's side, since opposite
        // corner orders would otherwise cancel out.
        FKorvathCourseVector Weighted = Cross(Triangle.V1 - Triangle.V0, Triangle.V2 - Triangle.V0);
        if (Dot(Weighted, Triangle.FaceNormal) < 0.0)
        {
            Weighted = Weighted * -1.0;
        }
        for (const FKorvathCourseVector* V : {&Triangle.V0, &Triangle.V1, &Triangle.V2})
        {
            const std::int32_t Id = IdOf(KeyOf(*V, Triangle.SurfaceKind, Section));
            // Three ids are stored per smoothed triangle, in corner order. The last loop reads
            // them with one running index, so it has to visit triangles and corners in the same
            // order.
            CornerIds.push_back(Id);
            FKorvathCourseVector& Sum = Sums[static_cast<std::size_t>(Id)];
            Sum = Sum + Weighted;
        }
    }
    // Each sum becomes its unit normal once, rather than once per corner that shares it.
    for (FKorvathCourseVector& Sum : Sums)
    {
        Sum = Sum * (1.0 / std::max(Length(Sum), 1e-12));
    }
    std::size_t Next = 0;
    for (const std::int32_t Number : Smoothed)
    {
        FKorvathCourseTriangle& Triangle = Surface.TopTriangles[static_cast<std::size_t>(Number)];
        for (int I = 0; I < 3; ++I)
        {
            Triangle.VertexNormals[I] = Sums[static_cast<std::size_t>(CornerIds[Next++])];
        }
    }
}

FKorvathCourseSurface& BuildCourseSurface(FKorvathCourseSurface& Surface, const FKorvathCourseLayout& Layout,
                                          std::int32_t ThreadCount)
{
    Surface = FKorvathCourseSurface();
    // The surface keeps the layout's address, so the layout must outlive it.
    Surface.Layout = &Layout;
    // The extent is cut to whole metres and one cell added for the remainder: 86.41 m gives 87
    // columns, numbered 0 to 86.
    Surface.CoarseCellCountX = static_cast<std::int32_t>(Layout.MaxX - Layout.MinX) + 1;
    Surface.CoarseCellCountY = static_cast<std::int32_t>(Layout.MaxY - Layout.MinY) + 1;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // Runs of consecutive segments are emitted into surfaces of their own at once and then joined in segment
    // order, which numbers the triangles as one pass over the segments would.
    const std::size_t Segments = Points.size() - 1;
    // Having more pieces than threads lets a thread that is done with coarse segments take further
    // ones while others work on dense sections. With 4 threads and 500 segments there are 32
    // pieces.
    const std::size_t Pieces =
        ThreadCount <= 1 ? 1 : std::min<std::size_t>(Segments, 8 * static_cast<std::size_t>(ThreadCount));
    // The gap walls, four per gap, are the only triangles not made by a segment.
    std::size_t GapWalls = 0;
    for (std::size_t I = 0; Layout.Kind == EKorvathCourseKind::ObstacleCourse && I < Segments; ++I)
    {
        GapWalls += IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)) ? 4 : 0;
    }
    std::vector<FKorvathCourseSurface> Parts(Pieces);
    RunCourseTasks(ThreadCount, Pieces,
                   [&](std::size_t Piece)
                   {
                       FKorvathCourseSurface& Part = Parts[Piece];
                       Part.Layout = &Layout;
                       Part.CoarseCellCountX = Surface.CoarseCellCountX;
                       Part.CoarseCellCountY = Surface.CoarseCellCountY;
                       const auto ForSegments = [&](auto&& Build)
                       {
                           // A piece ends where the next begins, so no segment is missed or
                           // doubled: 10 segments in 4 pieces are cut at 0, 2, 5, 7 and 10.
                           for (std::size_t I = Segments * Piece / Pieces; I < Segments * (Piece + 1) / Pieces; ++I)
                           {
                               if (!IsJumpGapSegment(Layout, static_cast<std::int32_t>(I)))
                               {
                                   Build(I);
                               }
                           }
                       };
                       // Counting first costs a second pass over the segments but spares the lists' regrowth,
                       // which would touch several times their final memory.
                       FTriangleCounts Counts;
                       ForSegments([&](std::size_t I) { FSegmentBuilder(Part, Points, I, &Counts).Emit(); });
                       Part.TopTriangles.reserve(Counts.Top);
                       Part.CoarseCellBounds.reserve(Counts.Top);
                       // A single piece becomes the surface's side list, gap walls included.
                       Part.SideTriangles.reserve(Counts.Side + (Pieces == 1 ? GapWalls : 0));
                       ForSegments([&](std::size_t I) { FSegmentBuilder(Part, Points, I).Emit(); });
                   });
    std::vector<std::size_t> TopStart(Pieces + 1, 0);
    std::vector<std::size_t> SideStart(Pieces + 1, 0);
    for (std::size_t Piece = 0; Piece < Pieces; ++Piece)
    {
        // Running totals give a piece's first place in the joined list: sizes 5, 3 and 4 give
        // starts 0, 5 and 8, and the total 12.
        TopStart[Piece + 1] = TopStart[Piece] + Parts[Piece].TopTriangles.size();
        SideStart[Piece + 1] = SideStart[Piece] + Parts[Piece].SideTriangles.size();
    }
    const auto JoinPieces = [&](auto Member, const std::vector<std::size_t>& Start, std::size_t Spare)
    {
        auto& Whole = Surface.*Member;
        if (Pieces == 1)
        {
            // The piece's list was allocated for every triangle tried, so only dropped ones leave spare room; a
            // list still to grow by Spare is trimmed by its caller.
            Whole = std::move(Parts[0].*Member);
            if (Spare == 0)
            {
                Whole.shrink_to_fit();
            }
            return;
        }
        // Resizing before the tasks start fixes the storage, so pieces can be copied at once into
        // ranges that do not overlap. The room for Spare lets the caller append that many without
        // a reallocation.
        Whole.reserve(Start.back() + Spare);
        Whole.resize(Start.back());
        RunCourseTasks(ThreadCount, Pieces,
                       [&](std::size_t Piece)
                       {
                           auto& Part = Parts[Piece].*Member;
                           std::copy(Part.begin(), Part.end(),
                                     Whole.begin() + static_cast<std::ptrdiff_t>(Start[Piece]));
                           Part = {};
                       });
    };
    JoinPieces(&FKorvathCourseSurface::TopTriangles, TopStart, 0);
    // Smoothing writes only the vertex normals, which neither index reads, so the three run at once, with the
    // joining of the lists no build step reads.
    const std::int32_t IndexThreads = std::max(1, ThreadCount - 3);
    RunCourseTasks(ThreadCount, 4,
                   [&](std::size_t Task)
                   {
                       switch (Task)
                       {
                       case 0:
                           BuildCourseSurfaceIndex(Surface, IndexThreads);
                           ShrinkIfSlack(Surface.SubCellTriangles);
                           ShrinkIfSlack(Surface.SubCells);
                           ShrinkIfSlack(Surface.BvhNodes);
                           // Marking sits in the same task as the index build to run after it,
                           // because separate tasks have no fixed order.
                           MarkIsolatedTriangles(Surface, IndexThreads);
                           break;
                       case 1:
                           Surface.TriangleIndex = BuildCourseTriangleIndex(Surface.TopTriangles, ThreadCount);
                           break;
                       case 2:
                           SmoothCourseVertexNormals(Surface);
                           break;
                       default:
                       {
                           JoinPieces(&FKorvathCourseSurface::CoarseCellBounds, TopStart, 0);
                           JoinPieces(&FKorvathCourseSurface::SideTriangles, SideStart, GapWalls);
                           if (Layout.Kind == EKorvathCourseKind::ObstacleCourse)
                           {
                               // The gap walls go behind the joined sides, into the room reserved
                               // for them. As sides they leave TopTriangles untouched, which other
                               // tasks may be reading at this time.
                               EmitJumpGapWalls(Surface, Points);
                           }
                           Surface.SideTriangles.shrink_to_fit();
                           break;
                       }
                       }
                   });
    return Surface;
}

FKorvathCourseSurface& BuildCourseSurface(FKorvathCourseSurface& Surface, const FKorvathCourseLayout& Layout)
{
    // The thread count may differ between machines, but joining in segment order keeps the
    // triangle numbers the same.
    return BuildCourseSurface(Surface, Layout, GetCourseBuildThreadCount());
}

FKorvathCourseSurface& BuildExhibitionCourseSurface(FKorvathCourseSurface& Surface)
{
    return BuildCourseSurface(Surface, GetExhibitionLayout());
}
