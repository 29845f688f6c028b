// The clocks: a monotonic high-resolution clock for timing, a steady nanosecond counter, and the calendar date and
// time for file-name stamps; tests can replace the monotonic clock with their own.
#pragma once

#include <cstdint>
#include <string>

// A calendar date and time, as read from the system clock.
struct FDateTime
{
    std::int32_t Year = 1970;     // e.g. 2026
    std::int32_t Month = 1;       // 1..12
    std::int32_t Day = 1;         // 1..31
    std::int32_t Hour = 0;        // 0..23
    std::int32_t Minute = 0;      // 0..59
    std::int32_t Second = 0;      // 0..60 (60 only in a leap second)
    std::int32_t Millisecond = 0; // 0..999

    // "YYYYMMDD_HHMMSS", the stamp used in file names.
    std::string ToFileStamp() const;
    // "YYYY-MM-DDTHH:MM:SS.mmm".
    std::string ToIso8601() const;
};

// A replacement for the monotonic clock. Seconds() may be called from any thread while installed.
class IPlatformClock
{
public:
    virtual ~IPlatformClock() = default;
    virtual double Seconds() const = 0;
};

struct FPlatformTime
{
    // Seconds on a monotonic clock with an arbitrary origin (never goes back, unaffected by wall-clock changes),
    // or the installed test clock's reading.
    static double Seconds();

    // Nanoseconds on the steady clock, or the test clock's reading in nanoseconds (rounded) when one is installed.
    static std::uint64_t Cycles64();
    // The length of one Cycles64 step in seconds (1e-9).
    static double GetSecondsPerCycle64() { return 1e-9; }

    // The current date and time in UTC, and in the local time zone.
    static FDateTime UtcNow();
    static FDateTime LocalNow();

    // Installs a clock that Seconds() and Cycles64() read instead of the system clock; nullptr restores the system
    // clock. The clock must outlive its installation.
    static void SetClockOverride(const IPlatformClock* Clock);
};
