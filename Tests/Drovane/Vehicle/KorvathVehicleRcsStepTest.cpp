#include "KorvathVehicleTestWorld.h"

#include "Drovane/Rcs/KorvathRcsSystem.h"

// The physics step drives the thrusters: standing on its wheels and disarmed the kit refills, armed it spends air
// and pushes the body up.
TEST_F(KorvathVehicleTestWorld, PhysicsStepRefillsOnTheWheelsAndThrustsInFlight)
{
    StartOn(KorvathMaps::ObstacleCourse);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(60);
    World()->SetPaused(true); // only the steps below run
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsSystem.Settings.Installed = true;
        Car->RcsSystem.Reset();
        Car->RcsSystem.State.AirKg = 50.0;
        Car->RcsSystem.WriteMassToConfiguration(Car->Model.Configuration);
    }
    for (int Step = 0; Step < 20; ++Step)
    {
        Car->AsyncPhysicsTickActor(0.005f, 0.0f);
    }
    FKorvathRcsState State = Car->GetRcsState();
    EXPECT_TRUE(State.bCharging);
    EXPECT_NEAR(State.AirKg, 52.0, 1e-6); // the virtual supply's 20 kg/s for 0.1 s
    EXPECT_EQ(State.ConsumedKg, 0.0);

    {
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsFlightCommand.Flying = true;
        Car->RcsFlightCommand.Collective = 1.0;
    }
    for (int Step = 0; Step < 20; ++Step)
    {
        Car->AsyncPhysicsTickActor(0.005f, 0.0f);
    }
    State = Car->GetRcsState();
    EXPECT_TRUE(State.bArmed);
    EXPECT_FALSE(State.bCharging);
    EXPECT_GT(State.ConsumedKg, 1.0);
    EXPECT_GT(State.ForceN[2], 20000.0);
    FScopeLock Lock(Car->VehicleLock);
    EXPECT_NEAR(Car->Model.Configuration.RcsAirMass, State.AirKg, 1e-12);
}
