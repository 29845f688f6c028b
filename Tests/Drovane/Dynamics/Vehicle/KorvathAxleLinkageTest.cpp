/*
 * Checks the linkage solver, which turns an axle's heave and roll into its centre, yaw, joint
 * points and sensitivities. Solved poses are held against known geometry, against central
 * differences of neighbouring solves, and against the fixed lengths of the arms and the track bar.
 * The small matrix solver is tested by itself. The last test compares batch solving with single
 * solving byte for byte, using separate threads so that solves made earlier on one thread cannot
 * influence the other side.
 */
#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using namespace KorvathMath;

// The heave at which a spring carries a quarter of the sprung weight, capped 0.035 short of full
// compression so that soft springs still give a height within the travel.
double DesignHeave(const FKorvathVehicleConfiguration& C, int Axle)
{
    const FKorvathAxleSettings S = GetAxleSettings(C, Axle);
    return std::min(C.SprungMass * 9.81 / (4.0 * S.SpringRate), S.MaxCompression - 0.035);
}
} // namespace

TEST(AxleLinkage, DesignHeightCentresTheAxle)
{
    FKorvathVehicleConfiguration Long;
    Long.Wheelbase = 3.6;
    Long.Track = 2.0;
    Long.RearRadiusArmLength = 1.3;
    Long.RearRestLength = 0.55;
    // The second configuration changes wheelbase, track, rear arm and rear rest length together,
    // so centring has to follow from the dimensions and not just suit the defaults.
    const FKorvathVehicleConfiguration Configurations[] = {FKorvathVehicleConfiguration(), Long};
    for (const FKorvathVehicleConfiguration& C : Configurations)
    {
        for (int Axle = 0; Axle < 2; ++Axle)
        {
            const double Sigma = Axle == 0 ? 1.0 : -1.0;
            const double H = DesignHeave(C, Axle);
            const FKorvathAxleLinkage P = SolveAxleLinkage(C, Axle, H, 0.0);
            const double Zd = H - (GetAxleSettings(C, Axle).RestLength + 0.16);
            EXPECT_NEAR(P.Center.X, Sigma * C.Wheelbase / 2.0, 1e-9) << Axle;
            EXPECT_NEAR(P.Center.Y, 0.0, 1e-9) << Axle;
            EXPECT_DOUBLE_EQ(P.Center.Z, Zd) << Axle;
            EXPECT_NEAR(P.Yaw, 0.0, 1e-9) << Axle;
            EXPECT_LT(P.ConstraintError, 1e-6) << Axle;
        }
    }
}

// The analytic sensitivities must match finite differences of the solve itself.
TEST(AxleLinkage, SensitivitiesMatchFiniteDifferences)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        int Axle;
        double Heave, Roll;
    };
    const FCase Cases[] = {
        {"front design", 0, 0.105, 0.0},
        {"front rolled", 0, 0.05, 0.1},
        {"rear compressed rolled", 1, 0.18, -0.12},
        {"rear drooped", 1, -0.1, 0.05},
    };
    // Dividing by 2E multiplies any leftover solver error by 500000, so the 1e-5 tolerance holds
    // only if neighbouring solves agree to about 1e-11. A looser stopping criterion in the solver
    // would fail here before it failed the 1e-6 constraint check.
    const double E = 1e-6;
    for (const FCase& Case : Cases)
    {
        const FKorvathAxleLinkage P = SolveAxleLinkage(C, Case.Axle, Case.Heave, Case.Roll);
        EXPECT_LT(P.ConstraintError, 1e-6) << Case.Name;
        const FKorvathAxleLinkage Hp = SolveAxleLinkage(C, Case.Axle, Case.Heave + E, Case.Roll);
        const FKorvathAxleLinkage Hm = SolveAxleLinkage(C, Case.Axle, Case.Heave - E, Case.Roll);
        const FKorvathAxleLinkage Rp = SolveAxleLinkage(C, Case.Axle, Case.Heave, Case.Roll + E);
        const FKorvathAxleLinkage Rm = SolveAxleLinkage(C, Case.Axle, Case.Heave, Case.Roll - E);
        EXPECT_NEAR(Length((Hp.Center - Hm.Center) * (0.5 / E) - P.CenterPerHeave), 0.0, 1e-5) << Case.Name;
        EXPECT_NEAR(Length((Rp.Center - Rm.Center) * (0.5 / E) - P.CenterPerRoll), 0.0, 1e-5) << Case.Name;
        EXPECT_NEAR((Hp.Yaw - Hm.Yaw) * (0.5 / E), P.SpinPerHeave.Z, 1e-5) << Case.Name;
        // Rolling turns the axle about its own Rows[0] axis while the linkage adds yaw about the
        // vertical. The spin's Z therefore holds both parts, and the axis share is taken off
        // before comparing with the yaw difference; X and Y come from the axis alone.
        EXPECT_NEAR((Rp.Yaw - Rm.Yaw) * (0.5 / E), P.SpinPerRoll.Z - P.Axes.Rows[0].Z, 1e-5) << Case.Name;
        EXPECT_DOUBLE_EQ(P.SpinPerRoll.X, P.Axes.Rows[0].X) << Case.Name;
        EXPECT_DOUBLE_EQ(P.SpinPerRoll.Y, P.Axes.Rows[0].Y) << Case.Name;
        for (int Side = 0; Side < 2; ++Side)
        {
            EXPECT_NEAR(Length(P.ArmAxlePoints[Side] - P.ArmBodyPivots[Side]),
                        GetAxleSettings(C, Case.Axle).RadiusArmLength, 1e-6)
                << Case.Name;
        }
        EXPECT_NEAR(Length(P.TrackBarAxlePoint - P.TrackBarBodyPivot), 0.863095238095238 * C.Track, 1e-6) << Case.Name;
        // The triple product is +1 for a right-handed orthonormal set; a mirrored one would give
        // -1.
        EXPECT_NEAR(Dot(Cross(P.Axes.Rows[0], P.Axes.Rows[1]), P.Axes.Rows[2]), 1.0, 1e-12) << Case.Name;
    }
}

TEST(AxleLinkage, Solve3x3)
{
    FKorvathMatrix3 M;
    M.Rows[0] = {2.0, 1.0, 0.0};
    M.Rows[1] = {1.0, 3.0, 1.0};
    M.Rows[2] = {0.0, 1.0, 4.0};
    const FKorvathCourseVector X = {1.0, -2.0, 0.5};
    // Builds the right-hand side from a known answer: the rows give 2 - 2 = 0, 1 - 6 + 0.5 = -4.5
    // and -2 + 2 = 0, and solving must return X.
    const FKorvathCourseVector B = ToInner(M, X);
    EXPECT_NEAR(Length(Solve3x3(M, B) - X), 0.0, 1e-12);

    FKorvathMatrix3 Singular;
    Singular.Rows[0] = {1.0, 2.0, 3.0};
    Singular.Rows[1] = {2.0, 4.0, 6.0};
    Singular.Rows[2] = {0.0, 1.0, 1.0};
    // The second row is twice the first, so the determinant is zero; the solver must then return
    // exactly the zero vector instead of infinities or NaN.
    EXPECT_EQ(Solve3x3(Singular, {1.0, 1.0, 1.0}), (FKorvathCourseVector{0.0, 0.0, 0.0}));
}

// Poses solved side by side equal one solve per request bit for bit, whichever requests repeat, ask for the rest
// pose, never settle (an out-of-reach heave) or carry a NaN; each side runs on a fresh thread, with nothing
// remembered yet.
TEST(AxleLinkage, SolvesSideBySideEqualSingleSolvesBitForBit)
{
    FKorvathVehicleConfiguration C;
    C.RearRadiusArmLength = 1.2;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // Entries 2 and 3 are neighbouring duplicates, while entry 6 repeats entry 0 with others in
    // between. Entry 7 is a rest pose with a negative zero roll, which compares equal to zero but
    // has different bits.
    const std::vector<FKorvathLinkageRequest> Requests = {
        {0, 0.105, 0.0}, {0, 0.1052, 0.013}, {1, 0.18, -0.12}, {1, 0.18, -0.12}, {0, 0.0, 0.0},    {1, -0.1, 0.05},
        {0, 0.105, 0.0}, {1, 0.0, -0.0},     {0, 4.0, 0.3},    {1, NaN, 0.01},   {0, 0.09, -0.02},
    };
    std::vector<FKorvathAxleLinkage> Together(Requests.size());
    std::thread([&] { SolveAxleLinkages(C, Requests, Together); }).join();
    std::vector<FKorvathAxleLinkage> Alone(Requests.size());
    std::thread(
        [&]
        {
            for (std::size_t I = 0; I < Requests.size(); ++I)
            {
                Alone[I] = SolveAxleLinkage(C, Requests[I].AxleIndex, Requests[I].Heave, Requests[I].Roll);
            }
        })
        .join();
    for (std::size_t I = 0; I < Requests.size(); ++I)
    {
        // Bytes are compared because a NaN never equals itself and the two zeros do compare equal.
        // This also covers any padding in the struct, so that must match too.
        EXPECT_EQ(std::memcmp(&Together[I], &Alone[I], sizeof(FKorvathAxleLinkage)), 0) << "request " << I;
    }
    // A batch solved after others on the same thread gives the same bits again.
    std::vector<FKorvathAxleLinkage> Again(Requests.size());
    // The first call solves only entries 5 to 10, so the full batch starts on a thread that has
    // already handled the out-of-reach and NaN requests. The second call overwrites those results,
    // and only its output is compared.
    std::thread(
        [&]
        {
            SolveAxleLinkages(C, std::span(Requests).subspan(5), std::span(Again).subspan(5));
            SolveAxleLinkages(C, Requests, Again);
        })
        .join();
    for (std::size_t I = 0; I < Requests.size(); ++I)
    {
        EXPECT_EQ(std::memcmp(&Again[I], &Alone[I], sizeof(FKorvathAxleLinkage)), 0) << "request " << I;
    }
}
