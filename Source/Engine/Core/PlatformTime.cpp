/*
 * Supplies elapsed time from a steady clock and calendar time from the system clock, and formats
 * calendar time as text. An installed override replaces the source of Seconds() and Cycles64()
 * only; UtcNow() and LocalNow() keep reading the system clock. The override is one atomic pointer
 * shared by all threads.
 */
#include "Engine/Core/PlatformTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
// Not owned: the clock must outlive its installation and any call still using it.
std::atomic<const IPlatformClock*> ClockOverride{nullptr};

FDateTime FromCalendar(const std::tm& Calendar, std::int32_t Millisecond)
{
    FDateTime Result;
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    Result.Year = Calendar.tm_year + 1900;
    Result.Month = Calendar.tm_mon + 1;
    Result.Day = Calendar.tm_mday;
    Result.Hour = Calendar.tm_hour;
    Result.Minute = Calendar.tm_min;
    Result.Second = Calendar.tm_sec;
    Result.Millisecond = Millisecond;
    return Result;
}

FDateTime Now(bool bUtc)
{
    const auto SinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Seconds and milliseconds come from one reading, so they cannot disagree across a second
    // boundary: 1700000000123 splits into 1700000000 and 123.
    const auto Milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(SinceEpoch).count();
    const std::time_t WholeSeconds = static_cast<std::time_t>(Milliseconds / 1000);
    std::tm Calendar = {};
    if (bUtc)
    {
        gmtime_r(&WholeSeconds, &Calendar);
    }
    else
    {
        localtime_r(&WholeSeconds, &Calendar);
    }
    return FromCalendar(Calendar, static_cast<std::int32_t>(Milliseconds % 1000));
}
} // namespace

std::string FDateTime::ToFileStamp() const
{
    char Buffer[48];
    std::snprintf(Buffer, sizeof(Buffer), "%04d%02d%02d_%02d%02d%02d", Year, Month, Day, Hour, Minute, Second);
    return Buffer;
}

std::string FDateTime::ToIso8601() const
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof(Buffer), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", Year, Month, Day, Hour, Minute, Second,
                  Millisecond);
    return Buffer;
}

double FPlatformTime::Seconds()
{
    if (const IPlatformClock* Clock = ClockOverride.load(std::memory_order_acquire))
    {
        return Clock->Seconds();
    }
    const auto SinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(SinceOrigin).count();
}

std::uint64_t FPlatformTime::Cycles64()
{
    if (const IPlatformClock* Clock = ClockOverride.load(std::memory_order_acquire))
    {
        // Rounding keeps a product that lands just below a whole nanosecond from losing one in the
        // cast. Negative values and NaN give 0, since converting them to unsigned would be
        // undefined.
        const double Nanoseconds = std::round(Clock->Seconds() * 1e9);
        return Nanoseconds > 0.0 ? static_cast<std::uint64_t>(Nanoseconds) : 0;
    }
    const auto SinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(SinceOrigin).count());
}

FDateTime FPlatformTime::UtcNow()
{
    return Now(true);
}

FDateTime FPlatformTime::LocalNow()
{
    return Now(false);
}

void FPlatformTime::SetClockOverride(const IPlatformClock* Clock)
{
    // Release pairs with the acquire loads, so a thread that sees the pointer also sees the
    // clock's earlier setup. Null brings the steady clock back.
    ClockOverride.store(Clock, std::memory_order_release);
}
