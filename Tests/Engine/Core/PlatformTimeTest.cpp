/*
 * Checks the engine's clock readings first against a clock the test controls and then against the
 * system clock, and checks the fields and text forms of a date. The override is set on
 * FPlatformTime itself, not on an object of the test, so the first test must take it away before
 * it reads system time. The date test compares a fixed date with literal text and the current date
 * with the C++ system clock.
 */
#include "Engine/Core/PlatformTime.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

namespace
{
class FFakeClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 0.0;
};
} // namespace

TEST(PlatformTime, InstalledClockReplacesTheSystemClock)
{
    FFakeClock Clock;
    Clock.Now = 12.5;
    FPlatformTime::SetClockOverride(&Clock);
    EXPECT_EQ(FPlatformTime::Seconds(), 12.5);
    // Cycles count nanoseconds: 12.5 s times 1e9 is 12500000000.
    EXPECT_EQ(FPlatformTime::Cycles64(), 12500000000ull);
    Clock.Now = 12.75;
    EXPECT_EQ(FPlatformTime::Seconds(), 12.75);
    // Clock lives on this stack frame, so the override has to go before the test returns. The
    // checks above are EXPECTs, which carry on after a failure and still reach this line.
    FPlatformTime::SetClockOverride(nullptr);

    // The system clock never goes back, and both readings advance together.
    double Previous = FPlatformTime::Seconds();
    const std::uint64_t FirstCycles = FPlatformTime::Cycles64();
    for (int Index = 0; Index < 10000; ++Index)
    {
        const double Now = FPlatformTime::Seconds();
        ASSERT_GE(Now, Previous);
        Previous = Now;
    }
    EXPECT_GT(FPlatformTime::Cycles64(), FirstCycles);
    EXPECT_NE(FPlatformTime::Seconds(), 12.75);
}

TEST(PlatformTime, DateStampsArePaddedFields)
{
    FDateTime Time;
    Time.Year = 2026;
    Time.Month = 3;
    Time.Day = 7;
    Time.Hour = 5;
    Time.Minute = 4;
    Time.Second = 9;
    Time.Millisecond = 42;
    EXPECT_EQ(Time.ToFileStamp(), "20260307_050409");
    EXPECT_EQ(Time.ToIso8601(), "2026-03-07T05:04:09.042");

    // std::time reads the kernel's coarse clock, which may trail the precise one the
    // stamp comes from by a tick; bracket the reading with the precise clock instead.
    const std::time_t Before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const FDateTime Now = FPlatformTime::UtcNow();
    const std::time_t After = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm Calendar = {};
    Calendar.tm_year = Now.Year - 1900;
    Calendar.tm_mon = Now.Month - 1;
    Calendar.tm_mday = Now.Day;
    Calendar.tm_hour = Now.Hour;
    Calendar.tm_min = Now.Minute;
    Calendar.tm_sec = Now.Second;
    // timegm reads the fields as UTC, where mktime would apply the local zone. The result has
    // whole seconds, like the two bounds.
    const std::time_t Read = timegm(&Calendar);
    EXPECT_GE(Read, Before);
    EXPECT_LE(Read, After);
    EXPECT_GE(Now.Millisecond, 0);
    EXPECT_LE(Now.Millisecond, 999);
}
