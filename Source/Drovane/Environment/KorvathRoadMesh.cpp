/*
 * Turns the course surface's top and side triangles into mesh sections ready to draw and collide.
 * BuildRoadMeshComponents finds each triangle's component from its segment, sorts the triangle
 * numbers into one run per component, then builds the components in parallel from a shared input
 * that must be complete before that stage, because it is read without locks. A component build
 * passes over its run twice: first to give each triangle a material key and count the triangles
 * per key, then to feed one section builder per key, sized from those counts. The public path
 * lookup uses the same keys, so it agrees with the built sections.
 */
#include "Drovane/Environment/KorvathRoadMesh.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Engine/Tasks/ParallelFor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <span>
#include <utility>

namespace
{
constexpr std::int32_t GlassKind = 12;

std::string MaterialPath(const char* Name)
{
    return std::string("/Game/Materials/") + Name + "." + Name;
}

std::string NumberedMaterialPath(const char* Stem, std::int32_t Number)
{
    char Name[64];
    std::snprintf(Name, sizeof(Name), "%s%d", Stem, static_cast<int>(Number));
    return MaterialPath(Name);
}

// Both the material key and the texture projection depend on this test: a wall that passes is
// keyed as ground and gets upright texture coordinates, so the two uses must keep the same
// condition.
bool IsRockFieldWall(std::int32_t SurfaceKind, const FKorvathCenterlinePoint& Point, bool bObstacleCourse)
{
    return bObstacleCourse && Point.Section == 12 && SurfaceKind == 3;
}

// Changes the type only. The function of the same name in the fixtures header also multiplies by
// 100; here AppendTriangle scales positions itself, so that normals can go through this function
// unscaled.
FVector ToEngine(const FKorvathCourseVector& Vector)
{
    return FVector(Vector.X, Vector.Y, Vector.Z);
}

// What the road needs of a top or a side triangle; a side without vertex normals uses its face normal.
struct FRoadTriangle
{
    std::array<FKorvathCourseVector, 3> Corners;
    std::array<FKorvathCourseVector, 3> Normals;
    FKorvathCourseVector FaceNormal;
    std::int32_t SurfaceKind = 0;
    std::int32_t Segment = 0;
    bool bSide = false;
};

template <typename TTriangle> FRoadTriangle MakeRoadTriangle(const TTriangle& Triangle, bool bSide)
{
    FRoadTriangle Road;
    Road.Corners = {Triangle.V0, Triangle.V1, Triangle.V2};
    // Chosen at compile time for each triangle type, so a type without VertexNormals still
    // compiles. Repeating the face normal at the three corners gives such a triangle flat shading.
    if constexpr (requires { Triangle.VertexNormals; })
    {
        Road.Normals = {Triangle.VertexNormals[0], Triangle.VertexNormals[1], Triangle.VertexNormals[2]};
    }
    else
    {
        Road.Normals = {Triangle.FaceNormal, Triangle.FaceNormal, Triangle.FaceNormal};
    }
    Road.FaceNormal = Triangle.FaceNormal;
    Road.SurfaceKind = Triangle.SurfaceKind;
    Road.Segment = Triangle.Segment;
    Road.bSide = bSide;
    return Road;
}

// Glass walls face away from the road centre whatever their winding in the course model.
bool IsFlippedGlassWall(const FRoadTriangle& Triangle, const FKorvathCourseLayout& Layout,
                        const FKorvathCenterline& Points, std::size_t Segment)
{
    // A normal with |Z| below 0.5 lies within 30 degrees of the horizontal, so only steep glass
    // counts as a wall. The negated comparison also turns away a NaN normal. The segment needs an
    // end point as well as a start, hence the size check before the two lookups.
    if (Triangle.SurfaceKind != GlassKind || !(std::abs(Triangle.FaceNormal.Z) < 0.5) || Segment + 1 >= Points.size())
    {
        return false;
    }
    const FKorvathCenterlinePoint& Start = Points[Segment];
    const FKorvathCenterlinePoint& End = Points[Segment + 1];
    const double CentroidX = (Triangle.Corners[0].X + Triangle.Corners[1].X + Triangle.Corners[2].X) / 3.0;
    const double CentroidY = (Triangle.Corners[0].Y + Triangle.Corners[1].Y + Triangle.Corners[2].Y) / 3.0;
    const double Dx = End.X - Start.X;
    const double Dy = End.Y - Start.Y;
    const double Length = std::hypot(Dx, Dy);
    // Projects the centroid onto the segment to get metres from its start. From (0, 0) to (3, 4),
    // a centroid at (1, 2) gives (3 * 1 + 4 * 2) / 5 = 2.2. With coincident points the numerator
    // is 0 and the lower bound on the divisor makes the result 0 instead of NaN.
    const double Along = (Dx * (CentroidX - Start.X) + Dy * (CentroidY - Start.Y)) / std::max(Length, 1e-12);
    const FKorvathCenterlineFrame Frame =
        GetCenterlineFrame(Layout, static_cast<std::int32_t>(Segment), std::clamp(Along, 0.0, Length));
    // A negative dot product means that the normal points back towards the road centre. With the
    // frame at (0, 0), a centroid at (0, 5) and a normal of (0, -1), the result is -5 and the wall
    // is flipped. Height plays no part.
    return (CentroidX - Frame.X) * Triangle.FaceNormal.X + (CentroidY - Frame.Y) * Triangle.FaceNormal.Y < 0.0;
}

// One section under construction: its streams and the table that finds a vertex already in them. Corners equal in
// every stream, bit for bit, share one vertex, so the section draws and collides exactly as with three vertices of
// its own per triangle, at a third of the storage.
class FRoadSectionBuilder
{
public:
    // TriangleCount must be no less than the number of triangles appended later, because the table
    // never grows.
    explicit FRoadSectionBuilder(std::size_t TriangleCount)
    {
        Section.Triangles.reserve(3 * TriangleCount);
        // A power of two lets FindOrAdd wrap with a mask. Ten triangles have 30 corners and get 32
        // slots. Three times a positive count is never a power of two, so at least one slot stays
        // empty even if no corner is shared, and that empty slot is what ends an unsuccessful
        // probe.
        std::size_t Slots = 16;
        while (Slots < 3 * TriangleCount)
        {
            Slots *= 2;
        }
        Table.assign(Slots, 0);
    }

    void AppendTriangle(const FRoadTriangle& Triangle, bool bFlipped, bool bRockFieldWall)
    {
        std::array<std::int32_t, 3> Corners{};
        for (std::size_t K = 0; K < 3; ++K)
        {
            const FKorvathCourseVector& V = Triangle.Corners[K];
            const FVector N = ToEngine(Triangle.Normals[K]) * (bFlipped ? -1.0 : 1.0);
            const bool bVerticalFace = bRockFieldWall && std::abs(N.Z) < 0.5;
            const bool bAlongX = bVerticalFace && std::abs(N.X) > std::abs(N.Y);
            // Coordinates come straight from course metres, so neighbouring triangles continue the
            // same texture without a seam. On a steep rock-field wall the XY projection would
            // squash the texture almost to a line, so height becomes V, and U follows whichever
            // horizontal axis the wall runs along.
            FVector2D UV(V.X, V.Y);
            if (bVerticalFace)
            {
                UV = bAlongX ? FVector2D(V.Y, V.Z) : FVector2D(V.X, V.Z);
            }
            // For a unit normal these are the world X and Y axes with their part along N removed,
            // so both lie in the surface. The tangent has to follow U, which is Y when bAlongX is
            // set and X otherwise.
            const FVector FromX(1.0 - N.X * N.X, -N.X * N.Y, -N.X * N.Z);
            const FVector FromY(-N.Y * N.X, 1.0 - N.Y * N.Y, -N.Y * N.Z);
            FVector Tangent = bAlongX ? FromY : FromX;
            // The X axis projects to almost nothing when the normal is nearly parallel to it: N =
            // (1, 0, 0) gives FromX = (0, 0, 0), while FromY is still (0, 1, 0).
            if (Tangent.SizeSquared() < 0.001)
            {
                Tangent = FromY;
            }
            FProcMeshTangent MeshTangent;
            // On these walls V rises with Z, so the cross product of normal and tangent should
            // point up, and the flag marks the walls where it doesn't. N = (1, 0, 0) with tangent
            // (0, 1, 0) gives Z = 1 and no flip; N = (0, 1, 0) with tangent (1, 0, 0) gives Z = -1
            // and a flip.
            MeshTangent.bFlipTangentY = bVerticalFace && FVector::CrossProduct(N, Tangent).Z < 0.0;
            const double TangentSquared = Tangent.SizeSquared();
            MeshTangent.TangentX = TangentSquared > 1e-8 ? Tangent / std::sqrt(TangentSquared) : Tangent;
            // A corner never shares a vertex with another corner of its own triangle, so that no triangle turns
            // degenerate by its indices (the collision cook leaves those out).
            Corners[K] = FindOrAdd(ToEngine(V) * 100.0, N, UV, MeshTangent, std::span(Corners.data(), K));
        }
        // An ordinary triangle is stored in the reverse of the model's corner order, as 0, 2, 1. A
        // flipped one keeps 0, 1, 2, which turns its visible side round in step with its negated
        // normals.
        const std::int32_t Second = bFlipped ? Corners[1] : Corners[2];
        const std::int32_t Third = bFlipped ? Corners[2] : Corners[1];
        Section.Triangles.insert(Section.Triangles.end(), {Corners[0], Second, Third});
    }

    // The section with its vertices white, the table released.
    FProcMeshSection Finish() &&
    {
        Table = {};
        Section.Positions.shrink_to_fit();
        Section.Normals.shrink_to_fit();
        Section.UV0.shrink_to_fit();
        Section.Tangents.shrink_to_fit();
        // Colours are filled in only here, once the vertex count is final; until then this stream
        // is shorter than the others.
        Section.Colors.assign(Section.Positions.size(), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
        // Section is a member, so returning it without the move would copy every stream. The
        // builder is spent afterwards.
        return std::move(Section);
    }

private:
    // Copies the raw bytes into 64-bit words, so T must have no padding, whose contents are
    // undefined. For that reason FindOrAdd hashes a tangent's vector and its flag separately
    // instead of the whole struct.
    template <typename T> static void HashBits(std::uint64_t& Value, const T& Field)
    {
        static_assert(sizeof(T) % sizeof(std::uint64_t) == 0);
        std::uint64_t Words[sizeof(T) / sizeof(std::uint64_t)];
        std::memcpy(Words, &Field, sizeof(T));
        for (std::uint64_t Word : Words)
        {
            Value = (Value ^ Word) * 1099511628211ull;
        }
    }

    // Comparing bytes keeps 0.0 and -0.0 apart, as the hash does. Ordinary floating-point equality
    // would call them equal although they usually start probing at different slots.
    static bool SameBits(const FVector& A, const FVector& B) { return std::memcmp(&A, &B, sizeof(FVector)) == 0; }
    static bool SameBits(const FVector2D& A, const FVector2D& B) { return std::memcmp(&A, &B, sizeof(FVector2D)) == 0; }
    static bool SameBits(const FProcMeshTangent& A, const FProcMeshTangent& B)
    {
        return SameBits(A.TangentX, B.TangentX) && A.bFlipTangentY == B.bFlipTangentY;
    }

    // Returns the index of a vertex equal in all streams, or adds one. Excluded holds the indices
    // already taken by the current triangle, which may not be returned again.
    std::int32_t FindOrAdd(const FVector& Position, const FVector& Normal, const FVector2D& UV,
                           const FProcMeshTangent& Tangent, std::span<const std::int32_t> Excluded)
    {
        std::uint64_t Hash = 1469598103934665603ull;
        HashBits(Hash, Position);
        HashBits(Hash, Normal);
        HashBits(Hash, UV);
        HashBits(Hash, Tangent.TangentX);
        Hash = (Hash ^ static_cast<std::uint64_t>(Tangent.bFlipTangentY)) * 1099511628211ull;
        // Multiplication carries changes only towards the higher bits, while the slot is taken
        // from the lowest ones. Folding the high half down lets differences in the upper bits of a
        // coordinate reach the slot number.
        Hash ^= Hash >> 29;
        std::size_t Slot = Hash & (Table.size() - 1);
        for (; Table[Slot] != 0; Slot = (Slot + 1) & (Table.size() - 1))
        {
            const std::int32_t Index = static_cast<std::int32_t>(Table[Slot] - 1);
            const auto I = static_cast<std::size_t>(Index);
            if (SameBits(Section.Positions[I], Position) && SameBits(Section.Normals[I], Normal) &&
                SameBits(Section.UV0[I], UV) && SameBits(Section.Tangents[I], Tangent))
            {
                if (std::find(Excluded.begin(), Excluded.end(), Index) != Excluded.end())
                {
                    // The duplicate is left out of the table, so later triangles still find the
                    // first copy. If a triangle's first two corners are equal and new, they become
                    // vertices 0 and 1, and the table keeps naming 0.
                    return Add(Position, Normal, UV, Tangent);
                }
                return Index;
            }
        }
        const std::int32_t Index = Add(Position, Normal, UV, Tangent);
        // Slot is the empty one where probing stopped, so the next search for the same bits ends
        // here. Storing the index plus one keeps vertex 0 distinct from an empty slot.
        Table[Slot] = static_cast<std::uint32_t>(Index) + 1;
        return Index;
    }

    std::int32_t Add(const FVector& Position, const FVector& Normal, const FVector2D& UV,
                     const FProcMeshTangent& Tangent)
    {
        // The streams must grow together, because one index addresses them all.
        Section.Positions.push_back(Position);
        Section.Normals.push_back(Normal);
        Section.UV0.push_back(UV);
        Section.Tangents.push_back(Tangent);
        return static_cast<std::int32_t>(Section.Positions.size() - 1);
    }

    FProcMeshSection Section;
    std::vector<std::uint32_t> Table; // vertex index + 1 by hash slot, 0 for an empty slot; open addressing
};
} // namespace

// The limit is a share of the section's own length: with a length of 50, kind 9 counts from
// station 30 on. Callers in this file pass the start point of a segment, so a segment starting at
// 29 is not included even if it runs past 30.
bool IsStageTwoSurface(const FKorvathCenterlinePoint& Point, std::int32_t SurfaceKind)
{
    // Only the red approach: kind 9 elsewhere (the narrow passage) keeps its own stage material.
    return Point.Section == 13 &&
           (SurfaceKind == 10 || (SurfaceKind == 9 && Point.SectionStation >= 0.6 * Point.SectionLength));
}

namespace
{
// A material as a small key: the named materials, then "M_XSurface_%d" and "M_XStage_%d" with their number. Two
// triangles share a path exactly when they share a key, so sections can be grouped without text compares.
enum class EMaterialFamily : std::int32_t
{
    Glass,
    Side,
    DrySand,
    RuttedEarth,
    Surface,
    Stage,
};

struct FMaterialKey
{
    EMaterialFamily Family = EMaterialFamily::Surface;
    // Stays 0 for the families without a number. Equality compares both fields, so any other value
    // there would split one material into two sections.
    std::int32_t Number = 0;

    friend bool operator==(const FMaterialKey&, const FMaterialKey&) = default;
};

// The order of the returns sets the precedence: glass wins over side, and side wins over every
// ground material. K keeps the model's kind throughout; only Surface carries the obstacle course's
// replacement number.
FMaterialKey GetMaterialKey(std::int32_t K, const FKorvathCenterlinePoint& Point, bool bSideTriangle, bool bObstacle)
{
    std::int32_t Surface = K;
    if (bObstacle && K == 1)
    {
        Surface = 3;
    }
    else if (bObstacle && K == 2)
    {
        Surface = 7;
    }
    std::int32_t Stage = -1;
    bool bSide = bSideTriangle;
    if (IsRockFieldWall(K, Point, bObstacle))
    {
        // Dropping the side flag lets the wall fall through to the last tests, where kind 3 ends
        // as surface material 3 instead of the black side material.
        bSide = false;
    }
    else if (K == 10)
    {
        Stage = bObstacle ? 15 : Point.Section;
    }
    if (bObstacle && K == 9)
    {
        Stage = 1;
    }

    if (K == GlassKind)
    {
        return {EMaterialFamily::Glass, 0};
    }
    if (bSide)
    {
        return {EMaterialFamily::Side, 0};
    }
    if (bObstacle && K == 4)
    {
        return {EMaterialFamily::DrySand, 0};
    }
    // This test and the next must come before the general stage return, because these kinds
    // already have a Stage by now. In section 13 of the obstacle course, kind 10 arrives with
    // Stage 15 and leaves with stage material 2.
    if (bObstacle && Point.Section == 12 && K == 10)
    {
        return {EMaterialFamily::RuttedEarth, 0};
    }
    if (bObstacle && IsStageTwoSurface(Point, K))
    {
        return {EMaterialFamily::Stage, 2};
    }
    // -1 means that no stage was chosen; 0 is a valid stage number, since outside the obstacle
    // course kind 10 takes its section's number.
    if (Stage < 0)
    {
        return {EMaterialFamily::Surface, Surface};
    }
    return {EMaterialFamily::Stage, Stage};
}

std::string GetMaterialPath(const FMaterialKey& Key)
{
    switch (Key.Family)
    {
    case EMaterialFamily::Glass:
        return MaterialPath("M_XTrackGlass");
    case EMaterialFamily::Side:
        return MaterialPath("M_XTrackSideBlack");
    case EMaterialFamily::DrySand:
        return MaterialPath("M_N2DrySand");
    case EMaterialFamily::RuttedEarth:
        return MaterialPath("M_N2RuttedEarth");
    case EMaterialFamily::Surface:
        return NumberedMaterialPath("M_XSurface_", Key.Number);
    case EMaterialFamily::Stage:
        break;
    }
    return NumberedMaterialPath("M_XStage_", Key.Number);
}
} // namespace

std::string GetRoadTriangleMaterialPath(std::int32_t SurfaceKind, const FKorvathCenterlinePoint& Point,
                                        bool bSideTriangle, bool bObstacleCourse)
{
    return GetMaterialPath(GetMaterialKey(SurfaceKind, Point, bSideTriangle, bObstacleCourse));
}

std::int32_t GetRoadComponentCount(std::int64_t PointCount)
{
    // PointCount - 2 is the index of the last segment. Eight points make segments 0 to 6, and 6 /
    // 3 + 1 = 3 components, the last holding segment 6 alone. With no points the lower bound of 0
    // still gives one component.
    return static_cast<std::int32_t>(std::max<std::int64_t>(PointCount - 2, 0) / 3 + 1);
}

namespace
{
// What every component's build reads: the model, the centreline and each component's run of triangle numbers
// (tops first, then sides numbered after the tops, each in model order).
struct FRoadBuildInput
{
    const FKorvathCourseSurface* Surface = nullptr;
    const FKorvathCourseLayout* Layout = nullptr;
    const FKorvathCenterline* Points = nullptr;
    bool bObstacle = false;
    std::int32_t LastSegment = 0;
    std::vector<std::int32_t> Starts; // per component, its first slot in Order; one more at the end
    std::vector<std::int32_t> Order;

    // Pulls a stray segment number to the nearest valid one, so material, glass test and component
    // all work from the same segment.
    std::size_t SegmentOf(std::int32_t Segment) const
    {
        return static_cast<std::size_t>(std::clamp(Segment, 0, LastSegment));
    }
    const FKorvathCenterlinePoint& PointOf(std::size_t Segment) const
    {
        // Stands in when the centreline has no such point. Being static, it outlives the call that
        // returns a reference to it, and its initialisation is safe when several components get
        // here at once.
        static const FKorvathCenterlinePoint NoPoint;
        return Segment < Points->size() ? (*Points)[Segment] : NoPoint;
    }
    // Calls Use(triangle, bSide) with the triangle in slot I of Order, a top or a side.
    template <typename FUse> decltype(auto) WithTriangle(std::int32_t I, FUse&& Use) const
    {
        // Tops and sides are different types, so Use has to accept both, and its two results need
        // a common type for the conditional below.
        const std::int32_t T = Order[static_cast<std::size_t>(I)];
        const auto TopCount = static_cast<std::int32_t>(Surface->TopTriangles.size());
        return T < TopCount ? Use(Surface->TopTriangles[static_cast<std::size_t>(T)], false)
                            : Use(Surface->SideTriangles[static_cast<std::size_t>(T - TopCount)], true);
    }
};

// Component C: its sections in order of first use of their material, each with its collision cooked.
void BuildRoadComponent(const FRoadBuildInput& Input, std::int32_t C, FKorvathRoadMeshComponent& Component)
{
    const std::int32_t Begin = Input.Starts[static_cast<std::size_t>(C)];
    const std::int32_t End = Input.Starts[static_cast<std::size_t>(C) + 1];
    // Holds the section number of each triangle by its offset in the run, so the second pass
    // doesn't work out the keys again.
    std::vector<std::uint32_t> SectionOf;
    std::vector<FMaterialKey> Keys;
    std::vector<std::size_t> Counts;
    SectionOf.reserve(static_cast<std::size_t>(End - Begin));
    for (std::int32_t I = Begin; I < End; ++I)
    {
        const FMaterialKey Key =
            Input.WithTriangle(I,
                               [&](const auto& Triangle, bool bSide)
                               {
                                   const FKorvathCenterlinePoint& Point =
                                       Input.PointOf(Input.SegmentOf(Triangle.Segment));
                                   return GetMaterialKey(Triangle.SurfaceKind, Point, bSide, Input.bObstacle);
                               });
        // When the key is new, the search ends at Keys.size(), which is the index the key receives
        // when it is pushed.
        const std::size_t Section = static_cast<std::size_t>(std::find(Keys.begin(), Keys.end(), Key) - Keys.begin());
        if (Section == Keys.size())
        {
            Keys.push_back(Key);
            Counts.push_back(0);
        }
        ++Counts[Section];
        SectionOf.push_back(static_cast<std::uint32_t>(Section));
    }

    std::vector<FRoadSectionBuilder> Builders;
    Builders.reserve(Keys.size());
    for (std::size_t Count : Counts)
    {
        // The count from the first pass is exact, which meets the builder's need for a fixed upper
        // bound.
        Builders.emplace_back(Count);
    }
    for (std::int32_t I = Begin; I < End; ++I)
    {
        const FRoadTriangle Triangle =
            Input.WithTriangle(I, [](const auto& Model, bool bSide) { return MakeRoadTriangle(Model, bSide); });
        const std::size_t Segment = Input.SegmentOf(Triangle.Segment);
        Builders[SectionOf[static_cast<std::size_t>(I - Begin)]].AppendTriangle(
            Triangle, IsFlippedGlassWall(Triangle, *Input.Layout, *Input.Points, Segment),
            IsRockFieldWall(Triangle.SurfaceKind, Input.PointOf(Segment), Input.bObstacle));
    }
    Component.resize(Keys.size());
    for (std::size_t S = 0; S < Keys.size(); ++S)
    {
        Component[S].MaterialPath = GetMaterialPath(Keys[S]);
        Component[S].Mesh = FPreparedMeshSection::Prepare(std::move(Builders[S]).Finish(), true);
    }
}
} // namespace

std::vector<FKorvathRoadMeshComponent> BuildRoadMeshComponents(const FKorvathCourseSurface& Surface)
{
    FRoadBuildInput Input;
    Input.Surface = &Surface;
    // A surface without a layout is treated as the exhibition course. Only the address is kept, so
    // the layout and its centreline must outlive the build.
    Input.Layout = Surface.Layout != nullptr ? Surface.Layout : &GetExhibitionLayout();
    Input.Points = &GetCourseCenterline(*Input.Layout);
    Input.bObstacle = Input.Layout->Kind == EKorvathCourseKind::ObstacleCourse;
    Input.LastSegment = std::max<std::int32_t>(static_cast<std::int32_t>(Input.Points->size()) - 2, 0);
    const std::int32_t ComponentCount = GetRoadComponentCount(static_cast<std::int64_t>(Input.Points->size()));

    // The component of every triangle, tops then sides. The model is large and its records wide, so this pass
    // over them runs on the pool; the counting that follows reads only the compact result.
    const std::int32_t TopCount = static_cast<std::int32_t>(Surface.TopTriangles.size());
    const std::int32_t TriangleCount = TopCount + static_cast<std::int32_t>(Surface.SideTriangles.size());
    std::vector<std::int32_t> ComponentOf(static_cast<std::size_t>(TriangleCount));
    constexpr std::int32_t BlockSize = 16384;
    // The block count is rounded up: 20000 triangles make two blocks, the second covering 16384 to
    // 19999. Each block writes only its own range of ComponentOf, so no lock is needed.
    ParallelFor("RoadTriangleComponents", (TriangleCount + BlockSize - 1) / BlockSize, 1,
                [&](std::int32_t Block)
                {
                    const std::int32_t Last = std::min(TriangleCount, (Block + 1) * BlockSize);
                    for (std::int32_t T = Block * BlockSize; T < Last; ++T)
                    {
                        const std::int32_t Segment =
                            T < TopCount ? Surface.TopTriangles[static_cast<std::size_t>(T)].Segment
                                         : Surface.SideTriangles[static_cast<std::size_t>(T - TopCount)].Segment;
                        ComponentOf[static_cast<std::size_t>(T)] =
                            std::min(static_cast<std::int32_t>(Input.SegmentOf(Segment)) / 3, ComponentCount - 1);
                    }
                });
    // Counts go one slot to the right so that the running sum turns them into starts. Component
    // sizes 4, 0 and 5 are stored as 0, 4, 0, 5 and become 0, 4, 4, 9; the empty component gets
    // the run from 4 to 4.
    Input.Starts.assign(static_cast<std::size_t>(ComponentCount) + 1, 0);
    for (std::int32_t C : ComponentOf)
    {
        ++Input.Starts[static_cast<std::size_t>(C) + 1];
    }
    for (std::size_t I = 1; I < Input.Starts.size(); ++I)
    {
        Input.Starts[I] += Input.Starts[I - 1];
    }
    Input.Order.resize(static_cast<std::size_t>(TriangleCount));
    // A copy of the starts serves as the write position of each component, leaving Starts intact.
    // Taking T in ascending order keeps tops before sides and model order within each run, which
    // decides the order of sections and vertices.
    std::vector<std::int32_t> Fill(Input.Starts.begin(), Input.Starts.end() - 1);
    for (std::int32_t T = 0; T < TriangleCount; ++T)
    {
        Input.Order[static_cast<std::size_t>(
            Fill[static_cast<std::size_t>(ComponentOf[static_cast<std::size_t>(T)])]++)] = T;
    }

    // Components share nothing but the read-only input, so they are built side by side, the largest first so that
    // no big one is left to run alone at the end.
    std::vector<std::int32_t> Schedule(static_cast<std::size_t>(ComponentCount));
    std::iota(Schedule.begin(), Schedule.end(), 0);
    const auto SizeOf = [&Input](std::int32_t C)
    { return Input.Starts[static_cast<std::size_t>(C) + 1] - Input.Starts[static_cast<std::size_t>(C)]; };
    std::stable_sort(Schedule.begin(), Schedule.end(),
                     [&SizeOf](std::int32_t A, std::int32_t B) { return SizeOf(A) > SizeOf(B); });
    std::vector<FKorvathRoadMeshComponent> Components(static_cast<std::size_t>(ComponentCount));
    ParallelFor("BuildRoadMeshComponents", ComponentCount, 1,
                [&](std::int32_t Slot)
                {
                    // The schedule affects only when a component is built. Its result goes to the
                    // slot of its own number in a vector sized beforehand, so the output order is
                    // fixed and no element moves while others are being written.
                    const std::int32_t C = Schedule[static_cast<std::size_t>(Slot)];
                    BuildRoadComponent(Input, C, Components[static_cast<std::size_t>(C)]);
                });
    return Components;
}
