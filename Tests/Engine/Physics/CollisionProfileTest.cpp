/*
 * Checks two lookups that decide how surfaces interact: named collision profiles with the filter
 * word built from their responses, and the rule that merges one material value from two touching
 * surfaces. Both run as tables of cases.
 */
#include "Engine/Physics/CollisionProfile.h"
#include "Engine/Physics/PhysicalMaterial.h"

#include <gtest/gtest.h>

TEST(CollisionProfile, NamedProfilesCarryTheirResponsesAndFilterWord)
{
    struct FCase
    {
        const char* Name;
        ECollisionEnabled Enabled;
        ECollisionChannel ObjectType;
        ECollisionResponse Visibility;
        ECollisionResponse PhysicsBody;
    };
    using enum ECollisionResponse;
    // The lowercase row shows that names ignore case. The Pawn row has different responses in its
    // two columns, so swapped channels would be noticed.
    const FCase Cases[] = {
        {"BlockAll", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::WorldStatic, Block, Block},
        {"blockall", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::WorldStatic, Block, Block},
        {"NoCollision", ECollisionEnabled::NoCollision, ECollisionChannel::WorldStatic, Ignore, Ignore},
        {"PhysicsActor", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::PhysicsBody, Block, Block},
        {"OverlapAllDynamic", ECollisionEnabled::QueryOnly, ECollisionChannel::WorldDynamic, Overlap, Overlap},
        {"Pawn", ECollisionEnabled::QueryAndPhysics, ECollisionChannel::Pawn, Ignore, Block},
    };
    for (const FCase& Case : Cases)
    {
        const std::optional<FCollisionProfile> Profile = FindCollisionProfile(Case.Name);
        // Stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(Profile.has_value()) << Case.Name;
        EXPECT_EQ(Profile->CollisionEnabled, Case.Enabled) << Case.Name;
        EXPECT_EQ(Profile->ObjectType, Case.ObjectType) << Case.Name;
        EXPECT_EQ(Profile->Responses.GetResponse(ECollisionChannel::Visibility), Case.Visibility) << Case.Name;
        EXPECT_EQ(Profile->Responses.GetResponse(ECollisionChannel::PhysicsBody), Case.PhysicsBody) << Case.Name;
        // Word 0 holds the blocked channels: the physics-body channel is bit 0x20.
        const FCollisionFilterData Filter = MakeQueryFilterData(Profile->ObjectType, Profile->Responses);
        EXPECT_EQ((Filter.Word0 & 0x20u) != 0, Case.PhysicsBody == Block) << Case.Name;
        // Bit 0x08 is the visibility channel. An overlap response leaves its bit clear, just like
        // ignore, so OverlapAllDynamic expects both bits to be 0.
        EXPECT_EQ((Filter.Word0 & 0x08u) != 0, Case.Visibility == Block) << Case.Name;
    }
    // One extra character is enough to miss; there is no fallback profile.
    EXPECT_FALSE(FindCollisionProfile("BlockAllX").has_value());
}

// With no override the modes are disregarded and the values averaged: (0.65 + 1.05) / 2 = 0.85. A
// single override imposes its mode from either side. With two, the mode later in the enum order
// wins, so multiply beats min and gives 0.6825.
TEST(PhysicalMaterial, CombineModesFollowTheOverridingSurface)
{
    using enum EFrictionCombineMode;
    struct FCase
    {
        const char* Name;
        EFrictionCombineMode ModeA;
        bool bOverrideA;
        EFrictionCombineMode ModeB;
        bool bOverrideB;
        double Expected;
    };
    // Values 0.65 and 1.05 throughout.
    const FCase Cases[] = {
        {"neither overrides: average", Min, false, Max, false, 0.85},
        {"A overrides with min", Min, true, Average, false, 0.65},
        {"B overrides with multiply", Average, false, Multiply, true, 0.65 * 1.05},
        {"both: the larger mode wins", Min, true, Max, true, 1.05},
        {"both: multiply over min", Multiply, true, Min, true, 0.65 * 1.05},
    };
    for (const FCase& Case : Cases)
    {
        // The comparison allows a few units in the last place, as these decimals have no exact
        // binary form.
        EXPECT_DOUBLE_EQ(CombineMaterialValue(0.65, Case.ModeA, Case.bOverrideA, 1.05, Case.ModeB, Case.bOverrideB),
                         Case.Expected)
            << Case.Name;
    }
}
