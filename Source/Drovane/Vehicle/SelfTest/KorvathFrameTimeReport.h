// The run report's timing keys: the frame times of the measured window and the average cost of a physics step.
#pragma once

#include "Engine/Core/Json.h"

#include <cstdint>
#include <vector>

struct FKorvathFrameTimes
{
    std::vector<double> FrameMs;  // ms, each sampled frame's delta time, in frame order
    double GameThreadMsSum = 0.0; // ms over SampledFrames
    double RenderThreadMsSum = 0.0;
    std::int32_t SampledFrames = 0;
    double GpuMsSum = 0.0; // ms over GpuFrames, the frames the engine reported a GPU time for
    std::int32_t GpuFrames = 0;
    double PhysicsStepMsSum = 0.0; // ms over PhysicsSteps
    std::int32_t PhysicsSteps = 0;
};

// Adds "medianFrameMs" and "p95FrameMs" (element n / 2 and min(n - 1, 0.95 n) of the sorted times), the game- and
// render-thread averages, "gpuAverageMs" and "customPhysicsAverageMs", each only when it has samples.
void WriteKorvathFrameTimes(FJsonObject& Report, const FKorvathFrameTimes& Times);
