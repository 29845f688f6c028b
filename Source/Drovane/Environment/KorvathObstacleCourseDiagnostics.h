// The obstacle course's object of the track measurement report: its decks, red approach, signs and dressing census,
// with the fixture measurements, under "obstacleCourse" in a fixed key order. Changes nothing.
#pragma once

#include "Engine/Core/Json.h"

class AKorvathEnvironment;

void WriteKorvathObstacleCourseDiagnostics(AKorvathEnvironment& Environment, FJsonObject& Out);
