// The visible vehicle posed every frame from one copy of the configuration and the published state: steering wheel,
// wheels, tyres and the whole suspension, with the self-tests' checks of the lamps and of how well the joints meet.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Vehicle/KorvathLampModes.h"
#include "Drovane/Visual/KorvathVisualPose.h"
#include "Engine/Core/Matrix.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
// For positions only: the model works in metres and the scene in centimetres, so (1.3, -0.8, 0.4)
// becomes (130, -80, 40).
FVector ToCentimetres(const FKorvathCourseVector& Metres)
{
    return FVector(Metres.X * 100.0, Metres.Y * 100.0, Metres.Z * 100.0);
}

// A direction has no unit, so its components pass through unscaled.
FVector ToAxis(const FKorvathCourseVector& Axis)
{
    return FVector(Axis.X, Axis.Y, Axis.Z);
}

// StartSeconds must come from the same clock. Callers read it only while profiling and leave it at
// 0 otherwise, so this is called only under the same condition.
double MillisecondsSince(double StartSeconds)
{
    return (FPlatformTime::Seconds() - StartSeconds) * 1000.0;
}

// A missing material or an unknown parameter counts as a mismatch rather than being skipped. The
// value is widened to double before comparing; levels of 0 and 1 survive the float exactly.
bool ScalarIs(const UMaterialInstanceDynamic* Material, std::string_view Name, double Expected)
{
    float Value = 0.0f;
    return Material != nullptr && Material->GetScalarParameterValue(Name, Value) &&
           std::abs(static_cast<double>(Value) - Expected) <= 1e-8;
}

// An empty list passes, which is why CheckLampConsistency also checks how many materials there
// are.
bool AllScalarsAre(const std::vector<UMaterialInstanceDynamic*>& Materials, std::string_view Name, double Expected)
{
    return std::all_of(Materials.begin(), Materials.end(),
                       [Name, Expected](const UMaterialInstanceDynamic* Material)
                       { return ScalarIs(Material, Name, Expected); });
}
} // namespace

// Poses the vehicle from the outside in: lamps and instruments, steering wheel, wheels and tyres,
// then the suspension. The suspension has to follow the wheels because it reads their drawn
// positions back. The frame time is ignored, since the poses follow from the state alone.
void AKorvathVehicle::UpdateVisualAssembly(float)
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bProfiling = Profiler.IsEnabled();
    const double StartSeconds = bProfiling ? FPlatformTime::Seconds() : 0.0;

    UpdateRearLampGlow();
    UpdateInstruments();
    // Runs only during self-tests, and after the glow and the instruments have been updated, so
    // the check sees this frame's values.
    if (!TestProfile.empty())
    {
        CheckLampConsistency();
        CountAuxiliaryLightSample();
    }

    FKorvathVehicleConfiguration Configuration;
    FKorvathVehicleState State;
    {
        // Read before the lock is requested, so the timing covers only the wait for it.
        const double WaitStart = bProfiling ? FPlatformTime::Seconds() : 0.0;
        FScopeLock Lock(VehicleLock);
        if (bProfiling)
        {
            Profiler.AddTiming(EKorvathProfileBucket::BridgeWait, MillisecondsSince(WaitStart));
        }
        // Both copies are made under one lock so that they belong together. The rest of the frame
        // works on the copies and does not hold up the other users of the lock.
        Configuration = Model.Configuration;
        State = StateSnapshot;
    }

    if (SteeringPivot != nullptr)
    {
        SteeringPivot->SetRelativeRotation(
            FRotator(-14.0, 0.0, GetSteeringWheelRollDegrees(State.SteeringAngle, State.SteeringRatio)));
    }

    const bool bShapeTires = !Profiler.GetOptions().bNoTires;
    // The factors are 1 at a radius of 0.435 m and a width of 0.265 m. A radius of 0.4785 m
    // enlarges X and Z by 1.1, while Y follows the width alone.
    const FVector SpinScale(Configuration.Radius / 0.435, Configuration.TireWidth / 0.265,
                            Configuration.Radius / 0.435);
    // The state has four wheels, so additional roots are ignored and a shorter list is not
    // overrun.
    const std::size_t WheelCount = std::min<std::size_t>(WheelRoots.size(), 4);
    for (std::size_t Wheel = 0; Wheel < WheelCount; ++Wheel)
    {
        const FKorvathWheelState& WheelState = State.Wheels[Wheel];
        if (USceneComponent* Root = WheelRoots[Wheel])
        {
            Root->SetRelativeLocation(ToCentimetres(WheelState.LocalPosition));
            // The forward and up axes together fix the wheel's full orientation. Rolling is left
            // out here and goes to the spin root below.
            Root->SetRelativeRotation(
                FQuat(FMatrix::MakeFromXZ(ToAxis(WheelState.ForwardAxis), ToAxis(WheelState.UpAxis))));
        }
        if (Wheel < SpinRoots.size() && SpinRoots[Wheel] != nullptr)
        {
            SpinRoots[Wheel]->SetRelativeRotation(
                FRotator(GetSpinRootPitchDegrees(WheelState.RotationAngle), 0.0, 0.0));
            SpinRoots[Wheel]->SetRelativeScale3D(SpinScale);
        }
        // The tyre arrays are filled separately and may be shorter than the wheel list. A wheel
        // lacking any of them keeps the pose it was just given and skips only the tyre's
        // deformation.
        const bool bTireComplete = Wheel < TireMeshes.size() && TireMeshes[Wheel] != nullptr &&
                                   Wheel < TireBaseVertices.size() && Wheel < TireBaseNormals.size() &&
                                   Wheel < TireVertices.size() && Wheel < TireNormals.size();
        if (!bShapeTires || !bTireComplete)
        {
            continue;
        }
        const FKorvathTireShape Shape{WheelState.bInContact, WheelState.RotationAngle, WheelState.TireDeflection,
                                      Configuration.Radius, Configuration.TireWidth};
        FKorvathTireCache& Cache = TireCaches[Wheel];
        if (!NeedsTireDeformation(Cache, Shape))
        {
            continue;
        }
        const double TireStart = bProfiling ? FPlatformTime::Seconds() : 0.0;
        // The cache holds the last shape drawn, not the last one seen. A skipped frame leaves it
        // alone, so slow changes are measured against the visible tyre and cannot slip by in small
        // steps.
        Cache = {true, Shape};
        // Each deformation starts from the base vertices and writes to the working ones, so dents
        // do not add up from frame to frame.
        DeformTire<FKorvathMeshVector, FVector>(Shape, TireBaseVertices[Wheel], TireBaseNormals[Wheel],
                                                TireVertices[Wheel], TireNormals[Wheel]);
        TireMeshes[Wheel]->UpdateMeshSection_LinearColor(0, TireVertices[Wheel], TireNormals[Wheel], {}, {}, {});
        if (bProfiling)
        {
            Profiler.AddTiming(EKorvathProfileBucket::Tires, MillisecondsSince(TireStart));
        }
    }

    UpdateSuspensionVisuals(Configuration, State);
    RefitBodyToWheels(Configuration);
    if (bProfiling)
    {
        // Measured from the top of the function, so this time includes the wait for the lock and
        // the tyre timings recorded separately.
        Profiler.AddTiming(EKorvathProfileBucket::Visuals, MillisecondsSince(StartSeconds));
    }
}

// Places the axles, links, springs and mounts, then reads the resulting transforms back and
// measures how far the drawn ends lie from the intended points. The worst gap and the validity
// flag decide at the end whether this frame counts as a failure.
void AKorvathVehicle::UpdateSuspensionVisuals(const FKorvathVehicleConfiguration& Configuration,
                                              const FKorvathVehicleState& State)
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    // The 21 links are four for each corner (0 to 15), two for each axle (16 to 19) and one
    // between the front wheels (20). An incomplete set returns before the sample is counted, so it
    // shows up as missing samples, not as failures.
    if (Profiler.GetOptions().bNoSuspension || AxleRoots.size() != 2 || WheelRoots.size() != 4 ||
        SuspensionLinks.size() != 21)
    {
        return;
    }
    const bool bProfiling = Profiler.IsEnabled();
    const double StartSeconds = bProfiling ? FPlatformTime::Seconds() : 0.0;

    double JointError = 0.0; // cm
    bool bValid = true;
    const auto Meet = [&JointError](const FVector& Drawn, const FVector& Wanted)
    { JointError = std::max(JointError, FVector::Dist(Drawn, Wanted)); };
    // Stretches one cylinder between A and B. A missing part marks the frame invalid, and so do
    // ends less than 0.1 cm apart, where the direction becomes meaningless.
    const auto PlaceLink = [&](std::size_t Link, const FVector& A, const FVector& B, double Thickness)
    {
        UPrimitiveComponent* Part = SuspensionLinks[Link];
        if (Part == nullptr)
        {
            bValid = false;
            return;
        }
        PlaceCylinderBetween(this, Part, A, B, Thickness);
        const FTransform Drawn = Part->GetRelativeTransform();
        // The cylinder is 100 units long and centred on its origin, so its ends lie at -50 and 50
        // on its own Z axis and should land on A and B.
        Meet(Drawn.TransformPosition(FVector(0.0, 0.0, -50.0)), A);
        Meet(Drawn.TransformPosition(FVector(0.0, 0.0, 50.0)), B);
        bValid = bValid && !Drawn.ContainsNaN() && FVector::Dist(A, B) > 0.1;
    };
    const auto RelativeLocation = [this](std::size_t Wheel)
    { return WheelRoots[Wheel] != nullptr ? WheelRoots[Wheel]->GetRelativeLocation() : FVector(0.0, 0.0, 0.0); };
    const auto RelativeTransform = [](const USceneComponent* Component)
    { return Component != nullptr ? Component->GetRelativeTransform() : FTransform(); };
    // The mounts are optional: without the full six they are left out, and the frame does not fail
    // for it. Indices 0 to 3 belong to the corners, 4 and 5 to the axles.
    const bool bMounts = SuspensionMounts.size() == 6;

    FKorvathAxleLinkage Linkages[2];
    // This loop must finish before the corner loop, which uses the axle transforms placed here and
    // the solved linkages.
    for (int Axle = 0; Axle < 2; ++Axle)
    {
        const FVector L = RelativeLocation(2 * Axle);
        const FVector R = RelativeLocation(2 * Axle + 1);
        const FVector M = (L + R) * 0.5;
        const FKorvathAxleState& AxleState = State.Axles[Axle];
        const FQuat Rotation(FMatrix::MakeFromXY(ToAxis(AxleState.AxleRotation.Rows[0]), R - L));
        if (USceneComponent* Root = AxleRoots[Axle])
        {
            // The axle is 168 cm wide unscaled, so wheels 159.6 cm apart give a Y scale of 0.95.
            // Its ends at -84 and 84 should then meet the two wheel centres, which the checks
            // below measure.
            Root->SetRelativeTransform(FTransform(Rotation, M, FVector(1.0, FVector::Dist(L, R) / 168.0, 1.0)));
        }
        MaximumAxleRollDeg = std::max(MaximumAxleRollDeg, std::abs(Rotation.Rotator().Roll));
        const FTransform Drawn = RelativeTransform(AxleRoots[Axle]);
        Meet(Drawn.TransformPosition(FVector(0.0, -84.0, 0.0)), L);
        Meet(Drawn.TransformPosition(FVector(0.0, 84.0, 0.0)), R);

        const double Toward = Axle == 0 ? -13.0 : 13.0;
        // The second end stops 13 cm short of the axle's centre, on the side facing the middle of
        // the vehicle: behind the front axle and ahead of the rear one.
        PlaceLink(16 + Axle, FVector(-25.0, 0.0, -23.0), FVector(M.X + Toward, M.Y, M.Z + 1.0), 5.5);
        Linkages[Axle] = SolveAxleLinkage(Configuration, Axle, AxleState.Heave, AxleState.Roll);
        const FVector Frame = ToCentimetres(Linkages[Axle].TrackBarBodyPivot);
        PlaceLink(18 + Axle, Frame, ToCentimetres(Linkages[Axle].TrackBarAxlePoint), 3.2);
        if (bMounts)
        {
            PlaceCylinderBetween(this, SuspensionMounts[4 + Axle], FVector(Frame.X, -48.0, -16.0), Frame, 6.0);
        }
    }

    for (int Corner = 0; Corner < 4; ++Corner)
    {
        // Corners run front left, front right, rear left, rear right. Corner 2 therefore gives
        // axle 1 and side 0, with S and F both -1.
        const int Axle = Corner / 2;
        const int Side = Corner % 2;
        const double S = Side == 0 ? -1.0 : 1.0;
        const double F = Corner < 2 ? 1.0 : -1.0;
        const FVector W = RelativeLocation(Corner);
        // Taken through the axle's transform, so the lower end of the spring follows the axle's
        // heave, roll and width.
        const FVector Seat = RelativeTransform(AxleRoots[Axle]).TransformPosition(FVector(0.0, 56.0 * S, 7.0));
        // Half the wheelbase and a third of the track, in centimetres: 2.6 m and 1.5 m put the
        // upper seat 130 cm along and 50 cm across.
        const double SeatX = F * Configuration.Wheelbase * 50.0;
        const double SeatY = S * Configuration.Track * 100.0 / 3.0;
        if (static_cast<std::size_t>(Corner) < UpperSpringSeats.size() && UpperSpringSeats[Corner] != nullptr)
        {
            UpperSpringSeats[Corner]->SetRelativeLocation(FVector(SeatX, SeatY, -9.0));
        }
        if (static_cast<std::size_t>(Corner) < CoilSprings.size() && CoilSprings[Corner] != nullptr)
        {
            const FVector Top(SeatX, SeatY, -8.0);
            const FVector Axis = Top - Seat;
            const double Length = Axis.Size();
            // When both ends coincide the direction is zero and no rotation can be derived from
            // it, so the spring stays unrotated and then fails the length check.
            const FVector Direction = Axis.GetSafeNormal(1e-8);
            const FQuat Rotation =
                Direction.IsZero() ? FQuat::Identity : FQuat::FindBetweenNormals(FVector(0.0, 0.0, 1.0), Direction);
            // The spring is 100 cm tall unscaled and starts at its origin, so a length of 35 cm
            // gives a Z scale of 0.35. X and Y stay at 1 and the coil keeps its diameter.
            CoilSprings[Corner]->SetRelativeTransform(FTransform(Rotation, Seat, FVector(1.0, 1.0, Length * 0.01)));
            MinimumSpringLengthCm = std::min(MinimumSpringLengthCm, Length);
            MaximumSpringLengthCm = std::max(MaximumSpringLengthCm, Length);
            const FTransform Drawn = CoilSprings[Corner]->GetRelativeTransform();
            Meet(Drawn.TransformPosition(FVector(0.0, 0.0, 100.0)), Top);
            // A spring shorter than 10 cm fails the frame. A missing one does not, unlike a
            // missing link.
            bValid = bValid && Length > 10.0 && !Drawn.ContainsNaN();
        }

        const FVector G = ToCentimetres(Linkages[Axle].ArmBodyPivots[Side]);
        const FVector H = ToCentimetres(Linkages[Axle].ArmAxlePoints[Side]);
        // Each corner owns four consecutive links, so corner 2 uses 8 to 11.
        PlaceLink(4 * Corner, G, H, 4.6);
        if (bMounts)
        {
            PlaceCylinderBetween(this, SuspensionMounts[Corner], FVector(G.X, 48.0 * S, -16.0), G, 9.0);
        }
        PlaceLink(4 * Corner + 1, FVector(W.X - 54.0 * F, 45.0 * S, -12.0),
                  FVector(W.X - 7.0 * F, W.Y - 42.0 * S, W.Z + 9.0), 3.6);
        // Body and rod overlap over 23 % of the damper, so it telescopes as the wheel moves.
        const FVector DamperTop(W.X - 17.0 * F, 66.0 * S, -3.0);
        const FVector DamperFoot(W.X + 8.0 * F, W.Y - 19.0 * S, W.Z + 5.0);
        const FVector Stroke = DamperFoot - DamperTop;
        PlaceLink(4 * Corner + 2, DamperTop, DamperTop + Stroke * 0.63, 5.3);
        PlaceLink(4 * Corner + 3, DamperTop + Stroke * 0.4, DamperFoot, 2.1);
    }

    // Joins the front wheels at points 10 cm ahead of and 13 cm inside each wheel's origin. They
    // are taken in the wheels' own axes, so the link swings along as the wheels steer.
    PlaceLink(20, RelativeTransform(WheelRoots[0]).TransformPosition(FVector(10.0, 13.0, 0.0)),
              RelativeTransform(WheelRoots[1]).TransformPosition(FVector(10.0, -13.0, 0.0)), 2.8);

    MaximumJointErrorCm = std::max(MaximumJointErrorCm, JointError);
    ++MechanicalSamples;
    // The limit is 0.2 mm. A frame adds at most one failure, however many parts are off.
    if (!bValid || JointError > 0.02)
    {
        ++MechanicalFailures;
    }
    if (bProfiling)
    {
        Profiler.AddTiming(EKorvathProfileBucket::SuspensionVisuals, MillisecondsSince(StartSeconds));
    }
}

// Works out from the headlight switch and the brake level what the lamps should show, then
// compares that with the values in the materials and lights. Front and rear are counted
// separately, so a fault in one does not hide the other.
void AKorvathVehicle::CheckLampConsistency()
{
    const double HeadlightGlow = HeadlightsOn ? 1.0 : 0.0;
    const bool bFront = FrontLampMaterials.size() == 2 && FrontHaloMaterials.size() == 2 &&
                        InstrumentMaterials.size() == 2 &&
                        AllScalarsAre(FrontLampMaterials, "HeadlightGlow", HeadlightGlow) &&
                        AllScalarsAre(FrontHaloMaterials, "HeadlightGlow", HeadlightGlow) &&
                        AllScalarsAre(InstrumentMaterials, "InstrumentGlow", InstrumentGlowOn);
    ++FrontLightingSamples;
    if (!bFront)
    {
        ++FrontLightingFailures;
    }

    const double BrakeLevel = RearLampBrakeLevel;
    // The mode is derived afresh here and compared with the stored RearLampMode below, so a stored
    // mode that was not updated is noticed.
    const EKorvathRearLampMode Mode = GetRearLampMode(BrakeLevel, HeadlightsOn);
    const double Intensity = GetRearLightIntensity(Mode);
    const double Glow = GetRearGlow(Mode);
    const bool bSpotsVisible = Mode != EKorvathRearLampMode::Off && !bRearSpotsOff;
    // Intensity is compared even while the lights are hidden, so a lamp that is off must also
    // carry the intensity belonging to its mode.
    const bool bRearLights = std::all_of(RearLights.begin(), RearLights.end(),
                                         [bSpotsVisible, Intensity](const ULightComponent* Light)
                                         {
                                             return Light != nullptr && Light->IsVisible() == bSpotsVisible &&
                                                    std::abs(Light->GetIntensity() - Intensity) <= 1e-8;
                                         });
    const bool bBeams = std::all_of(VehicleLights.begin(), VehicleLights.end(),
                                    [this](const ULightComponent* Light)
                                    { return Light != nullptr && Light->IsVisible() == HeadlightsOn; });
    const bool bRear = RearLights.size() == 2 && RearLampMaterials.size() == 2 && RearHaloMaterials.size() == 2 &&
                       RearLampMode == static_cast<std::int32_t>(Mode) && bRearLights &&
                       AllScalarsAre(RearLampMaterials, "RearGlow", Glow) &&
                       AllScalarsAre(RearHaloMaterials, "RearGlow", Glow) && bBeams;
    ++RearLightSamples;
    if (!bRear)
    {
        ++RearLightFailures;
    }
    // Sets one bit for each combination of headlights (2) and braking (1): headlights on while
    // braking gives 3 and sets bit 3, value 8. Bits are only added, so a run that has shown all
    // four combinations ends with 15.
    RearLightStatesSeen |= 1 << ((HeadlightsOn ? 2 : 0) + (BrakeLevel > 0.02 ? 1 : 0));
}
