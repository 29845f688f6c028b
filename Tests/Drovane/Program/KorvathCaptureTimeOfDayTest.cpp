// The built program, headless, captures the obstacle course at noon and late at night: the sky is bright by day and
// dark at night, when the lamps glow out of the dark scene.
#include "Drovane/Program/ChildProcess.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Render/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct FRegion
{
    double Left, Top, Right, Bottom; // fractions of the image
};

// Clear of the HUD: the sky band above the panels, and the road ahead between them.
constexpr FRegion SkyBand{0.3, 0.0, 0.7, 0.03};
constexpr FRegion Scene{0.25, 0.25, 0.75, 0.8};

std::vector<double> LumaOf(const FRgbaImage& Image, const FRegion& Region)
{
    std::vector<double> Values;
    for (std::int32_t Y = static_cast<std::int32_t>(Region.Top * Image.Height);
         Y < static_cast<std::int32_t>(Region.Bottom * Image.Height); ++Y)
    {
        for (std::int32_t X = static_cast<std::int32_t>(Region.Left * Image.Width);
             X < static_cast<std::int32_t>(Region.Right * Image.Width); ++X)
        {
            const FRgbaImage::FPixel P = Image.GetPixel(X, Y);
            Values.push_back(0.2126 * P.R + 0.7152 * P.G + 0.0722 * P.B);
        }
    }
    return Values;
}

double Mean(const std::vector<double>& Values)
{
    double Sum = 0.0;
    for (const double Value : Values)
    {
        Sum += Value;
    }
    return Values.empty() ? 0.0 : Sum / static_cast<double>(Values.size());
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
    {
        return 0.0;
    }
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2), Values.end());
    return Values[Values.size() / 2];
}

struct FCapture
{
    const char* Hour;
    std::string Path;
    FChildProcess Game;
    FRgbaImage Image;
    bool bRead = false;
};
} // namespace

TEST(KorvathCaptureTimeOfDay, ObstacleCourseSkyIsBrightAtNoonAndDarkWithLampGlowAtNight)
{
    FScopedTemporaryFolder Saved;
    ASSERT_FALSE(Saved.Get().empty());
    FCapture Captures[2];
    Captures[0].Hour = "12";
    Captures[1].Hour = "23";
    for (FCapture& Capture : Captures)
    {
        const std::string Folder = Saved / Capture.Hour;
        Capture.Path = Folder + ".png";
        ASSERT_TRUE(Capture.Game.Start({DROVANE_PROGRAM_PATH, "-Headless", "-Watchdog=280", "-SavedDir=" + Folder,
                                        "KorvathTestTrack=obstacle-course", "KorvathTest=CourseStatic",
                                        std::string("KorvathHour=") + Capture.Hour, "KorvathCapture",
                                        "KorvathCaptureTime=0.5", "KorvathCapturePath=" + Capture.Path},
                                       {}, Folder + ".log"));
    }
    // The screenshot is renamed into place once written, so a readable file is a whole one. The bound is only a
    // guard for a loaded machine; the run is ended as soon as its capture is there.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(280);
    for (FCapture& Capture : Captures)
    {
        while (!(Capture.bRead = ReadPngFile(Capture.Path, Capture.Image)) && Capture.Game.IsRunning() &&
               std::chrono::steady_clock::now() < Deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        Capture.bRead = Capture.bRead || ReadPngFile(Capture.Path, Capture.Image);
        Capture.Game.Stop();
        ASSERT_TRUE(Capture.bRead) << Capture.Hour << ": no capture at " << Capture.Path;
    }

    const double NoonSky = Mean(LumaOf(Captures[0].Image, SkyBand));
    const double NightSky = Mean(LumaOf(Captures[1].Image, SkyBand));
    EXPECT_GT(NoonSky, 120.0) << "a bright sky at noon";
    EXPECT_LT(NightSky, 60.0) << "a dark sky at night";
    const std::vector<double> NightScene = LumaOf(Captures[1].Image, Scene);
    EXPECT_LT(Median(NightScene), 90.0) << "the night scene is dark";
    const auto Glowing = std::count_if(NightScene.begin(), NightScene.end(), [](double Luma) { return Luma > 200.0; });
    EXPECT_GT(Glowing, 400) << "the lamps glow out of the dark";
}
