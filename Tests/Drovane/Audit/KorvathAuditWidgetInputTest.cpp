/*
 * Checks the tag search and the synthetic input events against a real widget tree instead of
 * mocks. The column owns the values, and its widgets read and write them through callbacks, so a
 * test sees the effect of an event in plain fields. The search needs only the tree, but the input
 * test must first add the tree to the viewport and paint it, because the press is aimed with the
 * geometry cached by that pass. Events then go straight to the widgets' handlers, and the
 * application is reset before and after.
 */
#include "Drovane/Audit/KorvathAuditWidgetInput.h"

#include "Engine/Slate/Box.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A small settings column: a collapsed row that carries the slider's tag too (the search must still take the
// first in order), the real slider inside a fixed-width box, and the mute box; the values live here.
struct FColumn
{
    // Starts at the far end, so a press at the centre visibly changes it.
    float Volume = 1.0f;
    bool bMuted = false;
    // Counts the slider's capture-end callbacks, so a missing or repeated one shows.
    int DragEnds = 0;
    std::shared_ptr<STextBlock> Hidden = SNew<STextBlock>(STextBlock::FArguments().Text("oculto"));
    std::shared_ptr<SSlider> Slider;
    std::shared_ptr<SCheckBox> Mute;
    std::shared_ptr<SVerticalBox> Root;

    // The callbacks capture this, so the column must stay at its address for as long as its
    // widgets can call them.
    FColumn()
    {
        // Finding this tag proves that the search enters collapsed widgets.
        Hidden->SetTag("Decoy");
        Hidden->SetVisibility(EVisibility::Collapsed);
        // With the mouse bound to steps of 0.01, a press may land up to a step away from the exact
        // position; the press test allows for that.
        Slider = SNew<SSlider>(SSlider::FArguments()
                                   .Tag("MusicVolumeSlider")
                                   .StepSize(0.01f)
                                   .MouseUsesStep(true)
                                   .Value(TAttribute<float>::Create([this] { return Volume; }))
                                   .OnValueChanged([this](float Value) { Volume = Value; })
                                   .OnMouseCaptureEnd([this] { ++DragEnds; }));
        Mute = SNew<SCheckBox>(
            SCheckBox::FArguments()
                .Tag("MusicMuteCheckBox")
                .IsChecked(TAttribute<ECheckBoxState>::Create(
                    [this] { return bMuted ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; }))
                .OnCheckStateChanged([this](ECheckBoxState State) { bMuted = State == ECheckBoxState::Checked; }));
        // Left alignment keeps the box at its 400 px instead of stretching it across the column,
        // so the slider spans x = 200 to 600. The mute box comes last, so the search has to pass
        // the nested slider to reach it.
        Root = SNew<SVerticalBox>(
            SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[Hidden] +
            SVerticalBox::Slot()
                .AutoHeight()
                .HAlign(HAlign_Left)
                .Padding(
                    FMargin(200.0f, 300.0f, 0.0f,
                            0.0f))[SNew<SBox>(SBox::FArguments().WidthOverride(400.0f).HAlign(HAlign_Fill)[Slider])] +
            SVerticalBox::Slot().AutoHeight()[Mute]);
    }
};
} // namespace

TEST(KorvathAuditWidgetInput, FindsTheFirstTaggedWidgetDepthFirstCollapsedOnesIncluded)
{
    FColumn Column;
    struct FCase
    {
        const char* Tag;
        std::shared_ptr<SWidget> Expected;
    };
    // The slider sits one level deeper, inside the box, so its case also shows that the search
    // descends; an unknown tag gives null.
    const FCase Cases[] = {
        {"MusicVolumeSlider", Column.Slider},
        {"MusicMuteCheckBox", Column.Mute},
        {"Decoy", Column.Hidden},
        {"NoSuchTag", nullptr},
        {"", Column.Root}, // untagged widgets carry the empty tag: the root itself matches first
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FindWidgetByTag(Column.Root, Case.Tag), Case.Expected) << Case.Tag;
    }
    // Now the root and the mute box share a tag, and the parent must win over its descendant.
    Column.Root->SetTag("MusicMuteCheckBox");
    EXPECT_EQ(FindWidgetByTag(Column.Root, "MusicMuteCheckBox"), Column.Root) << "the root is looked at first";
    EXPECT_EQ(FindWidgetByTag(nullptr, "MusicVolumeSlider"), nullptr);
}

TEST(KorvathAuditWidgetInput, SyntheticPressAtTheLaidOutCentreAndEnterDriveTheRealHandlers)
{
    // Clears whatever an earlier test left in the shared application.
    FSlateApplication::Get().Reset();
    FColumn Column;
    FSlateApplication::Get().GetViewportLayer().AddViewportWidgetContent(Column.Root, 30);
    FSlateWindowElementList Elements;
    // Laying out for painting fills the cached geometry read below; the element list itself is not
    // examined.
    FSlateApplication::Get().PaintViewport(Elements, 0, FVector2D(1920.0, 1080.0));

    const FGeometry Geometry = Column.Slider->GetCachedGeometry();
    // The expected press position depends on this width, so the test stops here if the layout
    // differs.
    ASSERT_EQ(Geometry.GetLocalSize().X, 400.0);
    const FPointerEvent Press = MakeLeftPressAtCentre(Geometry);
    EXPECT_EQ(Press.GetScreenSpacePosition().X, 400.0) << "200 px of padding plus half the 400 px slider";
    EXPECT_TRUE(Press.IsMouseButtonDown(FKey("LeftMouseButton")));
    EXPECT_EQ(Press.GetCursorDelta(), FVector2D());
    EXPECT_TRUE(Column.Slider->OnMouseButtonDown(Geometry, Press).IsEventHandled());
    // The middle of the slider's range, with a tolerance of one 0.01 step plus a little for
    // rounding.
    EXPECT_NEAR(Column.Volume, 0.5f, 0.011f);
    // Called directly in place of a mouse release, to end the drag that the press began.
    Column.Slider->OnMouseCaptureLost();
    EXPECT_EQ(Column.DragEnds, 1) << "the lost capture ends the drag";

    const FGeometry BoxGeometry = Column.Mute->GetCachedGeometry();
    // Both halves of the key stroke must be handled, yet the box may toggle just once; toggling on
    // each would leave bMuted false again.
    EXPECT_TRUE(Column.Mute->OnKeyDown(BoxGeometry, MakeEnterKeyEvent()).IsEventHandled());
    EXPECT_TRUE(Column.Mute->OnKeyUp(BoxGeometry, MakeEnterKeyEvent()).IsEventHandled());
    EXPECT_TRUE(Column.bMuted) << "one press and release toggle once";
    FSlateApplication::Get().Reset();
}
