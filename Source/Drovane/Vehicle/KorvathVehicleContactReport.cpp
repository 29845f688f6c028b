// The contact self-tests' section of the end-of-run report: "contactStability" with the verdict of the pass rule
// and every measure behind it, then the five CSV traces beside the report.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/SelfTest/KorvathContactTraces.h"
#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Scene/BoxComponent.h"

#include <string>
#include <vector>

namespace
{
// The checks of the pass rule that failed, for the run's one-line reason.
std::string DescribeContactFailure(const FKorvathContactTestState& S, const FKorvathContactVerdict& V)
{
    // Rebuilds the reason from the raw measures and the verdict's flags. It only words a failure
    // and decides nothing, so a change to the pass rule needs a matching line here to be named in
    // the reason.
    std::string Out;
    // Joins the failed checks with commas: two failures give "first, second", and a check that
    // held adds nothing.
    const auto Add = [&Out](bool bFailed, const char* What)
    {
        if (bFailed)
        {
            Out += Out.empty() ? "" : ", ";
            Out += What;
        }
    };
    Add(!S.bSetupValid, "the scenario could not be set up");
    // Asked only when the setup was valid, so a failed setup is not reported a second time as a
    // missing fixture.
    Add(S.bSetupValid && !S.bFixturePlaced, "the fixture was never placed");
    Add(!V.bEnoughSamples, "too few samples after the launch");
    Add(!V.bInteractionObserved, "no interaction with the fixture or edge");
    // A powered run is held to quiet thrusters and an unpowered one to being passive; the same
    // flag picks both the test and its wording.
    Add(S.bPowered ? !V.bRcsQuiet : !V.bPassive, S.bPowered ? "the thrusters worked" : "the run was not passive");
    Add(!V.bEnergyValid, "the energy audit failed");
    Add(S.InitialOverlapHits != 0 || S.InitialFixtureSamples != 0, "the tyres touched the fixture before the launch");
    // The gap is in metres and negative past the face. Two millimetres are tolerated: -0.001 is
    // accepted, -0.003 is reported.
    Add(S.LaunchEnvelopeGap < -0.002, "the tyres were past the face at the launch");
    // Course runs get further checks on top of those above. A launch gap of -0.01 therefore gives
    // two messages, one for being past the face and one for being within 0.5 m.
    if (S.bCourseEntry)
    {
        Add(S.InitialCourseVolumeSamples != 0 || S.InitialCourseBodyHitSamples != 0,
            "the course was touched before the launch");
        Add(S.CourseProbeFailures != 0, "a course probe failed");
        // The limit itself fails: exactly 0.5 is reported, 0.51 is not.
        Add(S.LaunchEnvelopeGap <= 0.5, "the tyres were within 0.5 m of the edge at the launch");
    }
    // Covers a verdict that failed for a reason none of the checks above names; the reader is sent
    // to the report section instead of getting an empty reason.
    return Out.empty() ? std::string("see contactStability") : Out;
}

// Saves a trace and answers whether it reached its file.
bool SaveTrace(std::string_view Header, std::string_view Rows, const std::string& Path)
{
    // The writer answers with text, and an empty answer counts as success.
    return WriteKorvathEvidenceFile(MakeKorvathContactTrace(Header, Rows), Path, EFileEncoding::Utf8WithBom).empty();
}
} // namespace

// Judges the run, fills the section, saves the traces and then collects the reasons for failure.
// It can only turn bPassed to false, never back to true, so a failure found earlier in the report
// stands.
void AKorvathVehicle::WriteContactTestReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>* Failures)
{
    // Other test profiles leave here with the report, bPassed and Failures untouched.
    if (!KorvathSelfTestNames::IsFamily(TestProfile, "Contact"))
    {
        return;
    }
    const std::optional<std::string>& Named = Switches.Run.ReportPath;
    // An empty path counts as not named. The flag is used only at the end, after the evidence has
    // been written.
    const bool bReportNamed = Named.has_value() && !Named->empty();
    // Without KorvathReport= the traces go beside the report where it is written by default, so that the run's
    // evidence is never lost; the run still cannot pass (its captures, if any, were skipped).
    const std::string ReportPath = GetValidationReportPath();

    // Not const, because the row texts are moved out of this record further down.
    FKorvathContactTestState& S = ContactTest;
    FJsonObject Out;
    // The texts and the verdict are declared outside the locked block because they are still
    // needed after the lock is released.
    std::string PhysicsRows;
    std::string HitRows;
    std::string CoursePoseRows;
    std::string CourseVolumeRows;
    std::string CourseHitRows;
    FKorvathContactVerdict Verdict;
    {
        // Held from the judgement to the last move, so the verdict, the measures and the rows are
        // taken under one lock. The block's end releases it before any file is written.
        FScopeLock Lock(VehicleLock);
        // A const view for reading only. The physics rows are later moved through ContactRun
        // itself, since std::move on a const reference would copy the text.
        const FKorvathContactRunMeasures& Run = ContactRun;
        Verdict = S.Judge(Run);
        Out.SetBoolField("passed", Verdict.bPassed);
        Out.SetBoolField("setupValid", S.bSetupValid);
        Out.SetBoolField("enoughSamples", Verdict.bEnoughSamples);
        Out.SetBoolField("interactionRequired", S.bInteractionRequired);
        Out.SetBoolField("interactionObserved", Verdict.bInteractionObserved);
        Out.SetBoolField("passive", Verdict.bPassive);
        Out.SetBoolField("energyValid", Verdict.bEnergyValid);
        Out.SetIntegerField("samples", Run.Samples);
        // Counted from the launch, not from the start of the run: a last sample at 12.5 s with a
        // launch at 2.5 s gives 10.
        Out.SetNumberField("sampleSeconds", S.LastSampleTime - S.LaunchTime);
        Out.SetNumberField("entrySpeedMps", Run.LaunchSpeed);
        Out.SetNumberField("poseYawDeg", S.PoseYaw);
        Out.SetNumberField("velocityYawDeg", S.VelocityYaw);
        Out.SetNumberField("wallYawDeg", S.WallYaw);
        Out.SetNumberField("gapM", S.Gap);
        Out.SetNumberField("fixtureHeightM", S.FixtureHeight);
        Out.SetNumberField("halfWidthCm", S.HalfWidthCm);
        Out.SetNumberField("acrossOffsetM", S.AcrossOffset);
        // These keys exist only for a course run; in other contact runs they are absent, not zero
        // or false.
        if (S.bCourseEntry)
        {
            Out.SetBoolField("courseEntry", true);
            // No fixture is the object of this test; true only when the stand had to carry the vehicle.
            Out.SetBoolField("fixtureSpawned", S.bStandSpawned);
            Out.SetIntegerField("courseStage", S.CourseSection);
            // The label counts from one while courseStage keeps the raw index, so stage 0 is
            // labelled 1.
            Out.SetIntegerField("courseSectorLabel", S.CourseSection + 1);
            Out.SetIntegerField("courseFirstSegment", S.CourseFirstSegment);
            Out.SetIntegerField("courseSegment", S.CourseSegment);
            Out.SetNumberField("courseAlongM", S.CourseAlong);
            Out.SetNumberField("courseSide", S.CourseSide);
            Out.SetNumberField("courseEntryTopHeightM", S.CourseTopHeight);
            Out.SetNumberField("courseEdgeXM", S.CourseEdgePoint.X);
            Out.SetNumberField("courseEdgeYM", S.CourseEdgePoint.Y);
            Out.SetNumberField("courseEdgeZM", S.CourseEdgePoint.Z);
            Out.SetIntegerField("courseBodyHitSamples", S.CourseBodyHitSamples);
            Out.SetIntegerField("initialCourseBodyHitSamples", S.InitialCourseBodyHitSamples);
            Out.SetStringField("courseBodyHitScope",
                               "All world body collisions, with Self/Other component names; includes apron/props. "
                               "Interaction acceptance still requires independent Stage15 positive tire volume, never "
                               "this hit count.");
            Out.SetIntegerField("positiveCourseVolumeSamples", S.PositiveCourseVolumeSamples);
            Out.SetIntegerField("initialCourseVolumeSamples", S.InitialCourseVolumeSamples);
            Out.SetIntegerField("courseProbeFailures", S.CourseProbeFailures);
            Out.SetIntegerField("oldCapHiddenPositiveVolumeSamples", S.OldCapHiddenPositiveSamples);
            Out.SetIntegerField("oldCapVisiblePositiveVolumeSamples", S.OldCapVisiblePositiveSamples);
            // A literal, not read from the probe. If the probe rate changes, this number and the
            // 20Hz in the interactionSource text must change with it.
            Out.SetIntegerField("courseProbeHz", 20);
            std::vector<FJsonValue> PerWheel;
            // Keeps the order of the array, so an element's position in the report is the wheel's
            // index.
            for (const std::int32_t Count : S.WheelPositiveVolumeSamples)
            {
                PerWheel.push_back(FJsonValue::MakeNumber(Count));
            }
            Out.SetArrayField("courseWheelVolumeSamples", std::move(PerWheel));
            Out.SetStringField("interactionSource",
                               "Independent read-only 20Hz rounded-carcass overlap with actual immutable Stage15 "
                               "top/depth prisms, no foundation. No forces applied; not a SceneBody or actual "
                               "load-allocation counter. Excluded from FPS campaigns.");
            Out.SetStringField(
                "coursePlacementSource",
                "Initial vehicle spawn outside actual top-triangle cross section. Course never moves; "
                "settled pose is not teleported. Only explicit energy-counted seed velocity is injected.");
        }
        Out.SetNumberField("seedUpSpeedMps", S.SeedUpSpeed);
        // The same value is written again as entryKineticJ below; the two keys must stay equal.
        Out.SetNumberField("seedKineticJ", S.InjectedKineticEnergy);
        Out.SetBoolField("fixturePlaced", S.bFixturePlaced);
        Out.SetNumberField("fixturePlacementTimeS", S.FixturePlacementTime);
        Out.SetNumberField("initialSafetyGapM", S.InitialSafetyGap);
        Out.SetNumberField("placementGapM", S.PlacementGap);
        Out.SetNumberField("placementEnvelopeProjectionM", S.PlacementEnvelopeProjection);
        // The "seed" keys describe the launch: this is LaunchTime, and seedEnvelopeGapM is
        // LaunchEnvelopeGap.
        Out.SetNumberField("seedTimeS", S.LaunchTime);
        Out.SetStringField("placementSource",
                           S.bCourseEntry ? "Immutable real CourseTerrain edge; initial vehicle spawn only, no fixture "
                                            "or post-settle translation."
                                          : "Latest physics-thread wheel centers and axes; fixture teleported on game "
                                            "thread after settling, with Bridge released for the Chaos write.");
        Out.SetNumberField("seedEnvelopeGapM", S.LaunchEnvelopeGap);
        Out.SetIntegerField("initialFixtureSamples", S.InitialFixtureSamples);
        Out.SetNumberField("closestEnvelopeToEdgeM", S.ClosestEnvelopeDistance);
        Out.SetNumberField("initialEnergyJ", Run.EnergyAtLaunch);
        Out.SetNumberField("peakEnergyJ", Run.PeakEnergy);
        Out.SetNumberField("entryKineticJ", S.InjectedKineticEnergy);
        // Gain and tolerance come from the verdict and are not computed again here, so the report
        // cannot disagree with what Judge returned.
        Out.SetNumberField("energyGainJ", Verdict.Gain);
        Out.SetNumberField("energyToleranceJ", Verdict.Tolerance);
        Out.SetBoolField("powered", S.bPowered);
        Out.SetNumberField("motorPositiveWorkJ", S.MotorPositiveWork);
        Out.SetNumberField("peakUnaccountedGainJ", S.PeakUnaccountedGain);
        // One member per component name with its hit count. The object is written even when
        // nothing was hit, and is then empty.
        FJsonObject Components;
        for (const auto& [Component, Count] : S.HitComponents)
        {
            Components.SetIntegerField(Component, Count);
        }
        Out.SetObjectField("hitComponents", std::move(Components));
        Out.SetNumberField("precontactPeakGainJ", S.PeakPrecontactGain);
        Out.SetNumberField("peakStepEnergyGainJ", S.PeakStepGain);
        Out.SetNumberField("peakSpeedMps", Run.PeakSpeed);
        Out.SetNumberField("peakUpSpeedMps", Run.PeakUpSpeed);
        Out.SetNumberField("peakAngularSpeedRadS", Run.PeakAngularSpeed);
        Out.SetNumberField("peakOriginHeightM", Run.PeakOriginHeight);
        Out.SetNumberField("peakAppliedForceN", S.PeakAppliedForce);
        Out.SetNumberField("peakAppliedTorqueNm", S.PeakAppliedTorque);
        Out.SetNumberField("peakWheelLoadN", S.PeakWheelLoad);
        Out.SetNumberField("peakTireElasticJ", S.PeakTireElastic);
        Out.SetNumberField("peakCompressionRateMps", S.PeakCompressionRate);
        Out.SetIntegerField("airborneSamples", S.AirborneSamples);
        Out.SetIntegerField("sceneContactSamples", S.SceneContactSamples);
        Out.SetIntegerField("fixtureContactSamples", S.FixtureContactSamples);
        // Read from the vehicle's own counter, unlike the obstacle counts that follow, which
        // belong to the contact test record.
        Out.SetIntegerField("bodyHits", BodyHitCount);
        Out.SetIntegerField("obstacleHits", S.ObstacleHits);
        Out.SetIntegerField("initialOverlapHits", S.InitialOverlapHits);
        Out.SetNumberField("peakObstacleImpulseNs", S.PeakObstacleImpulse);
        Out.SetNumberField("totalObstacleImpulseNs", S.TotalObstacleImpulse);
        Out.SetNumberField("maximumPenetrationM", S.MaximumPenetration);
        // Inverted on the way out: the record keeps whether the motor was active, the report says
        // whether it was off.
        Out.SetBoolField("motorOff", !S.bMotorActive);
        Out.SetBoolField("rcsInstalled", RcsSystem.Settings.Installed);
        Out.SetNumberField("rcsImpulseNs", S.RcsImpulseSinceLaunch);
        Out.SetNumberField("rcsConsumedKg", S.RcsConsumedSinceLaunch);
        Out.SetNumberField("rcsEnergyUsedKwh", S.RcsEnergySinceLaunch);
        Out.SetNumberField("peakRcsForceN", S.PeakRcsForce);
        Out.SetStringField("observerPhase", "Preintegration pose and last completed model state; applied force columns "
                                            "are previous completed callback. Collision notifications carry "
                                            "game-thread delivery simulation time.");
        Out.SetStringField("energyToleranceStatus", "Provisional fixed criterion; paired flat controls and timestep "
                                                    "convergence required before acceptance.");
        const FBodyInstance& Body = Chassis->BodyInstance;
        // -1 means that the body does not override its solver iterations. With an override of 8
        // position iterations the report shows 8. The velocity count below follows the same rule.
        Out.SetIntegerField("positionIterationOverride",
                            Body.bOverrideSolverIterations ? Body.PositionSolverIterationCount : -1);
        Out.SetIntegerField("velocityIterationOverride",
                            Body.bOverrideSolverIterations ? Body.VelocitySolverIterationCount : -1);
        std::vector<FJsonValue> Captures;
        // Keeps the recorded order; without captures the array is present but empty.
        for (const std::string& Path : S.CaptureSequence)
        {
            Captures.push_back(FJsonValue::MakeString(Path));
        }
        Out.SetArrayField("captureSequence", std::move(Captures));
        // The report is written once: the texts leave the record, and the files are written outside the lock.
        PhysicsRows = std::move(ContactRun.PhysicsRows);
        HitRows = std::move(S.ObstacleHitRows);
        CoursePoseRows = std::move(S.CoursePoseRows);
        CourseVolumeRows = std::move(S.CourseVolumeRows);
        CourseHitRows = std::move(S.CourseHitRows);
    }

    using namespace KorvathContactTraces;
    // Starts true so that a run without course traces is not failed for files it never had to
    // write.
    bool bCourseTracesSaved = true;
    if (S.bCourseEntry)
    {
        // Each save gets its own variable before they are combined. Chaining the calls with &&
        // would stop at the first failure and leave the remaining traces unwritten.
        const bool bHits =
            SaveTrace(CourseHitsHeader, CourseHitRows, GetKorvathContactSidePath(ReportPath, "course-hits.csv"));
        const bool bPoses =
            SaveTrace(CoursePosesHeader, CoursePoseRows, GetKorvathContactSidePath(ReportPath, "course-poses.csv"));
        const bool bVolume =
            SaveTrace(CourseVolumeHeader, CourseVolumeRows, GetKorvathContactSidePath(ReportPath, "course-volume.csv"));
        // These go in after the measures because the outcome of the saves is known only now,
        // outside the lock.
        Out.SetBoolField("coursePoseTraceSaved", bPoses);
        Out.SetBoolField("courseVolumeTraceSaved", bVolume);
        Out.SetBoolField("courseHitTraceSaved", bHits);
        bCourseTracesSaved = bHits && bPoses && bVolume;
    }
    // The physics and hit traces are written for every contact run, course or not.
    const bool bTraceSaved =
        SaveTrace(PhysicsHeader, PhysicsRows, GetKorvathContactSidePath(ReportPath, "physics.csv"));
    const bool bCollisionTraceSaved = SaveTrace(HitsHeader, HitRows, GetKorvathContactSidePath(ReportPath, "hits.csv"));
    Out.SetBoolField("traceSaved", bTraceSaved);
    Out.SetBoolField("collisionTraceSaved", bCollisionTraceSaved);
    // The section joins the report only after the saves, since it carries their results. Out is
    // moved from here and must not be filled any further.
    Report.SetObjectField("contactStability", std::move(Out));
    // Clears bPassed even when the caller passes no list, so a null Failures loses only the
    // wording, not the result.
    const auto Fail = [&bPassed, Failures](std::string Why)
    {
        bPassed = false;
        if (Failures != nullptr)
        {
            Failures->push_back(std::move(Why));
        }
    };
    // The three checks from here on are independent, so one run can add up to three reasons.
    if (!Verdict.bPassed)
    {
        // S has already given up its row texts at this point; the description reads only its
        // flags, counts and launch gap.
        Fail("the contact test failed: " + DescribeContactFailure(S, Verdict));
    }
    // One reason stands for up to five files; the saved flags in the section tell which of them is
    // missing.
    if (!bCourseTracesSaved || !bTraceSaved || !bCollisionTraceSaved)
    {
        Fail("the contact traces could not all be written beside " + ReportPath);
    }
    // Comes last, so an unnamed run still leaves its section and traces behind, and ReportPath
    // tells where they went.
    if (!bReportNamed)
    {
        Fail("a contact self-test is judged only with KorvathReport=; its traces went beside " + ReportPath);
    }
}
