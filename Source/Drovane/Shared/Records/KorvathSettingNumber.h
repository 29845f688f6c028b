// The rule every settings record sanitises its numbers by.
#pragma once

#include <cmath>

// A non-finite Value takes Default; above Upper gives Upper; otherwise below Lower gives Lower. The upper bound is
// tested first, so it wins where a dependent range leaves Lower above Upper.
inline double SanitizeSettingNumber(double Value, double Default, double Lower, double Upper)
{
    const double Finite = std::isfinite(Value) ? Value : Default;
    if (Finite > Upper)
    {
        return Upper;
    }
    return Finite >= Lower ? Finite : Lower;
}
