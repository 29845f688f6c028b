/*
 * Gathers the road surface's triangles and the lamps' tower bodies into a bounding-volume tree and
 * tells whether the straight segment between two points is clear. The build partitions compact
 * items by median centroid, appends nodes depth first and then writes the new sequence back to
 * Order. Queries depend on that layout: node 0 is the root, a left child directly follows its
 * parent, and leaves name ranges of Order, whose entries index Triangles. The three arrays
 * therefore have to stay in step.
 */
#include "Drovane/Course/KorvathOccluderSet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr std::int32_t KorvathOccluderLeafSize = 8;
// Fractions of the segment, not metres: on a 20 m segment the first and last 0.2 mm are ignored.
constexpr double SegmentStart = 1e-5; // ends of the segment never block
constexpr double SegmentEnd = 0.99999;

FKorvathCourseVector Min3(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return {std::min(A.X, B.X), std::min(A.Y, B.Y), std::min(A.Z, B.Z)};
}

FKorvathCourseVector Max3(const FKorvathCourseVector& A, const FKorvathCourseVector& B)
{
    return {std::max(A.X, B.X), std::max(A.Y, B.Y), std::max(A.Z, B.Z)};
}

// Stores the box and centroid with the triangle, so the tree build reads them instead of working
// them out again.
void AddOccluder(FKorvathOccluderSet& Set, const FKorvathCourseVector& V0, const FKorvathCourseVector& V1,
                 const FKorvathCourseVector& V2)
{
    FKorvathOccluderTriangle& T = Set.Triangles.emplace_back();
    T.V0 = V0;
    T.V1 = V1;
    T.V2 = V2;
    T.Min = Min3(Min3(V0, V1), V2);
    T.Max = Max3(Max3(V0, V1), V2);
    T.Centroid = (V0 + V1 + V2) * (1.0 / 3.0);
}

// Adds a closed body of six quads, two triangles each, which makes the 12 per lamp that
// BuildLampOccluders reserves. The foot is centred on Lamp.Base and the cap on the mast offset, at
// 0.72 of the foot's length and width.
void AddTowerBody(FKorvathOccluderSet& Set, const FKorvathRouteLamp& Lamp)
{
    const double L = Lamp.TowerLength;
    const double W = Lamp.TowerWidth;
    const double H = Lamp.TowerHeight;
    const double Mx = Lamp.MastOffsetLong;
    const double My = Lamp.MastOffsetLat;
    // The top is a smaller, slightly sloped cap over the mast, in the lamp's frame (x along Yaw, y across, z up).
    const std::array<FKorvathCourseVector, 8> Local{{
        {-0.5 * L, -0.5 * W, 0.0},
        {0.5 * L, -0.5 * W, 0.0},
        {0.5 * L, 0.5 * W, 0.0},
        {-0.5 * L, 0.5 * W, 0.0},
        {Mx - 0.36 * L, My - 0.36 * W, H - 0.5},
        {Mx + 0.36 * L, My - 0.36 * W, H - 0.5},
        {Mx + 0.36 * L, My + 0.36 * W, H},
        {Mx - 0.36 * L, My + 0.36 * W, H},
    }};
    // Yaw is in radians. At a quarter turn the local point (1, 0) lands at (0, 1) from the base;
    // heights are not turned.
    const double C = std::cos(Lamp.Yaw);
    const double S = std::sin(Lamp.Yaw);
    std::array<FKorvathCourseVector, 8> Corners;
    for (std::size_t I = 0; I < Local.size(); ++I)
    {
        Corners[I] = {Lamp.Base.X + Local[I].X * C - Local[I].Y * S, Lamp.Base.Y + Local[I].X * S + Local[I].Y * C,
                      Lamp.Base.Z + Local[I].Z};
    }
    static constexpr std::array<std::array<int, 4>, 6> Faces{{
        {0, 3, 2, 1},
        {4, 5, 6, 7},
        {1, 2, 6, 5},
        {3, 0, 4, 7},
        {0, 1, 5, 4},
        {2, 3, 7, 6},
    }};
    for (const std::array<int, 4>& F : Faces)
    {
        // Cuts the quad along the diagonal from its first corner. The winding has no effect on
        // visibility, since SegmentHitsTriangle accepts either sign of the determinant.
        AddOccluder(Set, Corners[F[0]], Corners[F[1]], Corners[F[2]]);
        AddOccluder(Set, Corners[F[0]], Corners[F[2]], Corners[F[3]]);
    }
}

double Axis(const FKorvathCourseVector& V, int A)
{
    return A == 0 ? V.X : (A == 1 ? V.Y : V.Z);
}

// A triangle's place in the tree build, kept small and next to its neighbours so that the partitions stay in
// cache; the boxes are read from the triangles only at the leaves and merged on the way up.
struct FBuildItem
{
    FKorvathCourseVector Centroid;
    std::int32_t Index = 0;
};

// Builds the subtree over Items[Begin, Begin + Count), whose first item sits at Order position OrderStart + Begin.
std::int32_t BuildItems(FKorvathOccluderSet& Set, std::vector<FBuildItem>& Items, std::int32_t Begin,
                        std::int32_t Count, std::int32_t OrderStart)
{
    const std::int32_t NodeIndex = static_cast<std::int32_t>(Set.Nodes.size());
    const auto First = Items.begin() + Begin;
    const auto Last = First + Count;
    // The parent takes its place before the recursion, so the left child lands at NodeIndex + 1,
    // where IsSegmentVisible looks for it.
    Set.Nodes.emplace_back();
    if (Count <= KorvathOccluderLeafSize)
    {
        FKorvathOccluderNode& Leaf = Set.Nodes.back();
        // Reads the first item unconditionally, so Count must be at least 1.
        const FKorvathOccluderTriangle& T0 = Set.Triangles[static_cast<std::size_t>(First->Index)];
        Leaf.Min = T0.Min;
        Leaf.Max = T0.Max;
        for (auto It = First + 1; It != Last; ++It)
        {
            const FKorvathOccluderTriangle& T = Set.Triangles[static_cast<std::size_t>(It->Index)];
            Leaf.Min = Min3(Leaf.Min, T.Min);
            Leaf.Max = Max3(Leaf.Max, T.Max);
        }
        // Items is numbered from the start of the slice but leaves need positions in the whole of
        // Order, hence the added OrderStart.
        Leaf.First = OrderStart + Begin;
        Leaf.Count = Count;
        return NodeIndex;
    }
    FKorvathCourseVector CentroidMin = First->Centroid;
    FKorvathCourseVector CentroidMax = First->Centroid;
    for (auto It = First + 1; It != Last; ++It)
    {
        CentroidMin = Min3(CentroidMin, It->Centroid);
        CentroidMax = Max3(CentroidMax, It->Centroid);
    }
    const FKorvathCourseVector Extent = CentroidMax - CentroidMin;
    // Splits along the axis on which the centroids spread widest. X has to be strictly longest to
    // win, and equal spreads on all axes choose Z.
    const int SplitAxis = (Extent.X > Extent.Y && Extent.X > Extent.Z) ? 0 : (Extent.Y > Extent.Z ? 1 : 2);
    // Halving by count rather than by position leaves neither side empty even if all centroids
    // coincide, so the recursion ends. Nine items become leaves of 4 and 5.
    const std::int32_t Half = Count / 2;
    std::nth_element(First, First + Half, Last,
                     [SplitAxis](const FBuildItem& A, const FBuildItem& B)
                     { return Axis(A.Centroid, SplitAxis) < Axis(B.Centroid, SplitAxis); });
    const std::int32_t Left = BuildItems(Set, Items, Begin, Half, OrderStart);
    const std::int32_t Right = BuildItems(Set, Items, Begin + Half, Count - Half, OrderStart);
    // References into Nodes are taken only after both recursive calls, because their emplace_back
    // can move the array.
    const FKorvathOccluderNode& L = Set.Nodes[static_cast<std::size_t>(Left)];
    const FKorvathOccluderNode& R = Set.Nodes[static_cast<std::size_t>(Right)];
    const FKorvathCourseVector Min = Min3(L.Min, R.Min);
    const FKorvathCourseVector Max = Max3(L.Max, R.Max);
    FKorvathOccluderNode& Inner = Set.Nodes[static_cast<std::size_t>(NodeIndex)];
    Inner.Min = Min;
    Inner.Max = Max;
    Inner.First = OrderStart + Begin;
    // A zero count is what marks an inner node for the query.
    Inner.Count = 0;
    Inner.Right = Right;
    return NodeIndex;
}
// Clips the segment's parameter interval to the box widened by 1e-7; true when something is left.
bool SegmentMeetsBox(const FKorvathCourseVector& From, const FKorvathCourseVector& Direction,
                     const FKorvathCourseVector& BoxMin, const FKorvathCourseVector& BoxMax)
{
    double T0 = SegmentStart;
    double T1 = SegmentEnd;
    for (int A = 0; A < 3; ++A)
    {
        const double Lo = Axis(BoxMin, A) - 1e-7;
        const double Hi = Axis(BoxMax, A) + 1e-7;
        const double O = Axis(From, A);
        const double D = Axis(Direction, A);
        // Nearly parallel to this pair of planes: dividing by D would blow up, so the start point
        // alone decides whether the segment lies between them.
        if (std::abs(D) < 1e-12)
        {
            if (O < Lo || O > Hi)
            {
                return false;
            }
            continue;
        }
        // Parameters at which the segment reaches the two planes: from 0 with D = 10, a box from 2
        // to 4 gives about 0.2 and 0.4. A negative D meets the upper plane first, hence the swap.
        double Enter = (Lo - O) / D;
        double Leave = (Hi - O) / D;
        if (Enter > Leave)
        {
            std::swap(Enter, Leave);
        }
        T0 = std::max(T0, Enter);
        T1 = std::min(T1, Leave);
        if (T0 > T1)
        {
            return false;
        }
    }
    return true;
}

// Möller-Trumbore test: solves From + t * Direction = V0 + U * E1 + V * E2. Direction is not
// normalised, so t is a fraction of the segment and compares directly with SegmentStart and
// SegmentEnd.
bool SegmentHitsTriangle(const FKorvathCourseVector& From, const FKorvathCourseVector& Direction,
                         const FKorvathOccluderTriangle& T)
{
    const FKorvathCourseVector E1 = T.V1 - T.V0;
    const FKorvathCourseVector E2 = T.V2 - T.V0;
    const FKorvathCourseVector P = Cross(Direction, E2);
    const double Det = Dot(E1, P);
    // A segment parallel to the triangle's plane, or a triangle without area, counts as no hit.
    if (std::abs(Det) < 1e-12)
    {
        return false;
    }
    const double InvDet = 1.0 / Det;
    const FKorvathCourseVector S = From - T.V0;
    const double U = Dot(S, P) * InvDet;
    // The small tolerance here and below widens the triangle a little, so that rounding does not
    // let a segment slip through an edge shared by two triangles.
    if (U < -1e-8)
    {
        return false;
    }
    const FKorvathCourseVector Q = Cross(S, E1);
    const double V = Dot(Direction, Q) * InvDet;
    if (V < -1e-8 || U + V > 1.00000001)
    {
        return false;
    }
    const double Hit = Dot(E2, Q) * InvDet;
    return Hit > SegmentStart && Hit < SegmentEnd;
}
} // namespace

FKorvathOccluderSet BuildLampOccluders(const FKorvathCourseSurface& Surface, std::span<const FKorvathRouteLamp> Lamps)
{
    FKorvathOccluderSet Set;
    Set.Triangles.reserve(Surface.TopTriangles.size() + Surface.SideTriangles.size() + 12 * Lamps.size());
    for (const FKorvathCourseTriangle& T : Surface.TopTriangles)
    {
        AddOccluder(Set, T.V0, T.V1, T.V2);
    }
    for (const FKorvathCourseSideTriangle& T : Surface.SideTriangles)
    {
        AddOccluder(Set, T.V0, T.V1, T.V2);
    }
    for (const FKorvathRouteLamp& Lamp : Lamps)
    {
        AddTowerBody(Set, Lamp);
    }
    const std::int32_t Count = static_cast<std::int32_t>(Set.Triangles.size());
    Set.Order.resize(Set.Triangles.size());
    for (std::int32_t I = 0; I < Count; ++I)
    {
        // Starts as the identity; the build then permutes it while Triangles keeps its own
        // sequence.
        Set.Order[static_cast<std::size_t>(I)] = I;
    }
    // Without triangles Nodes stays empty, which IsSegmentVisible takes as a clear view.
    if (Count > 0)
    {
        // An estimate, not a bound: 36 triangles reserve 12 nodes but make 15, and the vector then
        // grows.
        Set.Nodes.reserve(static_cast<std::size_t>(Count / 3));
        BuildOccluderSubtree(Set, 0, Count);
    }
    return Set;
}

// Copies the slice of Order into build items, partitions those and copies the indices back. Nodes
// are appended, so the returned number is 0, the root that queries start from, only if Nodes was
// empty before.
std::int32_t BuildOccluderSubtree(FKorvathOccluderSet& Set, std::int32_t Start, std::int32_t Count)
{
    std::vector<FBuildItem> Items(static_cast<std::size_t>(Count));
    for (std::size_t I = 0; I < Items.size(); ++I)
    {
        const std::int32_t Index = Set.Order[static_cast<std::size_t>(Start) + I];
        const FKorvathOccluderTriangle& T = Set.Triangles[static_cast<std::size_t>(Index)];
        Items[I] = {T.Centroid, Index};
    }
    const std::int32_t Node = BuildItems(Set, Items, 0, Count, Start);
    for (std::size_t I = 0; I < Items.size(); ++I)
    {
        // Leaves refer to positions in the partitioned sequence; without this step they would test
        // other triangles than those their boxes enclose.
        Set.Order[static_cast<std::size_t>(Start) + I] = Items[I].Index;
    }
    return Node;
}

// Walks the tree depth first, following left children directly while right ones wait on the stack.
// Any hit settles the answer, so the nearest one is not sought.
bool IsSegmentVisible(const FKorvathOccluderSet& Set, const FKorvathCourseVector& From, const FKorvathCourseVector& To)
{
    if (Set.Nodes.empty())
    {
        return true;
    }
    const FKorvathCourseVector Direction = To - From;
    // At most one right child waits per level, and halving a 32-bit count gives fewer than 32
    // levels.
    std::array<std::int32_t, 128> Stack;
    std::size_t Top = 0;
    Stack[Top++] = 0;
    while (Top > 0)
    {
        std::int32_t NodeIndex = Stack[--Top];
        while (true)
        {
            const FKorvathOccluderNode& Node = Set.Nodes[static_cast<std::size_t>(NodeIndex)];
            if (!SegmentMeetsBox(From, Direction, Node.Min, Node.Max))
            {
                break;
            }
            if (Node.Count == 0)
            {
                // If node 0 has its right child at 5, this stores 5 and goes on with node 1.
                Stack[Top++] = Node.Right;
                NodeIndex += 1;
                continue;
            }
            for (std::int32_t I = Node.First; I < Node.First + Node.Count; ++I)
            {
                const std::size_t Tri = static_cast<std::size_t>(Set.Order[static_cast<std::size_t>(I)]);
                if (SegmentHitsTriangle(From, Direction, Set.Triangles[Tri]))
                {
                    return false;
                }
            }
            break;
        }
    }
    return true;
}
