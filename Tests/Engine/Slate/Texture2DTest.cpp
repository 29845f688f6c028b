/*
 * Checks how textures are found by asset path, what the title image shows, and that lookups
 * survive garbage collection. Each test starts from UTexture2D::FindTexture, which returns null
 * for an unknown path and the same object for repeated lookups while that object lives. The title
 * test reads raw pixels and measures them against the TitlePlate bounds.
 */
#include "Engine/Slate/Texture2D.h"

#include "Engine/Slate/SlateBrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

TEST(Texture2D, FindsStandInsByAssetPathWithTheirSizes)
{
    struct FCase
    {
        const char* Path;
        bool bFound;
        std::int32_t SizeX;
        std::int32_t SizeY;
    };
    // A path may leave out the object name after the dot, but one that is given must match:
    // "T_Title.T_Other" finds nothing though "T_Title" exists.
    const FCase Cases[] = {
        {"/Game/UI/T_MainScreen.T_MainScreen", true, 1920, 1080},
        {"/Game/UI/T_MainScreen", true, 1920, 1080},
        {"/Game/UI/T_Title.T_Title", true, 900, 800},
        {"/Game/UI/T_Title.T_Other", false, 0, 0},
        {"/Game/UI/T_Missing.T_Missing", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const FCase& Case : Cases)
    {
        const UTexture2D* Texture = UTexture2D::FindTexture(Case.Path);
        ASSERT_EQ(Texture != nullptr, Case.bFound) << Case.Path;
        if (Texture == nullptr)
        {
            continue;
        }
        EXPECT_EQ(Texture->GetSizeX(), Case.SizeX) << Case.Path;
        EXPECT_EQ(Texture->GetSizeY(), Case.SizeY) << Case.Path;
        // Four bytes per pixel, so 1920 x 1080 needs 8294400. The cast comes first to keep the
        // whole product in std::size_t.
        EXPECT_EQ(Texture->GetPixels().size(), static_cast<std::size_t>(Case.SizeX) * Case.SizeY * 4) << Case.Path;
        EXPECT_EQ(Texture, UTexture2D::FindTexture(Case.Path)) << "made once";
        const FSlateBrush Brush = FSlateBrush::FromTexture(Texture);
        EXPECT_EQ(Brush.ImageSize, FVector2D(Case.SizeX, Case.SizeY)) << Case.Path;
    }
    EXPECT_EQ(UTexture2D::FindTexture("/Game/UI/T_Title")->GetAssetPathName(), "/Game/UI/T_Title.T_Title");
}

// The title card carries the game's name: dark lettering in the plate's band above the stripe, laid out as separate
// letters across the plate's middle, and nothing dark anywhere else.
TEST(Texture2D, TitleCardShowsTheGameNameInItsMiddleBand)
{
    const UTexture2D* Title = UTexture2D::FindTexture("/Game/UI/T_Title.T_Title");
    ASSERT_NE(Title, nullptr);
    const std::vector<std::uint8_t>& Pixels = Title->GetPixels();
    const std::int32_t SizeX = Title->GetSizeX();
    // Ink is a fully opaque pixel with red, green and blue all below 90. Pixels are stored row by
    // row, which gives the index (Y * SizeX + X) * 4.
    const auto IsInk = [&](std::int32_t X, std::int32_t Y)
    {
        const std::uint8_t* Pixel = &Pixels[(static_cast<std::size_t>(Y) * SizeX + X) * 4];
        return Pixel[3] == 255 && Pixel[0] < 90 && Pixel[1] < 90 && Pixel[2] < 90;
    };
    std::int64_t InkInBand = 0;
    std::int64_t InkElsewhere = 0;
    std::vector<bool> InkColumn(static_cast<std::size_t>(SizeX), false);
    for (std::int32_t Y = 0; Y < Title->GetSizeY(); ++Y)
    {
        for (std::int32_t X = 0; X < SizeX; ++X)
        {
            if (!IsInk(X, Y))
            {
                continue;
            }
            const bool bInBand = Y >= TitlePlate::Top && Y < TitlePlate::StripeTop;
            ++(bInBand ? InkInBand : InkElsewhere);
            // Folds the band's rows into one flag per column; ink outside the band is counted but
            // never marks a column.
            InkColumn[static_cast<std::size_t>(X)] = InkColumn[static_cast<std::size_t>(X)] || bInBand;
        }
    }
    std::int32_t Letters = 0;
    // Starting values for an image without ink: the span would then be -1 - 900 = -901, which
    // fails the width check below.
    std::int32_t FirstInk = SizeX;
    std::int32_t LastInk = -1;
    for (std::int32_t X = 0; X < SizeX; ++X)
    {
        if (InkColumn[static_cast<std::size_t>(X)])
        {
            // Counts the columns where a run of ink begins, so flags 0 1 1 0 1 give 2. Letters
            // that share or touch columns count as one.
            Letters += X == 0 || !InkColumn[static_cast<std::size_t>(X - 1)] ? 1 : 0;
            FirstInk = std::min(FirstInk, X);
            LastInk = std::max(LastInk, X);
        }
    }
    const std::int64_t BandArea =
        static_cast<std::int64_t>(TitlePlate::Right - TitlePlate::Left) * (TitlePlate::StripeTop - TitlePlate::Top);
    // At least a twentieth, 5 percent, of the band's area must be exceeded.
    EXPECT_GT(InkInBand, BandArea / 20) << "the lettering covers a fair part of the band";
    EXPECT_EQ(InkElsewhere, 0);
    // The name has seven letters, so one pair may run together and still pass.
    EXPECT_GE(Letters, 6) << "\"Drovane\" reads as separate letters";
    EXPECT_GT(LastInk - FirstInk, (TitlePlate::Right - TitlePlate::Left) / 2) << "the name spans the plate";
    EXPECT_NEAR((FirstInk + LastInk) / 2.0, (TitlePlate::Left + TitlePlate::Right) / 2.0, 30.0) << "centred";
}

TEST(Texture2D, ATextureDestroyedIsMadeAnew)
{
    const char* const Path = "/Game/UI/T_Title.T_Title";
    UTexture2D* First = UTexture2D::FindTexture(Path);
    ASSERT_NE(First, nullptr);
    First->MarkAsGarbage();
    // First may dangle from here on, so it is not used again, not even to compare addresses, which
    // could be reused.
    CollectGarbage();
    const UTexture2D* Second = UTexture2D::FindTexture(Path);
    ASSERT_TRUE(IsValid(Second));
    EXPECT_EQ(Second->GetSizeX(), 900);
    // The replacement is remembered in its turn, so a further lookup does not make a third.
    EXPECT_EQ(UTexture2D::FindTexture(Path), Second);
}
