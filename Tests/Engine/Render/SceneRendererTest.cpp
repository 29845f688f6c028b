/*
 * Renders small scenes and judges the result by the colours of chosen pixels and by the renderer's
 * statistics. A test fills World, leaves View at its default or points it, and then draws, either
 * through Draw() for an image in memory or through a screenshot request, DrawWorld, FlushWrites
 * and a PNG read from disk. Project turns a world point into a pixel and At reads it, so the
 * camera must stay the same between the draw and the lookups. The render module, console variables
 * and screenshot requests are reached through global access, so tests that change a console
 * variable reset it at the end.
 */
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"
#include "Engine/Scene/LocalFogVolumeComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/TextRenderComponent.h"
#include "RenderTestWorld.h"

namespace
{
// Red must be more than double each other channel, which keeps the test about hue under different
// lighting, while the floor of 90 rejects dark pixels. For example (100, 49, 20) passes, but (100,
// 50, 20) fails because 100 is not above 100.
bool IsRed(const FRgbaImage::FPixel& Pixel)
{
    return Pixel.R > 90 && Pixel.R > 2 * Pixel.G && Pixel.R > 2 * Pixel.B;
}

// Blue must be under half of green, so (200, 160, 70) passes since 140 < 160. The green floor of
// 70 is what turns away a pure red pixel; red and green are not compared with each other.
bool IsYellow(const FRgbaImage::FPixel& Pixel)
{
    return Pixel.R > 90 && Pixel.G > 70 && Pixel.B * 2 < Pixel.G;
}

// Straight-line distance in RGB: (10, 20, 30) and (13, 24, 30) are 5 apart. Squaring drops the
// sign, so the order of the arguments does not matter.
double ColorDistance(const FRgbaImage::FPixel& A, const FRgbaImage::FPixel& B)
{
    const double R = A.R - B.R;
    const double G = A.G - B.G;
    const double Bl = A.B - B.B;
    return std::sqrt(R * R + G * G + Bl * Bl);
}

using SceneRenderer = RenderTestWorld;
} // namespace

// Ground, a red cube ahead, a yellow marker to the right (+Y), a sun and fog: the saved PNG must show each where
// the engine frame puts it.
TEST_F(SceneRenderer, TestSceneScreenshotShowsCubeSkyFogAndMarkerOnItsSide)
{
    AddDaylight(0.15f);
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_SceneBarrier", FTransform(FVector(500.0, 0.0, 50.0)));
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSafety",
            FTransform(FRotator(), FVector(500.0, 350.0, 50.0), FVector(0.6)));
    // The camera looks down by 5 degrees. The cube's centre is 800 ahead and 100 below, about 7
    // degrees down, so it lands just under the middle of the frame.
    View.Origin = FVector(-300.0, 0.0, 150.0);
    View.Rotation = FRotator(-5.0, 0.0, 0.0);

    // The request has to be pending before DrawWorld, because that frame is the one captured. The
    // file name is read while the request still stands, and FlushWrites must finish before the PNG
    // is opened.
    FScreenshotRequest::RequestScreenshot("TestScene", true, false);
    const std::string Path = FScreenshotRequest::GetFilename();
    ASSERT_TRUE(FRenderModule::Get().DrawWorld(World, View)) << FRenderModule::Get().GetError();
    ASSERT_EQ(FScreenshotRequest::FlushWrites(), 0);
    EXPECT_EQ(Path, (SavedDir / "Screenshots" / "TestScene.png").string());
    FRgbaImage Image;
    ASSERT_TRUE(ReadPngFile(Path, Image));
    ASSERT_EQ(Image.Width, Width);
    ASSERT_EQ(Image.Height, Height);

    const FVector2D Cube = Project(FVector(500.0, 0.0, 50.0));
    EXPECT_TRUE(IsRed(At(Image, Cube))) << "cube at " << Cube.X << ", " << Cube.Y;

    const FVector2D Marker = Project(FVector(500.0, 350.0, 50.0));
    EXPECT_GT(Marker.X, Width / 2.0);
    EXPECT_TRUE(IsYellow(At(Image, Marker))) << "marker at " << Marker.X << ", " << Marker.Y;
    // Reflects the marker's column about the middle of the image: in a frame 160 wide, column 120
    // becomes 39. Yellow there would mean the picture is flipped or the colour is not confined to
    // the marker.
    EXPECT_FALSE(IsYellow(At(Image, FVector2D(Width - 1 - Marker.X, Marker.Y)))) << "marker mirrored";

    // Row 1 is almost the top edge, well above the horizon. Blue has to lead red by more than 30,
    // so a grey or black background does not count as sky.
    const FRgbaImage::FPixel Zenith = Image.GetPixel(Width / 2, 1);
    EXPECT_GT(Zenith.B, Zenith.R + 30) << "sky above the horizon";

    // Ground near the camera keeps its own colour; far ground fades into the fog, towards the horizon's colour.
    const FVector2D Horizon = Project(FVector(1.0e6, 0.0, 150.0));
    // The horizon point sits at the camera's own height, 150, and very far away, so the line to it
    // is practically level whatever the camera's pitch. Two pixels higher is sky, and column 10
    // keeps clear of the cube and the marker.
    const FRgbaImage::FPixel HorizonSky = At(Image, FVector2D(10.0, Horizon.Y - 2.0));
    const FRgbaImage::FPixel FarGround = At(Image, Project(FVector(40000.0, -4000.0, 0.0)));
    const FRgbaImage::FPixel NearGround = At(Image, Project(FVector(0.0, -250.0, 0.0)));
    // The limit is relative, so it does not depend on exact fog colours: if near ground is 120
    // away from the horizon colour, far ground must be less than 60 away. It also fails if fog
    // swallows the near ground, as both distances then become similar.
    EXPECT_LT(ColorDistance(FarGround, HorizonSky), 0.5 * ColorDistance(NearGround, HorizonSky));
}

// The sun's shadow map darkens the ground behind a block and leaves the same spot on the open side lit.
TEST_F(SceneRenderer, SunShadowDarkensGroundBehindABlock)
{
    // The light travels towards +Y and down; the block's shadow falls on its +Y side.
    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 90.0, 0.0)));
    Sun->GetLightComponent()->SetIntensity(10.0f);
    World->SpawnActor<ASkyLight>();
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    // The block is 200 high and its +Y face is at Y = -185. With the sun 40 degrees above level,
    // the shadow reaches 200 / tan(40), about 238, past that face, to roughly Y = 53.
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XSteel",
            FTransform(FRotator(), FVector(700.0, -200.0, 100.0), FVector(1.5, 0.3, 2.0)));
    View.Origin = FVector(-200.0, 0.0, 400.0);
    View.Rotation = FRotator(-25.0, 0.0, 0.0);
    const FRgbaImage Image = Draw();
    EXPECT_TRUE(FRenderModule::Get().GetLastStatistics().bSunShadow);
    // Both samples share X = 700 and lie 140 to either side of the block's centre at Y = -200. Y =
    // -60 is inside the shadow and Y = -340 is on the side the light comes from. Moving the block
    // or the sun means working out both points again.
    const FRgbaImage::FPixel Shadowed = At(Image, Project(FVector(700.0, -60.0, 0.0)));
    const FRgbaImage::FPixel Open = At(Image, Project(FVector(700.0, -340.0, 0.0)));
    // The sky light still reaches the shadowed ground, so the test asks for a sum at least a fifth
    // lower rather than for black.
    EXPECT_LT(Shadowed.R + Shadowed.G + Shadowed.B, 0.8 * (Open.R + Open.G + Open.B));
}

// At night a floodlight pointing down lights a pool of ground inside its cone and none outside; a hidden light
// lights nothing; with a budget of one light only the nearest one lights the ground.
TEST_F(SceneRenderer, SpotLightsLightTheirConeAndOnlyTheNearestAreUsed)
{
    // A weak sky light keeps the ground dim, so that the lamps' pools stand out by the margins
    // used below.
    World->SpawnActor<ASkyLight>()->GetLightComponent()->SetIntensity(0.18f);
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    View.Origin = FVector(-600.0, 0.0, 700.0);
    View.Rotation = FRotator(-40.0, 0.0, 0.0);
    AActor* Lamps = World->SpawnActor<AActor>();
    Lamps->SetRootComponent(NewObject<USceneComponent>(Lamps, "Root"));
    // Builds a lamp pointing straight down and sets its properties before it is registered. From a
    // height of 600 the outer cone of 20 degrees covers a circle of radius 600 * tan(20), about
    // 218, and the attenuation radius of 3000 leaves the ground well within reach.
    const auto AddLamp = [&](const char* Name, const FVector& Location)
    {
        auto* Lamp = NewObject<USpotLightComponent>(Lamps, Name);
        Lamp->SetupAttachment(Lamps->GetRootComponent());
        Lamp->SetRelativeLocation(Location);
        Lamp->SetRelativeRotation(FRotator(-90.0, 0.0, 0.0));
        Lamp->SetIntensity(20000.0f);
        Lamp->SetAttenuationRadius(3000.0f);
        Lamp->SetOuterConeAngle(20.0f);
        Lamp->SetInnerConeAngle(10.0f);
        return Register(Lamp);
    };
    USpotLightComponent* Near = AddLamp("ArenaFloodlight_0", FVector(300.0, -200.0, 600.0));
    USpotLightComponent* Far = AddLamp("ArenaFloodlight_1", FVector(900.0, 300.0, 600.0));
    const FVector UnderNear(300.0, -200.0, 0.0);
    const FVector UnderFar(900.0, 300.0, 0.0);
    // Midway between the two lamps, which are about 781 apart, so this point is about 390 from the
    // centre of either pool and outside both circles of 218. It serves as the unlit reference
    // within the same image.
    const FVector Between(600.0, 50.0, 0.0);
    // The sum of the three channels, from 0 to 765 for 8-bit channels. The point is projected with
    // the current View, which stays unchanged for the whole test.
    const auto Brightness = [&](const FRgbaImage& Image, const FVector& Point)
    {
        const FRgbaImage::FPixel Pixel = At(Image, Project(Point));
        return Pixel.R + Pixel.G + Pixel.B;
    };
    FConsoleVariable* Budget = FConsoleVariables::Get().Find("r.MaxLocalLights");
    ASSERT_NE(Budget, nullptr);

    FRgbaImage Image = Draw();
    EXPECT_EQ(FRenderModule::Get().GetLastStatistics().LocalLights, 2);
    EXPECT_GT(Brightness(Image, UnderNear), Brightness(Image, Between) + 100);
    EXPECT_GT(Brightness(Image, UnderFar), Brightness(Image, Between) + 100);

    // With room for one light, the lamp closer to the camera must win: Near is about 927 from
    // View.Origin and Far about 1533. Far's spot then has to fall back to within 20 of the
    // reference.
    Budget->SetInt(1);
    Image = Draw();
    EXPECT_EQ(FRenderModule::Get().GetLastStatistics().LocalLights, 1);
    EXPECT_GT(Brightness(Image, UnderNear), Brightness(Image, Between) + 100);
    EXPECT_LT(Brightness(Image, UnderFar), Brightness(Image, Between) + 20);
    // The setting outlives this test unless it is put back. The checks since SetInt are non-fatal
    // EXPECTs, so a failed one still lets execution arrive here.
    Budget->ResetToDefault();

    // Each lamp is hidden by a different switch, visibility for one and hidden-in-game for the
    // other. The light count of 0 proves that both switches are honoured.
    Near->SetVisibility(false);
    Far->SetHiddenInGame(true);
    Image = Draw();
    EXPECT_EQ(FRenderModule::Get().GetLastStatistics().LocalLights, 0);
    EXPECT_LT(Brightness(Image, UnderNear), Brightness(Image, Between) + 20);
}

// A lamp glows by its material's glow parameter set on a dynamic instance, a route lamp by its instance's custom
// data, and glass in front of a red block lets part of the red through.
TEST_F(SceneRenderer, GlowParametersAndGlassShowInTheFrame)
{
    World->SpawnActor<ASkyLight>()->GetLightComponent()->SetIntensity(0.18f);
    View.Origin = FVector(0.0, 0.0, 0.0);
    UStaticMeshComponent* Lamp =
        AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_VHeadLamp", FTransform(FVector(600.0, -250.0, 0.0)));
    // The pointer is kept because the parameter is changed later, after a first frame has been
    // drawn. The lamp then has to light up without its material being assigned again.
    UMaterialInstanceDynamic* Glow = UMaterialInstanceDynamic::Create(
        UMaterial::Load("/Game/Materials/M_VHeadLamp.M_VHeadLamp"), Lamp->GetOwner(), "HeadlightMaterial");
    FMaterialSlots::SetMaterial(Lamp, 0, Glow);

    AActor* Route = World->SpawnActor<AActor>();
    auto* RouteLamps = NewObject<UInstancedStaticMeshComponent>(Route, "NightLamps");
    Route->SetRootComponent(RouteLamps);
    RouteLamps->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    RouteLamps->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube"));
    UMaterialInstanceDynamic* Night = UMaterialInstanceDynamic::Create(
        UMaterial::Load("/Game/Materials/M_RouteLamp.M_RouteLamp"), Route, "RouteLampNight");
    // This brightness is shared by both instances of the mesh. What tells them apart is the custom
    // data value written below.
    Night->SetScalarParameterValue("NightBrightness", 40.0f);
    FMaterialSlots::SetMaterial(RouteLamps, 0, Night);
    Register(RouteLamps);
    RouteLamps->AddInstance(FTransform(FVector(600.0, 0.0, 150.0)));
    RouteLamps->AddInstance(FTransform(FVector(600.0, 0.0, -150.0)));
    // One float per instance is declared before any is written. Only instance 0, the upper cube,
    // gets 1.0; instance 1 is left unwritten and is expected to stay dark.
    RouteLamps->SetNumCustomDataFloats(1);
    RouteLamps->SetCustomDataValue(0, 0, 1.0f);

    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_SceneBarrier",
            FTransform(FRotator(), FVector(700.0, 250.0, 0.0), FVector(1.0, 2.0, 2.0)));
    // The thin pane covers Y 100 to 200 and Z -30 to 70 at X = 450. The line from the camera at
    // the origin through its centre meets the red block's front at X = 650, about Y = 217, Z = 29,
    // which is inside the block's face.
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_XTrackGlass",
            FTransform(FRotator(), FVector(450.0, 150.0, 20.0), FVector(0.05, 1.0, 1.0)));

    const auto Sum = [](const FRgbaImage::FPixel& Pixel) { return Pixel.R + Pixel.G + Pixel.B; };
    FRgbaImage Image = Draw();
    // The points at X = 550 are on the front faces of cubes centred on X = 600. This reading,
    // taken before any glow is set, is the baseline for the lit headlight.
    const int LampOff = Sum(At(Image, Project(FVector(550.0, -250.0, 0.0))));
    EXPECT_GT(Sum(At(Image, Project(FVector(550.0, 0.0, 150.0)))), 600) << "powered route lamp";
    EXPECT_LT(Sum(At(Image, Project(FVector(550.0, 0.0, -150.0)))), 150) << "unpowered route lamp";
    Glow->SetScalarParameterValue("HeadlightGlow", 1.0f);
    Image = Draw();
    EXPECT_GT(Sum(At(Image, Project(FVector(550.0, -250.0, 0.0)))), LampOff + 300) << "lit headlight";

    // The sun is added only after the glow checks, so that sunlight cannot account for the bright
    // lamps. Its yaw of 20 sends the light mainly along +X, onto the faces the camera sees.
    World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-50.0, 20.0, 0.0)))
        ->GetLightComponent()
        ->SetIntensity(10.0f);
    Image = Draw();
    const FRgbaImage::FPixel ThroughGlass = At(Image, Project(FVector(450.0, 150.0, 20.0)));
    // The line to this point on the block's front crosses X = 450 at about Z = -55, below the
    // pane's lower edge at -30, so the block is seen here without glass in between.
    const FRgbaImage::FPixel Direct = At(Image, Project(FVector(650.0, 250.0, -80.0)));
    EXPECT_TRUE(IsRed(Direct)) << "the block seen directly";
    // The two checks bracket the blend. Red leading blue rules out an opaque pane, and more blue
    // than in the direct view rules out a pane that adds nothing.
    EXPECT_GT(ThroughGlass.R, ThroughGlass.B + 30) << "red seen through the glass";
    EXPECT_GT(ThroughGlass.B, Direct.B + 30) << "the glass tints what is behind it";
}

// A triangle wound by the engine's rule, (b - a) x (c - a) pointing away from the viewer, is drawn; the same
// triangle wound the other way is its back and is culled. Its corner on the world's right (+Y) shows on the right.
TEST_F(SceneRenderer, EngineWindingFacesTheViewerWithoutMirroring)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::int32_t> Triangle;
        bool bVisible;
    };
    // For {0, 1, 2}, b - a is (0, 600, 0) and c - a is (0, 0, 400), so the cross product is
    // (240000, 0, 0), along +X and away from the camera. Swapping the last two indices turns it to
    // -X.
    const FCase Cases[] = {
        {"engine winding", {0, 1, 2}, true},
        {"reversed winding", {0, 2, 1}, false},
    };
    // A right triangle in the plane x = 500: right angle at the lower left, long leg along +Y to the right.
    const std::vector<FVector> Positions = {{500.0, -300.0, -200.0}, {500.0, 300.0, -200.0}, {500.0, -300.0, 200.0}};
    // The normals point at the viewer in both cases, so the index order is the only thing that can
    // decide whether the triangle is drawn.
    const std::vector<FVector> Normals(3, FVector(-1.0, 0.0, 0.0));
    AddDaylight(0.0f);
    for (const FCase& Case : Cases)
    {
        AActor* Actor = World->SpawnActor<AActor>();
        auto* Mesh = NewObject<UProceduralMeshComponent>(Actor, "Triangle");
        Actor->SetRootComponent(Mesh);
        Register(Mesh);
        Mesh->CreateMeshSection(0, Positions, Case.Triangle, Normals, {}, {}, {}, false);
        FMaterialSlots::SetMaterial(Mesh, 0, UMaterial::Load("/Game/Materials/M_XSafety.M_XSafety"));

        const FRgbaImage Image = Draw();
        // The filled half of the square is towards the lower left corner.
        const FVector2D LowerLeft = Project(FVector(500.0, -200.0, -100.0));
        // This point lies beyond the long slanted edge, which crosses the middle of the square at
        // Y = 0, Z = 0. It must stay empty in both cases; a triangle mirrored in both directions
        // would fill it.
        const FVector2D UpperRight = Project(FVector(500.0, 200.0, 100.0));
        EXPECT_EQ(IsYellow(At(Image, LowerLeft)), Case.bVisible) << Case.Name;
        EXPECT_FALSE(IsYellow(At(Image, UpperRight))) << Case.Name;
        EXPECT_LT(LowerLeft.X, Width / 2.0) << Case.Name;
        // Removes the triangle so that the next case's frame holds only its own; otherwise the
        // visible one would still show during the reversed case.
        Actor->Destroy();
    }
}

// A procedural section rewritten every frame: each frame's capture shows the section where that frame put it.
TEST_F(SceneRenderer, ScreenshotShowsProceduralSectionUpdatedEachFrame)
{
    AddDaylight(0.0f);
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Mesh = NewObject<UProceduralMeshComponent>(Actor, "Moving");
    Actor->SetRootComponent(Mesh);
    Register(Mesh);
    // Four corners of a 120-wide square centred on Y, in the order the index list expects.
    // Neighbouring offsets are 200 apart, which leaves a gap of 80 between places, so a square at
    // one place never touches the centre of another.
    const auto Quad = [](double Y)
    {
        return std::vector<FVector>{
            {500.0, Y - 60.0, -60.0}, {500.0, Y + 60.0, -60.0}, {500.0, Y + 60.0, 60.0}, {500.0, Y - 60.0, 60.0}};
    };
    const std::vector<std::int32_t> Triangles = {0, 1, 2, 0, 2, 3};
    const std::vector<FLinearColor> Red(4, FLinearColor(1.0f, 0.0f, 0.0f));
    const std::vector<FVector> Normals(4, FVector(-1.0, 0.0, 0.0));
    Mesh->CreateMeshSection_LinearColor(0, Quad(-300.0), Triangles, Normals, {}, Red, {}, false);

    const double Offsets[] = {-300.0, -100.0, 100.0, 300.0};
    for (int Frame = 0; Frame < 4; ++Frame)
    {
        // Only positions are passed; the other arrays are empty. The check for red in each frame
        // therefore also needs the colours given at creation to survive the update.
        ASSERT_TRUE(Mesh->UpdateMeshSection_LinearColor(0, Quad(Offsets[Frame]), {}, {}, {}, {}));
        const std::string Name = "Frame" + std::to_string(Frame);
        FScreenshotRequest::RequestScreenshot(Name, true, false);
        ASSERT_TRUE(FRenderModule::Get().DrawWorld(World, View));
        // Flushing inside the loop puts this frame's file on disk before it is read and before the
        // section moves again.
        ASSERT_EQ(FScreenshotRequest::FlushWrites(), 0);
        FRgbaImage Image;
        ASSERT_TRUE(ReadPngFile((SavedDir / "Screenshots" / (Name + ".png")).string(), Image));
        for (int Place = 0; Place < 4; ++Place)
        {
            const bool bHere = Place == Frame;
            // One place must be red and the other three must not. A capture lagging one update
            // behind would show frame 1's square at place 0 and fail twice, once for each place.
            EXPECT_EQ(IsRed(At(Image, Project(FVector(500.0, Offsets[Place], 0.0)))), bHere)
                << "frame " << Frame << ", place " << Place;
        }
    }
}

// World text reads the right way round from the side it faces: an "L" shows its stem on the left and its foot at
// the bottom.
TEST_F(SceneRenderer, TextRenderComponentReadsUnmirroredFromItsFront)
{
    AddDaylight(0.0f);
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Text = NewObject<UTextRenderComponent>(Actor, "Sign");
    Actor->SetRootComponent(Text);
    // A yaw of 180 turns the text's front from +X to -X, towards the camera.
    Text->SetWorldTransform(FTransform(FRotator(0.0, 180.0, 0.0), FVector(500.0, 0.0, 0.0)));
    Text->SetText("L");
    Text->SetWorldSize(400.0f);
    Text->SetHorizontalAlignment(EHorizTextAligment::Center);
    Text->SetVerticalAlignment(EVerticalTextAligment::TextCenter);
    Text->SetTextRenderColor(FColor(255, 0, 0));
    Register(Text);

    const FRgbaImage Image = Draw();
    // The limits start inside out, so the first red pixel sets all four. With no red at all, MaxX
    // - MinX is -1 - Width, and the size check below stops the test before the thirds are
    // computed.
    int MinX = Width, MaxX = -1, MinY = Height, MaxY = -1;
    for (int Y = 0; Y < Height; ++Y)
    {
        for (int X = 0; X < Width; ++X)
        {
            if (IsRed(Image.GetPixel(X, Y)))
            {
                MinX = std::min(MinX, X);
                MaxX = std::max(MaxX, X);
                MinY = std::min(MinY, Y);
                MaxY = std::max(MaxY, Y);
            }
        }
    }
    ASSERT_GT(MaxX - MinX, 4);
    ASSERT_GT(MaxY - MinY, 8);
    // Counts red pixels in a rectangle whose edges are all included, which is why the callers pass
    // MaxX and MaxY as they are.
    const auto CountRed = [&](int X0, int X1, int Y0, int Y1)
    {
        int Count = 0;
        for (int Y = Y0; Y <= Y1; ++Y)
        {
            for (int X = X0; X <= X1; ++X)
            {
                Count += IsRed(Image.GetPixel(X, Y)) ? 1 : 0;
            }
        }
        return Count;
    };
    // Thirds of the letter's own bounding box, so its exact place and size on screen do not
    // matter. With red from column 60 to 90, the left strip is 60 to 70 and the right strip 80 to
    // 90.
    const int ThirdX = (MaxX - MinX) / 3;
    const int ThirdY = (MaxY - MinY) / 3;
    // The stem fills the left strip from top to bottom, while only the end of the foot reaches the
    // right strip. A mirrored L would reverse the counts.
    EXPECT_GT(CountRed(MinX, MinX + ThirdX, MinY, MaxY), 2 * CountRed(MaxX - ThirdX, MaxX, MinY, MaxY)) << "stem left";
    // The upper right corner is the empty part of an upright L. If the letter were upside down,
    // the foot would run through that corner.
    EXPECT_GT(CountRed(MinX, MaxX, MaxY - ThirdY, MaxY), 2 * CountRed(MaxX - ThirdX, MaxX, MinY, MinY + ThirdY))
        << "foot at the bottom";

    // Seen from behind it is culled.
    Text->SetWorldRotation(FRotator(0.0, 0.0, 0.0));
    const FRgbaImage Behind = Draw();
    int RedBehind = 0;
    for (int Y = 0; Y < Height; ++Y)
    {
        for (int X = 0; X < Width; ++X)
        {
            // The whole frame is scanned rather than the old bounding box, because a back face
            // drawn by mistake would be mirrored and could fall elsewhere.
            RedBehind += IsRed(Behind.GetPixel(X, Y)) ? 1 : 0;
        }
    }
    EXPECT_EQ(RedBehind, 0);
}

// A dust volume hazes the view only while the height fog that carries it is shown with volumetric fog on and the
// renderer settings allow local fog volumes.
TEST_F(SceneRenderer, LocalFogVolumeDrawsOnlyThroughVisibleVolumetricHeightFog)
{
    AddDaylight(0.0f);
    UExponentialHeightFogComponent* Fog = World->SpawnActor<AExponentialHeightFog>()->GetComponent();
    // Zero density keeps the height fog from adding haze of its own, so a change in the sampled
    // pixel can be put down to the dust.
    Fog->SetFogDensity(0.0f);
    AActor* Actor = World->SpawnActor<AActor>(FTransform(FVector(1000.0, 0.0, 0.0)));
    auto* Dust = NewObject<ULocalFogVolumeComponent>(Actor, "WindDust_00");
    Actor->SetRootComponent(Dust);
    Dust->SetWorldTransform(FTransform(FVector(1000.0, 0.0, 0.0)));
    Dust->SetRadialFogExtinction(6.0f);
    Dust->SetFogAlbedo(FLinearColor(1.0f, 0.55f, 0.2f));
    Register(Dust);
    FConsoleVariable* LocalFog = FConsoleVariables::Get().Find("r.LocalFogVolume");
    ASSERT_NE(LocalFog, nullptr);

    struct FCase
    {
        const char* Name;
        bool bVolumetric;
        bool bFogVisible;
        const char* LocalFogSetting;
        bool bHazed;
    };
    // Each later case changes exactly one setting of the first, so a failure names the condition
    // that was not respected.
    const FCase Cases[] = {
        {"volumetric fog on", true, true, "1", true},
        {"volumetric fog off", false, true, "1", false},
        {"height fog hidden", true, false, "1", false},
        {"local fog volumes off", true, true, "0", false},
    };
    Fog->SetVisibility(false);
    // The reference frame is drawn with the fog hidden. The dust lies straight ahead on the X
    // axis, which is why the centre pixel is the one compared.
    const FRgbaImage::FPixel Clear = Draw().GetPixel(Width / 2, Height / 2);
    for (const FCase& Case : Cases)
    {
        Fog->SetVolumetricFog(Case.bVolumetric);
        Fog->SetVisibility(Case.bFogVisible);
        ASSERT_TRUE(LocalFog->Set(Case.LocalFogSetting));
        const FRgbaImage::FPixel Seen = Draw().GetPixel(Width / 2, Height / 2);
        // Adds up the change per channel, so a shift towards another hue counts even at equal
        // brightness. From (100, 120, 150) to (130, 125, 140) it is 30 + 5 + 10 = 45, which is
        // over the limit of 40 and counts as haze.
        const int Change = std::abs(Seen.R - Clear.R) + std::abs(Seen.G - Clear.G) + std::abs(Seen.B - Clear.B);
        EXPECT_EQ(Change > 40, Case.bHazed) << Case.Name << ": change " << Change;
        // The statistic must agree with the picture, so a volume that is submitted but has no
        // visible effect is caught too.
        EXPECT_EQ(FRenderModule::Get().GetLastStatistics().FogVolumes, Case.bHazed ? 1 : 0) << Case.Name;
    }
    LocalFog->ResetToDefault();
}

// -NullRHI: the same scene runs, nothing is drawn, no GL context is made and a screenshot request lapses.
TEST_F(SceneRenderer, NullRendererDrawsNothingAndMakesNoContext)
{
    // Shutting down first means that a context left from earlier drawing cannot make the
    // HasContext check below fail.
    FRenderModule::Get().Shutdown();
    // The saved directory is passed again along with the new switch, so the final check for a
    // missing file looks in the folder where screenshots would go.
    FCommandLine::Set("-NullRHI -SavedDir=" + SavedDir.string());
    AddDaylight(0.05f);
    AddMesh("/Engine/BasicShapes/Cube", "/Game/Materials/M_SceneBarrier", FTransform(FVector(500.0, 0.0, 50.0)));
    FScreenshotRequest::RequestScreenshot("Null", true, false);

    EXPECT_TRUE(FRenderModule::IsNullRenderer());
    EXPECT_FALSE(FRenderModule::Get().DrawWorld(World, View));
    EXPECT_FALSE(FRenderModule::Get().HasContext());
    // The request must be gone even though DrawWorld returned false; if it stayed pending, a later
    // frame could be captured under this name.
    EXPECT_FALSE(FScreenshotRequest::IsScreenshotRequested());
    EXPECT_EQ(FScreenshotRequest::FlushWrites(), 0);
    EXPECT_FALSE(std::filesystem::exists(SavedDir / "Screenshots" / "Null.png"));
}

// A thick fog takes the volumetric albedo's colour while volumetric fog is on, so a warm albedo shows redder than a
// cool one; with volumetric fog off the albedo has no say.
TEST_F(SceneRenderer, HeightFogFollowsTheVolumetricAlbedoWhileVolumetricFogIsOn)
{
    AddDaylight(0.0f);
    UExponentialHeightFogComponent* Fog = World->SpawnActor<AExponentialHeightFog>()->GetComponent();
    Fog->SetFogDensity(2.0f);
    AddMesh("/Engine/BasicShapes/Plane", "/Game/Materials/M_XFloor",
            FTransform(FRotator(), FVector(), FVector(2000.0)));
    View.Origin = FVector(0.0, 0.0, 150.0);
    View.Rotation = FRotator(-10.0, 0.0, 0.0);

    struct FCase
    {
        const char* Name;
        bool bVolumetric;
        FColor Albedo;
    };
    // The order matters, because the results are compared by index: 0 with 1 under volumetric fog,
    // and 2 with 3 without it. The cool colour has red 51 below blue and the warm one has red 84
    // above it.
    const FCase Cases[] = {
        {"cool", true, FColor(199, 219, 250)},
        {"warm", true, FColor(250, 217, 166)},
        {"cool, volumetric off", false, FColor(199, 219, 250)},
        {"warm, volumetric off", false, FColor(250, 217, 166)},
    };
    int Redness[4] = {};
    for (std::size_t I = 0; I < std::size(Cases); ++I)
    {
        Fog->SetVolumetricFog(Cases[I].bVolumetric);
        Fog->SetVolumetricFogAlbedo(Cases[I].Albedo);
        // The point is 3000 away on the ground, so the line of sight passes through a long stretch
        // of fog and the fog's colour dominates the pixel.
        const FRgbaImage::FPixel Far = At(Draw(), Project(FVector(3000.0, 0.0, 0.0)));
        Redness[I] = Far.R - Far.B;
        // Fog must be reported in all four cases: switching volumetric fog off changes how the fog
        // is coloured but does not remove it.
        EXPECT_TRUE(FRenderModule::Get().GetLastStatistics().bFog) << Cases[I].Name;
    }
    EXPECT_GT(Redness[1], Redness[0] + 40) << "warm " << Redness[1] << ", cool " << Redness[0];
    EXPECT_GT(Redness[1], 0) << "the warm fog is red over blue";
    // Exact equality is intended. The two frames differ only in an albedo that should be ignored,
    // so even a difference of 1 shows that it leaked in.
    EXPECT_EQ(Redness[2], Redness[3]) << "the albedo only counts with volumetric fog on";
}
