// The player's vehicle: the pawn that carries the engine-free vehicle model, hands the model's forces to its single
// chassis box on the physics thread and exchanges controls and state with the game thread under one lock.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Input/KorvathForceFeedback.h"
#include "Drovane/Input/KorvathInputDeviceInfo.h"
#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsFlightControls.h"
#include "Drovane/Rcs/KorvathRcsFlightState.h"
#include "Drovane/Rcs/KorvathRcsSystem.h"
#include "Drovane/Shared/Records/KorvathCarriedVehicleSettings.h"
#include "Drovane/Shared/Records/KorvathDrivingProfile.h"
#include "Drovane/Shared/Records/KorvathRcsAppearance.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Drovane/Vehicle/KorvathAppliedMassProperties.h"
#include "Drovane/Vehicle/KorvathAutoRollTestRecord.h"
#include "Drovane/Vehicle/KorvathAutoRollVerdict.h"
#include "Drovane/Vehicle/KorvathAutomationControls.h"
#include "Drovane/Vehicle/KorvathContactTestState.h"
#include "Drovane/Vehicle/KorvathMotionMeasurement.h"
#include "Drovane/Vehicle/KorvathRcsCloud.h"
#include "Drovane/Vehicle/KorvathRcsGasMath.h"
#include "Drovane/Vehicle/KorvathRcsTestRecord.h"
#include "Drovane/Vehicle/KorvathSelfTestRecords.h"
#include "Drovane/Vehicle/KorvathTelemetryCsv.h"
#include "Drovane/Vehicle/KorvathVehicleSwitches.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneGroundQueries.h"
#include "Drovane/Vehicle/SceneContact/KorvathSceneQueryCounters.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseEntryEdge.h"
#include "Drovane/Vehicle/SelfTest/KorvathProfileCriteria.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsAuthorityAudit.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsRoll360State.h"
#include "Drovane/Vehicle/SelfTest/KorvathRunReport.h"
#include "Drovane/Visual/KorvathMeshBuffers.h"
#include "Drovane/Visual/KorvathTireDeformation.h"
#include "Engine/Core/Box.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/CriticalSection.h"
#include "Engine/Core/Json.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Physics/PhysicsQuery.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class AKorvathEnvironment;
class FKorvathDirectInputManager;
class SWidget;
class FPhysicsBody;
class UBoxComponent;
class UCameraComponent;
class UKorvathCameraPivot;
class UKorvathEngineSound;
class UKorvathSpringArm;
class ULightComponent;
class UMaterialInstanceDynamic;
class UMaterialInterface;
class UPhysicalMaterial;
class UPrimitiveComponent;
class UProceduralMeshComponent;
class USceneComponent;
class UStaticMesh;
class UStaticMeshComponent;
struct FHitResult;

class AKorvathVehicle;

// Poses a cylinder-shaped Component along A to B (cm, its parent's frame), Thickness cm across: its local Z runs
// from A to B. Coincident points give no rotation and a zero length. Vehicle is not used.
void PlaceCylinderBetween(const AKorvathVehicle* Vehicle, USceneComponent* Component, const FVector& A,
                          const FVector& B, double Thickness);

class AKorvathVehicle : public APawn
{
    DROVANE_CLASS(AKorvathVehicle, APawn)

public:
    AKorvathVehicle();
    ~AKorvathVehicle() override;

    void BeginPlay() override;
    void EndPlay(EEndPlayReason Reason) override;
    // Physics thread, once per fixed step.
    void AsyncPhysicsTickActor(float DeltaTime, float SimTime) override;
    void Tick(float DeltaSeconds) override;
    FVector GetVelocity() const override;

    // ---- Snapshots (game thread; each takes VehicleLock) ----
    FKorvathVehicleState GetStateSnapshot() const;
    FKorvathVehicleConfiguration GetConfigurationSnapshot() const;
    void GetAppliedMassProperties(double& MassKg, FVector& CenterOfMass, FVector& PrincipalInertia,
                                  FQuat& RotationOfMass) const;
    // World cm: the applied centre of mass with the thrusters installed, else the chassis body's own.
    FVector GetCenterOfMassLocation() const;
    // The published thruster state, as the last physics step left it.
    FKorvathRcsState GetRcsState() const;
    FKorvathRcsSettings GetRcsSettings() const;
    // The thruster kit's lines for the settings panel, in the current language.
    std::string BuildRcsStatusText() const;
    // The automatic roll's one-line status in the current language: compact for the HUD's RCS panel, long for the
    // thruster kit's status text.
    std::string BuildAutoRollStatusText(bool bCompact) const;
    // Announces the automatic roll's refusals and phase changes as status messages; every frame from Tick.
    void TickAutoRoll();
    // The "rcs" object of the run reports: the settings as Rcs.json holds them, the state, the nozzles and the body's
    // mass.
    FJsonObject BuildRcsReport() const;
    // The motion measurement as the HUD and the audits read it.
    FKorvathMotionSnapshot GetMotionSnapshot() const;

    // ---- Settings and flow (game thread) ----
    // Sanitises Configuration in place; true when the model took it.
    bool ApplyConfiguration(FKorvathVehicleConfiguration& Configuration, bool bRequireStopped);
    void SetSimulationPaused(bool bPaused);
    bool IsSimulationPaused() const;
    void ToggleSettingsMenu();
    void ReturnToMainScreen();
    // Saves the driving profile, the environment, the RCS settings and appearance, then Vehicle.json, and sums the
    // outcome up in one status message.
    void SaveAllConfiguration();
    // The savers behind save-all; each true when its file was written.
    bool SaveDrivingProfile();
    bool SaveRcsConfiguration();
    bool SaveRcsAppearance();
    // The only way the running vehicle's thruster settings change; sanitises them first. A change of the kit, tank
    // or power (Installed and the numbers from AirCapacityKg to EnergyCapacityKwh) is refused while the body moves
    // (above 15 cm/s or 0.15 rad/s). A change of Installed or ModeButton disarms flight first. The tank keeps its
    // air and energy, capped to the new capacities. Says the outcome in the status message; not saved.
    bool ApplyRcsSettings(FKorvathRcsSettings Settings);
    // The settings panel's flight button: toggles flight as the flight button of the controls would with the last
    // frame's inputs, and says the outcome.
    void ToggleRcsFlight();
    // With KorvathMotionDiagnostics: adds "motionTelemetry" to the report, writes the motion CSV beside it and ANDs
    // the section's verdict into bPassed; a failure is also said in Failures when given.
    void BuildMotionReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures = nullptr);
    std::string GetCurrentTrackId() const;

    // ---- Recovery and automation (game thread) ----
    void RecoverAtPoint(std::int32_t Index);
    void ResetInTestArea();
    void SetAutomationControls(bool bActive, double Throttle, double RcsThrust);
    void SetObstacleCourseControls(bool bActive, double Throttle, double Brake, double Steering, double RcsThrust);
    void PlaceForObstacleStage(std::int32_t View);
    void PlaceForObstacleStageIndex(std::uint8_t View) { PlaceForObstacleStage(View); }
    void ApplyQualityPreset(std::int32_t Level);
    // Opens a telemetry CSV, or closes the open one: the telemetry key and the settings panel's recording button.
    void ToggleTelemetryRecording();

    // ---- Services of the neighbouring parts ----
    void SetGlassLightTransmission(float Value);
    FJsonObject BuildGlassReport() const;
    void SetHeadlights(bool bOn);
    // Shows the grille markers and the rock lights with the headlights unless their switch keeps a group dark.
    void ApplyAuxiliaryLights();
    // The auxiliary lights' counts, glows, counters, verdict and one entry per light and per rock-light wheel.
    FJsonObject BuildAuxiliaryLightsReport() const;
    // The assembled body's audit for the end-of-run report.
    FJsonObject BuildModelAudit() const;
    // The rear-lamp report: mode, brake level, counts and one entry per rear spot light.
    FJsonObject BuildLightDiagnostics() const;
    // Appends {"kind", "index", "projected", "x", "y"} for a chassis-local point (cm) projected to the screen.
    void BuildLampProjectionJson(std::vector<FJsonValue>& Lamps, const std::string& Kind, std::int32_t Index,
                                 const FVector& ChassisLocalPoint) const;
    // World cm of the root component; zero without one.
    FVector GetChassisLocation() const;
    // Stops the wheel's force and the pad's rumble and clears the force-feedback model's state.
    void StopDeviceFeedback();
    // Sanitises and stores the profile after StopDeviceFeedback; the next frame's devices follow it.
    void ApplyDrivingProfile(const FKorvathDrivingProfile& Profile);
    // Records this frame's reading of Channel (0 steering, 1 throttle, 2 brake, 3 clutch) as its Point (0 minimum,
    // 1 centre, 2 maximum) and applies the profile; out-of-range arguments do nothing.
    void CalibrateAxisPoint(std::int32_t Channel, std::int32_t Point);
    // The device manager's descriptors; empty without a manager.
    std::vector<FKorvathInputDeviceInfo> GetInputDevices() const;
    // The devices' one-line status, localised.
    std::string GetInputDeviceStatusText() const;
    void BodyHit(UPrimitiveComponent* HitComponent, AActor* OtherActor, UPrimitiveComponent* OtherComponent,
                 FVector NormalImpulse, const FHitResult& Hit);
    // Game thread: the chassis body's shapes against the wheel cores they should carry (shapeCount, cores, valid).
    FJsonObject BuildCollisionDiagnostics() const;
    // Game thread: adds contactOptimization (batch and scene-query counters) to Report under the lock; clears bPass
    // when the verification found a difference.
    void BuildWheelContactDiagnostics(FJsonObject& Report, bool& bPass) const;
    // The handle the device manager binds wheels to: the game window's, or headless the virtual window's.
    static void* GetGameWindowHandle();

    // ---- Visual assembly (game thread) ----
    // A part under Parent (Chassis when null) at Location (cm), of full extent Size (cm) and Rotation: a glass pane
    // for the glass material, a chamfered box for no Shape and every size above 2 cm, a smooth 64-sided cylinder for
    // the cylinder shape, else the basic Shape (the cube for none). Collision off, registered, kept in BodyParts.
    UPrimitiveComponent* AddAssemblyPart(std::string_view Name, const FVector& Location, const FVector& Size,
                                         const FRotator& Rotation, const char* MaterialPath, USceneComponent* Parent,
                                         UStaticMesh* Shape);
    // A cylinder part: the cylinder shape, or a part made as if no shape were asked for when that shape is missing
    // (a chamfered box above 2 cm on every axis, else a smooth cylinder).
    UPrimitiveComponent* AddCylinderPart(std::string_view Name, const FVector& Location, const FVector& Size,
                                         const FRotator& Rotation, const char* MaterialPath, USceneComponent* Parent);
    // A part showing Mesh as it is; its bad triangles are counted in VisualTopologyFailures. Null when the vehicle
    // already holds an object of that name.
    UProceduralMeshComponent* AddProceduralBodyPart(std::string_view Name, const FKorvathMeshBuffers& Mesh,
                                                    const char* MaterialPath, USceneComponent* Parent);
    // A cylinder part from A to B (cm, the parent's frame), Thickness cm across.
    UPrimitiveComponent* AddCylinderPartBetween(std::string_view Name, const FVector& A, const FVector& B,
                                                double Thickness, const char* MaterialPath, USceneComponent* Parent);
    // Poses the moving parts from one copy of the configuration and the published state; the tick calls it every
    // frame. DeltaSeconds is not used.
    void UpdateVisualAssembly(float DeltaSeconds);

    // ---- Audit access (game thread) ----
    // The telemetry key, as the multi-track audit presses it before a travel.
    void ToggleTelemetryRecordingFromAudit() { ToggleTelemetryRecording(); }

    // ---- Components ----
    UBoxComponent* Chassis = nullptr;
    UKorvathCameraPivot* CameraPivot = nullptr;
    UKorvathSpringArm* SpringArm = nullptr;
    UCameraComponent* ChaseCamera = nullptr;
    UCameraComponent* DriverCamera = nullptr;
    UKorvathEngineSound* EngineSound = nullptr;
    UStaticMesh* CubeMesh = nullptr;     // null when the basic shape is missing
    UStaticMesh* CylinderMesh = nullptr; // null when the basic shape is missing
    std::vector<UBoxComponent*> CollisionParts;
    UPhysicalMaterial* BodyContactMaterial = nullptr;
    std::vector<UBoxComponent*> PhysicsTestSupports;
    UBoxComponent* TestObstacle = nullptr;
    USceneComponent* SteeringPivot = nullptr; // made by the visual assembly
    std::vector<ULightComponent*> VehicleLights;
    // Lamps and gauges made by the visual assembly; entries may be null.
    std::vector<ULightComponent*> RearLights;
    std::vector<UMaterialInstanceDynamic*> FrontLampMaterials;
    std::vector<UMaterialInstanceDynamic*> FrontHaloMaterials;
    std::vector<UMaterialInstanceDynamic*> RearLampMaterials;
    std::vector<UMaterialInstanceDynamic*> RearHaloMaterials;
    std::vector<UMaterialInstanceDynamic*> InstrumentMaterials;
    std::vector<UPrimitiveComponent*> GaugeNeedles;      // 0 speed, then engine speed
    TWeakObjectPtr<AKorvathEnvironment> SceneController; // checked before every use

    // ---- Shared with the physics step: every member below up to the physics bookkeeping is guarded by VehicleLock
    mutable FCriticalSection VehicleLock{4000};
    FKorvathVehicleModel Model;                // physics (step), game (apply, reset, recovery); lock
    FKorvathDriverInput DriverInput;           // game writes the controls; physics consumes the one-shot fields; lock
    FKorvathVehicleState StateSnapshot;        // last published state; lock
    FKorvathRcsSystem RcsSystem;               // both threads; lock
    FKorvathRcsState PublishedRcsState;        // lock
    FKorvathRcsFlightState RcsFlightState;     // game thread
    FKorvathRcsFlightInput LastRcsFlightInput; // the last frame's raw flight input; game thread
    FKorvathRcsFlightCommand RcsFlightCommand; // game (input, pause), physics (automatic roll); lock
    double KeyboardRcsThrust = 0.0;            // [0, 1], game thread
    FKorvathAutoRollState AutoRoll;            // physics; lock
    // The pilot's command as the game thread last published it before the manoeuvre replaced it; physics; lock.
    FKorvathRcsFlightCommand AutoRollPilotCommand;
    bool bAutoRollStartRequested = false;                // game sets, physics consumes; lock
    bool bAutoRollCancelRequested = false;               // game sets, physics consumes; lock
    std::int32_t AutoRollRequestCount = 0;               // start requests made from the controls; lock
    std::int32_t LastShownAutoRollPhase = -1;            // the manoeuvre phase last announced; -1 none; game
    std::int32_t LastShownAutoRollRejection = -1;        // the refusal code last announced; -1 none; game
    FKorvathGroundProbe GroundProbe;                     // physics; lock
    FKorvathMotionMeasurement MotionMeasurement;         // physics; lock
    std::vector<FKorvathMotionSample> MotionSamples;     // physics appends in motion-diagnostics self-tests; lock
    bool bSimulationPaused = false;                      // game; lock: the physics step does nothing while set
    FKorvathAppliedMassProperties AppliedMassProperties; // physics; lock
    std::int32_t AppliedMassWriteCount = 0;              // physics; lock
    double AppliedMassMaxError = 0.0;                    // kg; physics; lock
    double BodySpeed = 0.0;                              // m/s at the start of the last step; physics; lock
    double BodyAngularSpeed = 0.0;                       // rad/s at the start of the last step; physics; lock
    double BrakeLightLevel = 0.0;                        // [0, 1]; physics; lock
    bool bEntrySpeedApplied = false;                     // profiling launch done; physics; lock

    // The ground the model samples; set by BeginPlay, immutable afterwards. The environment's own model when it
    // is of the same layout (one copy in the process), else the vehicle's.
    std::shared_ptr<const FKorvathCourseSurface> CourseSurface;
    // The chassis body as the physics step reaches it; null until the end of BeginPlay.
    std::atomic<FPhysicsBody*> ChassisPhysicsHandle{nullptr};
    std::unordered_set<std::uint64_t> RoadProxyIds; // the environment's road-section bodies
    std::uint64_t FloorBodyId = 0;                  // the environment's open floor; 0 = none
    FKorvathSceneQueryOptions SceneQueryOptions;    // the scene-query switches, read at BeginPlay
    FKorvathSceneQueryCounters SceneQueryCounters;  // physics writes; lock
    std::vector<FPhysicsQueryHit> WheelBoxHits;     // physics: one wheel box's scene hits, storage kept between steps

    // Physics bookkeeping (physics thread only).
    double PhysicsStepMsSum = 0.0;
    std::int32_t PhysicsStepCount = 0;

    // ---- Game thread ----
    FKorvathVehicleSwitches Switches; // read from the command line when play begins
    // The settings panel the player controller put on the game viewport for this vehicle while it possesses it.
    std::shared_ptr<SWidget> SettingsPanel;
    bool bSettingsMenuOpen = false;
    // Settings-menu toggles so far, and the count the controls last saw: the panel's closing keys are its own.
    std::uint64_t SettingsMenuToggles = 0;
    std::uint64_t SettingsMenuTogglesSeenByControls = 0;
    std::unique_ptr<FKorvathDirectInputManager> InputDeviceManager;
    FKorvathDrivingProfile DrivingProfile;
    FKorvathRcsAppearance RcsAppearance;
    float GlassLightTransmission = 0.5f; // [0, 1]
    bool AnalogClutch = false;
    bool HeadlightsOn = true;
    bool bDriverView = false;
    bool bRearSpotsOff = false;
    bool bInstrumentsOff = false;
    bool bMotionDiagnostics = false;
    bool bProfileWheel = false;
    std::string StatusMessage;             // the HUD's one line, shown while StatusMessageSeconds > 0
    float StatusMessageSeconds = 0.0f;     // s
    float TelemetryIntervalSeconds = 0.0f; // s of game time since the last telemetry row
    bool bTelemetryRecording = false;
    std::unique_ptr<FKorvathTelemetryFile> TelemetryWriter; // the open telemetry CSV; null when not recording
    std::string TelemetryTrackId;                           // the track in the open file's name
    std::string TestProfile;                                // KorvathTest=; empty outside self-tests
    const FKorvathProfileCriteria* TestCriteria = nullptr;  // of TestProfile; null outside self-tests or unknown
    float TestSeconds = 18.0f;                              // s, [18, 120]
    double TestStartLocation[2] = {};                       // cm, x and y
    bool bValidationReportWritten = false;
    bool bCaptureTaken = false;
    struct FCameraBasePose
    {
        FTransform SpringArmRelative;
        FTransform DriverCameraRelative;
        float ArmLength = 900.0f; // cm
    } CameraBasePose;
    FKorvathAutomationControls AutomationControls;
    std::int32_t GamepadIndex = -1;
    bool bGamepadConnected = false;
    std::int32_t LastRumblePad = -1;
    bool bRcsPadSeen = false;
    bool bRcsPadLost = false;
    bool bRcsPausedSimulation = false; // the flight controls made the current pause (and may lift it)
    double PreviousWheelSteering = 0.0;
    bool bWheelInUse = false;
    bool bWheelInvalid = false;
    double FfbLastCommand = 0.0;
    FKorvathForceFeedbackOutput ForceFeedback; // the last frame's wheel torque and rumble
    std::int32_t RearLampMode = -1;            // last applied: 0 off, 1 lights on, 2 braking; -1 none yet
    double RearLampBrakeLevel = 0.0;           // [0, 1], brake level at the last rear-lamp update
    std::int32_t InstrumentGlowOn = 0;         // last applied instrument glow, 0 or 1

    // Counters of the configuration applies.
    std::int32_t ConfigurationApplications = 0;
    std::int32_t ModePreservationChecks = 0;
    std::int32_t ModePreservationFailures = 0;
    std::int32_t BodyHitCount = 0;
    std::int32_t ObstacleHitCount = 0;
    double PeakBodyImpulseNs = 0.0;     // N s
    std::int32_t CollisionRevision = 0; // wheel-collision rebuilds so far
    double ObstacleTestStart[2] = {};   // cm, x and y of the obstacle self-test's start

    // Run extremes for the end-of-run report.
    double PeakSpeed = 0.0;           // m/s
    double PeakWheelLoad = 0.0;       // N
    double PeakCompressionRate = 0.0; // m/s
    double PeakSoilSink = 0.0;        // m
    double PeakAngularSpeed = 0.0;    // rad/s
    double MinUpZ = 1.0;
    double FinalPeakSpeed = 0.0; // m/s
    double MinBodyHeight = 1e9;  // m
    double MaxBodyHeight = -1e9; // m
    std::vector<double> FrameTimesMs;
    double GameThreadMsSum = 0.0;
    double RenderThreadMsSum = 0.0;
    std::int32_t FrameTimeCount = 0;
    double GpuMsSum = 0.0;
    std::int32_t GpuFrameCount = 0;
    std::int32_t SteeringSamples = 0;
    bool bSteeringMismatch = false;
    std::optional<double> CameraRecoveryDistance; // m
    double StickyOrbitMaxDrift = 0.0;             // degrees
    std::int32_t PrecisionPassSamples = 0;
    bool bPrecisionPassLow = false;
    std::uint8_t GlassSequencePassed = 0; // bit per glass step

    // The visual assembly, in creation order; later code addresses these by index. Entries are never null after a
    // build, but a partial build may leave arrays shorter than the wheel count.
    std::vector<UPrimitiveComponent*> BodyParts;        // every part made by the part factory
    std::vector<USceneComponent*> WheelRoots;           // FL, FR, RL, RR at the wheel centres; not spinning
    std::vector<USceneComponent*> SpinRoots;            // the spinning child of each wheel root
    std::vector<UProceduralMeshComponent*> TireMeshes;  // one per wheel, on the wheel root
    std::vector<USceneComponent*> AxleRoots;            // front, rear
    std::vector<UPrimitiveComponent*> SuspensionLinks;  // 16 corner links (4 per corner), then 5 driveline links
    std::vector<UPrimitiveComponent*> SuspensionMounts; // 4 lower-link mounts, then the 2 track-bar mounts
    std::vector<UProceduralMeshComponent*> CoilSprings; // one per corner
    std::vector<UPrimitiveComponent*> UpperSpringSeats; // one per corner
    UMaterialInstanceDynamic* GlassMaterial = nullptr;  // the one instance every pane shares; made with the first
    std::vector<UPrimitiveComponent*> GlassPanes;       // every glass part
    // Per wheel, the tyre as built and its working copy (cm and unit normals, wheel-root frame).
    std::vector<std::vector<FKorvathMeshVector>> TireBaseVertices;
    std::vector<std::vector<FKorvathMeshVector>> TireBaseNormals;
    std::vector<std::vector<FVector>> TireVertices;
    std::vector<std::vector<FVector>> TireNormals;
    FKorvathTireCache TireCaches[4]; // the shape each tyre was last given

    // Consistency counters of the visual assembly for the end-of-run report; they only grow.
    std::int32_t VisualTopologyFailures = 0; // undrawable triangles handed to the part factory
    std::int32_t MechanicalSamples = 0;      // suspension poses made
    std::int32_t MechanicalFailures = 0;     // of those, with an invalid link or a joint error above 0.02 cm
    double MaximumJointErrorCm = 0.0;        // cm
    double MaximumAxleRollDeg = 0.0;         // degrees, of an axle root
    double MinimumSpringLengthCm = 1e9;      // cm, of a coil spring drawn
    double MaximumSpringLengthCm = 0.0;      // cm
    std::int32_t FrontLightingSamples = 0;   // front lamp and instrument checks in self-tests
    std::int32_t FrontLightingFailures = 0;
    std::int32_t RearLightSamples = 0; // rear lamp checks in self-tests
    std::int32_t RearLightFailures = 0;
    std::int32_t RearLightStatesSeen = 0; // bit (2 headlights + braking) per state seen
    // Diagnostics copied when the capture is taken.
    FJsonObject CapturedGlassReport;
    FJsonObject CapturedRcsReport;
    std::optional<FJsonObject> CapturedWeatherReport; // the weather block when the screenshot was taken
    FJsonObject CapturedAuxiliaryLightsReport;

    // The body model.
    std::int32_t BodyPartCount = 0;        // table parts made
    std::int32_t BodyTriangleCount = 0;    // their triangles
    std::int32_t BodyMaterialFailures = 0; // table parts left without a material
    // The auxiliary lights: 8 grille markers (point lights) then 4 rock lights (spot lights, wheel order).
    std::vector<ULightComponent*> AuxiliaryLights;
    std::vector<UPrimitiveComponent*> GrilleMarkerLenses;
    std::vector<UPrimitiveComponent*> RockLightLenses;
    UMaterialInstanceDynamic* GrilleMarkerMaterial = nullptr; // "AuxiliaryGlow" 1 while the markers are lit
    UMaterialInstanceDynamic* RockLightMaterial = nullptr;    // "AuxiliaryGlow" 1 while the rock lights are lit
    // Self-test checks of the auxiliary lights, one per frame; they only grow.
    std::int32_t AuxiliaryLightSamples = 0;
    std::int32_t AuxiliaryLightFailures = 0;
    std::int32_t AuxiliaryLightStatesSeen = 0; // bit (2 rock lights on + grille markers on) per state seen

    // The body's fit to the wheels, kept by the refit and read by the audit.
    double FittedTireRadius = -1.0;      // m; -1 forces the first refit
    double FittedTireWidth = -1.0;       // m
    double FittedWheelbase = 2.9;        // m
    double FittedTrack = 1.68;           // m
    std::int32_t ArchSamples = 0;        // fender arch-edge vertices measured against their tyre
    std::int32_t ArchPenetrations = 0;   // of those, deeper than 0.5 cm into the tyre
    double MinimumArchClearanceCm = 1e9; // cm, the smallest clearance seen

    // The longest a self-test may run past its duration (s of the world's real time) before it is ended as stalled.
    static constexpr double StalledTestGraceSeconds = 30.0;
    // Exit code of a self-test whose simulation stopped advancing, or whose report could not be written.
    static constexpr std::int32_t StalledTestExitCode = KorvathStalledRunExitCode;
    // Exit code of a self-test that ran and failed, or that names no profile of the vehicle.
    static constexpr std::int32_t FailedTestExitCode = KorvathFailedRunExitCode;

    // ---- Body refit and export (game thread) ----
    // With KorvathExportModel=: the vehicle as shown, written as an OBJ model and its MTL library; no effect on the
    // game, and a failed write leaves the export missing.
    void ExportVehicleModel();
    // Keeps the body parts, lamps, halos and lights fitted to the wheels of Configuration; cheap when nothing changed.
    // During self-tests it also samples each fender's arch clearance to its tyre.
    void RefitBodyToWheels(const FKorvathVehicleConfiguration& Configuration);
    // Regenerates the welded shell and underside for the current configuration, with the nozzle apertures cut
    // through them while the thrusters are installed; cheap when neither changed since the last rebuild.
    void RebuildWeldedBody();
    // Self-tests only: the arch-edge vertices of each fender against its tyre's cross-section.
    void SampleArchClearance(const FKorvathVehicleConfiguration& Configuration);
    // The first body part bearing Name (ignoring case), when it is procedural.
    UProceduralMeshComponent* FindProceduralBodyPart(std::string_view Name) const;
    // The values of the last welded rebuild.
    struct FKorvathWeldedBodyFit
    {
        double RcsInstalled = 0.0; // 0 or 1
        double Wheelbase = 0.0;    // m
        double Track = 0.0;        // m
        double Radius = 0.0;       // m
        double TireWidth = 0.0;    // m
        bool bBuilt = false;
    };
    FKorvathWeldedBodyFit WeldedBodyFit; // of the last welded rebuild
    std::int32_t RcsAperturesCut = 0;    // 0..8: apertures the last welded rebuild found open
    // Welded rebuild storage: per welded surface in table order, the last rebuild's fitted and cut meshes, kept so
    // that the next rebuild (each step of a wheel slider's drag) reuses their megabytes instead of fresh memory.
    std::vector<FKorvathMeshBuffers> WeldedFittedSurfaces;
    std::vector<FKorvathMeshBuffers> WeldedCutSurfaces;

    // ---- Thruster gas visuals (game thread): nozzles, jets and the pool of clouds ----
    // Every frame from Tick: jets from the published nozzle forces, their contact rays, the clouds, the air hiss.
    void TickRcsVisuals(float DeltaSeconds);
    // Hides every cloud and forgets every jet's contact.
    void ClearRcsClouds();
    // A cloud from nozzle Nozzle: in the air, or on the surface its jet hit (bGround), of Strength [0, 1], from
    // Origin (cm) along Direction (unit); a full pool gives up its relatively oldest cloud.
    void SpawnRcsCloud(std::int32_t Nozzle, bool bGround, double Strength, const FVector& Origin,
                       const FVector& Direction);
    // The "visuals" object of the "rcs" report.
    FJsonObject BuildRcsVisualReport() const;
    // A jet or cloud volume named Name, attached to the chassis, placed in the world when bWorldSpace; hidden.
    UProceduralMeshComponent* CreateRcsGasMesh(std::string_view Name, bool bWorldSpace);
    static constexpr std::int32_t RcsCloudPoolSize = 48;
    std::vector<UProceduralMeshComponent*> RcsNozzleMeshes;   // by nozzle, "RcsNozzle%d"; entries may be null
    std::vector<UProceduralMeshComponent*> RcsPlumes;         // by nozzle, "RcsVapor%d"; entries may be null
    std::vector<UMaterialInstanceDynamic*> RcsVaporMaterials; // by nozzle; null without the vapour material
    std::vector<UProceduralMeshComponent*> RcsCloudMeshes;    // by slot, "RcsCloud%02d"; entries may be null
    std::vector<UMaterialInstanceDynamic*> RcsCloudMaterials; // by slot; null without the vapour material
    std::array<FKorvathRcsNozzleContact, 8> RcsNozzleContacts;
    std::array<FKorvathRcsCloud, RcsCloudPoolSize> RcsClouds;
    FKorvathRcsCloudRandom RcsCloudRandom;
    FKorvathRcsGasStatistics RcsGasStatistics;
    float RcsVisualSeconds = 0.0f;              // s of visual time; stands still while paused
    double RcsLastSnapshotSeconds = -1.0;       // s, the simulated time the last update saw
    std::optional<FVector> RcsLastRootLocation; // cm, where the last update found the root
    bool bRcsVolumeShaderReady = false;         // the vapour material loaded with its shaders
    bool bRcsVaporPrecacheRequested = false;    // KorvathRcsVaporPrecache
    bool bRcsVisualCaptureSaved = false;        // the appearance capture saved the appearance
    bool bRcsVisualSavePreservedState = false;  // that save left air, energy and flight as they were
    std::vector<FJsonValue> RcsVisualCaptures;  // the appearance capture's list

    // ---- Appearance of the thruster gas (game thread) ----
    // Sanitises Appearance in place and puts it in force from the next frame of the gas; clears the clouds when it
    // turns the gas off or changes GroundInteraction. Not saved.
    void ApplyRcsAppearance(FKorvathRcsAppearance& Appearance);
    // Where RcsVisuals.json is read from and saved to.
    std::string GetRcsAppearanceConfigurationPath() const;
    std::string RcsAppearanceStatusText;              // the last appearance message, localised
    std::string RcsAppearanceLoadStatus = "defaults"; // how reading RcsVisuals.json ended ("loadStatus")

    // ---- Scene lighting of the thruster vapour (game thread) ----
    // Gathers the world's directional and local lights with the colour each brings to the vapour, and the ambient
    // light, at most once per 0.05 s of StepSeconds (s).
    void RefreshRcsVaporLighting(float StepSeconds);
    // Writes the light parameters of one vapour volume on Material, at most once per 0.05 s of StepSeconds (s) in
    // that Slot (0..7 the jets, 8 + j cloud slot j; others do nothing). The volume runs LengthCm along the unit Axis
    // from Base (world cm) and is RadiusCm across. Nothing for a null Material.
    void ApplyRcsVaporLighting(UMaterialInstanceDynamic* Material, std::int32_t Slot, const FVector& Base,
                               const FVector& Axis, double RadiusCm, double LengthCm, float StepSeconds);
    // 1 when nothing blocks the segment From-To (world cm, 2 cm kept clear at each end; the vehicle's own body
    // blocks too), else 0. Counts one lighting query.
    float TraceRcsLightVisibility(const FVector& From, const FVector& To);
    static constexpr std::int32_t RcsLitVolumeCount = 56; // 8 jets, then 48 cloud slots
    // The lights of the last gathering, in world actor and component order; "lightSources" is their count.
    std::vector<TWeakObjectPtr<ULightComponent>> RcsLightSources;
    std::vector<FLinearColor> RcsLightIncidentColors; // linear, one per source: what that light brings to the vapour
    FLinearColor RcsAmbientColor{0.0f, 0.0f, 0.0f, 1.0f}; // linear, under open sky
    float RcsLightingRefreshTimer = 1.0f; // s since the last gathering; starts high, so the first frame gathers
    std::array<float, RcsLitVolumeCount> RcsLightingTimers{}; // s per volume since its parameters were written
    std::int64_t RcsLightingQueries = 0;   // visibility rays cast, sky rays included ("lightingQueries")
    std::int64_t RcsLightingRefreshes = 0; // volume parameter rewrites ("lightingRefreshes")

    // ---- Self-test families and the validation report (game thread unless a line says otherwise) ----
    FKorvathRunPathRecord RunPath;
    FKorvathBrakeTestRecord BrakeTest;
    FKorvathSuspensionTestRecord SuspensionTest;
    FKorvathPhysicsTestRecord PhysicsTest;
    std::vector<UPrimitiveComponent*> TestFixtures; // the families' fixture bodies, kept for the world's life
    FJsonObject CapturedRearLightsReport;           // the rear and front lamps when the capture was taken
    FJsonObject CapturedFrontLightsReport;

    // ---- Contact self-tests ----
    FKorvathContactTestState ContactTest;  // lock
    FKorvathContactRunMeasures ContactRun; // lock
    void SetUpContactTest();
    // Where the ground outside the course edge lies below its top: a slab level with the edge, reaching from 2 cm
    // before it back under Place (m) for the vehicle to settle on. True when one was spawned.
    bool SpawnCourseEntryStand(const FKorvathCourseEntryEdge& Edge, const FKorvathCourseVector& Place);
    // Moves the fixture up to the settled tyres and requests the timed captures; every frame.
    void TickContactTest();
    // Physics thread, lock held, first in the step: the launch (which sets ChassisState's velocity) and the step's
    // measurement.
    void SampleContactTest(FKorvathChassisState& ChassisState);
    // Physics thread, lock held: the contact family's controls now.
    FKorvathDriverInput GetContactTestControls() const;
    // Physics thread, lock held: the force and torque the step applies to the chassis.
    void RecordContactTestAppliedForce(const FKorvathForceTorque& Applied);
    // From the body-hit handler; takes the lock. NormalImpulse in kg cm/s.
    void RecordContactTestHit(UPrimitiveComponent* HitComponent, UPrimitiveComponent* OtherComponent,
                              const FVector& NormalImpulse, const FHitResult& Hit);
    // Adds "contactStability" and writes the traces beside the report; a failure is also said in Failures.
    void WriteContactTestReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures = nullptr);

    // ---- RCS, authority and roll-360 self-tests ----
    FKorvathRcsTestRecord RcsTest;          // fields as its record says
    FKorvathRcsAuthorityAudit RcsAuthority; // physics (audit), lock; game (loaded, saved)
    FKorvathRcsRoll360State RcsRoll360;     // physics, lock; game (its capture fields)
    // Before the settings files load: an RCS self-test without KorvathRcsConfigurationPath= reads and saves its
    // Rcs.json beside its reports, never the player's.
    void KeepRcsTestSettingsBesideReports();
    void SetUpRcsTest();
    void SetUpRcsRoll360();
    // The automatic roll's terrain start: the slope slab (and its bump) under the vehicle; gives the start's place (cm)
    // and leaves the slab's attitude in Rotation.
    FVector PlaceOnRcsTestSlab(FRotator& Rotation);
    // Physics step, lock held: the pilot's command at SimulatedTime (s), also published as the vehicle's.
    FKorvathRcsFlightCommand GetRcsTestFlightInput(const FKorvathChassisState& Chassis, double SimulatedTime);
    // Physics step, lock held, after the thrusters' step and the mass write; DeltaTime in s.
    // The hover law's collective for the pilot (lock held), climbing until ClimbEndSeconds (s).
    double GetRcsTestHoverTrigger(const FKorvathChassisState& Chassis, double SimulatedTime,
                                  double ClimbEndSeconds) const;
    // The automatic-roll timeline's command (lock held); raises the manoeuvre's start and cancel requests.
    FKorvathRcsFlightCommand GetAutoRollTimelineCommand(const FKorvathChassisState& Chassis, double SimulatedTime);
    void SampleRcsTest(const FKorvathChassisState& Chassis, double DeltaTime);
    void TickRcsTest(const FKorvathVehicleState& Snapshot);
    void WriteRcsTestReport(FJsonObject& Report, bool& bPassed);
    // Edits the settings the set-up is preparing; records whether the loaded Rcs.json held what a loading variant
    // expects.
    void ApplyRcsAuthorityVariant(FKorvathRcsSettings& Settings);
    void AuditRcsAuthorityStep(double DeltaTime);
    void SaveRcsAuthorityConfiguration(const FKorvathVehicleState& Snapshot);
    void WriteRcsPitchAuthorityReport(FJsonObject& Report, bool& bPassed) const;
    void CaptureRcsRoll360();
    void WriteRcsRoll360Report(FJsonObject& Report, bool& bPassed) const;

    // ---- Automatic-roll self-tests and the gas captures ----
    FKorvathAutoRollTestRecord AutoRollTest;
    // Set-up: the scenario's kit into Settings, which the RCS set-up then applies; the coast speed, the sample
    // store and the manoeuvre's launch switches. Nothing outside the automatic-roll names.
    void SetUpAutoRollTest(FKorvathRcsSettings& Settings);
    // Physics step, lock held, coasting names: the approach's controls in place of the driver's.
    FKorvathDriverInput GetAutoRollCoastTestControls(const FKorvathChassisState& ChassisState, double SimulatedTime);
    // Physics step after the thruster step, lock held: the step's sample and the forbidden nozzle force.
    void RecordAutoRollTestSample(const FKorvathChassisState& ChassisState, const FKorvathRcsFlightCommand& Command,
                                  const FKorvathDriverInput& Controls, std::int32_t LoadedWheels);
    // Game thread, every frame from TickAutoRoll: the obstacle, the body-hit marks and the phase screenshots.
    void TickAutoRollTest();
    // Adds "rcsAutoRoll" and writes the physics trace beside the report; clears bPassed on failure and says why in
    // Failures when given. Pause: the pause record a pause scenario is judged on; without it that scenario fails.
    void BuildAutoRollTestReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures = nullptr,
                                 const FKorvathAutoRollPauseChecks* Pause = nullptr);
    // World cm: the union of the body's visible parts, the gas left out.
    FBox GetAutoRollTestVehicleBounds() const;
    void PlaceAutoRollTestObstacle();
    void MeasureAutoRollTestObstacle();
    // Set-up, after the RCS set-up: with KorvathRcsVisualScenario= in an RCS test, the vehicle placed for the gas
    // capture and the scene's lights dimmed by KorvathRcsVisualLighting=.
    void PlaceRcsVisualScenario();
    // Every frame of such a test: the five phase screenshots of the gas, the appearance save and the settings
    // panel's look, opened and closed again by the capture.
    void TickRcsAppearanceCapture();
    std::string RcsVisualScenario;            // KorvathRcsVisualScenario=; empty: no capture
    std::uint32_t AppearanceCaptureMask = 0;  // bit i once capture phase i was taken
    bool bAppearanceMenuOpened = false;       // the capture opened the settings panel
    bool bAppearanceMenuClosed = false;       // and closed it again
    bool bAppearanceFlyingBeforeMenu = false; // the flight latch the capture found before opening it
    double AppearanceMenuOpenedSeconds = 0.0; // s of wall clock when it opened the panel
    double LastUiCaptureSeconds = -1e18;      // s of wall clock of the last panel-state file; long ago at first

    void SetUpPhysicsTest();
    void SetUpSuspensionTest();
    void SetUpBrakeTest();
    // The families' frame steps, all given the frame's one state snapshot; ElapsedSeconds (s) of simulated time
    // since the previous frame's.
    void TickPhysicsTest(const FKorvathVehicleState& Snapshot, double ElapsedSeconds);
    void TickSuspensionTest(const FKorvathVehicleState& Snapshot);
    void TickBrakeTest(const FKorvathVehicleState& Snapshot, float DeltaSeconds);
    // The brake family's scripted controls at SimulatedTime (s); reads only TestProfile, so either thread.
    FKorvathDriverInput GetBrakeTestControls(double SimulatedTime) const;
    // Report sections: each adds its keys to Report and may clear bPassed, never set it.
    void WriteWheelCollisionReport(FJsonObject& Report, bool& bPassed) const;
    void WriteMassDistributionReport(FJsonObject& Report, bool& bPassed) const;
    void WriteBrakeTestReport(FJsonObject& Report, bool& bPassed) const;
    // The "frontLights" object: the front lamps' and instruments' state and 40 projected sample points.
    FJsonObject BuildHeadlightDiagnostics() const;
    // The report's keys in file order; Failures gets a sentence for each check that cleared bPassed.
    void WriteValidationReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>& Failures,
                               const FKorvathVehicleState& Snapshot, const FKorvathVehicleConfiguration& Configuration,
                               const FJsonObject& ModelAudit, const std::shared_ptr<const FJsonObject>& Precache,
                               double Support, double Weight, std::optional<double> RouteDistanceM,
                               std::optional<double> StartRouteDistanceM);
    // Vehicle.json round trip of Configuration at the KorvathConfigurationPath= file: written, the defaults put in,
    // read back; true when the read equals Configuration. The file then holds Configuration again.
    bool RoundTripVehicleConfiguration(const FKorvathVehicleConfiguration& Configuration);
    // Under the lock, Configuration becomes the model's as it stands: no sanitising, no reset.
    void WriteModelConfiguration(const FKorvathVehicleConfiguration& Configuration);
    // Physics teleport to Location and Rotation at rest, with the camera reset as a recovery does.
    void PlaceForSelfTest(const FVector& Location, const FRotator& Rotation);

private:
    // BeginPlay steps.
    void RestoreCarriedSettings(const FKorvathCarriedVehicleSettings& Carried);
    AKorvathEnvironment* FindOrSpawnEnvironment();
    void BuildVehicleCourseSurface(const std::string& TrackId, AKorvathEnvironment* Environment);
    void PlaceAt(const FTransform& Transform);
    void ApplyStartupCameraSwitches();
    void ApplyTestProfileSetup();
    void PlaceAtSpawnSwitches();

    // Physics step helpers (lock held).
    // The self-test pilot's controls at SimulatedTime (s), from neutral.
    FKorvathDriverInput ScriptedControls(const FKorvathChassisState& Chassis, double SimulatedTime) const;
    FKorvathForceTorque GatherWheelContactsAndStep(const FKorvathChassisState& Chassis, double DeltaTime,
                                                   const FKorvathDriverInput& Controls);
    void WriteMassPropertiesToParticle(FPhysicsBody& Particle);
    void ReadSceneQuerySwitches();

    // Tick helpers.
    void UpdateDriverInput(float DeltaSeconds);
    void TickCameraTests(float Time, FKorvathVehicleState& Snapshot);
    void TickCapture(float Time);
    void CheckStalledTest();
    void TickProfilingLifecycle();

    // Recovery steps 4 to 6 (camera, locked reset, mass).
    void FinishRecovery();
    void SetStatusMessage(std::string_view SourceText, float Seconds);
    void ResetFlightForRecovery();

    // Body collision and mass.
    void BuildBodyCollision();
    void RebuildWheelCollision();
    void ApplyMassPropertiesToChassis();
    void SetUpObstacleTest();

    // Settings files, visuals, thrusters, devices, telemetry and self-tests of the neighbouring parts.
    void LoadVehicleConfiguration();
    void LoadDrivingProfile();
    void LoadRcsConfiguration();
    void LoadRcsAppearance();
    void BuildVisualAssembly();
    // The part factory; bCylinderRequest tells a cylinder asked for from a box when the cylinder shape is missing.
    UPrimitiveComponent* MakeAssemblyPart(std::string_view Name, const FVector& Location, const FVector& Size,
                                          const FRotator& Rotation, const char* MaterialPath, USceneComponent* Parent,
                                          UStaticMesh* Shape, bool bCylinderRequest);
    void BuildWheelGroup(std::int32_t WheelIndex);
    void BuildTire(std::int32_t WheelIndex);
    void BuildAxles();
    void BuildBodyModel();
    void BuildAuxiliaryLights();
    // Whether each auxiliary group should be lit: the headlights on and the group's switch absent.
    bool IsGrilleLightGroupOn() const;
    bool IsRockLightGroupOn() const;
    // Self-tests, every frame: checks the auxiliary lights and counts the sample and the state seen.
    void CountAuxiliaryLightSample();
    // The suspension posed from the copies the visual update took; counts the joint checks.
    void UpdateSuspensionVisuals(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State);
    // Self-tests only: whether the lamps show what the switches and the brake level ask for.
    void CheckLampConsistency();
    // A glass part takes the shared instance (made from Material on first use) and joins GlassPanes.
    void JoinGlass(UPrimitiveComponent* Part, UMaterialInterface* Material);
    void CreateRcsVisuals();
    void RefreshRcsVisualLayout();
    // The cloud step of the update: ages, moves, grounds, grows, fades, places and shades every live cloud.
    void TickRcsClouds(float Dt, float LightingStep, const FKorvathRcsGasQuality& Quality);
    // One ray of the gas (visibility, complex, tagged "RcsVisualContact", the vehicle ignored), counted in queries.
    bool TraceRcsGas(const FVector& Start, const FVector& End, FHitResult& Hit);
    void UpdateRearLampGlow();
    void UpdateInstruments();
    // Stick inputs -1..1 turn the chase arm at up to 90 (yaw) and 55 (pitch) degrees per second.
    void OrbitCamera(float YawInput, float PitchInput, float DeltaSeconds);
    void WriteTelemetryRow(const FKorvathVehicleState& Snapshot);
    void CloseTelemetry();
    // Physics step, lock held: the motion measurement and, in motion-diagnostics self-tests, its sample.
    void RecordMotionStep(double DeltaTime, const FKorvathChassisState& ChassisState);
    void SetUpSelfTests();
    void TickSelfTests(float DeltaSeconds);
    // Tick, after the run extremes: the body's plan movement over the late powered window of a driving profile.
    void SampleLatePoweredMotion(double SimulatedTime, const FVector& RootLocation);
    void BuildValidationReport();
    // The language diagnostics with the environment's sign texts ("signs") and the HUD's drawn texts ("hud").
    FJsonObject BuildLocalizationReport() const;
    // KorvathReport= when given a path, else Validation/<profile>.json in the saved-data folder.
    std::string GetValidationReportPath() const;

    double RealTimeAtTestEnd = -1.0; // s of world real time when the test's duration passed; -1 before
    // Where the body stood (cm, x and y) when the late powered window of a driving profile began, and the largest
    // plan distance (m) it has moved from there since; both empty before that window.
    std::optional<std::pair<double, double>> LatePoweredStart;
    std::optional<double> LatePoweredDisplacementM;
    bool bQualityPresetApplied = false;
    std::optional<std::pair<double, double>> StickyOrbitStart; // pitch, yaw in degrees
    bool bCameraRecoveryDone = false;
    std::int32_t ProfilingLifecycleStep = 0; // lifecycle steps already fired, [0, 6]
};
