#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cmath>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

struct FScalarRange
{
    double FConfiguration::*Field;
    double Minimum;
    double Maximum;
};

// A non-finite value takes the field's default, read from a default record. Every scalar double but BrakeFadeEnd, whose
// lower bound depends on the sanitised BrakeFadeStart.
constexpr FScalarRange ScalarRanges[] = {
    {&FConfiguration::SprungMass, 800.0, 3500.0},
    {&FConfiguration::UnsprungMass, 20.0, 100.0},
    {&FConfiguration::Wheelbase, 2.0, 4.0},
    {&FConfiguration::Track, 1.3, 2.4},
    {&FConfiguration::ComHeightOffset, -0.4, 0.2},
    {&FConfiguration::Radius, 0.3, 0.6},
    {&FConfiguration::TireWidth, 0.18, 0.4},
    {&FConfiguration::WheelInertia, 1.0, 8.0},
    {&FConfiguration::SpringRate, 20000.0, 100000.0},
    {&FConfiguration::CompressionDamping, 1000.0, 8000.0},
    {&FConfiguration::ReboundDamping, 1000.0, 10000.0},
    {&FConfiguration::RestLength, 0.3, 0.65},
    {&FConfiguration::MaxCompression, 0.15, 0.28},
    {&FConfiguration::MaxDroop, 0.04, 0.18},
    {&FConfiguration::AntiRollRate, 0.0, 30000.0},
    {&FConfiguration::TireStiffness, 100000.0, 400000.0},
    {&FConfiguration::TireDamping, 100.0, 1000.0},
    {&FConfiguration::RearSpringRate, 20000.0, 100000.0},
    {&FConfiguration::RearCompressionDamping, 1000.0, 8000.0},
    {&FConfiguration::RearReboundDamping, 1000.0, 10000.0},
    {&FConfiguration::RearRestLength, 0.3, 0.65},
    {&FConfiguration::RearMaxCompression, 0.15, 0.28},
    {&FConfiguration::RearMaxDroop, 0.04, 0.18},
    {&FConfiguration::RearAntiRollRate, 0.0, 30000.0},
    {&FConfiguration::FrontAxleRollInertia, 20.0, 180.0},
    {&FConfiguration::RearAxleRollInertia, 20.0, 180.0},
    {&FConfiguration::FrontRadiusArmLength, 0.85, 1.4},
    {&FConfiguration::RearRadiusArmLength, 0.85, 1.4},
    {&FConfiguration::DriverMass, 0.0, 120.0},
    {&FConfiguration::PassengerMass, 0.0, 120.0},
    {&FConfiguration::CargoMass, 0.0, 500.0},
    {&FConfiguration::RoofMass, 0.0, 200.0},
    {&FConfiguration::FuelMass, 0.0, 90.0},
    {&FConfiguration::CargoOffsetY, -0.65, 0.65},
    {&FConfiguration::RcsEquipmentMass, 0.0, 1000.0},
    {&FConfiguration::RcsAirMass, 0.0, 300.0},
    {&FConfiguration::LongitudinalStiffness, 30000.0, 160000.0},
    {&FConfiguration::LateralStiffness, 30000.0, 160000.0},
    {&FConfiguration::RelaxationLength, 0.05, 0.6},
    {&FConfiguration::PeakTorque, 100.0, 650.0},
    {&FConfiguration::EngineInertia, 0.15, 1.0},
    {&FConfiguration::IdleRpm, 650.0, 1200.0},
    {&FConfiguration::MaxRpm, 4000.0, 7500.0},
    {&FConfiguration::ReverseRatio, 2.0, 5.0},
    {&FConfiguration::FinalDrive, 2.5, 5.5},
    {&FConfiguration::LowRangeRatio, 1.5, 4.0},
    {&FConfiguration::Efficiency, 0.7, 1.0},
    {&FConfiguration::ClutchCapacity, 300.0, 1000.0},
    {&FConfiguration::MaxBrakeTorque, 1000.0, 4000.0},
    {&FConfiguration::BrakeApplySeconds, 0.02, 0.3},
    {&FConfiguration::BrakeReleaseSeconds, 0.02, 0.3},
    {&FConfiguration::BrakeHeatCapacity, 8000.0, 40000.0},
    {&FConfiguration::BrakeCooling, 10.0, 100.0},
    {&FConfiguration::BrakeFadeStart, 150.0, 500.0},
    {&FConfiguration::HillHoldSeconds, 0.5, 4.0},
    {&FConfiguration::DescentSpeed, 0.8, 5.0},
    {&FConfiguration::BrakeFrontFraction, 0.5, 0.8},
    {&FConfiguration::DragArea, 0.4, 1.8},
    {&FConfiguration::AmbientC, -10.0, 45.0},
    {&FConfiguration::SteeringDegrees, 20.0, 42.0},
    {&FConfiguration::SteeringRate, 0.3, 4.0},
    {&FConfiguration::DeadZone, 0.0, 0.3},
    {&FConfiguration::SteeringResponseSeconds, 0.04, 0.3},
    {&FConfiguration::GamepadSteeringExponent, 1.0, 2.5},
};

double SanitizeValue(double Value, double Replacement, double Minimum, double Maximum)
{
    if (!std::isfinite(Value))
    {
        return Replacement;
    }
    if (Value > Maximum)
    {
        return Maximum;
    }
    if (Value < Minimum)
    {
        return Minimum;
    }
    return Value;
}
} // namespace

void FKorvathVehicleConfiguration::Sanitize()
{
    // Read as unsigned so that a negative value counts as "above 1".
    if (static_cast<uint32_t>(TwoWheelDriveAxle) > 1u)
    {
        TwoWheelDriveAxle = 0;
    }

    static const FConfiguration Defaults;
    for (const FScalarRange& Range : ScalarRanges)
    {
        double& Value = this->*Range.Field;
        Value = SanitizeValue(Value, Defaults.*Range.Field, Range.Minimum, Range.Maximum);
    }

    for (double& Pressure : PressureBar)
    {
        Pressure = SanitizeValue(Pressure, 2.2, 0.8, 3.5);
    }
    for (double& Ratio : Gears)
    {
        Ratio = SanitizeValue(Ratio, 1.0, 0.4, 5.0);
    }

    BrakeFadeEnd = SanitizeValue(BrakeFadeEnd, 700.0, BrakeFadeStart + 100.0, 1000.0);
}
