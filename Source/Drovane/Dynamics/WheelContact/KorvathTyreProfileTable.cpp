/*
 * Tabulates how a unit tyre's penetration integral grows as it sinks into a flat plane, then reads
 * that curve backwards to get the depth for a given integral. The first request integrates the
 * tyre section once per entry; later lookups only read the entries. A lookup finds its segment by
 * binary search and solves that segment's cubic for the depth and its rate.
 */
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"

#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <algorithm>
#include <cmath>

namespace
{
FKorvathTyreProfileTable BuildTyreProfileTable()
{
    FKorvathTyreProfileTable Table;
    FKorvathWheelShape Unit;
    Unit.Axis = {0.0, 1.0, 0.0};
    Unit.Radius = 1.0;
    Unit.HalfWidth = 1.0;
    Unit.RimRadius = KorvathRimRadiusRatio;
    Unit.SidewallRadius = KorvathSidewallRadiusRatio;
    for (int Index = 0; Index < FKorvathTyreProfileTable::EntryCount; ++Index)
    {
        // The plane is z = 0, so lowering the centre from 1 sets the depth: entry 512 puts it at
        // 0.75, a depth of 0.25.
        Unit.Center = {0.0, 0.0, 1.0 - Index * FKorvathTyreProfileTable::DepthStep};
        // Made afresh for each entry because the integral normalises the caller's vector in place.
        FKorvathCourseVector Up{0.0, 0.0, 1.0};
        const FKorvathPatchIntegral Integral = IntegrateSectionAgainstPlane(Unit, Up, 0.0);
        Table.Penetration[Index] = Integral.Penetration;
        Table.DepthRate[Index] = -Integral.CenterGradient.Z;
    }
    return Table;
}

struct FHermiteValue
{
    double Value = 0.0;
    double Slope = 0.0; // derivative with respect to the segment fraction
};

FHermiteValue EvaluateSegment(const FKorvathTyreProfileTable& Table, int Segment, double F)
{
    const double H = FKorvathTyreProfileTable::DepthStep;
    const double A0 = Table.Penetration[Segment];
    const double A1 = Table.Penetration[Segment + 1];
    // Stored rates are per unit depth; the segment length turns them into slopes per F.
    const double B0 = Table.DepthRate[Segment] * H;
    const double B1 = Table.DepthRate[Segment + 1] * H;
    const double F2 = F * F;
    const double F3 = F2 * F;
    return {(2.0 * F3 - 3.0 * F2 + 1.0) * A0 + (F3 - 2.0 * F2 + F) * B0 + (3.0 * F2 - 2.0 * F3) * A1 + (F3 - F2) * B1,
            (6.0 * F2 - 6.0 * F) * A0 + (3.0 * F2 - 4.0 * F + 1.0) * B0 + (6.0 * F - 6.0 * F2) * A1 +
                (3.0 * F2 - 2.0 * F) * B1};
}
} // namespace

const FKorvathTyreProfileTable& GetTyreProfileTable()
{
    static const FKorvathTyreProfileTable Table = BuildTyreProfileTable();
    return Table;
}

FKorvathValueRate TyreProfileTable(double X)
{
    return InvertTyreProfile(GetTyreProfileTable(), X);
}

FKorvathValueRate InvertTyreProfile(const FKorvathTyreProfileTable& Table, double X)
{
    constexpr int Last = FKorvathTyreProfileTable::EntryCount - 1;
    // Written as a negation so that NaN also ends here.
    if (!(X > 0.0))
    {
        return {};
    }
    if (X >= Table.Penetration[Last])
    {
        return {2.0, 0.0};
    }
    const auto Upper = std::upper_bound(Table.Penetration.begin(), Table.Penetration.end(), X);
    // X is below the last entry here, so Upper is never the end and Segment + 1 stays in range.
    const int Segment = std::max(static_cast<int>(Upper - Table.Penetration.begin()) - 1, 0);
    const double A0 = Table.Penetration[Segment];
    const double A1 = Table.Penetration[Segment + 1];

    double F = std::clamp((X - A0) / std::max(A1 - A0, 1e-30), 0.0, 1.0);
    double Low = 0.0;
    double High = 1.0;
    const double Tolerance = std::max(1e-13 * X, 1e-25);
    FHermiteValue H = EvaluateSegment(Table, Segment, F);
    for (int Iteration = 0; Iteration < 24; ++Iteration)
    {
        if (std::fabs(H.Value - X) < Tolerance)
        {
            break;
        }
        if (X < H.Value)
        {
            High = F;
        }
        else
        {
            Low = F;
        }
        // Bisection is the fallback when the slope is too flat or the Newton step would leave the
        // bracket.
        double Next = 0.5 * (Low + High);
        if (H.Slope > 1e-30)
        {
            const double Step = F - (H.Value - X) / H.Slope;
            if (Step > Low && Step < High)
            {
                Next = Step;
            }
        }
        F = Next;
        H = EvaluateSegment(Table, Segment, F);
    }
    const double Depth = (Segment + F) * FKorvathTyreProfileTable::DepthStep;
    // Chain rule: depth per F divided by penetration per F.
    return {Depth, H.Slope > 1e-30 ? FKorvathTyreProfileTable::DepthStep / H.Slope : 0.0};
}
