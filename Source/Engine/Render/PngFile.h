// PNG files of 8-bit RGBA images through libpng, rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FRgbaImage
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels; // Width * Height * 4, first row on top

    // Channels of the pixel at (X, Y), Y from the top; a zero pixel outside the image.
    struct FPixel
    {
        std::uint8_t R = 0, G = 0, B = 0, A = 0;
    };
    FPixel GetPixel(std::int32_t X, std::int32_t Y) const;
};

// Writes a temporary file beside FilePath and renames it into place, making the folder tree first. False when
// the image is malformed or the file cannot be written.
[[nodiscard]] bool WritePngFile(const std::string& FilePath, const FRgbaImage& Image);
// False when the file is missing or not a PNG; any PNG colour type is converted to 8-bit RGBA.
[[nodiscard]] bool ReadPngFile(const std::string& FilePath, FRgbaImage& OutImage);
