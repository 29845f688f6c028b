/*
 * Reduces the vehicle to eight point masses with box-like inertias of their own and derives the
 * rigid-body properties from them. The total mass and centre of mass come first, because the
 * inertia tensor is summed about that centre. Jacobi rotations then diagonalise a copy of the
 * tensor, which yields the principal inertias and axes, and the axle loads follow from the
 * finished mass and centre.
 */
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"

#include <cmath>

namespace
{
using namespace KorvathMath;

struct FPointMass
{
    double Mass;
    FKorvathCourseVector Position;
    FKorvathCourseVector OwnInertia; // diagonal, about the point's own centre
};

// A, B and C are the box's edge lengths along X, Y and Z. The result is proportional to Mass, so
// an absent load with zero mass contributes nothing.
FKorvathCourseVector BoxInertia(double Mass, double A, double B, double C)
{
    return {Mass * (B * B + C * C) / 12.0, Mass * (A * A + C * C) / 12.0, Mass * (A * A + B * B) / 12.0};
}

double& At(FKorvathMatrix3& M, int Row, int Column)
{
    return Component(M.Rows[Row], Column);
}
} // namespace

// Moment balance with the axles half a wheelbase ahead of and behind the body origin: a centre of
// mass 0.135 m forward on a 2.7 m wheelbase puts 0.55 of the mass on the front. The shares add up
// to MassKg; Wheelbase must not be zero.
void ComputeAxleLoads(FKorvathMassProperties& Properties, double Wheelbase)
{
    Properties.FrontAxleLoad = (0.5 + Properties.CenterOfMass.X / Wheelbase) * Properties.MassKg;
    Properties.RearAxleLoad = (0.5 - Properties.CenterOfMass.X / Wheelbase) * Properties.MassKg;
}

FKorvathMassProperties ComputeMassProperties(const FKorvathVehicleConfiguration& C)
{
    const double Sprung = C.SprungMass;
    const FPointMass Points[8] = {
        {Sprung,
         {0.0, 0.0, C.ComHeightOffset},
         {0.5135135135135135 * Sprung, 1.6756756756756757 * Sprung, 1.837837837837838 * Sprung}},
        {C.DriverMass, {-0.1, -0.36, 0.55}, BoxInertia(C.DriverMass, 0.45, 0.45, 1.0)},
        {C.PassengerMass, {-0.1, 0.36, 0.55}, BoxInertia(C.PassengerMass, 0.45, 0.45, 1.0)},
        {C.CargoMass, {-1.2, C.CargoOffsetY, 0.5}, BoxInertia(C.CargoMass, 0.8, 1.0, 0.5)},
        {C.RoofMass, {-0.65, 0.0, 1.3}, BoxInertia(C.RoofMass, 0.8, 1.1, 0.35)},
        {C.FuelMass, {-1.15, 0.0, -0.25}, BoxInertia(C.FuelMass, 0.5, 0.6, 0.25)},
        {C.RcsEquipmentMass, {0.0, 0.0, -0.1}, BoxInertia(C.RcsEquipmentMass, 1.2, 0.8, 0.35)},
        {C.RcsAirMass, {0.0, 0.0, -0.1}, BoxInertia(C.RcsAirMass, 1.2, 0.8, 0.35)},
    };

    FKorvathMassProperties Result;
    // The member starts at 1850 by default, so it has to be cleared before summing.
    Result.MassKg = 0.0;
    FKorvathCourseVector Moment;
    for (const FPointMass& Point : Points)
    {
        Result.MassKg += Point.Mass;
        Moment = Moment + Point.Position * Point.Mass;
    }
    Result.CenterOfMass = Moment * (1.0 / Result.MassKg);

    // A default matrix is the identity, which would add 1 to each diagonal term; the sum needs a
    // true zero. V below relies on that same identity default.
    FKorvathMatrix3 Tensor = FKorvathMassProperties::Zero();
    for (const FPointMass& Point : Points)
    {
        const FKorvathCourseVector D = Point.Position - Result.CenterOfMass;
        const double D2 = Dot(D, D);
        for (int Row = 0; Row < 3; ++Row)
        {
            for (int Column = 0; Column < 3; ++Column)
            {
                const double Identity = Row == Column ? D2 : 0.0;
                // Parallel-axis term: 100 kg at 1 m along X adds 100 kg m2 about Y and Z and
                // nothing about X.
                At(Tensor, Row, Column) += Point.Mass * (Identity - Component(D, Row) * Component(D, Column));
            }
            At(Tensor, Row, Row) += Component(Point.OwnInertia, Row);
        }
    }
    Result.InertiaTensor = Tensor;

    // Jacobi: A' = J^T A J with J the identity except J_pp = J_qq = c, J_pq = s, J_qp = -s; the angle
    // atan2(2 a_pq, a_qq - a_pp) / 2 zeroes a'_pq for exactly this orientation of the rotation.
    FKorvathMatrix3 A = Tensor;
    FKorvathMatrix3 V;
    // Each pass zeroes the largest off-diagonal term, which may partly refill the other two, so
    // the passes repeat until all are below 1e-10 or 24 are done.
    for (int Rotation = 0; Rotation < 24; ++Rotation)
    {
        int P = 0;
        int Q = 1;
        double Largest = -1.0;
        for (int Row = 0; Row < 3; ++Row)
        {
            for (int Column = Row + 1; Column < 3; ++Column)
            {
                if (std::abs(At(A, Row, Column)) > Largest)
                {
                    Largest = std::abs(At(A, Row, Column));
                    P = Row;
                    Q = Column;
                }
            }
        }
        if (!(Largest >= 1e-10))
        {
            break;
        }
        const double Theta = 0.5 * std::atan2(2.0 * At(A, P, Q), At(A, Q, Q) - At(A, P, P));
        const double Cs = std::cos(Theta);
        const double Sn = std::sin(Theta);
        // Columns p and q of A and V: A <- A J, V <- V J.
        for (int K = 0; K < 3; ++K)
        {
            // Both old values are read before either is written, since each new column mixes the
            // two.
            const double Akp = At(A, K, P);
            const double Akq = At(A, K, Q);
            At(A, K, P) = Cs * Akp - Sn * Akq;
            At(A, K, Q) = Sn * Akp + Cs * Akq;
            const double Vkp = At(V, K, P);
            const double Vkq = At(V, K, Q);
            At(V, K, P) = Cs * Vkp - Sn * Vkq;
            At(V, K, Q) = Sn * Vkp + Cs * Vkq;
        }
        // Rows p and q: A <- J^T A.
        for (int K = 0; K < 3; ++K)
        {
            const double Apk = At(A, P, K);
            const double Aqk = At(A, Q, K);
            At(A, P, K) = Cs * Apk - Sn * Aqk;
            At(A, Q, K) = Sn * Apk + Cs * Aqk;
        }
    }
    Result.PrincipalInertia = {At(A, 0, 0), At(A, 1, 1), At(A, 2, 2)};
    // The rotations gather the axes in V's columns, while the result stores them as rows. Their
    // order matches PrincipalInertia and is not sorted by size.
    Result.PrincipalAxes = Transposed(V);
    Result.PrincipalAxes.Rows[2] = Normalized(Cross(Result.PrincipalAxes.Rows[0], Result.PrincipalAxes.Rows[1]));

    ComputeAxleLoads(Result, C.Wheelbase);
    return Result;
}
