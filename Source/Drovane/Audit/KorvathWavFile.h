// The soundtrack audit's evidence recordings: a master-mix recording of float samples turned into the canonical
// 16-bit PCM wave file (one "fmt " chunk, then one "data" chunk) that any player opens.
#pragma once

#include "Engine/Audio/AudioMixer.h"

#include <cstdint>
#include <string_view>

// One recorded sample (nominal -1..1) as 16 bits: clamped to [-1, 1], scaled by 65534, offset by 0.5, rounded to
// the nearest integer (ties to even) and halved by an arithmetic shift, so 1 gives 32767, -1 gives -32767 and 0
// gives 0. A non-finite sample gives 0: silence, not a full-scale click.
std::int16_t ConvertKorvathRecordedSample(float Sample);

// Writes the recording to Path through a temporary file renamed over any file there; false when the recording has
// no usable layout (1..8 channels, 1000..384000 Hz, whole frames) or the file cannot be written, and the file
// that was there then stays as it was.
[[nodiscard]] bool SaveKorvathRecording(std::string_view Path, const FRecordedAudio& Recording);
