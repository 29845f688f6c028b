// A world on one track map whose environment has begun play with the given switches, its saved data in a folder
// of the test's own; the track measurement blocks read it as the report does.
#pragma once

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ScopedTemporaryFolder.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"

#include <gtest/gtest.h>

#include <string>

inline constexpr const char* KorvathExhibitionMap = "/Game/Maps/VehicleExhibition";
inline constexpr const char* KorvathSpeedCircuitMap = "/Game/Maps/BasicTestTrack";
inline constexpr const char* KorvathObstacleCourseMap = "/Game/Maps/ObstacleCourse";

class FTrackMeasurementWorld : public ::testing::Test
{
protected:
    void TearDown() override { Stop(); }

    void Stop()
    {
        if (World != nullptr)
        {
            World->DestroyWorld(EEndPlayReason::Quit);
            World = nullptr;
        }
        CollectGarbage();
        FCommandLine::Set("");
    }

    // The environment of the map at the given hour, the day cycle stopped.
    AKorvathEnvironment* StartOn(const char* MapPath, float Hour, const std::string& Switches = "")
    {
        Stop();
        FCommandLine::Set("-SavedDir=" + Saved.Get() + " " + Switches);
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        auto* Environment = World->SpawnActor<AKorvathEnvironment>();
        World->BeginPlay();
        Environment->SetDayNightCycle(false);
        Environment->SetHour(Hour);
        return Environment;
    }

    FScopedTemporaryFolder Saved;
    UWorld* World = nullptr;
};
