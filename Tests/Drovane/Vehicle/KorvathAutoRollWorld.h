// A running game for the automatic roll's vehicle tests: the level track, the kit installed with a full tank and
// flight armed with key G through the engine's input path, and an observer that steps right after the vehicle and
// keeps what every physics step left behind.
#pragma once

#include "KorvathVehicleTestWorld.h"

#include "Drovane/Rcs/KorvathAutoRollState.h"
#include "Engine/Framework/FrameHooks.h"
#include "Engine/Input/InputModule.h"
#include "Engine/Input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

// What the physics steps of a manoeuvre left behind, gathered on the physics thread after the vehicle's step.
struct FRollStepRecord
{
    int Steps = 0;
    double MaximumForbiddenForceN = 0.0; // N, largest force of a nozzle its phase's mask does not command
    int LastPhase = 0;
    // The first step after the manoeuvre ended: whether the command was the pilot's again.
    bool bSawEnd = false;
    bool bPilotCommandAfterEnd = false;
    double RollAfterEnd = 0.0;
};

class AKorvathRollStepObserver : public AActor
{
    DROVANE_CLASS(AKorvathRollStepObserver, AActor)
public:
    AKorvathRollStepObserver() { bAsyncPhysicsTickEnabled = true; }

    void AsyncPhysicsTickActor(float, float) override
    {
        if (Observed == nullptr)
        {
            return;
        }
        FScopeLock Lock(Observed->VehicleLock);
        const FKorvathAutoRollState& Roll = Observed->AutoRoll;
        const FKorvathRcsFlightCommand& Command = Observed->RcsFlightCommand;
        ++Record.Steps;
        if (Command.DirectNozzles)
        {
            const std::uint32_t Mask = GetAutoRollNozzleMask(Roll.Phase);
            for (std::int32_t Nozzle = 0; Nozzle < 8; ++Nozzle)
            {
                if (!IsAutoRollNozzleInMask(Nozzle, Mask))
                {
                    Record.MaximumForbiddenForceN =
                        std::max(Record.MaximumForbiddenForceN,
                                 std::abs(Observed->PublishedRcsState.NozzleForcesN[static_cast<std::size_t>(Nozzle)]));
                }
            }
        }
        if (!Record.bSawEnd && Record.LastPhase >= 12)
        {
            Record.bSawEnd = true;
            Record.bPilotCommandAfterEnd = !Command.DirectNozzles;
            Record.RollAfterEnd = Command.Roll;
        }
        Record.LastPhase = Roll.Phase;
    }

    AKorvathVehicle* Observed = nullptr;
    FRollStepRecord Record;
};

class KorvathAutoRollWorld : public KorvathVehicleTestWorld
{
protected:
    // Level track, the kit installed with a full tank of CapacityKg and flight armed through the flight controls.
    void StartFlying(double CapacityKg)
    {
        FInputSystem::Get().Reset();
        FInputModule::Startup();
        StartOn(KorvathMaps::BasicTest);
        Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        Drive(60);
        FKorvathRcsSettings Settings;
        Settings.Installed = true;
        Settings.AirCapacityKg = CapacityKg;
        ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
        {
            FScopeLock Lock(Car->VehicleLock);
            Car->RcsSystem.Reset(); // a full tank of the new capacity, nothing recharged
            Car->RcsSystem.WriteMassToConfiguration(Car->Model.Configuration);
        }
        Drive(30);
        Tap("G");
        ASSERT_TRUE(Car->RcsFlightState.Flying);
        Drive(30);
        Observer = World()->SpawnActor<AKorvathRollStepObserver>();
        Observer->Observed = Car;
        Drive(2);
        AirBeforeRequestKg = Car->GetRcsState().AirKg;
        ConsumedBeforeRequestKg = Car->GetRcsState().ConsumedKg;
    }

    void TearDown() override
    {
        FInputModule::Shutdown();
        FInputSystem::Get().Reset();
        KorvathVehicleTestWorld::TearDown();
    }

    // Frames as the application runs them: the input step first, then the engine's tick.
    void Drive(int Count)
    {
        for (int Frame = 0; Frame < Count; ++Frame)
        {
            FFrameHooks::OnBeginFrame().Broadcast(*Engine);
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
        }
    }

    void Tap(std::string_view Key)
    {
        FInputSystem::Get().QueueKey(Key, true);
        Drive(1);
        FInputSystem::Get().QueueKey(Key, false);
        Drive(1);
    }

    FKorvathAutoRollState Roll() const
    {
        FScopeLock Lock(Car->VehicleLock);
        return Car->AutoRoll;
    }

    // Frames until the manoeuvre has ended or Seconds have passed.
    void DriveUntilEnded(double Seconds)
    {
        for (int Frame = 0; Frame < static_cast<int>(Seconds * 60.0); ++Frame)
        {
            Drive(1);
            if (Roll().Phase >= 12 && Observer->Record.bSawEnd)
            {
                return;
            }
        }
    }

    void RecordFigures(const char* Scenario)
    {
        const FKorvathAutoRollState R = Roll();
        const FKorvathRcsState State = Car->GetRcsState();
        RecordProperty("scenario", Scenario);
        RecordProperty("phase", std::to_string(R.Phase));
        RecordProperty("phaseMask", std::to_string(R.PhaseMask));
        RecordProperty("rejection", std::to_string(R.Rejection));
        RecordProperty("landingNormalSpeedMps", std::to_string(R.TouchdownNormalSpeedMps));
        RecordProperty("landingRollDegrees", std::to_string(R.TouchdownRollDegrees));
        RecordProperty("landingPitchDegrees", std::to_string(R.TouchdownPitchDegrees));
        RecordProperty("heightLossDuringRollM",
                       std::to_string(R.PhaseMask >= 2 ? std::max(R.LaunchHeightM - R.MinHeightM, 0.0) : 0.0));
        RecordProperty("remainingAirKg", std::to_string(State.AirKg));
        RecordProperty("consumedKg", std::to_string(State.ConsumedKg - ConsumedBeforeRequestKg));
        RecordProperty("rechargedKg", std::to_string(State.RechargedKg));
        RecordProperty("supportedTurnSamples", std::to_string(R.AirborneContactSteps));
        RecordProperty("maximumForbiddenNozzleForceN", std::to_string(Observer->Record.MaximumForbiddenForceN));
    }

    AKorvathVehicle* Car = nullptr;
    AKorvathRollStepObserver* Observer = nullptr;
    double AirBeforeRequestKg = 0.0;
    double ConsumedBeforeRequestKg = 0.0;
};
