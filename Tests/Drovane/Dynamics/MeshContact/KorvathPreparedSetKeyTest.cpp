/*
 * Checks the rule that decides whether a stored prepared set may answer a new query,
 * PreparedSetMatches(query, wheel shape, stored). Both tests copy one base key, change the copy
 * and match it against a stored key. The first covers comparison by value, NaN and the slab; the
 * second covers the stamps that can replace the comparison of triangles. A key only views its
 * triangle array, so the array has to outlive the key.
 */
#include "Drovane/Dynamics/MeshContact/KorvathPreparedSetKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Two triangles stored over a 4 x 3 cell grid, and a tyre standing on them.
struct FStoredSet
{
    // Base views this array, so a copied FStoredSet would still point at the triangles of the one
    // it was copied from.
    std::vector<FKorvathContactTriangle> Stored;
    // The tyre reaches its radius of 0.435 m either way along x and half its width, 0.1325 m,
    // either way along y; the slab limits are to be read against these two.
    FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, 0.435, 0.265);
    FKorvathPreparedSetKey Base;

    FStoredSet() : Stored(2)
    {
        Stored[0].V1 = {1.0, 0.0, 0.0};
        Stored[1].V2 = {0.0, 1.0, 0.0};
        Base.CellSize = 0.04;
        Base.CellMaxX = 3;
        Base.CellMaxY = 2;
        Base.Triangles = Stored;
    }
};

// Base stored with a slab that holds the tyre across its axis and up to 0.5 m along its heading.
FKorvathPreparedSetKey MakeSlabSet(const FKorvathPreparedSetKey& Base)
{
    // The limits leave 0.2 - 0.1325 = 0.0675 m spare beside the tyre and 0.5 - 0.435 = 0.065 m
    // along the heading, so a SlabForwardMax of 0.4 falls 0.035 m short.
    FKorvathPreparedSetKey Slab = Base;
    Slab.UseSlab = true;
    Slab.SlabAxis = {0.0, 1.0, 0.0};
    Slab.SlabForward = {1.0, 0.0, 0.0};
    Slab.SlabAxisMin = -0.2;
    Slab.SlabAxisMax = 0.2;
    Slab.SlabForwardMin = -0.5;
    Slab.SlabForwardMax = 0.5;
    return Slab;
}
} // namespace

TEST(KorvathPreparedSetKey, ComparisonNeverMatchesNotANumber)
{
    const FStoredSet Set;
    const std::vector<FKorvathContactTriangle>& Stored = Set.Stored;
    const FKorvathWheelShape& Shape = Set.Shape;
    const FKorvathPreparedSetKey& Base = Set.Base;
    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathPreparedSetKey& Query, std::vector<FKorvathContactTriangle>& Triangles);
        bool bMatch;
    };
    // Only two cases keep the match: no change, and -0.0, which equals the stored 0.0 in value
    // though not in bits, so a purely bytewise comparison would fail it. A shift of 1e-12 must
    // already count as different.
    const FCase Cases[] = {
        {"identical", [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>&) {}, true},
        {"other cell size", [](FKorvathPreparedSetKey& Q, std::vector<FKorvathContactTriangle>&) { Q.CellSize = 0.05; },
         false},
        {"other bounds", [](FKorvathPreparedSetKey& Q, std::vector<FKorvathContactTriangle>&) { Q.CellMaxY = 3; },
         false},
        {"moved vertex", [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[1].V0.Z = 1e-9; },
         false},
        {"vertex not a number",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[0].V0.X = NaN; }, false},
        {"base height not a number",
         [](FKorvathPreparedSetKey& Q, std::vector<FKorvathContactTriangle>&) { Q.BaseHeight = NaN; }, false},
        {"other row", [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[1].TriangleIndex = 4; },
         false},
        {"other thickness",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[0].Thickness = 1.0; }, false},
        {"thickness not a number",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[1].Thickness = NaN; }, false},
        {"negative zero", [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[1].V2.X = -0.0; },
         true},
        {"moved second vertex",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[0].V1.Z = 1e-12; }, false},
        {"moved third vertex",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[1].V2.Y = 1.5; }, false},
        {"other bottom plane",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[0].BottomPlane[3] = -0.5; }, false},
        {"bottom plane switched on",
         [](FKorvathPreparedSetKey&, std::vector<FKorvathContactTriangle>& T) { T[0].bHasBottomPlane = true; }, false},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathContactTriangle> Triangles = Stored;
        FKorvathPreparedSetKey Query = Base;
        Case.Change(Query, Triangles);
        // Base's view still points at the unchanged Stored, so without this line an edited vertex
        // would never reach the comparison.
        Query.Triangles = Triangles;
        EXPECT_EQ(PreparedSetMatches(Query, Shape, Base), Case.bMatch) << Case.Name;
    }
    // Once a set holding a NaN is stored, the same NaN set does not match it either.
    std::vector<FKorvathContactTriangle> Poisoned = Stored;
    Poisoned[0].V2.Y = NaN;
    FKorvathPreparedSetKey PoisonedSet = Base;
    PoisonedSet.Triangles = Poisoned;
    // The same key stands on both sides, so two views of one array must not be accepted without
    // looking at the values.
    EXPECT_FALSE(PreparedSetMatches(PoisonedSet, Shape, PoisonedSet));

    FKorvathPreparedSetKey Slab = MakeSlabSet(Base);
    EXPECT_TRUE(PreparedSetMatches(Base, Shape, Slab));
    Slab.SlabForwardMax = 0.4;
    EXPECT_FALSE(PreparedSetMatches(Base, Shape, Slab)) << "the tyre reaches out of the slab";
}

TEST(KorvathPreparedSetKey, OnlyEqualNonzeroStampsStandInForComparingTheTriangles)
{
    const FStoredSet Set;
    const std::vector<FKorvathContactTriangle>& Stored = Set.Stored;
    const FKorvathWheelShape& Shape = Set.Shape;
    const FKorvathPreparedSetKey& Base = Set.Base;
    std::vector<FKorvathContactTriangle> Moved = Stored;
    // Moved differs from Stored in this one coordinate, so a match against it means that the
    // triangles were not compared.
    Moved[1].V0.Z = 0.01;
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
    // Zero means no stamp, so 0 and 0 still compare the triangles. 7 and 7 skip that even for
    // Moved, while 8 and 7 fall back on it and match if the triangles agree. Base height, cells
    // and triangle count must agree under equal stamps too.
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
        // Runs after the view is set because the fewer-triangles case narrows that view; in the
        // other order the narrowing would be overwritten.
        Case.Change(Query);
        FKorvathPreparedSetKey Held = Base;
        Held.TrianglesStamp = Case.StoredStamp;
        EXPECT_EQ(PreparedSetMatches(Query, Shape, Held), Case.bMatch) << Case.Name;
    }

    // The slab still bounds a set whose triangles the stamp vouches for.
    FKorvathPreparedSetKey Query = Base;
    Query.TrianglesStamp = 7;
    FKorvathPreparedSetKey Slab = MakeSlabSet(Base);
    Slab.TrianglesStamp = 7;
    Slab.SlabForwardMax = 0.4;
    EXPECT_FALSE(PreparedSetMatches(Query, Shape, Slab)) << "the tyre reaches out of the slab";
}
