/*
 * Sorts a dressing cube by its source name and its size in cm. A first chain of tests picks kind
 * and mesh, later tests add class and flags independently of it, and the key packs mesh, class and
 * two of the flags into one number.
 */
#include "Drovane/Environment/KorvathDetailPiece.h"

#include "Drovane/Shared/KorvathTextMatch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double SizeTolerance = 0.1; // cm: sizes the dressing writes as exact decimals still match after scaling

bool Near(double Value, double Target)
{
    return std::abs(Value - Target) <= SizeTolerance;
}

bool Within(double Value, double Low, double High)
{
    return Value >= Low && Value <= High;
}
} // namespace

FKorvathDetailPiece ClassifyDetailPiece(std::string_view SourceName, const FVector& Scale)
{
    using KorvathText::EqualsIgnoreCase;
    // Mirrored instances have negative scales; only the size matters here.
    const double X = std::abs(Scale.X) * 100.0;
    const double Y = std::abs(Scale.Y) * 100.0;
    const double Z = std::abs(Scale.Z) * 100.0;
    const bool bStripes = EqualsIgnoreCase(SourceName, "WarningStripes");
    const bool bSteel = EqualsIgnoreCase(SourceName, "SteelFixtures");

    FKorvathDetailPiece Piece;
    if (bStripes && Near(X, 148.0) && Near(Y, 50.0) && Near(Z, 12.0))
    {
        Piece.Kind = EKorvathDetailPieceKind::BarrierFoot;
        Piece.Mesh = EKorvathDetailMesh::BarrierBase;
    }
    else if (bStripes && Within(X, 30.0, 70.0) && Within(Y, 14.0, 35.0) && Within(Z, 4.0, 14.0))
    {
        Piece.Kind = EKorvathDetailPieceKind::Beacon;
        Piece.Mesh = EKorvathDetailMesh::BeaconBase;
    }
    else if (EqualsIgnoreCase(SourceName, "ExhibitionBarriers"))
    {
        Piece.Kind = EKorvathDetailPieceKind::BarrierBlock;
        Piece.Mesh = EKorvathDetailMesh::Barrier;
    }
    else if (Z > 3.0 * std::max(X, Y))
    {
        Piece.Kind = EKorvathDetailPieceKind::Post;
        Piece.Mesh = EKorvathDetailMesh::Post;
    }
    else if (X > 3.0 * std::max(Y, Z))
    {
        Piece.Kind = EKorvathDetailPieceKind::BeamX;
        Piece.Mesh = EKorvathDetailMesh::BeamX;
    }
    else if (Y > 3.0 * std::max(X, Z))
    {
        Piece.Kind = EKorvathDetailPieceKind::BeamY;
        Piece.Mesh = EKorvathDetailMesh::BeamY;
    }

    if (bSteel && Near(X, 10.0) && Near(Y, 260.0) && Near(Z, 64.0))
    {
        Piece.Class = 1;
    }
    else if (bSteel && Near(X, 9.0) && Near(Y, 9.0))
    {
        Piece.Class = 2;
    }
    Piece.bNarrowed = bSteel && Near(Y, 16.0) && Near(Z, 22.0);
    Piece.bPlatform = EqualsIgnoreCase(SourceName, "FloodTowerFixtures") && X > 120.0 && Y > 120.0 && Z < 60.0;
    Piece.bUpright = bSteel && Z > 150.0 && X < 65.0 && Y < 65.0;
    // The parts can't overlap, as meshes stay below 100 and classes below 10. A 10 x 260 x 64
    // steel piece is a BeamY of class 1, key 1004. bUpright is not part of the key.
    Piece.Key = static_cast<std::int32_t>(Piece.Mesh) + 1000 * Piece.Class + (Piece.bNarrowed ? 10000 : 0) +
                (Piece.bPlatform ? 100 : 0);
    return Piece;
}
