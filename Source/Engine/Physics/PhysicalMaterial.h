// The surface properties a shape carries into contacts (friction, restitution and how two surfaces combine them),
// as an engine object the game creates and as the plain copy a physics shape holds.
#pragma once

#include "Engine/Object/Object.h"

#include <cstdint>

// How the values of two touching surfaces make the contact's value. When both surfaces override, the larger
// mode in this order wins (Max over Multiply over Min over Average).
enum class EFrictionCombineMode : std::uint8_t
{
    Average,
    Min,
    Multiply,
    Max,
};

// The values a shape's contacts use; copied into the shape so the physics thread never reads a game object.
struct FPhysicsMaterialData
{
    double Friction = 0.7;       // dynamic friction coefficient, [0, inf)
    double StaticFriction = 0.0; // static friction coefficient, [0, inf); the solver uses the larger of the two
    double Restitution = 0.3;    // bounce, [0, 1]
    EFrictionCombineMode FrictionCombineMode = EFrictionCombineMode::Average;
    EFrictionCombineMode RestitutionCombineMode = EFrictionCombineMode::Average;
    bool bOverrideFrictionCombineMode = false;
    bool bOverrideRestitutionCombineMode = false;
};

// Combines one value of two surfaces under their combine modes and override flags.
double CombineMaterialValue(double A, EFrictionCombineMode ModeA, bool bOverrideA, double B, EFrictionCombineMode ModeB,
                            bool bOverrideB);

class UPhysicalMaterial : public UObject
{
    DROVANE_CLASS(UPhysicalMaterial, UObject)

public:
    UPhysicalMaterial() = default;

    double Friction = 0.7;       // [0, inf)
    double StaticFriction = 0.0; // [0, inf)
    double Restitution = 0.3;    // [0, 1]
    EFrictionCombineMode FrictionCombineMode = EFrictionCombineMode::Average;
    EFrictionCombineMode RestitutionCombineMode = EFrictionCombineMode::Average;
    bool bOverrideFrictionCombineMode = false;
    bool bOverrideRestitutionCombineMode = false;

    // The values as a shape stores them; non-finite or negative values take the defaults above.
    FPhysicsMaterialData GetData() const;
};
