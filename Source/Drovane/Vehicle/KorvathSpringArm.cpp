/*
 * Sets the camera's distance on a boom that shortens at once on a hit and eases back out, and can
 * record how the camera follows the vehicle. BlendLocations turns each trace result into
 * ArmFraction, the share of the full arm in use, which carries over between calls until
 * ResetArmBlend restores full length. TickComponent runs the base tick, then samples poses for the
 * profiler, the CSV trace and the diagnostic sums, as enabled. BeginPlay reads the switches and
 * opens the trace; EndPlay closes it.
 */
#include "Drovane/Vehicle/KorvathSpringArm.h"

#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathSpringArmSwitches.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Engine/Core/Paths.h"
#include "Engine/Scene/CameraComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

// Signed shortest turn from A to B, within [-180, 180]. From 170 to -170 the raw difference is
// -340, the remainder 160 and the result 20.
double AngleDifferenceDegrees(double A, double B)
{
    const double Difference = B - A;
    if (Difference < -180.0)
    {
        const double C = std::fmod(-180.0 - Difference, 360.0);
        // A zero remainder is an exact half turn and keeps the raw difference's sign, so -540
        // gives -180.
        return C != 0.0 ? 180.0 - C : -180.0;
    }
    if (Difference > 180.0)
    {
        const double C = std::fmod(Difference - 180.0, 360.0);
        return C != 0.0 ? C - 180.0 : 180.0;
    }
    return Difference;
}

UKorvathSpringArm::UKorvathSpringArm()
{
    bEnableCameraLag = false;
    bEnableCameraRotationLag = false;
    ProbeSize = 14.0f;
    PrimaryComponentTick.TickGroup = ETickingGroup::PostPhysics;
}

void UKorvathSpringArm::ResetArmBlend()
{
    ArmFraction = 1.0;
    // Without this, the next diagnostic sample could count a jump in position as speed.
    bHasPreviousSample = false;
}

void UKorvathSpringArm::BeginPlay()
{
    Super::BeginPlay();
    const FKorvathSpringArmSwitches Switches = ReadKorvathSpringArmSwitches();
    bCameraDiagnostics = Switches.bCameraDiagnostics;
    const float Seconds = Switches.TestSeconds.value_or(18.0f);
    // Non-finite requests become 18 s. Sampling stops 2 s before the window ends, so a 30 s window
    // samples until 28 s.
    const float Window = std::isfinite(Seconds) ? std::min(std::max(Seconds, 18.0f), 120.0f) : 18.0f;
    DiagnosticSeconds = Window - 2.0f;

    const std::optional<std::string>& TracePath = Switches.CameraTrace;
    if (TracePath && !TracePath->empty())
    {
        TraceWriter.reset();
        const std::filesystem::path Path(*TracePath);
        if (Path.has_parent_path())
        {
            (void)FPaths::MakeDirectoryTree(Path.parent_path().string());
        }
        // Binary mode keeps the CR LF pairs exactly as written. The writer is stored only once
        // open, so a failed open leaves tracing off.
        auto Writer = std::make_unique<std::ofstream>(Path, std::ios::binary | std::ios::trunc);
        if (Writer->is_open())
        {
            *Writer << "\xEF\xBB\xBF"
                    << "time_s,body_x_m,body_y_m,body_z_m,body_pitch_deg,body_roll_deg,body_yaw_deg,camera_x_m,"
                       "camera_y_m,camera_z_m,camera_pitch_deg,camera_roll_deg,camera_yaw_deg,arm_fraction,cg_x_m,"
                       "cg_y_m,cg_z_m,pivot_x_m,pivot_y_m,pivot_z_m,orbit_pitch_deg,orbit_yaw_deg,forward_x,"
                       "forward_y,forward_z\r\n";
            TraceWriter = std::move(Writer);
        }
    }
}

void UKorvathSpringArm::EndPlay(EEndPlayReason Reason)
{
    TraceWriter.reset();
    Super::EndPlay(Reason);
}

FVector UKorvathSpringArm::BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation,
                                          bool bHitSomething, float DeltaSeconds)
{
    const FVector Origin = GetComponentLocation() + TargetOffset;
    const FVector Arm = DesiredArmLocation - Origin;
    const double ArmSquared = Arm.SizeSquared();
    double Hit = 1.0;
    // The hit is projected onto the arm: 100 cm along a 400 cm arm gives 40000 / 160000 = 0.25.
    // Arms of 1 cm or less skip the division and count as unobstructed.
    if (bHitSomething && ArmSquared > 1.0)
    {
        Hit = std::clamp(FVector::DotProduct(TraceHitLocation - Origin, Arm) / ArmSquared, 0.0, 1.0);
    }
    if (bRawCamera)
    {
        // Raw mode skips the easing but still stores the fraction, which the trace and profiler
        // read.
        ArmFraction = Hit;
        return Super::BlendLocations(DesiredArmLocation, TraceHitLocation, bHitSomething, DeltaSeconds);
    }
    // Non-finite input leaves the last fraction in use. Easing from 0.2 toward 1.0 over 0.25 s
    // gives 1 - 0.8 * e^-1, about 0.71.
    if (std::isfinite(Hit) && std::isfinite(DeltaSeconds))
    {
        const double Goal = std::clamp(Hit, 0.0, 1.0);
        // Shortening is immediate; lengthening returns exponentially with a 0.25 s time constant.
        ArmFraction = ArmFraction <= Goal ? Goal + std::exp(-4.0 * std::max(static_cast<double>(DeltaSeconds), 0.0)) *
                                                       (ArmFraction - Goal)
                                          : Goal;
    }
    // The result stays on the line to the desired location, so a hit beside that line changes only
    // the length.
    return Origin + Arm * ArmFraction;
}

void UKorvathSpringArm::TickComponent(float DeltaSeconds)
{
    Super::TickComponent(DeltaSeconds);
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bProfiling = Profiler.IsEnabled();
    if (!bCameraDiagnostics && TraceWriter == nullptr && !bProfiling)
    {
        return;
    }
    const AKorvathVehicle* Vehicle = Cast<AKorvathVehicle>(GetOwner());
    // The first attached child must be the camera; otherwise the tick ends without a sample.
    const UCameraComponent* Camera =
        GetAttachChildren().empty() ? nullptr : Cast<UCameraComponent>(GetAttachChildren().front());
    if (Vehicle == nullptr || Camera == nullptr)
    {
        return;
    }
    if (bProfiling)
    {
        Profiler.RecordCameraObservation(ArmFraction, Camera->IsActive());
    }
    if (!bCameraDiagnostics && TraceWriter == nullptr)
    {
        return;
    }

    const double Time = Vehicle->GetStateSnapshot().SimulatedTime;
    const USceneComponent* Root = Vehicle->GetRootComponent();
    // Positions are scaled from cm to the metres used by the CSV columns and the speeds below.
    const FVector BodyLocation = Root != nullptr ? Root->GetComponentLocation() * 0.01 : FVector::ZeroVector;
    const FRotator BodyRotation = Root != nullptr ? Root->GetComponentRotation() : FRotator::ZeroRotator;
    const FVector Forward = Root != nullptr ? Root->GetForwardVector() : FVector(1.0, 0.0, 0.0);
    const FVector Up = Root != nullptr ? Root->GetUpVector() : FVector(0.0, 0.0, 1.0);
    const FVector CameraLocation = Camera->GetComponentLocation() * 0.01;
    const FRotator CameraRotation = Camera->GetComponentRotation();
    const FVector CenterOfMass = Vehicle->GetCenterOfMassLocation() * 0.01;
    const FVector Pivot =
        GetAttachParent() != nullptr ? GetAttachParent()->GetComponentLocation() * 0.01 : FVector::ZeroVector;
    const FRotator Orbit = GetRelativeRotation();

    if (TraceWriter != nullptr)
    {
        char Row[1024];
        int Length =
            std::snprintf(Row, sizeof(Row), "%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f,%.6f",
                          Time, BodyLocation.X, BodyLocation.Y, BodyLocation.Z, BodyRotation.Pitch, BodyRotation.Roll,
                          BodyRotation.Yaw, CameraLocation.X, CameraLocation.Y, CameraLocation.Z, CameraRotation.Pitch,
                          CameraRotation.Roll, CameraRotation.Yaw, ArmFraction);
        // snprintf returns the length it needed, so a value of the buffer size or more means a cut
        // row, which is skipped.
        if (Length > 0 && static_cast<std::size_t>(Length) < sizeof(Row))
        {
            const int Rest = std::snprintf(Row + Length, sizeof(Row) - static_cast<std::size_t>(Length),
                                           ",%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f\r\n",
                                           CenterOfMass.X, CenterOfMass.Y, CenterOfMass.Z, Pivot.X, Pivot.Y, Pivot.Z,
                                           Orbit.Pitch, Orbit.Yaw, Forward.X, Forward.Y, Forward.Z);
            if (Rest > 0)
            {
                Length = std::min<int>(Length + Rest, static_cast<int>(sizeof(Row)) - 1);
                TraceWriter->write(Row, Length);
            }
        }
    }

    // The speeds below divide by the frame time and subtract the previous tick's heights, so both
    // must be valid.
    if (bCameraDiagnostics && Time > 2.0 && Time < DiagnosticSeconds && DeltaSeconds > 0.0f && bHasPreviousSample)
    {
        const double Delta = DeltaSeconds;
        ++CameraSamples;
        const double PitchError = AngleDifferenceDegrees(Orbit.Pitch, CameraRotation.Pitch);
        PitchErrorSquares += PitchError * PitchError;
        CameraRollSquares += CameraRotation.Roll * CameraRotation.Roll;
        BodyRollSquares += BodyRotation.Roll * BodyRotation.Roll;
        const double CameraVertical = (CameraLocation.Z - PreviousCameraZ) / Delta;
        const double BodyVertical = (BodyLocation.Z - PreviousBodyZ) / Delta;
        CameraVerticalSpeedSquares += CameraVertical * CameraVertical;
        BodyVerticalSpeedSquares += BodyVertical * BodyVertical;
        MinimumArmFraction = std::min(MinimumArmFraction, ArmFraction);
        AnchorErrorMax = std::max(AnchorErrorMax, (CenterOfMass - Pivot).Size());
        PitchErrorMax = std::max(PitchErrorMax, std::abs(PitchError));
        CameraRollMax = std::max(CameraRollMax, std::abs(CameraRotation.Roll));
        // Yaw error adds the body's heading to the orbit, while pitch error uses the orbit alone.
        const double YawError = AngleDifferenceDegrees(Orbit.Yaw + BodyRotation.Yaw, CameraRotation.Yaw);
        if (Up.Z > 0.2)
        {
            YawErrorMax = std::max(YawErrorMax, std::abs(YawError));
        }
        // Yaw loses its meaning near vertical pitch, so this maximum leaves those poses out but
        // accepts inverted ones.
        if (std::abs(BodyRotation.Pitch) < 80.0)
        {
            ++LevelPitchSamples;
            if (Up.Z < 0.0)
            {
                ++InvertedSamples;
            }
            LevelYawErrorMax = std::max(LevelYawErrorMax, std::abs(YawError));
        }
        // Shortest turns are summed, so going from 179 to -179 adds 2 degrees, not 358.
        YawTravel += std::abs(AngleDifferenceDegrees(PreviousBodyYaw, BodyRotation.Yaw));
    }
    // Also stored outside the diagnostic window, so the first sample inside it compares with the
    // tick just before.
    PreviousCameraZ = CameraLocation.Z;
    PreviousBodyZ = BodyLocation.Z;
    PreviousBodyYaw = BodyRotation.Yaw;
    bHasPreviousSample = true;
}
