/*
 * Grows a box index by index; an index outside Positions is skipped, and vertices no index names
 * add nothing.
 */
#include "Engine/Scene/MeshRenderData.h"

FBox ComputeRenderBounds(const FMeshRenderData& Data)
{
    FBox Bounds;
    for (std::int32_t Index : Data.Indices)
    {
        if (Index >= 0 && static_cast<std::size_t>(Index) < Data.Positions.size())
        {
            Bounds += Data.Positions[static_cast<std::size_t>(Index)];
        }
    }
    return Bounds;
}
