#include "Drovane/Environment/KorvathWeatherTrace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Frames of Dt seconds for Seconds of weather time; the count of samples taken.
std::size_t RunTrace(FKorvathWeatherTrace& Trace, float Dt, int Frames)
{
    for (int Frame = 0; Frame < Frames; ++Frame)
    {
        if (Trace.IsSampleDue(Dt))
        {
            FKorvathWeatherSample Sample;
            Sample.Seconds = (Frame + 1) * static_cast<double>(Dt);
            Trace.Append(Sample);
        }
    }
    return Trace.WeatherTimeline.size();
}

double ReadNumber(const FJsonObject& Object, const char* Key)
{
    double Value = -1.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}
} // namespace

TEST(KorvathWeatherTrace, SamplesOnTheFirstFrameThenEveryHalfSecondUpTo250)
{
    // An eighth of a second divides the period, so 125 s of weather time hold exactly the limit.
    FKorvathWeatherTrace Trace;
    EXPECT_EQ(RunTrace(Trace, 0.125f, 1000), 250u);
    EXPECT_EQ(ReadNumber(Trace.WeatherTimeline[0], "seconds"), 0.125);
    EXPECT_EQ(ReadNumber(Trace.WeatherTimeline[1], "seconds"), 0.625);
    EXPECT_EQ(ReadNumber(Trace.WeatherTimeline[249], "seconds"), 124.625);
    EXPECT_EQ(RunTrace(Trace, 0.125f, 4000), 250u) << "the trace stops for good";
}

TEST(KorvathWeatherTrace, PeriodIsTheFirstFrameAtOrAfterHalfASecond)
{
    // The countdown restarts at 0.5 s instead of carrying the overshoot: at 0.016 s frames a sample comes every
    // 32 frames (0.512 s), so 125 s hold 245 samples, not 250.
    FKorvathWeatherTrace Trace;
    EXPECT_EQ(RunTrace(Trace, 0.016f, 7813), 245u);
}

TEST(KorvathWeatherTrace, SampleKeysComeInTheirOrder)
{
    FKorvathWeatherSample Sample;
    Sample.ActiveVolumes = 3;
    Sample.MeanRadiusM = 2.5;
    const FJsonObject Object = Sample.ToJson();
    const std::vector<std::string> Expected = {"seconds", "fog",     "dust",        "volumeRenderer", "activeVolumes",
                                               "born",    "expired", "peakDensity", "meanRadiusM"};
    EXPECT_EQ(Object.GetKeys(), Expected);
    EXPECT_EQ(ReadNumber(Object, "activeVolumes"), 3.0);
    EXPECT_EQ(ReadNumber(Object, "meanRadiusM"), 2.5);
}
