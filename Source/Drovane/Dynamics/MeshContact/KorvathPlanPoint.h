// A point of the ground plan (world x and y, metres), the vertex type of the mesh contact's plan polygons.
#pragma once

struct FKorvathPlanPoint
{
    double X = 0.0; // m
    double Y = 0.0; // m
};
