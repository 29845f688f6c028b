/*
 * Exercises the process-wide exit request: who may set it, which code and reason stay in force,
 * and how a late failure is recorded. The state is static and shared by all the tests here, so
 * each one resets it before use and again at its end. RequestExit and FailEndingRun report whether
 * the call took effect, and the getters are then compared with the request that should have won.
 */
#include "Engine/Core/ExitRequest.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

TEST(ExitRequest, FirstOrdinaryRequestWinsUntilAForcedOne)
{
    struct FStep
    {
        std::int32_t Code;
        bool bForce;
        bool bTakesEffect;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FStep> Steps;
        std::int32_t Code;
        bool bForced;
    };
    // An ordinary request counts only when none is in force, and a forced one replaces an ordinary
    // one but not an earlier forced one. In the second row code 3 stays and 5 is turned away.
    const FCase Cases[] = {
        {"one ordinary", {{0, false, true}}, 0, false},
        {"second ordinary ignored", {{3, false, true}, {5, false, false}}, 3, false},
        {"forced replaces ordinary", {{0, false, true}, {1, true, true}}, 1, true},
        {"ordinary after forced ignored", {{1, true, true}, {0, false, false}}, 1, true},
        {"first forced final", {{2, true, true}, {7, true, false}}, 2, true},
        {"negative code kept", {{-4, false, true}}, -4, false},
    };
    for (const FCase& Case : Cases)
    {
        // Without this reset the request left by the previous row would win over the first step of
        // this one.
        FExitRequest::Reset();
        EXPECT_FALSE(FExitRequest::IsExitRequested()) << Case.Name;
        EXPECT_EQ(FExitRequest::GetExitCode(), 0) << Case.Name;
        EXPECT_EQ(FExitRequest::GetReason(), "") << Case.Name;
        for (const FStep& Step : Case.Steps)
        {
            // Each request gives its code as its reason: the reason kept must be that of the request in force.
            EXPECT_EQ(FExitRequest::RequestExit(Step.Code, Step.bForce, std::to_string(Step.Code)), Step.bTakesEffect)
                << Case.Name;
        }
        EXPECT_EQ(FExitRequest::GetReason(), std::to_string(Case.Code)) << Case.Name;
        EXPECT_TRUE(FExitRequest::IsExitRequested()) << Case.Name;
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.Code) << Case.Name;
        EXPECT_EQ(FExitRequest::IsForced(), Case.bForced) << Case.Name;
    }
    FExitRequest::Reset();
}

TEST(ExitRequest, ExactlyOneOfManyThreadsWins)
{
    FExitRequest::Reset();
    std::atomic<int> Winners{0};
    // The threads use codes 1 to 16, so -1 can only mean that no thread won.
    std::atomic<int> WinningCode{-1};
    std::vector<std::thread> Threads;
    for (int Index = 1; Index <= 16; ++Index)
    {
        Threads.emplace_back(
            [&, Index]
            {
                if (FExitRequest::RequestExit(Index))
                {
                    ++Winners;
                    WinningCode = Index;
                }
            });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Winners.load(), 1);
    // Comparing the stored code with the winner's own shows that the thread told it had won is the
    // one whose code was kept.
    EXPECT_EQ(FExitRequest::GetExitCode(), WinningCode.load());
    FExitRequest::Reset();
}

TEST(ExitRequest, FailureOfAnEndingRunReplacesOnlyASuccess)
{
    struct FCase
    {
        const char* Name;
        bool bRequested; // an ordinary request was made first
        bool bForced;
        std::int32_t Code;
        bool bTakesEffect;
        std::int32_t FinalCode;
        const char* FinalReason;
    };
    // The failure takes over when there is no request or an unforced one with code 0. An earlier
    // failure such as 2 is kept, and so is a forced exit even though its code is 0.
    const FCase Cases[] = {
        {"no request yet", false, false, 0, true, 4, "failed"},
        {"ordinary success", true, false, 0, true, 4, "failed"},
        {"ordinary failure kept", true, false, 2, false, 2, "first"},
        {"forced exit kept", true, true, 0, false, 0, "first"},
    };
    for (const FCase& Case : Cases)
    {
        FExitRequest::Reset();
        if (Case.bRequested)
        {
            FExitRequest::RequestExit(Case.Code, Case.bForced, "first");
        }
        EXPECT_EQ(FExitRequest::FailEndingRun(4, "failed"), Case.bTakesEffect) << Case.Name;
        EXPECT_TRUE(FExitRequest::IsExitRequested()) << Case.Name;
        EXPECT_EQ(FExitRequest::GetExitCode(), Case.FinalCode) << Case.Name;
        EXPECT_EQ(FExitRequest::GetReason(), Case.FinalReason) << Case.Name;
        // A failure that takes effect does not turn the request into a forced one.
        EXPECT_EQ(FExitRequest::IsForced(), Case.bForced) << Case.Name;
    }
    FExitRequest::Reset();
    // Code 0 is refused even with no request in force, and the call must not create one.
    EXPECT_FALSE(FExitRequest::FailEndingRun(0, "no failure")) << "a zero code is no failure";
    EXPECT_FALSE(FExitRequest::IsExitRequested());
}
