/*
 * Ranks lamp candidates in place by descending score; the strict comparison leaves equal scores
 * tied for the stable sort.
 */
#include "Drovane/Vehicle/KorvathRcsLightCandidate.h"

#include <algorithm>

void SortRcsLightCandidates(std::vector<FKorvathRcsLightCandidate>& Candidates)
{
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const FKorvathRcsLightCandidate& A, const FKorvathRcsLightCandidate& B)
                     { return A.Score > B.Score; });
}
