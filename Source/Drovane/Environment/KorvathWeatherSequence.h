// The self-test programme that switches fog and dust through five fixed steps of five seconds of weather time,
// so one run shows every combination and the way back.
#pragma once

#include <cstdint>
#include <optional>

struct FKorvathWeatherSequenceStep
{
    bool bFogEnabled;
    bool bDustEnabled;
};

class FKorvathWeatherSequence
{
public:
    static constexpr std::int32_t StepCount = 5;
    static constexpr std::int32_t CompleteMask = (1 << StepCount) - 1;

    // The fog and dust switches of a step (0..4).
    static FKorvathWeatherSequenceStep GetStep(std::int32_t Step);
    // The step due at WeatherSeconds (s) when it differs from the one applied last, which it then becomes;
    // nothing while the current step holds.
    std::optional<std::int32_t> Advance(float WeatherSeconds);

    std::int32_t SequenceStep = -1;
    std::int32_t SequenceMask = 0; // bit n set once step n has been applied
};
