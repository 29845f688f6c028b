/*
 * Builds a column with a header button above a body box, both driven by bExpanded. A header click
 * flips the flag and the body's bound visibility reads it, so SetExpanded only has to assign it.
 */
#include "Engine/Slate/ExpandableArea.h"

#include "Engine/Slate/Box.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

void SExpandableArea::Construct(const FArguments& Args)
{
    bExpanded = !Args._InitiallyCollapsed;
    std::shared_ptr<SWidget> HeaderContent = Args._HeaderContent;
    if (HeaderContent == nullptr)
    {
        HeaderContent = SNew<STextBlock>(STextBlock::FArguments().Text(Args._AreaTitle).Font(Args._AreaTitleFont));
    }
    Header = SNew<SButton>(SButton::FArguments().OnClicked(
        [this]
        {
            bExpanded = !bExpanded;
            return FReply::Handled();
        })[HeaderContent]);
    // The padding belongs to the same box that collapses, so a closed body leaves no 4-unit gaps
    // above and below in its auto-height slot.
    std::shared_ptr<SBox> Body =
        SNew<SBox>(SBox::FArguments()
                       .Visibility(TAttribute<EVisibility>::Create(
                           [this] { return bExpanded ? EVisibility::Visible : EVisibility::Collapsed; }))
                       .Padding(FMargin(8.0f, 4.0f, 0.0f, 4.0f))[Args._BodyContent]);
    std::shared_ptr<SVerticalBox> Column = SNew<SVerticalBox>();
    Column->AddSlot().AutoHeight()[Header];
    Column->AddSlot().AutoHeight()[Body];
    ChildSlot.Widget = Column;
}
