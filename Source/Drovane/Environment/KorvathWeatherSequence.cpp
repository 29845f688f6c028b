/*
 * Maps weather time to a step index and reports it only when it changes.
 */
#include "Drovane/Environment/KorvathWeatherSequence.h"

#include <algorithm>
#include <cmath>

FKorvathWeatherSequenceStep FKorvathWeatherSequence::GetStep(std::int32_t Step)
{
    switch (Step)
    {
    case 1:
        return {false, true};
    case 2:
        return {false, false};
    case 3:
        return {true, false};
    default:
        return {true, true};
    }
}

std::optional<std::int32_t> FKorvathWeatherSequence::Advance(float WeatherSeconds)
{
    // 12 s gives 2.4 and so step 2; negative time counts as step 0, and the last step holds from
    // 20 s on.
    const float Whole = std::floor(std::max(WeatherSeconds * 0.2f, 0.0f));
    const std::int32_t Step =
        Whole >= static_cast<float>(StepCount - 1) ? StepCount - 1 : static_cast<std::int32_t>(Whole);
    if (Step == SequenceStep)
    {
        return std::nullopt;
    }
    SequenceStep = Step;
    // A long frame can jump over a step, whose bit then stays clear.
    SequenceMask |= 1 << Step;
    return Step;
}
