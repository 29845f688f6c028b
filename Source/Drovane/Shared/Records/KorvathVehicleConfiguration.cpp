/*
 * Holds a vehicle configuration to its ranges. The field table drives most scalar numbers, while
 * the driven axle, the two arrays and the brake fade end are handled one by one.
 */
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include "Drovane/Shared/Records/KorvathVehicleConfigurationFields.h"

#include <cmath>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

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

    // A non-finite value takes the field's default, read from a default record.
    static const FConfiguration Defaults;
    for (const FKorvathConfigurationField& Field : KorvathConfigurationFields::All)
    {
        // Flags and the driven axle have a null Number pointer and are never ranged, so this test
        // also guards the access below.
        if (Field.bRanged)
        {
            double& Value = this->*Field.Number;
            Value = SanitizeValue(Value, Defaults.*Field.Number, Field.Minimum, Field.Maximum);
        }
    }

    for (double& Pressure : PressureBar)
    {
        Pressure = SanitizeValue(Pressure, 2.2, 0.8, 3.5);
    }
    for (double& Ratio : Gears)
    {
        Ratio = SanitizeValue(Ratio, 1.0, 0.4, 5.0);
    }

    // Must follow the loop, which has clamped BrakeFadeStart: a start of 500 makes the range 600
    // to 1000.
    BrakeFadeEnd = SanitizeValue(BrakeFadeEnd, 700.0, BrakeFadeStart + 100.0, 1000.0);
}
