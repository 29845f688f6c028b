// Cost of one wheel contact against sampled ground and of the tyre column quadrature in both processor builds.
#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"
#include "Drovane/Dynamics/WheelContact/KorvathHeightFieldContact.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// One wheel of the default tyre at static load on the built-in test ground at (X, Y).
void HeightFieldContact(benchmark::State& State, double X, double Y, double Height,
                        const FKorvathCourseVector& WheelAxis = {0.0, 1.0, 0.0})
{
    GetTyreProfileTable();
    double HeightLimit = 1e100;
    FKorvathGroundSampleContext Context;
    Context.HeightLimit = &HeightLimit;
    FKorvathWheelContactResult Result;
    for (auto _ : State)
    {
        FKorvathCourseVector Axis = WheelAxis;
        SolveWheelHeightFieldContact(Result, {X, Y, Height}, Axis, 0.435, 0.265, Context);
        benchmark::DoNotOptimize(Result.Depth);
    }
}

void BM_HeightFieldContactFlat(benchmark::State& State)
{
    HeightFieldContact(State, 100.0, 0.0, 0.4);
}

// The ground samples alone of one flat-ground contact (the same 22 x 7 nodes and the centre), to separate
// the sampler's share from the contact's own work.
void BM_GroundSamplesOfOneFootprint(benchmark::State& State)
{
    double HeightLimit = 1e100;
    FKorvathGroundSampleContext Context;
    Context.HeightLimit = &HeightLimit;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(SampleGround(Context, {100.0, 0.0, 0.4}));
        for (int J = -3; J <= 3; ++J)
        {
            for (int I = 2490; I <= 2510; ++I)
            {
                benchmark::DoNotOptimize(SampleGround(Context, {0.04 * I, 0.04 * J, 0.4}));
            }
        }
    }
}

// The corrugated strip: every node its own plane, so every column is integrated.
void BM_HeightFieldContactCorrugations(benchmark::State& State)
{
    HeightFieldContact(State, 40.0, 14.0, 0.45);
}

// The same with a steered, rolled wheel: the columns' chord ends need the iterative search.
void BM_HeightFieldContactCorrugationsTilted(benchmark::State& State)
{
    HeightFieldContact(State, 40.0, 14.0, 0.45, {0.2, 0.98, 0.04});
}

// The columns under a cambered, steered tyre with the ground cutting each one.
std::vector<FKorvathPatchQuadrature> PrepareColumns(const FKorvathWheelShape& Shape)
{
    std::vector<FKorvathPatchQuadrature> Columns;
    for (double X = -0.42; X <= 0.42; X += 0.04)
    {
        for (double Y = -0.12; Y <= 0.12; Y += 0.04)
        {
            FKorvathPatchQuadrature Column;
            PreparePatchQuadrature(Column, Shape, Shape.Center.X + X, Shape.Center.Y + Y);
            if (PatchMeetsGround(Column, 0.0))
            {
                Columns.push_back(Column);
            }
        }
    }
    return Columns;
}

template <FKorvathPatchIntegral (*Integrate)(const FKorvathPatchQuadrature&, double)>
void QuadraturePerColumn(benchmark::State& State)
{
    const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.1, 0.99, 0.08}, 0.435, 0.265);
    const std::vector<FKorvathPatchQuadrature> Columns = PrepareColumns(Shape);
    std::size_t Index = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(Integrate(Columns[Index], 0.0));
        Index = Index + 1 == Columns.size() ? 0 : Index + 1;
    }
}

void BM_QuadratureAvxPerColumn(benchmark::State& State)
{
    if (!CpuHasAvx())
    {
        State.SkipWithError("no AVX2 on this processor");
        return;
    }
    QuadraturePerColumn<IntegratePatchAvx>(State);
}

void BM_QuadratureSsePerColumn(benchmark::State& State)
{
    QuadraturePerColumn<IntegratePatchSse>(State);
}

// The columns of QuadraturePerColumn four at a time through the batch integration; the time is per batch.
void BM_QuadratureAvxFourColumns(benchmark::State& State)
{
    if (!CpuHasAvx())
    {
        State.SkipWithError("no AVX2 on this processor");
        return;
    }
    const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.1, 0.99, 0.08}, 0.435, 0.265);
    const std::vector<FKorvathPatchQuadrature> Columns = PrepareColumns(Shape);
    const double Grounds[4] = {};
    FKorvathPatchIntegral Integrals[4];
    std::size_t Index = 0;
    for (auto _ : State)
    {
        const FKorvathPatchQuadrature* Records[4];
        for (std::size_t K = 0; K < 4; ++K)
        {
            Records[K] = &Columns[(Index + K) % Columns.size()];
        }
        IntegratePatchesAvx(Records, Grounds, 4, Integrals);
        benchmark::DoNotOptimize(Integrals);
        Index = (Index + 4) % Columns.size();
    }
    State.SetItemsProcessed(4 * static_cast<std::int64_t>(State.iterations()));
}

void BM_PrepareColumn(benchmark::State& State)
{
    const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.1, 0.99, 0.08}, 0.435, 0.265);
    double X = -0.42;
    for (auto _ : State)
    {
        FKorvathPatchQuadrature Column;
        PreparePatchQuadrature(Column, Shape, X, 0.03);
        benchmark::DoNotOptimize(Column.EntryHeight);
        X = X > 0.42 ? -0.42 : X + 0.04;
    }
}

void BM_PlaneIntegral(benchmark::State& State)
{
    const FKorvathWheelShape Shape = MakeWheelShape({0.0, 0.0, 0.4}, {0.0, 1.0, 0.0}, 0.435, 0.265);
    for (auto _ : State)
    {
        FKorvathCourseVector Up{0.0, 0.0, 1.0};
        benchmark::DoNotOptimize(IntegrateSectionAgainstPlane(Shape, Up, 0.0));
    }
}
} // namespace

BENCHMARK(BM_HeightFieldContactFlat);
BENCHMARK(BM_GroundSamplesOfOneFootprint);
BENCHMARK(BM_HeightFieldContactCorrugations);
BENCHMARK(BM_HeightFieldContactCorrugationsTilted);
BENCHMARK(BM_QuadratureAvxPerColumn);
BENCHMARK(BM_QuadratureSsePerColumn);
BENCHMARK(BM_QuadratureAvxFourColumns);
BENCHMARK(BM_PrepareColumn);
BENCHMARK(BM_PlaneIntegral);
