// Where the scene-detail dressing puts the bolts and base plates of a piece. Every transform is in the space of
// the piece's instance transform (the dressing's component space, cm); bolts and plates share the piece's rotation.
#pragma once

#include "Engine/Core/Transform.h"

#include <array>

using FKorvathBoltSet = std::array<FTransform, 4>;

// Four bolts on the top corners of a beacon's base plate, at (+-37, +-30, 50.3) of the unit cube.
FKorvathBoltSet MakeBeaconBolts(const FTransform& Piece);
// The thin plate under a steel upright: its bottom centre raised 1 cm, 18 cm wider than the upright each way.
FTransform MakeUprightPlate(const FTransform& Piece);
// Four bolts on that plate, 6.3 cm outside the upright's corners at 70 % of its half-width, not scaled with it.
FKorvathBoltSet MakeUprightBolts(const FTransform& Piece, const FTransform& Plate);
// Four bolts on the top corners of a flood-tower plinth, at (+-44, +-44, 50.1) of the unit cube.
FKorvathBoltSet MakePlatformBolts(const FTransform& Piece);
