/*
 * Checks the comparison between the model's mass distribution and one given as a centre, principal
 * inertia and rotation. Helpers convert the model's own result into engine types; the cases then
 * pass it unchanged or with one part altered. Tensor error and centre error are judged separately,
 * which shows that a fault in one does not leak into the other.
 */
#include "Drovane/Vehicle/SelfTest/KorvathMassComparison.h"

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Engine/Core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The rotation of mass a body is given for these principal axes, as the vehicle gives it.
FQuat RotationOf(const FKorvathMassProperties& Mass)
{
    // Two axes are enough, because the third of an orthogonal frame follows from them. Their order
    // must match the order of the principal inertia values, or each value would act about the
    // wrong axis.
    const FKorvathCourseVector& A0 = Mass.PrincipalAxes.Rows[0];
    const FKorvathCourseVector& A1 = Mass.PrincipalAxes.Rows[1];
    return FQuat(FMatrix::MakeFromXY(FVector(A0.X, A0.Y, A0.Z), FVector(A1.X, A1.Y, A1.Z)));
}

FVector CenterOf(const FKorvathMassProperties& Mass)
{
    return FVector(Mass.CenterOfMass.X, Mass.CenterOfMass.Y, Mass.CenterOfMass.Z);
}

FVector InertiaOf(const FKorvathMassProperties& Mass)
{
    return FVector(Mass.PrincipalInertia.X, Mass.PrincipalInertia.Y, Mass.PrincipalInertia.Z);
}
} // namespace

TEST(KorvathMassComparison, TheModelsOwnPrincipalFormRebuildsItsTensor)
{
    // An off-centre cargo tilts the principal axes, so the rotation of mass matters.
    FKorvathVehicleConfiguration Configuration;
    Configuration.CargoMass = 350.0;
    Configuration.CargoOffsetY = 0.55;
    Configuration.RoofMass = 150.0;
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);

    struct FCase
    {
        const char* Name;
        FVector Center;
        FVector Inertia;
        FQuat Rotation;
        double MinimumTensorError; // kg m2
        double MaximumTensorError;
        double CenterError; // m
    };
    const FVector Inertia = InertiaOf(Mass);
    // Without the rotation the error only has to be noticeable, so 1e9 is no real limit. Adding 1
    // to one principal value adds the product of a unit axis with itself to the tensor; its
    // diagonal sums to 1, so the largest entry lies between 1/3 and 1 however the axes tilt.
    // Moving the centre by 2 cm must leave the tensor error at rounding level.
    const FCase Cases[] = {
        {"as the model gives it", CenterOf(Mass), Inertia, RotationOf(Mass), 0.0, 1e-6, 0.0},
        {"without the rotation", CenterOf(Mass), Inertia, FQuat::Identity, 1e-3, 1e9, 0.0},
        {"one principal value off by 1 kg m2", CenterOf(Mass), Inertia + FVector(0.0, 0.0, 1.0), RotationOf(Mass), 0.3,
         1.0, 0.0},
        {"the centre 2 cm aside", CenterOf(Mass) + FVector(0.0, 0.02, 0.0), Inertia, RotationOf(Mass), 0.0, 1e-6, 0.02},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FJsonObject Out;
        std::vector<FJsonValue> Expected;
        std::vector<FJsonValue> Actual;
        const FKorvathMassComparison Result =
            CompareMassDistribution(Out, Mass, Case.Center, Case.Inertia, Case.Rotation, Expected, Actual);
        // Nine values are the full 3 x 3 tensor, written for both sides.
        EXPECT_EQ(Expected.size(), 9u);
        EXPECT_EQ(Actual.size(), 9u);
        EXPECT_GE(Result.TensorErrorKgM2, Case.MinimumTensorError);
        EXPECT_LE(Result.TensorErrorKgM2, Case.MaximumTensorError);
        EXPECT_NEAR(Result.CenterErrorM, Case.CenterError, 1e-12);
        EXPECT_EQ(Out.GetKeys(), (std::vector<std::string>{"actualCenterM", "actualPrincipalInertiaKgM2"}));
    }
}

TEST(KorvathMassComparison, AnInertiaThatIsNoNumberIsAnErrorThatIsNoNumber)
{
    const FKorvathMassProperties Mass = ComputeMassProperties(FKorvathVehicleConfiguration());
    FJsonObject Out;
    std::vector<FJsonValue> Expected;
    std::vector<FJsonValue> Actual;
    // One NaN component is enough to spoil the result. An error gathered by keeping the larger
    // value could lose it, since comparisons with NaN are false.
    const FKorvathMassComparison Result = CompareMassDistribution(
        Out, Mass, CenterOf(Mass), FVector(std::nan(""), 1.0, 1.0), RotationOf(Mass), Expected, Actual);
    // A comparison "error < limit" then fails, as it must.
    EXPECT_FALSE(Result.TensorErrorKgM2 < 0.05);
}
