// A header that opens and closes a body below it. A closed body is collapsed, not removed: it stays in the widget
// tree (and in reflection), only out of layout and painting.
#pragma once

#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/CoreStyle.h"

#include <string>

class SButton;

class SExpandableArea : public SCompoundWidget
{
    DROVANE_WIDGET(SExpandableArea)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& AreaTitle(TAttribute<std::string> Value)
        {
            _AreaTitle = std::move(Value);
            return *this;
        }
        FArguments& AreaTitleFont(FSlateFontInfo Value)
        {
            _AreaTitleFont = std::move(Value);
            return *this;
        }
        // Replaces the title text as the header's content.
        FArguments& HeaderContent(std::shared_ptr<SWidget> Value)
        {
            _HeaderContent = std::move(Value);
            return *this;
        }
        FArguments& BodyContent(std::shared_ptr<SWidget> Value)
        {
            _BodyContent = std::move(Value);
            return *this;
        }
        FArguments& InitiallyCollapsed(bool Value)
        {
            _InitiallyCollapsed = Value;
            return *this;
        }
        TAttribute<std::string> _AreaTitle;
        FSlateFontInfo _AreaTitleFont = FCoreStyle::GetDefaultFontStyle("Bold", 10.0f);
        std::shared_ptr<SWidget> _HeaderContent;
        std::shared_ptr<SWidget> _BodyContent;
        bool _InitiallyCollapsed = false;
    };

    void Construct(const FArguments& Args);
    bool IsExpanded() const { return bExpanded; }
    void SetExpanded(bool bInExpanded) { bExpanded = bInExpanded; }
    const std::shared_ptr<SButton>& GetHeaderButton() const { return Header; }

private:
    std::shared_ptr<SButton> Header;
    bool bExpanded = true;
};
