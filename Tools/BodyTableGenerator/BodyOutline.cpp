#include "BodyOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
struct FOutlineRow
{
    double X, LowerZ, TopZ, TopHalfWidth, SideHalfWidth;
};

// The drawn outline; between stations it is interpolated linearly.
constexpr std::array<FOutlineRow, 20> Rows = {{
    {-230, -22.0, 49.2, 54.9, 63.2},  {-210, -6.0, 69.8, 74.0, 81.5},   {-190, 18.3, 93.5, 71.4, 81.8},
    {-170, 25.2, 114.3, 69.0, 82.06}, {-150, 26.9, 114.7, 69.0, 82.06}, {-130, 26.5, 115.0, 69.0, 82.06},
    {-110, 22.5, 115.3, 69.0, 82.06}, {-90, 10.7, 115.5, 69.0, 82.06},  {-70, -5.0, 115.5, 69.0, 82.06},
    {30, -5.0, 114.3, 69.0, 82.06},   {50, -5.0, 98.9, 71.6, 82.06},    {70, -5.0, 79.1, 75.0, 82.06},
    {90, 9.4, 62.9, 77.6, 82.06},     {110, 22.3, 60.9, 71.4, 81.9},    {130, 26.5, 58.6, 71.0, 81.7},
    {150, 26.9, 56.6, 68.3, 81.5},    {170, 25.2, 54.3, 72.1, 81.4},    {190, 15.7, 52.2, 71.6, 81.2},
    {210, -13.2, 50.3, 67.1, 81.0},   {230, -22.0, 48.2, 45.8, 49.5},
}};

FOutlineRow Interpolate(double X)
{
    if (X <= Rows.front().X)
    {
        return Rows.front();
    }
    for (std::size_t Index = 1; Index < Rows.size(); ++Index)
    {
        if (X <= Rows[Index].X)
        {
            const FOutlineRow& A = Rows[Index - 1];
            const FOutlineRow& B = Rows[Index];
            const double T = (X - A.X) / (B.X - A.X);
            auto Mix = [T](double P, double Q) { return P + (Q - P) * T; };
            return {X, Mix(A.LowerZ, B.LowerZ), Mix(A.TopZ, B.TopZ), Mix(A.TopHalfWidth, B.TopHalfWidth),
                    Mix(A.SideHalfWidth, B.SideHalfWidth)};
        }
    }
    return Rows.back();
}

// The shoulder of the body side, cm: 74 at x = 90, falling toward both ends.
double Shoulder(double X)
{
    if (X > 90.0)
    {
        return 74.0 - (X - 90.0) * 7.0 / 69.0;
    }
    if (X >= -170.0)
    {
        return 74.0 - (90.0 - X) * 4.0 / 260.0;
    }
    return 0.1 * X + 87.0;
}

void AppendSegment(std::vector<FVec>& Loop, const FVec& From, const FVec& To, int Count)
{
    for (int Index = 1; Index <= Count; ++Index)
    {
        Loop.push_back(Lerp(From, To, static_cast<double>(Index) / Count));
    }
}
} // namespace

FStationOutline BodyOutline::Station(double X)
{
    const FOutlineRow Row = Interpolate(X);
    FStationOutline Outline;
    // Over the wheels the side never comes down below the fenders' arch edge, which hides it.
    Outline.LowerZ = Row.LowerZ;
    const double ArchDistance = std::min(std::abs(X - ArchCentreX), std::abs(X + ArchCentreX));
    if (ArchDistance < 76.0)
    {
        const double Shape = std::max(1.0 - std::pow(ArchDistance / 76.0, 8.0 / 3.0), 0.0);
        Outline.LowerZ = std::max(Outline.LowerZ, 82.0 * std::pow(Shape, 3.0 / 8.0) - 55.0);
    }
    Outline.TopZ = Row.TopZ;
    Outline.TopHalfWidth = Row.TopHalfWidth;
    // The lamp bands at both ends need the full width behind them: the drawn taper of the last 20 cm is carried by
    // the bumper cheeks, shoulders and lamp housings instead of the shell.
    Outline.SideHalfWidth = std::max(Row.SideHalfWidth, 79.5);
    Outline.BeltHalfWidth = std::min(Outline.SideHalfWidth - 1.0, 77.3);
    Outline.BeltZ = std::clamp(Shoulder(X), Outline.LowerZ + 8.0, Outline.TopZ - 4.0);
    return Outline;
}

FVec BodyOutline::ArchPoint(double Angle)
{
    const double C = std::cos(Angle);
    const double S = std::max(std::sin(Angle), 0.0);
    const double E = 76.0 * (C < 0.0 ? -1.0 : 1.0) * std::pow(std::abs(C), 0.75);
    return {ArchCentreX + E, 0.0, -55.0 + 82.0 * std::pow(S, 0.75)};
}

FVec BodyOutline::ArchNormal(double Angle)
{
    const double Step = 1e-4;
    const double Low = std::max(Angle - Step, 0.0);
    const double High = std::min(Angle + Step, std::numbers::pi);
    const FVec Tangent = ArchPoint(High) - ArchPoint(Low);
    // The curve runs from the front end over the top to the rear end, so outward is the tangent turned forward.
    return Normalised(FVec{-Tangent.Z, 0.0, Tangent.X} * -1.0);
}

std::vector<FVec> BodyOutline::SectionLoop(double X)
{
    const FStationOutline O = Station(X);
    const double MidZ = O.LowerZ + 2.5 + 0.3 * (O.BeltZ - O.LowerZ - 2.5);
    // Left half from the lower edge up to the centre line of the top.
    const std::array<FVec, 8> Points = {{
        {X, -(O.SideHalfWidth - 1.2), O.LowerZ},
        {X, -O.SideHalfWidth, O.LowerZ + 2.5},
        {X, -O.SideHalfWidth, MidZ},
        {X, -O.BeltHalfWidth, O.BeltZ},
        {X, -O.TopHalfWidth, O.TopZ - 3.0},
        {X, -(O.TopHalfWidth - 3.0), O.TopZ},
        {X, -std::min(GlassHalfWidth, O.TopHalfWidth - 3.2), O.TopZ},
        {X, 0.0, O.TopZ},
    }};
    constexpr std::array<int, 7> Counts = {2, 4, 10, 12, 3, 2, 12};
    std::vector<FVec> Loop = {Points[0]};
    for (std::size_t Index = 0; Index < Counts.size(); ++Index)
    {
        AppendSegment(Loop, Points[Index], Points[Index + 1], Counts[Index]);
    }
    for (int Index = HalfLoopCount - 1; Index >= 0; --Index)
    {
        FVec Mirrored = Loop[Index];
        Mirrored.Y = -Mirrored.Y;
        Loop.push_back(Mirrored);
    }
    return Loop;
}
