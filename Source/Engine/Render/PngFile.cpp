/*
 * Saves and loads RGBA images through libpng's simplified API, and reads single pixels with a
 * bounds check. Both file functions report failure through their result alone. Writing goes
 * through a temporary file and reading through a local image, so a failure leaves the caller's
 * earlier file or image as it was.
 */
#include "Engine/Render/PngFile.h"

#include "Engine/Core/Paths.h"

#include <cstdio>
#include <cstring>
#include <png.h>

FRgbaImage::FPixel FRgbaImage::GetPixel(std::int32_t X, std::int32_t Y) const
{
    if (X < 0 || Y < 0 || X >= Width || Y >= Height)
    {
        return {};
    }
    // Widened before multiplying so that large images do not overflow 32 bits. In an image 4 wide,
    // pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t Offset = (static_cast<std::size_t>(Y) * static_cast<std::size_t>(Width) + X) * 4;
    return {Pixels[Offset], Pixels[Offset + 1], Pixels[Offset + 2], Pixels[Offset + 3]};
}

bool WritePngFile(const std::string& FilePath, const FRgbaImage& Image)
{
    // libpng gets a bare pointer without a length, so a short buffer would be read past its end.
    if (Image.Width <= 0 || Image.Height <= 0 ||
        Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * static_cast<std::size_t>(Image.Height) * 4)
    {
        return false;
    }
    const std::string Folder = FPaths::GetPath(FilePath);
    if (!Folder.empty() && !FPaths::MakeDirectoryTree(Folder))
    {
        return false;
    }
    png_image Png;
    std::memset(&Png, 0, sizeof(Png));
    Png.version = PNG_IMAGE_VERSION;
    Png.width = static_cast<png_uint_32>(Image.Width);
    Png.height = static_cast<png_uint_32>(Image.Height);
    Png.format = PNG_FORMAT_RGBA;
    const std::string Temporary = FilePath + ".tmp";
    const bool bWritten = png_image_write_to_file(&Png, Temporary.c_str(), 0, Image.Pixels.data(), 0, nullptr) != 0;
    png_image_free(&Png);
    if (!bWritten)
    {
        std::remove(Temporary.c_str());
        return false;
    }
    if (std::rename(Temporary.c_str(), FilePath.c_str()) != 0)
    {
        std::remove(Temporary.c_str());
        return false;
    }
    return true;
}

bool ReadPngFile(const std::string& FilePath, FRgbaImage& OutImage)
{
    png_image Png;
    std::memset(&Png, 0, sizeof(Png));
    Png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&Png, FilePath.c_str()) == 0)
    {
        return false;
    }
    // Must be set between the two read calls: it selects the conversion, and PNG_IMAGE_SIZE
    // depends on it.
    Png.format = PNG_FORMAT_RGBA;
    FRgbaImage Image;
    Image.Width = static_cast<std::int32_t>(Png.width);
    Image.Height = static_cast<std::int32_t>(Png.height);
    Image.Pixels.resize(PNG_IMAGE_SIZE(Png));
    const bool bRead = png_image_finish_read(&Png, nullptr, Image.Pixels.data(), 0, nullptr) != 0;
    png_image_free(&Png);
    if (!bRead)
    {
        return false;
    }
    OutImage = std::move(Image);
    return true;
}
