// A font asset as game code names it ("/Engine/EngineFonts/Roboto.Roboto"): the Roboto family in its Regular and
// Bold typefaces, rasterised by the font cache.
#pragma once

#include "Engine/Object/Object.h"

#include <string_view>

class UFont : public UObject
{
    DROVANE_CLASS(UFont, UObject)
public:
    // "/Engine/EngineFonts/Roboto.Roboto"; the path without the ".Roboto" object part is accepted too.
    static constexpr std::string_view EngineFontPath = "/Engine/EngineFonts/Roboto.Roboto";

    // The font asset at AssetPath, made on first use and kept for the process; nullptr for unknown paths.
    // Game thread only.
    static UFont* FindFont(std::string_view AssetPath);
};
