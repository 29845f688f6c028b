// Equality of two model states as the configuration apply checks it: every field of the four wheels, both axles and
// the vehicle; a floating-point field differs only when one value is less or greater than the other (so NaN matches
// anything), integer, flag and counter fields must be identical.
#pragma once

struct FKorvathVehicleState;
struct FKorvathWheelState;

bool WheelStatesEqual(const FKorvathWheelState& A, const FKorvathWheelState& B);
bool VehicleStatesEqual(const FKorvathVehicleState& A, const FKorvathVehicleState& B);
