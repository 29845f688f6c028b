#include "Engine/Core/AuditClock.h"
#include "Engine/Core/PlatformTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
class FFakeClock : public IPlatformClock
{
public:
    double Seconds() const override { return Now; }
    double Now = 0.0;
};

// Every case installs a wall clock of its own, so that "the wall moved" is a fact of the test, not of the machine.
class AuditClockFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Wall.Now = 1000.0;
        FPlatformTime::SetClockOverride(&Wall);
    }
    void TearDown() override
    {
        FPlatformTime::SetClockOverride(nullptr);
        FAuditClock::Start(false);
    }
    FFakeClock Wall;
};
} // namespace

TEST_F(AuditClockFixture, FixedRateRunCountsOnlyTheFrameDeltas)
{
    FAuditClock::Start(true);
    EXPECT_TRUE(FAuditClock::IsFixedFrameRate());
    EXPECT_EQ(FAuditClock::Seconds(), 0.0);
    // A frame that takes five wall seconds to compute is still one frame of simulated time.
    for (int Frame = 0; Frame < 6; ++Frame)
    {
        Wall.Now += 5.0;
        FAuditClock::AdvanceFrame(0.25);
    }
    EXPECT_EQ(FAuditClock::Seconds(), 1.5);

    // Nothing a broken frame source hands over may move the clock backwards or poison it.
    const double Bad[] = {-0.25, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double Delta : Bad)
    {
        FAuditClock::AdvanceFrame(Delta);
        EXPECT_EQ(FAuditClock::Seconds(), 1.5) << Delta;
    }

    // A new run starts its sum again.
    FAuditClock::Start(true);
    EXPECT_EQ(FAuditClock::Seconds(), 0.0);
}

TEST_F(AuditClockFixture, VariableRateRunFollowsTheWallClock)
{
    FAuditClock::Start(false);
    EXPECT_FALSE(FAuditClock::IsFixedFrameRate());
    EXPECT_EQ(FAuditClock::Seconds(), 1000.0);
    FAuditClock::AdvanceFrame(10.0);
    EXPECT_EQ(FAuditClock::Seconds(), 1000.0);
    Wall.Now = 1002.5;
    EXPECT_EQ(FAuditClock::Seconds(), 1002.5);
}
