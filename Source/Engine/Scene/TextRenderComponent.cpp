/*
 * Starts the component without collision and filters what its setters accept: sizes and scales
 * that are not finite and positive are ignored, keeping the former value.
 */
#include "Engine/Scene/TextRenderComponent.h"

#include <cmath>

UTextRenderComponent::UTextRenderComponent()
{
    SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

void UTextRenderComponent::SetText(std::string_view Value)
{
    // Setting the same text again leaves the revision unchanged.
    if (Text != Value)
    {
        Text = Value;
        ++RenderStateRevision;
    }
}

void UTextRenderComponent::SetWorldSize(float Value)
{
    if (std::isfinite(Value) && Value > 0.0f)
    {
        WorldSize = Value;
        ++RenderStateRevision;
    }
}

void UTextRenderComponent::SetXScale(float Value)
{
    if (std::isfinite(Value) && Value > 0.0f)
    {
        XScale = Value;
    }
}

void UTextRenderComponent::SetYScale(float Value)
{
    if (std::isfinite(Value) && Value > 0.0f)
    {
        YScale = Value;
    }
}
