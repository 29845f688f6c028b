/*
 * Checks the welcome widget on its own: its layout, its timeline, the loading card, its input and
 * its scaling to the viewport. The tests set the widget's public state by hand, move the clock and
 * paint it into an element list, then compare the stored rectangles and the painted elements.
 * Opacities follow from the clock and the two start times, TimelineStart and FadeStart, so a test
 * can jump to a moment without running the frames before it. Layout numbers are in design units on
 * a 1920 x 1080 canvas.
 */
#include "Drovane/StartScreen/KorvathStartScreen.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "KorvathStartScreenTestSupport.h"

namespace
{
// Builds the normal welcome, or the loading card when bLoading is true. The card is also built
// without an owner.
std::shared_ptr<SKorvathStartScreen> MakeWelcome(AKorvathStartScreenController* Owner, bool bLoading = false)
{
    return SNew<SKorvathStartScreen>(SKorvathStartScreen::FArguments().Owner(Owner).bLoading(bLoading));
}

// The tolerance of 0.01 lets the tables write a height of 853.333 for a repeating fraction.
void ExpectRect(const FKorvathDesignRect& Rect, double X, double Y, double W, double H, const char* Name)
{
    EXPECT_NEAR(Rect.X, X, 0.01) << Name;
    EXPECT_NEAR(Rect.Y, Y, 0.01) << Name;
    EXPECT_NEAR(Rect.Width, W, 0.01) << Name;
    EXPECT_NEAR(Rect.Height, H, 0.01) << Name;
}
} // namespace

using KorvathStartScreen = FKorvathStartScreenTest;

// The picture is scaled by the smaller of the two ratios and centred. For 2048 x 1024 that is 1920
// / 2048 = 0.9375, giving 1920 x 960 with (1080 - 960) / 2 = 60 above it. The title keeps its size
// and starts 40 below the picture's top edge.
TEST_F(KorvathStartScreen, PictureFitsTheCanvasAndTheTitleMustStayInsideIt)
{
    struct FCase
    {
        const char* Name;
        FVector2D BackgroundSize; // image size; (0, 0) keeps the widget's default for a missing texture
        FKorvathDesignRect Background;
        FKorvathDesignRect Title;
        bool bFits;
    };
    // In the last row the picture is only 540 high and starts at 270, so the title starts at 310
    // and ends at 310 + 853.333 = 1163.333, beyond the canvas height of 1080. The other two titles
    // end at 893.333 and 953.333 and fit.
    const FCase Cases[] = {
        {"no texture", FVector2D(), {0, 0, 1920, 1080}, {960, 40, 960, 853.333}, true},
        {"2048 x 1024", FVector2D(2048, 1024), {0, 60, 1920, 960}, {960, 100, 960, 853.333}, true},
        {"3840 x 1080", FVector2D(3840, 1080), {0, 270, 1920, 540}, {960, 310, 960, 853.333}, false},
    };
    for (const FCase& Case : Cases)
    {
        std::shared_ptr<SKorvathStartScreen> Welcome = MakeWelcome(Owner);
        if (Case.BackgroundSize.X > 0.0)
        {
            Welcome->BackgroundBrush.ImageSize = Case.BackgroundSize;
        }
        FSlateWindowElementList Elements;
        // At this viewport size the canvas scale is 1. The rectangles are read after the paint,
        // once the changed image size has been used.
        App().PaintWidget(Welcome, FVector2D(1920, 1080), Elements);
        ExpectRect(Welcome->BackgroundRect, Case.Background.X, Case.Background.Y, Case.Background.Width,
                   Case.Background.Height, Case.Name);
        ExpectRect(Welcome->TitleRect, Case.Title.X, Case.Title.Y, Case.Title.Width, Case.Title.Height, Case.Name);
        EXPECT_EQ(Welcome->bCopyFitsViewport, Case.bFits) << Case.Name;
    }
}

// GetPhaseOpacity takes the second at which a phase begins and eases from 0 to 1 over one second.
// The title begins at 2.0, so at 2.25 its progress is 0.25 and its opacity 3 * 0.25^2 - 2 * 0.25^3
// = 0.15625, where a linear ramp would give 0.25.
TEST_F(KorvathStartScreen, TimelineOpacitiesPromptAndFadeFollowTheClock)
{
    std::shared_ptr<SKorvathStartScreen> Welcome = MakeWelcome(Owner);
    // TimelineStart has not been set yet, so nothing may be visible, however large the clock
    // reading is.
    EXPECT_EQ(Welcome->GetPhaseOpacity(0.0), 0.0) << "before the timeline starts";
    EXPECT_EQ(Welcome->GetFadeOutOpacity(), 1.0);
    const double Start = Clock.Now;
    Welcome->TimelineStart = Start;

    struct FCase
    {
        double T;
        double Background, Title, Capabilities;
        bool bPrompt;
        const char* Phase;
    };
    const FCase Cases[] = {
        {0.0, 0.0, 0.0, 0.0, false, "BackgroundFade"},   {0.5, 0.5, 0.0, 0.0, false, "BackgroundFade"},
        {2.25, 1.0, 0.15625, 0.0, false, "TitleFade"},   {4.5, 1.0, 1.0, 0.5, false, "CapabilitiesFade"},
        {6.9, 1.0, 1.0, 1.0, false, "CapabilitiesHold"}, {7.0, 1.0, 1.0, 1.0, true, "AwaitInput"},
    };
    const std::string Prompt = Localize("Presioná cualquier tecla para continuar...");
    const std::string FirstCapability = Localize("Física configurable");
    for (const FCase& Case : Cases)
    {
        Clock.Now = Start + Case.T;
        EXPECT_NEAR(Welcome->GetPhaseOpacity(0.0), Case.Background, 1e-9) << Case.T;
        EXPECT_NEAR(Welcome->GetPhaseOpacity(2.0), Case.Title, 1e-9) << Case.T;
        EXPECT_NEAR(Welcome->GetPhaseOpacity(4.0), Case.Capabilities, 1e-9) << Case.T;
        EXPECT_STREQ(Welcome->GetPhaseName(), Case.Phase) << Case.T;
        FSlateWindowElementList Elements;
        App().PaintWidget(Welcome, FVector2D(1920, 1080), Elements);
        // The prompt is left out of the element list until 7.0 s. The capability lines differ:
        // they are painted from the start with an alpha of 0, which is why their count is 2 in
        // each row.
        const auto PromptTexts = TextElements(Elements, Prompt);
        EXPECT_EQ(PromptTexts.size(), Case.bPrompt ? 2u : 0u) << Case.T << ": text and shadow";
        const auto Capability = TextElements(Elements, FirstCapability);
        ASSERT_EQ(Capability.size(), 2u);
        // Text is painted as a pair, shadow first and the text itself second. The shadow has 0.8
        // of the text's alpha, so at 4.5 s the two are 0.4 and 0.5.
        EXPECT_NEAR(Capability[1]->Tint.A, Case.Capabilities, 1e-6) << Case.T;
        EXPECT_NEAR(Capability[0]->Tint.A, 0.8 * Case.Capabilities, 1e-6) << Case.T << ": shadow";
        EXPECT_LT(Capability[0]->Layer, Capability[1]->Layer) << "shadow below the text";
    }

    Clock.Now = Start + 8.0;
    // The fade has its own start time and needs the flag as well. At Start + 8.0 the timeline is
    // finished, so what changes from here on comes from the fade.
    Welcome->FadeStart = Clock.Now;
    Welcome->bFadingOut = true;
    // The content's opacity falls from 1 to 0 in 0.7 s. The row at 2.0 s checks that it stays at 0
    // afterwards and does not go negative.
    const std::pair<double, double> Fade[] = {{0.0, 1.0}, {0.35, 0.5}, {0.7, 0.0}, {2.0, 0.0}};
    for (const auto& [Seconds, Opacity] : Fade)
    {
        Clock.Now = Welcome->FadeStart + Seconds;
        EXPECT_NEAR(Welcome->GetFadeOutOpacity(), Opacity, 1e-9) << Seconds;
    }
    Clock.Now = Welcome->FadeStart + 0.35;
    FSlateWindowElementList Elements;
    App().PaintWidget(Welcome, FVector2D(1920, 1080), Elements);
    // The overlay is added last so that it covers the whole picture. Its alpha is one minus the
    // fade opacity, here 1 - 0.5.
    const FSlateDrawElement& Overlay = Elements.GetElements().back();
    EXPECT_EQ(Overlay.Type, ESlateDrawElementType::Box);
    EXPECT_NEAR(Overlay.Tint.A, 0.5, 1e-6);
    EXPECT_STREQ(Welcome->GetPhaseName(), "FadeOut");
}

TEST_F(KorvathStartScreen, LoadingCardShowsOnlyItsLabelOnBlack)
{
    std::shared_ptr<SKorvathStartScreen> Card = MakeWelcome(nullptr, true);
    // Ten seconds in, a normal welcome would be fully visible with its prompt. The card must still
    // report 0, so the loading flag outranks the timeline.
    Card->TimelineStart = Clock.Now - 10.0;
    EXPECT_FALSE(Card->SupportsKeyboardFocus());
    EXPECT_EQ(Card->GetPhaseOpacity(0.0), 0.0);
    EXPECT_EQ(Card->GetFadeOutOpacity(), 0.0);
    FSlateWindowElementList Elements;
    App().PaintWidget(Card, FVector2D(1920, 1080), Elements);
    const auto Label = TextElements(Elements, Localize("Cargando pista..."));
    ASSERT_EQ(Label.size(), 2u);
    // The label is centred on the canvas middle at 960, so the expected left edge depends on its
    // measured width at font size 22.
    const double Width = MeasureStartScreenText(Localize("Cargando pista..."), 22.0, false).X;
    EXPECT_NEAR(Label[1]->Geometry.GetAbsolutePosition().X, 960.0 - Width / 2.0, 1e-6);
    EXPECT_NEAR(Label[1]->Geometry.GetAbsolutePosition().Y, 1010.0, 1e-6);
    EXPECT_TRUE(TextElements(Elements, Localize("Presioná cualquier tecla para continuar...")).empty());
    const auto Elems = Elements.GetSortedElements();
    // Sorted by layer, the last two elements are the label's shadow and text, so the overlay is
    // third from the end. Painting anything above or between them shifts this index.
    const FSlateDrawElement* Overlay = Elems[Elems.size() - 3];
    EXPECT_EQ(Overlay->Type, ESlateDrawElementType::Box);
    EXPECT_NEAR(Overlay->Tint.A, 1.0, 1e-6) << "opaque black under the label";
}

// The widget remembers the held key in PressedKey and tells the controller on the first press
// only. The two further Enter presses, flagged true, add nothing to ContinueInputs; a release
// clears PressedKey, so the next press counts again. Mouse and gamepad buttons take the same
// route.
TEST_F(KorvathStartScreen, KeysAndButtonsReachTheControllerOncePerPress)
{
    std::shared_ptr<SKorvathStartScreen> Welcome = MakeWelcome(Owner);
    // The events below go through the application, so the widget has to be on show to receive
    // them.
    Show(Welcome);
    Press("Enter");
    Press("Enter", true);
    Press("Enter", true);
    EXPECT_EQ(Welcome->PressedKey, FKey("Enter"));
    Release("Enter");
    EXPECT_FALSE(Welcome->PressedKey.IsValid());
    App().ProcessMouseButtonDownEvent(FPointerEvent(FVector2D(500, 500), FVector2D(), FKey("LeftMouseButton")));
    EXPECT_EQ(Welcome->PressedKey, FKey("LeftMouseButton"));
    App().ProcessMouseButtonUpEvent(FPointerEvent(FVector2D(500, 500), FVector2D(), FKey("LeftMouseButton")));
    EXPECT_FALSE(Welcome->PressedKey.IsValid());
    Press("Gamepad_FaceButton_Bottom");
    const std::vector<std::string> Expected = {"Enter", "LeftMouseButton", "Gamepad_FaceButton_Bottom"};
    EXPECT_EQ(Owner->ContinueInputs, Expected);
}

// The scale is the smaller of width / 1920 and height / 1080, and the space left over is split
// evenly. For 1024 x 768 the scale is 0.5333, the canvas becomes 1024 x 576 and 96 remain above
// and below it.
TEST_F(KorvathStartScreen, CanvasIsLetterboxedIntoAnyViewport)
{
    struct FCase
    {
        const char* Name;
        FVector2D Viewport;
        double Scale, OffsetX, OffsetY;
    };
    const FCase Cases[] = {
        {"16:9 larger", FVector2D(2560, 1440), 4.0 / 3.0, 0, 0},
        {"16:10", FVector2D(1920, 1200), 1, 0, 60},
        {"ultra-wide", FVector2D(2560, 1080), 1, 320, 0},
        {"small 4:3", FVector2D(1024, 768), 1024.0 / 1920.0, 0, (768 - 576) / 2.0},
    };
    const std::string Capability = Localize("Física configurable");
    for (const FCase& Case : Cases)
    {
        std::shared_ptr<SKorvathStartScreen> Welcome = MakeWelcome(Owner);
        // Eight seconds in, the capability lines have finished fading in.
        Welcome->TimelineStart = Clock.Now - 8.0;
        FSlateWindowElementList Elements;
        App().PaintWidget(Welcome, Case.Viewport, Elements);
        EXPECT_NEAR(Welcome->CanvasScale, Case.Scale, 1e-9) << Case.Name;
        EXPECT_NEAR(Welcome->CanvasOffset.X, Case.OffsetX, 1e-9) << Case.Name;
        EXPECT_NEAR(Welcome->CanvasOffset.Y, Case.OffsetY, 1e-9) << Case.Name;
        // The first capability line sits at design (48, 840): on screen scaled and offset by the canvas.
        const auto Line = TextElements(Elements, Capability);
        ASSERT_EQ(Line.size(), 2u) << Case.Name;
        // In the 1024 x 768 case the line lands at 0 + 48 * 0.5333 = 25.6 across and 96 + 840 *
        // 0.5333 = 544 down.
        EXPECT_NEAR(Line[1]->Geometry.GetAbsolutePosition().X, Case.OffsetX + 48.0 * Case.Scale, 1e-6) << Case.Name;
        EXPECT_NEAR(Line[1]->Geometry.GetAbsolutePosition().Y, Case.OffsetY + 840.0 * Case.Scale, 1e-6) << Case.Name;
        EXPECT_NEAR(Line[1]->Geometry.GetScale(), Case.Scale, 1e-9) << Case.Name << ": font sizes scale too";
        // The black fill covers the bars as well.
        const FSlateDrawElement& Fill = Elements.GetElements().front();
        EXPECT_NEAR(Fill.Geometry.GetAbsoluteSize().X, Case.Viewport.X, 1e-9) << Case.Name;
        EXPECT_NEAR(Fill.Geometry.GetAbsoluteSize().Y, Case.Viewport.Y, 1e-9) << Case.Name;
    }
}
