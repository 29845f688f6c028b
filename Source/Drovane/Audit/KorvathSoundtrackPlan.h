// What the soundtrack audit plays through: the three track visits with their cues, the eight audio comparisons and
// the frame-by-frame progress of a comparison's window in the restarted cue. Plain data and rules, no engine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct FKorvathSoundtrackVisit
{
    std::string_view TrackId;
    std::int32_t Cue = 0; // soundtrack number of the track's music
};

// Visits 0, 1, 2 in order; the start screen plays cue 1.
inline constexpr std::array<FKorvathSoundtrackVisit, 3> KorvathSoundtrackVisits = {{
    {"exhibition", 3},
    {"obstacle-course", 4},
    {"basic-test", 5},
}};
inline constexpr std::int32_t KorvathStartScreenCue = 1;

struct FKorvathSoundtrackMix
{
    std::string_view Name;    // the recording's name after "Track%02d_"
    float MusicVolume = 1.0f; // 0..1
    bool bMusicMuted = false;
    bool bEngineSilenced = false; // the engine sound held at volume 0 during the recording
    double RcsThrust = 0.0;       // 0..1, the automation's thruster command
};

// All eight run on visit 0, the first three on the later visits.
inline constexpr std::array<FKorvathSoundtrackMix, 8> KorvathSoundtrackMixes = {{
    {"MusicOnly", 1.0f, false, true, 0.0},
    {"IdleMix", 1.0f, false, false, 0.0},
    {"RcsMix", 1.0f, false, false, 0.16},
    {"HalfMusic", 0.5f, false, true, 0.0},
    {"ZeroMusic", 0.0f, false, true, 0.0},
    {"MutedMusic", 1.0f, true, true, 0.0},
    {"MutedIdle", 1.0f, true, false, 0.0},
    {"MutedRcs", 1.0f, true, false, 0.16},
}};

// The index of the last comparison of a visit: 7 on visit 0, 2 on the others.
inline constexpr std::uint8_t LastKorvathSoundtrackMix(std::int32_t VisitIndex)
{
    return VisitIndex == 0 ? 7 : 2;
}

// A comparison plays the cue from 24 s: its window opens once the position is seen near there, the music levels
// and the thrusters change at 24.35 s and the recording starts at the first frame at or after 24.75 s, however late
// that frame comes (a slow frame may land past 25 s; the recording then starts there, later in the cue).
struct FKorvathMixWindow
{
    static constexpr double RestartSeconds = 24.0;    // s into the cue
    static constexpr double EnterFromSeconds = 23.97; // s: the first position report of the restarted cue
    static constexpr double EnterToSeconds = 24.55;   // s
    static constexpr double LevelsSeconds = 24.35;    // s
    static constexpr double RecordSeconds = 24.75;    // s

    // What this frame does, in this order.
    struct FStep
    {
        bool bApplyLevels = false;
        bool bStartRcs = false;
        bool bStartRecording = false;
    };

    // One frame at PositionSeconds into the cue; bWithRcs for the comparisons that run the thrusters.
    FStep Advance(double PositionSeconds, bool bWithRcs);

    bool bMixWindowEntered = false;
    bool bMixLevelsApplied = false;
    bool bRcsStarted = false;
};
