// The base of every playable sound asset: its length, whether it loops, how it behaves while inaudible, and the
// mixer source that plays it.
#pragma once

#include "Engine/Object/Object.h"

#include <cstdint>
#include <memory>

class FMixerSource;

enum class EVirtualizationMode : std::uint8_t
{
    // An inaudible sound stops.
    Disabled,
    // An inaudible sound goes on playing (silently) and keeps its position.
    PlayWhenSilent,
    // An inaudible sound is paused in its voice and restarts when heard again.
    Restart,
};

class USoundBase : public UObject
{
    DROVANE_CLASS(USoundBase, UObject)
public:
    USoundBase() = default;

    // s; 0 for a sound without a fixed length.
    virtual float GetDuration() const { return 0.0f; }
    virtual bool IsLooping() const { return false; }

    // This mixer never drops an inaudible voice, so every mode plays on; the mode is kept for the game to set.
    EVirtualizationMode VirtualizationMode = EVirtualizationMode::Restart;

    // A new source that plays the sound from StartSeconds; nullptr when there is nothing to play.
    virtual std::shared_ptr<FMixerSource> CreateMixerSource(double StartSeconds) const { return nullptr; }
};
