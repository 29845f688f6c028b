// How a head or tail lamp sits in its housing and the housing in the body shell, measured along the vehicle's x axis
// in the chassis frame (the parts' parent, reached through each part's relative transform). EndSign is +1 for the
// front lamps and -1 for the rear ones.
#pragma once

#include "Engine/Core/Json.h"
#include "Engine/Core/Vector.h"

#include <cstdint>
#include <vector>

class UPrimitiveComponent;

// One triangle facing the vehicle's end: corners in the chassis frame (cm) and the determinant of their (y, z)
// projection.
struct FKorvathFacingTriangle
{
    FVector A;
    FVector B;
    FVector C;
    double Determinant = 0.0;
};

struct FKorvathLampBackGap
{
    double MaximumGapCm = 0.0; // of the samples; negative lies inside the surface; 0 without samples
    std::int32_t Samples = 0;
    bool bPassed = true; // cleared when a sample finds no surface behind it
};

// The triangles of Part's section 0 whose outward normal points towards the end (x component times EndSign above
// 0.35) and whose (y, z) projection is not degenerate; empty for a missing part or section.
std::vector<FKorvathFacingTriangle> CollectFacingTriangles(const UPrimitiveComponent* Part, double EndSign);

// Whether some triangle covers Point's (y, z); OutX is then the covering surface furthest towards the end.
bool FindSurfaceAlongX(const std::vector<FKorvathFacingTriangle>& Surface, const FVector& Point, double EndSign,
                       double& OutX);

// Every fourth of Part's vertices facing back into the body, measured against Surface along x.
FKorvathLampBackGap SampleLampBackGap(const UPrimitiveComponent* Part,
                                      const std::vector<FKorvathFacingTriangle>& Surface, double EndSign);

// One lamp assembly's entry of the model audit: the halo's distance from the lens, the housing's seat in the body and
// the lens's seat in the housing, with the verdict.
FJsonObject BuildLampSeatingEntry(const UPrimitiveComponent* Lens, const UPrimitiveComponent* Housing,
                                  const UPrimitiveComponent* Halo, const std::vector<FKorvathFacingTriangle>& Body,
                                  double EndSign);
