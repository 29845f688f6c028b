// How the name of an automatic-roll self-test prepares its run: the kit it flies with, whether it coasts up to the
// manoeuvre and at what speed, and which outcome its verdict expects.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"

#include <optional>
#include <string_view>

// The family: names starting with "RcsAutoRoll", letter case ignored.
bool IsAutoRollTest(std::string_view Name);
// The scenarios that expect the planner to refuse the request.
bool IsAutoRollRefusalTest(std::string_view Name);
// The scenarios whose pilot cancels the manoeuvre with a second request.
bool IsAutoRollCancelTest(std::string_view Name);

// The kit of the scenario: the personal variants keep Settings, every other name starts from the defaults with the
// kit installed and a 250 kg tank, then its own changes.
void ApplyAutoRollScenario(std::string_view Name, FKorvathRcsSettings& Settings);

// m/s the coasting variants drive up to, negative in reverse: by name, or Override when it is a number; clamped to
// -12 .. 30.
double GetAutoRollCoastTargetSpeed(std::string_view Name, std::optional<double> Override);

// One physics step of the coasting approach at SimulatedSeconds (s), forward speed ForwardSpeedMps (m/s, along the
// body's x axis) and TargetSpeedMps: full-ish throttle until the speed is reached, then hands off. Release is the
// simulated time (s) the speed was reached, negative until then; this step sets it when it reaches the speed.
FKorvathDriverInput GetAutoRollCoastControls(double SimulatedSeconds, double ForwardSpeedMps, double TargetSpeedMps,
                                             double& ReleaseSeconds);
