// The obstacle-course audit's trials as its mode asks for them: every recoverable section and both gap runs, one
// section, one gap run, or none; a mode it cannot read gives no trial and the message of the check that fails.
#pragma once

#include "Drovane/Audit/KorvathObstacleTrial.h"

#include <string>
#include <string_view>
#include <vector>

struct FKorvathObstacleTrialList
{
    std::vector<FKorvathObstacleTrial> Trials;
    std::string FailedCheck; // the message of the failed mode check; empty when the mode was understood
};

// Modes compare ignoring ASCII case: "All", "GapNoRcs", "GapRcs", "Stage<N>" for a section N in 0..15 other than
// the open gap 9, and "Overview" (captures only). A trial of a single-trial mode is named by the mode as typed.
FKorvathObstacleTrialList BuildObstacleTrialList(std::string_view Mode);
