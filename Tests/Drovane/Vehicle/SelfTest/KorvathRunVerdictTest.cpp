#include "Drovane/Vehicle/SelfTest/KorvathRunVerdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// A run that meets every check that applies to any name: settled, upright, every lamp and joint sampled.
FKorvathRunMeasures SoundRun(std::string_view Profile)
{
    FKorvathRunMeasures Run;
    Run.Profile = Profile;
    Run.SupportN = 20000.0;
    Run.WeightN = 20000.0;
    Run.Location[0] = 12000.0;
    Run.Location[1] = 10000.0;
    Run.Location[2] = 90.0;
    Run.Start[0] = 12000.0;
    Run.Start[1] = 10000.0;
    Run.RouteDistanceM = 0.2;
    Run.StartRouteDistanceM = 0.2;
    Run.NearestSection = 3;
    Run.RearLightSamples = 1;
    Run.FrontLightingSamples = 21;
    Run.MechanicalSamples = 21;
    Run.bModelAuditValid = true;
    return Run;
}

bool HasFailureContaining(const std::vector<std::string>& Failures, const std::string& Part)
{
    for (const std::string& Failure : Failures)
    {
        if (Failure.find(Part) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}
} // namespace

TEST(KorvathRunVerdict, EachCheckFailsTheRunsItAppliesTo)
{
    const double NaN = std::nan("");
    struct FCase
    {
        const char* Name;
        const char* Profile;
        std::function<void(FKorvathRunMeasures&)> Change;
        const char* Failure; // a part of the expected failure; null: the run passes
    };
    const FCase Cases[] = {
        {"a sound static run passes", "Static", [](FKorvathRunMeasures&) {}, nullptr},
        {"static names in any case", "sTATIC", [](FKorvathRunMeasures& R) { R.SupportN = 19000.0; },
         "support's difference"},
        {"static support just inside", "Static", [](FKorvathRunMeasures& R) { R.SupportN = 20490.0; }, nullptr},
        {"course stand allows more", "CourseStatic", [](FKorvathRunMeasures& R) { R.SupportN = 20590.0; }, nullptr},
        {"numerical faults fail every run", "Physics", [](FKorvathRunMeasures& R) { R.NumericalFaults = 1; },
         "numerical-fault"},
        {"a speed that is no number", "Physics", [NaN](FKorvathRunMeasures& R) { R.FinalSpeed = NaN; }, "not a number"},
        {"a support that is no number fails the static check", "Static",
         [NaN](FKorvathRunMeasures& R) { R.SupportN = NaN; }, "support's difference"},
        {"a chassis on the ground", "Brake", [](FKorvathRunMeasures& R) { R.Location[2] = 30.0; }, "chassis height"},
        {"drive needs its peak", "Drive", [](FKorvathRunMeasures& R) { R.PeakSpeed = 4.0; }, "peak speed"},
        {"drive must stop", "Drive",
         [](FKorvathRunMeasures& R)
         {
             R.PeakSpeed = 6.0;
             R.FinalSpeed = -0.6;
         },
         "final speed"},
        {"reverse must move back", "Reverse", [](FKorvathRunMeasures& R) { R.Location[0] = 11950.0; }, "final X"},
        {"exhibition profiles stay upright", "ExhibitionAnything", [](FKorvathRunMeasures& R) { R.UpZ = 0.5; },
         "up-axis"},
        {"exit needs a known route distance", "ExhibitionExit",
         [](FKorvathRunMeasures& R) { R.RouteDistanceM.reset(); }, "no centreline segment"},
        {"precision pass without a segment", "Drive",
         [](FKorvathRunMeasures& R)
         {
             R.PeakSpeed = 6.0;
             R.bPrecisionPass = true;
             R.DrivenPathM = 30.0;
             R.PrecisionSamples = 51;
             R.NearestSection.reset();
         },
         "no centreline segment"},
        {"precision pass ending in its section", "Drive",
         [](FKorvathRunMeasures& R)
         {
             R.PeakSpeed = 6.0;
             R.bPrecisionPass = true;
             R.DrivenPathM = 30.0;
             R.PrecisionSamples = 51;
             R.NearestSection = 7;
         },
         "section 7"},
        {"a night cycle that is day", "Static",
         [](FKorvathRunMeasures& R)
         {
             R.bEnvironment = true;
             R.bCycleRequested = true;
             R.bDayNightCycle = true;
             R.Hour = 21.0;
             R.bPrecacheReady = true;
             R.PrecacheRuns = 1.0;
         },
         "not night"},
        {"steering needs its samples", "SteeringLeft", [](FKorvathRunMeasures& R) { R.SteeringSamples = 20; },
         "steering-direction samples"},
        {"every run needs its lamp samples", "Physics", [](FKorvathRunMeasures& R) { R.FrontLightingSamples = 20; },
         "front-lighting samples"},
        {"every run needs a valid body", "Brake", [](FKorvathRunMeasures& R) { R.bModelAuditValid = false; }, "audit"},
        {"roof test lies on its roof", "ObstacleRoof",
         [](FKorvathRunMeasures& R)
         {
             R.UpZ = -0.99;
             R.SupportN = 0.0;
         },
         "body hits"},
        {"tail cycle sees every state", "TailCycle", [](FKorvathRunMeasures& R) { R.RearStatesSeenMask = 7; },
         "mask 7"},
        {"materials prepared twice", "Brake",
         [](FKorvathRunMeasures& R)
         {
             R.bEnvironment = true;
             R.bPrecacheReady = true;
             R.PrecacheRuns = 2.0;
         },
         "2 times"},
        {"an unknown name meets only the common checks", "NoSuchName", [](FKorvathRunMeasures& R) { R.SupportN = 0.0; },
         nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FKorvathRunMeasures Run = SoundRun(Case.Profile);
        Case.Change(Run);
        const std::vector<std::string> Failures = JudgeKorvathRun(Run);
        if (Case.Failure == nullptr)
        {
            EXPECT_TRUE(Failures.empty()) << Failures.front();
        }
        else
        {
            EXPECT_TRUE(HasFailureContaining(Failures, Case.Failure)) << (Failures.empty() ? "" : Failures.front());
        }
    }
}
