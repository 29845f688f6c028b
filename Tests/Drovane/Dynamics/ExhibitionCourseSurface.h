// The exhibition course surface, built once for every test of the program that drives on it.
#pragma once

#include "Drovane/Course/KorvathCourseSurface.h"

inline const FKorvathCourseSurface& ExhibitionCourseSurface()
{
    static const FKorvathCourseSurface* Surface = []
    {
        auto* Built = new FKorvathCourseSurface;
        BuildExhibitionCourseSurface(*Built);
        return Built;
    }();
    return *Surface;
}
