// How the thruster gas is drawn (the content of RcsVisuals.json; field names are its keys).
#pragma once

struct FKorvathRcsAppearance
{
    bool Enabled = true;           // draw jets and clouds
    bool GroundInteraction = true; // gas spreads over ground and obstacles
    float Density = 2.0f;
    float Width = 1.0f;
    float Length = 4.0f;         // m, jet reach
    float AirLifetime = 0.45f;   // s, dissipation in the air
    float GroundLifetime = 0.7f; // s, dissipation over the ground
    float Turbulence = 0.7f;
    float Quality = 1.0f;

    bool operator==(const FKorvathRcsAppearance& Other) const = default;
};
