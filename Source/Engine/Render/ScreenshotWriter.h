// The background thread that encodes and writes captured frames as PNG files, in the order they were handed in.
#pragma once

#include "Engine/Render/PngFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class FScreenshotWriter
{
public:
    static FScreenshotWriter& Get();
    ~FScreenshotWriter();

    // Queues the image; returns at once.
    void Write(std::string FilePath, FRgbaImage Image);
    // Waits for the queue to drain; returns the number of failed writes since the last flush.
    std::int32_t Flush();
    std::string GetLastWrittenPath() const;

private:
    FScreenshotWriter() = default;
    void Run();

    mutable std::mutex Mutex; // guards every field below
    std::condition_variable Wake;
    std::condition_variable Drained;
    std::deque<std::pair<std::string, FRgbaImage>> Queue;
    bool bBusy = false;
    bool bStopping = false;
    std::int32_t Failures = 0;
    std::string LastWrittenPath;
    std::thread Thread; // started with the first write
};
