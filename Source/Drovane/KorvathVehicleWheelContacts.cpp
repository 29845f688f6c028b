// The wheel-contact step of the physics step. Scene bodies are not gathered yet: the model steps on the vehicle's
// own course surface alone.
#include "Drovane/KorvathVehicle.h"

FKorvathForceTorque AKorvathVehicle::GatherWheelContactsAndStep(const FKorvathChassisState& ChassisState,
                                                                double DeltaTime, const FKorvathDriverInput& Controls)
{
    return Model.Step(DeltaTime, ChassisState, Controls);
}
