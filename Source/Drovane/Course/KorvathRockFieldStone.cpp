/*
 * Turns part of an obstacle section, from its middle onwards, into a field of low stones and tells
 * which stone lies at a point, how high it is there and how steep it gets. Seeds are laid out row
 * by row with hashed jitter, the field is clipped to each seed's Voronoi cell and inset, and the
 * cell becomes a pyramid with a nearly flat cap. The result depends on the section length alone,
 * so lookups go through a list kept per thread. Polygons stay counter-clockwise throughout; the
 * inset and the inside test rely on it.
 */
#include "Drovane/Course/KorvathRockFieldStone.h"

#include "Drovane/Course/KorvathCourseMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct FPlanPoint
{
    double X;
    double Y;
};

// Folds the mixed hash to 16 bits, so the result lies in 0..65535. Two salts give one seed
// separate values for its jitter along and across.
std::uint32_t SeedJitter(std::uint32_t D, std::uint32_t Salt)
{
    const std::uint32_t H = KorvathMixHash(D ^ Salt);
    return (H ^ (H >> 16)) & 0xffffu;
}

// Keeps the part of Polygon where Value(p) <= 1e-10 (Sutherland-Hodgman against one half-plane).
template <typename FValue>
void ClipPolygon(std::vector<FPlanPoint>& Polygon, std::vector<FPlanPoint>& Scratch, FValue Value)
{
    Scratch.clear();
    const std::size_t Count = Polygon.size();
    for (std::size_t I = 0; I < Count; ++I)
    {
        const FPlanPoint& Current = Polygon[I];
        const FPlanPoint& Next = Polygon[(I + 1) % Count];
        const double ValueCurrent = Value(Current);
        const double ValueNext = Value(Next);
        const bool bCurrentInside = ValueCurrent <= 1e-10;
        const bool bNextInside = ValueNext <= 1e-10;
        // Inside vertices are copied in order and a crossing point is added where an edge changes
        // side, so the winding is kept.
        if (bCurrentInside)
        {
            Scratch.push_back(Current);
        }
        if (bCurrentInside != bNextInside)
        {
            // The two values lie on different sides of 1e-10, so the divisor is not zero. With -1
            // at Current and 3 at Next, T is -1 / -4 = 0.25, a quarter of the way along.
            const double T = ValueCurrent / (ValueCurrent - ValueNext);
            Scratch.push_back({Current.X + (Next.X - Current.X) * T, Current.Y + (Next.Y - Current.Y) * T});
        }
    }
    Polygon.swap(Scratch);
}

// The three faces of each base edge: two on the flank, one from the top polygon to the apex.
template <typename FVisit> void ForEachStoneFace(const FKorvathRockFieldStone& Stone, FVisit Visit)
{
    const FKorvathStoneVertex Apex{Stone.CentroidX, Stone.CentroidY, Stone.TopZ};
    const int Count = Stone.VertexCount;
    // A record with VertexCount 0 visits nothing, so the height and slope queries leave their
    // running value alone for it. Five vertices give 15 faces.
    for (int I = 0; I < Count; ++I)
    {
        const int Next = (I + 1) % Count;
        Visit(Stone.BaseVertices[I], Stone.BaseVertices[Next], Stone.TopVertices[I]);
        Visit(Stone.TopVertices[I], Stone.BaseVertices[Next], Stone.TopVertices[Next]);
        Visit(Stone.TopVertices[I], Stone.TopVertices[Next], Apex);
    }
}

// Draws its variation from Row and Column, so the same cell gives the same stone again. The
// centroid comes first, then the apex and cap around it, then the slope limit, which needs all
// faces in place, and last Height from the final apex.
FKorvathRockFieldStone MakeStone(const std::vector<FPlanPoint>& Cell, std::int32_t Row, std::int32_t Column)
{
    FKorvathRockFieldStone Stone;
    Stone.Row = Row;
    Stone.Column = Column;
    const int Count = static_cast<int>(Cell.size());
    // The vertex arrays hold 12 entries, and fewer than 3 vertices enclose no area. A rejected
    // stone keeps its Row and Column but has VertexCount 0.
    Stone.bValid = Count >= 3 && Count <= 12;
    if (!Stone.bValid)
    {
        return Stone;
    }
    Stone.VertexCount = Count;
    Stone.MinX = Stone.MaxX = Cell[0].X;
    Stone.MinY = Stone.MaxY = Cell[0].Y;
    double CrossSum = 0.0;
    double SumX = 0.0;
    double SumY = 0.0;
    for (int I = 0; I < Count; ++I)
    {
        const FPlanPoint& A = Cell[I];
        const FPlanPoint& B = Cell[(I + 1) % Count];
        Stone.MinX = std::min(Stone.MinX, A.X);
        Stone.MaxX = std::max(Stone.MaxX, A.X);
        Stone.MinY = std::min(Stone.MinY, A.Y);
        Stone.MaxY = std::max(Stone.MaxY, A.Y);
        const double Cross = A.X * B.Y - A.Y * B.X;
        CrossSum += Cross;
        SumX += (A.X + B.X) * Cross;
        SumY += (A.Y + B.Y) * Cross;
    }
    // CrossSum is twice the signed area, so 3 * CrossSum is the 6 * area of the centroid formula.
    // A unit square at the origin has CrossSum 2 and SumX 3, giving 3 / 6 = 0.5.
    Stone.CentroidX = SumX / (3.0 * CrossSum);
    Stone.CentroidY = SumY / (3.0 * CrossSum);

    const std::uint32_t RowHash = static_cast<std::uint32_t>(Row) * 0x9e3779b9u;
    const std::uint32_t ColumnHash = static_cast<std::uint32_t>(Column) * 0x85ebca6bu;
    std::uint32_t C = ColumnHash ^ RowHash;
    C = KorvathMixHash(C ^ (C >> 16) ^ 0x29u);
    // The 16 hash bits scale to 0..0.06, so the apex starts between 0.26 and 0.32 m.
    Stone.TopZ = 0.26 + ((C ^ (C >> 16)) & 0xffffu) * 9.155413138017853e-7;
    for (int M = 0; M < Count; ++M)
    {
        std::uint32_t D = (17u * static_cast<std::uint32_t>(M) + 181u) ^ RowHash ^ ColumnHash;
        D = KorvathMixHash(D ^ (D >> 16));
        const std::uint32_t U = (D ^ (D >> 16)) & 0xffffu;
        Stone.BaseVertices[M] = {Cell[M].X, Cell[M].Y, 0.12};
        // The cap is the base shrunk to 18 percent about the centroid, with each corner 0.003 to
        // 0.006 m below the apex.
        Stone.TopVertices[M] = {Stone.CentroidX + 0.18 * (Cell[M].X - Stone.CentroidX),
                                Stone.CentroidY + 0.18 * (Cell[M].Y - Stone.CentroidY),
                                Stone.TopZ - 0.003 - U * 4.577706569008927e-8};
    }

    // Keep every face drivable: no slope steeper than 0.5.
    double MaxSlope = 0.0;
    GetStoneMaxSlope(Stone, MaxSlope);
    if (MaxSlope > 0.5)
    {
        // Plan positions stay put, so scaling the heights above 0.12 scales every slope alike. A
        // MaxSlope of 0.8 gives Factor 0.625, and an apex at 0.28 comes down to 0.12 + 0.16 *
        // 0.625 = 0.22.
        const double Factor = 0.5 / MaxSlope;
        Stone.TopZ = 0.12 + (Stone.TopZ - 0.12) * Factor;
        for (int M = 0; M < Count; ++M)
        {
            Stone.TopVertices[M].Z = 0.12 + (Stone.TopVertices[M].Z - 0.12) * Factor;
        }
    }
    Stone.Height = Stone.TopZ - 0.12;
    return Stone;
}

struct FThreadStoneCache
{
    std::vector<FKorvathRockFieldStone> Stones;
    double Length = std::numeric_limits<double>::quiet_NaN();
    bool bBuilt = false;
};
} // namespace

// The factors amount to (L - 5) / 5.6, rounded down: 40 m gives 6.25 and so 6 rows. The cap of a
// million keeps the cast within int for a huge L.
int GetRockFieldRowCount(double L)
{
    // A non-number or a short section gives one row.
    const double Rows = L * 0.17857142857142858 - 0.8928571428571429;
    if (!(Rows >= 1.0))
    {
        return 1;
    }
    return static_cast<int>(std::min(Rows, 1.0e6));
}

// A 40 m section with 6 rows ends at 20 + 1.52 + 16.8 = 38.32. Even with the largest offset and
// jitter the last seed stays about 1.06 m short of this end.
double GetRockFieldEnd(double L)
{
    return L / 2.0 + 1.52 + 2.8 * GetRockFieldRowCount(L);
}

// The zone is half-open, so its end station is already outside. A NaN in either argument gives
// false.
bool IsInRockField(double S, double L)
{
    return L / 2.0 <= S && S < GetRockFieldEnd(L);
}

std::vector<FKorvathRockFieldStone> BuildRockFieldStones(double L)
{
    const int Rows = GetRockFieldRowCount(L);
    const double Start = L / 2.0;
    const double End = GetRockFieldEnd(L);
    constexpr double Offsets[3] = {0.0, 0.92, 1.65};

    std::vector<FPlanPoint> Seeds;
    Seeds.reserve(static_cast<std::size_t>(Rows) * 3);
    for (int I = 0; I < Rows; ++I)
    {
        for (int J = 0; J < 3; ++J)
        {
            std::uint32_t D =
                (static_cast<std::uint32_t>(J) * 0x85ebca6bu) ^ (static_cast<std::uint32_t>(I) * 0x9e3779b9u);
            D = D ^ (D >> 16);
            const std::uint32_t U1 = SeedJitter(D, 0x11u);
            const std::uint32_t U2 = SeedJitter(D, 0x1fu);
            // The jitter reaches 0.21 m along and 0.14 m across either way, so the outer columns
            // at 1.467 m stay within the 2.2 m border. The push order makes K equal to 3 * row +
            // column, which the MakeStone call below relies on.
            Seeds.push_back({Start + 1.4 + 2.8 * I + Offsets[J] + U1 * 6.408789196612497e-6 - 0.21,
                             1.4666666666666668 * (J - 1) + U2 * 4.272526131074998e-6 - 0.14});
        }
    }

    std::vector<FKorvathRockFieldStone> Stones;
    Stones.reserve(Seeds.size());
    std::vector<FPlanPoint> Cell;
    std::vector<FPlanPoint> Scratch;
    std::vector<FPlanPoint> Original;
    for (std::size_t K = 0; K < Seeds.size(); ++K)
    {
        const FPlanPoint Seed = Seeds[K];
        Cell = {{Start, -2.2}, {End, -2.2}, {End, 2.2}, {Start, 2.2}};
        for (std::size_t M = 0; M < Seeds.size() && !Cell.empty(); ++M)
        {
            if (M == K)
            {
                continue;
            }
            const FPlanPoint Other = Seeds[M];
            const FPlanPoint Middle{(Seed.X + Other.X) * 0.5, (Seed.Y + Other.Y) * 0.5};
            // The value is negative on Seed's side of the perpendicular bisector, so what survives
            // all clips is the region nearer to this seed than to the others.
            ClipPolygon(Cell, Scratch,
                        [&](const FPlanPoint& P)
                        { return (P.X - Middle.X) * (Other.X - Seed.X) + (P.Y - Middle.Y) * (Other.Y - Seed.Y); });
        }

        // Pull every inner edge 0.022 m inwards so that neighbouring stones are 0.044 m apart.
        Original = Cell;
        const std::size_t Count = Original.size();
        const auto OnSameBorder = [&](const FPlanPoint& A, const FPlanPoint& B)
        {
            const auto Near = [](double Value, double Side) { return std::abs(Value - Side) <= 1e-8; };
            return (Near(A.X, Start) && Near(B.X, Start)) || (Near(A.X, End) && Near(B.X, End)) ||
                   (Near(A.Y, -2.2) && Near(B.Y, -2.2)) || (Near(A.Y, 2.2) && Near(B.Y, 2.2));
        };
        // Edges are read from Original because each clip changes Cell. Edges on the field border
        // are passed over, so the outer stones reach right up to it.
        for (std::size_t I = 0; I < Count && !Cell.empty(); ++I)
        {
            const FPlanPoint A = Original[I];
            const FPlanPoint B = Original[(I + 1) % Count];
            if (OnSameBorder(A, B))
            {
                continue;
            }
            const double EdgeLength = std::max(std::hypot(B.X - A.X, B.Y - A.Y), 1e-12);
            // The left-hand normal points inwards on a counter-clockwise polygon. For an edge from
            // (0, 0) to (1, 0) it is (0, 1), and a point 0.01 m inside gives 0.022 - 0.01 = 0.012,
            // which is positive and gets cut.
            const double NormalX = -(B.Y - A.Y) / EdgeLength;
            const double NormalY = (B.X - A.X) / EdgeLength;
            ClipPolygon(Cell, Scratch,
                        [&](const FPlanPoint& P) { return 0.022 - ((P.X - A.X) * NormalX + (P.Y - A.Y) * NormalY); });
        }
        // Invalid cells are stored too, so the list holds three entries per row and readers must
        // check bValid.
        Stones.push_back(MakeStone(Cell, static_cast<std::int32_t>(K / 3), static_cast<std::int32_t>(K % 3)));
    }
    return Stones;
}

// The reference leads into this thread's own cache. A later call on the thread with another length
// replaces the contents, so copy what must outlive that.
const std::vector<FKorvathRockFieldStone>& GetRockFieldStones(double L)
{
    thread_local FThreadStoneCache Cache;
    if (!Cache.bBuilt || Cache.Length != L)
    {
        Cache.Stones = BuildRockFieldStones(L);
        Cache.Length = L;
        Cache.bBuilt = true;
    }
    return Cache.Stones;
}

FKorvathRockFieldStone GetRockFieldStone(double S, double Y, double L)
{
    if (!IsInRockField(S, L))
    {
        return {};
    }
    for (const FKorvathRockFieldStone& Stone : GetRockFieldStones(L))
    {
        if (!Stone.bValid || S < Stone.MinX - 1e-9 || S > Stone.MaxX + 1e-9 || Y < Stone.MinY - 1e-9 ||
            Y > Stone.MaxY + 1e-9)
        {
            continue;
        }
        bool bInside = true;
        for (int I = 0; I < Stone.VertexCount && bInside; ++I)
        {
            const FKorvathStoneVertex& A = Stone.BaseVertices[I];
            const FKorvathStoneVertex& B = Stone.BaseVertices[(I + 1) % Stone.VertexCount];
            // The cross product is not negative while the point lies left of the edge or on it, so
            // one failing edge rules the stone out. A point in a gap fails for every stone and
            // gets the empty record.
            bInside = (B.Station - A.Station) * (Y - A.Lateral) - (B.Lateral - A.Lateral) * (S - A.Station) >= -1e-9;
        }
        if (bInside)
        {
            return Stone;
        }
    }
    return {};
}

void GetStoneHeightAt(const FKorvathRockFieldStone& Stone, double S, double Y, double& Height)
{
    ForEachStoneFace(Stone,
                     [&](const FKorvathStoneVertex& A, const FKorvathStoneVertex& B, const FKorvathStoneVertex& C)
                     {
                         const double E1X = B.Station - A.Station;
                         const double E1Y = B.Lateral - A.Lateral;
                         const double E2X = C.Station - A.Station;
                         const double E2Y = C.Lateral - A.Lateral;
                         const double DoubledArea = E1X * E2Y - E1Y * E2X;
                         if (std::abs(DoubledArea) < 1e-12)
                         {
                             return;
                         }
                         const double PX = S - A.Station;
                         const double PY = Y - A.Lateral;
                         // W1 and W2 are the shares of B and C at the point. With A and B at 0.12,
                         // C at 0.30 and W2 = 0.5, the face height is 0.12 + 0.5 * 0.18 = 0.21. A
                         // point off the face leaves Height as it was.
                         const double W1 = (PX * E2Y - PY * E2X) / DoubledArea;
                         const double W2 = (E1X * PY - E1Y * PX) / DoubledArea;
                         if (W1 >= -1e-9 && W2 >= -1e-9 && W1 + W2 <= 1.000000001)
                         {
                             Height = std::max(Height, A.Z + W1 * (B.Z - A.Z) + W2 * (C.Z - A.Z));
                         }
                     });
}

void GetStoneMaxSlope(const FKorvathRockFieldStone& Stone, double& Slope)
{
    ForEachStoneFace(Stone,
                     [&](const FKorvathStoneVertex& A, const FKorvathStoneVertex& B, const FKorvathStoneVertex& C)
                     {
                         const double E1X = B.Station - A.Station;
                         const double E1Y = B.Lateral - A.Lateral;
                         const double E1Z = B.Z - A.Z;
                         const double E2X = C.Station - A.Station;
                         const double E2Y = C.Lateral - A.Lateral;
                         const double E2Z = C.Z - A.Z;
                         const double NormalZ = E1X * E2Y - E1Y * E2X;
                         // Written as a negation so that a NaN area is skipped along with a zero
                         // one.
                         if (!(std::abs(NormalZ) * 0.5 > 1e-12))
                         {
                             return;
                         }
                         const double NormalX = E1Y * E2Z - E1Z * E2Y;
                         const double NormalY = E1Z * E2X - E1X * E2Z;
                         // A plane's slope is the horizontal part of its normal over the vertical
                         // part: (3, 4, 10) gives 5 / 10 = 0.5. The absolute value makes the
                         // winding irrelevant.
                         Slope = std::max(Slope, std::hypot(NormalX, NormalY) / std::abs(NormalZ));
                     });
}
