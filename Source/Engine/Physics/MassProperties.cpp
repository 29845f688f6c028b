/*
 * Computes a body's mass, centre of mass and principal inertia from its shapes, and applies
 * overrides to a finished result. ComputeMassProperties first learns whether any shape is
 * simulated, then sums mass and weighted centres, then builds the inertia tensor about the
 * resulting centre, which must be final by that time. Diagonalise reduces the tensor to three
 * principal values and the rotation of their axes. OverrideMassProperties works on such a result
 * without looking at the shapes again.
 */
#include "Engine/Physics/MassProperties.h"

#include "Engine/Core/Matrix.h"
#include "Engine/Physics/PhysicsShape.h"

#include <array>
#include <cmath>

namespace
{
using FMatrix3 = std::array<std::array<double, 3>, 3>;

// Indexed as [row][column], so the matrix times a shape-local column vector gives that vector in
// the body's frame.
FMatrix3 RotationMatrix(const FQuat& Q)
{
    const FVector X = Q.GetAxisX();
    const FVector Y = Q.GetAxisY();
    const FVector Z = Q.GetAxisZ();
    // Columns are the rotated axes.
    return {{{X.X, Y.X, Z.X}, {X.Y, Y.Y, Z.Y}, {X.Z, Y.Z, Z.Z}}};
}

// Jacobi rotations until the off-diagonal part vanishes; Vectors gets the eigenvectors as columns.
void Diagonalise(FMatrix3& A, FMatrix3& Vectors)
{
    Vectors = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A rotation that clears one off-diagonal pair can disturb another, so sweeps over all three
    // pairs repeat; the count caps the work if the tolerance is not met.
    for (int Sweep = 0; Sweep < 50; ++Sweep)
    {
        const double Off = std::abs(A[0][1]) + std::abs(A[0][2]) + std::abs(A[1][2]);
        // The tolerance is relative to the diagonal, so it suits small and large bodies alike, and
        // the <= lets an all-zero matrix finish at once.
        if (Off <= 1e-15 * (std::abs(A[0][0]) + std::abs(A[1][1]) + std::abs(A[2][2])))
        {
            return;
        }
        for (int P = 0; P < 2; ++P)
        {
            for (int Q = P + 1; Q < 3; ++Q)
            {
                // Skipping a pair that is already zero also avoids dividing by zero in Theta.
                if (A[P][Q] == 0.0)
                {
                    continue;
                }
                const double Theta = (A[Q][Q] - A[P][P]) / (2.0 * A[P][Q]);
                // T is the tangent of the angle that clears A[P][Q]. Of the two solutions this is
                // the smaller, at most 45 degrees: equal diagonal entries give Theta 0, T 1, and C
                // and S about 0.707.
                const double T = (Theta >= 0.0 ? 1.0 : -1.0) / (std::abs(Theta) + std::sqrt(Theta * Theta + 1.0));
                const double C = 1.0 / std::sqrt(T * T + 1.0);
                const double S = T * C;
                // Columns are rotated first and rows second, which together keep the matrix
                // symmetric and its eigenvalues unchanged.
                for (int K = 0; K < 3; ++K)
                {
                    const double Akp = A[K][P];
                    const double Akq = A[K][Q];
                    A[K][P] = C * Akp - S * Akq;
                    A[K][Q] = S * Akp + C * Akq;
                }
                for (int K = 0; K < 3; ++K)
                {
                    const double Apk = A[P][K];
                    const double Aqk = A[Q][K];
                    A[P][K] = C * Apk - S * Aqk;
                    A[Q][K] = S * Apk + C * Aqk;
                }
                // The same rotation is accumulated here, so column K of Vectors stays the axis
                // that belongs to A[K][K].
                for (int K = 0; K < 3; ++K)
                {
                    const double Vkp = Vectors[K][P];
                    const double Vkq = Vectors[K][Q];
                    Vectors[K][P] = C * Vkp - S * Vkq;
                    Vectors[K][Q] = S * Vkp + C * Vkq;
                }
            }
        }
    }
}
} // namespace

FPhysicsMassProperties ComputeMassProperties(std::span<const FPhysicsShape> Shapes, double DensityKgPerCm3)
{
    bool bAnySimulated = false;
    for (const FPhysicsShape& Shape : Shapes)
    {
        bAnySimulated = bAnySimulated || (Shape.Geometry && Shape.IsSimulationEnabled());
    }
    double TotalMass = 0.0;
    FVector Moment;
    for (const FPhysicsShape& Shape : Shapes)
    {
        // The second pass repeats this filter and must match it, or the tensor would be taken
        // about the centre of a different set of shapes.
        if (!Shape.Geometry || (bAnySimulated && !Shape.IsSimulationEnabled()))
        {
            continue;
        }
        const double Mass = Shape.Geometry->GetVolume() * DensityKgPerCm3;
        TotalMass += Mass;
        // Weighted by mass: 1 kg at X = 0 and 3 kg at X = 8 sum to 24, and dividing by 4 kg puts
        // the centre at X = 6.
        Moment += Shape.LocalTransform.TransformPositionNoScale(Shape.Geometry->GetCenterOfMass()) * Mass;
    }
    FPhysicsMassProperties Result;
    // The negated comparison also catches NaN, which would pass a plain TotalMass <= 0.0 test.
    if (!(TotalMass > 0.0) || !std::isfinite(TotalMass))
    {
        return Result;
    }
    const FVector Center = Moment / TotalMass;
    FMatrix3 Tensor{};
    for (const FPhysicsShape& Shape : Shapes)
    {
        if (!Shape.Geometry || (bAnySimulated && !Shape.IsSimulationEnabled()))
        {
            continue;
        }
        const double Mass = Shape.Geometry->GetVolume() * DensityKgPerCm3;
        const FVector Local = Shape.Geometry->GetUnitInertia() * Mass;
        const FMatrix3 Rot = RotationMatrix(Shape.LocalTransform.GetRotation());
        // R diag(I) R^T, then the parallel-axis term.
        for (int I = 0; I < 3; ++I)
        {
            for (int J = 0; J < 3; ++J)
            {
                Tensor[I][J] +=
                    Rot[I][0] * Local.X * Rot[J][0] + Rot[I][1] * Local.Y * Rot[J][1] + Rot[I][2] * Local.Z * Rot[J][2];
            }
        }
        const FVector D = Shape.LocalTransform.TransformPositionNoScale(Shape.Geometry->GetCenterOfMass()) - Center;
        const double D2 = D.SizeSquared();
        for (int I = 0; I < 3; ++I)
        {
            for (int J = 0; J < 3; ++J)
            {
                // Shifts the inertia from the shape's centre to the body's. For 2 kg offset by 3
                // cm along X, XX gains 0 while YY and ZZ each gain 18 kg cm2.
                Tensor[I][J] += Mass * ((I == J ? D2 : 0.0) - D[I] * D[J]);
            }
        }
    }
    FMatrix3 Vectors;
    Diagonalise(Tensor, Vectors);
    const FVector AxisX(Vectors[0][0], Vectors[1][0], Vectors[2][0]);
    const FVector AxisY(Vectors[0][1], Vectors[1][1], Vectors[2][1]);
    // The cross product makes the basis right-handed, as a quaternion can only represent a
    // rotation without mirroring.
    const FVector AxisZ = AxisX ^ AxisY;
    const FMatrix Basis(AxisX, AxisY, AxisZ, FVector::ZeroVector);
    Result.Mass = TotalMass;
    Result.CenterOfMass = Center;
    Result.RotationOfMass = FQuat(Basis).GetNormalized();
    // The floor keeps each value above zero, so its reciprocal can be taken.
    Result.PrincipalInertia =
        FVector(std::max(Tensor[0][0], 1e-9), std::max(Tensor[1][1], 1e-9), std::max(Tensor[2][2], 1e-9));
    return Result;
}

FPhysicsMassProperties OverrideMassProperties(const FPhysicsMassProperties& Base, double Mass,
                                              const FVector& CenterOfMassOffset, const FVector& InertiaScale)
{
    FPhysicsMassProperties Result = Base;
    // An unusable mass leaves mass and inertia as computed. With the distribution fixed, inertia
    // grows in proportion to mass: going from 2 kg to 6 kg triples it.
    if (std::isfinite(Mass) && Mass > 0.0)
    {
        Result.PrincipalInertia *= Mass / Base.Mass;
        Result.Mass = Mass;
    }
    if (!CenterOfMassOffset.ContainsNaN())
    {
        Result.CenterOfMass += CenterOfMassOffset;
    }
    // One component that is not positive makes the whole scale ignored. It applies on top of the
    // mass ratio above.
    if (!InertiaScale.ContainsNaN() && InertiaScale.X > 0.0 && InertiaScale.Y > 0.0 && InertiaScale.Z > 0.0)
    {
        Result.PrincipalInertia *= InertiaScale;
    }
    return Result;
}
