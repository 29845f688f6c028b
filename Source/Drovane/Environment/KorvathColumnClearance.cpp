/*
 * Measures on the plan, ignoring height: the lamp's base is projected onto the segment, and the
 * lane's half width and the column's reach come off the distance.
 */
#include "Drovane/Environment/KorvathColumnClearance.h"

#include <algorithm>
#include <cmath>

namespace
{
// Half the diagonal would just reach the corners; 0.56 reaches 12 % further.
constexpr double TowerFootprintFactor = 0.56; // of the footprint's diagonal: the column's reach from its centre
} // namespace

double MeasureKorvathColumnClearance(const FKorvathCenterlinePoint& A, const FKorvathCenterlinePoint& B,
                                     const FKorvathRouteLamp& Lamp, EKorvathLaneWidthRule Rule)
{
    const double DX = B.X - A.X;
    const double DY = B.Y - A.Y;
    const double LengthSquared = DX * DX + DY * DY;
    const double T = LengthSquared > 0.0
                         ? std::clamp(((Lamp.Base.X - A.X) * DX + (Lamp.Base.Y - A.Y) * DY) / LengthSquared, 0.0, 1.0)
                         : 0.0;
    const double Distance = std::hypot(Lamp.Base.X - (A.X + T * DX), Lamp.Base.Y - (A.Y + T * DY));
    const double HalfWidth =
        Rule == EKorvathLaneWidthRule::StartPoint ? A.Width * 0.5 : 0.5 * (A.Width + (B.Width - A.Width) * T);
    // A base 10 m off an 8 m lane with a 3 x 4 m footprint leaves 10 - 4 - 2.8 = 3.2 m.
    return Distance - HalfWidth - TowerFootprintFactor * std::hypot(Lamp.TowerLength, Lamp.TowerWidth);
}
