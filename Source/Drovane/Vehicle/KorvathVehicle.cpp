/*
 * Drives the vehicle on two sides that meet at VehicleLock. The physics callback holds the lock
 * while it reads the chassis body, steps the vehicle model and the thrusters, puts their summed
 * force and torque on the body and publishes a state snapshot. The game-thread tick reads copies
 * of that snapshot for visuals, sound, telemetry, self-tests and captures. BeginPlay sets things
 * up in a fixed order and hands the body to the callback as its last act; until then, and again
 * after EndPlay has cleared the handle, the callback returns at once.
 */
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Vehicle/SelfTest/KorvathRcsTestPilot.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Input/KorvathDirectInputManager.h"
#include "Drovane/Session/KorvathSession.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Shared/KorvathPerformanceProfiler.h"
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"
#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathEngineSound.h"
#include "Drovane/Vehicle/KorvathInertiaFloor.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/SelfTest/KorvathScriptedPilot.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/PlatformTime.h"
#include "Engine/Core/ThreadIdentity.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/World.h"
#include "Engine/Input/InputSystem.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Render/ScreenshotRequest.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/CameraComponent.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/StaticMesh.h"
#include "Engine/Slate/GameViewportLayer.h"
#include "Engine/Slate/SlateApplication.h"

#include <algorithm>
#include <cmath>

namespace
{
FKorvathDriverInput NeutralControls()
{
    return FKorvathDriverInput();
}

// A value that is not finite gives 0, so NaN does not pass through the clamp, and positive
// infinity gives 0 as well, not 1.
double Clamp01(double Value)
{
    return std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
}

double VectorLength(const FKorvathCourseVector& V)
{
    return std::sqrt(V.X * V.X + V.Y * V.Y + V.Z * V.Z);
}

// The turn from one heading to another, within [-180, 180]. fmod leaves a value between -360 and
// 360, so one correction is enough: from 350 to 10 gives -340, then 20; from 10 to 350 gives 340,
// then -20.
double ShortestAngleDegrees(double From, double To)
{
    double Delta = std::fmod(To - From, 360.0);
    if (Delta > 180.0)
    {
        Delta -= 360.0;
    }
    else if (Delta < -180.0)
    {
        Delta += 360.0;
    }
    return Delta;
}

// The chassis record from the particle: metres, rows = the body's forward, right and up axes.
FKorvathChassisState ReadChassis(const FPhysicsBody& Particle)
{
    FKorvathChassisState Chassis;
    const FVector& X = Particle.GetX();
    Chassis.Position = {X.X * 0.01, X.Y * 0.01, X.Z * 0.01};
    const FQuat& Q = Particle.GetR();
    const double x = Q.X, y = Q.Y, z = Q.Z, w = Q.W;
    // The rows are the body axes written out from the quaternion, which must have unit length. A
    // quarter turn about z (z = w = 0.7071) gives a forward row of (0, 1, 0).
    Chassis.Rotation.Rows[0] = {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y)};
    Chassis.Rotation.Rows[1] = {2.0 * (x * y - w * z), 1.0 - 2.0 * (z * z + x * x), 2.0 * (y * z + w * x)};
    Chassis.Rotation.Rows[2] = {2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y)};
    // A particle that is not rigid leaves both velocities at the record's initial values. The
    // linear one goes from cm/s to m/s; the angular one has no length in it and is copied as it
    // is.
    if (Particle.GetParticleType() == EParticleType::Rigid)
    {
        const FVector& V = Particle.GetV();
        const FVector& W = Particle.GetW();
        Chassis.LinearVelocity = {V.X * 0.01, V.Y * 0.01, V.Z * 0.01};
        Chassis.AngularVelocity = {W.X, W.Y, W.Z};
    }
    return Chassis;
}

bool IsRigid(const FPhysicsBody& Particle)
{
    return Particle.GetParticleType() == EParticleType::Rigid;
}

// Gives 0 for a particle that is not rigid, so the mass error kept by
// WriteMassPropertiesToParticle then shows the whole computed mass.
double GetRigidParticleMass(const FPhysicsBody& Particle)
{
    return IsRigid(Particle) ? Particle.GetM() : 0.0;
}
} // namespace

// Creates the component tree and its default poses. The chassis box is the root and the simulated
// body; the chase camera hangs from it through the pivot and the arm, while the driver camera is
// fixed to it directly. BeginPlay replaces the arm's length and angle set here.
AKorvathVehicle::AKorvathVehicle()
{
    DriverInput = NeutralControls();
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bTickEvenWhenPaused = true;
    bAsyncPhysicsTickEnabled = true;

    Chassis = CreateDefaultSubobject<UBoxComponent>("PhysicalChassis");
    SetRootComponent(Chassis);
    // Half extents in cm, so the body is 4.24 m long, 1.56 m wide and 0.60 m high.
    Chassis->SetBoxExtent(FVector(212.0, 78.0, 30.0));
    Chassis->SetSimulatePhysics(true);
    Chassis->SetCollisionProfileName("PhysicsActor");
    // Damping is zero so that the engine's built-in drag does not add to the forces the vehicle
    // model computes.
    Chassis->SetLinearDamping(0.0);
    Chassis->SetAngularDamping(0.0);
    Chassis->BodyInstance.bUseCCD = true;
    Chassis->BodyInstance.bStartAwake = true;
    // Hit events are raised for a simulated body when this is on; without it the handler bound
    // below would not be called.
    Chassis->SetNotifyRigidBodyCollision(true);
    Chassis->OnComponentHit.Add(
        [this](UPrimitiveComponent* HitComponent, AActor* OtherActor, UPrimitiveComponent* OtherComponent,
               FVector NormalImpulse, const FHitResult& Hit)
        { BodyHit(HitComponent, OtherActor, OtherComponent, NormalImpulse, Hit); });

    CameraPivot = CreateDefaultSubobject<UKorvathCameraPivot>("StabilizedCameraPivot");
    CameraPivot->SetupAttachment(Chassis);

    SpringArm = CreateDefaultSubobject<UKorvathSpringArm>("CameraBoom");
    SpringArm->SetupAttachment(CameraPivot);
    // The arm ticks after the pivot; the other way round it would follow the pivot's pose of the
    // frame before.
    SpringArm->AddTickPrerequisiteComponent(CameraPivot);
    SpringArm->SetRelativeLocation(FVector(-40.0, 0.0, 70.0));
    SpringArm->TargetArmLength = 760.0f;
    SpringArm->SetRelativeRotation(FRotator(-16.0, -22.0, 0.0));

    ChaseCamera = CreateDefaultSubobject<UCameraComponent>("ExteriorCamera");
    ChaseCamera->SetupAttachment(SpringArm, USpringArmComponent::SocketName);
    ChaseCamera->SetFieldOfView(65.0f);

    DriverCamera = CreateDefaultSubobject<UCameraComponent>("DriverCamera");
    DriverCamera->SetupAttachment(Chassis);
    DriverCamera->SetRelativeLocation(FVector(-10.0, -36.0, 94.0));
    DriverCamera->SetRelativeRotation(FRotator(-10.0, 0.0, 0.0));
    DriverCamera->SetFieldOfView(83.0f);
    // The chase camera is the view at start.
    DriverCamera->bAutoActivate = false;

    EngineSound = CreateDefaultSubobject<UKorvathEngineSound>("EngineSound");
    EngineSound->SetupAttachment(Chassis);

    // The statics are looked up when the first vehicle is constructed, and later ones reuse the
    // same meshes.
    static UStaticMesh* const Cube = UStaticMesh::Find("/Engine/BasicShapes/Cube.Cube");
    static UStaticMesh* const Cylinder = UStaticMesh::Find("/Engine/BasicShapes/Cylinder.Cylinder");
    CubeMesh = Cube;
    CylinderMesh = Cylinder;
}

// Repeats two of EndPlay's releases for a vehicle destroyed without having played. After a normal
// EndPlay the device manager is already null.
AKorvathVehicle::~AKorvathVehicle()
{
    InputDeviceManager.reset();
    CloseTelemetry();
}

FVector AKorvathVehicle::GetVelocity() const
{
    return Chassis != nullptr ? Chassis->GetPhysicsLinearVelocity() : FVector::ZeroVector;
}

void* AKorvathVehicle::GetGameWindowHandle()
{
    return FInputSystem::Get().GetGameWindowHandle();
}

// ---------------------------------------------------------------------------------------------------------------
// BeginPlay and EndPlay

void AKorvathVehicle::BeginPlay()
{
    Super::BeginPlay();
    Switches = ReadKorvathVehicleSwitches();
    KeepRcsTestSettingsBesideReports();

    UKorvathSession* Session = UKorvathSession::Get(this);
    // A copy of what the session carried over, taken before anything is loaded. It is applied in
    // two places below: the settings after the three loads, and the thrusters' look after
    // LoadRcsAppearance.
    std::optional<FKorvathCarriedVehicleSettings> Carried;
    if (Session != nullptr && Session->bHasCarriedSettings)
    {
        Carried = Session->CarriedSettings;
    }

    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    Profiler.InitFromCommandLine();

    LoadVehicleConfiguration();
    LoadDrivingProfile();
    LoadRcsConfiguration();

    // Runs after the loads so that carried values win over the files. Swapping the order would
    // undo the player's changes at each travel that carries settings.
    if (Carried)
    {
        RestoreCarriedSettings(*Carried);
    }

    {
        FScopeLock Lock(VehicleLock);
        Model.Reset();
        Model.State.Gear = 0;
    }

    // The old manager is destroyed before the new one is made; a plain assignment would construct
    // the new one while the old still existed. The object is created even when DirectInput is
    // switched off, and merely stays uninitialised.
    InputDeviceManager.reset();
    InputDeviceManager = std::make_unique<FKorvathDirectInputManager>();
    if (!Profiler.GetOptions().bNoDirectInput)
    {
        InputDeviceManager->Initialize(GetGameWindowHandle());
    }

    bProfileWheel = Profiler.IsEnabled() && Switches.Profiling.bProfileWheel;

    AKorvathEnvironment* Environment = FindOrSpawnEnvironment();
    SceneController = Environment;
    if (Environment != nullptr)
    {
        // The environment may outlive the vehicle, so the callback holds a weak pointer and
        // returns an empty optional once the vehicle has gone.
        Environment->VehicleStateSource = [Vehicle = TWeakObjectPtr<AKorvathVehicle>(this)]()
        {
            const AKorvathVehicle* Live = Vehicle.Get();
            return Live != nullptr ? std::optional<FKorvathVehicleState>(Live->GetStateSnapshot()) : std::nullopt;
        };
    }
    const std::string TrackId = Environment != nullptr ? Environment->GetTrackId() : std::string("exhibition");
    BuildVehicleCourseSurface(TrackId, Environment);

    if (Session != nullptr)
    {
        Session->LastTrackId = TrackId;
        Session->TravelTrackId.clear();
    }

    // These replace the constructor's arm angle and length and become the base pose stored further
    // down.
    SpringArm->SetRelativeRotation(FRotator(-18.0, 0.0, 0.0));
    SpringArm->TargetArmLength = 900.0f;

    if (Environment != nullptr)
    {
        PlaceAt(Environment->RecoveryTransform(0));
    }

    BuildBodyCollision();
    ApplyMassPropertiesToChassis();

    bRearSpotsOff = Switches.Look.bRearSpotsOff;
    bInstrumentsOff = Switches.Look.bInstrumentsOff;
    if (const std::optional<float> Glass = Switches.Look.GlassTransmission)
    {
        SetGlassLightTransmission(*Glass);
    }

    LoadRcsAppearance();
    if (Carried)
    {
        RcsAppearance = Carried->RcsAppearance;
    }

    // The assembly poses its parts from the published state at once, so it must find the reset state there and not
    // the empty one of construction (every wheel at the origin).
    {
        FScopeLock Lock(VehicleLock);
        StateSnapshot = Model.State;
    }
    BuildVisualAssembly();
    CreateRcsVisuals();
    SetHeadlights(HeadlightsOn);

    if (GetRcsSettings().Installed)
    {
        ApplyMassPropertiesToChassis();
    }

    EngineSound->Start();

    for (ULightComponent* Light : VehicleLights)
    {
        if (Light != nullptr)
        {
            Light->SetVolumetricScatteringIntensity(0.5f);
            Light->SetCastVolumetricShadow(true);
        }
    }

    if (const std::optional<std::int32_t> Quality = Switches.Look.Quality)
    {
        // Two presets can be reached from the switch: a value below 4 selects 3, so 1 gives 3, and
        // 4 or more selects 4.
        ApplyQualityPreset(*Quality < 4 ? 3 : 4);
    }
    FKorvathGraphicsSettings::Initialize();

    // The base pose is taken after the normal arm pose is set and before
    // ApplyStartupCameraSwitches, so a test's camera placement does not become the base.
    CameraBasePose.SpringArmRelative = SpringArm->GetRelativeTransform();
    CameraBasePose.DriverCameraRelative = DriverCamera->GetRelativeTransform();
    CameraBasePose.ArmLength = SpringArm->TargetArmLength;

    bMotionDiagnostics = Switches.Run.bMotionDiagnostics;
    TestProfile = Switches.Run.Test.value_or(std::string());
    TestCriteria = TestProfile.empty() ? nullptr : FindKorvathProfileCriteria(TestProfile);
    const float RequestedSeconds = Switches.Run.TestSeconds.value_or(18.0f);
    // The duration is kept within 18 to 120 s: 5 becomes 18 and 300 becomes 120. A missing or
    // non-finite value gives 18.
    TestSeconds = std::isfinite(RequestedSeconds) ? std::clamp(RequestedSeconds, 18.0f, 120.0f) : 18.0f;

    if (const std::optional<std::int32_t> Checkpoint = Switches.Run.Checkpoint; Checkpoint && *Checkpoint >= 0)
    {
        RecoverAtPoint(*Checkpoint);
    }

    // Comes after the checkpoint, so spawn coordinates win when both are given. It needs
    // TestProfile, which was set above, and does nothing without one.
    PlaceAtSpawnSwitches();

    if (Environment != nullptr)
    {
        // A fixed hour stops the day and night cycle, and a cycle length starts it again. With
        // both switches given the cycle ends up running, because the length is handled second.
        if (const std::optional<double> Hour = Switches.Look.Hour; Hour && *Hour >= 0.0)
        {
            Environment->SetDayNightCycle(false);
            Environment->SetHour(*Hour);
        }
        if (const std::optional<double> Minutes = Switches.Look.CycleMinutes; Minutes && *Minutes > 0.0)
        {
            Environment->SetDayMinutes(*Minutes);
            Environment->SetDayNightCycle(true);
        }
    }

    if (Switches.Look.bLightsOff)
    {
        SetHeadlights(false);
    }

    ApplyStartupCameraSwitches();
    if (!TestProfile.empty())
    {
        ApplyTestProfileSetup();
    }

    SetUpObstacleTest();
    SetUpSelfTests();

    // The raw camera leaves out the stabilised pivot: the arm is attached straight to the chassis
    // with its relative pose kept, and the arm's own lag smooths the motion instead.
    if (Switches.Camera.bRawCamera)
    {
        SpringArm->AttachToComponent(Chassis, FAttachmentTransformRules::KeepRelativeTransform);
        SpringArm->bRawCamera = true;
        SpringArm->bEnableCameraLag = true;
        SpringArm->CameraLagSpeed = 6.0f;
        SpringArm->ProbeSize = 12.0f;
    }

    // Pivot and arm are reset after the last placement above, so the first frame does not blend
    // from a place the vehicle has already left.
    CameraPivot->ResetToVehicle();
    SpringArm->ResetArmBlend();

    {
        FScopeLock Lock(VehicleLock);
        // Published a second time because the test setup above may have reset the model since the
        // first copy.
        StateSnapshot = Model.State;
    }

    ReadSceneQuerySwitches();
    if (AKorvathEnvironment* Scene = SceneController.Get())
    {
        std::vector<std::uint64_t> RoadBodies;
        Scene->GatherGroundBodies(RoadBodies, FloorBodyId);
        RoadProxyIds = std::unordered_set<std::uint64_t>(RoadBodies.begin(), RoadBodies.end());
        Scene->RunMaterialPrecache();
        Profiler.SetTrackMaterialPreparation(Scene->BuildMaterialPrecacheReport());
    }

    // Must stay last. The physics callback returns while this handle is null, so no step runs on a
    // half-built vehicle; the release store pairs with the callback's acquire load and makes the
    // setup above visible to it.
    ChassisPhysicsHandle.store(Chassis->GetPhysicsBody(), std::memory_order_release);
}

// Puts the settings and thruster stores of the previous vehicle into this one. The thruster system
// is reset under the new settings first, and the carried amounts are then written over the reset
// state, so calling Reset later would lose them.
void AKorvathVehicle::RestoreCarriedSettings(const FKorvathCarriedVehicleSettings& Carried)
{
    DrivingProfile = Carried.DrivingProfile;
    AnalogClutch = Carried.AnalogClutch;
    GlassLightTransmission = Carried.GlassLightTransmission;
    HeadlightsOn = Carried.HeadlightsOn;

    FScopeLock Lock(VehicleLock);
    Model.Configuration = Carried.Configuration;
    RcsSystem.Settings = Carried.RcsSettings;
    RcsSystem.Reset();
    const FKorvathRcsSettings& Settings = RcsSystem.Settings;
    FKorvathRcsState& Working = RcsSystem.State;
    // A non-finite amount counts as a full store, and the clamp holds the rest to the carried
    // capacity: -1 kg becomes 0. The pressure is worked out again from the clamped air and not
    // copied, so that the two agree.
    const double Air = std::isfinite(Carried.RcsState.AirKg) ? Carried.RcsState.AirKg : Settings.AirCapacityKg;
    const double Energy =
        std::isfinite(Carried.RcsState.EnergyKwh) ? Carried.RcsState.EnergyKwh : Settings.EnergyCapacityKwh;
    Working.AirKg = std::clamp(Air, 0.0, Settings.AirCapacityKg);
    Working.EnergyKwh = std::clamp(Energy, 0.0, Settings.EnergyCapacityKwh);
    Working.PressureBar = Settings.GetPressureBar(Working.AirKg);
    Working.ConsumedKg = Carried.RcsState.ConsumedKg;
    Working.RechargedKg = Carried.RcsState.RechargedKg;
    Working.EnergyUsedKwh = Carried.RcsState.EnergyUsedKwh;
    Working.ImpulseNs = Carried.RcsState.ImpulseNs;
    // The air is part of the vehicle's mass, so the configuration has to follow the restored
    // amount before mass properties are computed from it.
    RcsSystem.WriteMassToConfiguration(Model.Configuration);
    PublishedRcsState = Working;
}

// Uses the environment already in the world, so that a level which has one does not get a second.
// Returns null without a world or when spawning fails, and callers check for that.
AKorvathEnvironment* AKorvathVehicle::FindOrSpawnEnvironment()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    if (AKorvathEnvironment* Existing = World->FindFirstActor<AKorvathEnvironment>())
    {
        return Existing;
    }
    AKorvathEnvironment* Spawned =
        World->SpawnActorDeferred<AKorvathEnvironment>(AKorvathEnvironment::StaticClass(), FTransform::Identity);
    if (Spawned != nullptr)
    {
        Spawned->FinishSpawning(FTransform::Identity);
    }
    return Spawned;
}

void AKorvathVehicle::BuildVehicleCourseSurface(const std::string& TrackId, AKorvathEnvironment* Environment)
{
    const FKorvathCourseLayout& Layout = ResolveCourseLayout(TrackId);
    std::shared_ptr<const FKorvathCourseSurface> Surface;
    // Layouts are compared by address: the environment's track model is shared if it was built for
    // this very layout object. Otherwise the vehicle builds a surface of its own, so the physics
    // has ground even without an environment.
    if (Environment != nullptr && &Environment->GetCourseLayout() == &Layout)
    {
        Surface = Environment->ShareTrackModel();
    }
    if (Surface == nullptr || Surface->Layout != &Layout)
    {
        auto Built = std::make_shared<FKorvathCourseSurface>();
        BuildCourseSurface(*Built, Layout);
        Surface = std::move(Built);
    }
    FScopeLock Lock(VehicleLock);
    // The model keeps a raw pointer and CourseSurface owns the object, so the two change together
    // under the lock. get() has to come before the move, which empties the local pointer; a
    // surface held before is released after the model has stopped pointing at it.
    Model.World = Surface.get();
    CourseSurface = std::move(Surface);
}

// Both velocities are cleared after the move, so the body does not carry its old motion into the
// new place.
void AKorvathVehicle::PlaceAt(const FTransform& Transform)
{
    TeleportTo(Transform.GetLocation(), Transform.Rotator());
    Chassis->SetPhysicsLinearVelocity(FVector::ZeroVector);
    Chassis->SetPhysicsAngularVelocityInRadians(FVector::ZeroVector);
}

void AKorvathVehicle::PlaceAtSpawnSwitches()
{
    const std::optional<double> SpawnX = Switches.Run.SpawnX;
    const std::optional<double> SpawnY = Switches.Run.SpawnY;
    AKorvathEnvironment* Environment = SceneController.Get();
    if (TestProfile.empty() || !SpawnX || !SpawnY || Environment == nullptr)
    {
        return;
    }
    const FKorvathCourseSurface& Surface = Environment->EnsureTrackModel();
    const FKorvathSurfaceSample Sample = SampleCourseSurface(Surface, *SpawnX, *SpawnY, 10000.0);
    const FKorvathCourseLayout& Layout = Surface.Layout != nullptr ? *Surface.Layout : GetExhibitionLayout();
    // The spawn switches and the layout bounds are in metres, and the edges themselves count as on
    // the course.
    const bool bOnCourse =
        *SpawnX >= Layout.MinX && *SpawnX <= Layout.MaxX && *SpawnY >= Layout.MinY && *SpawnY <= Layout.MaxY;
    // A start off the course finds no ground and would drop the vehicle far below the track.
    if (!bOnCourse || !std::isfinite(Sample.Height) || Sample.Height <= KorvathNoGroundHeight + 1.0)
    {
        PlaceAt(Environment->RecoveryTransform(0));
        SetStatusMessage("Inicio fuera de la pista; vehículo en el punto de recuperación 0.", 5.0f);
        return;
    }
    // Metres become centimetres, and the root is put 96 cm above the ground found: a height of 2 m
    // gives z = 296. The heading is left as it was.
    TeleportTo(FVector(100.0 * *SpawnX, 100.0 * *SpawnY, 100.0 * Sample.Height + 96.0), GetActorRotation());
    Chassis->SetPhysicsLinearVelocity(FVector::ZeroVector);
    Chassis->SetPhysicsAngularVelocityInRadians(FVector::ZeroVector);
}

// Applies the switches in order, so a later one overrides an earlier one: the detail view replaces
// the rear view, and the inspection pose replaces the driver camera's. The course overview works
// in a normal drive too; the others need a test profile.
void AKorvathVehicle::ApplyStartupCameraSwitches()
{
    if (Switches.Camera.bOverview)
    {
        const FKorvathCourseLayout& Layout =
            SceneController.IsValid() ? SceneController->GetCourseLayout() : GetExhibitionLayout();
        // The middle of the bounds is half their sum, and metres to centimetres is times 100,
        // hence the 50: bounds of -100 and 300 give 10000 cm, which is 100 m.
        SpringArm->SetWorldLocation(FVector((Layout.MinX + Layout.MaxX) * 50.0,
                                            (Layout.MinY + Layout.MaxY) * 50.0 - 400.0, GetActorLocation().Z + 600.0));
        SpringArm->TargetArmLength = 19500.0f;
        SpringArm->SetWorldRotation(FRotator(-52.0, 65.0, 0.0));
        // With the collision test on, anything between the pivot and the distant camera would pull
        // the long arm in.
        SpringArm->bDoCollisionTest = false;
    }
    if (TestProfile.empty())
    {
        return;
    }
    if (Switches.Camera.bRearView)
    {
        SpringArm->SetRelativeLocation(FVector(-40.0, 0.0, 30.0));
        SpringArm->TargetArmLength = 1200.0f;
        SpringArm->SetRelativeRotation(FRotator(-30.0, -28.0, 0.0));
    }
    if (const std::optional<double> DetailYaw = Switches.Camera.DetailYaw)
    {
        SpringArm->SetRelativeLocation(FVector(-25.0, 0.0, 5.0));
        SpringArm->SetRelativeRotation(FRotator(Switches.Camera.DetailPitch.value_or(-12.0), *DetailYaw, 0.0));
        SpringArm->TargetArmLength = Switches.Camera.DetailDistance.value_or(620.0f);
    }
    if (Switches.Capture.bCapture)
    {
        if (const std::optional<double> VisualYaw = Switches.Camera.VisualYaw)
        {
            SetActorRotation(FRotator(0.0, *VisualYaw, 0.0), ETeleportType::TeleportPhysics);
        }
        const auto UseDriverView = [this]
        {
            bDriverView = true;
            DriverCamera->SetActive(true);
            ChaseCamera->SetActive(false);
        };
        if (Switches.Capture.bCaptureInterior)
        {
            UseDriverView();
        }
        // The yaw switch turns the inspection view on. The other inspection values fall back to
        // the driver camera's normal position and pitch when they are not given.
        if (const std::optional<double> InspectYaw = Switches.Camera.InspectYaw)
        {
            DriverCamera->SetRelativeLocation(FVector(Switches.Camera.InspectX.value_or(-10.0),
                                                      Switches.Camera.InspectY.value_or(-36.0),
                                                      Switches.Camera.InspectZ.value_or(94.0)));
            DriverCamera->SetRelativeRotation(FRotator(Switches.Camera.InspectPitch.value_or(-10.0), *InspectYaw, 0.0));
            DriverCamera->SetFieldOfView(95.0f);
            UseDriverView();
        }
    }
}

// Prepares configuration, model state and records for a named test. Profile names are matched
// whole or by prefix, without regard to case. The configuration is changed before the reset so
// that the model starts again under it, and the gear is set after the reset so that it stays at 0.
void AKorvathVehicle::ApplyTestProfileSetup()
{
    const std::string& Profile = TestProfile;
    {
        FScopeLock Lock(VehicleLock);
        Model.Configuration.Automatic = true;
        Model.Configuration.FourWheelDrive = !KorvathText::EqualsIgnoreCase(Profile, "Static");
        if (KorvathText::StartsWithIgnoreCase(Profile, "Exhibition"))
        {
            Model.Configuration.FourWheelDrive = true;
            Model.Configuration.LowRange = true;
        }
        if (Switches.Run.bDiffLocks)
        {
            Model.Configuration.FrontLock = true;
            Model.Configuration.RearLock = true;
        }
        Model.Reset();
        if (KorvathText::EqualsIgnoreCase(Profile, "Static") ||
            KorvathText::EqualsIgnoreCase(Profile, "CourseStatic") ||
            KorvathText::StartsWithIgnoreCase(Profile, "Steering") ||
            KorvathText::StartsWithIgnoreCase(Profile, "Tail"))
        {
            Model.State.Gear = 0;
        }
    }
    const FVector Root = GetActorLocation();
    TestStartLocation[0] = Root.X;
    TestStartLocation[1] = Root.Y;
    // This is a toggle, so it starts the recording provided none is running at this point.
    ToggleTelemetryRecording();
    if (const std::optional<std::string> Path = Switches.Files.ConfigurationPath;
        Path && !Path->empty() && Switches.Run.bSaveGlassConfiguration)
    {
        SaveAllConfiguration();
    }
}

// Feedback is stopped while the device manager still exists. The body handle is cleared before the
// base class ends play, so a physics callback that begins afterwards finds null and returns.
void AKorvathVehicle::EndPlay(EEndPlayReason Reason)
{
    CloseTelemetry();
    StopDeviceFeedback();
    InputDeviceManager.reset();
    ChassisPhysicsHandle.store(nullptr, std::memory_order_release);
    Super::EndPlay(Reason);
}

// ---------------------------------------------------------------------------------------------------------------
// Physics step

void AKorvathVehicle::AsyncPhysicsTickActor(float DeltaTime, float)
{
    // One physics step, in this order: read the body, choose the controls, step the vehicle model,
    // update the automatic roll, step the thrusters, apply the sum and publish. The acquire load
    // pairs with the store at the end of BeginPlay; null means there is nothing to step.
    FPhysicsBody* Particle = ChassisPhysicsHandle.load(std::memory_order_acquire);
    if (Particle == nullptr)
    {
        return;
    }
    FKorvathChassisState ChassisState = ReadChassis(*Particle);

    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bProfiling = Profiler.IsEnabled();
    const double WaitStart = bProfiling ? FPlatformTime::Seconds() : 0.0;
    // Held to the end of the step, so a snapshot getter on another thread waits until the step is
    // complete and cannot copy a half-updated state.
    FScopeLock Lock(VehicleLock);
    const double LockWaitMs = WaitStart > 0.0 ? (FPlatformTime::Seconds() - WaitStart) * 1000.0 : 0.0;

    const double Dt = static_cast<double>(DeltaTime);
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones. Simulated time then stands still, which is the case CheckStalledTest covers.
    if (bSimulationPaused || !(Dt > 0.0))
    {
        return;
    }

    const double SimulatedTime = Model.State.SimulatedTime;
    SampleContactTest(ChassisState);
    // Gives a profiled test its entry speed once, from 8 s of simulated time on. The chassis
    // record is changed along with the body, because this step goes on with the record and would
    // otherwise use the old speed.
    if (bProfiling && !TestProfile.empty() && Profiler.GetEntrySpeed() > 0.0f && !bEntrySpeedApplied &&
        SimulatedTime >= 8.0)
    {
        const double Entry = Profiler.GetEntrySpeed();
        const FKorvathCourseVector& Forward = ChassisState.Rotation.Rows[0];
        const FVector Velocity(Forward.X * Entry * 100.0, Forward.Y * Entry * 100.0, Forward.Z * Entry * 100.0);
        Particle->SetV(Velocity);
        // A sleeping body has to be woken, or the new velocity would not move it.
        if (Particle->GetObjectState() == EObjectStateType::Sleeping && Velocity.Size() > 1e-4)
        {
            Particle->SetObjectState(EObjectStateType::Dynamic);
        }
        ChassisState.LinearVelocity = {Forward.X * Entry, Forward.Y * Entry, Forward.Z * Entry};
        for (FKorvathWheelState& Wheel : Model.State.Wheels)
        {
            // Wheel spin matches the road speed, so the tyres do not start with a large slip: 20
            // m/s on a 0.4 m radius gives 50 rad/s.
            Wheel.AngularSpeed = Entry / Model.Configuration.Radius;
        }
        bEntrySpeedApplied = true;
        Profiler.SetEntrySeeded();
    }

    BodySpeed = VectorLength(ChassisState.LinearVelocity);
    BodyAngularSpeed = VectorLength(ChassisState.AngularVelocity);
    const double StepStart = FPlatformTime::Seconds();

    // The gear and starter requests are one-shot: they are copied into this step's controls and
    // cleared at once. Left set, they would be acted on again in the next step. The pedals and
    // steering keep their values until new input arrives.
    FKorvathDriverInput Controls = DriverInput;
    DriverInput.GearRequest = 0;
    DriverInput.bStartEngine = false;
    if (!TestProfile.empty())
    {
        Controls = ScriptedControls(ChassisState, SimulatedTime);
        if (IsKorvathAutoRollCoastName(TestProfile))
        {
            Controls = GetAutoRollCoastTestControls(ChassisState, SimulatedTime);
        }
        if (KorvathText::EqualsIgnoreCase(TestProfile, "Reverse"))
        {
            Model.State.Gear = -1;
        }
    }

    FKorvathRcsFlightCommand Command = RcsFlightCommand;
    if (KorvathText::StartsWithIgnoreCase(TestProfile, "Rcs"))
    {
        Command = GetRcsTestFlightInput(ChassisState, SimulatedTime);
    }
    // The published command is the manoeuvre's own until the game thread publishes again: once the manoeuvre has
    // ended, the steps before that fly the pilot's command, not the manoeuvre's last valve targets.
    if (Command.DirectNozzles && !AutoRoll.IsRunning())
    {
        Command = AutoRollPilotCommand;
    }
    // While flying, the drive controls are neutral and the drive is inhibited; the brake demand is
    // left as it was.
    if (Command.Flying)
    {
        Controls.Throttle = 0.0;
        Controls.Steering = 0.0;
        Controls.ClutchEngagement = 0.0;
        Controls.GearRequest = 0;
        Controls.bDriveInhibited = true;
    }

    // The thrusters use up and refill air, so the model must see the present mass before it steps.
    // The call is repeated after the thruster step, which changes the amount again.
    RcsSystem.WriteMassToConfiguration(Model.Configuration);
    const FKorvathForceTorque ModelForce = GatherWheelContactsAndStep(ChassisState, Dt, Controls);

    std::int32_t SupportedWheels = 0;
    for (const FKorvathWheelState& Wheel : Model.State.Wheels)
    {
        // A wheel counts as supporting with contact and more than 100 N of load, so a tyre that
        // merely brushes the ground does not.
        SupportedWheels += (Wheel.bInContact && Wheel.Load > 100.0) ? 1 : 0;
    }

    const double Now = Model.State.SimulatedTime;
    // A cancel request is handled before a start request. A running roll is also cancelled when
    // the command stops flying.
    if (bAutoRollCancelRequested)
    {
        bAutoRollCancelRequested = false;
        if (AutoRoll.IsRunning())
        {
            AutoRoll.Cancel(Now);
        }
    }
    else if (AutoRoll.IsRunning() && !Command.Flying)
    {
        AutoRoll.Cancel(Now);
    }
    if (bAutoRollStartRequested)
    {
        bAutoRollStartRequested = false;
        if (AutoRoll.IsRunning())
        {
            // A start request during a roll ends it, and this step flies with an otherwise default
            // command instead of the roll's nozzle targets.
            AutoRoll.Cancel(Now);
            Command = FKorvathRcsFlightCommand();
            Command.Flying = true;
        }
        else
        {
            AutoRoll.Start(Command.Flying, Model.Configuration, RcsSystem, RcsSystem.State, ChassisState,
                           SupportedWheels, Now, GroundProbe);
        }
    }
    if (AutoRoll.IsRunning())
    {
        // The last command without direct nozzles is kept as the pilot's own. It stands in for the
        // roll's command once the roll has ended.
        if (!Command.DirectNozzles)
        {
            AutoRollPilotCommand = Command;
        }
        Command = AutoRoll.Step(Model.Configuration, RcsSystem, RcsSystem.State, ChassisState, SupportedWheels, Now, Dt,
                                GroundProbe);
    }
    // The roll's result is written back as the published command, so the next step reads it again
    // unless a new one has replaced it.
    RcsFlightCommand = Command;

    // An up axis with z above 0.5 means a tilt of less than 60 degrees, so a vehicle on its side
    // or roof does not count as grounded whatever its wheels touch.
    const bool bGrounded = SupportedWheels >= 2 && ChassisState.Rotation.Rows[2].Z > 0.5;
    const FKorvathForceTorque RcsForce = RcsSystem.Step(Dt, Model, ChassisState, Command, bGrounded);
    RecordMotionStep(Dt, ChassisState);

    FKorvathForceTorque Total;
    Total.Force = {ModelForce.Force.X + RcsForce.Force.X, ModelForce.Force.Y + RcsForce.Force.Y,
                   ModelForce.Force.Z + RcsForce.Force.Z};
    Total.Torque = {ModelForce.Torque.X + RcsForce.Torque.X, ModelForce.Torque.Y + RcsForce.Torque.Y,
                    ModelForce.Torque.Z + RcsForce.Torque.Z};

    RecordContactTestAppliedForce(Total);

    RcsSystem.WriteMassToConfiguration(Model.Configuration);
    PublishedRcsState = RcsSystem.State;
    RecordAutoRollTestSample(ChassisState, Command, Controls, SupportedWheels);

    if (RcsSystem.Settings.Installed)
    {
        WriteMassPropertiesToParticle(*Particle);
    }
    SampleRcsTest(ChassisState, Dt);

    const double StepMs = (FPlatformTime::Seconds() - StepStart) * 1000.0;
    Model.State.PhysicsStepMs = StepMs;
    Profiler.RecordPhysicsStep(StepMs, LockWaitMs);
    // The first 6 s stay out of the step-time average, as they do in the frame times gathered by
    // Tick.
    if (Model.State.SimulatedTime > 6.0)
    {
        PhysicsStepMsSum += StepMs;
        PhysicsStepCount += 1;
    }

    const EObjectStateType ObjectState = Particle->GetObjectState();
    // Sleeping and dynamic bodies take forces; other states are left alone. Setting the state to
    // dynamic wakes a sleeping body, which would otherwise ignore what is added.
    if (ObjectState == EObjectStateType::Sleeping || ObjectState == EObjectStateType::Dynamic)
    {
        Particle->SetObjectState(EObjectStateType::Dynamic);
        const double InverseMass = Particle->GetInvM();
        // The engine works in centimetres, so newtons times 100 times the inverse mass gives
        // cm/s²: 15000 N on 1500 kg is 10 m/s², written as 1000.
        Particle->AddAcceleration(FVector(Total.Force.X * 100.0 * InverseMass, Total.Force.Y * 100.0 * InverseMass,
                                          Total.Force.Z * 100.0 * InverseMass));
        const EObjectStateType After = Particle->GetObjectState();
        if (After == EObjectStateType::Sleeping || After == EObjectStateType::Dynamic)
        {
            // Torque holds a length squared, hence 100 × 100: 1 N·m is 10000 kg·cm²/s².
            Particle->AddTorque(FVector(Total.Torque.X * 10000.0, Total.Torque.Y * 10000.0, Total.Torque.Z * 10000.0));
        }
    }

    // Published at the end, so that a reader gets the state after the whole step, its duration and
    // mass included.
    StateSnapshot = Model.State;
    BrakeLightLevel = Clamp01(std::max(Model.State.AssistBrake, Controls.Brake));
}

// Brings the body's mass, inertia and centre of mass into line with the configuration, then
// records what the body reports. It changes the model's state, so the caller must hold
// VehicleLock, as the physics step does.
void AKorvathVehicle::WriteMassPropertiesToParticle(FPhysicsBody& Particle)
{
    const FKorvathMassProperties Computed = ComputeMassProperties(Model.Configuration);
    // The body is written when its mass is off by more than 1e-7 kg. A change of the centre or
    // inertia at equal mass does not trigger a write here.
    if (IsRigid(Particle) && std::abs(Particle.GetM() - Computed.MassKg) > 1e-7)
    {
        const FKorvathCourseVector& I = Computed.PrincipalInertia;
        Particle.SetM(Computed.MassKg);
        // Mass and inverse mass are stored separately and must change together: the step turns
        // force into acceleration through the inverse.
        Particle.SetInvM(1.0 / Computed.MassKg);
        // The same floor as the game-thread writer: a vanishing principal value would give an infinite inverse.
        if (HasUsablePrincipalInertia(I))
        {
            // kg·m² to kg·cm² is times 10000, and the inverse is scaled the other way: 2000
            // becomes 2e7, with an inverse of 5e-8.
            Particle.SetI(FVector(I.X * 10000.0, I.Y * 10000.0, I.Z * 10000.0));
            Particle.SetInvI(FVector(1e-4 / I.X, 1e-4 / I.Y, 1e-4 / I.Z));
        }
        const FKorvathCourseVector& C = Computed.CenterOfMass;
        Particle.SetCenterOfMass(FVector(C.X * 100.0, C.Y * 100.0, C.Z * 100.0));
        const FKorvathCourseVector& A0 = Computed.PrincipalAxes.Rows[0];
        const FKorvathCourseVector& A1 = Computed.PrincipalAxes.Rows[1];
        Particle.SetRotationOfMass(FQuat(FMatrix::MakeFromXY(FVector(A0.X, A0.Y, A0.Z), FVector(A1.X, A1.Y, A1.Z))));
        AppliedMassWriteCount += 1;
    }
    Model.State.VehicleMass = Computed.MassKg;
    Model.State.CenterOfGravity = Computed.CenterOfMass;

    const FVector& Com = Particle.GetCenterOfMass();
    const FVector& Inertia = Particle.GetI();
    const FQuat& Rotation = Particle.GetRotationOfMass();
    // Read back from the body and not copied from the computed values, so the report shows what
    // the physics engine holds. Lengths return to metres and inertia to kg·m².
    AppliedMassProperties.MassKg = Particle.GetM();
    AppliedMassProperties.CenterOfMass[0] = Com.X * 0.01;
    AppliedMassProperties.CenterOfMass[1] = Com.Y * 0.01;
    AppliedMassProperties.CenterOfMass[2] = Com.Z * 0.01;
    AppliedMassProperties.PrincipalInertia[0] = Inertia.X * 1e-4;
    AppliedMassProperties.PrincipalInertia[1] = Inertia.Y * 1e-4;
    AppliedMassProperties.PrincipalInertia[2] = Inertia.Z * 1e-4;
    AppliedMassProperties.RotationOfMass[0] = Rotation.X;
    AppliedMassProperties.RotationOfMass[1] = Rotation.Y;
    AppliedMassProperties.RotationOfMass[2] = Rotation.Z;
    AppliedMassProperties.RotationOfMass[3] = Rotation.W;
    AppliedMassMaxError = std::max(AppliedMassMaxError, std::abs(GetRigidParticleMass(Particle) - Computed.MassKg));
}

// Gathers what the test pilot may look at into one view and lets it decide. The view points at the
// caller's chassis record, so it must not be kept after the call. The physics step holds the lock
// here, so the model is read directly. The Brake and Contact families compute their controls first
// and pass them in.
FKorvathDriverInput AKorvathVehicle::ScriptedControls(const FKorvathChassisState& ChassisState, double T) const
{
    FKorvathPilotView View;
    View.Profile = TestProfile;
    View.SimulatedSeconds = T;
    View.TestSeconds = TestSeconds;
    View.Chassis = &ChassisState;
    View.Speed = Model.State.Speed;
    View.Wheelbase = Model.Configuration.Wheelbase;
    View.SteeringDegrees = Model.Configuration.SteeringDegrees;
    View.GamepadSteeringExponent = Model.Configuration.GamepadSteeringExponent;
    View.bEntrySpeedApplied = bEntrySpeedApplied;
    View.Layout = CourseSurface != nullptr ? CourseSurface->Layout : nullptr;
    View.TargetSpeed = Switches.Run.TargetSpeed;
    View.BrakeDemand = Switches.Run.BrakeDemand;
    View.bFullSteer = Switches.Run.bFullSteer;
    if (KorvathText::StartsWithIgnoreCase(TestProfile, "Brake"))
    {
        View.BrakeFamilyControls = GetBrakeTestControls(T);
    }
    if (KorvathText::StartsWithIgnoreCase(TestProfile, "Contact"))
    {
        View.ContactFamilyControls = GetContactTestControls();
    }
    return KorvathScriptedControls(View);
}

// ---------------------------------------------------------------------------------------------------------------
// Snapshots

FKorvathVehicleState AKorvathVehicle::GetStateSnapshot() const
{
    // Returns a copy taken under the lock, so a caller works on one consistent state while the
    // physics goes on. The time to get the lock is profiled on the game thread alone, and it is
    // read before the copy, so the figure is pure waiting.
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bMeasure = Profiler.IsEnabled() && FThreadIdentity::IsInGameThread();
    const double Start = bMeasure ? FPlatformTime::Seconds() : 0.0;
    FScopeLock Lock(VehicleLock);
    if (bMeasure)
    {
        Profiler.AddTiming(EKorvathProfileBucket::BridgeWait, (FPlatformTime::Seconds() - Start) * 1000.0);
    }
    return StateSnapshot;
}

FKorvathVehicleConfiguration AKorvathVehicle::GetConfigurationSnapshot() const
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    const bool bMeasure = Profiler.IsEnabled() && FThreadIdentity::IsInGameThread();
    const double Start = bMeasure ? FPlatformTime::Seconds() : 0.0;
    FScopeLock Lock(VehicleLock);
    if (bMeasure)
    {
        Profiler.AddTiming(EKorvathProfileBucket::BridgeWait, (FPlatformTime::Seconds() - Start) * 1000.0);
    }
    // This is the working configuration itself, unlike the state, which is copied from a snapshot
    // published at the end of a step.
    return Model.Configuration;
}

// The centre is in metres and in the body's own frame, the inertia in kg·m².
// GetCenterOfMassLocation gives the centre in centimetres and world space.
void AKorvathVehicle::GetAppliedMassProperties(double& MassKg, FVector& CenterOfMass, FVector& PrincipalInertia,
                                               FQuat& RotationOfMass) const
{
    FScopeLock Lock(VehicleLock);
    const FKorvathAppliedMassProperties& P = AppliedMassProperties;
    MassKg = P.MassKg;
    CenterOfMass = FVector(P.CenterOfMass[0], P.CenterOfMass[1], P.CenterOfMass[2]);
    PrincipalInertia = FVector(P.PrincipalInertia[0], P.PrincipalInertia[1], P.PrincipalInertia[2]);
    RotationOfMass = FQuat(P.RotationOfMass[0], P.RotationOfMass[1], P.RotationOfMass[2], P.RotationOfMass[3]);
}

FVector AKorvathVehicle::GetCenterOfMassLocation() const
{
    // With thrusters installed the centre moves as air is used, so the values recorded by the
    // physics step are preferred once there are some. The lock is released before the root
    // transform is read. Without them the chassis component's own centre is returned.
    std::optional<FVector> Applied;
    {
        FScopeLock Lock(VehicleLock);
        if (RcsSystem.Settings.Installed && AppliedMassProperties.MassKg > 0.0)
        {
            const FKorvathAppliedMassProperties& P = AppliedMassProperties;
            Applied = FVector(P.CenterOfMass[0], P.CenterOfMass[1], P.CenterOfMass[2]) * 100.0;
        }
    }
    if (Applied)
    {
        const USceneComponent* Root = GetRootComponent();
        return Root != nullptr ? Root->GetComponentTransform().TransformPosition(*Applied) : *Applied;
    }
    return Chassis->GetCenterOfMass();
}

FKorvathRcsState AKorvathVehicle::GetRcsState() const
{
    FScopeLock Lock(VehicleLock);
    return PublishedRcsState;
}

FKorvathRcsSettings AKorvathVehicle::GetRcsSettings() const
{
    FScopeLock Lock(VehicleLock);
    return RcsSystem.Settings;
}

bool AKorvathVehicle::IsSimulationPaused() const
{
    FScopeLock Lock(VehicleLock);
    return bSimulationPaused;
}

// ---------------------------------------------------------------------------------------------------------------
// Game-thread tick

void AKorvathVehicle::Tick(float DeltaSeconds)
{
    // One game frame: input and tests first, then visuals, measurements, sound, telemetry, the
    // test's end and a capture. BeginFrame and EndFrame enclose the work so that the profiler sees
    // the whole frame.
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    Profiler.BeginFrame(DeltaSeconds);
    TickProfilingLifecycle();

    Super::Tick(DeltaSeconds);
    UpdateDriverInput(DeltaSeconds);
    TickSelfTests(DeltaSeconds);
    TickAutoRoll();

    const bool bTest = !TestProfile.empty();
    FKorvathVehicleState Snapshot = GetStateSnapshot();
    float T = static_cast<float>(Snapshot.SimulatedTime);

    if (KorvathText::EqualsIgnoreCase(TestProfile, "TailCycle"))
    {
        const bool bOn = (T >= 8.0f && T < 16.0f) || (T >= 20.0f && T < 28.0f);
        if (bOn != HeadlightsOn)
        {
            SetHeadlights(bOn);
        }
    }

    if (bTest && Switches.Run.bGlassSequence)
    {
        static constexpr float Transmissions[4] = {1.0f, 0.0f, 0.25f, 0.5f};
        // A new glass value every 3 s, the last one held: 7.5 s gives step 2 (0.25), and 9 s or
        // later gives step 3. The lower bound skips a negative time.
        const int Step = std::min(static_cast<int>(std::floor(T / 3.0f)), 3);
        if (Step >= 0 && (GlassSequencePassed & (1u << Step)) == 0)
        {
            SetGlassLightTransmission(Transmissions[Step]);
            const FJsonObject Report = BuildGlassReport();
            bool bFound = false;
            double Panes = 0.0;
            double Transmission = -1.0;
            if (Report.TryGetBoolField("parameterFound", bFound) && bFound &&
                Report.TryGetNumberField("assignedPanes", Panes) && Panes == 6.0 &&
                Report.TryGetNumberField("materialTransmission", Transmission) &&
                std::abs(Transmission - Transmissions[Step]) <= 1e-5)
            {
                // The bit is set when the report confirms the value on the six panes, within 1e-5.
                // Until then the step is tried again in the next frame; four good steps leave 15.
                GlassSequencePassed |= static_cast<std::uint8_t>(1u << Step);
            }
        }
    }

    if (!Profiler.GetOptions().bNoVisuals)
    {
        UpdateVisualAssembly(DeltaSeconds);
    }
    TickRcsVisuals(DeltaSeconds);

    // Read again because physics steps may have finished while the visuals were updated; the
    // measurements below should use the newest state.
    Snapshot = GetStateSnapshot();
    T = static_cast<float>(Snapshot.SimulatedTime);
    const FVector AngularVelocity = Chassis->GetPhysicsAngularVelocityInRadians();
    const FVector LinearVelocity = Chassis->GetPhysicsLinearVelocity();
    const USceneComponent* Root = GetRootComponent();
    const FVector RootLocation = Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
    const double UpZ = Root != nullptr ? Root->GetUpVector().Z : 1.0;
    PeakSpeed = std::max(PeakSpeed, std::abs(Snapshot.Speed));
    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        PeakWheelLoad = std::max(PeakWheelLoad, Wheel.Load);
        PeakCompressionRate = std::max(PeakCompressionRate, std::abs(Wheel.CompressionRate));
        PeakSoilSink = std::max(PeakSoilSink, Wheel.SoilSink);
    }
    PeakAngularSpeed = std::max(PeakAngularSpeed, AngularVelocity.Size());
    MinUpZ = std::min(MinUpZ, UpZ);
    SampleLatePoweredMotion(Snapshot.SimulatedTime, RootLocation);
    // The peak of the closing stretch: with a duration of 18 s it gathers from 15 s on.
    if (T > TestSeconds - 3.0f)
    {
        FinalPeakSpeed = std::max(FinalPeakSpeed, LinearVelocity.Size() * 0.01);
    }

    if (KorvathText::StartsWithIgnoreCase(TestProfile, "Steering") && T > 4.0f && T < 9.0f && SteeringPivot != nullptr)
    {
        ++SteeringSamples;
        const double Expected = KorvathText::EqualsIgnoreCase(TestProfile, "SteeringRight") ? 1.0 : -1.0;
        const double PivotRoll = SteeringPivot->GetRelativeRotation().Roll;
        // The steering wheel should turn 13.2 times the road wheels' angle: 0.1 rad gives 75.63
        // degrees. At 0.3 rad this is 226.9 degrees, which a rotator may report as -133.1, so the
        // two are compared by their shortest difference.
        const double ExpectedRoll = Snapshot.SteeringAngle * 13.2 * 180.0 / KorvathMath::Pi;
        if (Snapshot.SteeringAngle * Expected <= 0.0 || PivotRoll * Expected <= 0.0 ||
            std::abs(ShortestAngleDegrees(ExpectedRoll, PivotRoll)) > 0.01)
        {
            // One bad sample marks the whole test. An angle of exactly zero counts as bad too,
            // since the wheel should be turned during this window.
            bSteeringMismatch = true;
        }
    }

    if (bTest)
    {
        TickCameraTests(T, Snapshot);
        if (Switches.Run.bPrecisionPass)
        {
            const FKorvathCourseLayout& Layout = CourseSurface != nullptr && CourseSurface->Layout != nullptr
                                                     ? *CourseSurface->Layout
                                                     : GetExhibitionLayout();
            const FKorvathCenterlineFrame Frame =
                ProjectOntoCenterline(Layout, RootLocation.X * 0.01, RootLocation.Y * 0.01, RootLocation.Z * 0.01);
            const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
            if (Frame.SegmentIndex >= 0 && static_cast<std::size_t>(Frame.SegmentIndex) < Centerline.size())
            {
                const FKorvathCenterlinePoint& Start = Centerline[static_cast<std::size_t>(Frame.SegmentIndex)];
                // Distance from the section's start: the segment's own station plus the part
                // covered. A station of 12 m and half of a 4 m segment give 14 m. Samples within 7
                // m of either end of the section are left out.
                const double Along =
                    Start.SectionStation + Frame.SegmentFraction * GetSegmentPlanLength(Centerline, Frame.SegmentIndex);
                if (Start.Section == 7 && Along > 7.0 && Start.SectionLength - Along > 7.0)
                {
                    ++PrecisionPassSamples;
                    bPrecisionPassLow = bPrecisionPassLow || RootLocation.Z < 145.0;
                }
            }
        }
        if (T > 0.25f)
        {
            MinBodyHeight = std::min(MinBodyHeight, RootLocation.Z * 0.01);
            MaxBodyHeight = std::max(MaxBodyHeight, RootLocation.Z * 0.01);
        }
        if (T > 6.0f && T < TestSeconds)
        {
            FrameTimesMs.push_back(static_cast<double>(DeltaSeconds) * 1000.0);
            if (const UGameEngine* Engine = UGameEngine::Get())
            {
                const FFrameStatistics& Stats = Engine->GetFrameStatistics();
                GameThreadMsSum += Stats.GameThreadMs;
                RenderThreadMsSum += Stats.RenderThreadMs;
                // Frames without a GPU reading are kept out of both the sum and the count, so they
                // do not pull the average down.
                if (Stats.GpuMs > 0.0f)
                {
                    GpuMsSum += Stats.GpuMs;
                    ++GpuFrameCount;
                }
            }
            ++FrameTimeCount;
        }
    }

    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    // The engine sound gets torque as a share of the peak; the lower limit of 1 avoids a division
    // by zero when the configured peak is 0.
    EngineSound->SetEngineState(Snapshot.EngineRpm, Snapshot.EngineTorque / std::max(1.0, Configuration.PeakTorque),
                                Snapshot.bEngineRunning);

    if (StatusMessageSeconds > 0.0f)
    {
        StatusMessageSeconds -= DeltaSeconds;
        if (StatusMessageSeconds <= 0.0f)
        {
            StatusMessage.clear();
        }
    }

    TelemetryIntervalSeconds += DeltaSeconds;
    if (TelemetryIntervalSeconds >= 0.1f)
    {
        // The timer restarts at zero and drops the excess, so rows come at least 0.1 s apart and
        // at most one per frame: frames of 0.04 s give a row every 0.12 s.
        TelemetryIntervalSeconds = 0.0f;
        if (bTelemetryRecording)
        {
            WriteTelemetryRow(Snapshot);
        }
    }

    if (bTest && T >= TestSeconds && !bValidationReportWritten)
    {
        BuildValidationReport();
    }
    CheckStalledTest();
    TickCapture(T);

    FKorvathGraphicsSettings::Tick(DeltaSeconds);
    Profiler.EndFrame(Snapshot.Speed, Snapshot.SimulatedTime, RootLocation, nullptr);
}

void AKorvathVehicle::TickProfilingLifecycle()
{
    FKorvathPerformanceProfiler& Profiler = FKorvathPerformanceProfiler::Get();
    if (!Profiler.IsEnabled() || !Switches.Profiling.bProfileLifecycle)
    {
        return;
    }
    // Menu toggles and wheel-profile applies at fixed points of the recording; several may fall due in one frame.
    static constexpr double StepSeconds[6] = {8.0, 10.0, 12.0, 14.0, 16.0, 18.0};
    const double Elapsed = Profiler.ElapsedSeconds();
    // A loop, so that steps missed during a long frame are caught up: a first check at 12.5 s runs
    // steps 0, 1 and 2. The menu is toggled four times, which leaves it as it was found; the wheel
    // profile is enabled at 12 s and disabled at 14 s.
    while (ProfilingLifecycleStep < 6 && Elapsed >= StepSeconds[ProfilingLifecycleStep])
    {
        const std::int32_t Step = ProfilingLifecycleStep++;
        if (Step == 2 || Step == 3)
        {
            FKorvathDrivingProfile Profile = DrivingProfile;
            Profile.WheelEnabled = Step == 2;
            ApplyDrivingProfile(Profile);
        }
        else
        {
            ToggleSettingsMenu();
        }
        Profiler.CountLifecycleAction();
    }
}

void AKorvathVehicle::CheckStalledTest()
{
    // A self-test ends when the simulated time reaches its duration; if the simulation stops advancing (every
    // step refused, or paused) the run would never end, so the world's real time backs it up.
    const UWorld* World = GetWorld();
    if (TestProfile.empty() || bValidationReportWritten || World == nullptr)
    {
        return;
    }
    const double RealTime = World->GetRealTimeSeconds();
    if (RealTime < TestSeconds)
    {
        return;
    }
    // Negative means not yet noted. The grace period runs from the first frame in which real time
    // has reached the test's duration, so a run that is merely somewhat slow can still finish by
    // simulated time.
    if (RealTimeAtTestEnd < 0.0)
    {
        RealTimeAtTestEnd = RealTime;
    }
    if (RealTime - RealTimeAtTestEnd >= StalledTestGraceSeconds)
    {
        BuildValidationReport();
    }
}

// The snapshot is passed by reference because the recovery test moves the vehicle, and the rest of
// the caller's frame should use the state read after the move.
void AKorvathVehicle::TickCameraTests(float T, FKorvathVehicleState& Snapshot)
{
    if (Switches.Camera.bCameraRecovery && !bCameraRecoveryDone && T > 6.0f)
    {
        bCameraRecoveryDone = true;
        RecoverAtPoint(17);
        // Measured right after the recovery, in metres: a pivot that had stayed behind would show
        // as a large distance.
        CameraRecoveryDistance = (CameraPivot->GetComponentLocation() - GetCenterOfMassLocation()).Size() * 0.01;
        Snapshot = GetStateSnapshot();
    }
    if (Switches.Camera.bCameraOrbit)
    {
        // The pitch swings between -28 and -8 degrees and the yaw between -35 and 35.
        SpringArm->SetRelativeRotation(FRotator(10.0 * std::sin(0.6 * T) - 18.0, 35.0 * std::sin(0.4 * T), 0.0));
    }
    if (Switches.Camera.bStickyOrbit)
    {
        const bool bInput = T >= 2.0f && T < 4.0f;
        // Input is given from 2 to 4 s, then zero input goes on being sent. The first angle from 4
        // s on is the reference, and movement away from it is recorded as drift, with the yaw
        // taken the short way round.
        OrbitCamera(bInput ? 0.55f : 0.0f, bInput ? 0.1f : 0.0f, GetWorld()->GetDeltaSeconds());
        if (T >= 4.0f)
        {
            const FRotator Rotation = SpringArm->GetRelativeRotation();
            if (!StickyOrbitStart)
            {
                StickyOrbitStart = std::make_pair(Rotation.Pitch, Rotation.Yaw);
            }
            StickyOrbitMaxDrift = std::max({StickyOrbitMaxDrift, std::abs(Rotation.Pitch - StickyOrbitStart->first),
                                            std::abs(ShortestAngleDegrees(StickyOrbitStart->second, Rotation.Yaw))});
        }
    }
}

void AKorvathVehicle::TickCapture(float T)
{
    if (bCaptureTaken || !Switches.Capture.bCapture)
    {
        return;
    }
    bool bTrigger = false;
    if (Switches.Capture.bCaptureRollover)
    {
        const USceneComponent* Root = GetRootComponent();
        // An up axis below -0.95 means the vehicle is turned over by more than about 162 degrees,
        // so the picture shows it lying on its roof.
        bTrigger = KorvathText::EqualsIgnoreCase(TestProfile, "ObstacleRollover") && Root != nullptr &&
                   Root->GetUpVector().Z < -0.95;
    }
    else
    {
        bTrigger = T > Switches.Capture.CaptureTime.value_or(4.0f);
    }
    if (!bTrigger)
    {
        return;
    }
    // Set before the work starts, so one run takes one capture.
    bCaptureTaken = true;
    if (Switches.Capture.bCaptureMenu)
    {
        ToggleSettingsMenu();
    }
    if (Switches.Capture.bCaptureInterior)
    {
        bDriverView = true;
        DriverCamera->SetActive(true);
        ChaseCamera->SetActive(false);
    }
    // The menu wins over the interior when both are asked for. The name is used for the default
    // path, which applies when the switch is missing or empty.
    const char* Name = Switches.Capture.bCaptureMenu       ? "Configuration"
                       : Switches.Capture.bCaptureInterior ? "Interior"
                                                           : "Vehicle";
    const std::optional<std::string> RequestedPath = Switches.Capture.CapturePath;
    const std::string Path = RequestedPath && !RequestedPath->empty()
                                 ? *RequestedPath
                                 : FPaths::Combine(FPaths::SavedDir(), "Screenshots", std::string(Name) + ".png");
    // The reports are built in the frame that requests the picture, so that they describe the same
    // scene.
    CapturedGlassReport = BuildGlassReport();
    CapturedRcsReport = BuildRcsReport();
    CapturedAuxiliaryLightsReport = BuildAuxiliaryLightsReport();
    CapturedRearLightsReport = BuildLightDiagnostics();
    CapturedFrontLightsReport = BuildHeadlightDiagnostics();
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        CapturedWeatherReport = Environment->BuildWeatherDiagnostics();
    }
    // The renderer takes the frame and writes the file on its own thread; nothing here waits for it.
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    ExportVehicleModel();
}

// Replaces the message shown before, together with its remaining time. Tick counts a positive
// duration down and clears the text when it has run out; a duration of 0 or less is not counted
// down.
void AKorvathVehicle::SetStatusMessage(std::string_view SourceText, float Seconds)
{
    StatusMessage = Localize(SourceText);
    StatusMessageSeconds = Seconds;
}
