// One point of a course centreline: the road's plan position, base height, width, and the surface kind and
// section of the segment that starts here.
#pragma once

#include <cstdint>

struct FKorvathCenterlinePoint
{
    double X = 0.0;               // m
    double Y = 0.0;               // m
    double Z = 0.0;               // m, base road height before any feature height
    double Width = 0.0;           // m, full road width; the edges lie at plus and minus half of it
    std::int32_t SurfaceKind = 0; // surface kind code of the segment leaving this point
    std::int32_t Section = 0;     // section index of the segment leaving this point
    double SectionStation = 0.0;  // m, x-y distance from the start of this point's section run
    double SectionLength = 0.0;   // m, x-y length of this point's section run

    friend bool operator==(const FKorvathCenterlinePoint&, const FKorvathCenterlinePoint&) = default;
};

// A point with its section-run fields left at 0; the station pass fills them once the loop is closed.
inline FKorvathCenterlinePoint MakeCenterlinePoint(double X, double Y, double Z, double Width, std::int32_t Section,
                                                   std::int32_t SurfaceKind)
{
    FKorvathCenterlinePoint Point;
    Point.X = X;
    Point.Y = Y;
    Point.Z = Z;
    Point.Width = Width;
    Point.Section = Section;
    Point.SurfaceKind = SurfaceKind;
    return Point;
}
