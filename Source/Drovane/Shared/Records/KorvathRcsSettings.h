// The settings of the compressed-air thruster kit, the content of Rcs.json (each field's name is its key), with the
// sanitiser that holds them to their ranges and the air the tank keeps at its cut-off pressure.
#pragma once

#include <cstdint>

// A plain value copied whole. The six flags come first, then the numbers, then the flight button.
struct FKorvathRcsSettings
{
    bool Installed = false;               // without the kit: no thrust, no added mass, no flight
    bool AngularDamping = true;           // with the stick centred in flight the vertical nozzles damp roll and pitch
    bool AutoRecharge = true;             // refill while standing on the wheels, disarmed and not firing
    bool InvertPitch = false;             // reverses the pitch stick
    bool FastRecharge = true;             // refill from a virtual supply at a fixed rate, no compressor energy
    bool PitchInertiaCompensation = true; // pitch takes the inertia-compensated thrust split, else the direct one
    double PitchAuthority = 1.0;          // [0, 2]: gain of the pitch command relative to roll
    double FastRechargeSeconds = 5.0;     // s, [1, 5]: the virtual supply fills an empty tank in this time
    double AirCapacityKg = 100.0;         // kg, [0.1, 300]: usable air, from cut-off to full pressure
    double DryMassKg = 80.0;              // kg, [20, 600]: the equipment without air
    double VerticalThrustN = 10000.0;     // N, [1000, 25000]: one vertical nozzle fully open at regulator pressure
    double HorizontalThrustN = 2000.0;    // N, [100, 6000]: one lateral nozzle fully open at regulator pressure
    double ExhaustVelocity = 500.0;       // m/s, [200, 750]: thrust = mass flow x exhaust velocity
    double ValveSeconds = 0.025;          // s, [0.005, 0.15]: time constant of the valve opening lag
    double MaximumFlowKgS = 100.0;        // kg/s, [5, 250]: limit of the mass flow of all nozzles together
    double FullPressureBar = 300.0;       // bar, [50, 400]: tank pressure when full
    double CutoffPressureBar = 20.0;      // bar, [2, 0.4 x full]: tank pressure when the usable air is gone
    double RegulatorPressureBar = 40.0;   // bar, [cut-off + 1, full]: below it thrust falls in proportion
    double ReserveFraction = 0.25;        // [0, 0.6]: landing reserve as a fraction of the capacity
    double CompressorPowerKw = 30.0;      // kW, [0, 500]: electric power of the compressor
    double CompressorEfficiency = 0.5;    // [0.1, 0.9]: isothermal efficiency of the compressor
    double EnergyCapacityKwh = 30.0;      // kWh, [0.01, 100]: energy store of the compressor
    double AngularResponse = 6.0;         // 1/s, [1, 15]: rate gain of the angular damping
    // [0, 2]: the gamepad button that toggles flight, 1 the left-stick press, 0 and 2 the left face button.
    std::int32_t ModeButton = 0;

    // Clamps every number to its range; a non-finite number takes its default (a non-finite regulator pressure
    // the larger of 40 and cut-off + 1). The dependent bounds use the already sanitised full and cut-off pressures.
    // The flags are left as they are.
    void Sanitize();

    // kg: the air that stays in the tank at the cut-off pressure (the gas mass is proportional to the pressure and
    // the capacity spans cut-off to full). Meaningful for sanitised settings.
    double GetResidualAirKg() const;
    // Tank pressure (bar) holding AirKg of usable air: cut-off when empty, full at capacity, linear between.
    double GetPressureBar(double AirKg) const;

    bool operator==(const FKorvathRcsSettings& Other) const = default;
};
