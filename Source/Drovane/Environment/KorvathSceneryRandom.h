// The fixed random sequence that scatters scenery rocks: a 32-bit linear congruential state whose top 23 bits give
// a single-precision draw in [0, 1), so the scenery is the same on every run.
#pragma once

#include <cstdint>

class FKorvathSceneryRandom
{
public:
    explicit FKorvathSceneryRandom(std::uint32_t Seed) : State(Seed) {}

    double Draw()
    {
        State = 196314165u * State + 907633515u;
        return static_cast<double>(static_cast<float>(State >> 9) / 8388608.0f);
    }

private:
    std::uint32_t State;
};

// The scale constants of the draws are single-precision values widened to double.
constexpr double SceneryConstant(float Value)
{
    return static_cast<double>(Value);
}
