#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <gtest/gtest.h>

#include <string_view>

// Which names a scripted family takes: the physics family only its own scenarios in any case, so a misspelt one
// ends as an unknown name; the brake and suspension families every name under their prefix, which they run by the
// words in it; the contact and RCS families every name under their prefix.
TEST(KorvathSelfTestNames, FamiliesTakeTheirScenariosAndPhysicsNoNearMiss)
{
    struct FCase
    {
        std::string_view Name;
        bool bFamily;
    };
    const FCase Cases[] = {
        {"Physics", true},
        {"physicsplatform", true},
        {"PHYSICSMODES", true},
        {"PhysicsLeftShoulder", true},
        {"PhysicsRightShoulder", true},
        {"PhysicsSmall", true},
        {"PhysicsLarge", true},
        {"PhysicsPlatfrom", false},
        {"PhysicsMode", false},
        {"PhysicsShoulder", false},
        {"Physic", false},
        {"BrakeHoldReverse", true},
        {"brakehold", true},
        {"BrakeHoldRevers", true},
        {"SuspensionRear", true},
        {"SuspensionBarsOn", true},
        {"ContactAnything", true},
        {"RcsAutoRollCoast", true},
        {"Brak", false},
        {"Suspensio", false},
        {"Drive", false},
        {"", false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(KorvathSelfTestNames::IsAnyFamily(Case.Name), Case.bFamily) << Case.Name;
    }
}
