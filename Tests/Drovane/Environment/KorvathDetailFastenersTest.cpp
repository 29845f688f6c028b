#include "Drovane/Environment/KorvathDetailFasteners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// The bolt locations, sorted so that the order of the corners does not matter.
std::vector<FVector> Locations(const FKorvathBoltSet& Bolts)
{
    std::vector<FVector> Out;
    for (const FTransform& Bolt : Bolts)
    {
        Out.push_back(Bolt.GetLocation());
    }
    std::sort(Out.begin(), Out.end(),
              [](const FVector& A, const FVector& B) { return A.X != B.X ? A.X < B.X : A.Y < B.Y; });
    return Out;
}

struct FBoltCase
{
    const char* Name;
    FKorvathBoltSet Bolts;
    FQuat Rotation;
    double Scale;
    std::vector<FVector> Expected; // sorted as Locations sorts
};

void ExpectBolts(const FBoltCase& Case)
{
    const std::vector<FVector> Got = Locations(Case.Bolts);
    ASSERT_EQ(Got.size(), Case.Expected.size()) << Case.Name;
    for (std::size_t Index = 0; Index < Got.size(); ++Index)
    {
        EXPECT_TRUE(Got[Index].Equals(Case.Expected[Index], 1e-9))
            << Case.Name << " bolt " << Index << ": " << Got[Index].ToString();
    }
    for (const FTransform& Bolt : Case.Bolts)
    {
        EXPECT_TRUE(Bolt.GetRotation().Equals(Case.Rotation, 1e-12)) << Case.Name;
        EXPECT_TRUE(Bolt.GetScale3D().Equals(FVector(Case.Scale), 0.0)) << Case.Name;
    }
}
} // namespace

// Beacon and plinth bolts sit at fixed points of the unit cube and so move with the piece's scale; the bolts of an
// upright's plate sit a fixed 6.3 cm outside the upright, turned with it but not scaled.
TEST(KorvathSceneDetailFasteners, BoltsSitOnTheirPieces)
{
    // A beacon 50 x 20 x 8 cm on the floor at (800, 0), unturned.
    const FTransform Beacon(FQuat::Identity, FVector(800.0, 0.0, 4.0), FVector(0.5, 0.2, 0.08));
    // A plinth 200 x 200 x 40 cm turned 90 degrees: its square corners map onto themselves.
    const FQuat Quarter = FRotator(0.0, 90.0, 0.0).Quaternion();
    const FTransform Plinth(Quarter, FVector(1200.0, 0.0, 20.0), FVector(2.0, 2.0, 0.4));
    // A 9 x 9 x 300 cm post standing on the floor, and the same post turned 90 degrees.
    const FTransform Post(FQuat::Identity, FVector(0.0, 140.0, 150.0), FVector(0.09, 0.09, 3.0));
    const FTransform TurnedPost(Quarter, FVector(0.0, 140.0, 150.0), FVector(0.04, 0.09, 3.0));
    const double Out = 35.0 * 0.09 + 6.3; // 9.45 cm from the post's axis
    const double Narrow = 35.0 * 0.04 + 6.3;

    const FBoltCase Cases[] = {
        {"beacon",
         MakeBeaconBolts(Beacon),
         FQuat::Identity,
         0.35,
         {{781.5, -6.0, 8.024}, {781.5, 6.0, 8.024}, {818.5, -6.0, 8.024}, {818.5, 6.0, 8.024}}},
        {"plinth",
         MakePlatformBolts(Plinth),
         Quarter,
         0.6,
         {{1112.0, -88.0, 40.04}, {1112.0, 88.0, 40.04}, {1288.0, -88.0, 40.04}, {1288.0, 88.0, 40.04}}},
        {"post",
         MakeUprightBolts(Post, MakeUprightPlate(Post)),
         FQuat::Identity,
         0.38,
         {{-Out, 140.0 - Out, 2.1}, {-Out, 140.0 + Out, 2.1}, {Out, 140.0 - Out, 2.1}, {Out, 140.0 + Out, 2.1}}},
        {"turned narrow post",
         MakeUprightBolts(TurnedPost, MakeUprightPlate(TurnedPost)),
         Quarter,
         0.38,
         {{-Out, 140.0 - Narrow, 2.1},
          {-Out, 140.0 + Narrow, 2.1},
          {Out, 140.0 - Narrow, 2.1},
          {Out, 140.0 + Narrow, 2.1}}},
    };
    for (const FBoltCase& Case : Cases)
    {
        ExpectBolts(Case);
    }

    // The plate lies 1 cm above the post's foot, 18 cm wider each way, 2 cm thick.
    const FTransform Plate = MakeUprightPlate(TurnedPost);
    EXPECT_TRUE(Plate.GetLocation().Equals(FVector(0.0, 140.0, 1.0), 1e-9)) << Plate.GetLocation().ToString();
    EXPECT_TRUE(Plate.GetScale3D().Equals(FVector(0.22, 0.27, 0.02), 1e-12)) << Plate.GetScale3D().ToString();
    EXPECT_TRUE(Plate.GetRotation().Equals(Quarter, 1e-12));
}
