// Finding a panel row the way a player does, by the text it shows: in the content column from a section's heading
// on (so a label another section also uses is not taken for it), or anywhere under a widget: a check box or button
// by its label, the slider or spin box that follows a label line, a text by its start.
#pragma once

#include "Drovane/SettingsPanel/KorvathPanel.h"
#include "Drovane/SettingsPanel/KorvathPanelWidgetSearch.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"
#include "Engine/Slate/Widget.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

using KorvathPanelWidgetSearch::AllWidgets;

// The first text shown inside Widget, or empty.
inline std::string FirstText(const std::shared_ptr<SWidget>& Widget)
{
    for (const std::shared_ptr<SWidget>& Inner : AllWidgets(Widget))
    {
        if (Inner->GetType() == "STextBlock")
        {
            return std::static_pointer_cast<STextBlock>(Inner)->GetText();
        }
    }
    return {};
}

// The widget of Type whose first text is Label, Skip such widgets passed over first; or null.
template <typename T>
std::shared_ptr<T> Labelled(const std::shared_ptr<SWidget>& Root, std::string_view Type, const std::string& Label,
                            std::size_t Skip = 0)
{
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        if (Widget->GetType() == Type && FirstText(Widget) == Label && Skip-- == 0)
        {
            return std::static_pointer_cast<T>(Widget);
        }
    }
    return nullptr;
}

inline std::shared_ptr<SCheckBox> CheckBox(const std::shared_ptr<SWidget>& Root, const std::string& Label,
                                           std::size_t Skip = 0)
{
    return Labelled<SCheckBox>(Root, "SCheckBox", Label, Skip);
}

inline std::shared_ptr<SButton> Button(const std::shared_ptr<SWidget>& Root, const std::string& Label,
                                       std::size_t Skip = 0)
{
    return Labelled<SButton>(Root, "SButton", Label, Skip);
}

inline bool StartsWith(const std::shared_ptr<SWidget>& Widget, std::string_view Prefix)
{
    return Widget->GetType() == "STextBlock" &&
           std::static_pointer_cast<STextBlock>(Widget)->GetText().rfind(Prefix, 0) == 0;
}

// The text block whose text starts with Prefix, Skip such blocks passed over first; or null.
inline std::shared_ptr<STextBlock> TextStartingWith(const std::shared_ptr<SWidget>& Root, std::string_view Prefix,
                                                    std::size_t Skip = 0)
{
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        if (StartsWith(Widget, Prefix) && Skip-- == 0)
        {
            return std::static_pointer_cast<STextBlock>(Widget);
        }
    }
    return nullptr;
}

// The first widget of Type laid out after the text that starts with Prefix (Skip such texts passed over first), or
// null.
template <typename T>
std::shared_ptr<T> After(const std::shared_ptr<SWidget>& Root, std::string_view Prefix, std::string_view Type,
                         std::size_t Skip = 0)
{
    bool bPassed = false;
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        if (!bPassed)
        {
            bPassed = StartsWith(Widget, Prefix) && Skip-- == 0;
        }
        else if (Widget->GetType() == Type)
        {
            return std::static_pointer_cast<T>(Widget);
        }
    }
    return nullptr;
}
} // namespace KorvathPanelRowFinder
