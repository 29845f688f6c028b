// The built program, headless, photographs the obstacle course at noon twice, once in its default weather and
// once with the dense-fog preset from the command line: the fog must show in the game's own capture.
#include "Drovane/Program/ChildProcess.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Render/PngFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string ReadText(const std::string& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

double Luminance(const FRgbaImage::FPixel& Pixel)
{
    return (Pixel.R + Pixel.G + Pixel.B) / 3.0;
}

// Mean luminance, 0..255, of the view between the HUD's side panels and below its banners, where only the scene
// is drawn.
double SceneLuminance(const FRgbaImage& Image)
{
    double Sum = 0.0;
    int Count = 0;
    for (int Y = Image.Height / 5; Y < Image.Height * 3 / 4; Y += 2)
    {
        for (int X = Image.Width / 4; X < Image.Width * 3 / 4; X += 2)
        {
            Sum += Luminance(Image.GetPixel(X, Y));
            ++Count;
        }
    }
    return Sum / Count;
}

// Share of that part's pixels whose luminance moved by more than 8 of 255.
double ChangedShare(const FRgbaImage& A, const FRgbaImage& B)
{
    int Changed = 0;
    int Count = 0;
    for (int Y = A.Height / 5; Y < A.Height * 3 / 4; Y += 2)
    {
        for (int X = A.Width / 4; X < A.Width * 3 / 4; X += 2)
        {
            Changed += std::abs(Luminance(A.GetPixel(X, Y)) - Luminance(B.GetPixel(X, Y))) > 8.0;
            ++Count;
        }
    }
    return static_cast<double>(Changed) / Count;
}
} // namespace

TEST(KorvathWeatherCapture, DenseFogVisiblyChangesTheObstacleCourseAtNoon)
{
    FScopedTemporaryFolder Saved;
    ASSERT_FALSE(Saved.Get().empty());
    struct FRun
    {
        const char* Name;
        std::vector<std::string> Switches;
        FChildProcess Game;
        FRgbaImage Capture;
    };
    FRun Runs[] = {{"default weather", {}, {}, {}}, {"dense fog", {"KorvathWeatherProfile=2"}, {}, {}}};
    for (std::size_t I = 0; I < std::size(Runs); ++I)
    {
        FRun& Run = Runs[I];
        const std::string Folder = Saved / ("Run" + std::to_string(I));
        std::vector<std::string> Arguments = {DROVANE_PROGRAM_PATH,
                                              "-Headless",
                                              "-Watchdog=280",
                                              "-SavedDir=" + Folder,
                                              "KorvathSkipIntro",
                                              "KorvathTest=Reverse",
                                              "KorvathTestTrack=obstacle-course",
                                              "KorvathHour=12",
                                              "KorvathCapture",
                                              "KorvathCaptureTime=1",
                                              "KorvathCapturePath=" + Folder + "/Noon.png"};
        Arguments.insert(Arguments.end(), Run.Switches.begin(), Run.Switches.end());
        ASSERT_TRUE(Run.Game.Start(Arguments, {}, Saved / ("Run" + std::to_string(I) + ".log"))) << Run.Name;
    }
    for (std::size_t I = 0; I < std::size(Runs); ++I)
    {
        FRun& Run = Runs[I];
        // The picture is written to a temporary file and renamed into place, so once it is there it is whole and
        // the run has nothing more to give. The bound is generous for a loaded machine and paces nothing.
        const std::string Path = Saved / ("Run" + std::to_string(I) + "/Noon.png");
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(280);
        while (!std::filesystem::exists(Path) && Run.Game.IsRunning() && std::chrono::steady_clock::now() < Deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Run.Game.Stop();
        const std::string Log = ReadText(Saved / ("Run" + std::to_string(I) + ".log"));
        ASSERT_TRUE(ReadPngFile(Path, Run.Capture)) << Run.Name << ": no capture at " << Path << "\n" << Log;
    }
    const FRgbaImage& Clear = Runs[0].Capture;
    const FRgbaImage& Fog = Runs[1].Capture;
    ASSERT_EQ(Clear.Width, Fog.Width);
    ASSERT_EQ(Clear.Height, Fog.Height);
    const double ClearScene = SceneLuminance(Clear);
    const double FogScene = SceneLuminance(Fog);
    const double Changed = ChangedShare(Clear, Fog);
    // The dense fog veils the whole view: its brightness moves and nearly every pixel of the scene changes.
    EXPECT_GT(std::abs(FogScene - ClearScene), 8.0)
        << "scene luminance " << ClearScene << " without fog, " << FogScene << " with";
    EXPECT_GT(Changed, 0.5) << "the fog covers most of the view";
}
