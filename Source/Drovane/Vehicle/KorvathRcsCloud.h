// The records of the thruster gas visuals: one slot of the pool of vapour clouds, what each nozzle's jet last hit,
// and the counters and timings the visuals keep for their report. Positions are world centimetres.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>
#include <string>

struct FKorvathRcsCloud
{
    bool Active = false;           // the slot holds a live cloud
    bool Ground = false;           // lies on a surface: spreads over it and follows it
    bool Clipped = false;          // cut by the plane (Normal, SurfacePoint)
    FVector PositionCm;            // cm, the cloud's centre
    FVector VelocityCmS;           // cm/s
    FVector Normal{0.0, 0.0, 1.0}; // unit, of the surface; up when none
    FVector SurfacePoint;          // cm, a point of the surface plane
    float Age = 0.0f;              // s of visual time alive
    float Lifetime = 0.0f;         // s, the age at which it ends
    float RadiusCm = 0.0f;
    float BaseRadiusCm = 0.0f;     // cm, at birth
    float HeightCm = 0.0f;         // cm, thickness
    float Strength = 0.0f;         // [0, 1], emission strength at birth
    float Seed = 0.0f;             // [0, 100), noise offset of the material
    float GroundCheckTimer = 0.0f; // s since the last ground-follow ray
    std::int32_t Nozzle = 0;       // 0..7, the nozzle that emitted it
};

// What one nozzle's jet last hit; a jet reaches at most 600 cm.
struct FKorvathRcsNozzleContact
{
    bool Hit = false;            // a surface stops the jet
    FVector QueryOrigin;         // cm, the jet's origin at the last ray query
    FVector QueryDirection;      // unit, its direction then
    FVector Point;               // cm, the impact of the nearest accepted ray
    FVector Normal;              // unit, the impact normal there
    std::string Component;       // name of the hit component; empty when it is gone
    float DistanceCm = 600.0f;   // cm along the jet's axis; 600 while nothing is hit
    float RayTimer = 1.0f;       // s since the last query; 1 makes the first frame query
    float AirEmission = 0.0f;    // air clouds owed, fraction
    float GroundEmission = 0.0f; // ground clouds owed, fraction
};

// The gas visuals' counters (they only grow) and timings (ms) for the "visuals" report.
struct FKorvathRcsGasStatistics
{
    std::int32_t Born = 0;       // clouds spawned
    std::int32_t GroundBorn = 0; // of them, spawned on a surface
    std::int32_t Expired = 0;    // clouds ended by age or by the pool limit
    std::int32_t Reused = 0;     // spawns that took a slot still in use
    std::int32_t PeakClouds = 0;
    std::int32_t EmittingMask = 0; // bit i: jet i was drawn in the last frame
    std::int32_t Queries = 0;      // rays cast by the jets and clouds
    std::int32_t Hits = 0;         // contact rays taken as a jet's new nearest hit
    std::int32_t GroundDetachments = 0;
    std::int32_t WallDeflections = 0;
    double LastEmissionSeconds = -1.0; // visual s when a jet was last drawn unpaused
    double LastCloudSeconds = -1.0;    // visual s when a cloud was last alive
    std::int32_t UpdateCount = 0;
    double CpuMsSum = 0.0;
    double CpuMsMaximum = 0.0;
    double MaximumCloudFrameTravelCm = 0.0;
    std::int32_t ActiveFrames = 0; // unpaused updates with a jet drawn or a cloud alive
    double ActiveCpuMsSum = 0.0;
    double ActiveFrameMsSum = 0.0; // their frame deltas
    std::int32_t GpuSamples = 0;
    double GpuMsSum = 0.0;
};
