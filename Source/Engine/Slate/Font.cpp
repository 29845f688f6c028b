/*
 * Shares one font object between both accepted paths, making it anew if the earlier one is no
 * longer valid.
 */
#include "Engine/Slate/Font.h"

UFont* UFont::FindFont(std::string_view AssetPath)
{
    if (AssetPath != EngineFontPath && AssetPath != "/Engine/EngineFonts/Roboto")
    {
        return nullptr;
    }
    static UFont* Font = nullptr;
    if (!IsValid(Font))
    {
        Font = NewObject<UFont>(nullptr, "EngineFont_Roboto");
    }
    return Font;
}
