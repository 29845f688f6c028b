/*
 * Checks the stones of the rock field, which fill part of a section's second half in rows of
 * three. The tests cover the field's limits, the shape and spacing of the whole stone list, the
 * lookup of a single stone by position, and the repeatability of the list. Positions are a station
 * along the section and a lateral offset, and the section length passed in decides where the field
 * starts and how many rows it has. The last test also relies on each thread holding its own list.
 */
#include "Drovane/Course/KorvathRockFieldStone.h"

#include "Drovane/Course/KorvathFeatureHeight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace
{
constexpr double FieldLength = 70.62; // the obstacle course's rock-field section

bool SameStones(const std::vector<FKorvathRockFieldStone>& A, const std::vector<FKorvathRockFieldStone>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        // The memcmp calls compare whole arrays bit for bit, including entries past VertexCount.
        // The builder must therefore give unused vertices the same bytes each time, and even 0.0
        // against -0.0 counts as a difference.
        if (A[I].bValid != B[I].bValid || A[I].VertexCount != B[I].VertexCount || A[I].TopZ != B[I].TopZ ||
            std::memcmp(A[I].BaseVertices.data(), B[I].BaseVertices.data(), sizeof(A[I].BaseVertices)) != 0 ||
            std::memcmp(A[I].TopVertices.data(), B[I].TopVertices.data(), sizeof(A[I].TopVertices)) != 0)
        {
            return false;
        }
    }
    return true;
}

// Shortest distance from point P to the segment AB (plan, section coordinates).
double PointSegmentDistance(const FKorvathStoneVertex& P, const FKorvathStoneVertex& A, const FKorvathStoneVertex& B)
{
    const double DX = B.Station - A.Station;
    const double DY = B.Lateral - A.Lateral;
    // T is the foot of the perpendicular as a fraction of AB, clamped so that a point beyond an
    // end measures to that end. A and B must differ, or the division is 0/0.
    const double T =
        std::clamp(((P.Station - A.Station) * DX + (P.Lateral - A.Lateral) * DY) / (DX * DX + DY * DY), 0.0, 1.0);
    return std::hypot(P.Station - (A.Station + T * DX), P.Lateral - (A.Lateral + T * DY));
}
} // namespace

TEST(RockFieldStone, ZoneBounds)
{
    struct FCase
    {
        double S;
        double L;
        bool bExpected;
    };
    // The field starts at L / 2 inclusive and its end is exclusive. For L = 9 that is 4.5 up to
    // 8.82, and for L = 70.62 it is 35.31 up to 67.63, where the cases step 1e-9 to either side to
    // stay clear of rounding.
    const FCase Cases[] = {
        {4.5, 9.0, true},     {4.49, 9.0, false},          {4.5 + 4.32 - 1e-9, 9.0, true}, {4.5 + 4.32, 9.0, false},
        {35.31, 70.62, true}, {67.63 - 1e-9, 70.62, true}, {67.63 + 1e-9, 70.62, false},   {35.3, 70.62, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(IsInRockField(Case.S, Case.L), Case.bExpected) << "s " << Case.S << " L " << Case.L;
    }
}

TEST(RockFieldStone, StonesTileTheFieldWithGaps)
{
    const std::vector<FKorvathRockFieldStone>& Stones = GetRockFieldStones(FieldLength);
    ASSERT_EQ(Stones.size(), 33u); // 11 rows of three seeds
    const double Start = FieldLength / 2.0;
    // With 11 rows of 2.8 this is 35.31 + 1.52 + 30.8 = 67.63, the same end that ZoneBounds
    // expects for this length.
    const double End = Start + 1.52 + 2.8 * 11;
    double MinX = 1e9, MaxX = -1e9, MinY = 1e9, MaxY = -1e9;
    for (std::size_t I = 0; I < Stones.size(); ++I)
    {
        const FKorvathRockFieldStone& Stone = Stones[I];
        ASSERT_TRUE(Stone.bValid) << "stone " << I;
        // The list runs row by row, so stone 7 is row 2, column 1.
        EXPECT_EQ(Stone.Row, static_cast<int>(I / 3));
        EXPECT_EQ(Stone.Column, static_cast<int>(I % 3));
        EXPECT_GE(Stone.TopZ, 0.12);
        EXPECT_LE(Stone.TopZ, 0.32 + 1e-12);
        // Height is measured from 0.12 and not from zero, so the allowed tops of 0.12 to 0.32 give
        // heights of 0 to 0.20.
        EXPECT_DOUBLE_EQ(Stone.Height, Stone.TopZ - 0.12);
        double Slope = 0.0;
        GetStoneMaxSlope(Stone, Slope);
        EXPECT_LE(Slope, 0.5 + 1e-9) << "stone " << I;
        MinX = std::min(MinX, Stone.MinX);
        MaxX = std::max(MaxX, Stone.MaxX);
        MinY = std::min(MinY, Stone.MinY);
        MaxY = std::max(MaxY, Stone.MaxY);
    }
    // The stones reach the field's border...
    EXPECT_NEAR(MinX, Start, 1e-9);
    EXPECT_NEAR(MaxX, End, 1e-9);
    EXPECT_NEAR(MinY, -2.2, 1e-9);
    EXPECT_NEAR(MaxY, 2.2, 1e-9);
    // ...and no two stones come closer than the 0.044 m gap.
    double Closest = 1e9;
    // Two separate polygons are closest at a vertex of at least one of them. Measuring vertices of
    // A against edges of B is therefore enough only because the loops visit each pair in both
    // orders.
    for (std::size_t I = 0; I < Stones.size(); ++I)
    {
        for (std::size_t J = 0; J < Stones.size(); ++J)
        {
            if (I == J)
            {
                continue;
            }
            const FKorvathRockFieldStone& A = Stones[I];
            const FKorvathRockFieldStone& B = Stones[J];
            for (int V = 0; V < A.VertexCount; ++V)
            {
                for (int E = 0; E < B.VertexCount; ++E)
                {
                    Closest = std::min(Closest, PointSegmentDistance(A.BaseVertices[V], B.BaseVertices[E],
                                                                     B.BaseVertices[(E + 1) % B.VertexCount]));
                }
            }
        }
    }
    // A two-sided check: no pair is closer than the gap, and at least one pair is exactly that far
    // apart.
    EXPECT_NEAR(Closest, 0.044, 1e-6);
}

TEST(RockFieldStone, LookupFindsStonesAndGapsAreFlat)
{
    const FKorvathCourseLayout& Layout = GetObstacleCourseLayout();
    // A copy, so the stones walked here do not depend on what the lookups below do to the thread's
    // own list.
    const std::vector<FKorvathRockFieldStone> Stones = GetRockFieldStones(FieldLength);
    for (const FKorvathRockFieldStone& Stone : Stones)
    {
        const FKorvathRockFieldStone Found = GetRockFieldStone(Stone.CentroidX, Stone.CentroidY, FieldLength);
        EXPECT_EQ(Found.Row, Stone.Row);
        EXPECT_EQ(Found.Column, Stone.Column);
        EXPECT_NEAR(GetFeatureHeight(Layout, 12, Stone.CentroidX, Stone.CentroidY, FieldLength), Stone.Height, 1e-12);
    }
    // Midway across the gap of an inner edge of the first stone.
    const FKorvathRockFieldStone& First = Stones[0];
    for (int E = 0; E < First.VertexCount; ++E)
    {
        const FKorvathStoneVertex& A = First.BaseVertices[E];
        const FKorvathStoneVertex& B = First.BaseVertices[(E + 1) % First.VertexCount];
        const double Along = std::hypot(B.Station - A.Station, B.Lateral - A.Lateral);
        // (dy, -dx) is the edge turned clockwise: an edge from (0, 0) to (1, 0) gives (0, -1).
        // That points out of the stone only if its vertices run counterclockwise; otherwise the
        // probe would land inside the stone and the check for no stone would fail.
        const double OutX = (B.Lateral - A.Lateral) / Along;
        const double OutY = -(B.Station - A.Station) / Along;
        // 0.022 is half of the 0.044 gap, so the probe sits midway between this stone and its
        // neighbour.
        const double S = (A.Station + B.Station) / 2.0 + 0.022 * OutX;
        const double Y = (A.Lateral + B.Lateral) / 2.0 + 0.022 * OutY;
        if (!IsInRockField(S, FieldLength) || std::abs(Y) >= 2.2)
        {
            continue; // a border edge
        }
        EXPECT_FALSE(GetRockFieldStone(S, Y, FieldLength).bValid) << "edge " << E;
        EXPECT_EQ(GetFeatureHeight(Layout, 12, S, Y, FieldLength), 0.0) << "edge " << E;
    }
    const FKorvathRockFieldStone Outside = GetRockFieldStone(FieldLength / 2.0 - 0.1, 0.0, FieldLength);
    EXPECT_FALSE(Outside.bValid);
    EXPECT_EQ(Outside.Row, -1);
    EXPECT_EQ(Outside.Column, -1);
}

TEST(RockFieldStone, SameStonesRunToRunAndThreadToThread)
{
    // Built afresh by the builder, so it serves as the yardstick for the lists that
    // GetRockFieldStones hands out on both threads.
    const std::vector<FKorvathRockFieldStone> Reference = BuildRockFieldStones(FieldLength);
    EXPECT_TRUE(SameStones(GetRockFieldStones(FieldLength), Reference));

    // Each thread keeps its own list while alternating lengths.
    bool bOtherSame = false;
    bool bOtherRebuilt = false;
    std::thread Other(
        [&]
        {
            // Copied because the following calls ask for another length on the same thread. Six
            // stones are two rows of three.
            const std::vector<FKorvathRockFieldStone> Short = GetRockFieldStones(20.0);
            bOtherRebuilt = Short.size() == 6;
            bOtherSame =
                SameStones(GetRockFieldStones(FieldLength), Reference) && SameStones(GetRockFieldStones(20.0), Short);
        });
    const std::vector<FKorvathRockFieldStone>& Mine = GetRockFieldStones(FieldLength);
    // The join must come before the flags are read, since the other thread writes them. Mine was
    // fetched while that thread could be switching lengths, and must still hold the long field's
    // stones afterwards.
    Other.join();
    EXPECT_TRUE(bOtherSame);
    EXPECT_TRUE(bOtherRebuilt);
    EXPECT_TRUE(SameStones(Mine, Reference));
}
