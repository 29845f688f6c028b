// The built program with the settings panel, headless: a self-test run's report lists the panel's texts with the
// graphics section's live lines, and a rendered capture with the menu open shows the dark 440-pixel column with its
// text at the right edge.
#include "Drovane/Program/ChildProcess.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Render/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
double Luma(const FRgbaImage::FPixel& P)
{
    return 0.2126 * P.R + 0.7152 * P.G + 0.0722 * P.B;
}

bool SameColour(const FRgbaImage::FPixel& A, const FRgbaImage::FPixel& B)
{
    return std::abs(A.R - B.R) <= 6 && std::abs(A.G - B.G) <= 6 && std::abs(A.B - B.B) <= 6;
}
} // namespace

TEST(KorvathPanelRun, LocalizationReportListsThePanelTextsWithTheGraphicsLines)
{
    FScopedTemporaryFolder Saved;
    ASSERT_FALSE(Saved.Get().empty());
    const std::string Report = Saved / "Static.json";
    FChildProcess Game;
    ASSERT_TRUE(Game.Start({DROVANE_PROGRAM_PATH, "-Headless", "-NullRHI", "-Watchdog=170", "-SavedDir=" + Saved.Get(),
                            "KorvathTestTrack=obstacle-course", "KorvathTest=Static", "KorvathLocalizationDiagnostics",
                            "KorvathReport=" + Report},
                           {}, Saved / "run.log"));
    // Only a guard for a loaded machine: the run ends by itself once its simulated time is up.
    ASSERT_TRUE(Game.Wait(std::chrono::seconds(180)).has_value());

    std::string Text;
    ASSERT_EQ(FFileHelper::LoadFileToString(Text, Report), EFileReadStatus::Ok);
    const std::optional<FJsonObject> Root = FJson::ParseObject(Text);
    ASSERT_TRUE(Root.has_value());
    FJsonObject Localization;
    FJsonObject Panel;
    ASSERT_TRUE(Root->TryGetObjectField("localization", Localization));
    ASSERT_TRUE(Localization.TryGetObjectField("panel", Panel));
    std::vector<FJsonValue> Values;
    ASSERT_TRUE(Panel.TryGetArrayField("texts", Values));
    std::vector<std::string> Texts;
    for (const FJsonValue& Value : Values)
    {
        std::string Entry;
        EXPECT_TRUE(Value.TryGetString(Entry));
        Texts.push_back(Entry);
    }
    ASSERT_FALSE(Texts.empty());
    EXPECT_EQ(Texts.front(), "VEHICLE AND SCENE");
    const auto Listed = [&Texts](const std::string& Wanted)
    { return std::find(Texts.begin(), Texts.end(), Wanted) != Texts.end(); };
    for (const char* Mode :
         {"Automatic", "Native TSR", "NVIDIA DLAA", "DLSS Quality", "DLSS Balanced", "DLSS Performance"})
    {
        EXPECT_TRUE(Listed(Mode)) << Mode;
    }
    EXPECT_TRUE(Listed("Active: Native TSR · input 1920 × 1080 · output 1920 × 1080 (100%)\n"
                       "DLAA/DLSS unavailable on this GPU or driver; using native TSR."));
    EXPECT_TRUE(Listed("Changes apply immediately. Save to keep them."));
}

TEST(KorvathPanelRun, MenuCaptureShowsTheDarkColumnWithTextAtTheRight)
{
    FScopedTemporaryFolder Saved;
    ASSERT_FALSE(Saved.Get().empty());
    const std::string Capture = Saved / "Menu.png";
    FChildProcess Game;
    ASSERT_TRUE(Game.Start({DROVANE_PROGRAM_PATH, "-Headless", "-Watchdog=280", "-SavedDir=" + Saved.Get(),
                            "KorvathTestTrack=obstacle-course", "KorvathTest=CourseStatic", "KorvathCapture",
                            "KorvathCaptureMenu", "KorvathCaptureTime=0.5", "KorvathCapturePath=" + Capture},
                           {}, Saved / "run.log"));
    // The screenshot is renamed into place once written; the run is ended as soon as it is there. The bound is
    // only a guard for a loaded machine.
    FRgbaImage Image;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(280);
    bool bRead = false;
    while (!(bRead = ReadPngFile(Capture, Image)) && Game.IsRunning() && std::chrono::steady_clock::now() < Deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    bRead = bRead || ReadPngFile(Capture, Image);
    Game.Stop();
    ASSERT_TRUE(bRead) << "no capture at " << Capture;
    ASSERT_EQ(Image.Width, 1920);
    ASSERT_EQ(Image.Height, 1080);

    // The column's 24-pixel inner margin keeps a band of its plain background along its left edge, however far
    // the rows reach down: one dark colour from inside that band to the column's edge.
    constexpr std::int32_t InsideMargin = 1920 - 440 + 12;
    const FRgbaImage::FPixel Background = Image.GetPixel(InsideMargin, 1040);
    EXPECT_LT(Luma(Background), 70.0);
    std::vector<std::int32_t> LeftEdges;
    for (std::int32_t Y = 1060; Y < 1078; Y += 2)
    {
        std::int32_t X = InsideMargin;
        while (X > 0 && SameColour(Image.GetPixel(X - 1, Y), Background))
        {
            --X;
        }
        LeftEdges.push_back(X);
    }
    std::nth_element(LeftEdges.begin(), LeftEdges.begin() + LeftEdges.size() / 2, LeftEdges.end());
    EXPECT_NEAR(LeftEdges[LeftEdges.size() / 2], 1920 - 440, 1);

    // The title and the first rows are light text on it.
    std::int32_t Light = 0;
    for (std::int32_t Y = 20; Y < 140; ++Y)
    {
        for (std::int32_t X = 1480; X < 1920; ++X)
        {
            Light += Luma(Image.GetPixel(X, Y)) > 180.0 ? 1 : 0;
        }
    }
    EXPECT_GT(Light, 500);
}
