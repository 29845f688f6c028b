/*
 * These tests check that instanced and plain static meshes can be hit by physics queries at
 * exactly the surfaces their transforms imply. They add or move an instance and query the world at
 * once, with no tick or rebuild call between, so collision has to be current when the mutating
 * call returns. Hits are matched by component and by Item, the instance index. A separate test
 * covers per-instance custom data, which involves no collision. Expected heights follow from the
 * basic shapes being 100 cm across and centred on their origin.
 */
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"
#include "SceneTestWorld.h"

namespace
{
using InstancedStaticMeshComponentTest = SceneTestWorld;

// Casts a vertical ray from 1000 cm above the point to 1000 cm below it and returns the first
// blocking hit, or nullopt when nothing blocks. The point's own Z therefore only shifts the ray,
// and surfaces further than 1000 cm from it are not found.
std::optional<FHitResult> TraceDown(UWorld* World, const FVector& At)
{
    FHitResult Hit;
    if (!LineTraceSingleByChannel(World, Hit, At + FVector(0, 0, 1000), At - FVector(0, 0, 1000),
                                  ECollisionChannel::Visibility, FCollisionQueryParams("GuideMountValidation", true)))
    {
        return std::nullopt;
    }
    return Hit;
}
} // namespace

// Covers the life of instance collision: adding, moving the whole component, and updating one
// instance. Two blocking components and one without collision share the world, so a hit also has
// to name the right component.
TEST_F(InstancedStaticMeshComponentTest, InstancesBlockTracesRightAfterAddInstance)
{
    auto* Piers =
        SpawnWithRoot<UHierarchicalInstancedStaticMeshComponent>("SteelFixtures", FTransform(FVector(0, 0, 10)));
    Piers->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube.Cube"));
    Piers->SetCollisionProfileName("BlockAll");
    Piers->RegisterComponent();
    auto* Posts = SpawnWithRoot<UInstancedStaticMeshComponent>("SignPosts");
    Posts->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cylinder"));
    Posts->SetCollisionProfileName("BlockAll");
    Posts->RegisterComponent();
    auto* Stars = SpawnWithRoot<UInstancedStaticMeshComponent>("Stars");
    Stars->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Sphere"));
    Stars->SetCollisionProfileName("NoCollision");
    Stars->RegisterComponent();

    struct FCase
    {
        const char* Name;
        UInstancedStaticMeshComponent* Component;
        FTransform Instance;
        FVector Probe;
        double TopZ; // cm, world
    };
    // TopZ is the component's Z plus the instance's Z plus 50 times its Z scale. Piers sits at Z
    // 10, so the unit cube tops out at 10 + 0 + 50 = 60, the flat one at 10 + 0 + 10 = 20 and the
    // tall one at 10 + 100 + 150 = 260. Posts is at the origin, so its cylinder ends at 150. The
    // probes are off centre to test the footprint too: the post's radius is 10 cm and its probe is
    // 8 cm out.
    const FCase Cases[] = {
        {"unit cube", Piers, FTransform(FVector(0, 0, 0)), {10, 10, 0}, 60.0},
        {"flat scaled cube",
         Piers,
         FTransform(FRotator::ZeroRotator, FVector(500, 0, 0), FVector(4, 2, 0.2)),
         {650, 80, 0},
         20.0},
        {"turned tall cube",
         Piers,
         FTransform(FRotator(0, 45, 0), FVector(1000, 0, 100), FVector(1, 1, 3)),
         {1000, 60, 0},
         260.0},
        {"cylinder post",
         Posts,
         FTransform(FRotator::ZeroRotator, FVector(-500, 0, 0), FVector(0.2, 0.2, 3)),
         {-500, 8, 0},
         150.0},
    };
    // Next expected index per component, with slot 0 for Piers and slot 1 for Posts, chosen by the
    // comparison below. Indices count up separately in each component, so the post gets 0 although
    // three cubes came before it.
    std::int32_t Expected[2] = {0, 0};
    for (const FCase& Case : Cases)
    {
        const std::int32_t Index = Case.Component->AddInstance(Case.Instance);
        EXPECT_EQ(Index, Expected[Case.Component == Posts]++) << Case.Name;
        const std::optional<FHitResult> Hit = TraceDown(World, Case.Probe);
        ASSERT_TRUE(Hit.has_value()) << Case.Name;
        EXPECT_EQ(Hit->GetComponent(), Case.Component) << Case.Name;
        EXPECT_EQ(Hit->Item, Index) << Case.Name;
        EXPECT_NEAR(Hit->ImpactPoint.Z, Case.TopZ, Case.Component == Posts ? 0.01 : 1e-9) << Case.Name;
    }
    // The turned cube's corner region beyond its unturned footprint is covered, its diagonal gap is not.
    EXPECT_TRUE(TraceDown(World, FVector(1000, 68, 0)).has_value());
    // Turned by 45 degrees, the cube covers the points where |dx| + |dy| is at most about 70.7.
    // The probe above has 0 + 68 and hits; this one has 48 + 48 = 96 and misses, although it lies
    // inside the unturned 50 cm half width.
    EXPECT_FALSE(TraceDown(World, FVector(1048, 48, 0)).has_value());

    Stars->AddInstance(FTransform(FVector(3000, 0, 0)));
    // The sphere is there, but its component uses the NoCollision profile, so adding an instance
    // must not make it block.
    EXPECT_FALSE(TraceDown(World, FVector(3000, 0, 0)).has_value());

    // Moving the component moves every instance's collision.
    Piers->SetWorldLocation(FVector(0, 5000, 10));
    EXPECT_FALSE(TraceDown(World, FVector(10, 10, 0)).has_value());
    EXPECT_TRUE(TraceDown(World, FVector(10, 5010, 0)).has_value());
    ASSERT_TRUE(Piers->UpdateInstanceTransform(0, FTransform(FVector(0, 0, 100))));
    // The new transform is relative to the component: 10 + 100 + 50 puts the top at 160.
    EXPECT_NEAR(TraceDown(World, FVector(10, 5010, 0))->ImpactPoint.Z, 160.0, 1e-9);
    FTransform Read;
    ASSERT_TRUE(Piers->GetInstanceTransform(0, Read, true));
    // The last argument asks for world space, so the component's location (0, 5000, 10) is added
    // to the instance's (0, 0, 100).
    EXPECT_TRUE(Read.GetLocation().Equals(FVector(0, 5000, 110), 1e-9));
    // Piers holds three instances, so index 7 is out of range and the call reports failure.
    EXPECT_FALSE(Piers->GetInstanceTransform(7, Read));
}

// Changes the number of floats per instance after values exist, and adds an instance after that,
// to show that values stay with their instance and slot and that new slots start at zero.
TEST_F(InstancedStaticMeshComponentTest, CustomDataKeepsItsValuesWhenTheCountChanges)
{
    auto* Lamps = SpawnWithRoot<UHierarchicalInstancedStaticMeshComponent>("NightLampLenses");
    Lamps->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Sphere"));
    Lamps->SetCollisionProfileName("NoCollision");
    Lamps->RegisterComponent();
    for (int Index = 0; Index < 3; ++Index)
    {
        Lamps->AddInstance(FTransform(FVector(Index * 100.0, 0, 0)));
    }
    Lamps->SetNumCustomDataFloats(1);
    EXPECT_TRUE(Lamps->SetCustomDataValue(1, 0, 1.0f));
    // With one float per instance, slot 1 does not exist yet, and in the next call neither does
    // instance 3. Both writes must be rejected.
    EXPECT_FALSE(Lamps->SetCustomDataValue(1, 1, 1.0f));
    EXPECT_FALSE(Lamps->SetCustomDataValue(3, 0, 1.0f));
    // The values sit in one array of instances times slots, so widening has to move them. Going
    // from 1 to 2 slots, instance 1's value belongs at position 2 instead of 1; merely extending
    // the array would make the {1, 0} row below read 0.
    Lamps->SetNumCustomDataFloats(2);
    Lamps->AddInstance(FTransform(FVector(300, 0, 0)));
    struct FCase
    {
        std::int32_t Instance;
        std::int32_t Slot;
        float Value;
    };
    const FCase Cases[] = {{0, 0, 0.0f}, {1, 0, 1.0f}, {1, 1, 0.0f}, {2, 0, 0.0f}, {3, 0, 0.0f}, {3, 1, 0.0f}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Lamps->GetCustomDataValue(Case.Instance, Case.Slot), Case.Value) << Case.Instance << "/" << Case.Slot;
    }
    // Four instances with two floats each.
    EXPECT_EQ(Lamps->GetCustomData().size(), 8u);
    Lamps->SetCullDistances(45000.0, 60000.0);
    EXPECT_EQ(Lamps->GetCullEndDistance(), 60000.0);
}

// Checks the collision shape of each basic mesh through a plain component, then the ways a trace
// can be told to ignore an actor or a component.
TEST_F(InstancedStaticMeshComponentTest, BasicShapesCollideAtTheirSurfaces)
{
    struct FCase
    {
        const char* Path;
        FVector Scale;
        FVector Probe;
        double TopZ;
    };
    // Off-centre probes tell the shapes apart. On the sphere, 30 cm out gives a height of sqrt(50²
    // - 30²) = 40, where a box would give 50. The cylinder's probe is about 28 cm from its axis,
    // within the radius of 50. The plane is scaled to a half width of 100, so 90 is still on it,
    // and it has no height.
    const FCase Cases[] = {
        {"/Engine/BasicShapes/Cube.Cube", {1, 1, 1}, {0, 0, 0}, 50.0},
        {"/Engine/BasicShapes/Cube", {0.02, 0.02, 2.4}, {0, 0, 0}, 120.0},
        {"/Engine/BasicShapes/Sphere.Sphere", {1, 1, 1}, {30, 0, 0}, 40.0},
        {"/Engine/BasicShapes/Cylinder.Cylinder", {1, 1, 1}, {20, 20, 0}, 50.0},
        {"/Engine/BasicShapes/Plane.Plane", {2, 2, 1}, {90, -90, 0}, 0.0},
    };
    double X = 0.0;
    for (const FCase& Case : Cases)
    {
        // Shapes from earlier rows stay in the world, so each gets its own place 1000 cm further
        // along X and cannot answer another's trace.
        X += 1000.0;
        UStaticMesh* Mesh = UStaticMesh::Find(Case.Path);
        ASSERT_NE(Mesh, nullptr) << Case.Path;
        auto* Component = SpawnWithRoot<UStaticMeshComponent>(
            "Shape", FTransform(FRotator::ZeroRotator, FVector(X, 0, 0), Case.Scale));
        Component->SetStaticMesh(Mesh);
        Component->SetCollisionProfileName("BlockAll");
        Component->RegisterComponent();
        const std::optional<FHitResult> Hit = TraceDown(World, Case.Probe + FVector(X, 0, 0));
        ASSERT_TRUE(Hit.has_value()) << Case.Path;
        EXPECT_NEAR(Hit->ImpactPoint.Z, Case.TopZ, 0.01) << Case.Path;
        EXPECT_EQ(Hit->GetActor(), Component->GetOwner()) << Case.Path;
    }
    // A stack: a trace that ignores the upper actor (or only its component) stops on the lower one.
    auto* Lower = SpawnWithRoot<UStaticMeshComponent>("Lower", FTransform(FVector(-1000, 0, 0)));
    // The upper cube spans Z 150 to 250 and the lower one -50 to 50, so a downward trace meets
    // Upper first.
    auto* Upper = SpawnWithRoot<UStaticMeshComponent>("Upper", FTransform(FVector(-1000, 0, 200)));
    for (UStaticMeshComponent* Component : {Lower, Upper})
    {
        Component->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube"));
        Component->SetCollisionProfileName("BlockAll");
        Component->RegisterComponent();
    }
    struct FIgnoreCase
    {
        const char* Name;
        const AActor* IgnoredActor;
        const UPrimitiveComponent* IgnoredComponent;
        // Component the trace should stop on; null means that nothing is hit.
        const UPrimitiveComponent* Expected;
    };
    const FIgnoreCase IgnoreCases[] = {
        {"nothing ignored", nullptr, nullptr, Upper},
        {"upper actor ignored", Upper->GetOwner(), nullptr, Lower},
        {"upper component ignored", nullptr, Upper, Lower},
        {"both ignored", Upper->GetOwner(), Lower, nullptr},
    };
    for (const FIgnoreCase& Case : IgnoreCases)
    {
        // Null is a valid value for both the ignored actor and the ignored component, and then
        // excludes nothing, as the first row shows.
        FCollisionQueryParams Params("BarrierFootGroundValidation", true, Case.IgnoredActor);
        Params.AddIgnoredComponent(Case.IgnoredComponent);
        FHitResult Hit;
        const bool bHit = LineTraceSingleByChannel(World, Hit, FVector(-1000, 0, 1000), FVector(-1000, 0, -1000),
                                                   ECollisionChannel::Visibility, Params);
        EXPECT_EQ(bHit, Case.Expected != nullptr) << Case.Name;
        EXPECT_EQ(Hit.GetComponent(), Case.Expected) << Case.Name;
    }
    EXPECT_EQ(UStaticMesh::Find("/Game/Missing/SM_Nothing.SM_Nothing"), nullptr);
    EXPECT_TRUE(
        UStaticMesh::Find("/Engine/BasicShapes/Cube")->GetBoundingBox().Equals(FBox(FVector(-50), FVector(50)), 0.0));
}

// Fills a 20 by 20 grid and traces after each addition, so the search structure is exercised at
// every size from 1 to 400. It then moves one instance far outside the grid, where stale bounds
// would hide it or leave it at its old place.
TEST_F(InstancedStaticMeshComponentTest, ManyInstancesAreFoundThroughTheirTreeAsTheyAreAddedAndMoved)
{
    auto* Apron = SpawnWithRoot<UHierarchicalInstancedStaticMeshComponent>("SceneApron", FTransform(FVector(0, 0, 0)));
    Apron->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube"));
    Apron->SetCollisionProfileName("BlockAll");
    Apron->RegisterComponent();
    constexpr int Side = 20;
    for (int Index = 0; Index < Side * Side; ++Index)
    {
        // The integer division picks the row: index 137 lands in column 17, row 6, at (3400, 1200,
        // 68.5). Each instance is 50 cm wide on a 200 cm grid, which leaves clear gaps, and the
        // rising Z gives each its own height to check.
        const FVector At((Index % Side) * 200.0, (Index / Side) * 200.0, Index * 0.5);
        ASSERT_EQ(Apron->AddInstance(FTransform(FRotator::ZeroRotator, At, FVector(0.5, 0.5, 0.2))), Index);
        const std::optional<FHitResult> Hit = TraceDown(World, At + FVector(10, -10, 0));
        ASSERT_TRUE(Hit.has_value()) << Index;
        EXPECT_EQ(Hit->Item, Index);
        EXPECT_NEAR(Hit->ImpactPoint.Z, At.Z + 10.0, 1e-9) << Index;
        // Between instances nothing blocks.
        EXPECT_FALSE(TraceDown(World, At + FVector(100, 100, 0)).has_value()) << Index;
    }
    // One instance moves and grows in place; the others stay where they were.
    ASSERT_TRUE(Apron->UpdateInstanceTransform(
        137, FTransform(FRotator::ZeroRotator, FVector(-500, -500, 0), FVector(1, 1, 1))));
    // The place instance 137 left must be empty, while its neighbour 138 at (3600, 1200) still has
    // to be found further down.
    EXPECT_FALSE(TraceDown(World, FVector((137 % Side) * 200.0, (137 / Side) * 200.0, 0)).has_value());
    const std::optional<FHitResult> Moved = TraceDown(World, FVector(-500, -500, 0));
    ASSERT_TRUE(Moved.has_value());
    EXPECT_EQ(Moved->Item, 137);
    EXPECT_NEAR(Moved->ImpactPoint.Z, 50.0, 1e-9);
    ASSERT_TRUE(TraceDown(World, FVector(138 % Side * 200.0, 138 / Side * 200.0, 0)).has_value());
    EXPECT_EQ(TraceDown(World, FVector(138 % Side * 200.0, 138 / Side * 200.0, 0))->Item, 138);
    // A box overlap and a sweep search the same tree.
    EXPECT_TRUE(OverlapBlockingTestByChannel(World, FVector(-500, -500, 40), FQuat::Identity,
                                             ECollisionChannel::Visibility,
                                             FCollisionShape::MakeBox(FVector(5, 5, 5))));
    // The moved cube ends at Z 50. The box above spans 35 to 45 and touches it; this one spans 75
    // to 85 and does not.
    EXPECT_FALSE(OverlapBlockingTestByChannel(World, FVector(-500, -500, 80), FQuat::Identity,
                                              ECollisionChannel::Visibility,
                                              FCollisionShape::MakeBox(FVector(5, 5, 5))));
    FHitResult Swept;
    ASSERT_TRUE(SweepSingleByChannel(World, Swept, FVector(-1000, -500, 0), FVector(0, -500, 0), FQuat::Identity,
                                     ECollisionChannel::Visibility, FCollisionShape::MakeSphere(14.0)));
    EXPECT_EQ(Swept.Item, 137);
    // Location is the sphere's centre at contact, so it stops one radius short of the cube's face
    // at X = -550.
    EXPECT_NEAR(Swept.Location.X, -550.0 - 14.0, 0.02);
}
