/*
 * Builds small widget trees, runs layout and painting through Show or Frame, and compares the
 * geometry each widget cached with positions worked out by hand. Fixed supplies leaves of known
 * size, and ExpectRect compares position and size in absolute coordinates. A visibility or scroll
 * change made after Show is checked after another Frame, because the cached geometry belongs to
 * the last pass. Text bindings are the exception: they are read directly, with no frame in
 * between.
 */
#include "Engine/Slate/Border.h"
#include "Engine/Slate/Box.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/HorizontalBox.h"
#include "Engine/Slate/Overlay.h"
#include "Engine/Slate/ScrollBox.h"
#include "Engine/Slate/SlateFontCache.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include "SlateTestSupport.h"

namespace
{
// Overriding both dimensions makes the desired size independent of content. A filling slot can
// still stretch the box, which is how a 200-wide title ends up 392 wide below.
std::shared_ptr<SBox> Fixed(float Width, float Height)
{
    return SNew<SBox>(SBox::FArguments().WidthOverride(Width).HeightOverride(Height));
}

// Reads what the last layout pass cached, so the widget must have gone through Show or Frame
// first. Name labels the failing case.
void ExpectRect(const std::shared_ptr<SWidget>& Widget, double X, double Y, double W, double H, const char* Name)
{
    const FGeometry& Geometry = Widget->GetCachedGeometry();
    EXPECT_DOUBLE_EQ(Geometry.GetAbsolutePosition().X, X) << Name;
    EXPECT_DOUBLE_EQ(Geometry.GetAbsolutePosition().Y, Y) << Name;
    EXPECT_DOUBLE_EQ(Geometry.GetAbsoluteSize().X, W) << Name;
    EXPECT_DOUBLE_EQ(Geometry.GetAbsoluteSize().Y, H) << Name;
}
} // namespace

using Layout = FSlateTest;

// The settings-panel frame: a filler pushing a 440-wide column to the right edge; inside, a padded border with a
// column of auto rows and a fill row.
TEST_F(Layout, NestedBoxesArrangeAtTwoViewportSizes)
{
    const std::shared_ptr<SBox> Title = Fixed(200.0f, 30.0f);
    const std::shared_ptr<SBox> Hint = Fixed(100.0f, 40.0f);
    const std::shared_ptr<SBox> Rest = Fixed(50.0f, 10.0f);
    const std::shared_ptr<SBox> Left = Fixed(20.0f, 20.0f);
    const std::shared_ptr<SBox> Right = Fixed(20.0f, 20.0f);
    const std::shared_ptr<SHorizontalBox> Pair = SNew<SHorizontalBox>(
        SHorizontalBox::FArguments() + SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(0, 0, 4, 0))[Left] +
        SHorizontalBox::Slot().FillWidth(1.0f).Padding(FMargin(4, 0, 0, 0))[Right]);
    const std::shared_ptr<SVerticalBox> Column =
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[Title] +
                           SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 8, 0, 4))[Pair] +
                           SVerticalBox::Slot().AutoHeight().Padding(FMargin(0, 8, 0, 8))[Hint] +
                           SVerticalBox::Slot().FillHeight(1.0f)[Rest]);
    const std::shared_ptr<SBorder> Frame = SNew<SBorder>(SBorder::FArguments().Padding(FMargin(24.0f))[Column]);
    const std::shared_ptr<SBox> PanelColumn = SNew<SBox>(SBox::FArguments().WidthOverride(440.0f)[Frame]);
    // The first slot has no widget; its fill weight alone takes the free width and pushes the
    // panel to the right edge.
    const std::shared_ptr<SHorizontalBox> Root =
        SNew<SHorizontalBox>(SHorizontalBox::FArguments() + SHorizontalBox::Slot().FillWidth(1.0f)[nullptr] +
                             SHorizontalBox::Slot().AutoWidth()[PanelColumn]);

    struct FCase
    {
        double Width;
        double Height;
    };
    for (const FCase& Size : {FCase{1920.0, 1080.0}, FCase{1280.0, 720.0}})
    {
        Show(Root, 0, FVector2D(Size.Width, Size.Height));
        const double PanelLeft = Size.Width - 440.0;
        ExpectRect(PanelColumn, PanelLeft, 0.0, 440.0, Size.Height, "column");
        // The border's padding of 24 on both sides leaves 440 - 48 = 392. Going down: the title
        // ends at 24 + 30 = 54, the pair starts 8 lower at 62 and ends at 82, its bottom padding
        // of 4 and the hint's top padding of 8 give 94, and 94 + 40 + 8 gives 142 for the fill
        // row.
        ExpectRect(Title, PanelLeft + 24.0, 24.0, 392.0, 30.0, "title fills the width");
        // Two equal fill slots share 392 after their inner margins of 4.
        ExpectRect(Left, PanelLeft + 24.0, 62.0, 192.0, 20.0, "left half");
        // Half of 392 is 196, and the slot's own left margin of 4 moves the box to 200. Each half
        // is 196 - 4 = 192 wide.
        ExpectRect(Right, PanelLeft + 24.0 + 200.0, 62.0, 192.0, 20.0, "right half");
        ExpectRect(Hint, PanelLeft + 24.0, 94.0, 392.0, 40.0, "hint");
        ExpectRect(Rest, PanelLeft + 24.0, 142.0, 392.0, Size.Height - 24.0 - 142.0, "fill row takes the rest");
    }
    // The empty filler adds nothing to the desired width, so the result does not depend on the
    // viewport.
    EXPECT_DOUBLE_EQ(Root->GetDesiredSize().X, 440.0);
    // Desired height counts slot padding: the pair is 8 + 20 + 4 = 32 and the hint 8 + 40 + 8 =
    // 56. The fill row counts with its own desired 10, not with the height it was given.
    EXPECT_DOUBLE_EQ(Column->GetDesiredSize().Y, 30.0 + 32.0 + 56.0 + 10.0);
}

TEST_F(Layout, AlignmentAndCollapsedSlots)
{
    struct FCase
    {
        const char* Name;
        EHorizontalAlignment HAlign;
        EVerticalAlignment VAlign;
        double X, Y, W, H;
    };
    // Padding of 10 in a 200 by 100 viewport leaves 180 by 80 starting at (10, 10). Centring a 40
    // by 20 child gives X = 10 + (180 - 40) / 2 = 80 and Y = 10 + (80 - 20) / 2 = 40; right and
    // bottom give 190 - 40 = 150 and 90 - 20 = 70.
    const FCase Cases[] = {
        {"fill", HAlign_Fill, VAlign_Fill, 10, 10, 180, 80},
        {"left top", HAlign_Left, VAlign_Top, 10, 10, 40, 20},
        {"centre", HAlign_Center, VAlign_Center, 80, 40, 40, 20},
        {"right bottom", HAlign_Right, VAlign_Bottom, 150, 70, 40, 20},
    };
    for (const FCase& Case : Cases)
    {
        App().Reset();
        const std::shared_ptr<SBox> Child = Fixed(40.0f, 20.0f);
        const std::shared_ptr<SOverlay> Root = SNew<SOverlay>(
            SOverlay::FArguments() + SOverlay::Slot().Padding(10.0f).HAlign(Case.HAlign).VAlign(Case.VAlign)[Child]);
        Show(Root, 0, FVector2D(200.0, 100.0));
        ExpectRect(Child, Case.X, Case.Y, Case.W, Case.H, Case.Name);
    }

    // A collapsed slot takes no space; a hidden one keeps its space.
    const std::shared_ptr<SBox> A = Fixed(10.0f, 10.0f);
    const std::shared_ptr<SBox> B = Fixed(10.0f, 10.0f);
    const std::shared_ptr<SBox> C = Fixed(10.0f, 10.0f);
    const std::shared_ptr<SVerticalBox> Column =
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[A] +
                           SVerticalBox::Slot().AutoHeight()[B] + SVerticalBox::Slot().AutoHeight()[C]);
    App().Reset();
    B->SetVisibility(EVisibility::Collapsed);
    Show(Column);
    EXPECT_DOUBLE_EQ(C->GetCachedGeometry().GetAbsolutePosition().Y, 10.0);
    B->SetVisibility(EVisibility::Hidden);
    // The new visibility reaches the cached geometry with this pass: C moves from 10 to 20 because
    // the hidden B takes its 10 again.
    Frame();
    EXPECT_DOUBLE_EQ(C->GetCachedGeometry().GetAbsolutePosition().Y, 20.0);
}

TEST_F(Layout, ScrollBoxKeepsItsOffsetAndClipsItsContent)
{
    std::vector<std::shared_ptr<SBox>> Rows;
    const std::shared_ptr<SScrollBox> Scroll = SNew<SScrollBox>();
    for (int Index = 0; Index < 10; ++Index)
    {
        Rows.push_back(Fixed(100.0f, 50.0f));
        Scroll->AddSlot()[Rows.back()];
    }
    // A negative offset is raised to zero at once, before any layout has run.
    Scroll->SetScrollOffset(-50.0f);
    EXPECT_EQ(Scroll->GetScrollOffset(), 0.0f);
    // Set before the first layout, when the content's height is not yet known; the value must
    // survive that layout unchanged.
    Scroll->SetScrollOffset(200.0f);
    // The fixed height inside an auto slot keeps the window at 120. Filling the 1080-high viewport
    // would fit the 500 of content and leave nothing to scroll.
    const std::shared_ptr<SBox> Window = SNew<SBox>(SBox::FArguments().HeightOverride(120.0f)[Scroll]);
    const std::shared_ptr<SVerticalBox> Root =
        SNew<SVerticalBox>(SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[Window]);
    const FSlateWindowElementList Elements = Show(Root);
    EXPECT_EQ(Scroll->GetScrollOffset(), 200.0f);
    // Row 4 starts at 4 * 50 = 200, exactly the offset, so it sits at the window's top. Row 0
    // covers 0 to 50 and is above it.
    EXPECT_DOUBLE_EQ(Rows[4]->GetCachedGeometry().GetAbsolutePosition().Y, 0.0);
    EXPECT_TRUE(Rows[4]->WasPaintedLastFrame());
    EXPECT_FALSE(Rows[0]->WasPaintedLastFrame()) << "scrolled out of the window";
    EXPECT_FLOAT_EQ(Scroll->GetScrollOffsetOfEnd(), 500.0f - 120.0f);
    // Far past the end the content stops at its last row; the offset set is still reported.
    Scroll->SetScrollOffset(5000.0f);
    Frame();
    // The content is drawn at the largest useful offset, 500 - 120 = 380, so the last row,
    // starting at 450, appears at 70.
    EXPECT_DOUBLE_EQ(Rows[9]->GetCachedGeometry().GetAbsolutePosition().Y, 120.0 - 50.0);
    EXPECT_EQ(Scroll->GetScrollOffset(), 5000.0f);
}

TEST_F(Layout, TextBlockWrapsAndReadsItsBindingEveryFrame)
{
    int Volume = 55;
    const std::shared_ptr<STextBlock> Bound = SNew<STextBlock>(STextBlock::FArguments().Text(
        TAttribute<std::string>::Create([&Volume] { return std::to_string(Volume) + "%"; })));
    EXPECT_EQ(Bound->GetText(), "55%");
    Volume = 56;
    // The binding is evaluated by GetText itself, so the new value shows without a frame.
    EXPECT_EQ(Bound->GetText(), "56%");

    const std::shared_ptr<STextBlock> Wrapped =
        SNew<STextBlock>(STextBlock::FArguments()
                             .Text("Los paneles se guardan automáticamente. Tab siempre abre la configuración.")
                             .WrapTextAt(150.0f));
    Show(Wrapped);
    const FVector2D Desired = Wrapped->GetDesiredSize();
    EXPECT_LE(Desired.X, 150.0);
    const std::vector<std::string> Lines = Wrapped->GetWrappedLines();
    EXPECT_GE(Lines.size(), 3u);
    // The measured height must agree with the wrapped lines: if measuring and wrapping broke the
    // text differently, the block would reserve the wrong space.
    EXPECT_DOUBLE_EQ(Desired.Y, FSlateFontCache::Get().GetLineHeight(Wrapped->GetFont()) * Lines.size());
}

TEST_F(Layout, FocusMovingOutOfViewScrollsItsRowIn)
{
    const std::shared_ptr<SScrollBox> Scroll = SNew<SScrollBox>();
    std::vector<std::shared_ptr<SButton>> Buttons;
    for (int Index = 0; Index < 10; ++Index)
    {
        Buttons.push_back(SNew<SButton>());
        Scroll->AddSlot()[SNew<SBox>(SBox::FArguments().HeightOverride(50.0f)[Buttons.back()])];
    }
    const std::shared_ptr<SVerticalBox> Root = SNew<SVerticalBox>(
        SVerticalBox::FArguments() +
        SVerticalBox::Slot().AutoHeight()[SNew<SBox>(SBox::FArguments().HeightOverride(120.0f)[Scroll])]);
    Show(Root);
    ASSERT_TRUE(App().SetKeyboardFocus(Buttons[0]));
    struct FStep
    {
        const char* Key;
        std::size_t Focused;
        float Offset;
    };
    // Down walks the rows; each newly focused row below the window scrolls just into view; Up back past the top
    // scrolls it to the row's top.
    const FStep Steps[] = {{"Down", 1, 0.0f}, {"Down", 2, 30.0f}, {"Down", 3, 80.0f},
                           {"Up", 2, 80.0f},  {"Up", 1, 50.0f},   {"Up", 0, 0.0f}};
    for (const FStep& Step : Steps)
    {
        EXPECT_TRUE(App().ProcessKeyDownEvent(FKeyEvent(FKey(Step.Key)))) << Step.Key << " to " << Step.Focused;
        EXPECT_EQ(App().GetKeyboardFocusedWidget(), Buttons[Step.Focused]) << Step.Focused;
        // The offset is read after a frame, so scrolling into view may take place during layout
        // instead of inside the key event.
        Frame();
        EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), Step.Offset) << Step.Focused;
        EXPECT_TRUE(Buttons[Step.Focused]->WasPaintedLastFrame()) << Step.Focused;
    }
    // A wheel scroll away from the focused row is not undone while focus stays.
    Scroll->SetScrollOffset(300.0f);
    Frame();
    EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 300.0f);
}
