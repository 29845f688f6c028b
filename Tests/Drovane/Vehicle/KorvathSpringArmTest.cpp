/*
 * Tests the camera's spring arm and the pivot that follows the vehicle's heading. The arm tests
 * call the blend hook directly with a wanted and a hit location and read the fraction of the arm
 * in use, so no collision trace is needed. The diagnostics test runs BeginPlay and EndPlay and
 * then reads the trace file they leave behind. The pivot test moves a bare body and ticks the
 * pivot by hand, with one order of steps that carries its heading from check to check.
 */
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/KorvathCameraPivot.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// The arm with its blend hook reachable.
class UKorvathProbeArm : public UKorvathSpringArm
{
    DROVANE_CLASS(UKorvathProbeArm, UKorvathSpringArm)

public:
    FVector Blend(const FVector& Desired, const FVector& Hit, bool bHit, float DeltaSeconds)
    {
        return BlendLocations(Desired, Hit, bHit, DeltaSeconds);
    }
};

// A bare body for the pivot to follow.
class AKorvathPivotTestActor : public AActor
{
    DROVANE_CLASS(AKorvathPivotTestActor, AActor)

public:
    AKorvathPivotTestActor()
    {
        Body = CreateDefaultSubobject<USceneComponent>("Body");
        SetRootComponent(Body);
        Pivot = CreateDefaultSubobject<UKorvathCameraPivot>("StabilizedCameraPivot");
        Pivot->SetupAttachment(Body);
    }

    USceneComponent* Body = nullptr;
    UKorvathCameraPivot* Pivot = nullptr;
};

TEST(KorvathSpringArm, AngleDifferenceWrapsIntoHalfTurns)
{
    struct FCase
    {
        double A;
        double B;
        double Expected;
    };
    // The result is B minus A brought into the range of a half turn: 170 to -170 is -340, which
    // wraps to 20. An exact half turn keeps the sign of the raw difference, so 540 gives 180 and
    // -540 gives -180.
    const FCase Cases[] = {
        {10.0, 30.0, 20.0},    {170.0, -170.0, 20.0}, {-170.0, 170.0, -20.0}, {0.0, 540.0, 180.0},
        {0.0, -540.0, -180.0}, {0.0, 180.0, 180.0},   {0.0, 725.0, 5.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(AngleDifferenceDegrees(Case.A, Case.B), Case.Expected, 1e-9) << Case.A << " to " << Case.B;
    }
}

TEST(KorvathSpringArm, BlockedArmShortensAtOnceAndReturnsWithAQuarterSecondConstant)
{
    const FVector Desired(-900.0, 0.0, 0.0);
    const FVector HalfBlock(-450.0, 0.0, 0.0);
    const float FrameRates[] = {20.0f, 60.0f, 144.0f};
    for (float FrameRate : FrameRates)
    {
        UKorvathProbeArm* Arm = NewObject<UKorvathProbeArm>(nullptr);
        const float Delta = 1.0f / FrameRate;
        // The hit lies at 450 of 900 units, so the fraction must drop to 0.5 within this single
        // call, whatever the frame time.
        const FVector Blocked = Arm->Blend(Desired, HalfBlock, true, Delta);
        EXPECT_DOUBLE_EQ(Arm->ArmFraction, 0.5) << FrameRate;
        EXPECT_NEAR(Blocked.X, -450.0, 1e-9) << FrameRate;
        // A quarter of a second is 5, 15 or 36 frames at the three rates.
        const int Frames = static_cast<int>(std::lround(0.25 * FrameRate));
        double Elapsed = 0.0;
        for (int Frame = 0; Frame < Frames; ++Frame)
        {
            (void)Arm->Blend(Desired, Desired, false, Delta);
            // The frame time is a rounded float, so the expected curve uses the summed time and
            // not exactly 0.25 s.
            Elapsed += Delta;
        }
        // The missing half shrinks by exp(-4t): after 0.25 s it is 0.5 * 0.368, which leaves a
        // fraction of about 0.816. The same value at all three frame rates shows that the return
        // does not depend on the step size.
        EXPECT_NEAR(Arm->ArmFraction, 1.0 - 0.5 * std::exp(-4.0 * Elapsed), 1e-9) << FrameRate;
        EXPECT_NEAR(Arm->ArmFraction, 0.816, 0.01) << FrameRate;
        // A NaN frame time keeps the fraction; a new block cuts it again at once.
        const double Before = Arm->ArmFraction;
        (void)Arm->Blend(Desired, Desired, false, std::nanf(""));
        EXPECT_EQ(Arm->ArmFraction, Before) << FrameRate;
        (void)Arm->Blend(Desired, FVector(-90.0, 0.0, 0.0), true, Delta);
        // 90 of 900 units.
        EXPECT_NEAR(Arm->ArmFraction, 0.1, 1e-12) << FrameRate;
        Arm->MarkAsGarbage();
    }
}

TEST(KorvathSpringArm, RawCameraTakesTheHitAsItIs)
{
    UKorvathProbeArm* Arm = NewObject<UKorvathProbeArm>(nullptr);
    Arm->bRawCamera = true;
    const FVector Desired(-900.0, 0.0, 0.0);
    EXPECT_EQ(Arm->Blend(Desired, FVector(-300.0, 0.0, 0.0), true, 0.016f), FVector(-300.0, 0.0, 0.0));
    EXPECT_NEAR(Arm->ArmFraction, 1.0 / 3.0, 1e-12);
    // Once the way is free, the raw camera jumps to full length in one call, with no eased return.
    EXPECT_EQ(Arm->Blend(Desired, Desired, false, 0.016f), Desired);
    EXPECT_EQ(Arm->ArmFraction, 1.0);
    Arm->MarkAsGarbage();
}

TEST(KorvathSpringArm, DiagnosticWindowAndTraceHeaderFollowTheSwitches)
{
    // None of these folders is created here, so opening the trace has to create them.
    const std::filesystem::path Trace = std::filesystem::temp_directory_path() /
                                        ("drovane-camera-" + std::to_string(::getpid())) / "nested" / "trace.csv";
    struct FCase
    {
        const char* Seconds;
        float Expected;
    };
    // The results fit the requested seconds less two, held between 16 and 118: 30 gives 28, while
    // 5 and 500 end on the bounds.
    const FCase Cases[] = {{"5", 16.0f}, {"500", 118.0f}, {"30", 28.0f}};
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(std::string("-KorvathCameraDiagnostics KorvathTestSeconds=") + Case.Seconds +
                          " KorvathCameraTrace=" + Trace.string());
        UKorvathSpringArm* Arm = NewObject<UKorvathSpringArm>(nullptr);
        Arm->BeginPlay();
        EXPECT_EQ(Arm->DiagnosticSeconds, Case.Expected) << Case.Seconds;
        EXPECT_TRUE(Arm->bCameraDiagnostics);
        ASSERT_NE(Arm->TraceWriter, nullptr);
        // EndPlay has to release the writer, so that the file is closed before it is read below.
        Arm->EndPlay(EEndPlayReason::Destroyed);
        EXPECT_EQ(Arm->TraceWriter, nullptr);
        Arm->MarkAsGarbage();
    }
    std::ifstream File(Trace, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    ASSERT_GE(Text.size(), 5u);
    EXPECT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Text.substr(3, 7), "time_s,");
    // No frame is ticked between BeginPlay and EndPlay, so the file ends with the last column name
    // of the header.
    EXPECT_EQ(Text.substr(Text.size() - 11), "forward_z\r\n");
    // The switches are global and would otherwise turn on diagnostics for arms made in later
    // tests.
    FCommandLine::Set("");
    std::filesystem::remove_all(Trace.parent_path().parent_path());
}

TEST(KorvathCameraPivot, FollowsTheHeadingContinuouslyAndIgnoresAFlippedForward)
{
    AKorvathPivotTestActor* Actor = NewObject<AKorvathPivotTestActor>(nullptr);
    UKorvathCameraPivot* Pivot = Actor->Pivot;
    Actor->Body->SetWorldLocationAndRotation(FVector(100.0, 200.0, 300.0), FRotator(0.0, 170.0, 0.0).Quaternion());
    Pivot->ResetToVehicle();
    EXPECT_NEAR(Pivot->GetPivotYaw(), 170.0, 1e-9);
    EXPECT_NEAR((Pivot->GetComponentLocation() - FVector(100.0, 200.0, 300.0)).Size(), 0.0, 1e-9);

    double Previous = Pivot->GetPivotYaw();
    // The heading runs from 170 through the seam at 180 to 190. The raw yaw jumps from 180 to -178
    // there, so the steps are measured with the wrapped difference.
    for (double Yaw = 172.0; Yaw <= 190.0; Yaw += 2.0)
    {
        Actor->Body->SetWorldRotation(FRotator(0.0, Yaw, 0.0).Quaternion());
        Pivot->TickComponent(1.0f / 60.0f);
        // A full 2 degrees per tick also shows that the pivot does not lag behind a level body.
        EXPECT_NEAR(AngleDifferenceDegrees(Previous, Pivot->GetPivotYaw()), 2.0, 1e-6) << Yaw;
        Previous = Pivot->GetPivotYaw();
    }
    EXPECT_NEAR(Pivot->GetPivotYaw(), -170.0, 1e-6);

    // Pitched past vertical the horizontal forward points backwards: the pivot keeps its heading, and stays
    // level and on the body.
    Actor->Body->SetWorldLocationAndRotation(FVector(500.0, 0.0, 100.0), FRotator(100.0, -170.0, 0.0).Quaternion());
    Pivot->TickComponent(1.0f / 60.0f);
    // At a pitch of 100 degrees the cosine is negative, so a heading taken straight from the
    // forward vector would come out as 10 instead of -170.
    EXPECT_NEAR(AngleDifferenceDegrees(-170.0, Pivot->GetPivotYaw()), 0.0, 1e-6);
    const FRotator PivotRotation = Pivot->GetComponentRotation();
    EXPECT_NEAR(PivotRotation.Pitch, 0.0, 1e-9);
    EXPECT_NEAR(PivotRotation.Roll, 0.0, 1e-9);
    EXPECT_NEAR((Pivot->GetComponentLocation() - FVector(500.0, 0.0, 100.0)).Size(), 0.0, 1e-9);

    // A non-finite frame time leaves the pivot where it was.
    Actor->Body->SetWorldLocation(FVector(900.0, 0.0, 100.0));
    Pivot->TickComponent(std::nanf(""));
    // The pivot is attached to the body, so this also shows that it does not simply inherit the
    // body's movement.
    EXPECT_NEAR(Pivot->GetComponentLocation().X, 500.0, 1e-9);
    Actor->MarkAsGarbage();
}
