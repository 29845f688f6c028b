/*
 * Holds the track catalog to literal ids, map paths and a few texts, then checks both lookups
 * against it. GetTrackCatalog hands out a reference, and a lookup is expected to return the
 * address of the entry inside that vector, or null when nothing matches.
 */
#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/Course/KorvathCourseLayout.h"

#include <gtest/gtest.h>

#include <array>

TEST(KorvathTrackCatalog, EntriesAreInSelectorOrderAndNameTheirCourseLayouts)
{
    const std::vector<FKorvathTrackDefinition>& Catalog = GetTrackCatalog();
    // Stops the test here on a wrong size, since the loop below indexes Ids and Maps up to
    // Catalog.size() and a fourth entry would read past both arrays.
    ASSERT_EQ(Catalog.size(), 3u);
    const std::array<const char*, 3> Ids = {"exhibition", "obstacle-course", "basic-test"};
    const std::array<const char*, 3> Maps = {"/Game/Maps/VehicleExhibition", "/Game/Maps/ObstacleCourse",
                                             "/Game/Maps/BasicTestTrack"};
    for (std::size_t I = 0; I < Catalog.size(); ++I)
    {
        EXPECT_EQ(Catalog[I].Id, Ids[I]);
        EXPECT_EQ(Catalog[I].MapPath, Maps[I]);
        EXPECT_NE(FindCourseLayout(Catalog[I].Id), nullptr) << Catalog[I].Id;
        EXPECT_FALSE(Catalog[I].DisplayName.empty());
        EXPECT_FALSE(Catalog[I].Description.empty());
    }
    EXPECT_EQ(Catalog[0].DisplayName, "Circuito de exhibición");
    EXPECT_EQ(Catalog[2].Description,
              "Calzada ancha de tierra y asfalto con curvas peraltadas para probar velocidad y frenado.");
}

TEST(KorvathTrackCatalog, LookupsByIdAndByMapNameIgnoreCase)
{
    struct FCase
    {
        const char* Name;
        const FKorvathTrackDefinition* (*Find)(std::string_view);
        const char* Query;
        int ExpectedIndex; // -1: none
    };
    // For maps, a prefix is accepted when it ends in a slash or an underscore:
    // "UEDPIE_0_VehicleExhibition" gives 0, while "XVehicleExhibition" and the longer
    // "VehicleExhibition2" give none.
    const FCase Cases[] = {
        {"id exact", FindTrackById, "obstacle-course", 1},
        {"id other case", FindTrackById, "Basic-Test", 2},
        {"id unknown", FindTrackById, "missing", -1},
        {"id empty", FindTrackById, "", -1},
        {"map short name", FindTrackByMap, "VehicleExhibition", 0},
        {"map long name", FindTrackByMap, "/Game/Maps/VehicleExhibition", 0},
        {"map editor prefix", FindTrackByMap, "UEDPIE_0_VehicleExhibition", 0},
        {"map other case", FindTrackByMap, "/game/maps/basictesttrack", 2},
        {"map bare underscore", FindTrackByMap, "_ObstacleCourse", 1},
        {"map start screen", FindTrackByMap, "MainScreen", -1},
        {"map letters without underscore", FindTrackByMap, "XVehicleExhibition", -1},
        {"map longer name", FindTrackByMap, "VehicleExhibition2", -1},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathTrackDefinition* Found = Case.Find(Case.Query);
        // The sign is tested before the cast because -1 as std::size_t would be a huge index.
        // Comparing addresses also rejects a lookup that returns an equal copy.
        const FKorvathTrackDefinition* Expected =
            Case.ExpectedIndex < 0 ? nullptr : &GetTrackCatalog()[static_cast<std::size_t>(Case.ExpectedIndex)];
        EXPECT_EQ(Found, Expected) << Case.Name;
    }
}
