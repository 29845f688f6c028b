/*
 * Measures how far a body's actual mass distribution lies from the expected one and writes both
 * down for the run report. The actual tensor arrives as three principal moments and a rotation, so
 * it is first rebuilt in body axes and can then be compared element by element. The centre and
 * principal moments go straight into the report object, while the tensor elements go into arrays
 * that the caller owns.
 */
#include "Drovane/Vehicle/SelfTest/KorvathMassComparison.h"

#include <algorithm>
#include <cmath>

std::vector<FJsonValue> MakeVectorJsonArray(double X, double Y, double Z)
{
    return {FJsonValue::MakeNumber(X), FJsonValue::MakeNumber(Y), FJsonValue::MakeNumber(Z)};
}

FKorvathMassComparison CompareMassDistribution(FJsonObject& Out, const FKorvathMassProperties& Expected,
                                               const FVector& CenterM, const FVector& PrincipalInertia,
                                               const FQuat& RotationOfMass, std::vector<FJsonValue>& ExpectedTensor,
                                               std::vector<FJsonValue>& ActualTensor)
{
    Out.SetArrayField("actualCenterM", MakeVectorJsonArray(CenterM.X, CenterM.Y, CenterM.Z));
    Out.SetArrayField("actualPrincipalInertiaKgM2",
                      MakeVectorJsonArray(PrincipalInertia.X, PrincipalInertia.Y, PrincipalInertia.Z));
    FKorvathMassComparison Result;
    const FKorvathCourseVector& C = Expected.CenterOfMass;
    // Both centres have to be in the same body frame and in metres. A NaN coordinate carries
    // through to the error.
    Result.CenterErrorM = std::sqrt((CenterM.X - C.X) * (CenterM.X - C.X) + (CenterM.Y - C.Y) * (CenterM.Y - C.Y) +
                                    (CenterM.Z - C.Z) * (CenterM.Z - C.Z));
    // Column k of R is principal axis k in body axes; the tensor is R diag(I) R^T.
    const FVector Axes[3] = {RotationOfMass.RotateVector(FVector(1.0, 0.0, 0.0)),
                             RotationOfMass.RotateVector(FVector(0.0, 1.0, 0.0)),
                             RotationOfMass.RotateVector(FVector(0.0, 0.0, 1.0))};
    const double Inertia[3] = {PrincipalInertia.X, PrincipalInertia.Y, PrincipalInertia.Z};
    const auto Component = [](const FVector& V, int Index) { return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z); };
    const auto ExpectedRow = [&Expected](int Row) -> const FKorvathCourseVector&
    { return Expected.InertiaTensor.Rows[Row]; };
    for (int Row = 0; Row < 3; ++Row)
    {
        for (int Column = 0; Column < 3; ++Column)
        {
            double Actual = 0.0;
            for (int K = 0; K < 3; ++K)
            {
                // Element (Row, Column) sums each principal moment times the two matching
                // components of its axis. Moments 1, 2, 3 turned 90 degrees about z give the
                // diagonal 2, 1, 3, because the first principal axis then lies along body y.
                Actual += Component(Axes[K], Row) * Inertia[K] * Component(Axes[K], Column);
            }
            const FKorvathCourseVector& E = ExpectedRow(Row);
            const double Wanted = Column == 0 ? E.X : (Column == 1 ? E.Y : E.Z);
            // Elements are appended and the arrays are not cleared, so one call adds nine entries
            // to whatever they already hold.
            ExpectedTensor.push_back(FJsonValue::MakeNumber(Wanted));
            ActualTensor.push_back(FJsonValue::MakeNumber(Actual));
            // Once a NaN is stored no later error compares greater than it, so it lasts to the end
            // of the loops.
            const double Error = std::abs(Actual - Wanted);
            // A non-finite error must survive the maximum, which std::max would drop.
            Result.TensorErrorKgM2 =
                std::isnan(Error) || Error > Result.TensorErrorKgM2 ? Error : Result.TensorErrorKgM2;
        }
    }
    return Result;
}
