// The vertex searches of the compensated split against a general linear-programme solver, over a grid of
// commands and two loadings.
#include "Drovane/Rcs/KorvathRcsPitchAllocation.h"

#include "RcsTestKit.h"

#include <glpk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// An absolute limit works here because BuildRegion scales both rows to a largest entry of 1, so
// pitch, roll and totals are all of order 1. It must stay above the 1e-8 by which a vertex may lie
// outside the region.
constexpr double Tolerance = 1e-7;

// The region as the compensated split sets it up for a command (collective, roll), with the baseline's pitch.
struct FRegion
{
    FKorvathRcsAllocationProblem Problem;
    // PitchRow . f of the baseline split, in the scaled units of PitchRow; FindRcsPitchRange takes
    // it as its starting value.
    double StartPitch = 0.0;
};

// Takes the direct split at zero pitch as the baseline and freezes its roll as the value each
// other split has to keep. At least one nozzle must give a non-zero roll and one a non-zero pitch
// acceleration, because the rows are divided by the largest magnitudes.
FRegion BuildRegion(double Collective, double Roll, const FKorvathMassProperties& Mass,
                    const FKorvathRcsNozzleLayout& Layout)
{
    bool bSaturated = false;
    const FKorvathRcsVerticalFractions Baseline = SolveRcsDirectSplit(Collective, Roll, 0.0, Mass, Layout, bSaturated);
    const auto Accelerations = ComputeRcsVerticalAccelerations(Mass, Layout);
    double RollScale = 0.0;
    double PitchScale = 0.0;
    for (const FKorvathCourseVector& Acceleration : Accelerations)
    {
        // Accelerations of 2e-4 and -4e-4 would become row entries of 0.5 and -1. Unscaled
        // per-newton figures are so small that a comparison at 1e-7 would say little.
        RollScale = std::max(RollScale, std::abs(Acceleration.X));
        PitchScale = std::max(PitchScale, std::abs(Acceleration.Y));
    }
    FRegion Region;
    FKorvathRcsAllocationProblem& Problem = Region.Problem;
    // The collective is a mean over four nozzles, so 0.2 allows a total of 0.8 of one nozzle's
    // full thrust, spread in any way the roll permits.
    Problem.SumLimit = 4.0 * Collective;
    // Full roll shuts one side. An upper limit of 0 stops the solver from reopening it to gain
    // pitch or total; only the shut side is written, so the other limits keep their initial
    // values.
    if (Roll <= -1.0)
    {
        Problem.Upper[0] = Problem.Upper[2] = 0.0;
    }
    if (Roll >= 1.0)
    {
        Problem.Upper[1] = Problem.Upper[3] = 0.0;
    }
    for (int Index = 0; Index < 4; ++Index)
    {
        Problem.RollRow[Index] = Accelerations[Index].X / RollScale;
        Problem.PitchRow[Index] = Accelerations[Index].Y / PitchScale;
        // Both sums use the scaled rows, so they must follow the scaling above. They add to the
        // fields' initial values, which therefore have to be zero.
        Problem.RollValue += Baseline[Index] * Problem.RollRow[Index];
        Region.StartPitch += Baseline[Index] * Problem.PitchRow[Index];
    }
    return Region;
}

// Optimises Objective . f over the region, with PitchRow . f = *Pitch when given; nothing when infeasible.
std::optional<double> SolveWithGlpk(const FKorvathRcsAllocationProblem& Problem,
                                    const FKorvathRcsVerticalFractions& Objective, bool bMaximise,
                                    std::optional<double> Pitch)
{
    glp_prob* Lp = glp_create_prob();
    glp_set_obj_dir(Lp, bMaximise ? GLP_MAX : GLP_MIN);
    // Rows are roll, total and, when a pitch is given, pitch. The order has to match Entries
    // below, and leaving out the third row is what lets the pitch itself serve as the objective.
    const int Rows = Pitch ? 3 : 2;
    glp_add_rows(Lp, Rows);
    glp_set_row_bnds(Lp, 1, GLP_FX, Problem.RollValue, Problem.RollValue);
    // GLP_UP ignores the lower bound, so the 0.0 is only a placeholder; the column bounds already
    // keep the total from going negative.
    glp_set_row_bnds(Lp, 2, GLP_UP, 0.0, Problem.SumLimit);
    if (Pitch)
    {
        glp_set_row_bnds(Lp, 3, GLP_FX, *Pitch, *Pitch);
    }
    glp_add_cols(Lp, 4);
    // GLPK's arrays start at index 1.
    int RowIndex[13] = {};
    // Room for 4 columns of 3 rows plus the unused element 0 makes 13.
    int ColumnIndex[13] = {};
    double Values[13] = {};
    int Count = 0;
    for (int Column = 1; Column <= 4; ++Column)
    {
        const double Upper = Problem.Upper[Column - 1];
        // GLPK wants distinct bounds for GLP_DB and refuses to solve when they are equal, so a
        // nozzle shut by full roll has to be declared fixed at 0.
        glp_set_col_bnds(Lp, Column, Upper > 0.0 ? GLP_DB : GLP_FX, 0.0, Upper);
        glp_set_obj_coef(Lp, Column, Objective[Column - 1]);
        const double Entries[3] = {Problem.RollRow[Column - 1], 1.0, Problem.PitchRow[Column - 1]};
        for (int Row = 1; Row <= Rows; ++Row)
        {
            // Counting before storing fills elements 1 to 12 with a pitch row, or 1 to 8 without
            // one.
            ++Count;
            RowIndex[Count] = Row;
            ColumnIndex[Count] = Column;
            Values[Count] = Entries[Row - 1];
        }
    }
    glp_load_matrix(Lp, Count, RowIndex, ColumnIndex, Values);
    glp_smcp Parameters;
    glp_init_smcp(&Parameters);
    Parameters.msg_lev = GLP_MSG_OFF;
    // Floating-point simplex: its feasibility tolerance covers the 1e-8 by which the vertex search may let a vertex
    // lie outside the region, which exact arithmetic would call infeasible at the ends of the pitch range.
    glp_simplex(Lp, &Parameters);
    std::optional<double> Result;
    // An infeasible problem and a failed solve both end here without a result, so callers must
    // test the optional before reading it.
    if (glp_get_status(Lp) == GLP_OPT)
    {
        Result = glp_get_obj_val(Lp);
    }
    // The objective value has been copied out by now; the problem is freed whether or not a
    // solution was found.
    glp_delete_prob(Lp);
    return Result;
}

double Total(const FKorvathRcsVerticalFractions& Fractions)
{
    return Fractions[0] + Fractions[1] + Fractions[2] + Fractions[3];
}
} // namespace

// Each of the 40 commands is checked twice: first the bare searches on the region, then the whole
// split, whose reached pitch is fed back to GLPK as a fixed row.
TEST(KorvathRcsPitchAllocationLp, RangeAndBestTotalMatchALinearProgrammeSolver)
{
    glp_term_out(GLP_OFF);
    FRcsTestKit Centred;
    FRcsTestKit OffCentre;
    OffCentre.Model.Configuration.CargoMass = 400.0;
    OffCentre.Model.Configuration.CargoOffsetY = 0.45;
    OffCentre.Model.Configuration.RoofMass = 80.0;
    // With these coefficients the objective is the sum of the fractions, that is, the total lift.
    const FKorvathRcsVerticalFractions Ones = {1.0, 1.0, 1.0, 1.0};

    int Compared = 0;
    for (const FRcsTestKit* Kit : {&Centred, &OffCentre})
    {
        const FKorvathMassProperties Mass = Kit->Mass();
        const FKorvathRcsNozzleLayout Layout = Kit->Layout();
        for (const double Collective : {0.2, 0.5, 0.9, 1.0})
        {
            for (const double Roll : {-1.0, -0.6, 0.0, 0.35, 1.0})
            {
                SCOPED_TRACE(testing::Message()
                             << (Kit == &Centred ? "centred" : "off-centre") << " c " << Collective << " r " << Roll);
                const FRegion Region = BuildRegion(Collective, Roll, Mass, Layout);
                const FKorvathRcsAllocationProblem& Problem = Region.Problem;
                const FKorvathRcsPitchRange Range = FindRcsPitchRange(Problem, Region.StartPitch);
                // Without a pitch row the least and greatest PitchRow . f are the ends of the
                // range that roll, total and nozzle limits leave open.
                const std::optional<double> Least = SolveWithGlpk(Problem, Problem.PitchRow, false, std::nullopt);
                const std::optional<double> Greatest = SolveWithGlpk(Problem, Problem.PitchRow, true, std::nullopt);
                ASSERT_TRUE(Least && Greatest);
                EXPECT_NEAR(Range.Least, *Least, Tolerance);
                EXPECT_NEAR(Range.Greatest, *Greatest, Tolerance);

                // Shares 0 and 1 land on the ends of the range, where few splits remain feasible.
                // For a range of -0.6 to 1.0 a share of 0.25 asks for -0.2.
                for (const double Share : {0.0, 0.25, 0.6, 1.0})
                {
                    const double Pitch = Range.Least + Share * (Range.Greatest - Range.Least);
                    const FKorvathRcsBestSplits Best = FindRcsPitchAllocation(Problem, Pitch);
                    const std::optional<double> Reference = SolveWithGlpk(Problem, Ones, true, Pitch);
                    ASSERT_TRUE(Reference) << "pitch share " << Share;
                    EXPECT_NEAR(Best.Total, *Reference, Tolerance) << "pitch share " << Share;
                    ++Compared;
                }

                // The whole split: its total is the best one at the pitch it reached, and it keeps the roll.
                for (const double StickPitch : {-1.0, -0.3, 0.5, 1.0})
                {
                    for (const double Authority : {0.5, 1.0, 2.0})
                    {
                        const FKorvathRcsPitchAllocation Result =
                            SolveRcsPitchCompensated(Collective, Roll, StickPitch, Authority, Mass, Layout);
                        double Pitch = 0.0;
                        double RollValue = 0.0;
                        for (int Index = 0; Index < 4; ++Index)
                        {
                            // Pitch and roll are recomputed from the fractions rather than read
                            // from the result, so an error in the reported figures cannot hide one
                            // in the split.
                            Pitch += Result.Fractions[Index] * Problem.PitchRow[Index];
                            RollValue += Result.Fractions[Index] * Problem.RollRow[Index];
                        }
                        const std::optional<double> Reference = SolveWithGlpk(Problem, Ones, true, Pitch);
                        ASSERT_TRUE(Reference) << "stick " << StickPitch << " authority " << Authority;
                        // Checking against the reached pitch, not the requested one, keeps the
                        // test valid when the request exceeds the range and gets cut.
                        EXPECT_NEAR(Total(Result.Fractions), *Reference, Tolerance)
                            << "stick " << StickPitch << " authority " << Authority;
                        EXPECT_NEAR(RollValue, Problem.RollValue, Tolerance)
                            << "stick " << StickPitch << " authority " << Authority;
                        ++Compared;
                    }
                }
            }
        }
    }
    // 2 loadings, 4 collectives and 5 rolls, each with 4 shares and 4 x 3 stick and authority
    // pairs, make 640. The count exposes a loop that skipped its comparisons.
    EXPECT_EQ(Compared, 2 * 4 * 5 * (4 + 12));
}
