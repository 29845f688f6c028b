/*
 * Derives bolt and plate transforms from a piece's own transform. Beacon and platform bolts sit at
 * fixed points of the unit cube and spread with the piece's scale, while upright bolts are laid
 * out in cm around the plate, which has to be made first.
 */
#include "Drovane/Environment/KorvathDetailFasteners.h"

#include <cmath>

namespace
{
constexpr double BeaconBoltScale = 0.35;
constexpr double UprightBoltScale = 0.38;
constexpr double PlatformBoltScale = 0.6;

// The four sign combinations of a corner offset, in a fixed order.
constexpr double CornerSigns[4][2] = {{1.0, 1.0}, {1.0, -1.0}, {-1.0, 1.0}, {-1.0, -1.0}};

// Bolts at the corners (+-X, +-Y, Z) of the unit cube, carried by the piece's scale, rotation and place.
FKorvathBoltSet MakeCornerBolts(const FTransform& Piece, double X, double Y, double Z, double BoltScale)
{
    FKorvathBoltSet Bolts;
    for (int Corner = 0; Corner < 4; ++Corner)
    {
        const FVector Local(CornerSigns[Corner][0] * X, CornerSigns[Corner][1] * Y, Z);
        // Only the position takes the piece's scale; the bolt keeps its own size, however
        // stretched the piece is.
        Bolts[Corner] = FTransform(Piece.GetRotation(), Piece.TransformPosition(Local), FVector(BoltScale));
    }
    return Bolts;
}
} // namespace

FKorvathBoltSet MakeBeaconBolts(const FTransform& Piece)
{
    return MakeCornerBolts(Piece, 37.0, 30.0, 50.3, BeaconBoltScale);
}

FTransform MakeUprightPlate(const FTransform& Piece)
{
    const FVector Scale = Piece.GetScale3D();
    const FVector Location = Piece.TransformPosition(FVector(0.0, 0.0, -50.0)) + FVector(0.0, 0.0, 1.0);
    // The plate is 2 cm thick around its centre, so on an unturned upright it rests level with the
    // upright's bottom.
    return FTransform(Piece.GetRotation(), Location, FVector(std::abs(Scale.X) + 0.18, std::abs(Scale.Y) + 0.18, 0.02));
}

FKorvathBoltSet MakeUprightBolts(const FTransform& Piece, const FTransform& Plate)
{
    const FVector Scale = Piece.GetScale3D();
    // This is 70 % of the plate's half width: a 20 cm upright has a 38 cm plate, and 0.7 x 19 =
    // 13.3 cm.
    const double X = 35.0 * std::abs(Scale.X) + 6.3;
    const double Y = 35.0 * std::abs(Scale.Y) + 6.3;
    FKorvathBoltSet Bolts;
    for (int Corner = 0; Corner < 4; ++Corner)
    {
        const FVector Offset(CornerSigns[Corner][0] * X, CornerSigns[Corner][1] * Y, 1.1);
        Bolts[Corner] = FTransform(Piece.GetRotation(), Plate.GetLocation() + Piece.GetRotation().RotateVector(Offset),
                                   FVector(UprightBoltScale));
    }
    return Bolts;
}

FKorvathBoltSet MakePlatformBolts(const FTransform& Piece)
{
    return MakeCornerBolts(Piece, 44.0, 44.0, 50.1, PlatformBoltScale);
}
