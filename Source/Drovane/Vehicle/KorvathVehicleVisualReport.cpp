// The visual assembly's part of the end-of-run report: the steering wheel's pose, the glass, the lamp checks and the
// statistics of how well the drawn suspension met its joints.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Engine/Framework/SceneComponent.h"

void AKorvathVehicle::WriteVisualAssemblyReport(FJsonObject& Report) const
{
    Report.SetNumberField("steeringWheelRollDeg",
                          SteeringPivot != nullptr ? SteeringPivot->GetRelativeRotation().Roll : 0.0);
    Report.SetObjectField("glass", BuildGlassReport());
    Report.SetIntegerField("rearLightSamples", RearLightSamples);
    Report.SetIntegerField("rearLightFailures", RearLightFailures);
    Report.SetIntegerField("rearStatesSeenMask", RearLightStatesSeen);
    Report.SetIntegerField("frontLightingSamples", FrontLightingSamples);
    Report.SetIntegerField("frontLightingFailures", FrontLightingFailures);
    Report.SetIntegerField("mechanicalSamples", MechanicalSamples);
    Report.SetIntegerField("mechanicalFailures", MechanicalFailures);
    Report.SetIntegerField("visualTopologyFailures", VisualTopologyFailures);
    Report.SetNumberField("maximumJointErrorCm", MaximumJointErrorCm);
    Report.SetNumberField("maximumAxleRollDeg", MaximumAxleRollDeg);
    Report.SetNumberField("minimumSpringLengthCm", MinimumSpringLengthCm);
    Report.SetNumberField("maximumSpringLengthCm", MaximumSpringLengthCm);
}
