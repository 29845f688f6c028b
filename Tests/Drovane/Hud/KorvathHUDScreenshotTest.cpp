/*
 * Lets the scripted pilot drive for 240 frames, draws the world's HUDs on a 1920 by 1080 canvas
 * and checks them twice, first as draw records and then as pixels. The expected texts are built
 * from the vehicle's state snapshot and from the track it drives on, so they follow whatever speed
 * the run reaches. The figures record found in the first half gives the rectangle whose pixels are
 * counted in the second.
 */
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Hud/KorvathHUD.h"
#include "Drovane/Hud/KorvathHudSettings.h"
#include "Engine/Framework/SceneComponent.h"
#include "Engine/Render/PngFile.h"
#include "Engine/Slate/Canvas.h"
#include "Engine/Slate/DrawElements.h"
#include "Engine/Slate/SlateSoftwareRenderer.h"

#include <cmath>
#include <cstdio>

namespace
{
class KorvathHUDScreenshot : public KorvathVehicleTestWorld
{
};
} // namespace

TEST_F(KorvathHUDScreenshot, DrivingVehicleShowsItsSpeedAndEngineFiguresFromTheSnapshot)
{
    // The scripted pilot drives at a steady 2 m/s along the road.
    StartOn(KorvathMaps::Exhibition, "-KorvathTest=ExhibitionDrive");
    for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
    {
        SetHudPanelEnabled(Panel, true);
    }
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    RunFrames(60 * 4);

    // No frame runs between the drawing and the snapshot, so both describe the same vehicle state;
    // a frame in between could change the figures and the text match would fail.
    UCanvas* Canvas = NewObject<UCanvas>();
    Canvas->DrawWorldHuds(World(), 1920, 1080);
    const FKorvathVehicleState State = Car->GetStateSnapshot();
    ASSERT_GT(std::abs(State.Speed), 1.0) << "the vehicle should be driving";

    char Speed[32];
    // The speed goes from m/s to km/h and is padded to three digits: 2 m/s is 7.2 km/h and reads
    // 007.
    std::snprintf(Speed, sizeof(Speed), "%03.0f", ZeroBelowHudPrecision(std::abs(State.Speed) * 3.6, 0));
    const std::string Figures = FormatHudNumber(State.EngineRpm, 0) + " RPM    " +
                                FormatHudNumber(State.EngineTorque, 0) + " Nm    " +
                                FormatHudNumber(State.EnginePower, 1) + " kW";
    // The title and the subtitle come from the track the vehicle drives on.
    const AKorvathEnvironment* Environment = Car->SceneController.Get();
    ASSERT_NE(Environment, nullptr);
    const std::string Title = Environment->GetTrackDisplayName();
    const std::string Sector = Environment->GetSectorNameAt(Car->GetRootComponent()->GetComponentLocation());
    ASSERT_FALSE(Sector.empty());
    const FCanvasDrawRecord* SpeedText = nullptr;
    const FCanvasDrawRecord* FiguresText = nullptr;
    const FCanvasDrawRecord* TitleText = nullptr;
    const FCanvasDrawRecord* SubtitleText = nullptr;
    for (const FCanvasDrawRecord& Record : Canvas->GetDrawRecords())
    {
        // Each pointer keeps its value unless the record matches, so it ends on the last match or
        // stays null when there is none.
        SpeedText = Record.Text == Speed ? &Record : SpeedText;
        FiguresText = Record.Text == Figures ? &Record : FiguresText;
        TitleText = Record.Text == Title ? &Record : TitleText;
        // Only the start is compared, because the hour follows the separator and this test does
        // not fix it.
        SubtitleText = Record.Text.rfind(Sector + " · ", 0) == 0 ? &Record : SubtitleText;
    }
    ASSERT_NE(TitleText, nullptr) << Title;
    EXPECT_NE(SubtitleText, nullptr) << Sector;
    ASSERT_NE(SpeedText, nullptr) << Speed;
    ASSERT_NE(FiguresText, nullptr) << Figures;
    EXPECT_DOUBLE_EQ(FiguresText->Position.X, 46.0);
    EXPECT_DOUBLE_EQ(FiguresText->Position.Y, 1080.0 - 214.0 + 122.0);

    // The picture shows the figures: light text pixels over the dark panel where the line is drawn.
    FSlateWindowElementList Elements;
    Canvas->AppendElements(Elements, 0);
    const FRgbaImage Image = FSlateSoftwareRenderer::Render(Elements, 1920, 1080, FLinearColor(0.3f, 0.5f, 0.8f, 1));
    ASSERT_TRUE(WritePngFile(SavedDir + "/HudDriving.png", Image));
    int LightPixels = 0;
    int PanelPixels = 0;
    for (int Y = static_cast<int>(FiguresText->Position.Y);
         Y < static_cast<int>(FiguresText->Position.Y + FiguresText->Size.Y); ++Y)
    {
        for (int X = 46; X < static_cast<int>(46.0 + FiguresText->Size.X); ++X)
        {
            const FRgbaImage::FPixel Pixel = Image.GetPixel(X, Y);
            // Pixels between the two limits, such as blended glyph edges, count as neither.
            LightPixels += Pixel.R > 200 && Pixel.G > 200 && Pixel.B > 200 ? 1 : 0;
            PanelPixels += Pixel.R < 40 && Pixel.G < 40 && Pixel.B < 50 ? 1 : 0;
        }
    }
    EXPECT_GT(LightPixels, 100);
    EXPECT_GT(PanelPixels, 100);
    Canvas->MarkAsGarbage();
}
