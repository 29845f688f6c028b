// The small enumerations the widget layer shares: visibility, alignment, check state and focus causes.
#pragma once

#include <cstdint>

enum class EVisibility : std::uint8_t
{
    Visible,
    // Takes no space and is neither painted nor hit; its widget stays in the tree.
    Collapsed,
    // Takes its space but is neither painted nor hit.
    Hidden,
    // Painted, but pointer events pass through it and its children.
    HitTestInvisible,
    // Painted and its children are hit, but it is not hit itself.
    SelfHitTestInvisible,
};

enum EHorizontalAlignment : std::uint8_t
{
    HAlign_Fill,
    HAlign_Left,
    HAlign_Center,
    HAlign_Right,
};

enum EVerticalAlignment : std::uint8_t
{
    VAlign_Fill,
    VAlign_Top,
    VAlign_Center,
    VAlign_Bottom,
};

enum class ECheckBoxState : std::uint8_t
{
    Unchecked,
    Checked,
    Undetermined,
};

enum class ETextJustify : std::uint8_t
{
    Left,
    Center,
    Right,
};

enum class EFocusCause : std::uint8_t
{
    Mouse,
    Navigation,
    SetDirectly,
    Cleared,
    WindowActivate,
};

enum class EOrientation : std::uint8_t
{
    Horizontal,
    Vertical,
};
