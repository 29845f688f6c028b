/*
 * Turns the collected samples into report keys: order statistics for the frame times, sum over
 * count for the rest.
 */
#include "Drovane/Vehicle/SelfTest/KorvathFrameTimeReport.h"

#include <algorithm>
#include <cmath>

void WriteKorvathFrameTimes(FJsonObject& Report, const FKorvathFrameTimes& Times)
{
    if (!Times.FrameMs.empty())
    {
        // Sorting a copy leaves FrameMs in frame order.
        std::vector<double> Sorted = Times.FrameMs;
        std::sort(Sorted.begin(), Sorted.end());
        const std::size_t Count = Sorted.size();
        // With 50 frames 0.95 x 50 = 47.5 is floored to index 47, while the median takes index 25,
        // the upper of the two middle values.
        const std::size_t P95 =
            std::min(Count - 1, static_cast<std::size_t>(std::floor(0.95 * static_cast<double>(Count))));
        Report.SetNumberField("medianFrameMs", Sorted[Count / 2]);
        Report.SetNumberField("p95FrameMs", Sorted[P95]);
    }
    if (Times.SampledFrames > 0)
    {
        Report.SetNumberField("gameThreadAverageMs", Times.GameThreadMsSum / Times.SampledFrames);
        Report.SetNumberField("renderThreadAverageMs", Times.RenderThreadMsSum / Times.SampledFrames);
    }
    if (Times.GpuFrames > 0)
    {
        Report.SetNumberField("gpuAverageMs", Times.GpuMsSum / Times.GpuFrames);
    }
    if (Times.PhysicsSteps > 0)
    {
        Report.SetNumberField("customPhysicsAverageMs", Times.PhysicsStepMsSum / Times.PhysicsSteps);
    }
}
