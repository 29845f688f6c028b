#include "Drovane/Dynamics/Vehicle/KorvathWheelSpeedSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The bisection every result must reproduce: 32 halvings on the residual's sign from Omega +- HalfWidth.
double PlainBisection(const FKorvathWheelSpeedSearch& Search)
{
    double Lower = Search.Omega - Search.HalfWidth;
    double Upper = Search.Omega + Search.HalfWidth;
    for (int Iteration = 0; Iteration < 32; ++Iteration)
    {
        const double Q = (Lower + Upper) / 2.0;
        if (WheelSpeedResidual(Search, Q) > 0.0)
        {
            Upper = Q;
        }
        else
        {
            Lower = Q;
        }
    }
    return (Lower + Upper) / 2.0;
}

bool SameBits(double A, double B)
{
    return std::memcmp(&A, &B, sizeof(double)) == 0;
}

struct FSearchCase
{
    const char* Name;
    double Vx;          // m/s
    double Omega;       // rad/s
    double DriveTorque; // N m
    double BrakeTorque; // N m
    double Limit;       // N
    double TanSlip;
    double Cx;        // N per unit slip
    double Fx0;       // N
    double Lambda;    // [0, 1)
    double HalfWidth; // rad/s; 0: worked out as the wheel step does
};

FKorvathWheelSpeedSearch MakeSearch(const FSearchCase& Case)
{
    FKorvathWheelSpeedSearch Search;
    Search.Law = {0.4, Case.Vx, Case.TanSlip, Case.Cx, 60000.0, Case.Limit};
    const double Sy = LateralSlipTerm(Search.Law);
    Search.Sy2 = Sy * Sy;
    Search.Omega = Case.Omega;
    Search.DriveTorque = Case.DriveTorque;
    Search.Fx0 = Case.Fx0;
    Search.Lambda = Case.Lambda;
    Search.HoldTorque = Case.BrakeTorque + 12.0;
    Search.Step = 0.00125;
    Search.Inertia = 1.2;
    Search.HalfWidth =
        Case.HalfWidth > 0.0
            ? Case.HalfWidth
            : (Case.Limit * 0.4 + Search.HoldTorque + std::abs(Case.DriveTorque)) * Search.Step / Search.Inertia + 0.01;
    return Search;
}
} // namespace

// The located balance only spares evaluations: wherever the residual might not rise, or an input is not finite,
// the plain bisection runs; every case must give the plain result to the last bit.
TEST(WheelSpeedSearch, ResultEqualsPlainBisectionBitForBit)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    const FSearchCase Cases[] = {
        {"standing, brakes on", 1e-5, 2e-4, 0.0, 3000.0, 4500.0, 0.0, 90000.0, 10.0, 0.004, 0.0},
        {"rolling, light throttle", 15.0, 37.4, 350.0, 0.0, 4200.0, 0.02, 90000.0, 800.0, 0.04, 0.0},
        {"hard launch, wheel spin", 2.0, 30.0, 4000.0, 0.0, 5200.0, 0.0, 120000.0, 4900.0, 0.01, 0.0},
        {"locked wheel sliding", 20.0, 0.0, 0.0, 8000.0, 4000.0, 0.1, 90000.0, -3900.0, 0.05, 0.0},
        {"reversing, braking", -6.0, -15.0, 0.0, 1500.0, 4000.0, -0.05, 90000.0, 200.0, 0.02, 0.0},
        // Stiff slip law on a wheel spun forward while the car rolls back: the residual dips on the way up.
        {"spun up while rolling back", -1.1029356374342658, 64.007323521256112, -171.15207490753801, 40.571626876725993,
         2900529.0333189061, 0.0, 222488.22583250247, -6432.3338531830123, 0.44166235926632558, 82.76949793361446},
        {"airborne, no grip", 10.0, 25.0, 500.0, 0.0, 0.0, 0.0, 90000.0, 0.0, 0.03, 0.0},
        {"balance outside the bracket", 0.0, 0.0, 6000.0, 0.0, 100.0, 0.0, 90000.0, 0.0, 0.01, 0.05},
        {"steep lateral slip", 12.0, 30.0, 200.0, 0.0, 5000.0, 0.8, 90000.0, 100.0, 0.03, 0.0},
        {"speed not finite", 5.0, NaN, 100.0, 0.0, 4000.0, 0.0, 90000.0, 0.0, 0.02, 0.0},
        {"torque not finite", 5.0, 12.0, std::numeric_limits<double>::infinity(), 0.0, 4000.0, 0.0, 90000.0, 0.0, 0.02,
         0.0},
    };
    for (const FSearchCase& Case : Cases)
    {
        const FKorvathWheelSpeedSearch Search = MakeSearch(Case);
        const double Expected = PlainBisection(Search);
        const double Actual = SolveWheelSpeed(Search);
        EXPECT_TRUE(SameBits(Actual, Expected)) << Case.Name << ": " << Actual << " vs " << Expected;
    }
}

// A negative hold torque would let the residual fall with Q: the plain bisection decides every step.
TEST(WheelSpeedSearch, NegativeHoldTorqueStillEqualsPlainBisection)
{
    FKorvathWheelSpeedSearch Search = MakeSearch({"", 3.0, 7.0, 300.0, 0.0, 4000.0, 0.0, 90000.0, 0.0, 0.02, 0.0});
    Search.HoldTorque = -5000.0;
    const double Expected = PlainBisection(Search);
    EXPECT_TRUE(SameBits(SolveWheelSpeed(Search), Expected));
}
