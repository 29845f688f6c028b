// The settings of the compressed-air thruster kit (the content of Rcs.json; each field name is its key).
#pragma once

#include <cstdint>

struct FKorvathRcsSettings
{
    bool Installed = false;
    bool AngularDamping = true; // damp rotation while the stick is centred
    bool AutoRecharge = true;   // refill on the ground while disarmed
    bool InvertPitch = false;
    bool FastRecharge = true; // test refill without battery use
    bool PitchInertiaCompensation = true;
    double PitchAuthority = 1.0;        // fraction of the roll reference given to pitch
    double FastRechargeSeconds = 5.0;   // s, empty to full with the fast recharge
    double AirCapacityKg = 100.0;       // kg of usable air
    double DryMassKg = 80.0;            // kg, equipment mass without air
    double VerticalThrustN = 10000.0;   // N per vertical nozzle
    double HorizontalThrustN = 2000.0;  // N per lateral nozzle
    double ExhaustVelocity = 500.0;     // m/s, equivalent exhaust velocity
    double ValveSeconds = 0.025;        // s, valve opening response
    double MaximumFlowKgS = 100.0;      // kg/s shared by all nozzles
    double FullPressureBar = 300.0;     // bar absolute when full
    double CutoffPressureBar = 20.0;    // bar, below this no thrust
    double RegulatorPressureBar = 40.0; // bar, minimum regulation pressure
    double ReserveFraction = 0.25;      // fraction of capacity kept for landing
    double CompressorPowerKw = 30.0;    // kW
    double CompressorEfficiency = 0.5;  // fraction
    double EnergyCapacityKwh = 30.0;    // kWh of auxiliary energy
    double AngularResponse = 6.0;       // 1/s, damping with the stick centred
    int32_t ModeButton = 0;             // gamepad button that toggles flight: 1 left-stick press, 0 and 2 left face

    bool operator==(const FKorvathRcsSettings& Other) const = default;
};
