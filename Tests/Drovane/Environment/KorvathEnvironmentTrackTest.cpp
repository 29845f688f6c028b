#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Render/PngFile.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SkyLight.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace
{
struct FTrackCase
{
    std::string_view Map;
    const char* TrackId;
};

// Names the case in ctest's list and failure messages instead of dumping its bytes.
void PrintTo(const FTrackCase& Case, std::ostream* Stream)
{
    *Stream << Case.TrackId;
}

class KorvathEnvironmentTrack : public KorvathVehicleTestWorld, public ::testing::WithParamInterface<FTrackCase>
{
};

double ColorDistance(const FRgbaImage::FPixel& A, const FRgbaImage::FPixel& B)
{
    return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}
} // namespace

// On each track map the environment is built before the game mode's vehicle begins play, the vehicle is put at
// recovery point 0 and rests there on the road's collision, and the chase camera sees that road under it.
TEST_P(KorvathEnvironmentTrack, GameModeVehicleRestsOnTheBuiltRoadAtRecoveryPointZero)
{
    const FTrackCase& Case = GetParam();
    const std::filesystem::path Pictures = std::filesystem::temp_directory_path() / "drovane-environment-track";
    std::filesystem::create_directories(Pictures);
    // The program registers the generated meshes when its renderer starts; the floor's slab is one of them.
    FGeneratedMeshes::RegisterAll();
    StartOn(Case.Map);
    RunFrames(90);
    ASSERT_EQ(World()->GetActors<AKorvathEnvironment>().size(), 1u) << "the map's environment, none spawned";
    AKorvathEnvironment* Environment = World()->FindFirstActor<AKorvathEnvironment>();
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    EXPECT_EQ(Environment->GetTrackId(), Case.TrackId);
    EXPECT_EQ(Car->SceneController.Get(), Environment);
    EXPECT_GT(Environment->Road->GetNumSections(), 0);

    // The vehicle took the road and the floor as its ground bodies at the end of its BeginPlay.
    std::vector<std::uint64_t> RoadBodies;
    std::uint64_t FloorBody = 0;
    Environment->GatherGroundBodies(RoadBodies, FloorBody);
    EXPECT_EQ(RoadBodies.size(), Environment->TerrainParts.size() + 1);
    EXPECT_EQ(Car->RoadProxyIds, std::unordered_set<std::uint64_t>(RoadBodies.begin(), RoadBodies.end()));
    EXPECT_NE(FloorBody, 0u);
    EXPECT_EQ(Car->FloorBodyId, FloorBody);

    const FTransform Start = Environment->RecoveryTransform(0);
    const FVector Root = Car->GetActorLocation();
    EXPECT_NEAR(Root.X, Start.GetLocation().X, 30.0);
    EXPECT_NEAR(Root.Y, Start.GetLocation().Y, 30.0);
    EXPECT_LT(Car->GetVelocity().Size(), 20.0) << "cm/s: the vehicle has come to rest";

    FHitResult Hit;
    FCollisionQueryParams Params("EnvironmentTrackTest", true, Car);
    ASSERT_TRUE(LineTraceSingleByChannel(World(), Hit, Root, Root - FVector(0.0, 0.0, 400.0),
                                         ECollisionChannel::Visibility, Params));
    EXPECT_EQ(Hit.GetActor(), Environment) << "the environment's collision lies under the vehicle";
    const UPrimitiveComponent* Ground = Hit.GetComponent();
    EXPECT_TRUE(Ground == Environment->Road ||
                std::count(Environment->TerrainParts.begin(), Environment->TerrainParts.end(), Ground) == 1)
        << "the road, not the floor";
    EXPECT_NEAR(Hit.ImpactPoint.Z, Start.GetLocation().Z - 96.0, 5.0) << "road top at the recovery point";
    const double RootHeight = Root.Z - Hit.ImpactPoint.Z;
    EXPECT_GT(RootHeight, 40.0) << "the chassis stands on its wheels, not sunk into the road";
    EXPECT_LT(RootHeight, 140.0) << "and is not left hanging above it";

    // The scene lights are not the environment's yet: a plain sun and sky let the picture show the road.
    World()->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)));
    World()->SpawnActor<ASkyLight>();
    FMinimalViewInfo Camera;
    Car->CalcCamera(0.0f, Camera);
    FSceneView View;
    View.Origin = Camera.Location;
    View.Rotation = Camera.Rotation;
    View.FieldOfView = Camera.FOV;
    View.Width = 480;
    View.Height = 270;
    const std::string Path = (Pictures / (std::string(Case.TrackId) + ".png")).string();
    FScreenshotRequest::RequestScreenshot(Path, false, false);
    ASSERT_TRUE(FRenderModule::Get().DrawWorld(World(), View)) << FRenderModule::Get().GetError();
    ASSERT_EQ(FScreenshotRequest::FlushWrites(), 0);
    FRgbaImage Image;
    ASSERT_TRUE(ReadPngFile(Path, Image));
    // The road just ahead of the vehicle's nose is drawn, in another colour than the sky at the top.
    const FVector Ahead = Hit.ImpactPoint + Car->GetActorForwardVector() * 400.0 + FVector(0.0, 0.0, 2.0);
    FVector2D Pixel;
    ASSERT_TRUE(View.ProjectWorldToScreen(Ahead, Pixel));
    const FRgbaImage::FPixel Road =
        Image.GetPixel(static_cast<std::int32_t>(Pixel.X), static_cast<std::int32_t>(Pixel.Y));
    const FRgbaImage::FPixel Sky = Image.GetPixel(View.Width / 2, 2);
    EXPECT_GT(ColorDistance(Road, Sky), 60.0) << Path;
}

INSTANTIATE_TEST_SUITE_P(Maps, KorvathEnvironmentTrack,
                         ::testing::Values(FTrackCase{KorvathMaps::Exhibition, "exhibition"},
                                           FTrackCase{KorvathMaps::BasicTest, "basic-test"},
                                           FTrackCase{KorvathMaps::ObstacleCourse, "obstacle-course"}),
                         [](const ::testing::TestParamInfo<FTrackCase>& Info)
                         {
                             std::string Name = Info.param.TrackId;
                             std::erase(Name, '-');
                             return Name;
                         });
