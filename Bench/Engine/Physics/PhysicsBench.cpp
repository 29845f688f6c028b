// The cost of the physics scene as the vehicle uses it: one fixed step of the 49-shape chassis resting on a
// course-sized mesh, one downward ground ray and one wheel-sized box overlap against that mesh.
#include "Engine/Physics/PhysicsScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double StepSeconds = static_cast<double>(0.005f);

// One verdict for every shape, whatever the body. It can be changed because the overlap benchmark
// answers Touch, while the ray benchmark keeps Block.
struct FAcceptAll : IPhysicsQueryFilter
{
    EQueryHitType Verdict = EQueryHitType::Block;
    EQueryHitType PreFilter(const FPhysicsShape&, const FPhysicsBody&) const override { return Verdict; }
};

// Gentle ground over 1.2 km square in 2.5 m cells: 460800 triangles.
double GroundHeight(double X, double Y)
{
    // The mesh, the studs, the chassis start and the queries all take their height from here, so a
    // change moves them together. The result stays within 55 of zero and is exactly 0 at the
    // origin.
    return 40.0 * std::sin(X * 0.004) * std::cos(Y * 0.003) + 15.0 * std::sin((X + Y) * 0.011);
}

std::shared_ptr<const FImplicitObject> MakeCourse()
{
    constexpr int Cells = 480;
    constexpr double Size = 250.0;
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Indices;
    // 480 cells need 481 vertices a side, hence <= here and < in the index loops. Positions run
    // from -60000 to 60000, with the middle vertex on the origin, where the chassis starts.
    for (int Row = 0; Row <= Cells; ++Row)
    {
        for (int Column = 0; Column <= Cells; ++Column)
        {
            const double X = (Column - Cells / 2) * Size;
            const double Y = (Row - Cells / 2) * Size;
            Positions.emplace_back(X, Y, GroundHeight(X, Y));
        }
    }
    for (int Row = 0; Row < Cells; ++Row)
    {
        for (int Column = 0; Column < Cells; ++Column)
        {
            // Vertices are stored row by row with a stride of 481: the first cell has A = 0, B =
            // 1, C = 481 and D = 482.
            const std::int32_t A = Row * (Cells + 1) + Column;
            const std::int32_t B = A + 1;
            const std::int32_t C = A + Cells + 1;
            const std::int32_t D = C + 1;
            // Both triangles wind the same way, and (C - A) x (B - A) points to -Z. Reordering
            // just one of them would turn half of the surface over.
            Indices.insert(Indices.end(), {A, C, B, B, C, D});
        }
    }
    return FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Positions, Indices));
}

// Half holds half sizes: the geometry is centred on its own origin, and only the local transform
// moves and turns it within the body.
FPhysicsShape Box(const FVector& Half, const FVector& Centre, const FRotator& Rotation = FRotator::ZeroRotator)
{
    FPhysicsShape Shape;
    Shape.Geometry = FImplicitObject::MakeBox(-Half, Half);
    Shape.LocalTransform = FTransform(Rotation, Centre);
    Shape.bNotifyRigidBodyCollision = true;
    return Shape;
}

// The chassis box and 48 body boxes in the vehicle's layout.
std::vector<FPhysicsShape> MakeChassisShapes()
{
    std::vector<FPhysicsShape> Shapes{Box({212, 78, 30}, {0, 0, 0})};
    Shapes.push_back(Box({150, 78.5, 21}, {-65, 0, 32}));
    Shapes.push_back(Box({69, 75, 12.5}, {156, 0, 35}));
    Shapes.push_back(Box({103.5, 68.5, 4}, {-69, 0, 112}));
    Shapes.push_back(Box({5, 69, 5}, {34, 0, 110}));
    Shapes.push_back(Box({5, 69, 5}, {-173, 0, 110}));
    Shapes.push_back(Box({9, 82, 15}, {228, 0, 0}));
    Shapes.push_back(Box({7, 80, 12}, {-230, 0, -7}));
    Shapes.push_back(Box({4, 75, 24}, {-228, 0, 30}));
    Shapes.push_back(Box({1.5, 73, 40}, {63, 0, 84.7}, FRotator(47, 0, 0)));
    Shapes.push_back(Box({1.5, 73, 39}, {-200, 0, 83.6}, FRotator(-46, 0, 0)));
    Shapes.push_back(Box({6, 58, 5.5}, {22, 0, 130}));
    Shapes.push_back(Box({1.5, 48, 10}, {226, 0, -20.75}, FRotator(-46, 0, 0)));
    Shapes.push_back(Box({1.5, 43, 10}, {212, 0, -34.25}, FRotator(-46, 0, 0)));
    Shapes.push_back(Box({1.5, 45, 18.1}, {-226.5, 0, -17}, FRotator(28, 0, 0)));
    // E mirrors the boxes across Y = 0, and the roll of 10.6 * E makes the two sides lean in
    // opposite directions. A picks the front or rear group and S a pair 64 either side of it. Each
    // E adds 2 * 5 + 7 = 17 boxes, so with the 15 above the total is 15 + 34 = 49.
    for (double E : {-1.0, 1.0})
    {
        for (double A : {-1.0, 1.0})
        {
            Shapes.push_back(Box({21.75, 13.25, 21.75}, {145 * A, 84 * E, -56.5}));
            Shapes.push_back(Box({30, 3, 2}, {145 * A, 100 * E, 14}));
            Shapes.push_back(Box({5, 5, 1.6}, {145 * A, 100.4 * E, 15}));
            for (double S : {-1.0, 1.0})
            {
                Shapes.push_back(Box({3, 2.5, 1.5}, {64 * S + 145 * A, 100.5 * E, -56.5}));
            }
        }
        Shapes.push_back(Box({9, 5, 5}, {55, 97 * E, 71.5}));
        Shapes.push_back(Box({3, 3, 40.5}, {63, 73.5 * E, 84.7}, FRotator(47, 0, 0)));
        Shapes.push_back(Box({3, 3, 27.5}, {-38.5, 73.5 * E, 83.6}, FRotator(0, 0, 10.6 * E)));
        Shapes.push_back(Box({8, 3.5, 28.5}, {-160, 73 * E, 83.6}, FRotator(-23, 0, 10.6 * E)));
        Shapes.push_back(Box({103, 1.5, 26}, {-68, 73.5 * E, 83.6}, FRotator(0, 0, 10.6 * E)));
        Shapes.push_back(Box({86, 8, 3}, {-2, 87 * E, -16}));
        Shapes.push_back(Box({90, 2, 4.7}, {-68, 58 * E, 124}));
    }
    return Shapes;
}

// The pre-step callback captures this, so an instance must stay at its address while its scene
// steps; both uses are function-local statics.
struct FCourseScene
{
    FPhysicsScene Scene;
    FPhysicsBody* Chassis = nullptr;

    // ApronBoxes static boxes (an apron's studs and plates) in a grid beside the chassis, as an instanced
    // component holds them: one static body, one shape per instance.
    explicit FCourseScene(int ApronBoxes = 0)
    {
        // Side is the truncated square root: 4225 boxes give 65 columns and 65 rows. A count that
        // is not a square adds rows, and with 0 the loop never divides by Side.
        const int Side = static_cast<int>(std::sqrt(static_cast<double>(ApronBoxes)));
        std::vector<FPhysicsShape> Studs;
        for (int Index = 0; Index < ApronBoxes; ++Index)
        {
            const double X = 1000.0 + (Index % Side) * 300.0;
            const double Y = -0.5 * Side * 300.0 + (Index / Side) * 300.0;
            // The half height of 5 is added to the ground height, so each stud's underside is
            // level with the formula at its centre.
            Studs.push_back(Box({10, 10, 5}, FVector(X, Y, GroundHeight(X, Y) + 5.0)));
        }
        if (!Studs.empty())
        {
            Scene.CreateBody(FPhysicsBodySettings(), std::move(Studs));
        }
        FPhysicsBodySettings Ground;
        FPhysicsShape Course;
        Course.Geometry = MakeCourse();
        Scene.CreateBody(Ground, {Course});
        FPhysicsBodySettings Settings;
        Settings.Type = EParticleType::Rigid;
        Settings.bUseCCD = true;
        Settings.Transform = FTransform(FVector(0, 0, GroundHeight(0, 0) + 85.0));
        std::vector<FPhysicsShape> Shapes = MakeChassisShapes();
        // The mass properties are computed from Shapes, so this must come before the move into
        // CreateBody below.
        Settings.MassProperties =
            OverrideMassProperties(ComputeMassProperties(Shapes), 1850.0, FVector::ZeroVector, FVector::OneVector);
        Chassis = Scene.CreateBody(Settings, std::move(Shapes));
        // The vehicle keeps its body awake and pushes it every step.
        Scene.AddPreStepCallback(
            [this](double, double)
            {
                Chassis->SetObjectState(EObjectStateType::Dynamic);
                Chassis->AddAcceleration(FVector(1.0, 0.0, 0.0));
            });
        // 400 steps, 2 s of simulated time, let the chassis settle before anything is timed. The
        // callback is already registered, so it settles under the same push as in the timed steps.
        for (int Step = 0; Step < 400; ++Step)
        {
            Scene.Step(StepSeconds);
        }
    }
};

// Built on the first call and then shared by three benchmarks, so the large mesh is not rebuilt
// each time the library calls one again. The chassis state carries over: later runs start where
// earlier steps left it.
FCourseScene& GetCourseScene()
{
    static FCourseScene Course;
    return Course;
}

void PhysicsStepWithChassisOnCourse(benchmark::State& State)
{
    FCourseScene& Course = GetCourseScene();
    for (auto _ : State)
    {
        Course.Scene.Step(StepSeconds);
        benchmark::DoNotOptimize(Course.Chassis->GetX());
    }
    State.counters["shapes"] = Course.Chassis->GetShapeCount();
    // Takes the gathered hit events out of the scene after the timed loop, so this cost is not
    // measured.
    Course.Scene.TakeHitEvents();
}
BENCHMARK(PhysicsStepWithChassisOnCourse)->Unit(benchmark::kMicrosecond);

void PhysicsStepWithChassisAmongStaticBoxes(benchmark::State& State)
{
    // A scene of its own, since the boxes would otherwise change what the other benchmarks
    // measure. Being static, it is built and settled only once.
    static FCourseScene Course(4225);
    for (auto _ : State)
    {
        Course.Scene.Step(StepSeconds);
        benchmark::DoNotOptimize(Course.Chassis->GetX());
    }
    Course.Scene.TakeHitEvents();
}
BENCHMARK(PhysicsStepWithChassisAmongStaticBoxes)->Unit(benchmark::kMicrosecond);

void DownwardGroundRay(benchmark::State& State)
{
    FCourseScene& Course = GetCourseScene();
    const FAcceptAll Filter;
    double X = -3000.0;
    for (auto _ : State)
    {
        // X sweeps in steps of 37.3 and restarts after passing 3000, which gives a cycle of 162
        // positions along a slanted line. Successive queries therefore meet different places on
        // the mesh.
        X = X > 3000.0 ? -3000.0 : X + 37.3;
        // The ray covers 50 above to 100 below the formula, which leaves room for the flat
        // triangles to differ from the curve. The sines are evaluated inside the timed loop and
        // count towards the result.
        const FVector Start(X, 0.37 * X, GroundHeight(X, 0.37 * X) + 50.0);
        benchmark::DoNotOptimize(Course.Scene.Raycast(Start, FVector::DownVector, 150.0, Filter));
    }
}
BENCHMARK(DownwardGroundRay)->Unit(benchmark::kMicrosecond);

void WheelBoxOverlap(benchmark::State& State)
{
    FCourseScene& Course = GetCourseScene();
    FAcceptAll Filter;
    Filter.Verdict = EQueryHitType::Touch;
    std::vector<FPhysicsQueryHit> Hits;
    // clear() keeps the capacity, so the timed loop does not grow the array while an overlap
    // returns at most 128 hits.
    Hits.reserve(128);
    double X = -3000.0;
    for (auto _ : State)
    {
        X = X > 3000.0 ? -3000.0 : X + 37.3;
        Hits.clear();
        const FVector Centre(X, 0.37 * X, GroundHeight(X, 0.37 * X) + 20.0);
        benchmark::DoNotOptimize(Course.Scene.OverlapBox(Centre, FVector(57, 26, 80), FQuat::Identity, Filter, Hits));
    }
}
BENCHMARK(WheelBoxOverlap)->Unit(benchmark::kMicrosecond);
} // namespace
