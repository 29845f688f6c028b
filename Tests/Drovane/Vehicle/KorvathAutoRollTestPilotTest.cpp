#include "Drovane/Vehicle/KorvathAutoRollTestPilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The steps (200 Hz) at which the pilot raises the manoeuvre request between 0 and Until seconds, the command flying
// from FlyingFrom on.
std::vector<double> RequestTimes(const char* Name, double Release, double FlyingFrom, double Until)
{
    const FKorvathAutoRollPilotTimes Times = GetAutoRollPilotTimes(Name, Release);
    FKorvathAutoRollPilotState State;
    std::vector<double> Out;
    for (int Step = 0; Step * 0.005 < Until; ++Step)
    {
        const double T = Step * 0.005;
        if (ShouldRequestAutoRoll(Name, Times, T, T >= FlyingFrom, State))
        {
            Out.push_back(T);
        }
    }
    return Out;
}
} // namespace

TEST(KorvathAutoRollTestPilot, RequestsOnceAfterArmingAndCancelsEarlyInTheClimb)
{
    struct FCase
    {
        const char* Name;
        double Release;
        std::vector<double> Expected;
    };
    const FCase Cases[] = {
        {"RcsAutoRoll", -1.0, {6.0}},
        {"RcsAutoRollTerrainAirborne", -1.0, {6.4}},
        // The second request comes 0.15 s after the first: the climb burns about 80 kg/s, so it has spent
        // some 12 kg, inside the 0 to 20 kg the verdict expects.
        {"RcsAutoRollCancel", -1.0, {6.0, 6.15}},
        {"RcsAutoRollCoast", 7.0, {8.1}},
        {"RcsAutoRollCoastCancel", 7.0, {8.1, 8.25}},
        {"RcsAutoRollCoastManual", 7.0, {}},
        {"RcsAutoRollCoast", -1.0, {}},
    };
    for (const FCase& Case : Cases)
    {
        const std::vector<double> Got = RequestTimes(Case.Name, Case.Release, 5.6, 14.0);
        ASSERT_EQ(Got.size(), Case.Expected.size()) << Case.Name;
        for (std::size_t Index = 0; Index < Got.size(); ++Index)
        {
            EXPECT_NEAR(Got[Index], Case.Expected[Index], 0.0051) << Case.Name << " request " << Index;
        }
        if (Got.size() == 2)
        {
            EXPECT_LT(Got[1] - Got[0], 0.25) << Case.Name << ": cancelled within the air window";
        }
    }
}

TEST(KorvathAutoRollTestPilot, NoRequestWhileNotFlyingAndNoCancelWithoutAStart)
{
    // Flight never came on: the start's moment passes without a request, and the cancel would start a manoeuvre.
    EXPECT_TRUE(RequestTimes("RcsAutoRollCancel", -1.0, 100.0, 14.0).empty());
}

TEST(KorvathAutoRollTestPilot, ArmsFromItsTimeAndTheManualFlightHoversThenLands)
{
    const FKorvathAutoRollPilotTimes Times = GetAutoRollPilotTimes("RcsAutoRollCoastManual", 7.0);
    FKorvathAutoRollPilotState State;
    EXPECT_FALSE(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 7.55, false, 0.4, State).ToggleRequested);
    EXPECT_TRUE(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 7.6, false, 0.4, State).ToggleRequested);
    EXPECT_EQ(State.ArmSeconds, 7.6);
    EXPECT_EQ(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 8.0, true, 0.4, State).Trigger, 0.0);
    EXPECT_EQ(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 8.1, true, 0.4, State).Trigger, 0.4);
    EXPECT_EQ(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 10.25, true, 0.4, State).Trigger, 0.0);
    EXPECT_TRUE(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 11.6, true, 0.0, State).ToggleRequested)
        << "lands by turning flight off";
    EXPECT_FALSE(GetAutoRollPilotInput("RcsAutoRollCoastManual", Times, 11.7, false, 0.0, State).ToggleRequested)
        << "and does not arm again";
    // The automatic scenarios keep flight armed.
    const FKorvathAutoRollPilotTimes Fixed = GetAutoRollPilotTimes("RcsAutoRoll", -1.0);
    EXPECT_TRUE(GetAutoRollPilotInput("RcsAutoRoll", Fixed, 12.0, false, 0.0, State).ToggleRequested);
    EXPECT_EQ(GetAutoRollPilotInput("RcsAutoRoll", Fixed, 7.0, true, 0.4, State).Trigger, 0.0) << "no hover";
    EXPECT_EQ(GetAutoRollPilotInput("RcsAutoRollTerrainAirborne", Fixed, 6.0, true, 0.0, State).Trigger, 1.0);
}
