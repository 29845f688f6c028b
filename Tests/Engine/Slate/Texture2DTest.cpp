#include "Engine/Slate/Texture2D.h"

#include "Engine/Slate/SlateBrush.h"

#include <gtest/gtest.h>

TEST(Texture2D, FindsStandInsByAssetPathWithTheirSizes)
{
    struct FCase
    {
        const char* Path;
        bool bFound;
        std::int32_t SizeX;
        std::int32_t SizeY;
    };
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
        EXPECT_EQ(Texture->GetPixels().size(), static_cast<std::size_t>(Case.SizeX) * Case.SizeY * 4) << Case.Path;
        EXPECT_EQ(Texture, UTexture2D::FindTexture(Case.Path)) << "made once";
        const FSlateBrush Brush = FSlateBrush::FromTexture(Texture);
        EXPECT_EQ(Brush.ImageSize, FVector2D(Case.SizeX, Case.SizeY)) << Case.Path;
    }
    EXPECT_EQ(UTexture2D::FindTexture("/Game/UI/T_Title")->GetAssetPathName(), "/Game/UI/T_Title.T_Title");
}

TEST(Texture2D, ATextureDestroyedIsMadeAnew)
{
    const char* const Path = "/Game/UI/T_Title.T_Title";
    UTexture2D* First = UTexture2D::FindTexture(Path);
    ASSERT_NE(First, nullptr);
    First->MarkAsGarbage();
    CollectGarbage();
    const UTexture2D* Second = UTexture2D::FindTexture(Path);
    ASSERT_TRUE(IsValid(Second));
    EXPECT_EQ(Second->GetSizeX(), 900);
    EXPECT_EQ(UTexture2D::FindTexture(Path), Second);
}
