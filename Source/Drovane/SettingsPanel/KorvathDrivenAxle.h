// Which axle drives the vehicle in two-wheel drive, as the configuration's TwoWheelDriveAxle holds it.
#pragma once

#include <cstdint>

enum class EKorvathDrivenAxle : std::int32_t
{
    Rear = 0,
    Front = 1,
};
