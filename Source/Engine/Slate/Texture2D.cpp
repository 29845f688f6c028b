#include "Engine/Slate/Texture2D.h"

#include "Engine/Object/WeakObjectPtr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace
{
using FPixelFunction = std::function<void(std::int32_t X, std::int32_t Y, std::uint8_t* Pixel)>;

struct FStandInImage
{
    std::string_view Path;
    std::int32_t SizeX = 0;
    std::int32_t SizeY = 0;
    FPixelFunction Pixel;
};

std::uint8_t ToByte(double Value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(Value * 255.0), 0L, 255L));
}

// A dusk landscape: sky gradient over a dark ridge line, so that the welcome screen has something to fade in.
void MainScreenPixel(std::int32_t X, std::int32_t Y, std::uint8_t* Pixel)
{
    const double U = X / 1920.0;
    const double V = Y / 1080.0;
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

// A title plate: a light bar with a transparent surround, standing in for the lettering.
void TitlePixel(std::int32_t X, std::int32_t Y, std::uint8_t* Pixel)
{
    const bool bPlate = X >= 40 && X < 860 && Y >= 300 && Y < 500;
    const bool bStripe = bPlate && Y >= 470;
    Pixel[0] = bStripe ? 51 : 250;
    Pixel[1] = bStripe ? 230 : 240;
    Pixel[2] = bStripe ? 191 : 212;
    Pixel[3] = bPlate ? 255 : 0;
}

const std::vector<FStandInImage>& StandIns()
{
    static const std::vector<FStandInImage> Images = {
        {"/Game/UI/T_MainScreen", 1920, 1080, MainScreenPixel},
        {"/Game/UI/T_Title", 900, 800, TitlePixel},
    };
    return Images;
}

// "/Game/UI/T_Title.T_Title" -> "/Game/UI/T_Title"; the object part must repeat the package's last name.
std::string_view PackagePath(std::string_view AssetPath)
{
    const std::size_t Dot = AssetPath.rfind('.');
    const std::size_t Slash = AssetPath.rfind('/');
    if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
    {
        return AssetPath;
    }
    const std::string_view Package = AssetPath.substr(0, Dot);
    const std::string_view Object = AssetPath.substr(Dot + 1);
    const std::string_view LastName = Slash != std::string_view::npos ? Package.substr(Slash + 1) : Package;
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
    for (std::int32_t Y = 0; Y < Image->SizeY; ++Y)
    {
        for (std::int32_t X = 0; X < Image->SizeX; ++X)
        {
            Image->Pixel(X, Y, &Texture->Pixels[(static_cast<std::size_t>(Y) * Image->SizeX + X) * 4]);
        }
    }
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
