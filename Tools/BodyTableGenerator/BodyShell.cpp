#include "BodyShell.h"

#include "BodyOutline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// A side window seen from the left: its rear and front edges lean, its lower edge follows the belt.
struct FSideWindow
{
    double RearBottomX, RearTopX, FrontBottomX, FrontTopX, BottomZRear, BottomZFront, TopZ;

    FVec Point(double U, double V) const
    {
        const double RearX = RearBottomX + (RearTopX - RearBottomX) * V;
        const double FrontX = FrontBottomX + (FrontTopX - FrontBottomX) * V;
        const double BottomZ = BottomZRear + (BottomZFront - BottomZRear) * U;
        return {RearX + (FrontX - RearX) * U, -76.96 + 7.46 * V, BottomZ + (TopZ - BottomZ) * V};
    }

    // The pane coordinates of a point of the x-z plane.
    std::array<double, 2> Coordinates(double X, double Z) const
    {
        double U = 0.5;
        double V = 0.5;
        for (int Iteration = 0; Iteration < 30; ++Iteration)
        {
            const double BottomZ = BottomZRear + (BottomZFront - BottomZRear) * U;
            V = (Z - BottomZ) / (TopZ - BottomZ);
            const double RearX = RearBottomX + (RearTopX - RearBottomX) * V;
            const double FrontX = FrontBottomX + (FrontTopX - FrontBottomX) * V;
            U = (X - RearX) / (FrontX - RearX);
        }
        return {U, V};
    }
};

constexpr FSideWindow FrontSide = {-43.66, -43.66, 74.59, 38.0, 73.0, 73.9, 111.4};
constexpr FSideWindow RearSide = {-209.18, -172.0, -46.54, -46.54, 66.8, 72.4, 111.4};
constexpr double GlassHalf = 68.74; // cm, half-width of the windscreen and the rear glass

// How far inside its pane's edge (in pane units) an opening stops, so the glass overlaps the paint all round.
constexpr double OpeningInset = 0.012;

bool InsidePane(double U, double V)
{
    return U > OpeningInset && U < 1.0 - OpeningInset && V > OpeningInset && V < 1.0 - OpeningInset;
}

std::array<double, 2> WindshieldCoordinates(double X, double Y)
{
    const double S = Y / GlassHalf;
    const double Bow = 1.5 * S * S;
    return {0.5 * (S + 1.0), (85.08 - Bow - X) / (46.49 - Bow)};
}

std::array<double, 2> RearGlassCoordinates(double X, double Y)
{
    const double S = Y / GlassHalf;
    const double Bow = S * S;
    return {0.5 * (S + 1.0), (X + 224.06 - Bow) / (46.8 - Bow)};
}

std::vector<double> ShellStations()
{
    return Steps(BodyOutline::TailPocketX, BodyOutline::FrontFaceX, 178);
}

// A tube of the section loops at Stations whose points are moved by Adjust, with a flat cap at the rear end.
void AddLoopTube(FPartMesh& Mesh, const std::vector<double>& Stations, const std::function<FVec(FVec)>& Adjust,
                 const std::function<bool(int, int)>& Skip, bool bRearCap, bool bFrontCap)
{
    std::vector<std::vector<FVec>> Loops;
    for (const double X : Stations)
    {
        std::vector<FVec> Loop = BodyOutline::SectionLoop(X);
        for (FVec& Point : Loop)
        {
            Point = Adjust(Point);
        }
        Loops.push_back(std::move(Loop));
    }
    std::vector<double> Us;
    for (const double X : Stations)
    {
        Us.push_back((X - BodyOutline::RearEndX) / (BodyOutline::FrontFaceX - BodyOutline::RearEndX));
    }
    const std::vector<double> Vs = Steps(0.0, 1.0, 2 * BodyOutline::HalfLoopCount);
    // Along x crossed with up the left side points out of the left side.
    AddGrid(
        Mesh, Us, Vs, [&](int I, int J) { return Loops[I][J]; }, false, Skip);
    auto Cap = [&](const std::vector<FVec>& Loop, const FVec& Outward)
    {
        std::vector<FVec> Points;
        for (const FVec& Point : Loop)
        {
            if (Points.empty() || Dot(Point - Points.back(), Point - Points.back()) > 1e-8)
            {
                Points.push_back(Point);
            }
        }
        AddFlatPolygon(Mesh, Points, Outward);
    };
    if (bRearCap)
    {
        Cap(Loops.front(), FVec{-1, 0, 0});
    }
    if (bFrontCap)
    {
        Cap(Loops.back(), FVec{1, 0, 0});
    }
}

// Whether the cell of row J between two stations' loops lies wholly inside a pane's opening.
bool IsWindowOpening(const std::vector<FVec>& Loop0, const std::vector<FVec>& Loop1, int J)
{
    const int H = BodyOutline::HalfLoopCount;
    const int Row = J < H ? J : 2 * H - 1 - J;
    const FVec Corners[4] = {Loop0[J], Loop0[J + 1], Loop1[J], Loop1[J + 1]};
    auto All = [&](auto&& Inside)
    {
        for (const FVec& Corner : Corners)
        {
            if (!Inside(Corner))
            {
                return false;
            }
        }
        return true;
    };
    if (Row >= BodyOutline::BeltRow && Row < BodyOutline::CantRow)
    {
        for (const FSideWindow* Window : {&FrontSide, &RearSide})
        {
            if (All(
                    [&](const FVec& P)
                    {
                        const auto [U, V] = Window->Coordinates(P.X, P.Z);
                        return InsidePane(U, V);
                    }))
            {
                return true;
            }
        }
    }
    if (Row >= BodyOutline::GlassRow)
    {
        if (All(
                [](const FVec& P)
                {
                    const auto [U, V] = WindshieldCoordinates(P.X, P.Y);
                    return InsidePane(U, V);
                }) ||
            All(
                [](const FVec& P)
                {
                    const auto [U, V] = RearGlassCoordinates(P.X, P.Y);
                    return InsidePane(U, V);
                }))
        {
            return true;
        }
    }
    return false;
}
} // namespace

FVec FrontSideWindowPoint(double U, double V)
{
    return FrontSide.Point(U, V);
}

FVec RearSideWindowPoint(double U, double V)
{
    return RearSide.Point(U, V);
}

FVec WindshieldPoint(double U, double V)
{
    const double S = 2.0 * U - 1.0;
    return {85.08 - 46.49 * V - 1.5 * S * S * (1.0 - V), GlassHalf * S, 63.68 + 46.04 * V};
}

FVec RearGlassPoint(double U, double V)
{
    const double S = 2.0 * U - 1.0;
    return {-224.06 + 46.8 * V + S * S * (1.0 - V), GlassHalf * S, 55.8 + 51.0 * V};
}

FPartMesh BuildWeldedShell()
{
    using namespace BodyOutline;
    FPartMesh Mesh;
    // The main body from the tail-lamp pocket's floor to the front face behind the head lamps.
    const std::vector<double> Stations = ShellStations();
    std::vector<std::vector<FVec>> Loops;
    for (const double X : Stations)
    {
        Loops.push_back(SectionLoop(X));
    }
    AddLoopTube(
        Mesh, Stations, [](FVec P) { return P; },
        [&](int I, int J) { return IsWindowOpening(Loops[I], Loops[I + 1], J); }, true, true);
    // The tailgate behind the pocket, below and above the lamp slot; its front faces rest on the pocket floor.
    const std::vector<double> Tail = Steps(RearEndX, TailPocketX, 3);
    AddLoopTube(
        Mesh, Tail,
        [](FVec P) {
            return FVec{P.X, P.Y, std::min(P.Z, TailSlotLowZ)};
        },
        nullptr, true, false);
    AddLoopTube(
        Mesh, Tail,
        [](FVec P)
        {
            if (P.Z < TailSlotHighZ)
            {
                // Rows below the slot fold into the slot's upper corner, leaving no sliver.
                const std::vector<FVec> Loop = SectionLoop(P.X);
                for (std::size_t Index = 0; Index + 1 < Loop.size(); ++Index)
                {
                    const FVec& A = Loop[Index];
                    const FVec& B = Loop[Index + 1];
                    if ((A.Z - TailSlotHighZ) * (B.Z - TailSlotHighZ) <= 0.0 && A.Z != B.Z &&
                        (A.Y < 0.0) == (P.Y < 0.0))
                    {
                        const double T = (TailSlotHighZ - A.Z) / (B.Z - A.Z);
                        return FVec{P.X, A.Y + (B.Y - A.Y) * T, TailSlotHighZ};
                    }
                }
            }
            return P;
        },
        nullptr, true, false);
    // The slot's ends beside the tail-lamp recesses.
    for (const double Side : {-1.0, 1.0})
    {
        const double Inner = TailSlotHalfWidth * Side;
        const double Outer = 77.3 * Side;
        AddBox(Mesh, {RearEndX, std::min(Inner, Outer), TailSlotLowZ},
               {TailPocketX, std::max(Inner, Outer), TailSlotHighZ});
    }
    return Mesh;
}

FPartMesh BuildWeldedUnderside()
{
    const std::vector<double> Us = Steps(0.0, 1.0, 183);
    const std::vector<double> Vs = Steps(0.0, 1.0, 32);
    constexpr double MinX = -229.0;
    constexpr double MaxX = 228.0;
    constexpr double HalfWidth = 80.0;
    constexpr double Thickness = 1.2; // cm, floor pan
    auto Bottom = [&](double X, double Y) -> double
    {
        // The floor pan's upper face stays under the shell's highest arch opening.
        const double Edge = std::min(BodyOutline::Station(X).LowerZ, 27.0 - Thickness);
        if (Edge <= -5.0)
        {
            return Edge;
        }
        // The floor at z -5 rises into the wheel housings outboard of the frame rails.
        const double T = std::clamp((std::abs(Y) - 36.0) / 10.0, 0.0, 1.0);
        return -5.0 + (Edge + 5.0) * T * T * (3.0 - 2.0 * T);
    };
    auto Point = [&](int I, int J, double Lift)
    {
        const double X = MinX + (MaxX - MinX) * Us[I];
        const double Y = -HalfWidth + 2.0 * HalfWidth * Vs[J];
        return FVec{X, Y, Bottom(X, Y) + Lift};
    };
    FPartMesh Mesh;
    // Along x crossed with across to the right points up: the lower face turns the other way.
    AddGrid(
        Mesh, Us, Vs, [&](int I, int J) { return Point(I, J, 0.0); }, true);
    AddGrid(
        Mesh, Us, Vs, [&](int I, int J) { return Point(I, J, Thickness); }, false);
    const std::vector<double> Across = {0.0, 1.0};
    const int LastU = static_cast<int>(Us.size()) - 1;
    const int LastV = static_cast<int>(Vs.size()) - 1;
    for (const int Edge : {0, LastV})
    {
        AddGrid(
            Mesh, Us, Across, [&](int I, int J) { return Point(I, Edge, J * Thickness); }, Edge != 0);
    }
    for (const int Edge : {0, LastU})
    {
        AddGrid(
            Mesh, Vs, Across, [&](int I, int J) { return Point(Edge, I, J * Thickness); }, Edge == 0);
    }
    return Mesh;
}
