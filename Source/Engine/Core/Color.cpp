/*
 * Converts colours between 8-bit channels and linear floats, and formats both as text. Decoding
 * divides by 255 and then applies the sRGB curve; encoding clamps, applies the inverse curve on
 * request, and quantises last. Alpha skips the curve in both directions.
 */
#include "Engine/Core/Color.h"

#include <cmath>
#include <cstdio>

namespace
{
// Clamps to [0, 1], a NaN counting as 0.
double Saturate(double Value)
{
    // A NaN fails the first comparison and so becomes 0, which keeps the cast to uint8_t in range.
    return Value > 0.0 ? (Value < 1.0 ? Value : 1.0) : 0.0;
}

uint8_t QuantizeChannel(double Value)
{
    // Adding 0.5 before the floor rounds to nearest: 0.5 gives 128, and 1.0 gives floor(255.5) =
    // 255.
    return static_cast<uint8_t>(std::floor(Saturate(Value) * 255.0 + 0.5));
}
} // namespace

FLinearColor FColor::ReinterpretAsLinear() const
{
    return {R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f};
}

std::string FColor::ToHex() const
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof(Buffer), "%02X%02X%02X%02X", R, G, B, A);
    return Buffer;
}

std::string FColor::ToString() const
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), "(R=%d,G=%d,B=%d,A=%d)", R, G, B, A);
    return Buffer;
}

FLinearColor::FLinearColor(const FColor& Color)
    : R(static_cast<float>(SrgbToLinear(Color.R / 255.0))), G(static_cast<float>(SrgbToLinear(Color.G / 255.0))),
      B(static_cast<float>(SrgbToLinear(Color.B / 255.0))), A(static_cast<float>(Color.A / 255.0))
{
}

double FLinearColor::SrgbToLinear(double Encoded)
{
    // The straight segment covers 8-bit values up to 10 (10 / 255 is about 0.0392); 11 is the
    // first on the power curve.
    return Encoded <= 0.04045 ? Encoded / 12.92 : std::pow((Encoded + 0.055) / 1.055, 2.4);
}

double FLinearColor::LinearToSrgb(double Linear)
{
    return Linear <= 0.0031308 ? Linear * 12.92 : 1.055 * std::pow(Linear, 1.0 / 2.4) - 0.055;
}

FColor FLinearColor::ToFColor(bool bSRGB) const
{
    // Clamped before encoding, so the curve sees only 0..1. Linear 0.5 encodes to about 0.7354 and
    // is stored as 188, against 128 without the curve.
    double Channels[3] = {Saturate(R), Saturate(G), Saturate(B)};
    if (bSRGB)
    {
        for (double& Channel : Channels)
        {
            Channel = LinearToSrgb(Channel);
        }
    }
    return {QuantizeChannel(Channels[0]), QuantizeChannel(Channels[1]), QuantizeChannel(Channels[2]),
            QuantizeChannel(A)};
}

bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const
{
    return std::abs(R - C.R) <= Tolerance && std::abs(G - C.G) <= Tolerance && std::abs(B - C.B) <= Tolerance &&
           std::abs(A - C.A) <= Tolerance;
}

FLinearColor FLinearColor::GetClamped(float InMin, float InMax) const
{
    // Unlike Saturate, this lets a NaN through, since both comparisons fail.
    auto ClampChannel = [InMin, InMax](float Value) { return Value < InMin ? InMin : (Value > InMax ? InMax : Value); };
    return {ClampChannel(R), ClampChannel(G), ClampChannel(B), ClampChannel(A)};
}

float FLinearColor::GetMax() const
{
    // Alpha takes part too, and fmax passes over a NaN channel when the other operand is a number.
    return std::fmax(std::fmax(std::fmax(R, G), B), A);
}

float FLinearColor::GetMin() const
{
    return std::fmin(std::fmin(std::fmin(R, G), B), A);
}

std::string FLinearColor::ToString() const
{
    char Buffer[128];
    std::snprintf(Buffer, sizeof(Buffer), "(R=%f,G=%f,B=%f,A=%f)", R, G, B, A);
    return Buffer;
}
