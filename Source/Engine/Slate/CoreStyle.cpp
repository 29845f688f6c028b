/*
 * Supplies the built-in brushes and the default font; the brushes are function statics, so the
 * returned pointers stay usable after the call.
 */
#include "Engine/Slate/CoreStyle.h"

#include "Engine/Slate/Font.h"

const FSlateBrush* FCoreStyle::GetBrush(std::string_view Name)
{
    static const FSlateBrush White = FSlateBrush::FromTexture(nullptr, ESlateBrushDrawType::Image);
    static const FSlateBrush None = []
    {
        FSlateBrush Brush;
        Brush.DrawAs = ESlateBrushDrawType::NoDrawType;
        return Brush;
    }();
    // Names must match exactly, case included; "NoBrush" has no test of its own and reaches None
    // as any unknown name does.
    return Name == "WhiteBrush" || Name == "GenericWhiteBox" ? &White : &None;
}

FSlateFontInfo FCoreStyle::GetDefaultFontStyle(std::string_view Typeface, float Size)
{
    return FSlateFontInfo(UFont::FindFont(UFont::EngineFontPath), Size, std::string(Typeface));
}
