// The scripted pilot of the vehicle's self-test profiles: the controls a profile drives with at a moment of the run,
// from what it sees of the vehicle.
#pragma once

#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"

#include <optional>
#include <string_view>

struct FKorvathPilotView
{
    std::string_view Profile;      // the run's profile, compared without regard to case
    double SimulatedSeconds = 0.0; // s of simulated time
    double TestSeconds = 0.0;      // s, the run's length
    const FKorvathChassisState* Chassis = nullptr;
    double Speed = 0.0;                           // m/s, the model's signed speed
    double Wheelbase = 0.0;                       // m
    double SteeringDegrees = 0.0;                 // the front wheels' full lock
    double GamepadSteeringExponent = 1.0;         // the stick's response curve
    bool bEntrySpeedApplied = false;              // the profiler's entry speed was given to the body
    const FKorvathCourseLayout* Layout = nullptr; // the course the exhibition profiles follow; null: the exhibition
    std::optional<double> TargetSpeed;            // m/s the exhibition profiles hold; empty: 2
    std::optional<double> BrakeDemand;            // [0, 1] the tail-light profile brakes with; empty: 0
    bool bFullSteer = false;                      // the steering profiles turn to full lock instead of 0.18
    std::optional<FKorvathDriverInput> BrakeFamilyControls; // the brake family's whole record now; empty: no brake test
    std::optional<FKorvathDriverInput> ContactFamilyControls; // the contact family's record now; empty: no contact test
};

FKorvathDriverInput KorvathScriptedControls(const FKorvathPilotView& View);

// The steering, [-1, 1], that aims a vehicle at Position (m) with body right axis Right at the centreline of Layout
// 3 m ahead: the arc through that point for a wheelbase of Wheelbase (m), over a full lock of SteeringDegrees.
double KorvathCenterlineSteering(const FKorvathCourseLayout& Layout, const FKorvathCourseVector& Position,
                                 const FKorvathCourseVector& Right, double Wheelbase, double SteeringDegrees);
