#include "Engine/Render/SceneView.h"

#include <gtest/gtest.h>

// The engine's axes land on the screen unmirrored from any camera pose: the camera's right is screen right, its
// up is screen up, and what lies behind it does not project.
TEST(SceneView, CameraAxesMapToScreenAxesForAnyPose)
{
    struct FCase
    {
        const char* Name;
        FRotator Rotation;
    };
    const FCase Cases[] = {
        {"level", FRotator(0.0, 0.0, 0.0)},
        {"turned and pitched", FRotator(-30.0, 135.0, 0.0)},
        {"rolled", FRotator(10.0, -60.0, 25.0)},
    };
    for (const FCase& Case : Cases)
    {
        FSceneView View;
        View.Origin = FVector(1000.0, -2000.0, 300.0);
        View.Rotation = Case.Rotation;
        View.Width = 160;
        View.Height = 90;
        const FMatrix Axes = FMatrix::MakeRotation(Case.Rotation);
        const FVector Ahead = View.Origin + Axes.GetUnitAxis(EAxis::X) * 1000.0;
        FVector2D Centre;
        FVector2D Right;
        FVector2D Up;
        FVector2D Behind;
        ASSERT_TRUE(View.ProjectWorldToScreen(Ahead, Centre)) << Case.Name;
        ASSERT_TRUE(View.ProjectWorldToScreen(Ahead + Axes.GetUnitAxis(EAxis::Y) * 200.0, Right)) << Case.Name;
        ASSERT_TRUE(View.ProjectWorldToScreen(Ahead + Axes.GetUnitAxis(EAxis::Z) * 200.0, Up)) << Case.Name;
        EXPECT_NEAR(Centre.X, 80.0, 1e-6) << Case.Name;
        EXPECT_NEAR(Centre.Y, 45.0, 1e-6) << Case.Name;
        // 90 degrees across 160 pixels: 200 cm at 1000 cm is 0.2 of the half width.
        EXPECT_NEAR(Right.X, 80.0 + 0.2 * 80.0, 1e-6) << Case.Name;
        EXPECT_NEAR(Right.Y, 45.0, 1e-6) << Case.Name;
        EXPECT_NEAR(Up.X, 80.0, 1e-6) << Case.Name;
        EXPECT_NEAR(Up.Y, 45.0 - 0.2 * 80.0, 1e-6) << Case.Name;
        EXPECT_FALSE(View.ProjectWorldToScreen(View.Origin - Axes.GetUnitAxis(EAxis::X) * 1000.0, Behind)) << Case.Name;

        const FVector Through = View.DeprojectPixel(Right.X, Right.Y);
        EXPECT_TRUE(Through.Equals((Ahead + Axes.GetUnitAxis(EAxis::Y) * 200.0 - View.Origin).GetSafeNormal(), 1e-9))
            << Case.Name;
    }
}
