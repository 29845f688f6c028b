/*
 * Zeroes the pivot's relative transform and counts each reset.
 */
#include "Drovane/KorvathCameraPivot.h"

void UKorvathCameraPivot::ResetToVehicle()
{
    SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator::ZeroRotator);
    ++ResetCount;
}
