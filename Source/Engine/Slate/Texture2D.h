// Textures by asset path ("/Game/UI/T_MainScreen.T_MainScreen"): the project's generated stand-in images with
// their sizes and RGBA pixels. Paths without an image give null.
#pragma once

#include "Engine/Object/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the title card's plate sits in "/Game/UI/T_Title" (pixels of its 900 x 800 image): the lettering fills the
// band from Top to StripeTop.
namespace TitlePlate
{
constexpr std::int32_t Left = 40;
constexpr std::int32_t Right = 860;
constexpr std::int32_t Top = 300;
constexpr std::int32_t StripeTop = 470;
constexpr std::int32_t Bottom = 500;
} // namespace TitlePlate

class UTexture2D : public UObject
{
    DROVANE_CLASS(UTexture2D, UObject)
public:
    // The texture at AssetPath ("/Game/UI/T_Title.T_Title" or "/Game/UI/T_Title"), generated on first use and
    // kept for the process; nullptr when the project has no image at that path. Game thread only.
    static UTexture2D* FindTexture(std::string_view AssetPath);
    // Every path FindTexture answers, without the object part.
    static std::vector<std::string> GetStandInPaths();

    std::int32_t GetSizeX() const { return SizeX; }
    std::int32_t GetSizeY() const { return SizeY; }
    // "/Game/UI/T_Title.T_Title".
    const std::string& GetAssetPathName() const { return AssetPathName; }
    // SizeX x SizeY sRGB pixels, four bytes each (R, G, B, A), top row first.
    const std::vector<std::uint8_t>& GetPixels() const { return Pixels; }

private:
    std::int32_t SizeX = 0;
    std::int32_t SizeY = 0;
    std::string AssetPathName;
    std::vector<std::uint8_t> Pixels;
};
