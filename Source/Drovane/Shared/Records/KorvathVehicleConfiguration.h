// The tunable parameters of one vehicle, the in-memory form of Vehicle.json; a plain value copied whole
// and compared field by field, so the field order below is part of its contract.
#pragma once

#include <array>
#include <cstdint>

struct FKorvathVehicleConfiguration
{
    double SprungMass = 1850.0;             // kg, [800, 3500]: body mass carried by the springs
    double UnsprungMass = 47.5;             // kg per wheel, [20, 100]; an axle carries twice this
    double Wheelbase = 2.9;                 // m, [2, 4]: front-to-rear axle distance
    double Track = 1.68;                    // m, [1.3, 2.4]: left-to-right wheel centre distance
    double ComHeightOffset = -0.22;         // m, [-0.4, 0.2]: vertical offset of the body's centre of mass
    double Radius = 0.435;                  // m, [0.3, 0.6]: tyre radius
    double TireWidth = 0.265;               // m, [0.18, 0.4]
    double WheelInertia = 2.7;              // kg m2, [1, 8]: wheel spin inertia
    double SpringRate = 43000.0;            // N/m, [20000, 100000]: front spring
    double CompressionDamping = 2800.0;     // N s/m, [1000, 8000]: front damper in compression
    double ReboundDamping = 4200.0;         // N s/m, [1000, 10000]: front damper in rebound
    double RestLength = 0.46;               // m, [0.3, 0.65]: front spring rest length
    double MaxCompression = 0.23;           // m, [0.15, 0.28]: front bump travel
    double MaxDroop = 0.12;                 // m, [0.04, 0.18]: front droop travel
    double AntiRollRate = 9000.0;           // N/m, [0, 30000]: front anti-roll bar
    double TireStiffness = 200000.0;        // N/m, [100000, 400000]: radial tyre stiffness
    double TireDamping = 350.0;             // N s/m, [100, 1000]: radial tyre damping
    double RearSpringRate = 43000.0;        // N/m, [20000, 100000]
    double RearCompressionDamping = 2800.0; // N s/m, [1000, 8000]
    double RearReboundDamping = 4200.0;     // N s/m, [1000, 10000]
    double RearRestLength = 0.46;           // m, [0.3, 0.65]
    double RearMaxCompression = 0.23;       // m, [0.15, 0.28]
    double RearMaxDroop = 0.12;             // m, [0.04, 0.18]
    double RearAntiRollRate = 9000.0;       // N/m, [0, 30000]
    double FrontAxleRollInertia = 55.0;     // kg m2, [20, 180]: roll inertia of the front solid axle
    double RearAxleRollInertia = 55.0;      // kg m2, [20, 180]
    double FrontRadiusArmLength = 0.95;     // m, [0.85, 1.4]: front axle locating-arm length
    double RearRadiusArmLength = 0.95;      // m, [0.85, 1.4]
    bool FrontBarConnected = true;
    bool RearBarConnected = true;
    double DriverMass = 0.0;                // kg, [0, 120]: point mass
    double PassengerMass = 0.0;             // kg, [0, 120]: point mass
    double CargoMass = 0.0;                 // kg, [0, 500]: point mass
    double RoofMass = 0.0;                  // kg, [0, 200]: point mass of the roof load
    double FuelMass = 0.0;                  // kg, [0, 90]
    double CargoOffsetY = 0.0;              // m, [-0.65, 0.65]: lateral offset of the cargo mass
    double RcsEquipmentMass = 0.0;          // kg, [0, 1000]: written by the RCS while it runs; no Vehicle.json key
    double RcsAirMass = 0.0;                // kg, [0, 300]: air in the RCS tank; no Vehicle.json key
    double LongitudinalStiffness = 90000.0; // N per unit slip, [30000, 160000]
    double LateralStiffness = 78000.0;      // N per unit slip, [30000, 160000]: cornering stiffness
    double RelaxationLength = 0.22;         // m, [0.05, 0.6]
    std::array<double, 4> PressureBar = {2.2, 2.2, 2.2, 2.2};           // bar, [0.8, 3.5] each; FL, FR, RL, RR
    double PeakTorque = 360.0;                                          // N m, [100, 650]: engine peak torque
    double EngineInertia = 0.32;                                        // kg m2, [0.15, 1]
    double IdleRpm = 850.0;                                             // rpm, [650, 1200]
    double MaxRpm = 5800.0;                                             // rpm, [4000, 7500]
    std::array<double, 6> Gears = {4.16, 2.37, 1.56, 1.15, 0.86, 0.67}; // ratio, [0.4, 5] each; 1st to 6th
    double ReverseRatio = 3.8;                                          // [2, 5]
    double FinalDrive = 3.73;                                           // [2.5, 5.5]
    double LowRangeRatio = 2.48;                                        // [1.5, 4]: transfer-case low range
    double Efficiency = 0.92;                                           // fraction, [0.7, 1]: drive line
    double ClutchCapacity = 650.0;                                      // N m, [300, 1000]
    double MaxBrakeTorque = 2600.0;                                     // N m, [1000, 4000]: at full pedal
    double BrakeApplySeconds = 0.07;    // s, [0.02, 0.3]: pressure time constant when rising
    double BrakeReleaseSeconds = 0.05;  // s, [0.02, 0.3]: pressure time constant when falling
    double BrakeHeatCapacity = 18000.0; // J/C, [8000, 40000]
    double BrakeCooling = 35.0;         // W/C, [10, 100]
    double BrakeFadeStart = 350.0;      // C, [150, 500]: fade begins
    double BrakeFadeEnd = 700.0;        // C, [BrakeFadeStart + 100, 1000]: full fade
    double HillHoldSeconds = 2.0;       // s, [0.5, 4]
    double DescentSpeed = 2.0;          // m/s, [0.8, 5]: hill-descent target speed
    bool Ebd = true;                    // electronic brake-force distribution
    bool HillStartAssist = true;
    bool HillDescent = false;
    double BrakeFrontFraction = 0.64;      // fraction, [0.5, 0.8]: share of brake torque on the front axle
    double DragArea = 0.95;                // m2, [0.4, 1.8]
    double AmbientC = 20.0;                // C, [-10, 45]
    double SteeringDegrees = 34.0;         // degrees, [20, 42]: full-lock road-wheel angle
    double SteeringRate = 1.8;             // rad/s, [0.3, 4]: steering actuator slew limit
    double DeadZone = 0.045;               // fraction, [0, 0.3]: gamepad steering dead zone
    double SteeringResponseSeconds = 0.1;  // s, [0.04, 0.3]: steering actuator response time
    double GamepadSteeringExponent = 1.35; // [1, 2.5]: gamepad steering shaping exponent
    bool Automatic = true;                 // automatic gearbox
    bool AssistedClutch = true;            // clutch operated automatically
    bool FourWheelDrive = false;
    bool LowRange = false;
    int32_t TwoWheelDriveAxle = 0; // 0 rear, 1 front: the driven axle in two-wheel drive
    bool FrontLock = false;        // front differential locked
    bool RearLock = false;         // rear differential locked
    bool LimitedSlip = false;
    bool Abs = true;

    // Brings every number into its range in place; a non-finite number takes its default (a gear ratio
    // takes 1.0), the driven axle falls back to the rear for any value but 0 and 1, and flags are kept.
    // Idempotent, and a default record passes unchanged.
    void Sanitize();

    bool operator==(const FKorvathVehicleConfiguration& Other) const = default;
};
