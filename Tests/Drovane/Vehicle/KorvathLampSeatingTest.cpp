// A lamp's seat measured on small fixtures: a body panel facing forward, a housing sunk into it, a lens seated in the
// housing and a halo 0.04 cm over the lens.
#include "Drovane/Vehicle/KorvathLampSeating.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A square grid of Cells x Cells quads in the plane x = X over y and z in [Low, High] (cm), facing +x (Facing 1) or
// -x (Facing -1) in the engine's outward winding.
void AppendPlate(std::vector<FVector>& Positions, std::vector<FVector>& Normals, std::vector<std::int32_t>& Triangles,
                 double X, double Low, double High, int Cells, double Facing)
{
    // Indices start after the vertices already present, so several plates can share the same
    // arrays.
    const std::int32_t First = static_cast<std::int32_t>(Positions.size());
    // A side of Cells quads needs Cells + 1 vertices, hence the inclusive ends: 10 cells give 11 x
    // 11 = 121 vertices.
    for (int Row = 0; Row <= Cells; ++Row)
    {
        for (int Column = 0; Column <= Cells; ++Column)
        {
            Positions.emplace_back(X, Low + (High - Low) * Column / Cells, Low + (High - Low) * Row / Cells);
            Normals.emplace_back(Facing, 0.0, 0.0);
        }
    }
    for (int Row = 0; Row < Cells; ++Row)
    {
        for (int Column = 0; Column < Cells; ++Column)
        {
            // A and B are neighbours along y, and D and C are the same pair one row further along
            // z. For the first quad of a plate with one cell, A = 0, B = 1, C = 3 and D = 2.
            const std::int32_t A = First + Row * (Cells + 1) + Column;
            const std::int32_t B = A + 1;
            const std::int32_t C = A + Cells + 2;
            const std::int32_t D = A + Cells + 1;
            // With y towards B and z towards D, (C - A) x (B - A) of (A, C, B) points along +x.
            if (Facing > 0.0)
            {
                Triangles.insert(Triangles.end(), {A, C, B, A, D, C});
            }
            else
            {
                // The same two halves, split along A to C, with the vertex order reversed to face
                // the other way.
                Triangles.insert(Triangles.end(), {A, B, C, A, C, D});
            }
        }
    }
}

// One plate for MakePart, its fields in the order in which the tests' braces fill them. Low and
// High bound both y and z, so a plate is square and centred on the x axis when Low = -High.
struct FPlate
{
    double X;
    double Low;
    double High;
    int Cells;
    double Facing;
};

// Puts all the plates into one mesh section, so the back and front of a housing belong to a single
// component. The caller marks the part as garbage when finished with it.
UProceduralMeshComponent* MakePart(const char* Name, std::initializer_list<FPlate> Plates)
{
    auto* Part = NewObject<UProceduralMeshComponent>(nullptr, Name);
    std::vector<FVector> Positions;
    std::vector<FVector> Normals;
    std::vector<std::int32_t> Triangles;
    for (const FPlate& Plate : Plates)
    {
        AppendPlate(Positions, Normals, Triangles, Plate.X, Plate.Low, Plate.High, Plate.Cells, Plate.Facing);
    }
    Part->CreateMeshSection_LinearColor(0, Positions, Triangles, Normals, {}, {}, {}, false);
    return Part;
}

double Number(const FJsonObject& Entry, const char* Key)
{
    // A start value that no test here expects. Zero would not do, as it is a valid result for an
    // entry with a missing part.
    double Value = -12345.0;
    EXPECT_TRUE(Entry.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

bool Passed(const FJsonObject& Entry)
{
    // A missing field is reported by the expectation below, since false alone would look like an
    // ordinary failed entry.
    bool bPassed = false;
    EXPECT_TRUE(Entry.TryGetBoolField("passed", bPassed));
    return bPassed;
}
} // namespace

TEST(KorvathLampSeating, SurfaceAlongXIsTheOneFurthestTowardsTheEnd)
{
    // Each plate is one quad, thus two triangles. The plate at x = 30 lies furthest forward but
    // faces back, so it must not win the forward search, which has to give 20.
    UProceduralMeshComponent* Layers =
        MakePart("Layers", {{10.0, -5.0, 5.0, 1, 1.0}, {20.0, -5.0, 5.0, 1, 1.0}, {30.0, -5.0, 5.0, 1, -1.0}});
    const std::vector<FKorvathFacingTriangle> Forward = CollectFacingTriangles(Layers, 1.0);
    const std::vector<FKorvathFacingTriangle> Backward = CollectFacingTriangles(Layers, -1.0);
    EXPECT_EQ(Forward.size(), 4u) << "the two forward plates";
    EXPECT_EQ(Backward.size(), 2u) << "the one backward plate";
    EXPECT_TRUE(CollectFacingTriangles(nullptr, 1.0).empty());

    double X = 0.0;
    // The sign selects the end: 1 takes the largest x among the covering triangles, -1 the
    // smallest.
    EXPECT_TRUE(FindSurfaceAlongX(Forward, FVector(0.0, 1.0, -2.0), 1.0, X));
    EXPECT_DOUBLE_EQ(X, 20.0);
    EXPECT_TRUE(FindSurfaceAlongX(Forward, FVector(0.0, 5.0, 5.0), -1.0, X)) << "a corner counts as covered";
    EXPECT_DOUBLE_EQ(X, 10.0);
    EXPECT_FALSE(FindSurfaceAlongX(Forward, FVector(0.0, 6.0, 0.0), 1.0, X));
    // A miss overwrites the result with the search's start value, so X means something only when
    // the call returns true.
    EXPECT_EQ(X, -1e9);
    Layers->MarkAsGarbage();
}

TEST(KorvathLampSeating, EntryPassesOnlyALampSeatedWithinItsLimits)
{
    struct FCase
    {
        const char* Name;
        double HousingBack; // cm; the body panel faces forward at x = 100
        double LensBack;    // cm; the housing's front face is at x = 101
        double LensLow;     // cm, the lens's extent in y and z
        double LensHigh;
        bool bPassed;
    };
    // Each failing case changes one measure of the seated one. A housing back 0.2 cm behind the
    // body surface passes, but 0.5 cm behind or 0.1 cm in front fails. For the lens, 0.1 cm behind
    // the housing's front passes, but 0.3 cm behind or 0.05 cm in front fails.
    const FCase Cases[] = {
        {"seated", 99.8, 100.9, -4.0, 4.0, true},
        {"housing standing proud of the body", 100.1, 100.9, -4.0, 4.0, false},
        {"housing sunk too deep", 99.5, 100.9, -4.0, 4.0, false},
        {"lens sunk too deep", 99.8, 100.7, -4.0, 4.0, false},
        {"lens standing proud of the housing", 99.8, 101.05, -4.0, 4.0, false},
        {"lens wider than its housing", 99.8, 100.9, -7.0, 7.0, false},
    };
    // The body is the same for all cases, so its forward triangles are collected once.
    UProceduralMeshComponent* Body = MakePart("Body", {{100.0, -10.0, 10.0, 4, 1.0}});
    const std::vector<FKorvathFacingTriangle> BodyTriangles = CollectFacingTriangles(Body, 1.0);
    for (const FCase& Case : Cases)
    {
        UProceduralMeshComponent* Housing =
            MakePart("Housing", {{Case.HousingBack, -6.0, 6.0, 10, -1.0}, {101.0, -6.0, 6.0, 10, 1.0}});
        UProceduralMeshComponent* Lens = MakePart("Lens", {{Case.LensBack, Case.LensLow, Case.LensHigh, 10, -1.0},
                                                           {101.5, Case.LensLow, Case.LensHigh, 10, 1.0}});
        UProceduralMeshComponent* Halo = MakePart("Halo", {{101.54, Case.LensLow, Case.LensHigh, 10, 1.0}});
        const FJsonObject Entry = BuildLampSeatingEntry(Lens, Housing, Halo, BodyTriangles, 1.0);
        EXPECT_EQ(Passed(Entry), Case.bPassed) << Case.Name;
        // The lens front and the halo both have 11 x 11 vertices, and all 121 positions are
        // measured, whatever the size of the lens.
        EXPECT_EQ(Number(Entry, "haloSamples"), 121.0) << Case.Name;
        EXPECT_NEAR(Number(Entry, "maximumHaloSeparationCm"), 0.04, 1e-9) << Case.Name;
        EXPECT_EQ(Number(Entry, "bodySeatSamples"), 31.0) << Case.Name;
        // Gaps are signed: negative means sunk in, positive means standing proud. The seated case
        // gives 99.8 - 100 = -0.2. The plates are flat and parallel, so the maximum equals the gap
        // at any point.
        EXPECT_NEAR(Number(Entry, "maximumHousingBackGapCm"), Case.HousingBack - 100.0, 1e-9) << Case.Name;
        // The lens that reaches to 7 cm overhangs the housing's 6 cm, so part of its back has no
        // housing surface to be measured against. Its seat numbers are left out, and only its
        // failed verdict is checked.
        if (Case.LensHigh < 6.0)
        {
            EXPECT_EQ(Number(Entry, "lensSeatSamples"), 31.0) << Case.Name;
            EXPECT_NEAR(Number(Entry, "maximumLensBackGapCm"), Case.LensBack - 101.0, 1e-9) << Case.Name;
        }
        // Released before the next case creates parts with the same names.
        for (UProceduralMeshComponent* Part : {Housing, Lens, Halo})
        {
            Part->MarkAsGarbage();
        }
    }
    Body->MarkAsGarbage();
}

TEST(KorvathLampSeating, EntryWithAPartMissingFailsWithEveryNumberZero)
{
    UProceduralMeshComponent* Lens = MakePart("ThinHeadlampL", {{101.5, -4.0, 4.0, 10, 1.0}});
    UProceduralMeshComponent* Housing = MakePart("HeadHousingL", {{101.0, -6.0, 6.0, 10, 1.0}});
    struct FCase
    {
        const char* Name;
        const UPrimitiveComponent* Lens;
        const UPrimitiveComponent* Housing;
        const char* LensName;
    };
    // Neither case has a halo or any body triangles, and the second also lacks the lens, whose
    // name is then reported as None.
    const FCase Cases[] = {
        {"no halo", Lens, Housing, "ThinHeadlampL"},
        {"no lens", nullptr, Housing, "None"},
    };
    for (const FCase& Case : Cases)
    {
        const FJsonObject Entry = BuildLampSeatingEntry(Case.Lens, Case.Housing, nullptr, {}, 1.0);
        std::string LensName;
        EXPECT_TRUE(Entry.TryGetStringField("lens", LensName)) << Case.Name;
        EXPECT_EQ(LensName, Case.LensName) << Case.Name;
        EXPECT_FALSE(Passed(Entry)) << Case.Name;
        // The parts that are present could still give nonzero measurements, so this shows that the
        // entry reports none of them, nor a search's start value such as -1e9.
        for (const char* Key : {"haloSamples", "maximumHaloSeparationCm", "minimumHaloSeparationCm", "bodySeatSamples",
                                "maximumHousingBackGapCm", "lensSeatSamples", "maximumLensBackGapCm"})
        {
            EXPECT_EQ(Number(Entry, Key), 0.0) << Case.Name << " " << Key;
        }
    }
    Lens->MarkAsGarbage();
    Housing->MarkAsGarbage();
}
