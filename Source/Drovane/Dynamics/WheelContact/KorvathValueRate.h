// A value together with its derivative along the one parameter a routine varies.
#pragma once

struct FKorvathValueRate
{
    double Value = 0.0;
    double Rate = 0.0; // derivative of Value with respect to the routine's parameter
};
