// The obstacle course's object of the track measurement report: its decks, red approach, signs and dressing census,
// with the fixture measurements, under "obstacleCourse" in a fixed key order. Changes nothing.
#pragma once

#include "Engine/Core/Json.h"

class AKorvathEnvironment;
struct FKorvathSurfaceSample;

// Whether a course sample is the glass deck's support: kind 12 at 5.2 m, the course model's friction for glass and
// rolling resistance 0.008 (each within 1e-6).
bool IsKorvathGlassDeckSample(const FKorvathSurfaceSample& Sample);

void WriteKorvathObstacleCourseDiagnostics(AKorvathEnvironment& Environment, FJsonObject& Out);
