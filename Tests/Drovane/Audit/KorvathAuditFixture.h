// What every audit test starts from: a scratch folder of its own holding the saved-data folder, the command line
// pointed at it, no exit request and the audit clock counting frame time; all put back afterwards.
#pragma once

#include "Engine/Core/AuditClock.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class KorvathAuditFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Folder =
            std::filesystem::temp_directory_path() / ("drovane-audit-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        SetCommandLine("");
        FExitRequest::Reset();
        FAuditClock::Start(true);
    }
    void TearDown() override
    {
        FCommandLine::Set("");
        FExitRequest::Reset();
        FAuditClock::Start(false);
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }
    // Switches after the saved-data folder.
    void SetCommandLine(const std::string& Switches)
    {
        FCommandLine::Set("-SavedDir=\"" + (Folder / "Saved").string() + "\" " + Switches);
    }

    std::filesystem::path Folder;
};
