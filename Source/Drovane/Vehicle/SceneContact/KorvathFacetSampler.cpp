/*
 * Turns one collision shape near a wheel into contact triangles that carry a top surface and the
 * plane of the solid's underside. ConvertLeafGeometry unwraps the shape and tessellates it, and
 * AddSolidFacet sorts the triangles into upward and downward facing lists. BuildSolidSlabs then
 * overlaps the two lists in plan view, and EmitPiece appends the resulting polygons as triangles
 * to the caller's list. Shapes and the query box are in centimetres while facets and output are in
 * metres, so box bounds are divided by 100 wherever the two meet.
 */
#include "Drovane/Vehicle/SceneContact/KorvathFacetSampler.h"

#include "Engine/Physics/ConvexHullGeometry.h"
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Physics/TriangleMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
using FFacetList = std::vector<FKorvathSolidFacet>;

// Copies components without converting to metres; it is used for a normal, of which only the
// direction counts.
FKorvathCourseVector ToCourse(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

// A local point (cm) under the leaf's scale and transform, in world metres.
FKorvathCourseVector ToWorldMetres(const FTransform& Transform, const FVector& Scale, const FVector& Local)
{
    // Scale is applied first, along the shape's own axes, then rotation, then translation. Without
    // rotation, a local x of 100 under scale 2 and a translation of 50 gives 250 cm, or 2.5 m.
    const FVector World =
        Transform.GetRotation().RotateVector(FVector(Local.X * Scale.X, Local.Y * Scale.Y, Local.Z * Scale.Z)) +
        Transform.GetTranslation();
    return {World.X / 100.0, World.Y / 100.0, World.Z / 100.0};
}

// Holds references to the caller's box and lists, so it must not outlive them.
struct FFacetSink
{
    const FKorvathWheelQueryBox& Box;
    FFacetList& Top;
    FFacetList& Bottom;

    void Add(const FKorvathCourseVector& P0, const FKorvathCourseVector& P1, const FKorvathCourseVector& P2,
             const FKorvathCourseVector& Reference) const
    {
        AddSolidFacet(P0, P1, P2, Reference, Box, Top, Bottom);
    }
};

void TessellateBox(const FVector& Min, const FVector& Max, const FVector& Scale, const FTransform& Transform,
                   const FFacetSink& Sink)
{
    FKorvathCourseVector Corners[8];
    FKorvathCourseVector Center;
    for (int I = 0; I < 8; ++I)
    {
        Corners[I] = ToWorldMetres(Transform, Scale,
                                   FVector((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z));
        Center = Center + Corners[I];
    }
    Center = Center * (1.0 / 8.0);
    // Corners are listed in ring order around each face, so that the two triangles below split it
    // along the diagonal Q0-Q2. The first row holds the corners with bit 0 clear, the Min.X face.
    static constexpr int Faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& Face : Faces)
    {
        const FKorvathCourseVector& Q0 = Corners[Face[0]];
        const FKorvathCourseVector& Q1 = Corners[Face[1]];
        const FKorvathCourseVector& Q2 = Corners[Face[2]];
        const FKorvathCourseVector& Q3 = Corners[Face[3]];
        // Face centre minus box centre points outward even when a negative scale mirrors the box,
        // so the winding of the table does not matter.
        const FKorvathCourseVector Reference = (Q0 + Q1 + Q2 + Q3) * 0.25 - Center;
        Sink.Add(Q0, Q1, Q2, Reference);
        Sink.Add(Q0, Q2, Q3, Reference);
    }
}

void TessellateConvex(const FConvexHullGeometry& Hull, const FVector& Scale, const FTransform& Transform,
                      const FFacetSink& Sink)
{
    if (Hull.IndexBits != 8 && Hull.IndexBits != 16 && Hull.IndexBits != 32)
    {
        return;
    }
    // Plane F belongs to face F; the smaller count keeps the index inside both lists.
    const std::size_t FaceCount = std::min(Hull.Planes.size(), Hull.Faces.size());
    for (std::size_t F = 0; F < FaceCount; ++F)
    {
        const FConvexHullFace& Face = Hull.Faces[F];
        if (Face.Count < 3)
        {
            continue;
        }
        const FVector& N = Hull.Planes[F].Normal;
        // Normals are divided by the scale so that they stay perpendicular to the stretched face.
        // With scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0), and the edge (1, -1, 0)
        // becomes (2, -1, 0); their dot product is still 0. The length is left alone because
        // AddSolidFacet uses only the sign.
        const FKorvathCourseVector Reference =
            ToCourse(Transform.GetRotation().RotateVector(FVector(N.X / Scale.X, N.Y / Scale.Y, N.Z / Scale.Z)));
        const auto Vertex = [&](std::int32_t J)
        {
            const std::uint32_t Index = Hull.GetHalfEdgeVertex(Face.FirstHalfEdge + J);
            return ToWorldMetres(Transform, Scale, Index < Hull.Vertices.size() ? Hull.Vertices[Index] : FVector());
        };
        const FKorvathCourseVector F0 = Vertex(0);
        FKorvathCourseVector Previous = Vertex(1);
        // A fan around the face's first vertex: a face with n corners gives n - 2 triangles, so
        // five corners give J = 1, 2 and 3.
        for (std::int32_t J = 1; J + 1 < Face.Count; ++J)
        {
            const FKorvathCourseVector Next = Vertex(J + 1);
            Sink.Add(F0, Previous, Next, Reference);
            Previous = Next;
        }
    }
}

// False for a mesh that encloses no volume about its bounds' centre: it has no inside, so no outward side.
bool TessellateTriangleMesh(const FTriangleMeshGeometry& Mesh, const FVector& Scale, const FTransform& Transform,
                            const FFacetSink& Sink)
{
    const std::int32_t Count = Mesh.GetTriangleCount();
    const FVector C = Mesh.LocalBounds.GetCenter();
    const auto Local = [&](std::int32_t Triangle, int Corner)
    {
        const std::uint32_t Index = Mesh.GetIndex(Triangle, Corner);
        const FFloatVertex& V = Mesh.Vertices[Index];
        return FVector(V.X, V.Y, V.Z);
    };
    // Each term is six times the signed volume of the tetrahedron between a triangle and C. The
    // sign of the sum tells whether the mesh winds outward or inward.
    double Signed = 0.0;
    for (std::int32_t T = 0; T < Count; ++T)
    {
        const FVector A = Local(T, 0) - C;
        const FVector B = Local(T, 1) - C;
        const FVector D = Local(T, 2) - C;
        Signed += FVector::DotProduct(A, FVector::CrossProduct(B, D));
    }
    // Written as a negated comparison so that a NaN sum is refused as well.
    if (!(std::abs(Signed) >= 1e-12))
    {
        return false;
    }
    // A scale with an odd number of negative axes mirrors the mesh and reverses its winding. A
    // positive sum under scale (-1, 1, 1) therefore gives -1.
    const double Orientation = Signed * Scale.X * Scale.Y * Scale.Z >= 0.0 ? 1.0 : -1.0;
    for (std::int32_t T = 0; T < Count; ++T)
    {
        const FKorvathCourseVector W0 = ToWorldMetres(Transform, Scale, Local(T, 0));
        const FKorvathCourseVector W1 = ToWorldMetres(Transform, Scale, Local(T, 1));
        const FKorvathCourseVector W2 = ToWorldMetres(Transform, Scale, Local(T, 2));
        // The outward direction comes from the triangle's own winding, corrected for the whole
        // mesh. A direction from the centre, as used for the box, would fail on concave meshes.
        Sink.Add(W0, W1, W2, Cross(W1 - W0, W2 - W0) * Orientation);
    }
    return true;
}

double PlanarSide(const FKorvathHalfPlane& H, const FKorvathCourseVector& P)
{
    return H.A * P.X + H.B * P.Y + H.C;
}

// Keeps the part of Polygon where the half-plane is >= 0 (bInside) or <= 0, interpolating new corners linearly.
FKorvathSlabPolygon Clip(const FKorvathSlabPolygon& Polygon, const FKorvathHalfPlane& H, bool bInside)
{
    FKorvathSlabPolygon Out;
    const std::size_t N = Polygon.size();
    if (N == 0)
    {
        return Out;
    }
    Out.reserve(N + 2);
    // Flipping the sign lets one loop keep either side. A corner exactly on the line has value 0
    // and is kept for both sides, so the two halves share their cut edge.
    const double Sign = bInside ? 1.0 : -1.0;
    for (std::size_t I = 0; I < N; ++I)
    {
        const FKorvathCourseVector& P = Polygon[I];
        const FKorvathCourseVector& Q = Polygon[(I + 1) % N];
        const double Fp = Sign * PlanarSide(H, P);
        const double Fq = Sign * PlanarSide(H, Q);
        if (Fp >= 0.0)
        {
            Out.push_back(P);
        }
        if ((Fp >= 0.0) != (Fq >= 0.0))
        {
            // One value is >= 0 and the other < 0 here, so the divisor is never zero. Fp = 3 and
            // Fq = -1 give T = 0.75. Z is interpolated too, which keeps the new corner on the
            // plane of the facet being cut.
            const double T = Fp / (Fp - Fq);
            Out.push_back(P + (Q - P) * T);
        }
    }
    return Out;
}

// The left side of the plan edge From -> To.
FKorvathHalfPlane LeftOf(const FKorvathCourseVector& From, const FKorvathCourseVector& To)
{
    // From (0, 0) to (1, 0) the function reduces to Y, positive on the left. The three edges of a
    // triangle enclose its inside only if its corners run counterclockwise in plan, which
    // AddSolidFacet ensures.
    const double Dx = To.X - From.X;
    const double Dy = To.Y - From.Y;
    return {-Dy, Dx, Dy * From.X - Dx * From.Y};
}

// Where facet Upper lies above facet Lower.
FKorvathHalfPlane Above(const FKorvathSolidFacet& Upper, const FKorvathSolidFacet& Lower)
{
    // The difference of two plane heights is linear in X and Y, so it serves as a half-plane. Flat
    // facets at 2 and 0.5 give {0, 0, 1.5}, which is positive everywhere.
    return {Upper.SlopeX - Lower.SlopeX, Upper.SlopeY - Lower.SlopeY, Upper.ZIntercept - Lower.ZIntercept};
}

// Signed area in plan, ignoring Z: positive for counterclockwise polygons and 0 for fewer than
// three corners.
double PlanArea(const FKorvathSlabPolygon& Polygon)
{
    double Twice = 0.0;
    for (std::size_t I = 1; I + 1 < Polygon.size(); ++I)
    {
        const FKorvathCourseVector A = Polygon[I] - Polygon[0];
        const FKorvathCourseVector B = Polygon[I + 1] - Polygon[0];
        Twice += A.X * B.Y - A.Y * B.X;
    }
    return 0.5 * Twice;
}

double PlaneHeight(const FKorvathSolidFacet& Facet, const FKorvathCourseVector& P)
{
    return Facet.ZIntercept + Facet.SlopeX * P.X + Facet.SlopeY * P.Y;
}

void EmitPiece(const FKorvathSlabPolygon& Piece, const FKorvathSolidFacet& TopFacet,
               const FKorvathSolidFacet& BottomFacet, const FKorvathSurfaceSample& BaseSample,
               const FKorvathCourseVector& CenterOfMass, const FKorvathWheelQueryBox& Box,
               std::vector<FKorvathContactTriangle>& Out)
{
    for (std::size_t I = 1; I + 1 < Piece.size(); ++I)
    {
        const FKorvathCourseVector& P0 = Piece[0];
        const FKorvathCourseVector& P1 = Piece[I];
        const FKorvathCourseVector& P2 = Piece[I + 1];
        const double TopHeight = std::max({std::max(P0.Z, -1e100), P1.Z, P2.Z});
        // Height is culled here because AddSolidFacet culls only in X and Y. A triangle is dropped
        // if its highest corner lies below the box.
        if (!(TopHeight >= Box.MinZ / 100.0))
        {
            continue;
        }
        // The bottom height is linear over the triangle, so its lowest value is at a corner and
        // three evaluations are enough.
        const double BottomHeight = std::min({std::min(PlaneHeight(BottomFacet, P0), 1e100),
                                              PlaneHeight(BottomFacet, P1), PlaneHeight(BottomFacet, P2)});
        if (!(BottomHeight <= Box.MaxZ / 100.0))
        {
            continue;
        }
        // Twice the signed plan area; slivers and clockwise triangles left over from clipping are
        // dropped.
        const double Turn = (P1.X - P0.X) * (P2.Y - P0.Y) - (P1.Y - P0.Y) * (P2.X - P0.X);
        if (!(Turn > 1e-16))
        {
            continue;
        }
        FKorvathContactTriangle Triangle;
        Triangle.V0 = P0;
        Triangle.V1 = P1;
        Triangle.V2 = P2;
        Triangle.Thickness = 1e100;
        Triangle.Sample = BaseSample;
        Triangle.Sample.Normal = TopFacet.Normal;
        Triangle.SamplePoint = CenterOfMass;
        Triangle.bHasBottomPlane = true;
        Triangle.BottomPlane[0] = BottomFacet.Normal.X;
        Triangle.BottomPlane[1] = BottomFacet.Normal.Y;
        Triangle.BottomPlane[2] = BottomFacet.Normal.Z;
        // The plane is stored as n and d with n . p = d. At x = y = 0 its height is ZIntercept, so
        // d = ZIntercept * n.z. A flat underside at 0.2 m gives (0, 0, 1, 0.2).
        Triangle.BottomPlane[3] = BottomFacet.ZIntercept * BottomFacet.Normal.Z;
        Triangle.Owner = nullptr;
        Triangle.TriangleIndex = 0;
        Out.push_back(Triangle);
    }
}
} // namespace

// Reference is a rough outward direction and only its sign against the normal counts. Facets in
// both lists end up counterclockwise seen from above with an upward normal, so for a bottom facet
// the stored normal points into the solid. The clipping code relies on this.
void AddSolidFacet(const FKorvathCourseVector& P0, const FKorvathCourseVector& P1, const FKorvathCourseVector& P2,
                   const FKorvathCourseVector& Reference, const FKorvathWheelQueryBox& Box,
                   std::vector<FKorvathSolidFacet>& Top, std::vector<FKorvathSolidFacet>& Bottom)
{
    FKorvathCourseVector A = P1;
    FKorvathCourseVector B = P2;
    FKorvathCourseVector N = Cross(A - P0, B - P0);
    // Drops degenerate triangles, and NaN ones through the negated comparison, before the normal
    // is scaled to unit length.
    if (!(Length(N) >= 1e-15))
    {
        return;
    }
    // Swapping two corners reverses the winding, so the normal must be negated in the same step.
    if (Dot(N, Reference) < 0.0)
    {
        std::swap(A, B);
        N = N * -1.0;
    }
    FKorvathCourseVector Unit = N * (1.0 / std::max(Length(N), 1e-12));
    // A vertical facet has no height over the plan and would make the slopes below divide by
    // nearly zero.
    if (std::abs(Unit.Z) < 1e-10)
    {
        return;
    }
    // The side has to be recorded before the flip below, which turns downward normals up and
    // erases the difference.
    const bool bTop = Unit.Z > 0.0;
    if (!bTop)
    {
        std::swap(A, B);
        Unit = Unit * -1.0;
    }
    FKorvathSolidFacet Facet;
    Facet.V0 = P0;
    Facet.V1 = A;
    Facet.V2 = B;
    Facet.Normal = Unit;
    // Solves n . p = const for z. A unit normal of (-0.6, 0, 0.8) gives SlopeX = 0.75, a rise of
    // 0.75 m per metre of X.
    Facet.SlopeX = -Unit.X / Unit.Z;
    Facet.SlopeY = -Unit.Y / Unit.Z;
    Facet.ZIntercept = Dot(Unit, P0) / Unit.Z;

    const double MaxX = std::max({P0.X, A.X, B.X});
    const double MinX = std::min({P0.X, A.X, B.X});
    const double MaxY = std::max({P0.Y, A.Y, B.Y});
    const double MinY = std::min({P0.Y, A.Y, B.Y});
    if (MaxX < Box.MinX / 100.0 || MinX > Box.MaxX / 100.0 || MaxY < Box.MinY / 100.0 || MinY > Box.MaxY / 100.0)
    {
        return;
    }
    (bTop ? Top : Bottom).push_back(Facet);
}

// Region is the intersection of its half-planes. Each one cuts off the part of Remaining outside
// it as a finished piece and passes the rest on; what is inside them all is discarded. For the
// unit square and the region x >= 0.5, y >= 0.5, the pieces have areas 0.5 and 0.25, and the last
// quarter is dropped.
std::vector<FKorvathSlabPolygon> SubtractConvexRegion(const FKorvathSlabPolygon& Polygon,
                                                      std::span<const FKorvathHalfPlane> Region)
{
    std::vector<FKorvathSlabPolygon> Pieces;
    FKorvathSlabPolygon Remaining = Polygon;
    for (const FKorvathHalfPlane& H : Region)
    {
        FKorvathSlabPolygon Outside = Clip(Remaining, H, false);
        if (Outside.size() > 2 && PlanArea(Outside) > 1e-16)
        {
            Pieces.push_back(std::move(Outside));
        }
        Remaining = Clip(Remaining, H, true);
        if (Remaining.empty())
        {
            break;
        }
    }
    return Pieces;
}

// Pairs each top facet with each bottom facet and keeps the plan area where the two overlap with
// the top above. In a closed convex shape a vertical line leaves through one bottom only, so that
// is enough. For a mesh, several undersides may lie below one top, and the area is kept only for
// the nearest.
void BuildSolidSlabs(const std::vector<FKorvathSolidFacet>& Top, const std::vector<FKorvathSolidFacet>& Bottom,
                     bool bClosed, const FKorvathSurfaceSample& BaseSample, const FKorvathCourseVector& CenterOfMass,
                     const FKorvathWheelQueryBox& Box, std::vector<FKorvathContactTriangle>& Out)
{
    for (const FKorvathSolidFacet& T : Top)
    {
        for (std::size_t BottomIndex = 0; BottomIndex < Bottom.size(); ++BottomIndex)
        {
            const FKorvathSolidFacet& B = Bottom[BottomIndex];
            // The polygon starts as the top facet and clipping interpolates Z, so its corners stay
            // on the top surface throughout.
            FKorvathSlabPolygon Polygon = {T.V0, T.V1, T.V2};
            const FKorvathCourseVector* Corners[3] = {&B.V0, &B.V1, &B.V2};
            for (int E = 0; E < 3 && !Polygon.empty(); ++E)
            {
                Polygon = Clip(Polygon, LeftOf(*Corners[E], *Corners[(E + 1) % 3]), true);
            }
            if (Polygon.empty())
            {
                continue;
            }
            Polygon = Clip(Polygon, Above(T, B), true);
            if (!(Polygon.size() > 2 && PlanArea(Polygon) >= 1e-16))
            {
                continue;
            }
            std::vector<FKorvathSlabPolygon> Pieces{std::move(Polygon)};
            if (!bClosed)
            {
                for (std::size_t Other = 0; Other < Bottom.size() && !Pieces.empty(); ++Other)
                {
                    const FKorvathSolidFacet& R = Bottom[Other];
                    // A bottom on the same plane as B, such as the other half of a flat quad,
                    // cannot lie between T and B and is skipped.
                    if (Other == BottomIndex || std::abs(R.SlopeX - B.SlopeX) + std::abs(R.SlopeY - B.SlopeY) +
                                                        std::abs(R.ZIntercept - B.ZIntercept) <
                                                    1e-10)
                    {
                        continue;
                    }
                    // The region where R hides B from T: inside R's triangle in plan, above B and
                    // below T. With undersides at 0 and 3 m below a top at 4 m, the pair 4 and 0
                    // loses the area over the second underside, which the pair 4 and 3 keeps.
                    const FKorvathHalfPlane Region[5] = {LeftOf(R.V0, R.V1), LeftOf(R.V1, R.V2), LeftOf(R.V2, R.V0),
                                                         Above(R, B), Above(T, R)};
                    std::vector<FKorvathSlabPolygon> Kept;
                    for (const FKorvathSlabPolygon& Piece : Pieces)
                    {
                        for (FKorvathSlabPolygon& Rest : SubtractConvexRegion(Piece, Region))
                        {
                            Kept.push_back(std::move(Rest));
                        }
                    }
                    // Each further bottom cuts what the earlier ones left; once nothing is left
                    // the loop ends.
                    Pieces = std::move(Kept);
                }
            }
            for (const FKorvathSlabPolygon& Piece : Pieces)
            {
                if (Piece.size() > 2)
                {
                    EmitPiece(Piece, T, B, BaseSample, CenterOfMass, Box, Out);
                }
            }
        }
    }
}

// Meant to be called leaf after leaf with one Context. After a failure bSuccess stays false and
// later calls do nothing, while a null leaf is passed over without failing. Failing exits come
// before BuildSolidSlabs, so a failed leaf adds no triangles, but those of earlier leaves remain
// in the list.
void ConvertLeafGeometry(FKorvathLeafConversion& Context, const FImplicitObject* Leaf, const FTransform& LeafTransform)
{
    if (!Context.bSuccess || Leaf == nullptr || Context.Box == nullptr || Context.Triangles == nullptr)
    {
        return;
    }
    const FImplicitObject* Inner = Leaf;
    FVector Scale = FVector::OneVector;
    // Only one wrapper is taken off. A wrapper inside another one reaches the default case below
    // and fails the conversion.
    if (Leaf->GetType() == EImplicitObjectType::Scaled)
    {
        Inner = Leaf->GetInner();
        Scale = Leaf->GetScale();
    }
    else if (Leaf->GetType() == EImplicitObjectType::Instanced)
    {
        Inner = Leaf->GetInner();
    }
    if (Inner == nullptr)
    {
        Context.bSuccess = false;
        return;
    }

    FFacetList Top;
    FFacetList Bottom;
    const FFacetSink Sink{*Context.Box, Top, Bottom};
    bool bClosed = true;
    switch (Inner->GetType())
    {
    case EImplicitObjectType::Box:
        TessellateBox(Inner->GetBoxMin(), Inner->GetBoxMax(), Scale, LeafTransform, Sink);
        break;
    case EImplicitObjectType::Convex:
        if (Inner->GetConvex() == nullptr)
        {
            Context.bSuccess = false;
            return;
        }
        TessellateConvex(*Inner->GetConvex(), Scale, LeafTransform, Sink);
        break;
    case EImplicitObjectType::TriangleMesh:
        // A mesh may be concave, so BuildSolidSlabs has to look for other undersides between a top
        // and a bottom.
        bClosed = false;
        if (Inner->GetTriangleMesh() == nullptr ||
            !TessellateTriangleMesh(*Inner->GetTriangleMesh(), Scale, LeafTransform, Sink))
        {
            Context.bSuccess = false;
            return;
        }
        break;
    default:
        Context.bSuccess = false;
        return;
    }
    // Runs only after tessellation is complete, because each top facet has to be compared with the
    // full list of bottoms.
    BuildSolidSlabs(Top, Bottom, bClosed, Context.BaseSample, Context.CenterOfMass, *Context.Box, *Context.Triangles);
}
