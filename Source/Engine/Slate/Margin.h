// Space around a widget inside its slot, in layout units (left, top, right, bottom).
#pragma once

#include "Engine/Core/Vector2D.h"

struct FMargin
{
    constexpr FMargin() = default;
    // Not explicit, so a plain number converts to a margin with that value on all four sides.
    constexpr FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
    // Each value is applied to both of its sides, not split between them: (8, 2) adds 16 to the
    // width and 4 to the height.
    constexpr FMargin(float Horizontal, float Vertical)
        : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical)
    {
    }
    constexpr FMargin(float InLeft, float InTop, float InRight, float InBottom)
        : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom)
    {
    }

    FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
    FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
    // Exact float comparison, without a tolerance.
    constexpr bool operator==(const FMargin& Other) const
    {
        return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
    }

    float Left = 0.0f;
    float Top = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;
};
