/*
 * Reduces the left four columns to the identity, so that the fifth column ends up holding the
 * solution. The matrix is a copy, which lets callers keep their system and replace single rows
 * between solves.
 */
#include "Drovane/Rcs/KorvathRcsLinear4.h"

#include <cmath>
#include <utility>

bool SolveLinear4(FKorvathAugmentedMatrix4 Matrix, std::array<double, 4>& Solution)
{
    for (int Column = 0; Column < 4; ++Column)
    {
        int PivotRow = Column;
        for (int Row = Column + 1; Row < 4; ++Row)
        {
            if (std::abs(Matrix[Row][Column]) > std::abs(Matrix[PivotRow][Column]))
            {
                PivotRow = Row;
            }
        }
        const double Pivot = Matrix[PivotRow][Column];
        // Written as a negated comparison so that a NaN pivot fails too.
        if (!(std::abs(Pivot) >= 1e-10))
        {
            return false;
        }
        std::swap(Matrix[PivotRow], Matrix[Column]);
        for (int Entry = Column; Entry < 5; ++Entry)
        {
            Matrix[Column][Entry] /= Pivot;
        }
        for (int Row = 0; Row < 4; ++Row)
        {
            // Copied first, because the loop below overwrites this entry.
            const double Factor = Matrix[Row][Column];
            if (Row == Column || Factor == 0.0)
            {
                continue;
            }
            for (int Entry = Column; Entry < 5; ++Entry)
            {
                Matrix[Row][Entry] -= Factor * Matrix[Column][Entry];
            }
        }
    }
    for (int Row = 0; Row < 4; ++Row)
    {
        Solution[Row] = Matrix[Row][4];
    }
    return true;
}
