/*
 * Builds the pixels of a fixed table of images on request and hands them out as texture objects
 * found by path. A lookup reduces the asset path to its package part and matches it against the
 * table. If an earlier call made a texture that is still alive, that one is returned; otherwise
 * the buffer is sized and the row's fill function paints it. The fill functions index straight
 * into the buffer, so it must already hold width * height * 4 bytes. The cache is a static map
 * without a lock, so lookups must stay on one thread.
 */
#include "Engine/Slate/Texture2D.h"

#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Render/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
// The title's line height (pixels): the band above the stripe, ascender to descender.
constexpr std::int32_t TitleLineHeight = TitlePlate::StripeTop - TitlePlate::Top;

// Fills SizeX x SizeY RGBA pixels, top row first.
using FFillFunction = void (*)(std::int32_t SizeX, std::int32_t SizeY, std::vector<std::uint8_t>& Pixels);

// One row of the image table. Path carries no object part because it is compared with the result
// of PackagePath, and Fill must suit the size given beside it.
struct FStandInImage
{
    std::string_view Path;
    std::int32_t SizeX = 0;
    std::int32_t SizeY = 0;
    FFillFunction Fill = nullptr;
};

template <typename FPixel>
void FillEachPixel(std::int32_t SizeX, std::int32_t SizeY, std::vector<std::uint8_t>& Pixels, FPixel Pixel)
{
    for (std::int32_t Y = 0; Y < SizeY; ++Y)
    {
        for (std::int32_t X = 0; X < SizeX; ++X)
        {
            // The cast makes the whole offset size_t arithmetic. At width 1920, X = 5 and Y = 2
            // start at byte (2 * 1920 + 5) * 4 = 15380.
            Pixel(X, Y, &Pixels[(static_cast<std::size_t>(Y) * SizeX + X) * 4]);
        }
    }
}

// Rounds to the nearest byte and clamps what falls outside 0..1: 0.5 gives 128, while 1.2 gives
// 306 and is cut to 255.
std::uint8_t ToByte(double Value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(Value * 255.0), 0L, 255L));
}

// A dusk landscape: sky gradient over a dark ridge line, so that the welcome screen has something to fade in.
void MainScreenPixel(std::int32_t X, std::int32_t Y, std::uint8_t* Pixel)
{
    // U and V run from 0 to just under 1 because the divisors equal the size in this image's
    // StandIns row; change them together.
    const double U = X / 1920.0;
    const double V = Y / 1080.0;
    // The two waves add at most 0.09 either way, so Ridge stays within 0.53 and 0.71 and neither
    // division below can be by zero.
    const double Ridge = 0.62 + 0.06 * std::sin(U * 9.0) + 0.03 * std::sin(U * 23.0 + 1.3);
    if (V < Ridge)
    {
        const double T = V / Ridge;
        Pixel[0] = ToByte(0.10 + 0.55 * T);
        Pixel[1] = ToByte(0.16 + 0.30 * T);
        Pixel[2] = ToByte(0.30 + 0.10 * T);
    }
    else
    {
        const double T = (V - Ridge) / (1.0 - Ridge);
        Pixel[0] = ToByte(0.12 - 0.06 * T);
        Pixel[1] = ToByte(0.10 - 0.05 * T);
        Pixel[2] = ToByte(0.08 - 0.04 * T);
    }
    Pixel[3] = 255;
}

void FillMainScreen(std::int32_t SizeX, std::int32_t SizeY, std::vector<std::uint8_t>& Pixels)
{
    FillEachPixel(SizeX, SizeY, Pixels, MainScreenPixel);
}

// The title card: the game's name in dark letters on a light plate with a coloured stripe, in a transparent
// surround. The lettering is rasterised from the UI font; without the font the plate stays plain.
void FillTitle(std::int32_t SizeX, std::int32_t SizeY, std::vector<std::uint8_t>& Pixels)
{
    constexpr std::int32_t PlateLeft = TitlePlate::Left;
    constexpr std::int32_t PlateRight = TitlePlate::Right;
    constexpr std::int32_t PlateTop = TitlePlate::Top;
    constexpr std::int32_t StripeTop = TitlePlate::StripeTop;
    constexpr std::int32_t PlateBottom = TitlePlate::Bottom;
    FillEachPixel(SizeX, SizeY, Pixels,
                  [](std::int32_t X, std::int32_t Y, std::uint8_t* Pixel)
                  {
                      const bool bPlate = X >= PlateLeft && X < PlateRight && Y >= PlateTop && Y < PlateBottom;
                      const bool bStripe = bPlate && Y >= StripeTop;
                      Pixel[0] = bStripe ? 51 : 250;
                      Pixel[1] = bStripe ? 230 : 240;
                      Pixel[2] = bStripe ? 191 : 212;
                      // The surround keeps the plate's light colour and is transparent through
                      // alpha alone.
                      Pixel[3] = bPlate ? 255 : 0;
                  });
    FTextRasterizer Rasterizer;
    const FTextBitmap Text = Rasterizer.Rasterize("Drovane", TitleLineHeight);
    if (Text.Width <= 0 || Text.Height <= 0)
    {
        return;
    }
    // Centred in the plate above the stripe.
    const std::int32_t Left = (PlateLeft + PlateRight - Text.Width) / 2;
    // A bitmap 170 high gives (300 + 470 - 170) / 2 = 300, the plate's top edge. A taller one
    // starts above the plate, and the test in the loop cuts off the excess.
    const std::int32_t Top = (PlateTop + StripeTop - Text.Height) / 2;
    constexpr std::uint8_t Ink[3] = {38, 33, 30};
    for (std::int32_t Row = 0; Row < Text.Height; ++Row)
    {
        const std::int32_t Y = Top + Row;
        for (std::int32_t Column = 0; Column < Text.Width; ++Column)
        {
            const std::int32_t X = Left + Column;
            // Clipping to the band keeps letters off the stripe and the surround, and also keeps
            // the index below inside the buffer, since the band lies within the 900 x 800 image.
            if (X < PlateLeft || X >= PlateRight || Y < PlateTop || Y >= StripeTop)
            {
                continue;
            }
            const double Coverage = Text.Coverage[static_cast<std::size_t>(Row) * Text.Width + Column] / 255.0;
            std::uint8_t* Pixel = &Pixels[(static_cast<std::size_t>(Y) * SizeX + X) * 4];
            for (int Channel = 0; Channel < 3; ++Channel)
            {
                // Moves the plate colour towards the ink by the coverage: red 250 with ink 38 at
                // half coverage gives 144. The division by 255 is there because ToByte takes 0..1.
                // Alpha keeps the plate's 255.
                Pixel[Channel] = ToByte((Pixel[Channel] + (Ink[Channel] - Pixel[Channel]) * Coverage) / 255.0);
            }
        }
    }
}

// Built on the first call and shared afterwards. FindTexture and GetStandInPaths both read it, so
// a new row is found and listed without further changes.
const std::vector<FStandInImage>& StandIns()
{
    static const std::vector<FStandInImage> Images = {
        {"/Game/UI/T_MainScreen", 1920, 1080, FillMainScreen},
        {"/Game/UI/T_Title", 900, 800, FillTitle},
    };
    return Images;
}

// "/Game/UI/T_Title.T_Title" -> "/Game/UI/T_Title"; the object part must repeat the package's last name.
std::string_view PackagePath(std::string_view AssetPath)
{
    const std::size_t Dot = AssetPath.rfind('.');
    const std::size_t Slash = AssetPath.rfind('/');
    // A dot before the last slash belongs to a folder name, so the path has no object part and is
    // returned whole.
    if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
    {
        return AssetPath;
    }
    const std::string_view Package = AssetPath.substr(0, Dot);
    const std::string_view Object = AssetPath.substr(Dot + 1);
    const std::string_view LastName = Slash != std::string_view::npos ? Package.substr(Slash + 1) : Package;
    // A mismatch such as "/Game/UI/T_Title.Other" gives an empty view, which FindTexture answers
    // with null.
    return Object == LastName ? Package : std::string_view();
}
} // namespace

UTexture2D* UTexture2D::FindTexture(std::string_view AssetPath)
{
    // Weak: the textures go with every other object when the program ends, and a later call makes them anew.
    static std::map<std::string, TWeakObjectPtr<UTexture2D>, std::less<>> Loaded;
    const std::string_view Package = PackagePath(AssetPath);
    const auto& Images = StandIns();
    const auto Image =
        std::find_if(Images.begin(), Images.end(), [Package](const FStandInImage& I) { return I.Path == Package; });
    if (Package.empty() || Image == Images.end())
    {
        return nullptr;
    }
    auto Found = Loaded.find(Package);
    // An entry whose texture has gone fails this test, and the code below makes a new texture and
    // overwrites the entry.
    if (Found != Loaded.end() && Found->second.IsValid())
    {
        return Found->second.Get();
    }
    const std::string LastName(Package.substr(Package.rfind('/') + 1));
    UTexture2D* Texture = NewObject<UTexture2D>(nullptr, "Texture_" + LastName);
    if (Texture == nullptr)
    {
        return nullptr;
    }
    Texture->SizeX = Image->SizeX;
    Texture->SizeY = Image->SizeY;
    Texture->AssetPathName = std::string(Package) + "." + LastName;
    Texture->Pixels.resize(static_cast<std::size_t>(Image->SizeX) * Image->SizeY * 4);
    Image->Fill(Image->SizeX, Image->SizeY, Texture->Pixels);
    Loaded[std::string(Package)] = Texture;
    return Texture;
}

std::vector<std::string> UTexture2D::GetStandInPaths()
{
    std::vector<std::string> Paths;
    for (const FStandInImage& Image : StandIns())
    {
        Paths.emplace_back(Image.Path);
    }
    return Paths;
}
