// The controls that the automated audits drive the vehicle with instead of the devices.
#pragma once

struct FKorvathAutomationControls
{
    bool bActive = false;
    double Throttle = 0.0;  // [0, 1]
    double RcsThrust = 0.0; // [0, 1]
    double Brake = 0.0;     // [0, 1]
    double Steering = 0.0;  // [-1, 1], positive to the right
};
