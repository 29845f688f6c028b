// The moments at which the gas appearance capture photographs the thruster gas of an RCS self-test: five phases of
// one burst, from its first puffs to clear air, each due from a fixed simulated time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct FKorvathRcsAppearanceCapturePhase
{
    const char* Name;
    double DueSeconds; // s of simulated time from which the phase is taken
};

// "Early", "Envelope", "Residual", "Fade", "Clear", in index order.
const std::array<FKorvathRcsAppearanceCapturePhase, 5>& GetRcsAppearanceCapturePhases();

// The first phase in index order that is due at SimulatedSeconds and whose bit in TakenMask is clear; none when
// every due phase is taken.
std::optional<std::int32_t> GetDueRcsAppearanceCapture(double SimulatedSeconds, std::uint32_t TakenMask);

// The screenshot of phase Index for the capture path CapturePath: "<folder>/<base>_<phase name>.png".
std::string GetRcsAppearanceCapturePath(const std::string& CapturePath, std::int32_t Index);
