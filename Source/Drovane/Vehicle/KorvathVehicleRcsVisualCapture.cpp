// The gas appearance capture of the RCS self-tests: the vehicle placed on or under a bridge, at a bridge edge or on
// a ramp, the scene's lights dimmed on request, then screenshots of the gas at five moments of a burst, a save of
// the appearance and a look at the settings panel with its state written beside the screenshots.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathCrossingFrame.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathDrawnTextsSource.h"
#include "Drovane/Vehicle/KorvathRcsAppearanceCapturePhases.h"
#include "Drovane/Vehicle/KorvathSideFilePath.h"
#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Slate/Widget.h"

#include <cmath>
#include <cstdio>

namespace
{
// cm the chassis origin stands above the road it is placed on.
constexpr double PlacementHeightCm = 96.0;
// cm a bridge-edge placement stands beside the crossing point.
constexpr double EdgeOffsetCm = 125.0;
constexpr double DegreesPerRadian = 57.29577951308232;
// s of wall clock the panel stays open before the capture closes it again: paused, the simulated time stands
// still, so without this the run would never reach its end.
constexpr double MenuOpenSeconds = 2.0;
// s of wall clock between two writes of the panel-state file.
constexpr double UiCaptureIntervalSeconds = 0.5;

bool IsBeamLight(const ULightComponent* Light)
{
    const std::string& Name = Light->GetName();
    return KorvathText::StartsWithIgnoreCase(Name, "ModernHeadBeam") ||
           KorvathText::StartsWithIgnoreCase(Name, "ModernRoofBeam");
}
} // namespace

void AKorvathVehicle::PlaceRcsVisualScenario()
{
    const std::optional<std::string> Scenario = FCommandLine::Value("KorvathRcsVisualScenario");
    if (!KorvathSelfTestNames::IsFamily(TestProfile, "Rcs") || !Scenario)
    {
        return;
    }
    RcsVisualScenario = *Scenario;
    using KorvathText::EqualsIgnoreCase;
    const FKorvathCourseLayout& Layout =
        CourseSurface != nullptr && CourseSurface->Layout != nullptr ? *CourseSurface->Layout : GetExhibitionLayout();
    const bool bBelow = EqualsIgnoreCase(RcsVisualScenario, "BridgeBelow");
    const bool bEdge = EqualsIgnoreCase(RcsVisualScenario, "Edge");
    std::optional<FVector> Location;
    double YawDegrees = 0.0;
    if (bBelow || bEdge || EqualsIgnoreCase(RcsVisualScenario, "BridgeTop"))
    {
        const std::vector<FKorvathCrossingFrame>& Crossings = GetCourseStageFrames(Layout);
        if (!Crossings.empty())
        {
            const FKorvathCrossingFrame& Crossing = Crossings.front();
            const FKorvathCourseVector Tangent =
                bBelow ? Crossing.Tangent : GetCenterlineFrame(Layout, Crossing.UpperSegment, 0.0).Tangent;
            const double Height = bBelow ? Crossing.LowerZ : Crossing.UpperZ;
            FVector Position(100.0 * Crossing.X, 100.0 * Crossing.Y, 100.0 * Height + PlacementHeightCm);
            if (bEdge)
            {
                Position += FVector(-Tangent.Y, Tangent.X, 0.0) * EdgeOffsetCm;
            }
            Location = Position;
            YawDegrees = std::atan2(Tangent.Y, Tangent.X) * DegreesPerRadian;
        }
    }
    else if (EqualsIgnoreCase(RcsVisualScenario, "Ramp"))
    {
        const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(Layout);
        if (Points.size() >= 2)
        {
            const FKorvathRecoveryPoint& Point = Points[1];
            Location = FVector(100.0 * Point.X, 100.0 * Point.Y, 100.0 * Point.Z + PlacementHeightCm);
            YawDegrees = Point.YawDegrees;
        }
    }
    if (Location)
    {
        PlaceForSelfTest(*Location, FRotator(0.0, YawDegrees, 0.0));
    }

    const std::optional<std::string> Lighting = FCommandLine::Value("KorvathRcsVisualLighting");
    const bool bBlueOnly = Lighting && EqualsIgnoreCase(*Lighting, "BlueOnly");
    if (Lighting && (bBlueOnly || EqualsIgnoreCase(*Lighting, "Dark")) && GetWorld() != nullptr)
    {
        // Sky lights are light components too.
        for (AActor* Actor : GetWorld()->GetActors<AActor>())
        {
            if (Actor == this)
            {
                continue;
            }
            for (UActorComponent* Component : Actor->GetComponents())
            {
                if (ULightComponent* Light = Cast<ULightComponent>(Component))
                {
                    Light->SetIntensity(0.0f);
                }
            }
        }
        if (bBlueOnly)
        {
            for (ULightComponent* Light : VehicleLights)
            {
                if (Light != nullptr && IsBeamLight(Light))
                {
                    Light->SetIntensity(0.0f);
                }
            }
        }
    }
    ClearRcsClouds();
}

void AKorvathVehicle::TickRcsAppearanceCapture()
{
    if (RcsVisualScenario.empty())
    {
        return;
    }
    const double T = GetStateSnapshot().SimulatedTime;
    const double Now = FPlatformTime::Seconds();

    const std::optional<std::string>& AppearancePath = Switches.Files.RcsVisualConfigurationPath;
    if (FCommandLine::HasFlag("KorvathSaveRcsAppearance") && !bRcsVisualCaptureSaved && T >= 6.5 && AppearancePath &&
        !AppearancePath->empty())
    {
        // The physics steps only while the game thread waits at its hand-off, so the state read before and after
        // the save is the same step's; the file is written with no lock held.
        const FKorvathRcsState Before = GetRcsState();
        bRcsVisualCaptureSaved = SaveRcsAppearance();
        const FKorvathRcsState After = GetRcsState();
        bRcsVisualSavePreservedState = Before.AirKg == After.AirKg && Before.EnergyKwh == After.EnergyKwh &&
                                       Before.bArmed == After.bArmed && Before.ImpulseNs == After.ImpulseNs;
    }

    const bool bMenu = FCommandLine::HasFlag("KorvathRcsVisualMenu");
    const double MenuSeconds = FCommandLine::Value<double>("KorvathRcsVisualMenuTime").value_or(6.4);
    if (bMenu && !bAppearanceMenuOpened && T >= MenuSeconds)
    {
        bAppearanceMenuOpened = true;
        AppearanceMenuOpenedSeconds = Now;
        bAppearanceFlyingBeforeMenu = RcsFlightState.Flying;
        RcsFlightState.Flying = true;
        ToggleSettingsMenu();
        return;
    }
    if (bAppearanceMenuOpened && !bAppearanceMenuClosed && Now - AppearanceMenuOpenedSeconds >= MenuOpenSeconds)
    {
        bAppearanceMenuClosed = true;
        if (bSettingsMenuOpen)
        {
            ToggleSettingsMenu();
        }
        SetSimulationPaused(false);
        RcsFlightState.Flying = bAppearanceFlyingBeforeMenu;
    }

    const std::optional<std::string>& CapturePath = Switches.Capture.CapturePath;
    if (!CapturePath || CapturePath->empty())
    {
        return;
    }
    const bool bPaused = IsSimulationPaused();
    if (bMenu && bPaused && Now - LastUiCaptureSeconds > UiCaptureIntervalSeconds)
    {
        LastUiCaptureSeconds = Now;
        const FKorvathRcsState State = GetRcsState();
        FJsonObject Ui = BuildRcsVisualReport();
        Ui.SetNumberField("physicsSeconds", T);
        Ui.SetNumberField("airKg", State.AirKg);
        Ui.SetNumberField("energyKwh", State.EnergyKwh);
        Ui.SetBoolField("armed", State.bArmed);
        Ui.SetStringField("message", RcsAppearanceStatusText);
        Ui.SetObjectField("rcs", BuildRcsReport());
        Ui.SetBoolField("settingsPanelOpen", bSettingsMenuOpen);
        if (const auto* Panel = dynamic_cast<const IKorvathDrawnTextsSource*>(SettingsPanel.get()))
        {
            Ui.SetObjectField("settingsPanel", Panel->BuildDrawnTextsJson());
        }
        // A failed write leaves the previous file; the next one is tried half a second later.
        (void)WriteKorvathEvidenceFile(FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(Ui)),
                                       GetSideFilePath(*CapturePath, "_UI.json"), EFileEncoding::Utf8WithBom);
    }
    if (bPaused)
    {
        return;
    }
    const std::optional<std::int32_t> Due = GetDueRcsAppearanceCapture(T, AppearanceCaptureMask);
    if (!Due)
    {
        return;
    }
    AppearanceCaptureMask |= 1u << *Due;
    const std::string File = GetRcsAppearanceCapturePath(*CapturePath, *Due);
    const FKorvathRcsState State = GetRcsState();
    double TotalForce = 0.0;
    for (const double Force : State.NozzleForcesN)
    {
        TotalForce += Force;
    }
    const FVector Position = GetChassisLocation();
    char PositionText[160];
    std::snprintf(PositionText, sizeof(PositionText), "X=%3.3f Y=%3.3f Z=%3.3f", Position.X, Position.Y, Position.Z);
    FJsonObject Record = BuildRcsVisualReport();
    Record.RemoveField("captures");
    Record.SetStringField("phase", GetRcsAppearanceCapturePhases()[static_cast<std::size_t>(*Due)].Name);
    Record.SetStringField("screenshot", File);
    Record.SetNumberField("physicsSeconds", T);
    Record.SetNumberField("totalForceN", TotalForce);
    Record.SetStringField("vehiclePositionCm", PositionText);
    RcsVisualCaptures.push_back(FJsonValue::MakeObject(std::move(Record)));
    FScreenshotRequest::RequestScreenshot(File, true, false);
}
