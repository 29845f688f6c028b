/*
 * Checks PreparedSetMatches, which decides whether a stored prepared set can answer a query for a
 * given wheel shape. Query and stored key start as copies of one base key, so a case's stamps,
 * triangles and single change are all that separates them. Equal nonzero stamps replace the
 * comparison of triangle contents, but cells, base height, triangle count and slab bounds still
 * count.
 */
#include "Drovane/Dynamics/KorvathPreparedSetKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(KorvathPreparedSetKey, OnlyEqualNonzeroStampsStandInForComparingTheTriangles)
{
    std::vector<FKorvathContactTriangle> Stored(2);
    Stored[0].V1 = {1.0, 0.0, 0.0};
    Stored[1].V2 = {0.0, 1.0, 0.0};
    std::vector<FKorvathContactTriangle> Moved = Stored;
    // This one height is the whole difference between the two arrays, so a match on Moved can come
    // only from the stamps.
    Moved[1].V0.Z = 0.01;
    const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, 0.435, 0.265);
    FKorvathPreparedSetKey Base;
    Base.CellSize = 0.04;
    Base.CellMaxX = 3;
    Base.CellMaxY = 2;
    Base.Triangles = Stored;
    struct FCase
    {
        const char* Name;
        std::uint64_t QueryStamp;
        std::uint64_t StoredStamp;
        bool bSameTriangles;
        void (*Change)(FKorvathPreparedSetKey& Query);
        bool bMatch;
    };
    const auto Keep = [](FKorvathPreparedSetKey&) {};
    const FCase Cases[] = {
        {"equal stamps are taken at their word", 7, 7, false, Keep, true},
        {"no stamps compare", 0, 0, false, Keep, false},
        {"no query stamp compares", 0, 7, false, Keep, false},
        {"no stored stamp compares", 7, 0, false, Keep, false},
        {"other stamps compare: other triangles", 8, 7, false, Keep, false},
        {"other stamps compare: same triangles", 8, 7, true, Keep, true},
        {"equal stamps, other base height", 7, 7, true, [](FKorvathPreparedSetKey& Q) { Q.BaseHeight = 0.1; }, false},
        {"equal stamps, other cells", 7, 7, true, [](FKorvathPreparedSetKey& Q) { Q.CellMinX = 1; }, false},
        {"equal stamps, fewer triangles", 7, 7, true,
         [](FKorvathPreparedSetKey& Q) { Q.Triangles = Q.Triangles.first(1); }, false},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathPreparedSetKey Query = Base;
        Query.Triangles = Case.bSameTriangles ? Stored : Moved;
        Query.TrianglesStamp = Case.QueryStamp;
        // Runs after the triangles are set, so the last case can shorten the query's view to one
        // triangle while both stamps stay 7.
        Case.Change(Query);
        FKorvathPreparedSetKey Set = Base;
        Set.TrianglesStamp = Case.StoredStamp;
        EXPECT_EQ(PreparedSetMatches(Query, Shape, Set), Case.bMatch) << Case.Name;
    }

    // The slab still bounds a set whose triangles the stamp vouches for.
    FKorvathPreparedSetKey Query = Base;
    Query.TrianglesStamp = 7;
    FKorvathPreparedSetKey Slab = Base;
    Slab.TrianglesStamp = 7;
    Slab.UseSlab = true;
    Slab.SlabAxis = {0.0, 1.0, 0.0};
    Slab.SlabForward = {1.0, 0.0, 0.0};
    Slab.SlabAxisMin = -0.2;
    Slab.SlabAxisMax = 0.2;
    Slab.SlabForwardMin = -0.5;
    // The tyre is centred at X = 0 with radius 0.435, so it stays above -0.5 but passes this bound
    // by 0.035.
    Slab.SlabForwardMax = 0.4;
    EXPECT_FALSE(PreparedSetMatches(Query, Shape, Slab)) << "the tyre reaches out of the slab";
}
