// Colours: FColor holds 8-bit channels (sRGB-encoded when it stands for a displayed colour) and FLinearColor
// float channels in linear light; the conversions between them apply the standard sRGB transfer curve.
#pragma once

#include <cstdint>
#include <string>

struct FLinearColor;

struct FColor
{
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    static const FColor White;
    static const FColor Black;
    static const FColor Transparent;
    static const FColor Red;
    static const FColor Green;
    static const FColor Blue;
    static const FColor Yellow;

    constexpr FColor() = default;
    constexpr FColor(uint8_t InR, uint8_t InG, uint8_t InB, uint8_t InA = 255) : R(InR), G(InG), B(InB), A(InA) {}

    constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    constexpr bool operator!=(const FColor& C) const { return !(*this == C); }

    // 0xAARRGGBB.
    constexpr uint32_t ToPackedARGB() const
    {
        return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
    }
    // 0xRRGGBBAA.
    constexpr uint32_t ToPackedRGBA() const
    {
        return (uint32_t(R) << 24) | (uint32_t(G) << 16) | (uint32_t(B) << 8) | uint32_t(A);
    }
    // The channels divided by 255, with no transfer curve.
    FLinearColor ReinterpretAsLinear() const;
    // "RRGGBBAA" in upper-case hex.
    std::string ToHex() const;
    // "(R=..,G=..,B=..,A=..)" in decimal.
    std::string ToString() const;
};

struct FLinearColor
{
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    static const FLinearColor White;
    static const FLinearColor Gray;
    static const FLinearColor Black;
    static const FLinearColor Transparent;
    static const FLinearColor Red;
    static const FLinearColor Green;
    static const FLinearColor Blue;
    static const FLinearColor Yellow;

    constexpr FLinearColor() = default;
    constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
    // An 8-bit sRGB colour decoded to linear light; alpha is divided by 255 without a curve.
    explicit FLinearColor(const FColor& Color);

    // The standard sRGB decoding of one channel value in [0, 1]: c / 12.92 up to 0.04045, else
    // ((c + 0.055) / 1.055)^2.4.
    static double SrgbToLinear(double Encoded);
    // The standard sRGB encoding of one linear channel value in [0, 1]: 12.92 c up to 0.0031308, else
    // 1.055 c^(1/2.4) - 0.055.
    static double LinearToSrgb(double Linear);

    static FLinearColor FromSRGBColor(const FColor& Color) { return FLinearColor(Color); }
    // Channels clamped to [0, 1]; with bSRGB the colour channels are sRGB-encoded (alpha never is); then every
    // channel is scaled to 0..255 and rounded to the nearest integer, so decoding an 8-bit sRGB colour and
    // encoding it again gives the same colour back.
    FColor ToFColor(bool bSRGB) const;
    FColor ToFColorSRGB() const { return ToFColor(true); }
    // Channels clamped to [0, 1], scaled to 0..255 and rounded, with no transfer curve.
    FColor QuantizeRound() const { return ToFColor(false); }

    constexpr FLinearColor operator+(const FLinearColor& C) const { return {R + C.R, G + C.G, B + C.B, A + C.A}; }
    constexpr FLinearColor operator-(const FLinearColor& C) const { return {R - C.R, G - C.G, B - C.B, A - C.A}; }
    constexpr FLinearColor operator*(const FLinearColor& C) const { return {R * C.R, G * C.G, B * C.B, A * C.A}; }
    constexpr FLinearColor operator*(float Scale) const { return {R * Scale, G * Scale, B * Scale, A * Scale}; }
    constexpr FLinearColor operator/(float Scale) const { return {R / Scale, G / Scale, B / Scale, A / Scale}; }
    constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
    constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
    bool Equals(const FLinearColor& C, float Tolerance = 1.0e-4f) const;

    // Each channel clamped to [InMin, InMax].
    FLinearColor GetClamped(float InMin = 0.0f, float InMax = 1.0f) const;
    // From + (To - From) * Alpha, channel by channel.
    static constexpr FLinearColor Lerp(const FLinearColor& From, const FLinearColor& To, float Alpha)
    {
        return From + (To - From) * Alpha;
    }
    // Rec. 709 luminance of the linear colour.
    constexpr float GetLuminance() const { return R * 0.2126f + G * 0.7152f + B * 0.0722f; }
    float GetMax() const;
    float GetMin() const;
    bool IsAlmostBlack() const { return R * R < 1.0e-8f && G * G < 1.0e-8f && B * B < 1.0e-8f; }

    // "(R=...,G=...,B=...,A=...)" with six decimals.
    std::string ToString() const;
};

inline constexpr FColor FColor::White{255, 255, 255, 255};
inline constexpr FColor FColor::Black{0, 0, 0, 255};
inline constexpr FColor FColor::Transparent{0, 0, 0, 0};
inline constexpr FColor FColor::Red{255, 0, 0, 255};
inline constexpr FColor FColor::Green{0, 255, 0, 255};
inline constexpr FColor FColor::Blue{0, 0, 255, 255};
inline constexpr FColor FColor::Yellow{255, 255, 0, 255};

inline constexpr FLinearColor FLinearColor::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr FLinearColor FLinearColor::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Transparent{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr FLinearColor FLinearColor::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr FLinearColor FLinearColor::Yellow{1.0f, 1.0f, 0.0f, 1.0f};
