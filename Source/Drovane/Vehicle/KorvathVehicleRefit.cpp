// The body kept fitted to the wheels: parts stretched with the wheelbase and track, fenders and rock lights moved
// out and up for larger tyres, lamps and halos rebuilt, lights following their lamps; and, during self-tests, each
// arch's clearance to its tyre.
#include "Drovane/Shared/KorvathTextMatch.h"
#include "Drovane/Vehicle/KorvathMeshSection.h"
#include "Drovane/Vehicle/KorvathVehicle.h"
#include "Drovane/Visual/KorvathArchClearance.h"
#include "Drovane/Visual/KorvathBodyMeshTable.h"
#include "Engine/Scene/LightComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using KorvathText::EqualsIgnoreCase;
using KorvathText::StartsWithIgnoreCase;

// cm: how far the arches grow for a tyre larger or wider than the one the body was designed around.
double GetRadiusGrowth(double Radius)
{
    // The body was drawn around a radius of 0.435 m: 0.485 gives 5 cm. A smaller tyre gives 0, so
    // the arches never move inwards.
    return std::max((Radius - 0.435) * 100.0, 0.0);
}

// Half the extra width, in centimetres, because a wider tyre grows equally to both sides: 0.305 m
// against 0.265 gives 2 cm.
double GetWidthGrowth(double TireWidth)
{
    return std::max((TireWidth - 0.265) * 50.0, 0.0);
}

// A NaN never asks for a refit: a broken value leaves the body as it was.
bool Differs(double Value, double Fitted)
{
    // Compared without a tolerance: the fitted values are plain copies of the configuration's, so
    // an unchanged configuration compares equal and costs no refit.
    return Value < Fitted || Value > Fitted;
}

// -1 for a left part, +1 for a right one: the side letter after the family word.
double GetFenderSide(std::string_view Name)
{
    // The longer family has to be tested first, since it also begins with "Fender". In
    // "FenderL145" the letter at index 6 is L, giving -1; for a bolt the letter is at index 10. A
    // name too short to have the letter counts as right.
    const std::size_t Family = StartsWithIgnoreCase(Name, "FenderBolt") ? 10 : 6;
    return Family < Name.size() && (Name[Family] == 'L' || Name[Family] == 'l') ? -1.0 : 1.0;
}

// These parts get a new mesh built from the configuration, so the refit must not stretch them as
// well. The six families match by prefix, the tailgate handle only by its whole name.
bool IsRebuiltLampFamily(std::string_view Name)
{
    static constexpr std::array<std::string_view, 6> Families = {"HeadHousing", "ThinHeadlamp", "TailRecess",
                                                                 "TailLight",   "HandlePocket", "FlushHandle"};
    return std::any_of(Families.begin(), Families.end(),
                       [Name](std::string_view Family) { return StartsWithIgnoreCase(Name, Family); }) ||
           EqualsIgnoreCase(Name, "TailgateInsetHandle");
}

// The change from the last fit to the new one, for parts and lights that are moved from where they
// stand now. Applied to a position from any earlier fit, the ratios would give a wrong place.
struct FRockLightFit
{
    double Rx = 1.0;          // wheelbase ratio to the last fit
    double Ry = 1.0;          // track ratio to the last fit
    double WidthGrowth = 0.0; // cm, for the new tyre
    double OldWidthGrowth = 0.0;
    double RadiusLift = 0.0; // cm, change of the radius growth
};

// Takes the old tyre's outward shift off, scales what is left with the track, then adds the new
// shift. With Y 90, old growth 2, ratio 1.05 and new growth 4 the result is 88 * 1.05 + 4 = 96.4.
// Left in, the old shift would be scaled too and pile up with every refit.
FVector FitRockLight(const FVector& Location, const FRockLightFit& Fit)
{
    const double Side = Location.Y >= 0.0 ? 1.0 : -1.0;
    return FVector(Location.X * Fit.Rx, (Location.Y - Side * Fit.OldWidthGrowth) * Fit.Ry + Side * Fit.WidthGrowth,
                   Location.Z + Fit.RadiusLift);
}

// Multiplies the present locations, so it takes the ratios to the last fit, not those to the
// design size. Heights stay as they are.
void ScaleLights(const std::vector<ULightComponent*>& Lights, double Rx, double Ry)
{
    for (ULightComponent* Light : Lights)
    {
        if (Light != nullptr)
        {
            const FVector& L = Light->GetRelativeLocation();
            Light->SetRelativeLocation(FVector(L.X * Rx, L.Y * Ry, L.Z));
        }
    }
}

// The inverse of a relative transform, with a vanishing scale taken as flattening that axis.
FVector ToFrame(const FTransform& Frame, const FVector& Point)
{
    // Undoes the transform in reverse order: translation first, then rotation, and scale last.
    const FVector Unrotated = Frame.GetRotation().UnrotateVector(Point - Frame.GetTranslation());
    const FVector& Scale = Frame.GetScale3D();
    // Dividing by a scale near zero would give infinities; that axis becomes 0 instead.
    const auto Divide = [](double Value, double By) { return std::abs(By) <= 1e-8 ? 0.0 : Value / By; };
    return FVector(Divide(Unrotated.X, Scale.X), Divide(Unrotated.Y, Scale.Y), Divide(Unrotated.Z, Scale.Z));
}
} // namespace

// The first part with this name, ignoring case, decides: if it is not a procedural mesh the result
// is null, and later parts are not searched.
UProceduralMeshComponent* AKorvathVehicle::FindProceduralBodyPart(std::string_view Name) const
{
    for (UPrimitiveComponent* Part : BodyParts)
    {
        if (Part != nullptr && EqualsIgnoreCase(Part->GetName(), Name))
        {
            return Cast<UProceduralMeshComponent>(Part);
        }
    }
    return nullptr;
}

// The refit itself runs only when the radius, tyre width, wheelbase or track differs from the last
// fit, but the clearance is sampled on every call. Parts and lights are moved first, the lamps'
// lights are then set precisely, and the fitted values are stored near the end.
void AKorvathVehicle::RefitBodyToWheels(const FKorvathVehicleConfiguration& Configuration)
{
    const double R = Configuration.Radius;
    const double W = Configuration.TireWidth;
    const double B = Configuration.Wheelbase;
    const double T = Configuration.Track;
    if (Differs(R, FittedTireRadius) || Differs(W, FittedTireWidth) || Differs(B, FittedWheelbase) ||
        Differs(T, FittedTrack))
    {
        // Ratios to the design size, wheelbase 2.9 m and track 1.68 m, because setting a scale
        // replaces the old one: 3.19 m gives 1.1. The ratios in Fit are to the last fit, for
        // locations that are changed in steps.
        const double Sx = B / 2.9;
        const double Sy = T / 1.68;
        const FRockLightFit Fit{B / FittedWheelbase, T / FittedTrack, GetWidthGrowth(W),
                                GetWidthGrowth(FittedTireWidth),
                                GetRadiusGrowth(R) - GetRadiusGrowth(FittedTireRadius)};
        const double Gr = GetRadiusGrowth(R);
        for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
        {
            UProceduralMeshComponent* Part = FindProceduralBodyPart(Entry.Name);
            if (Part == nullptr)
            {
                continue;
            }
            // The stretch given to every table part; the cases below set it back to 1 for the
            // families that must not be stretched.
            Part->SetRelativeScale3D(FVector(Sx, Sy, 1.0));
            if (StartsWithIgnoreCase(Entry.Name, "Fender"))
            {
                // Set from zero with the full growth, not moved by a difference, so repeated
                // refits do not add up.
                Part->SetRelativeLocation(FVector(0.0, GetFenderSide(Entry.Name) * Fit.WidthGrowth, Gr));
            }
            if (StartsWithIgnoreCase(Entry.Name, "WeldedBody"))
            {
                Part->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
            }
            if (IsRebuiltLampFamily(Entry.Name))
            {
                Part->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
                WriteMeshSection(*Part, BuildRefittedPartMesh(Entry, Configuration, false));
            }
        }
        for (UPrimitiveComponent* Part : BodyParts)
        {
            if (Part == nullptr)
            {
                continue;
            }
            if (StartsWithIgnoreCase(Part->GetName(), "RockLight"))
            {
                Part->SetRelativeLocation(FitRockLight(Part->GetRelativeLocation(), Fit));
            }
            else if (StartsWithIgnoreCase(Part->GetName(), "GrilleMarker"))
            {
                const FVector& L = Part->GetRelativeLocation();
                // Grille markers follow the wheelbase only; their spacing across the vehicle and
                // their height are kept.
                Part->SetRelativeLocation(FVector(L.X * Fit.Rx, L.Y, L.Z));
            }
        }
        // The lights go through the same formulas as the marker and rock light parts above, so
        // that a light and its part move by the same rule.
        for (std::size_t Index = 0; Index < AuxiliaryLights.size(); ++Index)
        {
            if (ULightComponent* Light = AuxiliaryLights[Index])
            {
                const FVector& L = Light->GetRelativeLocation();
                // The first eight are the grille markers, the rest the rock lights.
                Light->SetRelativeLocation(Index < 8 ? FVector(L.X * Fit.Rx, L.Y, L.Z) : FitRockLight(L, Fit));
            }
        }
        // A rough placement for all of these lights. The first two of each list are then put
        // exactly at their lamps below, where a halo is found; the others keep this one.
        ScaleLights(VehicleLights, Fit.Rx, Fit.Ry);
        ScaleLights(RearLights, Fit.Rx, Fit.Ry);
        for (const int Side : {-1, 1})
        {
            for (const bool bRear : {false, true})
            {
                const FKorvathBodyMeshEntry* Lamp = FindBodyLampEntry(bRear, Side);
                if (Lamp == nullptr)
                {
                    continue;
                }
                // Built even when no halo part takes it, since its vertices also tell where the
                // light belongs.
                const FKorvathMeshBuffers Halo = BuildRefittedPartMesh(*Lamp, Configuration, true);
                if (UProceduralMeshComponent* HaloPart =
                        FindProceduralBodyPart(FormatPartName(bRear ? "ModernRearHalo%d" : "ModernFrontHalo%d", Side)))
                {
                    HaloPart->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
                    WriteMeshSection(*HaloPart, Halo);
                }
                // Without vertices the average would divide by zero; the light keeps its scaled
                // location.
                if (Halo.Vertices.empty())
                {
                    continue;
                }
                FKorvathMeshVector Sum;
                FKorvathMeshVector Facing;
                // The mean of the vertices is the lamp's centre and the sum of the normals its
                // facing. A vertex without a normal counts for the centre only.
                for (std::size_t Index = 0; Index < Halo.Vertices.size(); ++Index)
                {
                    Sum = Sum + Halo.Vertices[Index];
                    Facing = Facing + (Index < Halo.Normals.size() ? Halo.Normals[Index] : FKorvathMeshVector());
                }
                const FKorvathMeshVector Centre = Sum * (1.0 / static_cast<double>(Halo.Vertices.size()));
                // Normals that cancel out give no direction. Facing then stays almost zero and the
                // light sits practically at the centre, instead of being thrown off by a division
                // by a tiny length.
                if (Dot(Facing, Facing) > 1e-8)
                {
                    Facing = Facing * (1.0 / Length(Facing));
                }
                // cm: the beam or stop light sits just in front of its lamp's glow.
                constexpr double LightStandOff = 2.26;
                const std::vector<ULightComponent*>& Lights = bRear ? RearLights : VehicleLights;
                const std::size_t LightIndex = Side < 0 ? 0 : 1;
                if (LightIndex < Lights.size() && Lights[LightIndex] != nullptr)
                {
                    Lights[LightIndex]->SetRelativeLocation(ToEngineVector(Centre + Facing * LightStandOff));
                }
            }
        }
        // Stored only now: set any earlier, the ratios above would compare the new size with
        // itself and come out as 1.
        FittedTireRadius = R;
        FittedTireWidth = W;
        FittedWheelbase = B;
        FittedTrack = T;
        RebuildWeldedBody();
    }
    SampleArchClearance(Configuration);
}

// Measures during a self-test only, once all four wheels exist and two simulated seconds have
// passed, so the vehicle's first moments do not count.
void AKorvathVehicle::SampleArchClearance(const FKorvathVehicleConfiguration& Configuration)
{
    if (TestProfile.empty() || WheelRoots.size() != 4 || GetStateSnapshot().SimulatedTime < 2.0)
    {
        return;
    }
    for (std::size_t Wheel = 0; Wheel < WheelRoots.size(); ++Wheel)
    {
        // Wheels run front left, front right, rear left, rear right: even ones are left, the first
        // two are front. Wheel 0 looks for "FenderL145" and wheel 3 for "FenderR-145".
        const std::string Name = FormatPartName(Wheel % 2 == 0 ? "FenderL%d" : "FenderR%d", Wheel < 2 ? 145 : -145);
        const UProceduralMeshComponent* Fender = FindProceduralBodyPart(Name);
        const FProcMeshSection* Section = Fender != nullptr ? Fender->GetProcMeshSection(0) : nullptr;
        if (Section == nullptr || WheelRoots[Wheel] == nullptr)
        {
            continue;
        }
        const FTransform FenderFrame = Fender->GetRelativeTransform();
        const FTransform WheelFrame = WheelRoots[Wheel]->GetRelativeTransform();
        // Bounded by both arrays, so a section with fewer texture coordinates than positions is
        // not read past its end.
        for (std::size_t Index = 0; Index < Section->Positions.size() && Index < Section->UV0.size(); ++Index)
        {
            // The arch edge is where the fender's texture starts.
            if (Section->UV0[Index].Y > 0.001)
            {
                continue;
            }
            // From the fender's own space to its parent's, then into the wheel's. Both transforms
            // are relative, so this holds only while the fender and the wheel root share one
            // parent.
            const FVector Local = ToFrame(WheelFrame, FenderFrame.TransformPosition(Section->Positions[Index]));
            const double Clearance =
                ComputeArchClearanceCm(ToMeshVector(Local), Configuration.Radius, Configuration.TireWidth);
            ++ArchSamples;
            // The minimum and both counters run on over all wheels and calls, so the result is the
            // tightest moment of the run, not the last one.
            MinimumArchClearanceCm = std::min(MinimumArchClearanceCm, Clearance);
            // cm: deeper than this into the tyre is a visible clash, not a rounding matter.
            if (Clearance < -0.5)
            {
                ++ArchPenetrations;
            }
        }
    }
}
