// The game in a real window: on a virtual X server of its own, the built program shows the welcome, the track
// selector and a driving frame, and what the X server holds in the window is the frame the game itself captured.
// The window is then closed as a player would close it, and the program must end with code 0.
#include "Drovane/Program/ChildProcess.h"
#include "Drovane/Program/XvfbDisplay.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Render/PngFile.h"

#include <gtest/gtest.h>

#include "Drovane/Program/XWindowCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int ScreenWidth = 1280; // pixels: the window fills the virtual screen
constexpr int ScreenHeight = 720; // pixels
// Generous bounds for a loaded machine drawing on the software rasteriser; none of them paces the test.
constexpr auto CaptureTimeout = std::chrono::seconds(200);
constexpr auto ExitTimeout = std::chrono::seconds(60);
constexpr const char* WatchdogSeconds = "-Watchdog=280";

struct FWindowCase
{
    const char* Name;
    std::vector<std::string> Switches; // besides -SavedDir, the size and the watchdog
    const char* Capture;               // the game's own capture, relative to the saved folder
};

// Names the case in test listings rather than its bytes.
void PrintTo(const FWindowCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// How far two frames of the same size are apart.
struct FFrameDifference
{
    double MeanChannelDifference = 0.0; // 0..255, over R, G and B of every pixel
    double DifferingShare = 0.0;        // 0..1: pixels with a channel more than 40 apart
};

FFrameDifference Compare(const FRgbaImage& A, const FRgbaImage& B)
{
    FFrameDifference Difference;
    const std::size_t Count = static_cast<std::size_t>(A.Width) * A.Height;
    double Sum = 0.0;
    std::size_t Differing = 0;
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        int Largest = 0;
        for (std::size_t Channel = 0; Channel < 3; ++Channel)
        {
            const int Delta = std::abs(A.Pixels[Index * 4 + Channel] - B.Pixels[Index * 4 + Channel]);
            Sum += Delta;
            Largest = std::max(Largest, Delta);
        }
        Differing += Largest > 40 ? 1 : 0;
    }
    Difference.MeanChannelDifference = Sum / (3.0 * static_cast<double>(Count));
    Difference.DifferingShare = static_cast<double>(Differing) / static_cast<double>(Count);
    return Difference;
}

// The share of pixels that are not near black (some channel above 24).
double LitShare(const FRgbaImage& Image)
{
    const std::size_t Count = static_cast<std::size_t>(Image.Width) * Image.Height;
    std::size_t Lit = 0;
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        const std::uint8_t* Pixel = &Image.Pixels[Index * 4];
        Lit += std::max({Pixel[0], Pixel[1], Pixel[2]}) > 24 ? 1 : 0;
    }
    return Count > 0 ? static_cast<double>(Lit) / static_cast<double>(Count) : 0.0;
}

std::string ReadText(const std::string& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

class GameWindow : public testing::TestWithParam<FWindowCase>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Saved.Get().empty());
        if (!Display.Start(ScreenWidth, ScreenHeight, Saved / "Xvfb.log"))
        {
            GTEST_SKIP() << "no virtual X server for the real-window test: " << Display.GetError();
        }
    }

    FScopedTemporaryFolder Saved;
    FXvfbDisplay Display;
};

TEST_P(GameWindow, ShowsInTheWindowTheFrameTheGameCapturedAndClosesWithCodeZero)
{
    const FWindowCase& Case = GetParam();
    std::vector<std::string> Arguments = {DROVANE_PROGRAM_PATH, "-SavedDir=" + Saved.Get(),
                                          "-ResX=" + std::to_string(ScreenWidth),
                                          "-ResY=" + std::to_string(ScreenHeight), WatchdogSeconds};
    for (const std::string& Switch : Case.Switches)
    {
        Arguments.push_back(Switch.find("%SAVED%") == std::string::npos
                                ? Switch
                                : Switch.substr(0, Switch.find("%SAVED%")) + Saved.Get() +
                                      Switch.substr(Switch.find("%SAVED%") + 7));
    }
    const std::string CapturePath = Saved / Case.Capture;
    const std::string OutputPath = Saved / "Program.log";
    FChildProcess Game;
    ASSERT_TRUE(Game.Start(
        Arguments, {{"DISPLAY", Display.GetName()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}}, OutputPath));

    // The game writes its capture after the frame has been swapped into the window, and the frame stays as it is
    // (nothing moves on these screens and nobody presses a key), so the window shows that frame from then on.
    const auto Deadline = std::chrono::steady_clock::now() + CaptureTimeout;
    while (!std::filesystem::exists(CapturePath) && Game.IsRunning() && std::chrono::steady_clock::now() < Deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(std::filesystem::exists(CapturePath))
        << Case.Name << ": no capture; the program " << (Game.IsRunning() ? "still runs" : "ended") << ":\n"
        << ReadText(OutputPath);

    FXWindowCapture Server(Display.GetName());
    ASSERT_TRUE(Server.IsConnected());
    const std::optional<Window> GameWindow = Server.FindWindow("Drovane");
    ASSERT_TRUE(GameWindow.has_value()) << Case.Name << ": no window titled Drovane on the display";
    const FRgbaImage Shown = Server.Read(*GameWindow);
    FRgbaImage Captured;
    ASSERT_TRUE(ReadPngFile(CapturePath, Captured)) << Case.Name;
    ASSERT_EQ(Shown.Width, Captured.Width) << Case.Name;
    ASSERT_EQ(Shown.Height, Captured.Height) << Case.Name;

    const double ShownLit = LitShare(Shown);
    EXPECT_GT(ShownLit, 0.25) << Case.Name << ": the window is black";
    EXPECT_NEAR(ShownLit, LitShare(Captured), 0.02) << Case.Name;
    const FFrameDifference Difference = Compare(Shown, Captured);
    EXPECT_LT(Difference.MeanChannelDifference, 1.5) << Case.Name;
    EXPECT_LT(Difference.DifferingShare, 0.005) << Case.Name;

    Server.RequestClose(*GameWindow);
    const std::optional<int> ExitCode = Game.Wait(ExitTimeout);
    ASSERT_TRUE(ExitCode.has_value()) << Case.Name << ": the program did not end when its window was closed";
    EXPECT_EQ(*ExitCode, 0) << Case.Name << ":\n" << ReadText(OutputPath);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GameWindow,
    testing::Values(
        // The welcome, all of it shown, waiting for a key: its capture falls after the prompt has appeared.
        FWindowCase{"Welcome", {"KorvathStartScreenCapture=%SAVED%/Captures/Start.png"}, "Captures/Start.png"},
        FWindowCase{"TrackSelection",
                    {"KorvathTrackSelectionTest", "KorvathStartScreenCapture=%SAVED%/Captures/Start.png"},
                    "Captures/Start_Selection.png"},
        // The player's vehicle standing on the exhibition circuit in neutral, the HUD over the chase view.
        FWindowCase{"Driving",
                    {"KorvathSkipIntro", "KorvathCapture", "KorvathCaptureTime=3",
                     "KorvathCapturePath=%SAVED%/Captures/Driving.png"},
                    "Captures/Driving.png"}),
    [](const testing::TestParamInfo<FWindowCase>& Info) { return std::string(Info.param.Name); });
} // namespace
