/*
 * Feeds a table of source names and piece sizes to ClassifyDetailPiece and compares the kind, key
 * and flags it returns. Each row is tried with a positive and a negative scale, so a mirrored
 * piece must classify like a plain one. The narrowed and platform flags have no column of their
 * own, because the loop derives them from the expected key.
 */
#include "Drovane/Environment/KorvathDetailPiece.h"

#include <gtest/gtest.h>

namespace
{
struct FPieceCase
{
    const char* Name;
    const char* Source;
    FVector SizeCm;
    EKorvathDetailPieceKind Kind;
    // Also encodes two flags: 10000 or more means narrowed, and a remainder of at least 100 after
    // division by 1000 means platform. So 10003 is narrowed, 100 is a platform and 2005 is
    // neither.
    std::int32_t Key;
    bool bUpright = false;
};
} // namespace

// The rules apply first-match, with the sizes read from the absolute scale and "equal" meaning within 0.1 cm.
TEST(KorvathSceneDetailPiece, KindAndKeyFollowTheFirstRuleThatApplies)
{
    using enum EKorvathDetailPieceKind;
    // Several rows sit just on either side of a limit. A foot 148.09 cm long still counts as 148,
    // while 148.2 falls through to a plain box.
    const FPieceCase Cases[] = {
        {"beacon", "WarningStripes", {50.0, 20.0, 8.0}, Beacon, 1},
        {"beacon at its size limits", "WarningStripes", {70.0, 14.0, 4.0}, Beacon, 1},
        {"barrier foot", "WarningStripes", {148.0, 50.0, 12.0}, BarrierFoot, 7},
        {"barrier foot within 0.1 cm", "warningstripes", {148.09, 49.91, 12.05}, BarrierFoot, 7},
        {"foot 0.2 cm long is a plain box", "WarningStripes", {148.2, 50.0, 12.0}, Box, 0},
        {"tall stripe is a post, not a beacon", "WarningStripes", {10.0, 10.0, 100.0}, Post, 5},
        {"barrier block of any size", "ExhibitionBarriers", {9.0, 9.0, 300.0}, BarrierBlock, 2},
        {"sign board: beam in Y of class 1", "SteelFixtures", {10.0, 260.0, 64.0}, BeamY, 1004},
        {"sign post: post of class 2, upright", "SteelFixtures", {9.0, 9.0, 300.0}, Post, 2005, true},
        {"short sign post: class 2 box", "SteelFixtures", {9.0, 9.0, 20.0}, Box, 2000},
        {"stringer: narrowed beam in X", "SteelFixtures", {300.0, 16.0, 22.0}, BeamX, 10003},
        {"pier: upright post", "SteelFixtures", {60.0, 60.0, 400.0}, Post, 5, true},
        {"wide pier: no plate", "SteelFixtures", {65.0, 60.0, 400.0}, Post, 5},
        {"low pier: no plate", "SteelFixtures", {40.0, 40.0, 150.0}, Post, 5},
        {"plinth: concrete platform", "FloodTowerFixtures", {200.0, 200.0, 40.0}, Box, 100},
        {"lamp housing", "FloodTowerFixtures", {28.0, 95.0, 45.0}, Box, 0},
        {"plinth 60 cm high is no platform", "FloodTowerFixtures", {200.0, 200.0, 60.0}, Box, 0},
        {"gate beam", "BridgeGuardrails", {1000.0, 20.0, 20.0}, BeamX, 3},
        {"platform sizes elsewhere", "SteelFixtures", {200.0, 200.0, 40.0}, Box, 0},
        {"exactly three times longer is no beam", "SteelFixtures", {60.0, 20.0, 20.0}, Box, 0},
    };
    for (const FPieceCase& Case : Cases)
    {
        for (const double Sign : {1.0, -1.0})
        {
            // The classifier takes a scale in which 1 stands for 100 cm, so 50 cm goes in as 0.5
            // or -0.5.
            const FKorvathDetailPiece Piece = ClassifyDetailPiece(Case.Source, Case.SizeCm * (Sign / 100.0));
            EXPECT_EQ(Piece.Kind, Case.Kind) << Case.Name << ", sign " << Sign;
            EXPECT_EQ(Piece.Key, Case.Key) << Case.Name << ", sign " << Sign;
            EXPECT_EQ(Piece.bUpright, Case.bUpright) << Case.Name << ", sign " << Sign;
            EXPECT_EQ(Piece.bNarrowed, Case.Key >= 10000) << Case.Name << ", sign " << Sign;
            EXPECT_EQ(Piece.bPlatform, Case.Key % 1000 >= 100) << Case.Name << ", sign " << Sign;
        }
    }
}
