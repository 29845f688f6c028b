/*
 * Probes the obstacle course at stations worked out from its layout and compares the answers with
 * the slopes, heights, friction values and surface kinds expected there. One method does the work:
 * it looks up where the wanted sections begin on the centreline, then handles them block by block,
 * sending verdicts to Check and measurements to the JSON object passed in. The blocks share the
 * model, the centreline and the start indexes, but not one another's results. An absent section
 * becomes a failed check and its block is skipped, so its JSON fields are then missing.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"
#include "Drovane/Audit/KorvathObstacleMapCriteria.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathFeatureHeight.h"
#include "Drovane/Course/KorvathRockFieldStone.h"
#include "Drovane/Course/KorvathSurfaceKind.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
// These are compared with the Section field of the centreline points, and AlternatingBankSection
// is also handed to GetFeatureHeight, so the numbers have to follow the layout's own numbering.
constexpr std::int32_t StoneBankSection = 4;
constexpr std::int32_t ArticulationSection = 5;
constexpr std::int32_t AlternatingBankSection = 6;
constexpr std::int32_t MixedSurfaceSection = 12;
constexpr std::int32_t TractionSection = 13;
constexpr std::int32_t GlassCurveSection = 15;

// Compared with the SurfaceKind of samples and centreline points. CompleteTrial tests the kinds
// under grounded wheels with bare literals such as 8, 9 and 10, so a renumbering has to reach that
// place too.
constexpr std::int32_t SandKind = 4;
constexpr std::int32_t HighGripKind = 9;
constexpr std::int32_t MediumGripKind = 8;
constexpr std::int32_t AmberKind = 10;
constexpr std::int32_t GlassKind = 12;

// Added to a stone's own Height to give the level at which its top is expected.
constexpr double RockToeHeightM = 0.12;
constexpr double RockJointGapM = 0.044;      // m between neighbouring stones
// Half of RockJointGapM, 0.044 / 2 = 0.022, but held as a separate literal: change one and the
// other has to follow.
constexpr double RockGapProbeInsetM = 0.022; // m beyond a stone's edge: the middle of the joint

// Used for friction and rolling resistance, which are exact material constants; measured heights
// get wider limits of their own below.
bool Near(double Value, double Expected)
{
    return std::abs(Value - Expected) <= 1e-8;
}

// The first centreline point of each section, -1 for a section that has none.
std::int32_t FirstPointOf(const FKorvathCenterline& Points, std::int32_t Section)
{
    // The last point starts no segment and is left out. Writing the bound as Index + 1 also keeps
    // an empty list from wrapping the unsigned size below zero.
    for (std::size_t Index = 0; Index + 1 < Points.size(); ++Index)
    {
        if (Points[Index].Section == Section)
        {
            return static_cast<std::int32_t>(Index);
        }
    }
    return -1;
}
} // namespace

// Model.Layout must be set, since it is dereferenced without a test. Stations handed to the probes
// are metres along the road from the centreline point passed with them, and laterals are metres
// from the centreline. Probe counts written as plain numbers, such as 15 for sand, mirror the loop
// lists and must change with them.
void UKorvathObstacleCourseAudit::CheckSectionProbes(const FKorvathCourseSurface& Model, FJsonObject& Out)
{
    const FKorvathCourseLayout& Layout = *Model.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);

    // The sections the probes need, and the glass run of section 15.
    const std::int32_t StoneBank = FirstPointOf(Points, StoneBankSection);
    const std::int32_t Articulation = FirstPointOf(Points, ArticulationSection);
    const std::int32_t AlternatingBanks = FirstPointOf(Points, AlternatingBankSection);
    const std::int32_t MixedSurfaces = FirstPointOf(Points, MixedSurfaceSection);
    const std::int32_t Traction = FirstPointOf(Points, TractionSection);
    // Section 15 is not glass throughout, so its start is found by section and surface kind
    // together. Glass keeps the first matching segment while the length adds up the matching ones,
    // which gives usable stations as long as the glass is one unbroken run.
    std::int32_t Glass = -1;
    double GlassLength = 0.0;
    for (std::size_t Index = 0; Index + 1 < Points.size(); ++Index)
    {
        if (Points[Index].Section == GlassCurveSection && Points[Index].SurfaceKind == GlassKind)
        {
            Glass = Glass < 0 ? static_cast<std::int32_t>(Index) : Glass;
            GlassLength += GetSegmentPlanLength(Points, Index);
        }
    }
    Check(StoneBank >= 0 && Articulation >= 0 && AlternatingBanks >= 0 && MixedSurfaces >= 0 && Traction >= 0,
          "The banked stone road, articulation ramps, alternating banks, mixed surfaces and elevated traction sectors "
          "exist");

    // The 30-degree stone bank, edge to edge.
    if (StoneBank >= 0)
    {
        const double L = Points[StoneBank].SectionLength;
        std::int32_t CrossSections = 0;
        // The starting values lie outside the expected 30 degrees, so the first cross-section
        // replaces both. With no cross-section at all they would reach the report as 90 and 0,
        // next to a failed count check.
        double MinimumDegrees = 90.0;
        double MaximumDegrees = 0.0;
        // Stations are one metre apart and stay 6.8 m clear of both section ends. Deriving S from
        // the count avoids adding up rounding errors. More than five cross-sections means that
        // 11.8 must still be below L - 6.8, so L has to exceed 18.6 m.
        for (double S = 6.8; S < L - 6.8; S = 6.8 + CrossSections)
        {
            const FKorvathSurfaceSample Low = ProbeRoadSurface(Model, StoneBank, S, -2.16);
            const FKorvathSurfaceSample High = ProbeRoadSurface(Model, StoneBank, S, 2.16);
            // The probes are 2 * 2.16 = 4.32 m apart, so 30 degrees is a height difference of
            // about 2.49 m. The sign survives: a bank leaning the other way comes out negative.
            const double Degrees = std::atan((High.Height - Low.Height) / 4.32) * 180.0 / std::numbers::pi;
            Check(IsStoneBankCrossSection(Low.SurfaceKind, High.SurfaceKind, Degrees),
                  "The same signed 30-degree stone bank is present on both mitered road edges");
            MinimumDegrees = std::min(MinimumDegrees, Degrees);
            MaximumDegrees = std::max(MaximumDegrees, Degrees);
            ++CrossSections;
        }
        Check(CrossSections > 5, "Native stone-bank probes cover the full constant-crossfall section");
        Out.SetIntegerField("stoneBankCrossSections", CrossSections);
        Out.SetNumberField("stoneBankMinimumDegrees", MinimumDegrees);
        Out.SetNumberField("stoneBankMaximumDegrees", MaximumDegrees);
    }

    // Staggered articulation ramps: each crest against the recessed line opposite.
    if (Articulation >= 0)
    {
        const double L = Points[Articulation].SectionLength;
        // The three arrays are read in step, one entry per ramp. With L = 23.5 the stations are 20
        // * 0.17 + 1 = 4.4, then 10.8 and 17.2 m, and the crests lie on alternating sides.
        constexpr std::array<double, 3> Fractions = {0.17, 0.49, 0.81};
        constexpr std::array<double, 3> Rises = {0.34, 0.39, 0.44}; // m, crest above the centreline
        constexpr std::array<double, 3> Sides = {1.0, -1.0, 1.0};
        double MaximumRise = 0.0;
        for (std::size_t K = 0; K < Fractions.size(); ++K)
        {
            const double S = (L - 3.5) * Fractions[K] + 1.0;
            const double CentreZ = OffsetCenterlinePoint(Model, Articulation, S, 0.0).Z;
            // Subtracting the centreline height makes the result independent of the road's own
            // level. For the first ramp the crest must lie between 0.31 and 0.37 m, while the line
            // opposite must lie between 0.037 and 0.073 m below the centreline.
            const double Crest = ProbeRoadSurface(Model, Articulation, S, 0.95 * Sides[K]).Height - CentreZ;
            const double Opposite = ProbeRoadSurface(Model, Articulation, S, -0.95 * Sides[K]).Height - CentreZ;
            Check(std::abs(Crest - Rises[K]) < 0.03 && std::abs(Opposite + 0.055) < 0.018,
                  "Native road collision resolves each staggered ramp crest and the opposite recessed wheel line");
            MaximumRise = std::max(MaximumRise, Crest);
        }
        Out.SetIntegerField("articulationCrossSections", 3);
        Out.SetNumberField("articulationMaximumRiseM", MaximumRise);
    }

    // The elevated road's traction zones.
    if (Traction >= 0)
    {
        const double L = Points[Traction].SectionLength;
        for (const double Fraction : {0.1, 0.45, 0.72, 0.95})
        {
            const double S = Fraction * L;
            // The four fractions land in high grip (0.1), medium grip (0.45), amber (0.72) and
            // high grip again (0.95), so both high-grip stretches are visited.
            const std::int32_t Expected = S < 0.34 * L || S >= 0.85 * L ? HighGripKind
                                          : S < 0.6 * L                 ? MediumGripKind
                                                                        : AmberKind;
            const FKorvathSurfaceSample Sample = ProbeRoadSurface(Model, Traction, S, 0.0);
            Check(Sample.SurfaceKind == Expected && Near(Sample.Friction, GetSurfaceFriction(Expected)),
                  "The elevated road resolves four real traction zones including high-grip entrance and glass "
                  "approach");
        }
        Out.SetIntegerField("elevatedSurfaceProbes", 4);
    }

    // The glass return bend and the amber road right after it.
    Check(Glass >= 0 && GlassLength > 14.9 && GlassLength < 15.1,
          "The transparent surface extends through one complete return bend");
    if (Glass >= 0)
    {
        for (const double Lateral : {-1.7, 0.0, 1.7})
        {
            // The outer stations lie 8 cm inside the ends of the glass, where a surface boundary
            // in the wrong place would show. Three laterals by three stations give the nine probes
            // reported. The height limit rejects support found on a lower level.
            for (const double S : {0.08, GlassLength / 2.0, GlassLength - 0.08})
            {
                const FKorvathSurfaceSample Sample = ProbeRoadSurface(Model, Glass, S, Lateral);
                Check(Sample.SurfaceKind == GlassKind && Near(Sample.Friction, 0.22) &&
                          Near(Sample.RollingResistance, 0.008) && Sample.Height > 4.6,
                      "The curved glass resolves full-width support with real low-grip contact");
            }
            // This station runs past the glass segments into whatever follows them, 16 cm beyond
            // the last glass probe.
            const FKorvathSurfaceSample Exit = ProbeRoadSurface(Model, Glass, GlassLength + 0.08, Lateral);
            Check(Exit.SurfaceKind == AmberKind && Near(Exit.Friction, 0.79) && Exit.Height > 4.6,
                  "Amber support starts immediately beyond the curve at the same elevated level");
        }
        Out.SetIntegerField("curvedGlassContactProbes", 9);
        Out.SetIntegerField("curvedGlassExitProbes", 3);
    }

    // The underpass straight's alternating banks.
    if (AlternatingBanks >= 0)
    {
        const double L = Points[AlternatingBanks].SectionLength;
        double MinimumSlope = 1e9;
        double MaximumSlope = -1e9;
        // An integer step keeps the 0.1 m stations free of accumulated rounding.
        for (std::int32_t Step = 0; Step * 0.1 < L; ++Step)
        {
            const double S = Step * 0.1;
            const double Slope = (GetFeatureHeight(Layout, AlternatingBankSection, S, 1.0, L) -
                                  GetFeatureHeight(Layout, AlternatingBankSection, S, -1.0, L)) /
                                 2.0;
            MinimumSlope = std::min(MinimumSlope, Slope);
            MaximumSlope = std::max(MaximumSlope, Slope);
        }
        Out.SetNumberField("alternatingBankMinimumSlope", MinimumSlope);
        Out.SetNumberField("alternatingBankMaximumSlope", MaximumSlope);
        Check(MinimumSlope < -0.23 && MaximumSlope > 0.23,
              "Underpass straight contains both approximately fourteen-degree transverse banks");
        for (const double Offset : {4.0, 10.0, 16.0, 28.0})
        {
            // The offsets count from 34 m before the section's end, which gives stations L - 30, L
            // - 24, L - 18 and L - 6.
            const double S = L - 34.0 + Offset;
            const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, AlternatingBanks, S);
            const double CentreZ = OffsetCenterlinePoint(Model, AlternatingBanks, S, 0.0).Z;
            const double Plan = std::hypot(Frame.Tangent.X, Frame.Tangent.Y);
            // The normal is the plan tangent turned a quarter counter-clockwise: (1, 0) gives (0,
            // 1). Without a plan direction it is zero, which avoids a division by zero and puts
            // the three laterals on the centreline.
            const double NormalX = Plan > 0.0 ? -Frame.Tangent.Y / Plan : 0.0;
            const double NormalY = Plan > 0.0 ? Frame.Tangent.X / Plan : 0.0;
            for (const double Lateral : {-1.0, 0.0, 1.0})
            {
                const double X = Frame.X + NormalX * Lateral;
                const double Y = Frame.Y + NormalY * Lateral;
                // The formula's height is the reference: both queries start 0.3 m above it, so
                // they begin close over the intended level. The sampled surface must agree with
                // the formula, and the traced scene with the sample, to within 5 mm each. A trace
                // that hits nothing fails.
                const double Analytic = CentreZ + GetFeatureHeight(Layout, AlternatingBankSection, S, Lateral, L);
                const double Sample = SampleCourseSurface(Model, X, Y, Analytic + 0.3).Height;
                const std::optional<double> Scene = TraceDown(X, Y, Analytic + 0.3, -0.2, "AlternatingBankProbe");
                Check(std::abs(Sample - Analytic) < 0.005 && Scene && std::abs(*Scene - Sample) < 0.005,
                      "Rendered alternating bank and physical tire support agree at raised, low and centre wheel "
                      "lines");
            }
        }
    }

    // Sand, ruts and separated rock blocks of the mixed-surface section.
    if (MixedSurfaces >= 0)
    {
        const double L = Points[MixedSurfaces].SectionLength;
        const double H = L / 2.0;
        for (const double S : {0.1, 8.75, 17.4})
        {
            for (const double Lateral : {-2.0, -1.0, 0.0, 1.0, 2.0})
            {
                const FKorvathSurfaceSample Sample = ProbeRoadSurface(Model, MixedSurfaces, S, Lateral);
                Check(Sample.SurfaceKind == SandKind && Near(Sample.Friction, 0.58) &&
                          Near(Sample.RollingResistance, 0.042),
                      "The full-width sand bed provides the designated deformable contact material");
            }
        }
        Out.SetIntegerField("sandProbes", 15);

        double MinimumRutDepth = 1e9;
        double MaximumRutDepth = 0.0;
        // The ruts run from 17.5 m to H. The stations are 2 m inside either end and the middle, as
        // (17.5 + L / 2) / 2 = L / 4 + 8.75.
        for (const double S : {19.5, L / 4.0 + 8.75, H - 2.0})
        {
            const double Centre = ProbeRoadSurface(Model, MixedSurfaces, S, 0.0).Height;
            // The pair of ruts swings sideways through one sine period over their length. With L =
            // 80, H is 40 and S = 19.5 gives a weave of about 0.085 m, so the channels are probed
            // near 0.925 and -0.755 m.
            const double Weave = 0.16 * std::sin(2.0 * std::numbers::pi * (S - 17.5) / (H - 17.5));
            for (const double Side : {-1.0, 1.0})
            {
                const FKorvathSurfaceSample Rut = ProbeRoadSurface(Model, MixedSurfaces, S, Weave + 0.84 * Side);
                const double Outer = ProbeRoadSurface(Model, MixedSurfaces, S, 2.0 * Side).Height;
                // Measured from the lower of the two shoulders, so the depth is positive only if
                // the channel lies below both. Shoulders at 1.00 and 0.98 with a rut at 0.90 give
                // 0.08.
                const double Depth = std::min(Centre, Outer) - Rut.Height;
                Check(IsRecessedRut(Rut.SurfaceKind, Depth),
                      "The physical rut bed contains both recessed wheel channels");
                MinimumRutDepth = std::min(MinimumRutDepth, Depth);
                MaximumRutDepth = std::max(MaximumRutDepth, Depth);
            }
        }
        Out.SetIntegerField("rutProbes", 6);
        Out.SetNumberField("minimumRutDepthM", MinimumRutDepth);
        Out.SetNumberField("maximumRutDepthM", MaximumRutDepth);

        // Each stone's top, then the joint just outside every edge that lies inside the field and the lane.
        std::int32_t TopProbes = 0;
        std::int32_t GapProbes = 0;
        // The factors are 0.5 / 2.8 and 2.5 / 2.8, so the cast counts the whole 2.8 m pitches that
        // fit into L / 2 - 2.5, with one as the minimum. With L = 80 that is 13, and the field
        // ends at 40 + 1.51 + 36.4 = 77.91 m.
        const double FieldEnd =
            H + 1.51 + 2.8 * std::max(1, static_cast<int>(0.17857142857142858 * L - 0.8928571428571429));
        // A copy: the per-thread cache is rebuilt by any call for another length.
        const std::vector<FKorvathRockFieldStone> Stones = GetRockFieldStones(L);
        for (const FKorvathRockFieldStone& Stone : Stones)
        {
            if (!Stone.bValid)
            {
                continue;
            }
            // Both counters go along with the call because nothing in this method raises them, yet
            // the totals below depend on them.
            ProbeRockBlock(Model, MixedSurfaces, Stone.CentroidX, Stone.CentroidY, true, Stone.Height + RockToeHeightM,
                           TopProbes, GapProbes);
            for (std::int32_t K = 0; K < Stone.VertexCount; ++K)
            {
                const FKorvathStoneVertex& A = Stone.BaseVertices[K];
                const FKorvathStoneVertex& B = Stone.BaseVertices[(K + 1) % Stone.VertexCount];
                const double EdgeS = B.Station - A.Station;
                const double EdgeY = B.Lateral - A.Lateral;
                const double EdgeLength = std::hypot(EdgeS, EdgeY);
                // Two coinciding vertices have no outward direction, and normalising the edge
                // would divide by zero.
                if (EdgeLength <= 0.0)
                {
                    continue;
                }
                // Counter-clockwise outline: the outward normal is the edge turned clockwise.
                const double S = (A.Station + B.Station) / 2.0 + EdgeY / EdgeLength * RockGapProbeInsetM;
                // An edge running from (0, 0) to (1, 0) has the stone on its left, so the probe
                // moves to lateral -0.022.
                const double Lateral = (A.Lateral + B.Lateral) / 2.0 - EdgeS / EdgeLength * RockGapProbeInsetM;
                // Edges on the rim of the field face no neighbouring stone, so there is no joint
                // to expect beyond them.
                if (S > H + 0.01 && S < FieldEnd && std::abs(Lateral) < 2.19)
                {
                    ProbeRockBlock(Model, MixedSurfaces, S, Lateral, false, 0.0, TopProbes, GapProbes);
                }
            }
        }
        Out.SetNumberField("rockNominalJointGapM", RockJointGapM);
        Out.SetNumberField("rockToeHeightM", RockToeHeightM);
        Out.SetNumberField("rockZoneStartFraction", 0.5);
        Out.SetIntegerField("rockBlockTopProbes", TopProbes);
        Out.SetIntegerField("rockBlockGapProbes", GapProbes);
        Check(TopProbes >= 30 && GapProbes >= 30,
              "Independent native observations cover all separated blocks and longitudinal/lateral gaps");
    }
}
