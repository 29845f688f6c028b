// Writes one of the game's stand-in soundtracks: three minutes of generated music (pad chords, bass, arpeggio and
// drums over a looping chord progression) as a 48 kHz stereo WAV marked as looping. Every note's tail wraps round
// the end of the buffer, so the loop has no seam. Usage: SoundtrackGen <track number> <output.wav>
#include "Engine/Audio/WaveFile.h"
#include "Engine/Core/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr std::int32_t SampleRate = 48000;
constexpr double TrackSeconds = 180.0;
constexpr std::size_t TableSize = 4096;

// One cycle of a timbre, band-limited by its harmonic count.
struct FWavetable
{
    std::array<float, TableSize + 1> Samples{};

    template <typename FAmplitude> static FWavetable Make(int Harmonics, FAmplitude Amplitude)
    {
        FWavetable Table;
        double Peak = 0.0;
        std::array<double, TableSize> Sum{};
        for (std::size_t Index = 0; Index < TableSize; ++Index)
        {
            const double Phase = 2.0 * std::numbers::pi * static_cast<double>(Index) / TableSize;
            for (int Harmonic = 1; Harmonic <= Harmonics; ++Harmonic)
            {
                Sum[Index] += Amplitude(Harmonic) * std::sin(Harmonic * Phase);
            }
            Peak = std::max(Peak, std::abs(Sum[Index]));
        }
        for (std::size_t Index = 0; Index < TableSize; ++Index)
        {
            Table.Samples[Index] = static_cast<float>(Sum[Index] / Peak);
        }
        Table.Samples[TableSize] = Table.Samples[0];
        return Table;
    }

    // Phase in cycles, 0..1.
    float At(double Phase) const
    {
        const double Wrapped = Phase * TableSize;
        const auto Index = static_cast<std::size_t>(Wrapped);
        const auto Fraction = static_cast<float>(Wrapped - static_cast<double>(Index));
        return Samples[Index] + (Samples[Index + 1] - Samples[Index]) * Fraction;
    }
};

struct FTrackStyle
{
    double Bpm;   // chosen so a sixteenth note is a whole number of samples
    int RootNote; // MIDI note of the key
    bool bMinor;
    std::array<int, 4> Progression; // scale degrees (0-based) of the four chords, one bar each
    bool bDrums;
    std::uint32_t Seed;
};

FTrackStyle StyleFor(int Track)
{
    switch (Track)
    {
    case 1:
        return {80.0, 57, true, {0, 5, 2, 6}, false, 101}; // A minor, calm, no drums
    case 3:
        return {100.0, 50, false, {0, 4, 5, 3}, true, 303}; // D major
    case 4:
        return {120.0, 52, true, {0, 6, 5, 4}, true, 404}; // E minor, driving
    default:
        return {96.0, 55, false, {0, 3, 4, 0}, true, 505}; // G major
    }
}

double NoteFrequency(int Note)
{
    return 440.0 * std::pow(2.0, (Note - 69) / 12.0);
}

class FRandom
{
public:
    explicit FRandom(std::uint32_t Seed) : State(Seed) {}
    // 0..1
    double Next()
    {
        State = State * 1664525u + 1013904223u;
        return static_cast<double>(State >> 8) / 16777216.0;
    }

private:
    std::uint32_t State;
};

// The stereo mix, written round the end so that tails of the last notes sound at the start.
class FLoopBuffer
{
public:
    explicit FLoopBuffer(std::int64_t InFrames) : Frames(InFrames), Left(InFrames), Right(InFrames) {}

    // The buffer index of a frame counted from anywhere on the loop.
    std::int64_t Wrap(std::int64_t Frame) const { return ((Frame % Frames) + Frames) % Frames; }

    // Adds a run of mono values, panned (-1 left .. 1 right), from Frame on, wrapping at the end.
    void AddRun(std::int64_t Frame, const std::vector<float>& Values, float Pan)
    {
        std::int64_t Index = Wrap(Frame);
        const float LeftGain = 1.0f - Pan;
        const float RightGain = 1.0f + Pan;
        for (const float Value : Values)
        {
            Left[static_cast<std::size_t>(Index)] += Value * LeftGain;
            Right[static_cast<std::size_t>(Index)] += Value * RightGain;
            if (++Index == Frames)
            {
                Index = 0;
            }
        }
    }

    const std::int64_t Frames;
    std::vector<float> Left;
    std::vector<float> Right;
};

// A note of one timbre: attack, then exponential decay (Decay s to -60 dB), for Length s plus its release.
void AddNote(FLoopBuffer& Mix, const FWavetable& Table, std::int64_t Start, double Frequency, double Length,
             double Attack, double Decay, double Release, float Level, float Pan, double Vibrato = 0.0)
{
    const auto Frames = static_cast<std::int64_t>((Length + Release) * SampleRate);
    const auto AttackFrames = std::max<std::int64_t>(1, static_cast<std::int64_t>(Attack * SampleRate));
    const auto HoldFrames = static_cast<std::int64_t>(Length * SampleRate);
    const double DecayFactor = Decay > 0.0 ? std::exp(-std::log(1000.0) / (Decay * SampleRate)) : 1.0;
    const double ReleaseStep = 1.0 / std::max(1.0, Release * SampleRate);
    // Vibrato at 5 Hz from a rotating phasor, so no sine is taken per sample.
    const double VibratoStep = 2.0 * std::numbers::pi * 5.0 / SampleRate;
    const double Cos = std::cos(VibratoStep);
    const double Sin = std::sin(VibratoStep);
    double VibratoX = 1.0;
    double VibratoY = 0.0;
    std::vector<float> Values(static_cast<std::size_t>(Frames));
    double Envelope = 0.0;
    double Fade = 1.0;
    double Phase = 0.0;
    const double Increment = Frequency / SampleRate;
    for (std::int64_t Frame = 0; Frame < Frames; ++Frame)
    {
        if (Frame < AttackFrames)
        {
            Envelope = static_cast<double>(Frame) / static_cast<double>(AttackFrames);
        }
        else
        {
            Envelope *= DecayFactor;
        }
        if (Frame > HoldFrames)
        {
            Fade = std::max(0.0, Fade - ReleaseStep);
        }
        Phase += Increment * (1.0 + Vibrato * VibratoY);
        if (Phase >= 1.0)
        {
            Phase -= 1.0;
        }
        const double NextX = VibratoX * Cos - VibratoY * Sin;
        VibratoY = VibratoX * Sin + VibratoY * Cos;
        VibratoX = NextX;
        Values[static_cast<std::size_t>(Frame)] = static_cast<float>(Envelope * Fade) * Level * Table.At(Phase);
    }
    Mix.AddRun(Start, Values, Pan);
}

void AddKick(FLoopBuffer& Mix, std::int64_t Start, float Level)
{
    std::vector<float> Values(SampleRate / 4);
    const double Decay = std::exp(-12.0 / SampleRate);
    const double Sweep = std::exp(-30.0 / SampleRate);
    double Envelope = 1.0;
    double Bend = 1.0;
    double Phase = 0.0;
    for (float& Value : Values)
    {
        Phase += (45.0 + 90.0 * Bend) / SampleRate;
        Bend *= Sweep;
        Value = static_cast<float>(Envelope * std::sin(2.0 * std::numbers::pi * Phase)) * Level;
        Envelope *= Decay;
    }
    Mix.AddRun(Start, Values, 0.0f);
}

void AddNoiseHit(FLoopBuffer& Mix, FRandom& Random, std::int64_t Start, double Seconds, double DecayPerSecond,
                 float Level, float Pan, bool bBright)
{
    std::vector<float> Values(static_cast<std::size_t>(Seconds * SampleRate));
    const double Decay = std::exp(-DecayPerSecond / SampleRate);
    double Envelope = 1.0;
    float Previous = 0.0f;
    for (float& Value : Values)
    {
        const auto Noise = static_cast<float>(Random.Next() * 2.0 - 1.0);
        // A first difference brightens the noise for hats; snares keep more body.
        Value = (bBright ? Noise - Previous : Noise) * static_cast<float>(Envelope) * Level;
        Previous = Noise;
        Envelope *= Decay;
    }
    Mix.AddRun(Start, Values, Pan);
}

void Render(int Track, FLoopBuffer& Mix)
{
    const FTrackStyle Style = StyleFor(Track);
    FRandom Random(Style.Seed);
    const FWavetable Pad = FWavetable::Make(12, [](int Harmonic) { return 1.0 / (Harmonic * Harmonic * 0.6 + 0.4); });
    const FWavetable Pluck = FWavetable::Make(9, [](int Harmonic) { return Harmonic % 2 == 1 ? 1.0 / Harmonic : 0.0; });
    const FWavetable Bass = FWavetable::Make(3, [](int Harmonic) { return Harmonic == 1 ? 1.0 : 0.3 / Harmonic; });

    const auto Sixteenth = static_cast<std::int64_t>(SampleRate * 60.0 / Style.Bpm / 4.0);
    const std::int64_t Bar = Sixteenth * 16;
    const std::int64_t Bars = Mix.Frames / Bar;
    const double BarSeconds = static_cast<double>(Bar) / SampleRate;
    const double SixteenthSeconds = static_cast<double>(Sixteenth) / SampleRate;
    static constexpr std::array<int, 7> Major = {0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> Minor = {0, 2, 3, 5, 7, 8, 10};
    const std::array<int, 7>& Scale = Style.bMinor ? Minor : Major;
    const auto Degree = [&](int Step)
    {
        const int Octave = Step >= 0 ? Step / 7 : (Step - 6) / 7;
        return Style.RootNote + 12 * Octave + Scale[static_cast<std::size_t>(Step - Octave * 7)];
    };
    // One arpeggio figure per track, chord tones by index.
    std::array<int, 16> Figure{};
    for (int& Step : Figure)
    {
        Step = static_cast<int>(Random.Next() * 5.0);
    }

    for (std::int64_t BarIndex = 0; BarIndex < Bars; ++BarIndex)
    {
        const std::int64_t BarStart = BarIndex * Bar;
        const int Chord = Style.Progression[static_cast<std::size_t>(BarIndex % 4)];
        // Sections of eight bars: the arrangement thins and fills so the three minutes do not stand still.
        const std::int64_t Section = (BarIndex / 8) % 4;
        const std::array<int, 4> Voicing = {Degree(Chord), Degree(Chord + 2), Degree(Chord + 4), Degree(Chord + 7)};

        for (std::size_t Voice = 0; Voice < Voicing.size(); ++Voice)
        {
            const float Pan = Voice % 2 == 0 ? -0.35f : 0.35f;
            AddNote(Mix, Pad, BarStart, NoteFrequency(Voicing[Voice] + 12), BarSeconds, 0.6, 0.0, 0.8, 0.05f, Pan,
                    0.002);
        }
        for (int Beat = 0; Beat < 8; ++Beat)
        {
            const int Note = Voicing[0] - 12 + (Beat % 4 == 3 ? 7 : 0);
            AddNote(Mix, Bass, BarStart + Beat * 2 * Sixteenth, NoteFrequency(Note), SixteenthSeconds * 1.6, 0.005, 0.6,
                    0.05, 0.16f, 0.0f);
        }
        if (Section != 0 || Track == 1)
        {
            for (int Step = 0; Step < 16; ++Step)
            {
                const int Tone = Figure[static_cast<std::size_t>(Step)];
                const int Note = Degree(Chord + 2 * Tone) + 24;
                const float Level = (Step % 4 == 0 ? 0.07f : 0.045f) * (Track == 1 ? 0.8f : 1.0f);
                AddNote(Mix, Pluck, BarStart + Step * Sixteenth, NoteFrequency(Note), SixteenthSeconds * 0.5, 0.003,
                        0.35, 0.05, Level, Step % 2 == 0 ? -0.5f : 0.5f);
            }
        }
        if (Style.bDrums && Section != 3)
        {
            for (int Beat = 0; Beat < 4; ++Beat)
            {
                const std::int64_t BeatStart = BarStart + Beat * 4 * Sixteenth;
                if (Beat % 2 == 0 || Section == 2)
                {
                    AddKick(Mix, BeatStart, 0.35f);
                }
                if (Beat % 2 == 1)
                {
                    AddNoiseHit(Mix, Random, BeatStart, 0.2, 22.0, 0.12f, 0.1f, false);
                }
                for (int Half = 0; Half < 2; ++Half)
                {
                    AddNoiseHit(Mix, Random, BeatStart + Half * 2 * Sixteenth, 0.06, 70.0, Half == 1 ? 0.06f : 0.035f,
                                -0.3f, true);
                }
            }
        }
    }

    // A stereo echo of three sixteenths, run twice round the loop so its tail at the end feeds the start too.
    const std::int64_t Delay = 3 * Sixteenth;
    std::vector<float> EchoLeft(static_cast<std::size_t>(Delay), 0.0f);
    std::vector<float> EchoRight(static_cast<std::size_t>(Delay), 0.0f);
    const std::vector<float> DryLeft = Mix.Left;
    const std::vector<float> DryRight = Mix.Right;
    for (int Pass = 0; Pass < 2; ++Pass)
    {
        for (std::int64_t Frame = 0; Frame < Mix.Frames; ++Frame)
        {
            const auto Slot = static_cast<std::size_t>(Frame % Delay);
            const auto Index = static_cast<std::size_t>(Frame);
            const float WetLeft = EchoRight[Slot];
            const float WetRight = EchoLeft[Slot];
            EchoLeft[Slot] = DryLeft[Index] + WetLeft * 0.35f;
            EchoRight[Slot] = DryRight[Index] + WetRight * 0.35f;
            if (Pass == 1)
            {
                Mix.Left[Index] = DryLeft[Index] + 0.25f * WetLeft;
                Mix.Right[Index] = DryRight[Index] + 0.25f * WetRight;
            }
        }
    }
}
} // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 3)
    {
        std::fprintf(stderr, "usage: SoundtrackGen <track number> <output.wav>\n");
        return 2;
    }
    const int Track = std::atoi(Argv[1]);
    const std::string Output = Argv[2];
    const FTrackStyle Style = StyleFor(Track);
    const auto Sixteenth = static_cast<std::int64_t>(SampleRate * 60.0 / Style.Bpm / 4.0);
    const std::int64_t Bar = Sixteenth * 16;
    // Whole bars only, so the progression lines up with the loop.
    FLoopBuffer Mix(static_cast<std::int64_t>(TrackSeconds * SampleRate) / Bar * Bar);
    Render(Track, Mix);

    float Peak = 0.0f;
    for (std::int64_t Frame = 0; Frame < Mix.Frames; ++Frame)
    {
        Peak = std::max({Peak, std::abs(Mix.Left[static_cast<std::size_t>(Frame)]),
                         std::abs(Mix.Right[static_cast<std::size_t>(Frame)])});
    }
    const float Gain = Peak > 0.0f ? 0.8f / Peak : 1.0f;
    FWaveData Wave;
    Wave.NumChannels = 2;
    Wave.SampleRate = SampleRate;
    Wave.bLooping = true;
    Wave.Pcm.resize(static_cast<std::size_t>(Mix.Frames) * 2);
    for (std::int64_t Frame = 0; Frame < Mix.Frames; ++Frame)
    {
        const auto Index = static_cast<std::size_t>(Frame);
        Wave.Pcm[2 * Index] = FloatToPcm16(Mix.Left[Index] * Gain);
        Wave.Pcm[2 * Index + 1] = FloatToPcm16(Mix.Right[Index] * Gain);
    }
    if (!FPaths::MakeDirectoryTree(FPaths::GetPath(Output)) || !SaveWaveFile(Output, Wave))
    {
        std::fprintf(stderr, "SoundtrackGen: cannot write %s\n", Output.c_str());
        return 1;
    }
    return 0;
}
