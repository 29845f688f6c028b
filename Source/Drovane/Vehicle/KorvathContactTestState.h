// What the contact self-tests keep while a run goes on: the scenario as the set-up placed it, the launch, the
// energy audit and counters of every physics step after it, the 20 Hz probe of the tyres against the course
// section, the body hits, the trace rows, and the verdict drawn from all of it at the end. Every field is read and
// written under the vehicle lock. Lengths are metres, speeds m/s, energies J, impulses N s, forces N and times
// simulation seconds of the vehicle model unless a field says otherwise.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Drovane/Vehicle/SelfTest/KorvathCourseProbe.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class USceneComponent;

// The run-wide figures the vehicle keeps beside the record: zero from the vehicle's construction, not reset by the
// set-up.
struct FKorvathContactRunMeasures
{
    double LaunchSpeed = 0.0;      // m/s, the KorvathContactSpeed= value
    double EnergyAtLaunch = 0.0;   // J
    double PeakEnergy = 0.0;       // J
    double PeakSpeed = 0.0;        // m/s
    double PeakUpSpeed = 0.0;      // m/s
    double PeakAngularSpeed = 0.0; // rad/s
    double PeakOriginHeight = 0.0; // m, of the chassis origin
    std::int32_t Samples = 0;      // physics steps measured after the launch
    std::string PhysicsRows;       // physics.csv without its header
};

// One body hit as the hit handler reports it, in SI units.
struct FKorvathContactHit
{
    std::string SelfComponent;  // the vehicle's hit component; "Unknown" when missing
    std::string OtherComponent; // "Unknown" when missing
    bool bOnFixture = false;    // the other component is the fixture's root
    double Impulse[3] = {};     // N s
    double Point[3] = {};       // m
    double Normal[3] = {};      // unit, as the hit gives it
    bool bStartPenetrating = false;
    double Penetration = 0.0; // m
};

// The pass rule's parts.
struct FKorvathContactVerdict
{
    bool bPassed = false;
    bool bEnoughSamples = false;
    bool bInteractionObserved = false;
    bool bPassive = false;
    bool bRcsQuiet = false;
    bool bEnergyValid = false;
    double Gain = 0.0;      // J, peak energy less the energy at the launch
    double Tolerance = 0.0; // J, 30 J and 2 % of the injected kinetic energy
};

struct FKorvathContactTestState
{
    // Flags.
    bool bSetupValid = false;
    bool bSeeded = false; // the launch has happened
    bool bInteractionRequired = true;
    bool bFixturePlaced = false;
    bool bPlacementInProgress = false;
    bool bCourseEntry = false;
    // The course entry stands the vehicle on a slab level with the edge: the ground outside it lies lower.
    bool bStandSpawned = false;

    // Course entry.
    std::int32_t CourseSection = 15;
    std::int32_t CourseSegment = -1;      // at the entry point
    std::int32_t CourseFirstSegment = -1; // of the section
    double CourseAlong = 1.0;             // m
    double CourseSide = -1.0;
    double CourseTopHeight = 0.0; // m, of the section at the edge

    // Course probe timing.
    double NextProbeTime = 0.5;
    double LastProbeTime = -1.0;

    // Course counters.
    std::int32_t CourseBodyHitSamples = 0;
    std::int32_t InitialCourseBodyHitSamples = 0;
    std::int32_t PositiveCourseVolumeSamples = 0;
    std::int32_t InitialCourseVolumeSamples = 0;
    std::int32_t CourseProbeFailures = 0;
    std::int32_t OldCapHiddenPositiveSamples = 0;
    std::int32_t OldCapVisiblePositiveSamples = 0;
    std::array<std::int32_t, 4> WheelPositiveVolumeSamples{}; // FL, FR, RL, RR

    std::array<double, 4> HeldTargetEnergyFactor{}; // per wheel, of its last probe

    FKorvathCourseVector CourseEdgePoint; // m
    FKorvathCourseVector CourseEdgeTangent{1.0, 0.0, 0.0};

    std::shared_ptr<FKorvathCourseProbeCache> ProbeCache; // made by the first due probe

    // Rows of the course traces, without their headers.
    std::string CoursePoseRows;
    std::string CourseVolumeRows;
    std::string CourseHitRows;

    // Scenario and placement.
    double PoseYaw = 0.0;     // degrees
    double VelocityYaw = 0.0; // degrees
    double WallYaw = 0.0;     // degrees
    double FixtureHeight = 0.0;
    double Gap = 0.0;
    double HalfWidthCm = 400.0; // cm
    double AcrossOffset = 0.0;
    double SeedUpSpeed = 0.0;
    // The fixture face or course edge, measured along the wall direction.
    double WallPlaneOffset = 0.0;
    double SetupEnvelopeProjection = 0.0;
    double LaunchEnvelopeGap = 0.0;
    double LaunchTime = 0.0;
    double LastSampleTime = 0.0;
    double InitialSafetyGap = 0.0;
    double CurrentEnvelopeProjection = 0.0;
    double LastPhysicsTime = -1.0;
    double FixturePlacementTime = -1.0;
    double PlacementEnvelopeProjection = 0.0;
    double PlacementGap = 0.0;

    // Unit directions.
    FKorvathCourseVector VelocityDirection{1.0, 0.0, 0.0};
    FKorvathCourseVector WallDirection{1.0, 0.0, 0.0};

    TWeakObjectPtr<USceneComponent> Fixture; // the fixture's root component

    // Energy audit.
    double InjectedKineticEnergy = 0.0;
    double PeakPrecontactGain = 0.0;
    double PeakStepGain = 0.0;
    double PreviousEnergy = 0.0;
    double LaunchRcsImpulse = 0.0;  // N s
    double LaunchRcsConsumed = 0.0; // kg
    double LaunchRcsEnergy = 0.0;   // kWh

    bool bPowered = false;
    double Throttle = 0.0; // [0, 1]

    double MotorPositiveWork = 0.0;
    double LastMotorTime = 0.0;
    double PeakUnaccountedGain = 0.0;
    double RcsImpulseSinceLaunch = 0.0;  // N s
    double RcsConsumedSinceLaunch = 0.0; // kg
    double RcsEnergySinceLaunch = 0.0;   // kWh
    double PeakRcsForce = 0.0;

    // Peaks.
    double PeakAppliedForce = 0.0;
    double PeakAppliedTorque = 0.0; // N m
    double PeakWheelLoad = 0.0;
    double PeakTireElastic = 0.0; // summed over the four tyres
    double PeakCompressionRate = 0.0;

    FKorvathCourseVector LastAppliedForce;
    FKorvathCourseVector LastAppliedTorque; // N m

    double ClosestEnvelopeDistance = 1e100;
    double PeakObstacleImpulse = 0.0;
    double TotalObstacleImpulse = 0.0;
    double MaximumPenetration = 0.0;

    // Step counters.
    std::int32_t SceneContactSamples = 0;
    std::int32_t FixtureContactSamples = 0;
    std::int32_t AirborneSamples = 0;
    std::int32_t NonFiniteSamples = 0;
    std::int32_t ObstacleHits = 0;
    std::int32_t InitialOverlapHits = 0;
    std::int32_t InitialFixtureSamples = 0;

    bool bMotorActive = false;
    bool bRcsActive = false;

    std::string ObstacleHitRows; // hits.csv without its header

    // Component name to hit count, in the order the names were first hit.
    std::vector<std::pair<std::string, std::int32_t>> HitComponents;

    std::vector<double> CaptureTimes;         // s, ascending
    std::vector<std::string> CaptureSequence; // the capture paths requested, in order
    std::int32_t NextCaptureIndex = 0;

    // Whether a wheel touches a scene body above the ground at or beyond the fixture face (or course edge) less
    // 2 cm.
    bool IsFixtureContact(const FKorvathWheelState& Wheel) const;

    // First thing of every physics step of a valid set-up: the tyres' reach along the wall direction (the current
    // envelope projection) and the model's Time.
    void BeginStep(const FKorvathVehicleConfiguration& Configuration, const FKorvathWheelState (&Wheels)[4],
                   const FKorvathChassisState& Chassis, double Time);

    // Before the launch, after 0.5 s: one initial fixture sample per wheel already on the fixture.
    void CountInitialFixtureSamples(const FKorvathWheelState (&Wheels)[4], double Time);

    // The launch step's seeding of the energy audit, after the chassis velocity was set: E0, the RCS baselines and
    // the injected kinetic energy of the launch velocity V (m/s). Time is the model's time.
    void StartEnergyAudit(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State,
                          const FKorvathChassisState& Chassis, const FKorvathRcsState& Rcs,
                          const FKorvathCourseVector& Velocity, double Time, FKorvathContactRunMeasures& Run);

    // One physics step's measurement from the launch step on (energy, envelope, counters, peaks, RCS since the
    // launch) and its physics row, with this step's envelope projection. Chassis is the pre-integration pose, State
    // the last completed model state.
    void MeasureStep(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State,
                     const FKorvathChassisState& Chassis, const FKorvathRcsState& Rcs, FKorvathContactRunMeasures& Run);

    // The course-entry probe of every physics step: the 20 Hz volume probe of the four tyres against the course
    // section and one pose row per wheel. Time is the model's time.
    void ProbeCourseVolume(const FKorvathVehicleConfiguration& Configuration, const FKorvathWheelState (&Wheels)[4],
                           const FKorvathChassisState& Chassis, const FKorvathCourseSurface& Surface, double Time);

    // After the model step: the force and torque the step applies to the chassis. Ignored before the launch.
    void RecordAppliedForce(const FKorvathForceTorque& Applied);

    // A body hit, at the model time ModelTime (s) when the game thread handled it.
    void RecordHit(const FKorvathContactHit& Hit, double ModelTime);

    // The pass rule over the record and the run's measures.
    FKorvathContactVerdict Judge(const FKorvathContactRunMeasures& Run) const;
};
