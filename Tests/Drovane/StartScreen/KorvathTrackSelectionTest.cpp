/*
 * Drives the track selection widget with synthetic keys, clicks, mouse moves and stick values, and
 * checks which card is selected and what the controller is asked for. Open builds the widget
 * around the recording Owner and paints it once, so that it has a layout before pointer events
 * arrive. The test then moves Clock past the widget's input delay, sends events through the
 * application, and reads SelectedIndex and the lists in Owner. The last two tests set the widget's
 * fields directly and inspect the painted draw elements instead.
 */
#include "Drovane/StartScreen/KorvathTrackSelection.h"
#include "Drovane/Session/KorvathTrackCatalog.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/StartScreen/KorvathStartScreenCanvas.h"
#include "KorvathStartScreenTestSupport.h"

#include <cmath>

namespace
{
// The paint test tells gap dashes from route strips by exact equality with this tint, so it must
// stay identical to the colour the widget paints with.
const FLinearColor JumpGapColour(1.0f, 0.68f, 0.2f, 1.0f);
} // namespace

class KorvathTrackSelection : public FKorvathStartScreenTest
{
protected:
    std::shared_ptr<SKorvathTrackSelection> Open(const std::string& InitialTrackId = {}, FKey IgnoredKey = {},
                                                 std::string Message = {})
    {
        std::shared_ptr<SKorvathTrackSelection> Selector =
            SNew<SKorvathTrackSelection>(SKorvathTrackSelection::FArguments()
                                             .Owner(Owner)
                                             .InitialTrackId(InitialTrackId)
                                             .Message(std::move(Message))
                                             .IgnoredKey(std::move(IgnoredKey)));
        Show(Selector);
        return Selector;
    }
    // The wait of 0.3 s is long enough for the input delay, while the key test shows that 0.2 s is
    // not. Tests that skip this call are checking what happens before input is ready.
    void WaitForInput() { Clock.Now += 0.3; }
    // Sends the press and the release at one point with no movement between them. Tests that need
    // a held button send the two events separately.
    static void Click(const FVector2D& Position)
    {
        App().ProcessMouseButtonDownEvent(FPointerEvent(Position, FVector2D(), FKey("LeftMouseButton")));
        App().ProcessMouseButtonUpEvent(FPointerEvent(Position, FVector2D(), FKey("LeftMouseButton")));
    }
    static void Stick(const char* Axis, float Value) { App().ProcessAnalogInputEvent(FAnalogInputEvent(Axis, Value)); }
    static void MoveMouse(const FVector2D& Position, const FVector2D& Delta)
    {
        App().ProcessMouseMoveEvent(FPointerEvent(Position, Delta));
    }
};

TEST_F(KorvathTrackSelection, CardsSpanTheCanvasInCatalogueOrder)
{
    EXPECT_DOUBLE_EQ(SKorvathTrackSelection::CardWidth(3), 542.0);
    // Neighbouring cards start 574 apart, which is the width of 542 plus a gap of 32. The last
    // card ends at 1263 + 542 = 1805, leaving the same margin of 115 on the right of the 1920
    // canvas as on the left.
    const double Lefts[] = {115.0, 689.0, 1263.0};
    for (int I = 0; I < 3; ++I)
    {
        EXPECT_DOUBLE_EQ(SKorvathTrackSelection::CardLeft(I, 3), Lefts[I]);
    }
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    struct FCase
    {
        FVector2D Point;
        int Card;
    };
    // Card edges count as inside. Card 0 runs from 115 to 115 + 542 = 657, so 657 hits and 658
    // falls in the gap. Vertically the cards cover 250 to 850, so half a unit beyond either end
    // misses. A miss is reported as -1, also for points off the canvas.
    const FCase Cases[] = {
        {{115, 250}, 0},  {{657, 850}, 0},   {{658, 500}, -1},   {{688, 500}, -1},   {{689, 500}, 1},
        {{1805, 600}, 2}, {{1806, 600}, -1}, {{300, 249.5}, -1}, {{300, 850.5}, -1}, {{-10, 500}, -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Selector->HitTestCard(Case.Point), Case.Card) << Case.Point.X << ", " << Case.Point.Y;
    }
}

TEST_F(KorvathTrackSelection, InitialCardIsTheLastTrackDrivenElseTheFirst)
{
    // The catalogue order behind these indices is exhibition, obstacle-course, basic-test. An
    // unknown id and an empty one both fall back to index 0.
    const std::pair<const char*, int> Cases[] = {{"basic-test", 2}, {"obstacle-course", 1}, {"nowhere", 0}, {"", 0}};
    for (const auto& [Id, Index] : Cases)
    {
        EXPECT_EQ(Open(Id)->SelectedIndex, Index) << Id;
        // Each case opens a new widget, so the previous one is taken off the viewport first.
        App().GetViewportLayer().RemoveAllViewportWidgets();
    }
}

TEST_F(KorvathTrackSelection, KeysMoveWrapConfirmAndGoBackOnlyOnceReady)
{
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    Clock.Now += 0.2;
    Press("Right");
    Press("Enter");
    EXPECT_EQ(Selector->SelectedIndex, 0) << "0.2 s after opening keys do nothing";
    EXPECT_TRUE(Owner->SelectedTracks.empty());
    // Together with the 0.2 s above this makes 0.3 s since opening, and keys start to count.
    Clock.Now += 0.1;

    struct FStep
    {
        const char* Key;
        int Expected;
    };
    // Each step starts from the card the previous one left. From 0 a backward key wraps to 2, and
    // the forward key after it wraps back to 0, so every pair tests both ends of the row. Q is
    // bound to nothing and must leave the index alone.
    const FStep Steps[] = {
        {"Left", 2},
        {"Right", 0},
        {"Up", 2},
        {"Down", 0},
        {"A", 2},
        {"D", 0},
        {"W", 2},
        {"S", 0},
        {"Gamepad_DPad_Left", 2},
        {"Gamepad_DPad_Right", 0},
        {"Gamepad_DPad_Up", 2},
        {"Gamepad_DPad_Down", 0},
        {"Q", 0},
    };
    for (const FStep& Step : Steps)
    {
        Press(Step.Key);
        Release(Step.Key);
        EXPECT_EQ(Selector->SelectedIndex, Step.Expected) << Step.Key;
    }
    Press("Right", true);
    EXPECT_EQ(Selector->SelectedIndex, 0) << "repeats are ignored";

    // Moves from card 0 to card 1, so the confirmations below must name obstacle-course and not
    // the card selected at opening.
    Press("Right");
    for (const char* Confirm : {"Enter", "SpaceBar", "Gamepad_FaceButton_Bottom", "Gamepad_Special_Right"})
    {
        Press(Confirm);
    }
    // One entry for each of the four confirm keys. All four get through because the recording
    // controller does not put the widget into its loading state.
    const std::vector<std::string> Confirmed(4, "obstacle-course");
    EXPECT_EQ(Owner->SelectedTracks, Confirmed);
    Press("Escape");
    Press("Gamepad_FaceButton_Right");
    EXPECT_EQ(Owner->WelcomeRequests, 2);

    // Set by hand to stand for a confirmed choice. Moving, confirming and going back must then all
    // be dead, so the index stays 1 and the counts stay at 4 and 2.
    Selector->bLoading = true;
    Press("Right");
    Press("Enter");
    Press("Escape");
    EXPECT_EQ(Selector->SelectedIndex, 1) << "a confirmed selection is frozen";
    EXPECT_EQ(Owner->SelectedTracks.size(), 4u);
    EXPECT_EQ(Owner->WelcomeRequests, 2);
}

TEST_F(KorvathTrackSelection, KeyHeldFromTheWelcomeCountsOnlyAfterItsRelease)
{
    // Enter is passed as the key still held from the screen before. The wait that follows rules
    // out the input delay as the reason why its first press is ignored.
    std::shared_ptr<SKorvathTrackSelection> Selector = Open({}, FKey("Enter"));
    WaitForInput();
    Press("Enter");
    EXPECT_TRUE(Owner->SelectedTracks.empty());
    Release("Enter");
    // The release clears IgnoredKey, so the block lasts for one hold and the next press of the
    // same key confirms.
    EXPECT_FALSE(Selector->IgnoredKey.IsValid());
    Press("Enter");
    EXPECT_EQ(Owner->SelectedTracks, std::vector<std::string>{"exhibition"});

    // The same rule for a mouse button. Owner is shared with the first half of the test, so its
    // list already holds one entry and the counts go on from 1.
    std::shared_ptr<SKorvathTrackSelection> Clicked = Open({}, FKey("LeftMouseButton"));
    WaitForInput();
    App().ProcessMouseButtonDownEvent(FPointerEvent(FVector2D(300, 500), FVector2D(), FKey("LeftMouseButton")));
    EXPECT_EQ(Owner->SelectedTracks.size(), 1u) << "the held button's press is ignored";
    App().ProcessMouseButtonUpEvent(FPointerEvent(FVector2D(300, 500), FVector2D(), FKey("LeftMouseButton")));
    Click(FVector2D(300, 500));
    EXPECT_EQ(Owner->SelectedTracks.size(), 2u);
}

TEST_F(KorvathTrackSelection, ClicksConfirmCardsGoBackAndMissBetweenThem)
{
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    Click(FVector2D(1500, 500));
    EXPECT_TRUE(Owner->SelectedTracks.empty()) << "clicks wait for the input delay too";
    WaitForInput();
    // The first point lies in the gap between card 0, ending at 657, and card 1, starting at 689.
    // The second is above the cards' top edge at 250.
    Click(FVector2D(670, 500));
    Click(FVector2D(300, 200));
    EXPECT_TRUE(Owner->SelectedTracks.empty());
    App().ProcessMouseButtonDownEvent(FPointerEvent(FVector2D(1500, 500), FVector2D(), FKey("RightMouseButton")));
    EXPECT_TRUE(Owner->SelectedTracks.empty()) << "only the left button confirms";
    // A single click both selects card 2, which covers 1263 to 1805, and confirms it. No earlier
    // hover is needed.
    Click(FVector2D(1500, 500));
    EXPECT_EQ(Selector->SelectedIndex, 2);
    EXPECT_EQ(Owner->SelectedTracks, std::vector<std::string>{"basic-test"});
    Click(FVector2D(300, 990));
    EXPECT_EQ(Owner->WelcomeRequests, 1);
}

TEST_F(KorvathTrackSelection, PointerMapsThroughTheLetterboxOntoTheCanvas)
{
    // Built without Open, because Open would paint at 1920 by 1080 and this test needs its own
    // viewport sizes.
    std::shared_ptr<SKorvathTrackSelection> Selector =
        SNew<SKorvathTrackSelection>(SKorvathTrackSelection::FArguments().Owner(Owner));
    Show(Selector, FVector2D(2560, 1080)); // bars of 320 pixels at the sides
    WaitForInput();
    const FGeometry& Geometry = Selector->GetCachedGeometry();
    // At this height the scale is 1 and the bar is (2560 - 1920) / 2 = 320 wide, so 100 maps to
    // 100 - 320 = -220. Positions in a bar are not clamped to the canvas. Clamping could turn a
    // click in the bar into a hit near the canvas edge.
    const FVector2D InBar = ScreenToDesign(Geometry, FPointerEvent(FVector2D(100, 500), FVector2D()));
    EXPECT_NEAR(InBar.X, -220.0, 1e-9);
    EXPECT_EQ(Selector->HitTestCard(InBar), -1);
    EXPECT_NEAR(ScreenToDesign(Geometry, FPointerEvent(FVector2D(2500, 500), FVector2D())).X, 2180.0, 1e-9);

    App().GetViewportLayer().RemoveAllViewportWidgets();
    // The same widget is shown again at another size, so its geometry must follow the latest
    // paint. Its input delay has already passed.
    Show(Selector, FVector2D(2560, 1440)); // scale 4/3
    // In canvas units this is 1263 + 10 / (4/3) = 1270.5 across and 400 down, just inside the left
    // edge of card 2. Read without the scale, x would be 1694 and still on card 2, but y would be
    // 533 and not 400.
    Click(FVector2D(1263 * 4.0 / 3.0 + 10.0, 400 * 4.0 / 3.0));
    EXPECT_EQ(Owner->SelectedTracks, std::vector<std::string>{"basic-test"});
}

TEST_F(KorvathTrackSelection, StickMovesOneCardPerPushAfterRecentring)
{
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    WaitForInput();
    // A stick already pushed when the screen opens must not move the selection, so the widget
    // first has to see it near the centre.
    Stick("Gamepad_LeftX", 0.9f);
    EXPECT_EQ(Selector->SelectedIndex, 0) << "never seen centred since construction";
    struct FStep
    {
        const char* Axis;
        float Value;
        int Expected;
    };
    // A push moves one card, and the next needs a return to the centre. A value of 0.1 recentres
    // but 0.3 does not, so the 0.9 after 0.3 is still the old push. A value of -0.5 is too weak to
    // move and -0.7 is enough. Negative Y moves forward, from 1 to 2, and positive Y moves back.
    // The last push wraps from 0 to 2.
    const FStep Steps[] = {
        {"Gamepad_LeftX", 0.1f, 0},  {"Gamepad_LeftX", 0.9f, 1},  {"Gamepad_LeftX", 0.95f, 1},
        {"Gamepad_LeftX", 0.3f, 1},  {"Gamepad_LeftX", 0.9f, 1},  {"Gamepad_LeftX", 0.1f, 1},
        {"Gamepad_LeftY", -0.9f, 2}, {"Gamepad_LeftY", 0.1f, 2},  {"Gamepad_LeftY", 0.9f, 1},
        {"Gamepad_LeftY", 0.0f, 1},  {"Gamepad_LeftX", -0.5f, 1}, {"Gamepad_LeftX", -0.7f, 0},
        {"Gamepad_LeftX", 0.0f, 0},  {"Gamepad_LeftX", -0.7f, 2},
    };
    for (const FStep& Step : Steps)
    {
        Stick(Step.Axis, Step.Value);
        EXPECT_EQ(Selector->SelectedIndex, Step.Expected) << Step.Axis << " " << Step.Value;
    }
    // The right stick is reported as unhandled, which leaves the event free for other handlers.
    EXPECT_FALSE(
        Selector->OnAnalogValueChanged(FGeometry(), FAnalogInputEvent("Gamepad_RightX", 1.0f)).IsEventHandled());
}

TEST_F(KorvathTrackSelection, RestingMouseDoesNotTakeTheSelectionBack)
{
    App().SetCursorPos(FVector2D(300, 500)); // over card 0
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    MoveMouse(FVector2D(1500, 500), FVector2D(5, 0));
    EXPECT_EQ(Selector->SelectedIndex, 2) << "hover selects even before input is ready";
    MoveMouse(FVector2D(300, 500), FVector2D(5, 0));
    EXPECT_EQ(Selector->SelectedIndex, 0);
    WaitForInput();
    // Two presses take the selection from card 0 to card 2 while the pointer still rests over card
    // 0. The moves below test whether that resting pointer can pull it back.
    Press("Right");
    Press("Right");
    EXPECT_EQ(Selector->SelectedIndex, 2);
    MoveMouse(FVector2D(300, 500), FVector2D(0, 0));
    MoveMouse(FVector2D(300.3, 500), FVector2D(0.3, 0));
    EXPECT_EQ(Selector->SelectedIndex, 2) << "a move of under half a pixel is no move";
    // The step of 0.7 is over half a pixel, so it counts as a real move and hover selects card 0
    // again.
    MoveMouse(FVector2D(301, 500), FVector2D(0.7, 0));
    EXPECT_EQ(Selector->SelectedIndex, 0);
}

TEST_F(KorvathTrackSelection, PaintShowsTheLoadingLabelTheErrorAndTheJumpGap)
{
    // Card 1 is selected, so its button shows the loading label while the other two cards keep the
    // normal one. That gives the counts of 1 and 2 below.
    std::shared_ptr<SKorvathTrackSelection> Selector = Open("obstacle-course");
    Selector->bLoading = true;
    Selector->SelectionError = "Esta pista no está disponible. Elegí otra e intentá nuevamente.";
    const FSlateWindowElementList Elements = Paint();
    EXPECT_EQ(TextElements(Elements, Localize("Cargando pista...")).size(), 1u);
    EXPECT_EQ(TextElements(Elements, Localize("Conducir en esta pista")).size(), 2u);
    const auto Error = TextElements(Elements, Localize(Selector->SelectionError));
    ASSERT_EQ(Error.size(), 1u);
    // The viewport has the canvas size, so absolute and canvas positions agree. The error sits 32
    // below the cards' bottom edge at 850.
    EXPECT_NEAR(Error[0]->Geometry.GetAbsolutePosition().Y, 882.0, 1e-9);
    EXPECT_TRUE(Selector->bCopyFitsViewport);

    // Routes: two strips per unbroken run; the obstacle course is split at the gap, drawn as three dashes.
    int Strips = 0;
    int Dashes = 0;
    for (const FSlateDrawElement& Element : Elements.GetElements())
    {
        if (Element.Type != ESlateDrawElementType::Lines)
        {
            continue;
        }
        if (Element.Tint == JumpGapColour)
        {
            ++Dashes;
            EXPECT_EQ(Element.Points.size(), 2u);
            // Half of the card width of 542 is 271, so the centre is 689 + 271 = 960. A dash
            // starting less than 271 from it lies between the card's edges.
            const double CentreX = SKorvathTrackSelection::CardLeft(1, 3) + 271.0;
            EXPECT_LT(std::fabs(Element.Points[0].X - CentreX), 271.0) << "drawn on the obstacle card";
        }
        else
        {
            ++Strips;
        }
    }
    EXPECT_EQ(Dashes, 3);
    // Two circuits with one run each and the obstacle course with two make four runs, and each run
    // is drawn as two strips, so eight are expected.
    EXPECT_EQ(Strips, 2 * 4) << "one run on each circuit, two on the obstacle course";
}

TEST_F(KorvathTrackSelection, OverlongTextShrinksToItsWidthButNotBelowTwelve)
{
    std::shared_ptr<SKorvathTrackSelection> Selector = Open();
    const std::string Long(120, 'W');
    Selector->SelectionError = Long;
    FSlateWindowElementList Elements = Paint();
    const double Width22 = MeasureStartScreenText(Long, 22.0, false).X;
    // Makes sure the text really is too wide at size 22, since otherwise the shrinking below would
    // not be tested.
    ASSERT_GT(Width22, 1680.0);
    // The size is scaled by the room over the width, rounded down and kept at 12 or more. A width
    // of 2100 would give 22 * 1680 / 2100 = 17.6, hence 17.
    const double Expected = std::max(12.0, std::floor(22.0 * 1680.0 / Width22));
    auto Drawn = TextElements(Elements, Long);
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0]->Font.Size, static_cast<float>(Expected));
    EXPECT_TRUE(Selector->bCopyFitsViewport);

    const std::string Huge(400, 'W');
    Selector->SelectionError = Huge;
    Elements = Paint();
    // The pointers found before belonged to the replaced element list, so they have to be looked
    // up again.
    Drawn = TextElements(Elements, Huge);
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0]->Font.Size, 12.0f);
    EXPECT_GT(MeasureStartScreenText(Huge, 12.0, false).X, 1680.0) << "still wider than its room";
    // The flag follows the latest paint. It was true for the shorter text and turns false once
    // size 12 no longer keeps the text on the canvas.
    EXPECT_FALSE(Selector->bCopyFitsViewport) << "and now off the canvas";
}
