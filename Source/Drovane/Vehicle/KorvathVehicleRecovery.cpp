// Putting the vehicle back on the course (at a recovery point, or the nearest one), the automation controls of the
// audits, their camera views and the quality preset.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Scalability.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// NaN gives 0 for every channel; std::clamp would pass it through.
double ClampUnit(double Value)
{
    return std::isnan(Value) ? 0.0 : std::clamp(Value, 0.0, 1.0);
}

// One fixed camera pose: angles in degrees and arm length for the spring arm, then the place it
// looks at. Section and Along are read only for views 4 to 9; the first three rows leave them at
// 0.
struct FObstacleView
{
    double Pitch;
    double Yaw;
    float ArmLength; // cm
    std::int32_t Section;
    double Along;        // m along the segment; negative: that share of the segment's length
    double HeightOffset; // cm
};

// Views 1 to 9; views 1 to 3 frame the course centre, 4 to 9 a section of the obstacle course.
constexpr FObstacleView ObstacleViews[9] = {
    {-65.0, 90.0, 17000.0f, 0, 0.0, 800.0},   {-42.0, 70.0, 13000.0f, 0, 0.0, 400.0},
    {-48.0, 130.0, 12500.0f, 0, 0.0, 400.0},  {-30.0, 18.0, 1300.0f, 1, 5.0, 35.0},
    {-22.0, 28.0, 1050.0f, 3, 5.0, 35.0},     {-28.0, 150.0, 1600.0f, 5, 2.0, 35.0},
    {7.0, 160.0, 1100.0f, 14, 9.0, -200.0},   {-23.0, 90.0, 2350.0f, 6, 24.0, 35.0},
    {-42.0, -40.0, 1550.0f, 12, -0.62, 35.0},
};
} // namespace

// Puts flight, pad tracking and pause back to fixed values before the vehicle is moved.
// ResetInTestArea followed by RecoverAtPoint calls it twice, and the second pass sets the flags to
// the same values.
void AKorvathVehicle::ResetFlightForRecovery()
{
    RcsFlightState.Flying = false;
    RcsFlightState.ToggleLatched = true;
    bRcsPadSeen = false;
    bRcsPadLost = false;
    SetSimulationPaused(false);
}

// Without an environment this returns before touching anything, so flight and pause stay as they
// were and no message appears. Otherwise the order matters: FinishRecovery resets the camera and
// the motion measurement against the place that PlaceAt has just set.
void AKorvathVehicle::RecoverAtPoint(std::int32_t Index)
{
    AKorvathEnvironment* Environment = SceneController.Get();
    if (Environment == nullptr)
    {
        return;
    }
    ResetFlightForRecovery();
    PlaceAt(Environment->RecoveryTransform(Index));
    FinishRecovery();
    SetStatusMessage("Vehículo recuperado en el punto seleccionado.", 3.0f);
}

// Second half of a recovery, to be called after PlaceAt: it snaps the camera to the vehicle, then
// clears the state left from the old place.
void AKorvathVehicle::FinishRecovery()
{
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();
    {
        // Everything in this block changes under one hold of the lock, so other code taking the
        // same lock sees either the old state or the new one, never a mixture.
        FScopeLock Lock(VehicleLock);
        AutoRoll = FKorvathAutoRollState();
        bAutoRollStartRequested = false;
        RcsSystem.Reset();
        // The reset has to come first: the configuration's mass and the published state are both
        // taken from the system after it, and would otherwise carry the old values.
        RcsSystem.WriteMassToConfiguration(Model.Configuration);
        PublishedRcsState = RcsSystem.State;
        RcsFlightCommand = FKorvathRcsFlightCommand();
        // The teleport zeroes the body's velocity: differentiated across it, the last velocity before the jump
        // would read as a crash of tens of g on the first step at the new place.
        MotionMeasurement = FKorvathMotionMeasurement();
        Model.Reset();
        // The gear is set after the model's reset and before the snapshot is copied, so readers of
        // the snapshot see gear 0 at once.
        Model.State.Gear = 0;
        StateSnapshot = Model.State;
        DriverInput = FKorvathDriverInput();
        BrakeLightLevel = 0.0;
    }
    ApplyMassPropertiesToChassis();
    UpdateRearLampGlow();
}

// Recovers at the recovery point nearest to the vehicle. The points come from the layout of the
// surface being driven, or from the environment's layout when there is no surface.
void AKorvathVehicle::ResetInTestArea()
{
    ResetFlightForRecovery();
    if (AKorvathEnvironment* Environment = SceneController.Get())
    {
        const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(
            CourseSurface != nullptr && CourseSurface->Layout != nullptr ? *CourseSurface->Layout
                                                                         : Environment->GetCourseLayout());
        const FVector Root = GetActorLocation();
        std::int32_t Nearest = 0;
        double NearestDistance = std::numeric_limits<double>::infinity();
        for (std::size_t I = 0; I < Points.size(); ++I)
        {
            // Recovery points are in metres and the actor's location in centimetres: an X of 12.5
            // becomes 1250.
            const FVector Point(Points[I].X * 100.0, Points[I].Y * 100.0, Points[I].Z * 100.0);
            // Squared distances order the points just as well as true ones. The strict comparison
            // below keeps the lower index on a tie, and an empty list leaves index 0.
            const double Distance = FVector::DistSquared(Point, Root);
            if (Distance < NearestDistance)
            {
                NearestDistance = Distance;
                Nearest = static_cast<std::int32_t>(I);
            }
        }
        RecoverAtPoint(Nearest);
        return;
    }
    // Only reached without an environment: a fixed spot 6 m along negative Y and 0.96 m up,
    // without rotation.
    PlaceAt(FTransform(FRotator::ZeroRotator, FVector(0.0, -600.0, 96.0)));
    FinishRecovery();
    SetStatusMessage("Vehículo restablecido en el área de ensayo.", 3.0f);
}

// Ignored unless one of three automation switches is on, so a normal run cannot be driven this
// way. Brake and steering are zeroed so that values left by SetObstacleCourseControls do not carry
// on.
void AKorvathVehicle::SetAutomationControls(bool bActive, double Throttle, double RcsThrust)
{
    const FKorvathAutomationSwitches& Automation = Switches.Automation;
    if (!Automation.bMultiTrackTest && !Automation.bObstacleCourseTest && !Automation.bSoundtrackAudit)
    {
        return;
    }
    AutomationControls.bActive = bActive;
    AutomationControls.Throttle = ClampUnit(Throttle);
    AutomationControls.RcsThrust = ClampUnit(RcsThrust);
    AutomationControls.Brake = 0.0;
    AutomationControls.Steering = 0.0;
}

// Narrower than SetAutomationControls: only the obstacle course test may use it, but it sets all
// four channels.
void AKorvathVehicle::SetObstacleCourseControls(bool bActive, double Throttle, double Brake, double Steering,
                                                double RcsThrust)
{
    if (!Switches.Automation.bObstacleCourseTest)
    {
        return;
    }
    AutomationControls.bActive = bActive;
    AutomationControls.Throttle = ClampUnit(Throttle);
    AutomationControls.Brake = ClampUnit(Brake);
    // A NaN steering is no steering, never full lock.
    AutomationControls.Steering = std::isnan(Steering) ? 0.0 : std::clamp(Steering, -1.0, 1.0);
    AutomationControls.RcsThrust = ClampUnit(RcsThrust);
}

// Moves the camera, not the vehicle. View 0 restores the normal driving camera, and numbers
// outside 0 to 9 are clamped to the nearest end.
void AKorvathVehicle::PlaceForObstacleStage(std::int32_t RequestedView)
{
    if (!Switches.Automation.bObstacleCourseTest)
    {
        return;
    }
    std::int32_t View = std::clamp(RequestedView, 0, 9);
    const FKorvathCourseLayout* Layout = CourseSurface != nullptr ? CourseSurface->Layout : nullptr;
    const bool bObstacleCourse = Layout != nullptr && Layout->Kind == EKorvathCourseKind::ObstacleCourse;
    // This fallback must come before the next: without a layout, view 7 becomes 3 here and then 0
    // below. In the other order it would stay 3 and the layout would be dereferenced while null.
    if (View >= 4 && !bObstacleCourse)
    {
        View = 3;
    }
    if (View >= 1 && View <= 3 && Layout == nullptr)
    {
        View = 0;
    }

    if (View == 0)
    {
        SpringArm->SetRelativeTransform(CameraBasePose.SpringArmRelative);
        SpringArm->TargetArmLength = CameraBasePose.ArmLength;
        // The fixed views switch the collision test off so that the arm keeps its full length; the
        // driving camera needs it back.
        SpringArm->bDoCollisionTest = true;
    }
    else if (View <= 3)
    {
        const FObstacleView& Entry = ObstacleViews[View - 1];
        const FVector Root = GetActorLocation();
        // Half the sum of the bounds in metres, times 100, is the sum times 50: bounds of -20 and
        // 60 give 2000 cm.
        SpringArm->SetRelativeLocation(FVector((Layout->MinX + Layout->MaxX) * 50.0 - Root.X,
                                               (Layout->MinY + Layout->MaxY) * 50.0 - Root.Y,
                                               Entry.HeightOffset - Root.Z));
        SpringArm->SetRelativeRotation(FRotator(Entry.Pitch, Entry.Yaw, 0.0));
        SpringArm->TargetArmLength = Entry.ArmLength;
        SpringArm->bDoCollisionTest = false;
    }
    else
    {
        const FObstacleView& Entry = ObstacleViews[View - 1];
        const FKorvathCenterline& Centerline = GetCourseCenterline(*Layout);
        // Uses the first segment of the wanted section and stops there; if no segment has it, the
        // arm stays where it was. Writing the bound as Segment + 1 keeps an empty centreline from
        // wrapping the unsigned size.
        for (std::size_t Segment = 0; Segment + 1 < Centerline.size(); ++Segment)
        {
            if (Centerline[Segment].Section != Entry.Section)
            {
                continue;
            }
            // A negative value is a share of the length: -0.62 on a 50 m segment gives 31 m.
            const double Along =
                Entry.Along >= 0.0 ? Entry.Along : -Entry.Along * GetSegmentPlanLength(Centerline, Segment);
            const FKorvathCenterlineFrame Frame =
                GetCenterlineFrame(*Layout, static_cast<std::int32_t>(Segment), Along);
            SpringArm->SetWorldLocation(
                FVector(Frame.X * 100.0, Frame.Y * 100.0, Frame.Z * 100.0 + Entry.HeightOffset));
            SpringArm->SetWorldRotation(FRotator(Entry.Pitch, Entry.Yaw, 0.0));
            SpringArm->TargetArmLength = Entry.ArmLength;
            SpringArm->bDoCollisionTest = false;
            break;
        }
    }

    if (APlayerController* PlayerController = Cast<APlayerController>(GetController()))
    {
        if (AHUD* Hud = PlayerController->GetHUD())
        {
            Hud->bShowHUD = View == 0;
        }
    }
    // Done once the arm is in its new place, so that no blend from the previous view remains.
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();
}

void AKorvathVehicle::ApplyQualityPreset(std::int32_t Level)
{
    FScalabilityQualityLevels Levels = FScalability::GetQualityLevels();
    Levels.SetFromSingleQualityLevel(Level);
    // Set after the level, so that whatever resolution the level brings is replaced by full
    // resolution.
    Levels.ResolutionQuality = 100.0f;
    FScalability::SetQualityLevels(Levels);
    if (AKorvathEnvironment* Environment = SceneController.Get())
    {
        Environment->ApplyFogSettings();
    }
    FKorvathGraphicsSettings::Apply();
    SetStatusMessage(Level == 4 ? "Calidad Cinematic aplicada." : "Calidad Epic aplicada.", 3.0f);
}
