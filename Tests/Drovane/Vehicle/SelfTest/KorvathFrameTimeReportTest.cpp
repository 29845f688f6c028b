/*
 * Checks the frame time figures written into a JSON report: the ranks taken from the sorted frame
 * times, and the averages formed from sums and their own sample counts. Each case fills a times
 * record, writes it to a fresh report and reads back either the values or the list of keys.
 */
#include "Drovane/Vehicle/SelfTest/KorvathFrameTimeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(KorvathFrameTimeReport, MedianAndPercentileAreTheSortedElementsOfTheirRanks)
{
    // 100 distinct times, shuffled: the sorted element k is 10 + k.
    FKorvathFrameTimes Times;
    for (int K = 0; K < 100; ++K)
    {
        Times.FrameMs.push_back(10.0 + K);
    }
    // The fixed seed gives the same shuffle on repeated runs; an unsorted pick would then miss the
    // expected ranks.
    std::shuffle(Times.FrameMs.begin(), Times.FrameMs.end(), std::mt19937(7));
    FJsonObject Report;
    WriteKorvathFrameTimes(Report, Times);
    double Median = 0.0;
    double P95 = 0.0;
    ASSERT_TRUE(Report.TryGetNumberField("medianFrameMs", Median));
    ASSERT_TRUE(Report.TryGetNumberField("p95FrameMs", P95));
    // 60 is element 50, the upper of the two middle ones, not their mean of 59.5; 105 is element
    // 95.
    EXPECT_EQ(Median, 60.0);
    EXPECT_EQ(P95, 105.0);
}

TEST(KorvathFrameTimeReport, EachAverageIsWrittenOnlyWithItsOwnSamples)
{
    struct FCase
    {
        const char* Name;
        FKorvathFrameTimes Times;
        std::vector<std::string> Keys; // in file order
    };
    FKorvathFrameTimes Nothing;
    FKorvathFrameTimes NoGpu;
    NoGpu.FrameMs = {16.0};
    NoGpu.GameThreadMsSum = 8.0;
    NoGpu.RenderThreadMsSum = 4.0;
    NoGpu.SampledFrames = 2;
    // The sample counts 2, 3 and 4 differ on purpose, so a sum divided by the wrong count shows: 8
    // / 2 = 4, 9 / 3 = 3 and 1 / 4 = 0.25.
    FKorvathFrameTimes Everything = NoGpu;
    Everything.GpuMsSum = 9.0;
    Everything.GpuFrames = 3;
    Everything.PhysicsStepMsSum = 1.0;
    Everything.PhysicsSteps = 4;
    // One frame: both ranks are element 0.
    const FCase Cases[] = {
        {"no samples", Nothing, {}},
        {"no GPU time", NoGpu, {"medianFrameMs", "p95FrameMs", "gameThreadAverageMs", "renderThreadAverageMs"}},
        {"every sample",
         Everything,
         {"medianFrameMs", "p95FrameMs", "gameThreadAverageMs", "renderThreadAverageMs", "gpuAverageMs",
          "customPhysicsAverageMs"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FJsonObject Report;
        WriteKorvathFrameTimes(Report, Case.Times);
        // Compares order as well as presence. A missing key stands for a missing measurement, so
        // no average is formed from zero samples.
        EXPECT_EQ(Report.GetKeys(), Case.Keys);
    }
    FJsonObject Report;
    WriteKorvathFrameTimes(Report, Everything);
    double Value = 0.0;
    ASSERT_TRUE(Report.TryGetNumberField("gameThreadAverageMs", Value));
    EXPECT_EQ(Value, 4.0);
    ASSERT_TRUE(Report.TryGetNumberField("gpuAverageMs", Value));
    EXPECT_EQ(Value, 3.0);
    ASSERT_TRUE(Report.TryGetNumberField("customPhysicsAverageMs", Value));
    EXPECT_EQ(Value, 0.25);
}
