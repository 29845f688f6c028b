// The chase camera's arm: it pulls in at once when something blocks the view and eases back out with a 0.25 s time
// constant, and it can measure the camera's steadiness for the self-tests and write a per-frame camera trace.
#pragma once

#include "Engine/Scene/SpringArmComponent.h"

#include <cstdint>
#include <fstream>
#include <memory>

// B - A in degrees, wrapped into [-180, 180].
double AngleDifferenceDegrees(double A, double B);

class UKorvathSpringArm : public USpringArmComponent
{
    DROVANE_CLASS(UKorvathSpringArm, USpringArmComponent)

public:
    UKorvathSpringArm();

    // Starts the arm at full length again and forgets the previous diagnostic sample (after a teleport).
    void ResetArmBlend();

    bool bRawCamera = false;  // the arm behaves like the engine's plain arm (no eased return)
    double ArmFraction = 1.0; // [0, 1], share of the arm length in use
    std::int32_t CameraSamples = 0;
    double PitchErrorSquares = 0.0;          // degrees^2
    double CameraRollSquares = 0.0;          // degrees^2
    double BodyRollSquares = 0.0;            // degrees^2
    double CameraVerticalSpeedSquares = 0.0; // (m/s)^2
    double BodyVerticalSpeedSquares = 0.0;   // (m/s)^2
    double MinimumArmFraction = 1.0;
    double AnchorErrorMax = 0.0;                // m, centre of mass to pivot
    double PitchErrorMax = 0.0;                 // degrees
    double CameraRollMax = 0.0;                 // degrees
    double YawErrorMax = 0.0;                   // degrees
    double YawTravel = 0.0;                     // degrees, summed absolute change of body yaw
    std::int32_t LevelPitchSamples = 0;         // samples with the body pitch within 80 degrees
    std::int32_t InvertedSamples = 0;           // of those, the body upside down
    double LevelYawErrorMax = 0.0;              // degrees
    std::unique_ptr<std::ofstream> TraceWriter; // the camera trace; null without one
    bool bCameraDiagnostics = false;
    bool bHasPreviousSample = false;
    float DiagnosticSeconds = 16.0f; // s of simulated time: end of the measured window
    double PreviousCameraZ = 0.0;    // m
    double PreviousBodyZ = 0.0;      // m
    double PreviousBodyYaw = 0.0;    // degrees

    void BeginPlay() override;
    void EndPlay(EEndPlayReason Reason) override;
    void TickComponent(float DeltaSeconds) override;

protected:
    FVector BlendLocations(const FVector& DesiredArmLocation, const FVector& TraceHitLocation, bool bHitSomething,
                           float DeltaSeconds) override;
};
