/*
 * Checks how the map registry turns a query into a registered path. A table runs each query
 * through ResolveMapPath and DoesMapExist, which have to agree, and the end of the test covers the
 * load-failure flag and removal. The registry is static, so the test unregisters what it
 * registered.
 */
#include "Engine/Framework/MapRegistry.h"

#include <gtest/gtest.h>

TEST(MapRegistry, NamesResolveByPathObjectPathOrShortNameIgnoringCase)
{
    FMapRegistry::RegisterMap("/Game/Maps/ObstacleCourse", FMapDefinition{});
    // Registered in object path form, yet the cases expect the plain "/Game/Maps/MainScreen" back:
    // the part after the dot is cut off on registration.
    FMapRegistry::RegisterMap("/Game/Maps/MainScreen.MainScreen", FMapDefinition{});
    struct FCase
    {
        const char* Name;
        const char* Query;
        std::optional<std::string> Expected;
    };
    const FCase Cases[] = {
        {"long name", "/Game/Maps/ObstacleCourse", "/Game/Maps/ObstacleCourse"},
        {"object path", "/Game/Maps/ObstacleCourse.ObstacleCourse", "/Game/Maps/ObstacleCourse"},
        {"other case", "/game/maps/obstaclecourse", "/Game/Maps/ObstacleCourse"},
        {"registered with an object path", "/Game/Maps/MainScreen", "/Game/Maps/MainScreen"},
        {"short name", "mainscreen", "/Game/Maps/MainScreen"},
        {"prefix only", "/Game/Maps/Obstacle", std::nullopt},
        {"other folder", "/Game/Other/ObstacleCourse", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FMapRegistry::ResolveMapPath(Case.Query), Case.Expected) << Case.Name;
        EXPECT_EQ(FMapRegistry::DoesMapExist(Case.Query), Case.Expected.has_value()) << Case.Name;
    }

    // The load-failure seam keeps the map existing.
    FMapRegistry::SetLoadFailure("ObstacleCourse", true);
    EXPECT_TRUE(FMapRegistry::DoesMapExist("/Game/Maps/ObstacleCourse"));
    EXPECT_TRUE(FMapRegistry::WillLoadFail("/Game/Maps/ObstacleCourse"));
    FMapRegistry::SetLoadFailure("ObstacleCourse", false);
    EXPECT_FALSE(FMapRegistry::WillLoadFail("/Game/Maps/ObstacleCourse"));

    // Removal accepts the same spellings as lookup, here an object path for a map registered by
    // its long name.
    FMapRegistry::UnregisterMap("/Game/Maps/ObstacleCourse.ObstacleCourse");
    FMapRegistry::UnregisterMap("/Game/Maps/MainScreen");
    EXPECT_FALSE(FMapRegistry::DoesMapExist("ObstacleCourse"));
    EXPECT_FALSE(FMapRegistry::DoesMapExist("MainScreen"));
}
