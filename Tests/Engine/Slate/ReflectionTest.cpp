/*
 * Reads a widget tree from outside, by type name, tag, text and cached geometry, as a diagnostics
 * tool would. Walk visits the tree through GetChildren, and Texts uses it to collect the strings
 * of text blocks in visiting order. The test shows a collapsed area, opens it by a click, and
 * checks that the tree contents stay the same while layout and painting change.
 */
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ExpandableArea.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include "SlateTestSupport.h"

#include <functional>

namespace
{
// Depth-first pre-order over every child, as a diagnostics walk collects texts.
void Walk(const std::shared_ptr<SWidget>& Widget, const std::function<void(const std::shared_ptr<SWidget>&)>& Visit)
{
    // Visiting the parent before its children fixes the order of the collected texts. Neither the
    // root nor a child may be null.
    Visit(Widget);
    for (const std::shared_ptr<SWidget>& Child : Widget->GetChildren())
    {
        Walk(Child, Visit);
    }
}

std::vector<std::string> Texts(const std::shared_ptr<SWidget>& Root)
{
    std::vector<std::string> Result;
    Walk(Root,
         [&Result](const std::shared_ptr<SWidget>& Widget)
         {
             // The type name guards the cast below, so a widget reporting another name is skipped
             // even if it derives from STextBlock.
             if (Widget->GetType() == "STextBlock")
             {
                 Result.push_back(static_cast<const STextBlock&>(*Widget).GetText());
             }
         });
    return Result;
}

std::shared_ptr<STextBlock> Text(const char* Value)
{
    return SNew<STextBlock>(STextBlock::FArguments().Text(Value));
}
} // namespace

using Reflection = FSlateTest;

TEST_F(Reflection, CollapsedExpandableAreaKeepsItsChildrenInTheTree)
{
    int Percent = 56;
    const std::shared_ptr<SVerticalBox> Advanced = SNew<SVerticalBox>(
        SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[Text("Invertir pitch del stick")] +
        SVerticalBox::Slot().AutoHeight()[Text("Presión de corte (bar)")]);
    const std::shared_ptr<SExpandableArea> Area =
        SNew<SExpandableArea>(SExpandableArea::FArguments()
                                  .AreaTitle("Depósito, compresor y controles RCS")
                                  .InitiallyCollapsed(true)
                                  .BodyContent(Advanced));
    const std::shared_ptr<SSlider> Slider = SNew<SSlider>(SSlider::FArguments().Tag("MusicVolumeSlider"));
    const std::shared_ptr<SVerticalBox> Root = SNew<SVerticalBox>(
        SVerticalBox::FArguments() + SVerticalBox::Slot().AutoHeight()[Text("VEHÍCULO Y ESCENARIO")] +
        SVerticalBox::Slot().AutoHeight()[SNew<STextBlock>(STextBlock::FArguments().Text(
            TAttribute<std::string>::Create([&Percent] { return std::to_string(Percent) + "%"; })))] +
        SVerticalBox::Slot().AutoHeight()[Slider] + SVerticalBox::Slot().AutoHeight()[Area]);
    Show(Root);

    // The area's title comes before its body, and the body's two texts are listed although the
    // area is closed. The slider contributes no text.
    const std::vector<std::string> Expected = {"VEHÍCULO Y ESCENARIO", "56%", "Depósito, compresor y controles RCS",
                                               "Invertir pitch del stick", "Presión de corte (bar)"};
    EXPECT_EQ(Texts(Root), Expected);
    EXPECT_FALSE(Area->IsExpanded());
    EXPECT_FALSE(Advanced->WasPaintedLastFrame()) << "collapsed: out of layout and painting";

    // Opening by a click on the header lays the body out below it.
    Click(CentreOf(Area->GetHeaderButton()));
    EXPECT_TRUE(Area->IsExpanded());
    Percent = 57;
    Frame();
    EXPECT_TRUE(Advanced->WasPaintedLastFrame());
    // The body's top may not lie above the header's bottom edge, which is the header's position
    // plus its height.
    EXPECT_GE(Advanced->GetCachedGeometry().GetAbsolutePosition().Y,
              Area->GetHeaderButton()->GetCachedGeometry().GetAbsolutePosition().Y +
                  Area->GetHeaderButton()->GetCachedGeometry().GetAbsoluteSize().Y);
    EXPECT_EQ(Texts(Root)[1], "57%") << "bound texts are read when asked";

    // Type names and tags find widgets; the cached geometry is where they were painted.
    std::shared_ptr<SWidget> Found;
    Walk(Root,
         [&Found](const std::shared_ptr<SWidget>& Widget)
         {
             if (Widget->GetTag() == "MusicVolumeSlider")
             {
                 Found = Widget;
             }
         });
    // Stops the test on a mismatch, since Found is dereferenced next and stays null when no tag
    // matches.
    ASSERT_EQ(Found, Slider);
    EXPECT_EQ(Found->GetType(), "SSlider");
    EXPECT_EQ(Root->GetType(), "SVerticalBox");
    EXPECT_EQ(Area->GetType(), "SExpandableArea");
    // An auto-height slot still fills the width, so the slider is as wide as the 1920 viewport.
    EXPECT_DOUBLE_EQ(Slider->GetCachedGeometry().GetAbsoluteSize().X, 1920.0);
    // The heading and the percentage lie above it, one line each: 2 * 14.0625 = 28.125.
    EXPECT_DOUBLE_EQ(Slider->GetCachedGeometry().GetAbsolutePosition().Y, 2.0 * 14.0625)
        << "below two lines of the default font";
    // The path runs from the root widget down to the target, so its front is the root even for a
    // widget deep inside the area.
    EXPECT_EQ(App().FindPathToWidget(Advanced.get()).front(), App().GetRootWidget());
}
