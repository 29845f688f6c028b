// The material of each body-table role and the roles that must be drawn from both sides.
#include "Drovane/Vehicle/KorvathBodyMaterials.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"

#include <gtest/gtest.h>

#include <string>

TEST(KorvathBodyMaterials, RolesPickTheirMaterialWithoutRegardToCase)
{
    struct FCase
    {
        const char* Role;
        const char* Path;
        bool bTwoSided;
    };
    // The last two rows fix the fallback: an empty or unknown role gets the amber material, drawn
    // from one side. "Painted" shows that the whole role is compared, as a match on its beginning
    // would have picked the paint. The left and right head lamps share one material.
    const FCase Cases[] = {
        {"Paint", "/Game/Materials/M_VModernPaint.M_VModernPaint", true},
        {"TRIM", "/Game/Materials/M_VModernTrim.M_VModernTrim", true},
        {"black", "/Game/Materials/M_VModernBlack.M_VModernBlack", true},
        {"Steel", "/Game/Materials/M_VSteel.M_VSteel", false},
        {"Satin", "/Game/Materials/M_VSatin.M_VSatin", false},
        {"Mirror", "/Game/Materials/M_VModernMirror.M_VModernMirror", false},
        {"Glass", "/Game/Materials/M_Glass.M_Glass", true},
        {"Leather", "/Game/Materials/M_VModernInterior.M_VModernInterior", true},
        {"HeadL", "/Game/Materials/M_VHeadLamp.M_VHeadLamp", false},
        {"headr", "/Game/Materials/M_VHeadLamp.M_VHeadLamp", false},
        {"TailR", "/Game/Materials/M_TailLamp.M_TailLamp", false},
        {"Amber", "/Game/Materials/M_VGrilleAmber.M_VGrilleAmber", false},
        {"", "/Game/Materials/M_VGrilleAmber.M_VGrilleAmber", false},
        {"Painted", "/Game/Materials/M_VGrilleAmber.M_VGrilleAmber", false},
    };
    for (const FCase& Case : Cases)
    {
        // The std::string makes the comparison go by characters. Two plain char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(GetBodyMaterialPath(Case.Role)), Case.Path) << Case.Role;
        EXPECT_EQ(IsTwoSidedBodyRole(Case.Role), Case.bTwoSided) << Case.Role;
    }
}

// The standard body's share of each material: a missing black material leaves 54 parts without one, and 72 parts
// need two-sided materials.
TEST(KorvathBodyMaterials, StandardBodyCountsPerMaterial)
{
    // Counted from the real table, so these totals change with it. Black is also a two-sided role,
    // which means that adding one black part raises both numbers and both expectations need
    // updating.
    int Black = 0;
    int TwoSided = 0;
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        Black +=
            std::string(GetBodyMaterialPath(Entry.Role)) == "/Game/Materials/M_VModernBlack.M_VModernBlack" ? 1 : 0;
        TwoSided += IsTwoSidedBodyRole(Entry.Role) ? 1 : 0;
    }
    EXPECT_EQ(Black, 54);
    EXPECT_EQ(TwoSided, 72);
}
