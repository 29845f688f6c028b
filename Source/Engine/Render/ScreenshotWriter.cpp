/*
 * Runs a single worker thread that takes images from a queue and writes them as PNG files. Callers
 * only append under the mutex and signal Wake; the worker signals Drained when the queue empties,
 * which is what Flush waits for.
 */
#include "Engine/Render/ScreenshotWriter.h"

FScreenshotWriter& FScreenshotWriter::Get()
{
    static FScreenshotWriter Writer;
    return Writer;
}

FScreenshotWriter::~FScreenshotWriter()
{
    {
        std::lock_guard Lock(Mutex);
        bStopping = true;
    }
    Wake.notify_all();
    if (Thread.joinable())
    {
        Thread.join();
    }
}

void FScreenshotWriter::Write(std::string FilePath, FRgbaImage Image)
{
    {
        std::lock_guard Lock(Mutex);
        Queue.emplace_back(std::move(FilePath), std::move(Image));
        // Checked under the lock, so simultaneous first writes start only one thread.
        if (!Thread.joinable())
        {
            Thread = std::thread([this] { Run(); });
        }
    }
    Wake.notify_one();
}

std::int32_t FScreenshotWriter::Flush()
{
    std::unique_lock Lock(Mutex);
    Drained.wait(Lock, [this] { return Queue.empty() && !bBusy; });
    const std::int32_t Failed = Failures;
    Failures = 0;
    return Failed;
}

std::string FScreenshotWriter::GetLastWrittenPath() const
{
    std::lock_guard Lock(Mutex);
    return LastWrittenPath;
}

void FScreenshotWriter::Run()
{
    std::unique_lock Lock(Mutex);
    while (true)
    {
        Wake.wait(Lock, [this] { return bStopping || !Queue.empty(); });
        // Reached with an empty queue only when stopping, so images still queued at shutdown are
        // written before the join returns.
        if (Queue.empty())
        {
            return;
        }
        auto [Path, Image] = std::move(Queue.front());
        Queue.pop_front();
        // Set before unlocking; otherwise Flush could see an empty queue while the last file is
        // still being written.
        bBusy = true;
        Lock.unlock();
        const bool bWritten = WritePngFile(Path, Image);
        Lock.lock();
        bBusy = false;
        if (bWritten)
        {
            LastWrittenPath = Path;
        }
        else
        {
            ++Failures;
        }
        if (Queue.empty())
        {
            Drained.notify_all();
        }
    }
}
