// A row of slots, left to right.
#pragma once

#include "Engine/Slate/BoxPanel.h"

class SHorizontalBox : public SBoxPanel
{
    DROVANE_WIDGET(SHorizontalBox)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        // Copies a named slot and leaves the caller's object unchanged; the overload below moves
        // from a temporary instead. Both return the arguments so that additions chain.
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

    SHorizontalBox() : SBoxPanel(EOrientation::Horizontal) {}
    // Replaces the slots already held instead of appending to them.
    void Construct(const FArguments& Args) { Slots = Args._Slots; }
};
