// A column of slots, top to bottom.
#pragma once

#include "Engine/Slate/BoxPanel.h"

// Gathers slots through chained + operators and copies them, in the order they were added, into
// the base panel, whose orientation the constructor fixes as vertical; it adds no layout code of
// its own.
class SVerticalBox : public SBoxPanel
{
    DROVANE_WIDGET(SVerticalBox)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& operator+(FSlot& InSlot)
        {
            _Slots.push_back(InSlot);
            return *this;
        }
        FArguments& operator+(FSlot&& InSlot)
        {
            _Slots.push_back(std::move(InSlot));
            return *this;
        }
        std::vector<FSlot> _Slots;
    };
    static FSlot Slot() { return FSlot(); }

    SVerticalBox() : SBoxPanel(EOrientation::Vertical) {}
    void Construct(const FArguments& Args) { Slots = Args._Slots; }
};
