/*
 * Compares addresses and count, not coordinates, so equal triangles copied to another array do not
 * match the stamp.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshIndexStamp.h"

bool IndexStampMatches(const FKorvathMeshIndexStamp* Stamp, const FKorvathCourseTriangleIndex* Owner,
                       const FKorvathContactTriangle* Triangles, std::size_t Count)
{
    return Stamp != nullptr && Stamp->Data != nullptr && Stamp->Data.get() == Owner && Stamp->Triangles == Triangles &&
           Stamp->Count == Count;
}
