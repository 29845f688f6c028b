// The vehicle's own physics without engine types: it turns the chassis kinematics, the driver controls
// and the ground into the force and torque that move the chassis body and the pushes on the bodies the wheels
// stand on, integrating the drive line, the wheels and both solid axles in fixed substeps. Owned by value by the
// vehicle actor.
#pragma once

#include "Drovane/Dynamics/MeshContact/KorvathMeshContactCache.h"
#include "Drovane/Dynamics/RegionContact/KorvathRegionContactContext.h"
#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"
#include "Drovane/Dynamics/Vehicle/KorvathBodyReaction.h"
#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>
#include <memory>
#include <span>

struct FKorvathAxlePoses;
struct FKorvathCourseSurface;
struct FKorvathWheelGroundOffer;
class IKorvathWheelGround;

// Why ApplyConfiguration refused a candidate; the caller shows the matching message.
enum class EKorvathConfigurationRefusal : std::int32_t
{
    Applied = 0,
    StopFirst = 1,       // the vehicle must stand still for this change
    ReleaseThrottle = 2, // the throttle must be released
    NeutralOrClutch = 3, // neutral, clutch pedal down, or (automatic) the brake held
    WheelsSlipping = 4,  // the wheels to be coupled turn at different speeds
};

// What one step hands back to the owner.
struct FKorvathVehicleStepResult
{
    FKorvathForceTorque Chassis; // for the chassis body
    // The pushes on the bodies the wheels stood on, in the order the substeps made them (wheel by wheel, patch by
    // patch), for the owner to apply in this order; valid until the model steps again. Empty for a refused or
    // faulted step.
    std::span<const FKorvathBodyReaction> Reactions;
};

// No lock of its own: every caller holds the vehicle lock around each call and around copying State or
// Configuration. Step runs on the physics thread; only its contact phase may use worker threads.
struct FKorvathVehicleModel
{
    FKorvathVehicleConfiguration Configuration; // the settings in force, always sanitised
    FKorvathVehicleState State;                 // live state, published after every physics step
    // Bound course surface, not owned; null = built-in test ground. The owner builds and replaces it only while
    // holding the vehicle lock, which every Step caller holds throughout, so no surface a region context points
    // at is rebuilt while a step (its contact jobs included) runs; a replaced surface is noticed by its new
    // triangle index on the next contact call.
    const FKorvathCourseSurface* World = nullptr;

    FKorvathCourseVector PreviousLinearVelocity;      // m/s, chassis, previous step
    FKorvathCourseVector PreviousAngularVelocity;     // rad/s
    FKorvathCourseVector FilteredLinearAcceleration;  // m/s2, low-pass, at most 8 g
    FKorvathCourseVector FilteredAngularAcceleration; // rad/s2, low-pass, at most 60
    bool bHasPreviousVelocities = false;
    double SubstepWeight = 1.0; // 1/n of the current step
    FKorvathMassProperties MassProperties;
    // The configuration values MassProperties was computed from: SprungMass, ComHeightOffset, DriverMass,
    // PassengerMass, CargoMass, RoofMass, FuelMass, CargoOffsetY, RcsEquipmentMass, RcsAirMass.
    double MassInputs[10] = {};
    std::shared_ptr<FKorvathMeshContactCache> MeshContactCaches[4];  // per wheel, created on first use
    std::shared_ptr<FKorvathRegionContactContext> RegionContexts[4]; // per wheel, released by Reset

    FKorvathVehicleModel();

    // Rebuilds the default state from the current configuration: static suspension, engine idling in first.
    void Reset();

    // Applies a new configuration while driving, or refuses it and changes nothing. Speed (m/s) and
    // AngularSpeed (rad/s) are chassis magnitudes. The candidate is sanitised in place first.
    EKorvathConfigurationRefusal ApplyConfiguration(FKorvathVehicleConfiguration& Candidate,
                                                    const FKorvathDriverInput& Input, double Speed, double AngularSpeed,
                                                    bool bRequireStandstill);

    // Recomputes the mass properties when one of their inputs changed; always refreshes the axle loads and
    // the state's mass and centre of gravity.
    void RefreshMassProperties();

    // Advances the model by Dt seconds, (0, 0.025], over the bound course (or the test area) and what Ground
    // offers beyond it for this step (null: nothing); Ground is not kept. A refused step length is counted in
    // RejectedStepCount; a non-finite result resets the model, stops the engine and is counted in
    // NumericalFaultCount, keeping the simulated time. Both return zero and no reactions. The input's one-shot
    // fields are the caller's to clear.
    FKorvathVehicleStepResult Step(double Dt, const FKorvathChassisState& Chassis, const FKorvathDriverInput& Input,
                                   IKorvathWheelGround* Ground = nullptr);

private:
    // Storage the substeps reuse so that, once warm, a substep allocates and clears no contact storage anew.
    struct FSubstepScratch;
    // Held by this model alone while it steps; a copy of the model that finds it shared makes its own.
    std::shared_ptr<FSubstepScratch> Scratch;

    FKorvathForceTorque Substep(double H, FKorvathAxlePoses& Poses, const FKorvathChassisState& Chassis,
                                const FKorvathDriverInput& Input, const FKorvathCourseVector& LinearAcceleration,
                                const FKorvathCourseVector& AngularAcceleration, IKorvathWheelGround* Ground,
                                const FKorvathWheelGroundOffer& Offer);
};

// True when Candidate differs from Current in anything but the live drive-mode settings.
bool DiffersBeyondModeFlags(const FKorvathVehicleConfiguration& Current, const FKorvathVehicleConfiguration& Candidate);

FKorvathAxleSettings GetAxleSettings(const FKorvathVehicleModel& Model, std::int32_t AxleIndex);
