/*
 * Keeps a wheel's contact record and its list of surface patches through a solve. Samples are
 * accumulated first, each adding its push to the patch of its source; the finishing pass then runs
 * once, after the total gradients are set, and rewrites the patches in place. In between, moments
 * refer to the world origin, so that contributions can simply be added and compared with the
 * total.
 */
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <algorithm>
#include <cmath>
#include <utility>

void ResetWheelContactResult(FKorvathWheelContactResult& Result)
{
    // Copied from one empty record built once: the default samples cost a call each to build afresh.
    static const FKorvathWheelContactResult Empty;
    // Held aside so that the copy of the empty record cannot touch the list's storage.
    std::vector<FKorvathSurfacePatch> Patches = std::move(Result.Patches);
    Patches.clear();
    Result = Empty;
    Result.Patches = std::move(Patches);
}

std::size_t FindOrAddSampleSurfacePatch(FKorvathWheelContactResult& Result, const FKorvathSurfaceSample& Sample,
                                        const FKorvathCourseVector& SamplePoint)
{
    // Samples with a null Source match each other too and share one patch.
    for (std::size_t Index = 0; Index < Result.Patches.size(); ++Index)
    {
        if (Result.Patches[Index].Sample.Source == Sample.Source)
        {
            return Index;
        }
    }
    FKorvathSurfacePatch& Patch = Result.Patches.emplace_back();
    Patch.Sample = Sample;
    Patch.SamplePoint = SamplePoint;
    return Result.Patches.size() - 1;
}

FKorvathSurfacePatch& FindOrAddSurfacePatch(FKorvathWheelContactResult& Result, const FKorvathSurfaceSample& Sample,
                                            const FKorvathCourseVector& SamplePoint)
{
    return Result.Patches[FindOrAddSampleSurfacePatch(Result, Sample, SamplePoint)];
}

void AccumulateContactSample(FKorvathPatchIntegral& Accumulator, FKorvathWheelContactResult& Result,
                             const FKorvathCourseVector& Center, const FKorvathPatchIntegral& Contribution,
                             const FKorvathSurfaceSample& Sample, const FKorvathCourseVector& SamplePoint,
                             const FKorvathCourseVector& ContactPoint, double Weight)
{
    AddScaledPatchIntegral(Accumulator, Contribution, 1.0);
    FKorvathSurfacePatch& Patch = FindOrAddSurfacePatch(Result, Sample, SamplePoint);
    Patch.Force = Patch.Force - Contribution.CenterGradient;
    // Moves the moment from the wheel centre to the world origin by adding Center x force, the
    // force being -CenterGradient.
    Patch.Moment = Patch.Moment - Contribution.RotationGradient - Cross(Center, Contribution.CenterGradient);
    // A negative weight leaves the mean point alone, but the sample's force and moment still
    // count.
    const double UsedWeight = std::max(Weight, 0.0);
    Patch.Centroid = Patch.Centroid + ContactPoint * UsedWeight;
    Patch.Weight += UsedWeight;
}

void FinishHeightFieldSurfacePatches(FKorvathWheelContactResult& Result, const FKorvathCourseVector& Center,
                                     double Scale)
{
    if (Result.Patches.empty())
    {
        return;
    }
    FKorvathCourseVector ForceSum;
    FKorvathCourseVector MomentSum;
    double VerticalSum = 0.0;
    for (FKorvathSurfacePatch& Patch : Result.Patches)
    {
        Patch.Force = Patch.Force * Scale;
        Patch.Moment = Patch.Moment * Scale;
        // Without usable weight the point falls back to SamplePoint, which makes the velocity
        // shift below zero.
        Patch.Centroid = Patch.Weight > 1e-20 ? Patch.Centroid * (1.0 / Patch.Weight) : Patch.SamplePoint;
        Patch.Sample.Velocity =
            Patch.Sample.Velocity + Cross(Patch.Sample.AngularVelocity, Patch.Centroid - Patch.SamplePoint);
        ForceSum = ForceSum + Patch.Force;
        MomentSum = MomentSum + Patch.Moment;
        VerticalSum += std::fabs(Patch.Force.Z);
    }
    // The patches' own sums only approximate the total; the residual is spread by vertical share so that the
    // forces add up exactly to -DepthGradient.
    const FKorvathCourseVector ForceResidual = Result.DepthGradient * -1.0 - ForceSum;
    const FKorvathCourseVector MomentResidual =
        Result.DepthRotationGradient * -1.0 - Cross(Center, Result.DepthGradient) - MomentSum;
    const double EvenShare = 1.0 / static_cast<double>(Result.Patches.size());
    for (FKorvathSurfacePatch& Patch : Result.Patches)
    {
        // Taken before this patch's force is corrected, so the shares match VerticalSum and add up
        // to 1. Vertical pushes of 3 and 1 give 0.75 and 0.25, and a residual of 0.4 is split into
        // 0.3 and 0.1.
        Patch.Share = VerticalSum > 1e-20 ? std::fabs(Patch.Force.Z) / VerticalSum : EvenShare;
        Patch.Force = Patch.Force + ForceResidual * Patch.Share;
        Patch.Moment = Patch.Moment + MomentResidual * Patch.Share;
        // Comes last because the move from the origin to the centroid needs the corrected force.
        Patch.Moment = Patch.Moment - Cross(Patch.Centroid, Patch.Force);
    }
}
