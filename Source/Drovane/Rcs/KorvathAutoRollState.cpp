/*
 * Refuses each start with NotAvailable, which is both kept in LastRejection and returned, while
 * Step hands the given command back unchanged, so it has no effect on the flight.
 */
#include "Drovane/Rcs/KorvathAutoRollState.h"

EKorvathAutoRollRejection FKorvathAutoRollState::Start(bool, const FKorvathVehicleModel&, const FKorvathRcsSystem&,
                                                       const FKorvathRcsState&, const FKorvathChassisState&,
                                                       std::int32_t, double, const FKorvathGroundProbe&)
{
    LastRejection = EKorvathAutoRollRejection::NotAvailable;
    return LastRejection;
}

FKorvathRcsFlightCommand FKorvathAutoRollState::Step(const FKorvathRcsFlightCommand& Command, double, double)
{
    return Command;
}
