/*
 * Builds the complete list of body parts, each a name, a role and a mesh, in centimetres with x
 * forward, z up and the left side at negative y. Many paired parts are shaped on the left and
 * mirrored in y. BuildBodyParts takes the left-side list first and mirrors exactly that, then
 * appends the remaining parts, including the pairs that handle their own naming. Boxes and tubes
 * carry fixed measures, while the fenders, their bolts and the shutlines follow BodyOutline.
 * Curved sheets go through AddGridFacing, which settles which way they face.
 */
#include "BodyParts.h"

#include "BodyOutline.h"
#include "BodyShell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace
{
FPartMesh Chamfered(const FVec& Min, const FVec& Max)
{
    FPartMesh Mesh;
    AddChamferedBox(Mesh, Min, Max);
    return Mesh;
}

FPartMesh Boxed(const FVec& Min, const FVec& Max)
{
    FPartMesh Mesh;
    AddBox(Mesh, Min, Max);
    return Mesh;
}

FPartMesh Tessellated(const FVec& Min, const FVec& Max, int CellsX, int CellsY, int CellsZ)
{
    FPartMesh Mesh;
    const int Cells[3] = {CellsX, CellsY, CellsZ};
    AddTessellatedBox(Mesh, Min, Max, Cells);
    return Mesh;
}

// A grid that faces along Outward at its middle cell.
void AddGridFacing(FPartMesh& Mesh, std::span<const double> Us, std::span<const double> Vs,
                   const std::function<FVec(int, int)>& Point, const FVec& Outward,
                   const std::function<bool(int, int)>& Skip = nullptr)
{
    // Picks the lower corner of the middle cell: 17 values give 8, 2 values give 0. The cross
    // product of that cell's two edges is compared with Outward, and a negative result flips the
    // whole grid. One cell decides for all, so Outward has to suit the surface at its middle, even
    // where Skip leaves that cell out.
    const int I = static_cast<int>(Us.size()) / 2 - (Us.size() > 1 && Us.size() % 2 == 0 ? 1 : 0);
    const int J = static_cast<int>(Vs.size()) / 2 - (Vs.size() > 1 && Vs.size() % 2 == 0 ? 1 : 0);
    const int I1 = std::min(I + 1, static_cast<int>(Us.size()) - 1);
    const int J1 = std::min(J + 1, static_cast<int>(Vs.size()) - 1);
    const FVec Normal = Cross(Point(I1, J) - Point(I, J), Point(I, J1) - Point(I, J));
    AddGrid(Mesh, Us, Vs, Point, Dot(Normal, Outward) < 0.0, Skip);
}

std::string Number(double Value)
{
    char Text[32];
    // %g drops trailing zeros, so -145.0 becomes "-145" and 0.28 stays "0.28". The text ends up in
    // part names, so another format would rename parts.
    std::snprintf(Text, sizeof(Text), "%g", Value);
    return Text;
}

// The fender flare across its width: (outward from the body side, along the arch normal), cm; v = k / 6.
constexpr double FlareProfile[7][2] = {{0.0, 0.0},    {5.0, 0.0},    {10.2, -2.0}, {10.2, -10.0},
                                       {15.0, -10.5}, {20.0, -11.0}, {23.0, -12.5}};
constexpr double FenderSideY = -80.0; // cm, where the flare leaves the body side
// The front end of the front fender, where it meets the bumper cheek (x = 215.3).
const double FenderFrontAngle = std::acos(std::pow(70.3 / 76.0, 4.0 / 3.0));

// Row 0 lies on the arch edge at the body side; higher rows move left and, with negative profile
// values, toward the wheel. At the top of the arch, (145, -80, 27), row 6 gives (145, -103, 14.5).
FVec FlarePoint(double Angle, int Row)
{
    const FVec Arch = BodyOutline::ArchPoint(Angle);
    const FVec Normal = BodyOutline::ArchNormal(Angle);
    return FVec{Arch.X, FenderSideY - FlareProfile[Row][0], Arch.Z} + Normal * FlareProfile[Row][1];
}

// The front left fender; the others are its mirror images.
FPartMesh FrontLeftFender()
{
    const std::vector<double> Us = Steps(0.0, 1.0, 170);
    // J is used directly as the row of FlareProfile, so the number of steps here has to change
    // together with that table.
    const std::vector<double> Vs = Steps(0.0, 1.0, 6);
    auto Angle = [&](int I) { return FenderFrontAngle + (std::numbers::pi - FenderFrontAngle) * Us[I]; };
    FPartMesh Mesh;
    // Up is the right direction because the middle cell lies close to the top of the arch, between
    // rows 3 and 4, where the flare is nearly level. The step between rows 2 and 3 is upright and
    // faces sideways, so it could not be judged by this vector.
    AddGridFacing(
        Mesh, Us, Vs, [&](int I, int J) { return FlarePoint(Angle(I), J); }, FVec{0, 0, 1});
    return Mesh;
}

// The flare point of a bolt at a fraction of the arch: 0.5 is the top, the ends of the fender are at 0 and 1.
FVec BoltCentre(double Fraction)
{
    // The front half has less arch to share, because the fender starts at FenderFrontAngle (about
    // 0.448 rad) and not at 0. Fraction 1 therefore lands 0.05 rad short of that end, while the
    // rear half spreads evenly up to pi: 0.1 gives 0.9 pi.
    const double FrontSpan = std::numbers::pi / 2.0 - FenderFrontAngle - 0.05;
    const double Angle = Fraction <= 0.5 ? std::numbers::pi * (1.0 - Fraction)
                                         : std::numbers::pi / 2.0 - (Fraction - 0.5) * 2.0 * FrontSpan;
    const FVec Arch = BodyOutline::ArchPoint(Angle);
    // Puts the bolt on the upright step of the flare, which spans 2 to 10 cm below the arch edge
    // at y = -90.2. The centre at y = -90.6 less the bolt's half depth of 0.4 makes its inner face
    // touch that step.
    return FVec{Arch.X, FenderSideY - FlareProfile[2][0] - 0.4, Arch.Z} + BodyOutline::ArchNormal(Angle) * -6.3;
}

FPartMesh Bolt(double ArchX, double Fraction)
{
    FVec Centre = BoltCentre(Fraction);
    // Just the sign of ArchX matters. The centre is computed for the front arch and reflected in
    // x, so a low Fraction, at the rear of the front wheel, lies at the front of the rear wheel.
    if (ArchX < 0.0)
    {
        Centre.X = -Centre.X;
    }
    return Chamfered(Centre - FVec{0.5, 0.4, 0.5}, Centre + FVec{0.5, 0.4, 0.5});
}

// A ribbon 0.4 cm wide along a path on the body side, a hair outside it.
FPartMesh Shutline(const std::vector<FVec>& Path)
{
    FPartMesh Mesh;
    const std::vector<double> Us = Steps(0.0, 1.0, static_cast<int>(Path.size()) - 1);
    const std::vector<double> Vs = Steps(0.0, 1.0, 1);
    auto Point = [&](int I, int J)
    {
        // Uses the neighbours on both sides, and a single neighbour at either end of the path.
        // Points next to each other must differ, or there is no direction to normalise.
        const FVec Tangent = Normalised(Path[std::min<std::size_t>(I + 1, Path.size() - 1)] - Path[I > 0 ? I - 1 : 0]);
        // Crossing with the y axis keeps the ribbon's width in the x-z plane, so it lies against
        // the body side. A path running along y would give no width at all.
        const FVec Across = Normalised(Cross(Tangent, FVec{0, 1, 0}));
        return Path[I] + Across * (J == 0 ? -0.2 : 0.2);
    };
    AddGridFacing(Mesh, Us, Vs, Point, FVec{0, -1, 0});
    return Mesh;
}

// The body side's half-width at (X, Z), cm, clamped into the strip's drawn range.
double SideY(double X, double Z)
{
    const FStationOutline O = BodyOutline::Station(X);
    // The same formula as in BodyOutline::SectionLoop; the two must agree, or the shutlines leave
    // the shell's surface. Below this height the side keeps its full half-width, and above it
    // narrows linearly to the belt.
    const double MidZ = O.LowerZ + 2.5 + 0.3 * (O.BeltZ - O.LowerZ - 2.5);
    double Half = O.SideHalfWidth;
    if (Z > MidZ)
    {
        Half = O.SideHalfWidth + (O.BeltHalfWidth - O.SideHalfWidth) * std::min((Z - MidZ) / (O.BeltZ - MidZ), 1.0);
    }
    // The line stands 0.14 cm outside the skin, on the negative y side. At x = -38.5 and z = 0 the
    // half-width of 82.06 gives -82.2, exactly the outer limit.
    return std::clamp(-(Half + 0.14), -82.2, -78.1);
}

FPartMesh VerticalShutline(double X)
{
    std::vector<FVec> Path;
    for (int Index = 0; Index <= 40; ++Index)
    {
        const double Z = -2.0 + 59.2 * Index / 40.0;
        Path.push_back({X, SideY(X, Z), Z});
    }
    return Shutline(Path);
}

// The rear door's rear edge: down from the belt at x = -143, round the front of the rear arch to the sill at -84.
FPartMesh RearDoorShutline()
{
    std::vector<FVec> Path;
    for (int Index = 0; Index <= 40; ++Index)
    {
        const double T = Index / 40.0;
        double X = 0.0;
        double Z = 0.0;
        // The two branches meet at T = 0.4, where the line has come down to z = 30 and the arc
        // starts at (-143, 30). The arc is a quarter ellipse, 59 cm long in x and 32 cm high,
        // ending at (-84, -2).
        if (T < 0.4)
        {
            X = -143.0;
            Z = 57.2 - (57.2 - 30.0) * T / 0.4;
        }
        else
        {
            const double Angle = std::numbers::pi / 2.0 * (1.0 - (T - 0.4) / 0.6);
            X = -143.0 + 59.0 * std::cos(Angle);
            Z = -2.0 + 32.0 * std::sin(Angle);
        }
        Path.push_back({X, SideY(X, Z), Z});
    }
    return Shutline(Path);
}

FPartMesh InnerDoorSkin()
{
    FPartMesh Mesh;
    const std::vector<double> Us = Steps(0.0, 1.0, 32);
    const std::vector<double> Vs = Steps(0.0, 1.0, 8);
    AddGridFacing(
        Mesh, Us, Vs,
        [&](int I, int J) {
            // A flat sheet at y = -75.5, facing the cabin, from x = -84 to 85 and z = 13 to 55.
            return FVec{-84.0 + 169.0 * Us[I], -75.5, 13.0 + 42.0 * Vs[J]};
        },
        FVec{0, 1, 0});
    return Mesh;
}

FPartMesh MirrorArm()
{
    FPartMesh Mesh;
    // The last point reaches 0.2 cm into MirrorShell, whose inner side is at y = -92, so no gap
    // shows where arm and shell meet.
    const std::vector<FVec> Path = {{57.0, -81.5, 69.0}, {56.0, -86.0, 70.0}, {55.0, -92.2, 71.0}};
    AddTube(Mesh, Path, 1.2, 12);
    return Mesh;
}

std::vector<FBodyPart> LeftSideParts()
{
    std::vector<FBodyPart> Parts;
    // The side letter goes between family and suffix, as in "StepGripL-52". Mirrored looks for the
    // first capital L after the first character, so a family name must not hold one there.
    auto Add = [&](const std::string& Family, const std::string& Suffix, const char* Role, FPartMesh Mesh) {
        Parts.push_back({Family + "L" + Suffix, Role, std::move(Mesh)});
    };
    Add("InnerDoorSkin", "", "Leather", InnerDoorSkin());
    Add("Rocker", "", "Black", Chamfered({-85, -85, -11.5}, {81, -75, 3.5}));
    Add("RockSlider", "", "Steel", Chamfered({-88, -95, -19}, {84, -79, -13}));
    Add("StepPlate", "", "Satin", Chamfered({-69.5, -96.5, -13}, {65.5, -81.5, -11}));
    for (const double X : {-52.0, -24.0, 4.0, 32.0, 60.0})
    {
        // Sunk 0.05 cm into the step plate, whose top is at z = -11, and 0.25 cm proud of it, so
        // the two surfaces do not coincide.
        Add("StepGrip", Number(X), "Black", Chamfered({X - 6, -93.5, -11.05}, {X + 6, -84.5, -10.75}));
    }
    for (const double ArchX : {-145.0, 145.0})
    {
        for (const double Fraction : {0.1, 0.28, 0.5, 0.72, 0.9})
        {
            Add("FenderBolt", Number(ArchX) + "_" + Number(Fraction), "Satin", Bolt(ArchX, Fraction));
        }
    }
    Add("DoorShutline", "0", "Black", VerticalShutline(85.0));
    Add("DoorShutline", "1", "Black", VerticalShutline(-38.5));
    Add("DoorShutline", "2", "Black", RearDoorShutline());
    for (const double X : {-18.0, -107.0})
    {
        Add("HandlePocket", Number(X), "Black", Chamfered({X - 7, -80.65, 45}, {X + 7, -79.26, 49}));
        // Stands 0.2 cm further out than the pocket behind it and is smaller all round, which
        // leaves the pocket visible as a dark border.
        Add("FlushHandle", Number(X), "Satin", Chamfered({X - 5.5, -80.85, 46.15}, {X + 5.5, -80.2, 47.85}));
    }
    Add("MirrorArm", "", "Black", MirrorArm());
    Add("MirrorShell", "", "Black", Chamfered({46.5, -102, 66.55}, {63.5, -92, 76.45}));
    Add("MirrorFace", "", "Mirror", Chamfered({46.15, -101.5, 67.05}, {46.45, -92.5, 75.95}));
    return Parts;
}

FBodyPart Mirrored(const FBodyPart& Left)
{
    FBodyPart Right = Left;
    // The search starts at 1, which passes over the first letter. The result is used as an index
    // at once, so each name given to this function must contain a side letter.
    const std::size_t Side = Right.Name.find('L', 1);
    Right.Name[Side] = 'R';
    if (Right.Role == "HeadL" || Right.Role == "TailL")
    {
        Right.Role.back() = 'R';
    }
    Right.Mesh = MirrorY(Left.Mesh);
    return Right;
}

FPartMesh Headliner()
{
    FPartMesh Mesh;
    const std::vector<double> Us = Steps(0.0, 1.0, 20);
    const std::vector<double> Vs = Steps(0.0, 1.0, 12);
    auto Point = [&](int I, int J)
    {
        // Runs from -1 to 1 across the cabin, making the lining a shallow parabola: z = 113.2 on
        // the centre line and 109.45 at y = -67 and 67.
        const double S = 2.0 * Vs[J] - 1.0;
        return FVec{-169.0 + 200.0 * Us[I], 67.0 * S, 113.2 - 3.75 * S * S};
    };
    AddGridFacing(Mesh, Us, Vs, Point, FVec{0, 0, -1});
    return Mesh;
}

FPartMesh FrontShoulder()
{
    // A vertical plane across the front corner, from (233, -38) to (217, -85) in plan.
    auto At = [](double T, double Z) { return FVec{233.0 - 16.0 * T, -38.0 - 47.0 * T, Z}; };
    // T = 0 is the inner edge and T = 1 the outer one. The step from (1, 30) to (0.6, 43) cuts off
    // the upper outer corner.
    const FVec Points[5] = {At(0, 5), At(1, 5), At(1, 30), At(0.6, 43), At(0, 43)};
    FPartMesh Mesh;
    // The facing vector is at right angles to the plan direction (-16, -47): -16 * 47 + 47 * 16 =
    // 0. If either end of the plane moves, this vector has to follow.
    AddFlatPolygon(Mesh, Points, FVec{47.0, -16.0, 0.0});
    return Mesh;
}

FPartMesh FrontCornerAmber()
{
    auto At = [](double T, double Z) { return FVec{224.3 - 2.8 * T, -75.0 - 7.0 * T, Z}; };
    const FVec Points[4] = {At(0, 38.5), At(1, 38.5), At(1, 41.3), At(0, 41.3)};
    FPartMesh Mesh;
    AddFlatPolygon(Mesh, Points, FVec{7.0, -2.8, 0.0});
    return Mesh;
}

// Four flat tiles facing forward at X (cm), together covering the rectangle.
FPartMesh TiledFace(double X, double MinY, double MaxY, double MinZ, double MaxZ, int TilesY, int TilesZ)
{
    FPartMesh Mesh;
    for (int Row = 0; Row < TilesZ; ++Row)
    {
        for (int Column = 0; Column < TilesY; ++Column)
        {
            // Each edge comes from the same expression with Column or Column + 1, so neighbouring
            // tiles share exactly equal edges and leave no crack. A roof lamp 20 cm wide in 7
            // columns gets tiles of about 2.86 cm.
            const double Y0 = MinY + (MaxY - MinY) * Column / TilesY;
            const double Y1 = MinY + (MaxY - MinY) * (Column + 1) / TilesY;
            const double Z0 = MinZ + (MaxZ - MinZ) * Row / TilesZ;
            const double Z1 = MinZ + (MaxZ - MinZ) * (Row + 1) / TilesZ;
            const FVec Points[4] = {{X, Y0, Z0}, {X, Y1, Z0}, {X, Y1, Z1}, {X, Y0, Z1}};
            AddFlatPolygon(Mesh, Points, FVec{1, 0, 0});
        }
    }
    return Mesh;
}

FPartMesh SkidVent(double Y)
{
    const FVec Points[4] = {{214, Y - 2, -22}, {214, Y + 2, -22}, {223, Y + 2, -31}, {223, Y - 2, -31}};
    FPartMesh Mesh;
    AddFlatPolygon(Mesh, Points, FVec{1, 0, -1});
    return Mesh;
}

FPartMesh WinchCable()
{
    std::vector<FVec> Path;
    for (int Index = 0; Index <= 42; ++Index)
    {
        // A ripple repeats about every 2.6 cm, and the points lie 0.48 cm apart, giving five or
        // six per ripple. Far fewer points would flatten the wave.
        const double Y = -10.0 + 20.0 * Index / 42.0;
        Path.push_back({236.8, Y, -1.0 + 0.25 * std::sin(Y * 2.4)});
    }
    FPartMesh Mesh;
    AddTube(Mesh, Path, 0.45, 12);
    return Mesh;
}

FPartMesh Shackle(double Side)
{
    FPartMesh Mesh;
    AddTorus(Mesh, {236.55, 39.0 * Side, -16.765}, {0, 5.5, 0}, {0, 0, 6.29}, 1.0, 24, 12);
    return Mesh;
}

FPartMesh Cylinder(const FVec& From, const FVec& To, double Radius)
{
    FPartMesh Mesh;
    const FVec Path[2] = {From, To};
    AddTube(Mesh, Path, Radius, 16);
    return Mesh;
}

FPartMesh HitchBall()
{
    FPartMesh Mesh;
    AddSphere(Mesh, {-251.0, 0.0, -12.2}, 2.5, 24, 16);
    return Mesh;
}

FPartMesh RackRail(double Side)
{
    FPartMesh Mesh;
    // Y0 is the edge with the lower y on either side, not the inner one: the rails span -60 to -56
    // and 56 to 60, which is symmetric. The second box is the post below the rail's rear end.
    const double Y0 = Side < 0 ? -60.0 : 56.0;
    AddChamferedBox(Mesh, {-156, Y0, 124.6}, {20, Y0 + 4, 128.6});
    AddChamferedBox(Mesh, {-156, Y0, 119}, {-152, Y0 + 4, 124.6});
    return Mesh;
}

FPartMesh SideGlass(FVec (*Surface)(double, double))
{
    FPartMesh Mesh;
    const std::vector<double> Us = Steps(0.0, 1.0, 16);
    const std::vector<double> Vs = Steps(0.0, 1.0, 6);
    AddGridFacing(
        Mesh, Us, Vs, [&](int I, int J) { return Surface(Us[I], Vs[J]); }, FVec{0, -1, 0});
    return Mesh;
}

// A frame around a pane: its surface continued Margin (in parameter units) beyond each edge, raised a little.
FPartMesh Gasket(const std::function<FVec(double, double)>& Surface, double MarginU, double MarginV,
                 const FVec& Outward)
{
    // The extra value at each end lies outside the pane, so Surface is called with parameters
    // below 0 and above 1 and must continue smoothly there.
    std::vector<double> Us = {-MarginU};
    for (const double U : Steps(0.0, 1.0, 16))
    {
        Us.push_back(U);
    }
    Us.push_back(1.0 + MarginU);
    std::vector<double> Vs = {-MarginV};
    for (const double V : Steps(0.0, 1.0, 6))
    {
        Vs.push_back(V);
    }
    Vs.push_back(1.0 + MarginV);
    // Index of the value 1.0, the last edge of the pane itself. Cells from 1 up to but not
    // including it cover the pane and are skipped, so just the border ring remains.
    const int LastU = static_cast<int>(Us.size()) - 2;
    const int LastV = static_cast<int>(Vs.size()) - 2;
    FPartMesh Mesh;
    // The middle cell that fixes the facing is one of the skipped ones, which does no harm because
    // the points are still evaluated. The 0.15 cm lift follows Outward and not the local surface
    // normal.
    AddGridFacing(
        Mesh, Us, Vs, [&](int I, int J) { return Surface(Us[I], Vs[J]) + Normalised(Outward) * 0.15; }, Outward,
        [&](int I, int J) { return I >= 1 && I < LastU && J >= 1 && J < LastV; });
    return Mesh;
}

FPartMesh Pane(FVec (*Surface)(double, double), const FVec& Outward)
{
    FPartMesh Mesh;
    const std::vector<double> Us = Steps(0.0, 1.0, 16);
    const std::vector<double> Vs = Steps(0.0, 1.0, 6);
    AddGridFacing(
        Mesh, Us, Vs, [&](int I, int J) { return Surface(Us[I], Vs[J]); }, Outward);
    return Mesh;
}

// A lamp housing or recess: an open tray whose floor lies FloorDepth behind the opening, walls Wall thick.
FPartMesh Tray(const FVec& Min, const FVec& Max, bool bOpenToFront, double FloorThickness, double Wall)
{
    FPartMesh Mesh;
    // Roughly one cell per 2 cm of width, rounded down and at least two: a housing 49 cm wide gets
    // 24.
    const int CellsY = std::max(2, static_cast<int>((Max.Y - Min.Y) / 2.0));
    const int CellsZ = 3;
    // Floor, at the closed end.
    const FVec FloorMin = bOpenToFront ? FVec{Min.X, Min.Y + Wall, Min.Z + Wall}
                                       : FVec{Max.X - FloorThickness, Min.Y + Wall, Min.Z + Wall};
    // The floor is inset by Wall on all four sides, since the walls run the full depth. Top and
    // bottom walls take the full width and the side walls fit between them, so the five boxes
    // touch without overlapping.
    const FVec FloorMax = bOpenToFront ? FVec{Min.X + FloorThickness, Max.Y - Wall, Max.Z - Wall}
                                       : FVec{Max.X, Max.Y - Wall, Max.Z - Wall};
    Mesh.Append(Tessellated(FloorMin, FloorMax, 1, CellsY, CellsZ));
    Mesh.Append(Tessellated({Min.X, Min.Y, Max.Z - Wall}, Max, 2, CellsY, 1));
    Mesh.Append(Tessellated(Min, {Max.X, Max.Y, Min.Z + Wall}, 2, CellsY, 1));
    Mesh.Append(Tessellated({Min.X, Min.Y, Min.Z + Wall}, {Max.X, Min.Y + Wall, Max.Z - Wall}, 2, 1, 1));
    Mesh.Append(Tessellated({Min.X, Max.Y - Wall, Min.Z + Wall}, {Max.X, Max.Y, Max.Z - Wall}, 2, 1, 1));
    return Mesh;
}

std::vector<FBodyPart> LampParts()
{
    std::vector<FBodyPart> Parts;
    const FPartMesh HeadHousing = Tray({220.96, -75, 35}, {228.51, -26, 43}, true, 1.64, 1.0);
    // The floor ends at x = 222.6 and the lamp starts at 222.46, so the lamp is seated in it, and
    // its front at 228.59 stands 0.08 cm out of the opening at 228.51.
    const FPartMesh HeadLamp = Tessellated({222.46, -73, 36.8}, {228.59, -28, 41}, 2, 30, 4);
    // Leaves 0.2 cm to the pocket opening given by BodyOutline (42.3 to 48.2 high, 75.7
    // half-width) and reaches past its floor at TailPocketX. These are literals, so they must be
    // changed by hand together with those constants. The left half ends at y = 0, where its mirror
    // image meets it.
    const FPartMesh TailRecess = Tray({-230.03, -75.5, 42.5}, {-223.03, 0, 48}, false, 1.17, 0.5);
    const FPartMesh TailLamp = Tessellated({-230.05, -74.5, 44.2}, {-224.09, -1, 46.6}, 2, 40, 3);
    for (const char Side : {'L', 'R'})
    {
        auto Sided = [Side](const FPartMesh& Mesh) { return Side == 'L' ? Mesh : MirrorY(Mesh); };
        const std::string S(1, Side);
        Parts.push_back({"HeadHousing" + S, "Black", Sided(HeadHousing)});
        Parts.push_back({"ThinHeadlamp" + S, "Head" + S, Sided(HeadLamp)});
        Parts.push_back({"TailRecess" + S, "Black", Sided(TailRecess)});
        // Named here and not through Mirrored, which would change the first capital L it finds and
        // turn "TailLightL" into "TailRightL".
        Parts.push_back({"TailLight" + S, "Tail" + S, Sided(TailLamp)});
    }
    return Parts;
}
} // namespace

std::vector<FBodyPart> BuildBodyParts()
{
    std::vector<FBodyPart> Parts = LeftSideParts();
    // Taken before the loop because the list grows inside it; testing against the live size would
    // mirror the mirrored parts and never end.
    const std::size_t LeftCount = Parts.size();
    for (std::size_t Index = 0; Index < LeftCount; ++Index)
    {
        Parts.push_back(Mirrored(Parts[Index]));
    }
    auto Add = [&](std::string Name, const char* Role, FPartMesh Mesh) {
        Parts.push_back({std::move(Name), Role, std::move(Mesh)});
    };
    Add("Headliner", "Leather", Headliner());
    Add("TailgateInsetHandle", "Black", Chamfered({-230.45, -11, 38.5}, {-229.3, 11, 41.5}));
    Add("RearSpoiler", "Black", Boxed({-190, -72, 108.9}, {-166, 72, 113.5}));
    for (const char Side : {'L', 'R'})
    {
        auto Sided = [Side](FPartMesh Mesh) { return Side == 'L' ? Mesh : MirrorY(Mesh); };
        const std::string S(1, Side);
        Add("BumperCheek" + S, "Black", Sided(Boxed({212, -85, -24}, {233, -36, 24})));
        Add("FrontShoulder" + S, "Paint", Sided(FrontShoulder()));
        Add("FrontCornerAmber" + S, "Amber", Sided(FrontCornerAmber()));
        Add("FogRecess" + S, "Trim", Sided(Chamfered({229, -68, -4}, {231, -58, 6})));
        Add("LowerLamp" + S, Side == 'L' ? "HeadL" : "HeadR", Sided(TiledFace(231.1, -66, -60, -2, 4, 2, 2)));
    }
    Add("MarkerBridge", "Black", Chamfered({227, -42.5, 16.5}, {234, 42.5, 23.5}));
    // The winch parts step forward one after another: recess to x = 229, motor to 233.5, fairlead
    // to 236.5, slot to 236.75, and the cable's centre line at 236.8. Moving one means checking
    // the next.
    Add("WinchRecess", "Black", Chamfered({223, -30, -9}, {229, 30, 9}));
    Add("WinchMotor", "Steel", Chamfered({226.5, -24, -7}, {233.5, 24, 7}));
    Add("WinchFairlead", "Satin", Chamfered({233.5, -13, -4}, {236.5, 13, 2}));
    Add("WinchSlot", "Black", Chamfered({236.45, -11, -2.2}, {236.75, 11, 0.2}));
    Add("WinchCable", "Steel", WinchCable());
    for (const double Side : {-1.0, 1.0})
    {
        const std::string S = Number(Side);
        // The lower y edge of a mount 7 cm wide, which centres it on y = -39 or 39, the same place
        // as the shackle.
        const double Y0 = Side < 0 ? -42.5 : 35.5;
        Add("RecoveryShackle" + S, "Satin", Shackle(Side));
        Add("RecoveryMount" + S, "Steel", Chamfered({228, Y0, -21}, {233.6, Y0 + 7, -12}));
    }
    Add("FrontSkidPlate", "Satin", Boxed({203.5, -50, -41}, {233, 50, -12.5}));
    for (const double Y : {-30.0, -10.0, 10.0, 30.0})
    {
        Add("SkidVent" + Number(Y), "Black", SkidVent(Y));
    }
    Add("RearBumper", "Black", Boxed({-236, -83, -25}, {-225, 83, 6}));
    Add("RearSkidPlate", "Satin", Boxed({-237, -51, -34}, {-219, 51, -1}));
    Add("RearHitchCrossmember", "Steel", Chamfered({-213, -53, -22}, {-201, 53, -12}));
    Add("RearHitch", "Steel", Chamfered({-228, -4, -21}, {-213, 4, -13}));
    Add("RearHitchDrawbar", "Steel", Chamfered({-249, -3, -19}, {-225, 3, -15}));
    Add("RearHitchBallMount", "Steel", Chamfered({-254, -4, -16.2}, {-248, 4, -14.7}));
    // The stem ends at the height of the ball's centre, so its upper end is hidden inside the
    // sphere.
    Add("RearHitchBallStem", "Satin", Cylinder({-251, 0, -14.7}, {-251, 0, -12.2}, 1.1));
    Add("RearHitchPin", "Satin", Cylinder({-232, -4.5, -17}, {-232, 4.5, -17}, 0.6));
    Add("RearHitchBall", "Satin", HitchBall());
    for (const double Side : {-1.0, 1.0})
    {
        const std::string S = Number(Side);
        const double Y0 = Side < 0 ? -60.0 : 52.0;
        Add("RackFoot" + S + "_4", "Steel", Chamfered({-1, Y0, 112.65}, {9, Y0 + 8, 120.15}));
        Add("RackFoot" + S + "_-142", "Steel", Chamfered({-147, Y0, 112.65}, {-137, Y0 + 8, 120.15}));
        Add("RackRail" + S, "Black", RackRail(Side));
    }
    for (const double X : {-153.0, -100.0, -47.0, 15.0})
    {
        Add("RackCrossbar" + Number(X), "Steel", Chamfered({X - 2, -58, 119.5}, {X + 2, 58, 122.5}));
    }
    for (const double Side : {-1.0, 1.0})
    {
        for (const double X : {-153.0, -100.0, -47.0, 15.0})
        {
            const double Y = 58.0 * Side;
            // Each upright starts 1.5 cm inside the crossbar and ends 2.4 cm inside the rail,
            // tying the two together. The x values repeat those of the crossbar loop and must stay
            // equal to them.
            Add("RackUpright" + Number(Side) + "_" + Number(X), "Steel",
                Chamfered({X - 1.5, Y - 1.5, 121}, {X + 1.5, Y + 1.5, 127}));
        }
    }
    Add("RoofLampSupportBar", "Black", Chamfered({13.2, -52, 127}, {16.8, 52, 130.8}));
    for (const double Side : {-1.0, 1.0})
    {
        const double Y0 = Side < 0 ? -60.0 : 52.0;
        Add("RoofLampSupportMount" + Number(Side), "Steel", Chamfered({13.2, Y0, 127}, {16.8, Y0 + 8, 130.8}));
    }
    for (int Lamp = 0; Lamp < 4; ++Lamp)
    {
        const double Y = -45.0 + 30.0 * Lamp;
        const std::string K = std::to_string(Lamp);
        Add("RoofLampHousing" + K, "Black", Chamfered({16, Y - 13, 125}, {28, Y + 13, 135}));
        Add("RoofLampLens" + K, "Satin", Chamfered({27.95, Y - 11.5, 126.5}, {28.45, Y + 11.5, 133.5}));
        // Lamps 0 and 1 lie at y = -45 and -15, on the left, and take the left lamp role; the
        // other two take the right one. The tiles float 0.15 cm ahead of the lens.
        Add("RoofOptics" + K, Lamp < 2 ? "HeadL" : "HeadR", TiledFace(28.6, Y - 10, Y + 10, 127.3, 132.7, 7, 2));
    }
    Add("WeldedBodyShell", "Paint", BuildWeldedShell());
    Add("WeldedBodyUnderside", "Black", BuildWeldedUnderside());
    for (const char Side : {'L', 'R'})
    {
        auto Sided = [Side](FPartMesh Mesh) { return Side == 'L' ? Mesh : MirrorY(Mesh); };
        const std::string S(1, Side);
        Add("WindowFront" + S, "Glass", Sided(SideGlass(FrontSideWindowPoint)));
        Add("WindowRear" + S, "Glass", Sided(SideGlass(RearSideWindowPoint)));
        // The margins are fractions of the surface's parameter range (1.5 / 118 is about 0.013),
        // so resizing a window changes the frame's width unless the divisor is changed too.
        FPartMesh CabinGasket = Gasket(FrontSideWindowPoint, 1.5 / 118.0, 1.5 / 38.0, FVec{0, -1, 0});
        CabinGasket.Append(Gasket(RearSideWindowPoint, 1.5 / 160.0, 1.5 / 44.0, FVec{0, -1, 0}));
        Add("Cabin" + S + "SeatedGasket", "Black", Sided(CabinGasket));
    }
    Add("Windshield", "Glass", Pane(WindshieldPoint, FVec{1, 0, 1}));
    Add("WindshieldSeatedGasket", "Black", Gasket(WindshieldPoint, 1.5 / 137.0, 1.5 / 65.0, FVec{1, 0, 1}));
    Add("RearGlass", "Glass", Pane(RearGlassPoint, FVec{-1, 0, 1}));
    Add("RearHatchSeatedGasket", "Black", Gasket(RearGlassPoint, 1.5 / 137.0, 1.5 / 70.0, FVec{-1, 0, 1}));
    const FPartMesh FrontLeft = FrontLeftFender();
    // The rear fenders reflect the front one in x, and the right rear needs both reflections. The
    // number in each name is the x position of its arch centre.
    Add("FenderL-145", "Trim", MirrorX(FrontLeft));
    Add("FenderL145", "Trim", FrontLeft);
    Add("FenderR-145", "Trim", MirrorY(MirrorX(FrontLeft)));
    Add("FenderR145", "Trim", MirrorY(FrontLeft));
    for (FBodyPart& Lamp : LampParts())
    {
        Parts.push_back(std::move(Lamp));
    }
    return Parts;
}
