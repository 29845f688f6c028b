// The small pieces the layout builders place along the road: painted chevrons, steel edge beams under elevated
// road and the start bars, plus the conversions from course metres to the engine's centimetres and rotations.
#pragma once

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCenterlinePieces.h"
#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"

#include <cstdint>

class UInstancedStaticMeshComponent;

// A course point (m) as an engine position (cm).
inline FVector ToEngine(const FKorvathCourseVector& Point)
{
    return FVector(Point.X * 100.0, Point.Y * 100.0, Point.Z * 100.0);
}
inline FVector ToEngine(double X, double Y, double Z)
{
    return FVector(X * 100.0, Y * 100.0, Z * 100.0);
}

// The rotation whose X axis keeps the direction of XAxis and whose Z axis lies as close to ZAxis as it can.
FQuat MakeRotationFromXZ(const FVector& XAxis, const FVector& ZAxis);
// The rotation whose Z axis keeps the direction of ZAxis and whose X axis lies as close to XAxis as it can.
FQuat MakeRotationFromZX(const FVector& ZAxis, const FVector& XAxis);

// Appends one instance with the given centre (cm), rotation and scale (m of the unit mesh).
void AddPiece(UInstancedStaticMeshComponent* Component, const FVector& Location, const FQuat& Rotation,
              const FVector& Scale);

// Two painted strokes at a centreline frame forming an arrow in the direction of travel, laid on the surface.
void AddChevron(UInstancedStaticMeshComponent* Component, const FKorvathCourseSurface& Model,
                const FKorvathCenterlineFrame& Frame);

enum class EKorvathEdgeBeamStyle : std::uint8_t
{
    Exhibition,     // the whole segment, pitched by the segment's ends
    ObstacleCourse, // between the given fractions, along the vector between its ends
};

// A steel beam 24 cm under the road edge of Side (-1 right, +1 left) of a segment, from StartFraction to
// EndFraction of it.
void AddEdgeBeam(UInstancedStaticMeshComponent* Component, const FKorvathCourseLayout& Layout,
                 const FKorvathCenterline& Points, std::int32_t Segment, std::int32_t Side, double StartFraction,
                 double EndFraction, EKorvathEdgeBeamStyle Style);

// Seven bars side by side along world X at the recovery point, each turned by its yaw.
void AddStartBars(UInstancedStaticMeshComponent* Component, const FKorvathRecoveryPoint& Point);

// Kerb pieces along an edge line of EdgeLength m: one per started metre, at least one.
std::int32_t GetKerbPieceCount(double EdgeLength);
// Whether the kerb piece centred at Station (m from the loop's start) takes the marking material: it alternates
// with the safety material at every whole metre.
bool IsMarkingKerbPiece(double Station);
