/*
 * Shares the collective over the four vertical nozzles for a centred stick, shifting thrust toward
 * the centre of mass and, with damping on, adding torques against the roll and pitch rates. The
 * fractions may still exceed 1 on return, so they have to go through the common normalisation
 * afterwards.
 */
#include "Drovane/Rcs/KorvathRcsCenteredSplit.h"

namespace
{
FKorvathCourseVector Multiply(const FKorvathMatrix3& Matrix, const FKorvathCourseVector& Vector)
{
    return {Dot(Matrix.Rows[0], Vector), Dot(Matrix.Rows[1], Vector), Dot(Matrix.Rows[2], Vector)};
}
} // namespace

FKorvathRcsVerticalFractions SolveRcsCenteredSplit(double Collective, const FKorvathRcsCenteredInputs& Inputs,
                                                   const FKorvathMassProperties& Mass,
                                                   const FKorvathRcsNozzleLayout& Layout, bool& bSaturated)
{
    const double LeverX = Layout.Nozzles[0].Position.X;
    const double LeverY = Layout.Nozzles[1].Position.Y;
    const double ForwardShift = Mass.CenterOfMass.X / LeverX;
    const double RightShift = Mass.CenterOfMass.Y / LeverY;

    // Torques (N m) that make I dw/dt = -K I w once the gyroscopic torque and the lateral jets are cancelled.
    double RollTorque = 0.0;
    double PitchTorque = 0.0;
    if (Inputs.bDamping)
    {
        const FKorvathMatrix3& I = Mass.InertiaTensor;
        const FKorvathCourseVector& W = Inputs.AngularVelocity;
        const FKorvathCourseVector Gyroscopic = Cross(W, Multiply(I, W));
        RollTorque = Gyroscopic.X - Inputs.Response * (I.Rows[0].X * W.X + I.Rows[0].Y * W.Y) - Inputs.LateralTorque.X;
        PitchTorque = Gyroscopic.Y - Inputs.Response * (I.Rows[1].X * W.X + I.Rows[1].Y * W.Y) - Inputs.LateralTorque.Y;
    }
    // A share r added on one side and taken from the other gives a torque of 4 x r x thrust x
    // lever, hence the divisor; thrust and levers must not be zero.
    const double RollShare = RollTorque / (4.0 * Inputs.VerticalThrustN * LeverY);
    const double PitchShare = PitchTorque / (4.0 * Inputs.VerticalThrustN * LeverX);

    // The corrections cancel in the sum: Collective 0.5 with ForwardShift 0.1 and no torque gives
    // 0.55 in front and 0.45 behind, 2.0 in total.
    FKorvathRcsVerticalFractions Fractions = {
        Collective * (1.0 + ForwardShift - RightShift) - RollShare - PitchShare,
        Collective * (1.0 + ForwardShift + RightShift) + RollShare - PitchShare,
        Collective * (1.0 - ForwardShift - RightShift) - RollShare + PitchShare,
        Collective * (1.0 - ForwardShift + RightShift) + RollShare + PitchShare,
    };
    for (double& Fraction : Fractions)
    {
        if (Fraction < 0.0)
        {
            bSaturated = true;
            Fraction = 0.0;
        }
    }
    return Fractions;
}
