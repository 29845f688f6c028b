// The process-wide tyre profile table: it turns a measured penetration integral into the depth of the
// equivalent flat-ground contact, replacing a root search on the plane integral in every substep.
#pragma once

#include "Drovane/Dynamics/WheelContact/KorvathValueRate.h"

#include <array>

// Entry i belongs to the depth i / 2048 of the unit tyre (radius 1, half-width 1) under a flat plane, in radius
// units from 0 to 2. Built once behind a thread-safe one-time initialisation, immutable afterwards.
struct FKorvathTyreProfileTable
{
    static constexpr int EntryCount = 4097;
    static constexpr double DepthStep = 1.0 / 2048.0;

    std::array<double, EntryCount> Penetration{}; // penetration integral of the unit tyre at each depth
    std::array<double, EntryCount> DepthRate{};   // its derivative with respect to the depth
};

// Builds the table on first use; call it once before parallel wheel jobs start so that they only read.
const FKorvathTyreProfileTable& GetTyreProfileTable();

// Value: equivalent depth in radius units for the scaled penetration X = P / (r^2 b); Rate: d depth / d X.
FKorvathValueRate TyreProfileTable(double X);

// The lookup itself: bracketed Newton on the cubic Hermite segment of the table that holds X.
FKorvathValueRate InvertTyreProfile(const FKorvathTyreProfileTable& Table, double X);
