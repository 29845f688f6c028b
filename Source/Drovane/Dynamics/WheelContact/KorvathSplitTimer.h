// A scoped timer of the mesh contact solver that splits a call's time into its preparation part and the rest,
// and the monotonic millisecond clock the contact code times itself with.
#pragma once

#include <chrono>

// Milliseconds of the monotonic steady clock.
inline double NowMilliseconds()
{
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count()) *
           1e-6;
}

// Without sinks nothing is timed. Stops on destruction unless stopped before.
struct FKorvathSplitTimer
{
    double* SplitSink = nullptr; // ms: receives SplitEnd - SplitBegin
    double* RestSink = nullptr;  // ms: receives the rest of the timed interval
    double Start = 0.0;          // ms
    double SplitBegin = 0.0;     // ms, set just before the prepared-geometry lookup
    double SplitEnd = 0.0;       // ms, set just before the contact integration

    FKorvathSplitTimer(double* InSplitSink, double* InRestSink)
        : SplitSink(InSplitSink), RestSink(InRestSink), Start(InSplitSink != nullptr ? NowMilliseconds() : 0.0)
    {
    }
    FKorvathSplitTimer(const FKorvathSplitTimer&) = delete;
    FKorvathSplitTimer& operator=(const FKorvathSplitTimer&) = delete;

    void Stop()
    {
        if (SplitSink == nullptr)
        {
            return;
        }
        const double Split = SplitEnd - SplitBegin;
        *SplitSink += Split;
        *RestSink += (NowMilliseconds() - Start) - Split;
        SplitSink = nullptr;
    }

    ~FKorvathSplitTimer() { Stop(); }
};
