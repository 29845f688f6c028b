/*
 * Checks the mass, centre of mass, inertia tensor and axle loads computed from a vehicle
 * configuration, first against fixed numbers and then against relations that must hold for
 * whatever load is added. ComputeMassProperties is called directly for the values, and Rebuild
 * turns its principal form back into a tensor for comparison with the original. The last test goes
 * through the vehicle model instead, where a refresh must skip the costly part when no mass input
 * changed and otherwise carry the new results into the model's state.
 */
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace KorvathMath;

// R^T diag(P) R with the rows of R as axes: the tensor rebuilt from its principal form.
FKorvathMatrix3 Rebuild(const FKorvathMassProperties& M)
{
    FKorvathMatrix3 Out = FKorvathMassProperties::Zero();
    for (int K = 0; K < 3; ++K)
    {
        const FKorvathCourseVector& Axis = M.PrincipalAxes.Rows[K];
        const double I = Component(M.PrincipalInertia, K);
        for (int Row = 0; Row < 3; ++Row)
        {
            // Adds the outer product of the axis with itself, weighted by its principal value, one
            // row at a time. The axis enters twice, so its sign has no effect on the result.
            Out.Rows[Row] = Out.Rows[Row] + Axis * (I * Component(Axis, Row));
        }
    }
    return Out;
}
} // namespace

TEST(MassProperties, DefaultAndDriverOnly)
{
    FKorvathVehicleConfiguration Default;
    const FKorvathMassProperties D = ComputeMassProperties(Default);
    EXPECT_DOUBLE_EQ(D.MassKg, 1850.0);
    EXPECT_NEAR(D.CenterOfMass.Z, -0.22, 1e-12);
    EXPECT_NEAR(D.InertiaTensor.Rows[0].X, 950.0, 1e-9);
    EXPECT_NEAR(D.InertiaTensor.Rows[1].Y, 3100.0, 1e-9);
    EXPECT_NEAR(D.InertiaTensor.Rows[2].Z, 3400.0, 1e-9);
    // Axle loads are in kilograms, not newtons: the two halves of 1850.
    EXPECT_NEAR(D.FrontAxleLoad, 925.0, 1e-9);
    EXPECT_NEAR(D.RearAxleLoad, 925.0, 1e-9);
    for (int K = 0; K < 3; ++K)
    {
        // An axis and its opposite are equally valid, so only the size of the component counts.
        // The check also fixes the order: without added loads, axis K lies along body axis K.
        EXPECT_NEAR(std::abs(Component(D.PrincipalAxes.Rows[K], K)), 1.0, 1e-12) << K;
    }

    FKorvathVehicleConfiguration Driver;
    Driver.DriverMass = 80.0;
    const FKorvathMassProperties M = ComputeMassProperties(Driver);
    EXPECT_DOUBLE_EQ(M.MassKg, 1930.0);
    // These numbers match 80 kg at (-0.1, -0.36, 0.55): for z, (1850 * -0.22 + 80 * 0.55) / 1930 =
    // -0.188083. The centre moves slightly back, so the rear axle carries more than the even 965.
    EXPECT_NEAR(M.CenterOfMass.X, -0.004145, 1e-6);
    EXPECT_NEAR(M.CenterOfMass.Y, -0.014922, 1e-6);
    EXPECT_NEAR(M.CenterOfMass.Z, -0.188083, 1e-6);
    EXPECT_NEAR(M.FrontAxleLoad, 962.24, 0.01);
    EXPECT_NEAR(M.RearAxleLoad, 967.76, 0.01);
}

// The loads below put products of inertia into the tensor; the principal axes must diagonalise it.
TEST(MassProperties, JacobiRotationsReachDiagonal)
{
    struct FCase
    {
        const char* Name;
        double Driver, Cargo, CargoY, Roof, Fuel;
    };
    const FCase Cases[] = {
        {"driver only", 120.0, 0.0, 0.0, 0.0, 0.0},
        {"offset cargo", 0.0, 500.0, 0.65, 0.0, 0.0},
        {"everything", 120.0, 500.0, -0.65, 200.0, 90.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleConfiguration C;
        C.DriverMass = Case.Driver;
        C.CargoMass = Case.Cargo;
        C.CargoOffsetY = Case.CargoY;
        C.RoofMass = Case.Roof;
        C.FuelMass = Case.Fuel;
        const FKorvathMassProperties M = ComputeMassProperties(C);
        const FKorvathMatrix3& A = M.PrincipalAxes;
        for (int P = 0; P < 3; ++P)
        {
            EXPECT_NEAR(Length(A.Rows[P]), 1.0, 1e-12) << Case.Name;
            for (int Q = 0; Q < 3; ++Q)
            {
                // Off-diagonal of axes^T-rotated tensor: a_p . (I a_q).
                const FKorvathCourseVector IAq = ToInner(M.InertiaTensor, A.Rows[Q]);
                // Entry P, Q of the tensor seen in the principal axes. Off the diagonal it must
                // vanish; on it, it must equal the principal value stored at the same index, which
                // also catches values paired with the wrong axis.
                const double Value = Dot(A.Rows[P], IAq);
                if (P != Q)
                {
                    EXPECT_NEAR(Value, 0.0, 1e-8) << Case.Name << " " << P << Q;
                    EXPECT_NEAR(Dot(A.Rows[P], A.Rows[Q]), 0.0, 1e-12) << Case.Name;
                }
                else
                {
                    EXPECT_NEAR(Value, Component(M.PrincipalInertia, P), 1e-8) << Case.Name;
                }
            }
        }
        // Without products of inertia the tensor would already be diagonal and the checks above
        // would pass with no rotation done.
        EXPECT_GT(std::abs(M.InertiaTensor.Rows[0].Y) + std::abs(M.InertiaTensor.Rows[0].Z) +
                      std::abs(M.InertiaTensor.Rows[1].Z),
                  1.0)
            << Case.Name << ": the case must exercise products of inertia";
        const FKorvathMatrix3 Back = Rebuild(M);
        for (int Row = 0; Row < 3; ++Row)
        {
            EXPECT_NEAR(Length(Back.Rows[Row] - M.InertiaTensor.Rows[Row]), 0.0, 1e-8) << Case.Name;
        }
        // The earlier checks can't see a flipped axis; a positive triple product shows that the
        // axes form a rotation and not a mirror image.
        EXPECT_GT(Dot(Cross(A.Rows[0], A.Rows[1]), A.Rows[2]), 0.0) << Case.Name << ": right-handed";
    }
}

TEST(MassProperties, RefreshRecomputesOnlyForMassInputs)
{
    FKorvathVehicleModel Model;
    Model.MassProperties.InertiaTensor.Rows[0].X = 1.0; // marker: survives when nothing is recomputed
    Model.Configuration.Wheelbase = 2.0;
    Model.RefreshMassProperties();
    EXPECT_DOUBLE_EQ(Model.MassProperties.InertiaTensor.Rows[0].X, 1.0);
    // The centre of mass lies midway between the axles, so the split stays at 925 for the shorter
    // wheelbase too.
    EXPECT_NEAR(Model.MassProperties.FrontAxleLoad, (0.5 - 0.0) * 1850.0, 1e-9);

    // Cargo is a mass input, so this refresh must overwrite the marker of 1, and the added 100 kg
    // must reach the model's state and move load to the rear axle.
    Model.Configuration.CargoMass = 100.0;
    Model.RefreshMassProperties();
    EXPECT_GT(Model.MassProperties.InertiaTensor.Rows[0].X, 950.0);
    EXPECT_DOUBLE_EQ(Model.State.VehicleMass, 1950.0);
    EXPECT_LT(Model.MassProperties.FrontAxleLoad, Model.MassProperties.RearAxleLoad);
    EXPECT_NEAR(Model.MassProperties.FrontAxleLoad + Model.MassProperties.RearAxleLoad, 1950.0, 1e-9);
    EXPECT_EQ(Model.State.CenterOfGravity, Model.MassProperties.CenterOfMass);
}
