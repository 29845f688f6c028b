// A contact job of the parallel wheel phase: runs the wheel WheelIndex of the job record. Whoever runs the jobs
// (the model's executor, a ground that offers threads) needs no more of the contact than this.
#pragma once

#include <cstdint>

using FKorvathWheelJobFunction = void (*)(void* JobRecord, std::int32_t WheelIndex);
