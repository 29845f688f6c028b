// The arch edge's clearance to its tyre: zero on the tyre's surface, positive outside it, negative inside, and the
// section growing with the wheel.
#include "Drovane/Visual/KorvathArchClearance.h"

#include <gtest/gtest.h>

TEST(KorvathArchClearance, SignAndSizeFollowTheTyreSection)
{
    struct FCase
    {
        const char* Name;
        FKorvathMeshVector Local; // cm, wheel frame
        double Radius;            // m
        double TireWidth;         // m
        double Expected;          // cm
    };
    const FCase Cases[] = {
        {"on the tread, straight up", {0.0, 0.0, 43.5}, 0.435, 0.265, 0.0},
        {"on the tread, ahead", {43.5, 0.0, 0.0}, 0.435, 0.265, 0.0},
        {"on the sidewall", {0.0, 13.25, 33.2}, 0.435, 0.265, 0.0},
        {"6.5 cm above the tread", {0.0, 0.0, 50.0}, 0.435, 0.265, 6.5},
        {"at the section's centre", {0.0, 0.0, 33.2}, 0.435, 0.265, -10.3},
        {"the larger wheel's tread reaches the same point", {0.0, 0.0, 50.0}, 0.5, 0.265, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(ComputeArchClearanceCm(Case.Local, Case.Radius, Case.TireWidth), Case.Expected, 0.02) << Case.Name;
    }
}
