// The common frame of the unattended audits: a game-instance subsystem that ticks once per frame while its switch
// is on, times its phases on the audit clock, counts its checks, keeps its evidence in one folder, saves its
// reports whole and ends the process through the ordinary exit request. Each audit derives from it and adds its own
// phase sequence, failure record and report. Game thread only.
#pragma once

#include "Engine/Core/Json.h"
#include "Engine/Framework/GameInstanceSubsystem.h"
#include "Engine/Framework/TickableGameObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class UKorvathAudit : public UGameInstanceSubsystem, public FTickableGameObject
{
    DROVANE_CLASS(UKorvathAudit, UGameInstanceSubsystem)

public:
    // Shared tick rule: only while active and not finished, and never for an object being destroyed.
    bool IsTickable() const override;
    // The game instance's current world, so that its pause holds the audits that do not tick while paused.
    UWorld* GetTickableGameObjectWorld() const override;

    bool IsActive() const { return bActive; }
    bool IsFinished() const { return bFinished; }
    std::uint8_t GetPhase() const { return Phase; }
    std::int32_t GetCheckCount() const { return CheckCount; }
    const std::string& GetEvidenceDirectory() const { return EvidenceDirectory; }

    // Seconds on the audit clock (FAuditClock): summed frame deltas in a fixed-rate run, else the wall clock.
    // Every audit time is read here; game time and frame counts never time a phase.
    static double Now();
    // Sets Phase and restarts the time in phase.
    void SetPhase(std::uint8_t NewPhase);
    // s since the phase was last set, and since the audit became active.
    double TimeInPhase() const;
    double ElapsedSeconds() const;
    // Records one check: the count grows, and a failed one goes into the audit's failure record. Returns bPassed.
    // A failed check never stops the audit by itself.
    bool Check(bool bPassed, std::string_view Message);

protected:
    // The audit's own failure record takes one failed check's message.
    virtual void RecordFailure(std::string_view Message) = 0;

    // Initialize's common part once the audit's switch is seen: active, both clocks started, and the evidence
    // folder resolved from EvidenceSwitch (falling back to DefaultFolder under the saved-data folder) and created.
    void Activate(std::string_view EvidenceSwitch, std::string_view DefaultFolder);
    // The tick preamble's world: the game instance's current world when it is a game world, else nullptr (the
    // tick then returns at once).
    UWorld* GetAuditWorld() const;
    // EvidenceDirectory joined with FileName.
    std::string EvidencePath(std::string_view FileName) const;
    // Saves Report as FileName in the evidence folder through a temporary file (see SaveKorvathAuditReport).
    bool SaveReport(const FJsonObject& Report, std::string_view FileName, bool bTrailingLineEnd) const;
    // Asks the renderer for a capture of the next frame, UI included, at FileName (".png") in the evidence folder;
    // the engine writes it when the frame ends. Without a renderer nothing is written.
    void CaptureScreenshot(std::string_view FileName) const;
    // Sets bFinished and asks for the ordinary exit with ExitCode; a non-zero code carries Reason, the one line the
    // program prints on stderr.
    void FinishAndRequestExit(std::int32_t ExitCode, std::string_view Reason);

    bool bActive = false;   // the audit's switch was on the command line at Initialize; never cleared
    bool bFinished = false; // the audit has ended; with bActive it stops all further ticks
    std::uint8_t Phase = 0;
    double StartSeconds = 0.0;      // s on the audit clock at Initialize
    double PhaseStartSeconds = 0.0; // s on the audit clock when Phase was last set
    std::string EvidenceDirectory;  // absolute
    std::int32_t CheckCount = 0;
    // Snapshots taken at named moments, written as the report's "samples".
    std::vector<FJsonValue> Samples;
};
