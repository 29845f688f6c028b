// The solid parts of one ground column as (low, high) height pairs: two pairs live in place, more move to the
// heap, since almost every column has one or two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class FKorvathIntervalList
{
public:
    using FPair = std::pair<double, double>; // m, low < high

    FKorvathIntervalList() = default;
    explicit FKorvathIntervalList(std::span<const FPair> Pairs);

    std::size_t Size() const { return bOnHeap ? Heap.size() : Count; }
    bool IsEmpty() const { return Size() == 0; }
    const FPair& operator[](std::size_t Index) const { return bOnHeap ? Heap[Index] : Inline[Index]; }
    void Add(double Low, double High);
    void Clear();

private:
    FPair Inline[2];
    std::size_t Count = 0;
    std::vector<FPair> Heap;
    bool bOnHeap = false;
};

// Removes [Low, High) from every pair; a pair that straddles it splits in two. Nothing when Low >= High.
void SubtractInterval(FKorvathIntervalList& List, double Low, double High);

// What is left of the pair (G, H) once [Low, High) is removed (Low < High), handed to Emit(low, high) lowest
// first: the pair itself, its lower part, its upper part, both, or nothing. SubtractInterval is this over every
// pair, and callers with their own pair storage use it directly.
template <typename FEmit> inline void CutIntervalPair(double G, double H, double Low, double High, FEmit&& Emit)
{
    if (High <= G || Low >= H)
    {
        Emit(G, H);
        return;
    }
    if (Low > G)
    {
        Emit(G, std::min(H, Low));
    }
    if (High < H)
    {
        Emit(std::max(G, High), H);
    }
}
