// The apron every layout shares: the 64 m floor slabs covering +-2080 m with their tops at floor level, and the
// painted grid of lines 6 m apart around the course.
#pragma once

class UHierarchicalInstancedStaticMeshComponent;

// 65 x 65 tiles; the component is also made never culled and shadowless, as the apron is seen from everywhere.
void AddApronTiles(UHierarchicalInstancedStaticMeshComponent* Tiles);

// For each offset from -HalfExtent to +HalfExtent cm in 600 cm steps, a line along Y of LengthAlongY m, then one
// along X of LengthAlongX m.
void AddApronGrid(UHierarchicalInstancedStaticMeshComponent* Grid, double HalfExtent, double LengthAlongY,
                  double LengthAlongX);
