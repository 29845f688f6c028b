/*
 * Keeps the state that audits share: whether they run, which phase they are in, how many checks
 * they made and where their files go. Activate must come first, since it starts both clocks and
 * sets the folder that EvidencePath builds on. A derived audit then moves on with SetPhase and
 * reports through Check, until FinishAndRequestExit stops its ticks.
 */
#include "Drovane/Audit/KorvathAudit.h"

#include "Drovane/Audit/KorvathAuditEvidenceFolder.h"
#include "Drovane/Audit/KorvathAuditReport.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/ScreenshotRequest.h"

bool UKorvathAudit::IsTickable() const
{
    return bActive && !bFinished && !IsGarbage();
}

UWorld* UKorvathAudit::GetTickableGameObjectWorld() const
{
    const UGameInstance* Instance = GetGameInstance();
    return Instance != nullptr ? Instance->GetWorld() : nullptr;
}

double UKorvathAudit::Now()
{
    return FAuditClock::Seconds();
}

void UKorvathAudit::SetPhase(std::uint8_t NewPhase)
{
    Phase = NewPhase;
    // Setting the current phase again also restarts its time.
    PhaseStartSeconds = Now();
}

double UKorvathAudit::TimeInPhase() const
{
    return Now() - PhaseStartSeconds;
}

double UKorvathAudit::ElapsedSeconds() const
{
    return Now() - StartSeconds;
}

bool UKorvathAudit::Check(bool bPassed, std::string_view Message)
{
    // Counted before the result is looked at, so the total includes failures: ten checks with two
    // failed leave 10 here and two recorded messages.
    ++CheckCount;
    if (!bPassed)
    {
        RecordFailure(Message);
    }
    return bPassed;
}

void UKorvathAudit::Activate(std::string_view EvidenceSwitch, std::string_view DefaultFolder)
{
    bActive = true;
    StartSeconds = Now();
    // Copied rather than read again, so both times agree until the first SetPhase.
    PhaseStartSeconds = StartSeconds;
    EvidenceDirectory = ResolveKorvathAuditEvidenceFolder(EvidenceSwitch, DefaultFolder);
}

UWorld* UKorvathAudit::GetAuditWorld() const
{
    const UGameInstance* Instance = GetGameInstance();
    UWorld* World = Instance != nullptr ? Instance->GetWorld() : nullptr;
    return World != nullptr && !World->IsGarbage() && World->IsGameWorld() ? World : nullptr;
}

std::string UKorvathAudit::EvidencePath(std::string_view FileName) const
{
    return FPaths::Combine(EvidenceDirectory, FileName);
}

bool UKorvathAudit::SaveReport(const FJsonObject& Report, std::string_view FileName, bool bTrailingLineEnd) const
{
    return SaveKorvathAuditReport(Report, EvidencePath(FileName), bTrailingLineEnd);
}

void UKorvathAudit::CaptureScreenshot(std::string_view FileName) const
{
    FScreenshotRequest::RequestScreenshot(EvidencePath(FileName), true, false);
}

void UKorvathAudit::FinishAndRequestExit(std::int32_t ExitCode, std::string_view Reason)
{
    // Makes IsTickable false from here on, so a finished audit does not tick again while the exit
    // is pending.
    bFinished = true;
    FExitRequest::RequestExit(ExitCode, false, ExitCode != 0 ? Reason : std::string_view());
}
