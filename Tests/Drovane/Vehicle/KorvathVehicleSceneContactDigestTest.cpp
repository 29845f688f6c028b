// Pins the vehicle's whole model state after every frame of the scripted exhibition drive with the scene contact
// active (wheel boxes searched, scene rays and their shortcut, the scene as the wheel ground), with the wheel contacts
// as parallel jobs and with threading off. A change to the step's speed must leave the digest as it is.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Dynamics/VehicleStateDigest.h"

#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Engine/Tasks/TaskPool.h"

namespace
{
// Threading stays as the test found it however the test ends.
struct FThreadingScope
{
    explicit FThreadingScope(bool bEnabled) { FTaskPool::SetThreadingEnabled(bEnabled); }
    FThreadingScope(const FThreadingScope&) = delete;
    FThreadingScope& operator=(const FThreadingScope&) = delete;
    ~FThreadingScope() { FTaskPool::SetThreadingEnabled(true); }
};
} // namespace

TEST_F(KorvathVehicleTestWorld, SceneContactDriveKeepsItsPinnedDigestWithAndWithoutThreads)
{
    if (!UseAvxQuadrature())
    {
        GTEST_SKIP() << "the digest is pinned for the 256-bit quadrature build";
    }
    for (const bool bThreads : {true, false})
    {
        const FThreadingScope Threading(bThreads);
        StartOn(KorvathMaps::Exhibition, "-KorvathTest=ExhibitionDrive");
        AKorvathVehicle* Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        VehicleStateDigest::FDigest Digest;
        for (int Frame = 0; Frame < 180; ++Frame)
        {
            RunFrames(1);
            VehicleStateDigest::AddState(Digest, Car->GetStateSnapshot());
        }
        const FKorvathVehicleState State = Car->GetStateSnapshot();
        EXPECT_EQ(State.NumericalFaultCount, 0u);
        EXPECT_GT(State.Speed, 1.0) << "the scripted drive is under way";
        EXPECT_EQ(Digest.Value, 0x355863c1887d6353ull)
            << std::hex << (bThreads ? "threads: " : "no threads: ") << Digest.Value;
        StopEngine();
    }
}
