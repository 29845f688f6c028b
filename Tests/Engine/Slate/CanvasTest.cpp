/*
 * Checks how a HUD's drawing calls become canvas records and then ordered draw elements. The
 * fixture's canvas is handed to a test HUD for the length of one draw, the HUD adds a rectangle
 * and a text, and the test reads back the records. Those records are then turned into window
 * elements, where the shadow becomes an element of its own. The HUD's public fields are the inputs
 * each case changes before drawing.
 */
#include "Engine/Slate/Canvas.h"

#include "Engine/Framework/HUD.h"
#include "Engine/Framework/World.h"
#include "Engine/Slate/Font.h"
#include "Engine/Slate/SlateFontCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Draws as the driving HUD does: a panel rectangle, then a shadowed text fitted to a width.
class ATestCanvasHud : public AHUD
{
    DROVANE_CLASS(ATestCanvasHud, AHUD)
public:
    void DrawHUD() override
    {
        Super::DrawHUD();
        ++Frames;
        // The canvas is set only during a draw, so a call at another time must leave before
        // touching it. The frame is counted before this check.
        if (Canvas == nullptr)
        {
            return;
        }
        // Relative to a height of 1080: 600 lines would give 0.556 and are raised to 0.65.
        const double Scale = std::clamp(Canvas->SizeY / 1080.0, 0.65, 1.8);
        Canvas->DrawRect(FLinearColor(0.009f, 0.017f, 0.025f, 0.91f), 28.0 * Scale, 28.0 * Scale, 360.0 * Scale,
                         100.0 * Scale);
        // Rounds to the nearest whole size, with 8 as the minimum. At scale 1, a Size of 0.5 gives
        // 13 and 0.2 gives 5, raised to 8; at scale 0.65, 0.5 gives 8.45 and so 8.
        const int FontSize = std::max(8, static_cast<int>(std::floor(Size * Scale * 26.0 + 0.5)));
        FCanvasTextItem Item(FVector2D(44.0 * Scale, 40.0 * Scale), Text,
                             FSlateFontInfo(UFont::FindFont(UFont::EngineFontPath), static_cast<float>(FontSize)),
                             FLinearColor(0.9f, 0.94f, 0.96f, 1.0f));
        float Width = 0.0f;
        float Height = 0.0f;
        Canvas->TextSize(Item.Font, Item.Text, Width, Height);
        // Only shrinks, and by the same factor on both axes to keep the letter shapes. A MaxWidth
        // of 0 turns fitting off and also keeps an empty text's zero width out of the division.
        if (MaxWidth > 0.0 && Width > MaxWidth)
        {
            Item.Scale = FVector2D(MaxWidth / Width, MaxWidth / Width);
        }
        Item.EnableShadow(FLinearColor(0.0f, 0.0f, 0.0f, 0.6f));
        Canvas->DrawItem(Item);
    }
    std::string Text = "Configuración";
    double Size = 0.5;
    double MaxWidth = 0.0;
    int Frames = 0;
};
} // namespace

class CanvasFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(EWorldType::Game);
        Hud = World->SpawnActor<ATestCanvasHud>();
        Canvas = NewObject<UCanvas>();
    }
    void TearDown() override
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        // The canvas is created without an owner in the world, so it is marked separately, before
        // the collection that frees both.
        Canvas->MarkAsGarbage();
        CollectGarbage();
    }
    UWorld* World = nullptr;
    ATestCanvasHud* Hud = nullptr;
    UCanvas* Canvas = nullptr;
};

TEST_F(CanvasFixture, RecordsRectanglesAndShadowedTextAtTheHudFontSize)
{
    struct FCase
    {
        const char* Name;
        std::int32_t SizeX, SizeY;
        double Size;
        double MaxWidth;
        float ExpectedFont;
        double ExpectedScale;
    };
    // Measured without naming a font, so this must match the HUD's engine font at size 13, or the
    // fitted case would not come out at exactly half.
    const double NaturalWidth = FSlateFontCache::Get().Measure("Configuración", FSlateFontInfo(nullptr, 13.0f)).X;
    const FCase Cases[] = {
        {"design height", 1920, 1080, 0.5, 0.0, 13.0f, 1.0},
        {"small text stays at 8", 1920, 1080, 0.2, 0.0, 8.0f, 1.0},
        {"clamped scale", 1024, 600, 0.5, 0.0, 8.0f, 1.0},
        {"fitted to half its width", 1920, 1080, 0.5, NaturalWidth / 2.0, 13.0f, 0.5},
        {"fits already", 1920, 1080, 0.5, NaturalWidth * 2.0, 13.0f, 1.0},
    };
    for (const FCase& Case : Cases)
    {
        Hud->Size = Case.Size;
        Hud->MaxWidth = Case.MaxWidth;
        Canvas->DrawWorldHuds(World, Case.SizeX, Case.SizeY);
        const std::vector<FCanvasDrawRecord>& Records = Canvas->GetDrawRecords();
        // Two records and not three: the shadow is a flag on the text record. The test stops here
        // on a mismatch because both entries are indexed below.
        ASSERT_EQ(Records.size(), 2u) << Case.Name;
        EXPECT_EQ(Records[0].Kind, FCanvasDrawRecord::EKind::Tile) << Case.Name;
        EXPECT_FLOAT_EQ(Records[0].Color.A, 0.91f) << Case.Name;
        const FCanvasDrawRecord& Text = Records[1];
        EXPECT_EQ(Text.Font.Size, Case.ExpectedFont) << Case.Name;
        EXPECT_NEAR(Text.Scale, Case.ExpectedScale, 1e-12) << Case.Name;
        EXPECT_NEAR(Text.Size.X, FSlateFontCache::Get().Measure(Text.Text, Text.Font).X * Case.ExpectedScale, 1e-9)
            << Case.Name;
        EXPECT_TRUE(Text.bShadow) << Case.Name;
        EXPECT_EQ(Text.ShadowOffset, FVector2D(1.0, 1.0)) << Case.Name;
    }

    // As draw elements: the rectangle, then the shadow one pixel down and right, then the text above it.
    FSlateWindowElementList Elements;
    // Uses the records of the last case, whose text is unscaled. Starting from layer 10, the
    // result is 3 higher, in step with the three elements.
    EXPECT_EQ(Canvas->AppendElements(Elements, 10), 13);
    const std::vector<const FSlateDrawElement*> Sorted = Elements.GetSortedElements();
    ASSERT_EQ(Sorted.size(), 3u);
    EXPECT_EQ(Sorted[0]->Type, ESlateDrawElementType::Box);
    EXPECT_EQ(Sorted[1]->Tint, FLinearColor(0.0f, 0.0f, 0.0f, 0.6f));
    EXPECT_EQ(Sorted[2]->Geometry.GetAbsolutePosition() + FVector2D(1.0, 1.0),
              Sorted[1]->Geometry.GetAbsolutePosition());
    EXPECT_DOUBLE_EQ(Sorted[2]->Geometry.GetScale(), 1.0);

    // A hidden HUD is not asked to draw; the canvas starts empty each frame.
    const int Frames = Hud->Frames;
    // The records of the previous draw are still in the canvas here, so the empty list below shows
    // that they are cleared even when nothing draws.
    Hud->bShowHUD = false;
    Canvas->DrawWorldHuds(World, 1920, 1080);
    EXPECT_EQ(Hud->Frames, Frames);
    EXPECT_TRUE(Canvas->GetDrawRecords().empty());
    EXPECT_EQ(Canvas->SizeX, 1920);
    EXPECT_EQ(Hud->Canvas, nullptr) << "the canvas is only there while drawing";
}
