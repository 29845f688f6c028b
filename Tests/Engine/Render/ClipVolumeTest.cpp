#include "Engine/Render/ClipVolume.h"
#include "Engine/Render/SceneView.h"

#include <gtest/gtest.h>

namespace
{
struct FBoxCase
{
    const char* Name;
    FBox Box; // cm, view-relative world
    bool bExpected;
};

// A camera at the origin looking along +X with a 90 degree field of view, 16:9, near plane 10 cm, far 100 m: the
// side planes are y = +-x, the top and bottom z = +-x * 9 / 16.
FSceneView MakeView()
{
    FSceneView View;
    View.Width = 1600;
    View.Height = 900;
    View.FieldOfView = 90.0f;
    View.NearPlane = 10.0;
    View.FarPlane = 10000.0;
    return View;
}

FBox Around(const FVector& Center, double HalfSize)
{
    return FBox::BuildAABB(Center, FVector(HalfSize));
}
} // namespace

// Boxes against a perspective view: refused only when wholly beyond one plane, kept whenever any of it is inside.
TEST(ClipVolume, PerspectiveViewKeepsEveryBoxItCanSee)
{
    const FClipVolume Volume(MakeView().GetRelativeWorldToClip());
    const FBoxCase Cases[] = {
        {"ahead, inside", Around(FVector(500.0, 0.0, 0.0), 50.0), true},
        {"wholly behind the camera", Around(FVector(-500.0, 0.0, 0.0), 50.0), false},
        {"around the camera", Around(FVector(0.0, 0.0, 0.0), 50.0), true},
        {"straddling the near plane", FBox(FVector(5.0, -1.0, -1.0), FVector(15.0, 1.0, 1.0)), true},
        {"just in front of the camera, before the near plane", FBox(FVector(1.0, -1.0, -1.0), FVector(9.0, 1.0, 1.0)),
         false},
        {"beyond the far plane", Around(FVector(10100.0, 0.0, 0.0), 50.0), false},
        {"straddling the far plane", Around(FVector(10000.0, 0.0, 0.0), 50.0), true},
        {"left of the view", Around(FVector(500.0, -700.0, 0.0), 50.0), false},
        {"right of the view", Around(FVector(500.0, 700.0, 0.0), 50.0), false},
        {"straddling the left edge", Around(FVector(500.0, -520.0, 0.0), 50.0), true},
        {"straddling the right edge", Around(FVector(500.0, 520.0, 0.0), 50.0), true},
        {"above the view", Around(FVector(500.0, 0.0, 400.0), 50.0), false},
        {"below the view", Around(FVector(500.0, 0.0, -400.0), 50.0), false},
        {"touching the top edge from inside", FBox(FVector(400.0, -10.0, 200.0), FVector(420.0, 10.0, 225.0)), true},
        {"a long wall crossing the whole view", FBox(FVector(900.0, -5000.0, -50.0), FVector(910.0, 5000.0, 50.0)),
         true},
        {"a flat ground plane under the camera",
         FBox(FVector(-5000.0, -5000.0, -100.0), FVector(5000.0, 5000.0, -100.0)), true},
        {"an invalid box", FBox(), false},
    };
    for (const FBoxCase& Case : Cases)
    {
        EXPECT_EQ(Volume.Intersects(Case.Box), Case.bExpected) << Case.Name;
    }
}

// A turned camera: a box is judged in the view's own frame, not the world's.
TEST(ClipVolume, FollowsTheViewRotation)
{
    FSceneView View = MakeView();
    View.Rotation = FRotator(0.0, 90.0, 0.0); // looking along +Y
    const FClipVolume Volume(View.GetRelativeWorldToClip());
    EXPECT_TRUE(Volume.Intersects(Around(FVector(0.0, 500.0, 0.0), 50.0)));
    EXPECT_FALSE(Volume.Intersects(Around(FVector(500.0, 0.0, 0.0), 50.0)));
    EXPECT_FALSE(Volume.Intersects(Around(FVector(0.0, -500.0, 0.0), 50.0)));
}

// The sun's shadow map: an orthographic box 2 m across and 20 m deep along the light (here straight down).
TEST(ClipVolume, OrthographicVolumeIsABox)
{
    FMatrix ToClip;
    ToClip.M[0][0] = 0.0;
    ToClip.M[1][1] = 0.0;
    ToClip.M[2][2] = 0.0;
    ToClip.M[1][0] = 1.0 / 100.0;   // clip x from world Y
    ToClip.M[0][1] = 1.0 / 100.0;   // clip y from world X
    ToClip.M[2][2] = -1.0 / 1000.0; // clip z from world Z, the light travelling down
    const FClipVolume Volume(ToClip);
    const FBoxCase Cases[] = {
        {"at the centre", Around(FVector(0.0, 0.0, 0.0), 10.0), true},
        {"far along the light, inside the depth range", Around(FVector(0.0, 0.0, -990.0), 5.0), true},
        {"beyond the depth range", Around(FVector(0.0, 0.0, -1020.0), 5.0), false},
        {"before the depth range", Around(FVector(0.0, 0.0, 1020.0), 5.0), false},
        {"beside the map", Around(FVector(0.0, 150.0, 0.0), 20.0), false},
        {"straddling the map's side", Around(FVector(0.0, 110.0, 0.0), 20.0), true},
        {"beyond the map's corner diagonally, overlapping both side slabs", Around(FVector(115.0, 115.0, 0.0), 20.0),
         true},
    };
    for (const FBoxCase& Case : Cases)
    {
        EXPECT_EQ(Volume.Intersects(Case.Box), Case.bExpected) << Case.Name;
    }
}
