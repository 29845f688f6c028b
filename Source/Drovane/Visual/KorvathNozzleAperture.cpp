/*
 * Cuts a convex polygon with the aperture's 48 edge lines, one after another. Each line splits
 * what is left into an outer part, kept as a finished piece, and an inner part, handed on to the
 * next line. What is still inside after the last line lies in the hole and is dropped. Distances
 * are measured in the cutting plane, but corners are interpolated with their full position, normal
 * and texture coordinate.
 */
#include "Drovane/Visual/KorvathNozzleAperture.h"

#include <array>
#include <numbers>

namespace
{
// The outward unit normal of one edge; the distance from the centre is the same for all edges, so
// it is held once in the cutting function.
struct FApertureEdge
{
    double NormalA = 0.0;
    double NormalB = 0.0;
};

const std::array<FApertureEdge, NozzleApertureEdgeCount>& ApertureEdges()
{
    static const std::array<FApertureEdge, NozzleApertureEdgeCount> Edges = []
    {
        std::array<FApertureEdge, NozzleApertureEdgeCount> Result;
        const double Step = 2.0 * std::numbers::pi / NozzleApertureEdgeCount;
        for (int Index = 0; Index < NozzleApertureEdgeCount; ++Index)
        {
            // The half step puts the normals at 3.75, 11.25 degrees and so on, which leaves the
            // corners of the 48-gon at multiples of 7.5 degrees.
            const double Angle = (Index + 0.5) * Step;
            Result[Index] = {std::cos(Angle), std::sin(Angle)};
        }
        return Result;
    }();
    return Edges;
}

FKorvathCutVertex Interpolate(const FKorvathCutVertex& From, const FKorvathCutVertex& To, double T)
{
    FKorvathCutVertex Result;
    Result.Position = From.Position + (To.Position - From.Position) * T;
    // Blending two unit normals shortens them, so the length is restored; opposite normals met
    // halfway give the zero vector.
    Result.Normal = SafeNormal(From.Normal + (To.Normal - From.Normal) * T);
    Result.UV0 = {From.UV0.U + (To.UV0.U - From.UV0.U) * T, From.UV0.V + (To.UV0.V - From.UV0.V) * T};
    return Result;
}
} // namespace

// A polygon clear of the hole can still come back in several pieces, because the edge lines run on
// past the 48-gon; one wholly inside it gives none.
std::vector<FKorvathCutPolygon> SubtractNozzleAperture(const FKorvathCutPolygon& Polygon,
                                                       const FKorvathPlanePoint& Centre, bool bUnderside)
{
    // The edges' distance from the centre: the 48-gon is inscribed in the circle.
    static const double EdgeDistance = NozzleApertureRadiusCm * std::cos(std::numbers::pi / NozzleApertureEdgeCount);
    std::vector<FKorvathCutPolygon> Pieces;
    FKorvathCutPolygon Remaining = Polygon;
    std::vector<double> Distances;
    for (const FApertureEdge& Edge : ApertureEdges())
    {
        if (Remaining.empty())
        {
            break;
        }
        Distances.clear();
        for (const FKorvathCutVertex& Vertex : Remaining)
        {
            const FKorvathPlanePoint Point = ProjectToCutPlane(Vertex.Position, bUnderside);
            Distances.push_back((Point.A - Centre.A) * Edge.NormalA + (Point.B - Centre.B) * Edge.NormalB);
        }
        FKorvathCutPolygon Outside;
        FKorvathCutPolygon Inside;
        const std::size_t Count = Remaining.size();
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            const std::size_t Next = (Index + 1) % Count;
            const double Here = Distances[Index];
            const double There = Distances[Next];
            // A corner on the edge line itself bounds both pieces.
            if (Here >= EdgeDistance)
            {
                Outside.push_back(Remaining[Index]);
            }
            if (Here <= EdgeDistance)
            {
                Inside.push_back(Remaining[Index]);
            }
            // The strict tests keep a corner on the line from being added again and keep the
            // divisor away from zero. With the line at about 4.490 cm, Here = 4.0 and There = 5.0
            // give T of about 0.49.
            if ((Here < EdgeDistance && There > EdgeDistance) || (Here > EdgeDistance && There < EdgeDistance))
            {
                const FKorvathCutVertex Crossing =
                    Interpolate(Remaining[Index], Remaining[Next], (EdgeDistance - Here) / (There - Here));
                Outside.push_back(Crossing);
                Inside.push_back(Crossing);
            }
        }
        // A polygon that merely touches the line leaves one or two outer corners, which enclose no
        // area.
        if (Outside.size() > 2)
        {
            Pieces.push_back(std::move(Outside));
        }
        Remaining = std::move(Inside);
    }
    return Pieces;
}
