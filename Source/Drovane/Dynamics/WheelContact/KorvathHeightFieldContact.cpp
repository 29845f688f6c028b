/*
 * Solves one wheel's contact by sampling the ground on a fixed 4 cm world grid under the tyre and
 * integrating how far the tyre section reaches below it. If every node lies on one plane with one
 * surface, a single exact plane integral serves; otherwise each node adds a column, and planes
 * that dominate the footprint are blended in exactly. Both paths leave a penetration total with
 * gradients, unscaled patch sums and three tread zone sums. The shared tail turns the total into
 * depth, then normal, and only then finishes patches and zones, since those read the earlier
 * results.
 */
#include "Drovane/Dynamics/WheelContact/KorvathHeightFieldContact.h"

#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"
#include "Drovane/Dynamics/WheelContact/KorvathTyreProfileTable.h"
#include "Drovane/Dynamics/WheelContact/KorvathWheelShape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double NodeSpacing = 0.04;      // m, the fixed world grid of the ground samples
// Must change together with NodeSpacing and CellArea: 1 / 0.04 = 25 and 0.04 * 0.04 = 0.0016.
// Indices are found with this factor and turned back into metres with NodeSpacing.
constexpr double NodesPerMetre = 25.0;    // 1 / NodeSpacing
constexpr double CellArea = 0.0016;       // m^2, the plan area one node stands for
// Lies just above the -10000 that the built-in test area reports outside its bounds, so those
// samples count as no ground.
constexpr double GroundPresent = -9999.0; // m: a sample at least this high has ground
constexpr double MinimumNormalZ = 0.001;  // flatter normals than walls only
// Cosine limit for two unit normals; 1 - 1e-10 allows a tilt of about 1.4e-5 rad.
constexpr double SamePlaneDot = 0.9999999999;
constexpr double SamePlaneOffset = 1e-8; // m
// Inputs beyond these are rejected before any grid arithmetic: the node indices must stay well inside 32 bits
// and the footprint grid bounded.
constexpr double MaximumCoordinate = 1e6; // m
constexpr double MaximumTyreSize = 5.0;   // m, radius or width

// One ground sample at a grid node, kept with its world position so that later passes need not
// sample again.
struct FGridNode
{
    // Samples straight into the node, so the large sample record is never copied.
    FGridNode(const FKorvathGroundSampleContext& Context, double X, double Y, double Z)
        : Sample(SampleGround(Context, {X, Y, Z})), Point{X, Y, Sample.Height}
    {
    }

    // Takes a sample already at hand instead of asking the ground; used for the single node that
    // stands for uniform ground.
    FGridNode(const FKorvathSurfaceSample& Given, double X, double Y) : Sample(Given), Point{X, Y, Sample.Height} {}

    // Has to stay declared before Point: members initialise in declaration order, and both
    // constructors read Sample.Height to set Point.
    FKorvathSurfaceSample Sample;
    FKorvathCourseVector Point; // m: grid x, y and the sampled height
};

// Quadrature of one node's column, held at the same index as the node. It depends on the shape and
// the node's x and y but not on ground height, so the blending pass can cut it again at another
// height.
struct FColumn
{
    FKorvathPatchQuadrature Quadrature;
    // Set on first use; a column out of reach at its own ground height may still be needed when a
    // group's plane is extended under it.
    bool bPrepared = false;
};

// Nodes that share a source and, within tolerance, a plane. The first node found supplies the
// normal, offset, sample and point for the whole group.
struct FPlaneGroup
{
    FKorvathCourseVector Normal; // unit
    double Offset = 0.0;         // plane Normal . p = Offset
    FKorvathPatchIntegral Sums;  // ellipsoid column integrals of the group's nodes, times the cell area
    FKorvathSurfaceSample Sample;
    FKorvathCourseVector Point;
};

// Running sums for one third of the tread. PointSum / Weight gives the centroid, so the two must
// always grow by the same weight.
struct FZoneSums
{
    double Weight = 0.0;
    FKorvathCourseVector PointSum; // weight-weighted sum of points
    double Largest = 0.0;          // largest single contribution so far
};

bool IsFinite(const FKorvathCourseVector& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Written so that NaN fails: each comparison with NaN is false. At the coordinate limit a node
// index is about 1e6 * 25 = 2.5e7. Axis need only be finite; its length is not checked here.
bool AcceptsInputs(const FKorvathCourseVector& Center, const FKorvathCourseVector& Axis, double Radius,
                   double TireWidth)
{
    const auto Bounded = [](double Value) { return std::fabs(Value) <= MaximumCoordinate; };
    return IsFinite(Center) && IsFinite(Axis) && Bounded(Center.X) && Bounded(Center.Y) && Bounded(Center.Z) &&
           Radius > 0.0 && Radius <= MaximumTyreSize && TireWidth > 0.0 && TireWidth <= MaximumTyreSize;
}

FKorvathCourseVector UnitNormal(const FKorvathCourseVector& Normal)
{
    // The floor avoids dividing by zero. A zero normal stays zero and then fails the
    // MinimumNormalZ test in ContinuesPlane.
    return Normal * (1.0 / std::max(Length(Normal), 1e-12));
}

bool HasGround(const FKorvathSurfaceSample& Sample)
{
    return Sample.Height >= GroundPresent;
}

// Gate for nodes that may form plane groups and receive patch forces, both of which later divide
// by the normal's z.
bool HasPlanarGround(const FKorvathSurfaceSample& Sample)
{
    return Sample.Height > GroundPresent && Sample.Normal.Z > MinimumNormalZ;
}

// Whether a node continues the reference node's plane with the same surface on it.
bool ContinuesPlane(const FGridNode& Reference, const FKorvathCourseVector& ReferenceNormal, double ReferenceOffset,
                    const FGridNode& Node)
{
    const FKorvathSurfaceSample& S = Node.Sample;
    const FKorvathSurfaceSample& R = Reference.Sample;
    if (!HasGround(S))
    {
        return false;
    }
    // Most nodes of a plane carry the reference's very normal; its unit form is known then.
    const FKorvathCourseVector Normal = S.Normal == R.Normal ? ReferenceNormal : UnitNormal(S.Normal);
    // The negated comparisons make a NaN normal or offset fail, which sends the footprint to the
    // column path.
    if (!(Normal.Z > MinimumNormalZ) || S.Source != R.Source || !(Dot(Normal, ReferenceNormal) >= SamePlaneDot) ||
        !(std::fabs(Dot(Normal, Node.Point) - ReferenceOffset) <= SamePlaneOffset))
    {
        return false;
    }
    // Compared exactly, because the single-plane path gives one sample to the patch and to all
    // three zones.
    if (S.Friction != R.Friction || S.RollingResistance != R.RollingResistance || S.Reserved != R.Reserved ||
        S.SurfaceKind != R.SurfaceKind || !(S.AngularVelocity == R.AngularVelocity))
    {
        return false;
    }
    // Velocity the reference surface would have at this node if it moved as one rigid body.
    // Turning at 1 rad/s about z, a node 0.04 m further along x must be 0.04 m/s faster along y.
    const FKorvathCourseVector Carried = R.Velocity + Cross(R.AngularVelocity, Node.Point - Reference.Point);
    const FKorvathCourseVector Difference = S.Velocity - Carried;
    return Dot(Difference, Difference) <= 1e-16; // within 1e-8 m/s
}

// A horizontal plane at rest: every point of it has the same offset and the reference's velocity exactly.
bool IsLevelAndStill(const FKorvathSurfaceSample& Sample)
{
    // Linear velocity is not tested: without rotation it is the same at every point, so it cannot
    // take a node off the reference's motion.
    return Sample.Normal.X == 0.0 && Sample.Normal.Y == 0.0 && Sample.AngularVelocity == FKorvathCourseVector{};
}

// Picks the tread third from the position along the axle, scaled so that the half width is 1. With
// a half width of 0.15 m, a point 0.06 m out gives 0.4 and zone 2, while 0.03 m gives 0.2 and zone
// 1. Points beyond an edge fall into the outer zone.
int ZoneOf(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point)
{
    const double Axial = Dot(Point - Shape.Center, Shape.Axis) / std::max(Shape.HalfWidth, 1e-6);
    if (Axial < -0.333333333333)
    {
        return 0;
    }
    return Axial > 0.333333333333 ? 2 : 1;
}

// Adds the penetration and its two gradients only; GroundRate is not carried over. Scale may be
// negative, as the share derivative needs.
void AddGradients(FKorvathPatchIntegral& Total, const FKorvathPatchIntegral& Term, double Scale)
{
    Total.Penetration += Term.Penetration * Scale;
    Total.CenterGradient = Total.CenterGradient + Term.CenterGradient * Scale;
    Total.RotationGradient = Total.RotationGradient + Term.RotationGradient * Scale;
}

// The contact point and surface of the result from the three zones; false when no zone is active.
bool AssembleZones(FKorvathWheelContactResult& Result, const FZoneSums (&Zones)[3])
{
    // Needs ContactNormal, Depth and DepthSquared already in Result, and the zone samples filled
    // by the path that ran. Weights 1, 2, 1 become fractions 0.25, 0.5, 0.25.
    const double TotalWeight = Zones[0].Weight + Zones[1].Weight + Zones[2].Weight;
    FKorvathSurfaceSample& Surface = Result.Surface;
    // Discards the centre sample stored earlier, so after a false return the caller has to fill
    // Surface and ContactPoint again.
    Surface = FKorvathSurfaceSample{};
    Surface.Normal = {0.0, 0.0, 1.0};
    Result.ContactPoint = {};
    int Largest = -1;
    for (int Index = 0; Index < 3; ++Index)
    {
        FKorvathTreadZoneContact& Zone = Result.Zones[Index];
        Zone.Fraction = TotalWeight > 0.0 ? Zones[Index].Weight / TotalWeight : 0.0;
        if (!(Zone.Fraction > 0.0))
        {
            continue;
        }
        ++Result.ActiveZones;
        Zone.Centroid = Zones[Index].PointSum * (1.0 / Zones[Index].Weight);
        Zone.Normal = Result.ContactNormal;
        // Moves the sampled velocity from the sample point to the centroid by rigid rotation. The
        // sample is changed in place, so a second run would add the shift twice.
        Zone.Sample.Velocity =
            Zone.Sample.Velocity + Cross(Zone.Sample.AngularVelocity, Zone.Centroid - Zone.SamplePoint);
        Zone.Depth = Result.Depth;
        Zone.DepthSquared = Result.DepthSquared;
        Result.ContactPoint = Result.ContactPoint + Zone.Centroid * Zone.Fraction;
        Surface.Friction += Zone.Fraction * Zone.Sample.Friction;
        Surface.RollingResistance += Zone.Fraction * Zone.Sample.RollingResistance;
        Surface.Reserved += Zone.Fraction * Zone.Sample.Reserved;
        Surface.Velocity = Surface.Velocity + Zone.Sample.Velocity * Zone.Fraction;
        Surface.AngularVelocity = Surface.AngularVelocity + Zone.Sample.AngularVelocity * Zone.Fraction;
        // The strict comparison lets the lower zone index win a tie.
        if (Largest < 0 || Zone.Fraction > Result.Zones[Largest].Fraction)
        {
            Largest = Index;
        }
    }
    if (Largest >= 0)
    {
        // Source and kind cannot be averaged like friction, so the zone with the largest fraction
        // decides them.
        Surface.Source = Result.Zones[Largest].Sample.Source;
        Surface.SurfaceKind = Result.Zones[Largest].Sample.SurfaceKind;
    }
    return Result.ActiveZones > 0;
}
} // namespace

// Resets Result first, so nothing survives from an earlier solve. Rejected inputs return just that
// reset state and leave Axis alone; once inputs are accepted, Axis is overwritten with the shape's
// axis even if no contact follows. Later returns without contact keep the surface and point
// sampled under the centre.
void SolveWheelHeightFieldContact(FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center,
                                  FKorvathCourseVector& Axis, double Radius, double TireWidth,
                                  const FKorvathGroundSampleContext& Context)
{
    ResetWheelContactResult(Result);
    if (!AcceptsInputs(Center, Axis, Radius, TireWidth))
    {
        return;
    }
    const FKorvathWheelShape Shape = MakeWheelShape(Center, Axis, Radius, TireWidth);
    Axis = Shape.Axis;

    const FKorvathSurfaceSample CenterSample = SampleGround(Context, Center);
    Result.Surface = CenterSample;
    Result.ContactPoint = {Center.X, Center.Y, CenterSample.Height};
    // Gives up when there is no ground below the centre or the centre is more than 25 mm under it:
    // with ground at 1.00 m, a centre at 0.97 m stops here and one at 0.98 m goes on.
    if (CenterSample.Height < GroundPresent || Center.Z < CenterSample.Height - 0.025)
    {
        return;
    }

    // Footprint grid; the inputs were bounded above, so the indices fit easily.
    const double ExtentX = TyreSupportExtent(Shape, Shape.Axis.X);
    const double ExtentY = TyreSupportExtent(Shape, Shape.Axis.Y);
    // Rounds inwards so that only nodes inside the extent count. A centre at 1.0 m with extent
    // 0.31 m gives 17.25 to 32.75, hence indices 18 to 32: 15 nodes from 0.72 m to 1.28 m.
    const std::int64_t FirstI = static_cast<std::int64_t>(std::ceil(NodesPerMetre * (Center.X - ExtentX)));
    const std::int64_t LastI = static_cast<std::int64_t>(std::floor(NodesPerMetre * (Center.X + ExtentX)));
    const std::int64_t FirstJ = static_cast<std::int64_t>(std::ceil(NodesPerMetre * (Center.Y - ExtentY)));
    const std::int64_t LastJ = static_cast<std::int64_t>(std::floor(NodesPerMetre * (Center.Y + ExtentY)));
    // A tyre narrower than the spacing can fall between grid lines. The count is then 0, no node
    // is made and the solve ends at the penetration check.
    const std::int64_t CountI = std::max<std::int64_t>(LastI - FirstI + 1, 0);
    const std::int64_t CountJ = std::max<std::int64_t>(LastJ - FirstJ + 1, 0);

    // Where the ground is proven one and the same sample under the whole grid, level and still, every node
    // continues the first node's plane as soon as the first node continues it: that node alone decides, and the
    // node list stays empty.
    std::vector<FGridNode> Nodes;
    FKorvathCourseVector ReferenceNormal;
    double ReferenceOffset = 0.0;
    const auto StartPlane = [&](const FGridNode& First)
    {
        ReferenceNormal = UnitNormal(First.Sample.Normal);
        ReferenceOffset = Dot(ReferenceNormal, First.Point);
    };
    bool bSinglePlane = false;
    FKorvathSurfaceSample Uniform;
    const bool bUniform =
        CountI > 0 && CountJ > 0 &&
        SampleUniformGround(Context, NodeSpacing * static_cast<double>(FirstI),
                            NodeSpacing * static_cast<double>(LastI), NodeSpacing * static_cast<double>(FirstJ),
                            NodeSpacing * static_cast<double>(LastJ), Uniform) &&
        IsLevelAndStill(Uniform);
    // Built even when the ground is not uniform, because Reference may bind to it further down; it
    // means something only when bUniform is set.
    const FGridNode UniformNode(Uniform, NodeSpacing * static_cast<double>(FirstI),
                                NodeSpacing * static_cast<double>(FirstJ));
    if (bUniform)
    {
        StartPlane(UniformNode);
        // Tested against itself, which still checks that there is ground and a usable normal.
        // Uniform absence of ground therefore falls through to the node pass.
        bSinglePlane = ContinuesPlane(UniformNode, ReferenceNormal, ReferenceOffset, UniformNode);
    }
    if (!bSinglePlane)
    {
        Nodes.reserve(static_cast<std::size_t>(CountI * CountJ));
        for (std::int64_t J = FirstJ; J <= LastJ; ++J)
        {
            // Stepping along x in the inner loop keeps consecutive samples 4 cm apart, which helps
            // the cache that reuses the last cell.
            for (std::int64_t I = FirstI; I <= LastI; ++I)
            {
                const double X = NodeSpacing * static_cast<double>(I);
                const double Y = NodeSpacing * static_cast<double>(J);
                Nodes.emplace_back(Context, X, Y, Center.Z);
            }
        }
        // Checked after the node pass, which keeps the sampling loop tight and stops at the first node off the
        // plane.
        bSinglePlane = !Nodes.empty();
        if (bSinglePlane)
        {
            StartPlane(Nodes.front());
        }
        // Starts at the reference node itself, so a first node without ground or with a bad normal
        // also rules out the single plane.
        for (std::size_t Index = 0; bSinglePlane && Index < Nodes.size(); ++Index)
        {
            bSinglePlane = ContinuesPlane(Nodes.front(), ReferenceNormal, ReferenceOffset, Nodes[Index]);
        }
    }

    FKorvathPatchIntegral Total;
    FZoneSums Zones[3];
    if (bSinglePlane)
    {
        const FGridNode& Reference = Nodes.empty() ? UniformNode : Nodes.front();
        const FKorvathPatchIntegral Plane = IntegrateSectionAgainstPlane(Shape, ReferenceNormal, ReferenceOffset);
        // Foot of the perpendicular from the wheel centre to the plane; it serves as patch
        // centroid and as the middle zone's point.
        const FKorvathCourseVector Projected =
            Center - ReferenceNormal * (Dot(ReferenceNormal, Center) - ReferenceOffset);
        FKorvathSurfacePatch& Patch = FindOrAddSurfacePatch(Result, Reference.Sample, Reference.Point);
        // Penetration grows along its centre gradient, so the ground pushes the opposite way.
        Patch.Force = Plane.CenterGradient * -1.0;
        // Adding Center x Force moves the moment from the wheel centre to the world origin, the
        // same reference as Cross(Node.Point, Push) in the column path.
        Patch.Moment = Plane.RotationGradient * -1.0 - Cross(Center, Plane.CenterGradient);
        Patch.Centroid = Projected;
        Patch.Weight = 1.0;

        // Fixed tread thirds on one plane; each zone's point sum is its weight times its point.
        const FKorvathCourseVector Along = Shape.Axis - ReferenceNormal * Dot(ReferenceNormal, Shape.Axis);
        const FKorvathCourseVector Points[3] = {Projected - Along * (TireWidth / 3.0), Projected,
                                                Projected + Along * (TireWidth / 3.0)};
        const double Weights[3] = {1.0, 2.0, 1.0};
        for (int Index = 0; Index < 3; ++Index)
        {
            Result.Zones[Index].Sample = Reference.Sample;
            Result.Zones[Index].SamplePoint = Reference.Point;
            Zones[Index].Weight = Weights[Index];
            Zones[Index].PointSum = Points[Index] * Weights[Index];
        }
        Result.HasSource = Reference.Sample.Source != nullptr;
        Total = Plane;
    }
    else
    {
        // Sized once and indexed like Nodes, so that the blending pass finds each column again.
        std::vector<FColumn> Columns(Nodes.size());
        std::vector<FPlaneGroup> Groups;
        Groups.reserve(32);
        FKorvathPatchIntegral PlanarTotal;
        for (std::size_t Index = 0; Index < Nodes.size(); ++Index)
        {
            const FGridNode& Node = Nodes[Index];
            const bool bPlanar = HasPlanarGround(Node.Sample);
            if (bPlanar)
            {
                // Used only to weigh the plane groups against each other. It takes no ground
                // height, and it is added before the reach test, so nodes lying too low to touch
                // still count towards their plane's share.
                const FKorvathPatchIntegral Ellipsoid = TyreColumnIntegrals(Shape, Node.Point.X, Node.Point.Y);
                const FKorvathCourseVector Normal = UnitNormal(Node.Sample.Normal);
                const double Offset = Dot(Normal, Node.Point);
                FPlaneGroup* Group = nullptr;
                for (FPlaneGroup& Candidate : Groups)
                {
                    if (Candidate.Sample.Source == Node.Sample.Source &&
                        Dot(Normal, Candidate.Normal) >= SamePlaneDot &&
                        std::fabs(Offset - Candidate.Offset) <= SamePlaneOffset)
                    {
                        Group = &Candidate;
                        break;
                    }
                }
                if (Group == nullptr)
                {
                    // The pointer is used only within this iteration, so growth beyond the
                    // reserved 32 groups does no harm.
                    Group = &Groups.emplace_back();
                    Group->Normal = Normal;
                    Group->Offset = Offset;
                    Group->Sample = Node.Sample;
                    Group->Point = Node.Point;
                }
                AddScaledPatchIntegral(Group->Sums, Ellipsoid, CellArea);
                AddScaledPatchIntegral(PlanarTotal, Ellipsoid, CellArea);
            }
            if (!IsWithinTyreReach(Shape, Node.Point))
            {
                continue;
            }
            FColumn& Column = Columns[Index];
            PreparePatchQuadrature(Column.Quadrature, Shape, Node.Point.X, Node.Point.Y);
            Column.bPrepared = true;
            if (!Column.Quadrature.Enters)
            {
                continue;
            }
            const FKorvathPatchIntegral Cut = IntegratePatch(Column.Quadrature, Node.Point.Z);
            AddGradients(Total, Cut, CellArea);
            if (bPlanar)
            {
                // Scales the normal so that the push's z part equals GroundRate * CellArea; the
                // normal's own length cancels. For a normal of (0.6, 0, 0.8) and a product of
                // 0.0016, the push is (0.0012, 0, 0.0016).
                const FKorvathCourseVector Push =
                    Node.Sample.Normal * (Cut.GroundRate * CellArea / Node.Sample.Normal.Z);
                FKorvathSurfacePatch& Patch = FindOrAddSurfacePatch(Result, Node.Sample, Node.Point);
                Patch.Force = Patch.Force + Push;
                Patch.Moment = Patch.Moment + Cross(Node.Point, Push);
                // Holds a sum weighted by push length, not yet a position; Weight collects the
                // matching divisor.
                Patch.Centroid = Patch.Centroid + Node.Point * Length(Push);
                Patch.Weight += Length(Push);
            }
            if (Cut.Penetration > 0.0)
            {
                const int ZoneIndex = ZoneOf(Shape, Node.Point);
                const double Contribution = Cut.Penetration * CellArea;
                FZoneSums& Zone = Zones[ZoneIndex];
                Zone.Weight += Contribution;
                Zone.PointSum = Zone.PointSum + Node.Point * Contribution;
                // The node that contributes most lends the zone its surface sample; on a tie the
                // earlier node stays.
                if (Contribution > Zone.Largest)
                {
                    Zone.Largest = Contribution;
                    Result.Zones[ZoneIndex].Sample = Node.Sample;
                    Result.Zones[ZoneIndex].SamplePoint = Node.Point;
                }
                Result.HasSource = Result.HasSource || Node.Sample.Source != nullptr;
            }
        }

        // Where one plane carries most of the footprint, blend in its exact integral in place of its columns.
        if (PlanarTotal.Penetration > 1e-18)
        {
            for (FPlaneGroup& Group : Groups)
            {
                const double Share = Group.Sums.Penetration / PlanarTotal.Penetration;
                // Maps shares from 0.1 to 0.9 onto 0 to 1, and the quintic below flattens both
                // ends so that planes fade in without a jump in slope. A share of 0.3 gives V =
                // 0.25 and a blend of about 0.10; 0.5 gives 0.5.
                const double V = std::clamp((Share - 0.1) * 1.25, 0.0, 1.0);
                const double Blend = V * V * V * (6.0 * V * V - 15.0 * V + 10.0);
                if (Blend == 0.0)
                {
                    continue;
                }
                // Derivative of Blend with respect to Share, zero where V is clamped; at a share
                // of 0.5 it is 30 * 0.0625 * 1.25 = 2.34.
                const double BlendRate = Share > 0.1 && Share < 0.9 ? 30.0 * V * V * (1.0 - V) * (1.0 - V) * 1.25 : 0.0;
                FKorvathPatchIntegral ShareRate;
                // Quotient rule for Share = group / total: the group's gradient over the total,
                // less Share times the total's gradient over the total.
                AddGradients(ShareRate, Group.Sums, 1.0 / PlanarTotal.Penetration);
                AddGradients(ShareRate, PlanarTotal, -Share / PlanarTotal.Penetration);

                const FKorvathPatchIntegral Plane = IntegrateSectionAgainstPlane(Shape, Group.Normal, Group.Offset);
                if (!(Plane.Penetration > 0.0))
                {
                    continue;
                }
                // Integrates the same columns as if the group's plane ran under every node, not
                // only under its own. Plane minus Columnar is then the grid's error for that
                // plane; with all nodes on the plane and a blend of 1, the columns cancel and the
                // exact integral remains.
                FKorvathPatchIntegral Columnar;
                FKorvathCourseVector ColumnForce;
                FKorvathCourseVector ColumnMoment;
                for (std::size_t Index = 0; Index < Nodes.size(); ++Index)
                {
                    const FKorvathCourseVector& Node = Nodes[Index].Point;
                    const FKorvathCourseVector OnPlane{
                        Node.X, Node.Y,
                        (Group.Offset - Group.Normal.X * Node.X - Group.Normal.Y * Node.Y) / Group.Normal.Z};
                    if (!IsWithinTyreReach(Shape, OnPlane))
                    {
                        continue;
                    }
                    FColumn& Column = Columns[Index];
                    // The first pass skipped nodes out of reach at their own height, yet the
                    // extended plane may be within reach here.
                    if (!Column.bPrepared)
                    {
                        PreparePatchQuadrature(Column.Quadrature, Shape, Node.X, Node.Y);
                        Column.bPrepared = true;
                    }
                    if (!Column.Quadrature.Enters)
                    {
                        continue;
                    }
                    const FKorvathPatchIntegral Cut = IntegratePatch(Column.Quadrature, OnPlane.Z);
                    AddGradients(Columnar, Cut, CellArea);
                    const FKorvathCourseVector Push = Group.Normal * (Cut.GroundRate * CellArea / Group.Normal.Z);
                    ColumnForce = ColumnForce + Push;
                    ColumnMoment = ColumnMoment + Cross(OnPlane, Push);
                }
                FKorvathSurfacePatch& Patch = FindOrAddSurfacePatch(Result, Group.Sample, Group.Point);
                Patch.Force = Patch.Force + (Plane.CenterGradient * -1.0 - ColumnForce) * Blend;
                Patch.Moment =
                    Patch.Moment +
                    (Plane.RotationGradient * -1.0 - Cross(Center, Plane.CenterGradient) - ColumnMoment) * Blend;

                const double Difference = Plane.Penetration - Columnar.Penetration;
                Total.Penetration += Blend * Difference;
                // Product rule on Blend * Difference: the first term follows the changing share,
                // the second the changing difference. Dropping either would leave the gradient out
                // of step with the penetration above.
                Total.CenterGradient = Total.CenterGradient + ShareRate.CenterGradient * (BlendRate * Difference) +
                                       (Plane.CenterGradient - Columnar.CenterGradient) * Blend;
                Total.RotationGradient = Total.RotationGradient +
                                         ShareRate.RotationGradient * (BlendRate * Difference) +
                                         (Plane.RotationGradient - Columnar.RotationGradient) * Blend;
            }
        }
    }

    // Also stops a NaN total. Surface and ContactPoint still hold the sample under the centre.
    if (!(Total.Penetration > 1e-18))
    {
        return;
    }
    // Makes the penetration dimensionless for the profile table: radius 0.3 m, width 0.2 m and a
    // total of 0.0009 give 0.0018 / 0.018 = 0.1.
    const double Scaled = std::max(2.0 * Total.Penetration / (Radius * Radius * TireWidth), 0.0);
    const FKorvathValueRate Profile = TyreProfileTable(Scaled);
    const double UncappedDepth = Profile.Value * Radius;
    Result.Depth = std::min(0.3 * Radius, UncappedDepth);
    // Beyond the cap c = 0.3 * Radius the square continues along its tangent, 2 * c * d - c * c,
    // so value and slope meet at the cap. For radius 0.3 m and d = 0.1 m, Depth is 0.09 and this
    // is 0.018 - 0.0081 = 0.0099.
    Result.DepthSquared = UncappedDepth <= 0.3 * Radius ? UncappedDepth * UncappedDepth
                                                        : 0.6 * Radius * UncappedDepth - 0.09 * Radius * Radius;
    // Chain rule from penetration to uncapped depth. The cap is not applied, so the gradient, and
    // with it the normal, stays usable in deep contact.
    const double Scale = Profile.Rate * Radius * 2.0 / (Radius * Radius * TireWidth);
    Result.DepthGradient = Total.CenterGradient * Scale;
    Result.DepthRotationGradient = Total.RotationGradient * Scale;
    Result.DepthGradientLength = Length(Result.DepthGradient);
    if (Result.DepthGradientLength < 1e-9)
    {
        // No usable direction: no contact, and a length that callers may divide by, as the mesh solver leaves.
        Result.Depth = 0.0;
        Result.DepthSquared = 0.0;
        Result.DepthGradientLength = 1e-9;
        return;
    }
    // Points the way the centre has to move to reduce the depth fastest; the guard above keeps the
    // divisor at 1e-9 or more.
    Result.ContactNormal = Result.DepthGradient * (-1.0 / Result.DepthGradientLength);
    // Takes Scale because the patch sums so far belong to the penetration, not to the depth.
    FinishHeightFieldSurfacePatches(Result, Center, Scale);
    const double AxialNormal = Dot(Shape.Axis, Result.ContactNormal);
    // Sine of the angle between axle and normal: 1 for an upright wheel on level ground, about
    // 0.995 when their dot product is 0.1. The max absorbs rounding below zero.
    Result.CamberFactor = std::sqrt(std::max(1.0 - AxialNormal * AxialNormal, 0.0));

    if (!AssembleZones(Result, Zones))
    {
        // Reached when no node's own column penetrated, though a blended plane still gave a
        // positive total. The middle zone then carries the whole contact on the ground under the
        // centre.
        const FKorvathSurfaceSample Fallback = SampleGround(Context, Center);
        FKorvathTreadZoneContact& Middle = Result.Zones[1];
        Middle.Sample = Fallback;
        Middle.Centroid = {Center.X, Center.Y, Fallback.Height};
        Middle.SamplePoint = Middle.Centroid;
        Middle.Normal = Result.ContactNormal;
        Middle.Fraction = 1.0;
        Middle.Depth = Result.Depth;
        Middle.DepthSquared = Result.DepthSquared;
        Result.Surface = Fallback;
        Result.ContactPoint = Middle.Centroid;
        Result.ActiveZones = 1;
        Result.HasSource = Fallback.Source != nullptr;
    }
    // Set after both branches, since neither the averaged zones nor the fallback sample carries
    // the solved normal.
    Result.Surface.Normal = Result.ContactNormal;
    Result.Surface.Height = Result.ContactPoint.Z;
    // Moment about the wheel centre per unit of normal force, less what that force yields when
    // acting at ContactPoint. What remains is the couple a single contact point cannot express.
    Result.ContactMoment = Result.DepthRotationGradient * (-1.0 / Result.DepthGradientLength) -
                           Cross(Result.ContactPoint - Center, Result.ContactNormal);
}
