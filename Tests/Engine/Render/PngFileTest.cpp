/*
 * Round-trips a small image through the PNG writer and reader in a temporary folder, then checks
 * that malformed pixels, a non-PNG file and a missing file are refused.
 */
#include "Engine/Render/PngFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(PngFile, WrittenImageReadsBackExactlyAndBadInputFails)
{
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "drovane-png-test";
    std::filesystem::remove_all(Folder);
    FRgbaImage Image;
    Image.Width = 7;
    Image.Height = 3;
    for (int Index = 0; Index < Image.Width * Image.Height; ++Index)
    {
        // Index runs to 20, so red peaks at 220 without wrapping; alpha alternates between 128 and
        // 255, so a lost or premultiplied alpha would show.
        Image.Pixels.insert(Image.Pixels.end(),
                            {static_cast<std::uint8_t>(Index * 11), static_cast<std::uint8_t>(255 - Index), 7,
                             static_cast<std::uint8_t>(Index % 2 ? 255 : 128)});
    }
    const std::string Path = (Folder / "nested" / "image.png").string();
    ASSERT_TRUE(WritePngFile(Path, Image));
    FRgbaImage Read;
    ASSERT_TRUE(ReadPngFile(Path, Read));
    EXPECT_EQ(Read.Width, 7);
    EXPECT_EQ(Read.Height, 3);
    EXPECT_EQ(Read.Pixels, Image.Pixels);
    EXPECT_FALSE(std::filesystem::exists(Path + ".tmp"));

    FRgbaImage Malformed = Image;
    // 7 x 3 pixels need 84 bytes; 83 no longer match the size.
    Malformed.Pixels.pop_back();
    EXPECT_FALSE(WritePngFile((Folder / "bad.png").string(), Malformed));
    std::ofstream((Folder / "text.png").string()) << "not a png";
    EXPECT_FALSE(ReadPngFile((Folder / "text.png").string(), Read));
    EXPECT_FALSE(ReadPngFile((Folder / "missing.png").string(), Read));
    // The failed reads must leave the earlier result in place.
    EXPECT_EQ(Read.Pixels, Image.Pixels);
    std::filesystem::remove_all(Folder);
}
