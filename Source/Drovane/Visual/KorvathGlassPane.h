// The flat pane a glass part of the visible vehicle shows: one 100 cm quad across the part's thinnest size, facing
// away from the chassis centre, stretched by the part's scale.
#pragma once

#include "Drovane/Visual/KorvathMeshBuffers.h"

// 0 X, 1 Y, 2 Z: the axis of the smallest of Size's components, Z preferred to Y and Y to X on ties.
std::int32_t GetGlassPaneAxis(const FKorvathMeshVector& Size);

// The pane of a part of full extent Size (cm) placed at Location (cm, chassis frame).
FKorvathMeshBuffers BuildGlassPane(const FKorvathMeshVector& Size, const FKorvathMeshVector& Location);
