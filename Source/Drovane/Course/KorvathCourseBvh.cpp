#include "Drovane/Course/KorvathCourseBvh.h"

#include "Drovane/Course/KorvathCourseParallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// The tree build works on its own array of triangles with their split keys, permuted in place; it is kept small
// because every level's split moves its items around, while the bounds are read from the triangle's record.
// BvhOrder is written from it at the end.
struct FTreeItem
{
    double KeyX;
    double KeyY;
    std::int32_t Triangle;
    std::uint32_t Solid; // the triangle's leaf bounds: TopFloor, BottomCeiling << 16, Depth << 24; bit 26: no plane
};

// A triangle's leaf bounds (as FTreeItem::Solid), from its corners and its plane's depth when the planes are built.
std::uint32_t MakeSolidBounds(const FKorvathCourseSurface& Surface, std::int32_t Triangle)
{
    const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(Triangle)];
    const double Highest = std::max({T.V0.Z, T.V1.Z, T.V2.Z});
    // Scaling by a power of two is exact, so each bound lies on its side of the value.
    const double Top = std::floor(Highest * 512.0);
    const std::uint32_t TopFloor = Top >= 1.0 ? static_cast<std::uint32_t>(std::min(Top, 65535.0)) : 0;
    if (Surface.TrianglePlanes.size() != Surface.TopTriangles.size())
    {
        return TopFloor | (255u << 16) | (2u << 24);
    }
    const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(Triangle)];
    const double Thickness = Plane.Thickness;
    const double Bottom = std::max(std::min({T.V0.Z, T.V1.Z, T.V2.Z}) - Thickness, 0.0);
    const double Ceiling = std::ceil(Bottom * 32.0);
    const std::uint32_t BottomCeiling = Ceiling <= 254.0 ? static_cast<std::uint32_t>(Ceiling) : 255;
    const std::uint32_t Depth = Thickness == KorvathSolidThickness ? 0 : (Thickness == KorvathDeckThickness ? 1 : 2);
    return TopFloor | (BottomCeiling << 16) | (Depth << 24) | (HasPlane(Plane) ? 0u : 1u << 26);
}

std::vector<FTreeItem> MakeTreeItems(const FKorvathCourseSurface& Surface, std::int32_t ThreadCount)
{
    const auto Make = [&](std::size_t I)
    {
        const std::int32_t Triangle = Surface.BvhOrder[I];
        const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(Triangle)];
        return FTreeItem{T.V0.X + T.V1.X + T.V2.X, T.V0.Y + T.V1.Y + T.V2.Y, Triangle,
                         MakeSolidBounds(Surface, Triangle)};
    };
    std::vector<FTreeItem> Items;
    if (ThreadCount <= 1)
    {
        Items.reserve(Surface.BvhOrder.size());
        for (std::size_t I = 0; I < Surface.BvhOrder.size(); ++I)
        {
            Items.push_back(Make(I));
        }
        return Items;
    }
    Items.resize(Surface.BvhOrder.size());
    RunCourseRanges(ThreadCount, Items.size(),
                    [&](std::size_t Begin, std::size_t End)
                    {
                        for (std::size_t I = Begin; I < End; ++I)
                        {
                            Items[I] = Make(I);
                        }
                    });
    return Items;
}

// A node of the binary tree the build splits; folded into the stored tree at the end.
struct FBinaryNode
{
    FKorvathBvhNode Node;  // bounds, and a leaf's run, solid bounds and code scales
    std::int32_t Left = 0; // inner node: children's numbers; a leaf has none
    std::int32_t Right = 0;
};

// Nodes of the subtrees over Count and Count + 1 triangles. The shape of a subtree depends on its count alone, so
// every subtree's place in the depth-first node order is known before it is built; the halves of both counts are
// Count / 2 or one more, which keeps this to one step per level.
std::pair<std::int32_t, std::int32_t> CountSubtreeNodePair(std::int32_t Count)
{
    if (Count + 1 <= KorvathBvhLeafSize)
    {
        return {1, 1};
    }
    const std::int32_t Half = Count / 2;
    const auto [Lower, Upper] = CountSubtreeNodePair(Half);
    const auto Nodes = [&](std::int32_t N)
    { return N <= KorvathBvhLeafSize ? 1 : 1 + (N / 2 == Half ? Lower : Upper) + (N - N / 2 == Half ? Lower : Upper); };
    return {Nodes(Count), Nodes(Count + 1)};
}

std::int32_t CountSubtreeNodes(std::int32_t Count)
{
    return CountSubtreeNodePair(Count).first;
}

// Builds the subtree over Items[Start, Start + Count) into the nodes from Number on; the two halves of the top
// SpawnDepth levels are built at once.
void BuildSubtree(std::vector<FBinaryNode>& Nodes, std::vector<FTreeItem>& Items,
                  const std::vector<FKorvathPlanBox>& TriangleBounds, std::vector<FKorvathBvhPlanCodes>& Codes,
                  std::int32_t Number, std::int32_t Start, std::int32_t Count, int SpawnDepth)
{
    double MinX = std::numeric_limits<double>::infinity();
    double MinY = std::numeric_limits<double>::infinity();
    double MaxX = -std::numeric_limits<double>::infinity();
    double MaxY = -std::numeric_limits<double>::infinity();
    for (std::int32_t I = Start; I < Start + Count; ++I)
    {
        const FKorvathPlanBox& Bounds =
            TriangleBounds[static_cast<std::size_t>(Items[static_cast<std::size_t>(I)].Triangle)];
        MinX = std::min(MinX, Bounds.MinX);
        MinY = std::min(MinY, Bounds.MinY);
        MaxX = std::max(MaxX, Bounds.MaxX);
        MaxY = std::max(MaxY, Bounds.MaxY);
    }
    FBinaryNode& Binary = Nodes[static_cast<std::size_t>(Number)];
    FKorvathBvhNode& Node = Binary.Node;
    Node.MinX = RoundDownToFloat(MinX);
    Node.MinY = RoundDownToFloat(MinY);
    Node.MaxX = RoundUpToFloat(MaxX);
    Node.MaxY = RoundUpToFloat(MaxY);
    if (Count <= KorvathBvhLeafSize)
    {
        Node.First = Start;
        Node.Count = static_cast<std::uint8_t>(Count);
        std::uint32_t TopFloor = 65535;
        std::uint32_t BottomCeiling = 0;
        std::uint32_t Depth = Items[static_cast<std::size_t>(Start)].Solid >> 24 & 3u;
        for (std::int32_t I = Start; I < Start + Count; ++I)
        {
            const std::uint32_t Solid = Items[static_cast<std::size_t>(I)].Solid;
            TopFloor = std::min(TopFloor, Solid & 0xffffu);
            BottomCeiling = std::max(BottomCeiling, (Solid >> 16) & 0xffu);
            Depth = Depth == (Solid >> 24 & 3u) ? Depth : 2;
        }
        Node.TopFloor = static_cast<std::uint16_t>(TopFloor);
        Node.BottomCeiling = static_cast<std::uint8_t>(BottomCeiling);
        Node.Depth = static_cast<std::uint8_t>(Depth);
        // The codes are taken against the stored bounds, which the queries read.
        const double OriginX = Node.MinX;
        const double OriginY = Node.MinY;
        const double ScaleX = GetBvhPlanCodeScale(OriginX, Node.MaxX);
        const double ScaleY = GetBvhPlanCodeScale(OriginY, Node.MaxY);
        const auto Floor = [](double Value, double Origin, double Scale)
        { return static_cast<std::uint8_t>(std::clamp(std::floor((Value - Origin) * Scale), 0.0, 255.0)); };
        const auto Ceiling = [](double Value, double Origin, double Scale)
        { return static_cast<std::uint8_t>(std::clamp(std::ceil((Value - Origin) * Scale), 0.0, 255.0)); };
        for (std::int32_t I = Start; I < Start + Count; ++I)
        {
            const FTreeItem& Item = Items[static_cast<std::size_t>(I)];
            FKorvathBvhPlanCodes& Code = Codes[static_cast<std::size_t>(I)];
            if ((Item.Solid >> 26 & 1u) != 0)
            {
                Code = {};
                continue;
            }
            const FKorvathPlanBox& Bounds = TriangleBounds[static_cast<std::size_t>(Item.Triangle)];
            Code = {Floor(Bounds.MinX, OriginX, ScaleX), Ceiling(Bounds.MaxX, OriginX, ScaleX),
                    Floor(Bounds.MinY, OriginY, ScaleY), Ceiling(Bounds.MaxY, OriginY, ScaleY)};
        }
        return;
    }
    const bool bAlongX = (MaxX - MinX) >= (MaxY - MinY);
    const auto Begin = Items.begin() + Start;
    // One comparison per axis rather than one that picks its axis on every call: the same order, so the same
    // arrangement of the items.
    if (bAlongX)
    {
        std::nth_element(Begin, Begin + Count / 2, Begin + Count,
                         [](const FTreeItem& A, const FTreeItem& B)
                         { return A.KeyX < B.KeyX || (A.KeyX == B.KeyX && A.Triangle < B.Triangle); });
    }
    else
    {
        std::nth_element(Begin, Begin + Count / 2, Begin + Count,
                         [](const FTreeItem& A, const FTreeItem& B)
                         { return A.KeyY < B.KeyY || (A.KeyY == B.KeyY && A.Triangle < B.Triangle); });
    }
    Binary.Left = Number + 1;
    Binary.Right = Binary.Left + CountSubtreeNodes(Count / 2);
    const std::int32_t LeftNumber = Binary.Left;
    const std::int32_t RightNumber = Binary.Right;
    const auto Left = [&]
    { BuildSubtree(Nodes, Items, TriangleBounds, Codes, LeftNumber, Start, Count / 2, SpawnDepth - 1); };
    const auto Right = [&]
    {
        BuildSubtree(Nodes, Items, TriangleBounds, Codes, RightNumber, Start + Count / 2, Count - Count / 2,
                     SpawnDepth - 1);
    };
    if (SpawnDepth > 0)
    {
        RunCourseBoth(2, Left, Right);
    }
    else
    {
        Left();
        Right();
    }
}

bool IsBinaryLeaf(const FBinaryNode& Binary)
{
    return Binary.Node.Count > 0;
}

// The children a folded node takes from binary node Number, in the order the binary walk reaches them: the right
// subtree before the left, each either a leaf or its own two children, right first.
std::int32_t FoldedChildren(const std::vector<FBinaryNode>& Binary, std::int32_t Number,
                            std::int32_t (&Children)[KorvathBvhGroupSize])
{
    std::int32_t Taken = 0;
    const FBinaryNode& Node = Binary[static_cast<std::size_t>(Number)];
    for (const std::int32_t Child : {Node.Right, Node.Left})
    {
        const FBinaryNode& C = Binary[static_cast<std::size_t>(Child)];
        if (IsBinaryLeaf(C))
        {
            Children[Taken++] = Child;
        }
        else
        {
            Children[Taken++] = C.Right;
            Children[Taken++] = C.Left;
        }
    }
    return Taken;
}

// Stored groups below binary node Number (its own included when it is an inner node).
std::int32_t CountFoldedGroups(const std::vector<FBinaryNode>& Binary, std::int32_t Number)
{
    if (IsBinaryLeaf(Binary[static_cast<std::size_t>(Number)]))
    {
        return 0;
    }
    std::int32_t Children[KorvathBvhGroupSize];
    const std::int32_t Taken = FoldedChildren(Binary, Number, Children);
    std::int32_t Groups = 1;
    for (std::int32_t I = 0; I < Taken; ++I)
    {
        Groups += CountFoldedGroups(Binary, Children[I]);
    }
    return Groups;
}

// Stores binary node Number at Slot, its group (when it is an inner node) at Next, and the groups below in
// depth-first order after it, the first child's first.
void PlaceFolded(const std::vector<FBinaryNode>& Binary, std::vector<FKorvathBvhNode>& Nodes, std::int32_t Number,
                 std::int32_t Slot, std::int32_t& Next)
{
    FKorvathBvhNode Node = Binary[static_cast<std::size_t>(Number)].Node;
    if (IsBinaryLeaf(Binary[static_cast<std::size_t>(Number)]))
    {
        Nodes[static_cast<std::size_t>(Slot)] = Node;
        return;
    }
    std::int32_t Children[KorvathBvhGroupSize];
    const std::int32_t Taken = FoldedChildren(Binary, Number, Children);
    Node.First = Next;
    Node.Children = static_cast<std::uint8_t>(Taken);
    Nodes[static_cast<std::size_t>(Slot)] = Node;
    Next += KorvathBvhGroupSize;
    const float Empty = std::numeric_limits<float>::quiet_NaN();
    for (std::int32_t I = Taken; I < KorvathBvhGroupSize; ++I)
    {
        FKorvathBvhNode& Unused = Nodes[static_cast<std::size_t>(Node.First + I)];
        Unused = FKorvathBvhNode{};
        Unused.MinX = Unused.MinY = Unused.MaxX = Unused.MaxY = Empty;
    }
    for (std::int32_t I = 0; I < Taken; ++I)
    {
        PlaceFolded(Binary, Nodes, Children[I], Node.First + I, Next);
    }
}

} // namespace

std::int32_t BuildCourseBvh(FKorvathCourseSurface& Surface, const std::vector<FKorvathPlanBox>& TriangleBounds,
                            std::int32_t Start, std::int32_t Count, std::int32_t ThreadCount)
{
    std::vector<FTreeItem> Items = MakeTreeItems(Surface, ThreadCount);
    std::vector<FBinaryNode> Binary(static_cast<std::size_t>(CountSubtreeNodes(Count)));
    int SpawnDepth = 0;
    while ((1 << SpawnDepth) < ThreadCount)
    {
        ++SpawnDepth;
    }
    Surface.BvhPlanCodes.resize(Surface.BvhOrder.size());
    BuildSubtree(Binary, Items, TriangleBounds, Surface.BvhPlanCodes, 0, Start, Count, SpawnDepth);
    for (std::int32_t I = Start; I < Start + Count; ++I)
    {
        Surface.BvhOrder[static_cast<std::size_t>(I)] = Items[static_cast<std::size_t>(I)].Triangle;
    }
    // Sized once, so that the tree holds no spare capacity.
    std::vector<FKorvathBvhNode> Nodes(1 + static_cast<std::size_t>(KorvathBvhGroupSize) *
                                               static_cast<std::size_t>(CountFoldedGroups(Binary, 0)));
    std::int32_t Next = 1;
    PlaceFolded(Binary, Nodes, 0, 0, Next);
    Surface.BvhNodes = std::move(Nodes);
    return 0;
}
