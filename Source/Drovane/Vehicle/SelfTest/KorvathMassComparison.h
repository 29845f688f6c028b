// The comparison of the mass distribution a body carries with the one the vehicle model expects: centre of mass and
// the inertia tensor rebuilt from the principal inertia and the rotation of mass.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Engine/Core/Json.h"
#include "Engine/Core/Quat.h"

struct FKorvathMassComparison
{
    double CenterErrorM = 0.0;    // m, distance between the two centres
    double TensorErrorKgM2 = 0.0; // kg m2, the largest difference of the nine tensor elements
};

// Adds "actualCenterM" and "actualPrincipalInertiaKgM2" to Out, and the nine expected and actual tensor elements
// (row-major, body axes) to ExpectedTensor and ActualTensor. CenterM in m of the body frame, PrincipalInertia in
// kg m2 about the axes that RotationOfMass turns the body axes into. A non-finite input gives non-finite errors.
FKorvathMassComparison CompareMassDistribution(FJsonObject& Out, const FKorvathMassProperties& Expected,
                                               const FVector& CenterM, const FVector& PrincipalInertia,
                                               const FQuat& RotationOfMass, std::vector<FJsonValue>& ExpectedTensor,
                                               std::vector<FJsonValue>& ActualTensor);

// [X, Y, Z] as a JSON array of three numbers.
std::vector<FJsonValue> MakeVectorJsonArray(double X, double Y, double Z);
