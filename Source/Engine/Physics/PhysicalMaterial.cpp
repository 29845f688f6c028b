/*
 * Reduces two touching surfaces' values to one under a mode chosen from their override flags, and
 * separately copies a material into plain data with unusable numbers replaced.
 */
#include "Engine/Physics/PhysicalMaterial.h"

#include <algorithm>
#include <cmath>

namespace
{
double Combine(double A, double B, EFrictionCombineMode Mode)
{
    switch (Mode)
    {
    case EFrictionCombineMode::Min:
        return std::min(A, B);
    case EFrictionCombineMode::Multiply:
        return A * B;
    case EFrictionCombineMode::Max:
        return std::max(A, B);
    case EFrictionCombineMode::Average:
        break;
    }
    // Average leaves the switch to end here, so a value outside the enumeration also gets a
    // defined result.
    return 0.5 * (A + B);
}

double CheckedValue(double Value, double Default)
{
    return std::isfinite(Value) && Value >= 0.0 ? Value : Default;
}
} // namespace

double CombineMaterialValue(double A, EFrictionCombineMode ModeA, bool bOverrideA, double B, EFrictionCombineMode ModeB,
                            bool bOverrideB)
{
    EFrictionCombineMode Mode = EFrictionCombineMode::Average;
    if (bOverrideA && bOverrideB)
    {
        // Compares the enumerators by declaration order: Min against Multiply picks Multiply, and
        // values 0.5 and 0.8 then give 0.4.
        Mode = std::max(ModeA, ModeB);
    }
    else if (bOverrideA)
    {
        Mode = ModeA;
    }
    else if (bOverrideB)
    {
        Mode = ModeB;
    }
    return Combine(A, B, Mode);
}

FPhysicsMaterialData UPhysicalMaterial::GetData() const
{
    const FPhysicsMaterialData Defaults;
    FPhysicsMaterialData Data;
    Data.Friction = CheckedValue(Friction, Defaults.Friction);
    Data.StaticFriction = CheckedValue(StaticFriction, Defaults.StaticFriction);
    // Too large is capped and unusable falls back: 1.5 becomes 1, while -1 becomes the default
    // 0.3.
    Data.Restitution = std::min(1.0, CheckedValue(Restitution, Defaults.Restitution));
    Data.FrictionCombineMode = FrictionCombineMode;
    Data.RestitutionCombineMode = RestitutionCombineMode;
    Data.bOverrideFrictionCombineMode = bOverrideFrictionCombineMode;
    Data.bOverrideRestitutionCombineMode = bOverrideRestitutionCombineMode;
    return Data;
}
