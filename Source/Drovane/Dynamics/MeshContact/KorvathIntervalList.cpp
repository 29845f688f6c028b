/*
 * Keeps one column's height pairs and cuts height ranges out of them, rebuilding the list pair by
 * pair through CutIntervalPair.
 */
#include "Drovane/Dynamics/MeshContact/KorvathIntervalList.h"

#include <algorithm>

FKorvathIntervalList::FKorvathIntervalList(std::span<const FPair> Pairs)
{
    for (const FPair& Pair : Pairs)
    {
        Add(Pair.first, Pair.second);
    }
}

void FKorvathIntervalList::Add(double Low, double High)
{
    if (!bOnHeap && Count < 2)
    {
        Inline[Count++] = {Low, High};
        return;
    }
    if (!bOnHeap)
    {
        // The third pair takes the first two along, so indexing reads one storage.
        Heap.assign(Inline, Inline + Count);
        bOnHeap = true;
    }
    Heap.emplace_back(Low, High);
}

void FKorvathIntervalList::Clear()
{
    Count = 0;
    Heap.clear();
    bOnHeap = false;
}

void SubtractInterval(FKorvathIntervalList& List, double Low, double High)
{
    // Written this way, a NaN bound also leaves the list unchanged.
    if (!(Low < High))
    {
        return;
    }
    // A separate list, since one pair can become two.
    FKorvathIntervalList Result;
    for (std::size_t Index = 0; Index < List.Size(); ++Index)
    {
        CutIntervalPair(List[Index].first, List[Index].second, Low, High,
                        [&Result](double PairLow, double PairHigh) { Result.Add(PairLow, PairHigh); });
    }
    List = std::move(Result);
}
