// The game-thread state behind FKorvathGraphicsSettings, shared by the files that implement it; nothing outside
// this folder includes it.
#pragma once

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"

#include <memory>
#include <string>

class FKorvathUpscalerObserver;

struct FKorvathGraphicsState
{
    EKorvathAntiAliasingMode RequestedMode = EKorvathAntiAliasingMode::Auto; // the user's choice; saved
    EKorvathAntiAliasingMode ActiveMode = EKorvathAntiAliasingMode::TSR;     // in force; never Auto once applied
    std::int32_t SceneDetail = static_cast<std::int32_t>(EKorvathSceneDetail::Full); // 0..2
    bool bLoaded = false;      // the file and the command line have been read
    bool bInitialized = false; // the observer listens; Apply works only when set
    bool bSettingsSaved = false;
    bool bSaveFailed = false;
    bool bForceNativeAA = false; // KorvathForceNativeAA: DLSS and DLAA are never used
    bool bWeatherCompatibilityRequired = false;
    bool bWeatherCompatibilityApplied = false; // the last apply fell back to TSR for the weather
    float ScreenPercentage = 100.0f;           // % of the output size, as last applied
    float SizeCheckSeconds = 0.0f;             // s since the last output-size check
    FKorvathOutputSize OutputSize;             // px, as of the last apply
    std::string FallbackReason;                // Spanish source text of the last fallback; empty when none
    std::shared_ptr<FKorvathUpscalerObserver> Observer;

    // The command-line graphics sequence.
    bool bSequenceRead = false; // KorvathGraphicsSequence has been looked for
    bool bSequence = false;
    float SequenceSeconds = 0.0f;      // s since the first tick
    std::int32_t NextSequenceStep = 0; // 0..6
    bool bSequenceDone = false;        // the final step ran
};

// The process's state, made on first use and never destroyed: the observer it holds listens to the renderer's own
// process-wide module, which may be gone by the time statics are torn down.
FKorvathGraphicsState& GetKorvathGraphicsState();
