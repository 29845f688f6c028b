// Finds a settings-panel row by what it shows: the label line or check box with a label, searched in the content
// column from a section's heading on, so that a label another section also uses is not taken for it.
#pragma once

#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <cstddef>
#include <memory>
#include <string>

namespace KorvathPanelRowFinder
{
// The content column's slot index of the heading (a Spanish source text), or the column's size when it is missing.
inline std::size_t SectionStart(const SKorvathPanel& Panel, const char* Heading)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    for (std::size_t Slot = 0; Slot < Content.NumSlots(); ++Slot)
    {
        const std::shared_ptr<SWidget>& Widget = Content.GetSlot(Slot).Widget;
        if (Widget != nullptr && Widget->GetType() == "STextBlock" &&
            std::static_pointer_cast<STextBlock>(Widget)->GetText() == Localize(Heading))
        {
            return Slot;
        }
    }
    return Content.NumSlots();
}

// The slot index of the Occurrence-th text block from Heading on whose text starts with the localised Label.
inline std::size_t LabelSlot(const SKorvathPanel& Panel, const char* Heading, const char* Label, int Occurrence = 0)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    for (std::size_t Slot = SectionStart(Panel, Heading); Slot < Content.NumSlots(); ++Slot)
    {
        const std::shared_ptr<SWidget>& Widget = Content.GetSlot(Slot).Widget;
        if (Widget != nullptr && Widget->GetType() == "STextBlock" &&
            std::static_pointer_cast<STextBlock>(Widget)->GetText().starts_with(Localize(Label)) && Occurrence-- == 0)
        {
            return Slot;
        }
    }
    return Content.NumSlots();
}

inline std::shared_ptr<STextBlock> LabelLine(const SKorvathPanel& Panel, const char* Heading, const char* Label,
                                             int Occurrence = 0)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    const std::size_t Slot = LabelSlot(Panel, Heading, Label, Occurrence);
    return Slot < Content.NumSlots() ? std::static_pointer_cast<STextBlock>(Content.GetSlot(Slot).Widget) : nullptr;
}

// The row in the slot under the label line.
inline std::shared_ptr<SWidget> RowAfterLabel(const SKorvathPanel& Panel, const char* Heading, const char* Label,
                                              int Occurrence = 0)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    const std::size_t Slot = LabelSlot(Panel, Heading, Label, Occurrence);
    return Slot + 1 < Content.NumSlots() ? Content.GetSlot(Slot + 1).Widget : nullptr;
}

inline std::shared_ptr<SSlider> SliderAfter(const SKorvathPanel& Panel, const char* Heading, const char* Label,
                                            int Occurrence = 0)
{
    const std::shared_ptr<SWidget> Row = RowAfterLabel(Panel, Heading, Label, Occurrence);
    return Row != nullptr && Row->GetType() == "SSlider" ? std::static_pointer_cast<SSlider>(Row) : nullptr;
}

// The Occurrence-th check box from Heading on whose content is the localised Label.
inline std::shared_ptr<SCheckBox> CheckBoxLabelled(const SKorvathPanel& Panel, const char* Heading, const char* Label,
                                                   int Occurrence = 0)
{
    const SVerticalBox& Content = *Panel.GetContentBox();
    for (std::size_t Slot = SectionStart(Panel, Heading); Slot < Content.NumSlots(); ++Slot)
    {
        const std::shared_ptr<SWidget>& Widget = Content.GetSlot(Slot).Widget;
        if (Widget == nullptr || Widget->GetType() != "SCheckBox")
        {
            continue;
        }
        const std::vector<std::shared_ptr<SWidget>> Children = Widget->GetChildren();
        if (!Children.empty() && Children.front()->GetType() == "STextBlock" &&
            std::static_pointer_cast<STextBlock>(Children.front())->GetText() == Localize(Label) && Occurrence-- == 0)
        {
            return std::static_pointer_cast<SCheckBox>(Widget);
        }
    }
    return nullptr;
}
} // namespace KorvathPanelRowFinder
