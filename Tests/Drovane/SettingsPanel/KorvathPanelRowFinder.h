// Finding a panel row the way a player does, by the text it shows: a check box or button by its label, the slider or
// spin box that follows a label line, a text by its start.
#pragma once

#include "Engine/Slate/Button.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/Widget.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KorvathPanelRowFinder
{
// Every widget under Root (Root included) in layout order: depth first, parents before their children.
inline std::vector<std::shared_ptr<SWidget>> AllWidgets(const std::shared_ptr<SWidget>& Root)
{
    std::vector<std::shared_ptr<SWidget>> Found;
    std::vector<std::shared_ptr<SWidget>> Pending{Root};
    while (!Pending.empty())
    {
        const std::shared_ptr<SWidget> Widget = Pending.back();
        Pending.pop_back();
        if (Widget == nullptr)
        {
            continue;
        }
        Found.push_back(Widget);
        const std::vector<std::shared_ptr<SWidget>> Children = Widget->GetChildren();
        Pending.insert(Pending.end(), Children.rbegin(), Children.rend());
    }
    return Found;
}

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
