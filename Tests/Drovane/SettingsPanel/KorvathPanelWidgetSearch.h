// Finding a panel's rows as a player sees them: by their label, by their tag, or as the first widget of a kind laid
// out after a given text.
#pragma once

#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/Widget.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KorvathPanelWidgetSearch
{
// Every widget under Root in layout order (depth first, pre-order, collapsed ones included), Root first.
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

inline std::shared_ptr<SWidget> FindTagged(const std::shared_ptr<SWidget>& Root, std::string_view Tag)
{
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        if (Widget->GetTag() == Tag)
        {
            return Widget;
        }
    }
    return nullptr;
}

inline std::optional<std::string> TextOf(const SWidget& Widget)
{
    if (Widget.GetType() != "STextBlock")
    {
        return std::nullopt;
    }
    return static_cast<const STextBlock&>(Widget).GetText();
}

// The first text block at or after the text After (the whole panel when After is empty) that begins with Prefix,
// and the first widget of Type laid out after that text block; nullptr for what is not found.
inline std::pair<std::shared_ptr<STextBlock>, std::shared_ptr<SWidget>>
RowAfter(const std::shared_ptr<SWidget>& Root, std::string_view After, std::string_view Prefix, std::string_view Type)
{
    bool bStarted = After.empty();
    std::shared_ptr<STextBlock> Label;
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        if (Label != nullptr && Widget->GetType() == Type)
        {
            return {Label, Widget};
        }
        const std::optional<std::string> Text = TextOf(*Widget);
        if (Label != nullptr || !Text)
        {
            continue;
        }
        bStarted = bStarted || *Text == After;
        if (bStarted && Text->rfind(Prefix, 0) == 0)
        {
            Label = std::static_pointer_cast<STextBlock>(Widget);
        }
    }
    return {Label, nullptr};
}

// The first widget of Type, at or after the text After, whose first text block reads Label exactly.
template <typename T>
std::shared_ptr<T> Labelled(const std::shared_ptr<SWidget>& Root, std::string_view Type, const std::string& Label,
                            std::string_view After = {})
{
    bool bStarted = After.empty();
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        const std::optional<std::string> Text = TextOf(*Widget);
        bStarted = bStarted || (Text && *Text == After);
        if (!bStarted || Widget->GetType() != Type)
        {
            continue;
        }
        for (const std::shared_ptr<SWidget>& Inner : AllWidgets(Widget))
        {
            if (const std::optional<std::string> InnerText = TextOf(*Inner))
            {
                if (*InnerText == Label)
                {
                    return std::static_pointer_cast<T>(Widget);
                }
                break;
            }
        }
    }
    return nullptr;
}

// The texts of the widgets of Type laid out after the text After, each its first text block's.
inline std::vector<std::string> LabelsAfter(const std::shared_ptr<SWidget>& Root, std::string_view After,
                                            std::string_view Type, std::size_t Count)
{
    std::vector<std::string> Labels;
    bool bStarted = false;
    for (const std::shared_ptr<SWidget>& Widget : AllWidgets(Root))
    {
        const std::optional<std::string> Text = TextOf(*Widget);
        bStarted = bStarted || (Text && *Text == After);
        if (!bStarted || Widget->GetType() != Type)
        {
            continue;
        }
        for (const std::shared_ptr<SWidget>& Inner : AllWidgets(Widget))
        {
            if (const std::optional<std::string> InnerText = TextOf(*Inner))
            {
                Labels.push_back(*InnerText);
                break;
            }
        }
        if (Labels.size() == Count)
        {
            break;
        }
    }
    return Labels;
}
} // namespace KorvathPanelWidgetSearch
