// The volume envelope of a playing sound: a fade from the level it has now to a target level over a time, on one of
// the engine's fader curves. Counted in device frames, so a fade lasts exactly its time in the rendered audio.
#pragma once

#include <cstdint>

enum class EAudioFaderCurve : std::uint8_t
{
    Linear,
    // Rises slowly, then fast: equal steps in decibels over the lower 60 dB.
    Logarithmic,
    // Slow at both ends: 0.5 - 0.5 cos(pi x).
    SCurve,
    // Fast first, then slow: sin(pi x / 2).
    Sin,
};

// The curve's shape at Alpha (0..1, clamped): 0 at 0 and 1 at 1 for every curve.
float EvaluateFaderCurve(EAudioFaderCurve Curve, float Alpha);

class FAudioFader
{
public:
    // Jumps to Level and ends any fade.
    void SetLevel(float Level);
    // Fades from the current level to Target over Frames device frames; zero or fewer frames jump at once.
    void StartFade(float Target, std::int64_t Frames, EAudioFaderCurve Curve);

    float GetLevel() const { return Level; }
    float GetTargetLevel() const { return Target; }
    bool IsFading() const { return bFading; }

    // Moves the envelope on by Frames and returns the new level; the level is the target exactly once the fade's
    // frames have passed.
    float Advance(std::int64_t Frames);

private:
    float Level = 1.0f;        // gain 0..n; 1 is the sound's own level
    float StartLevel = 1.0f;   // level when the fade began
    float Target = 1.0f;       // level the fade ends at
    std::int64_t Duration = 0; // frames, > 0 while fading
    std::int64_t Elapsed = 0;  // frames since the fade began
    EAudioFaderCurve Curve = EAudioFaderCurve::Linear;
    bool bFading = false;
};
