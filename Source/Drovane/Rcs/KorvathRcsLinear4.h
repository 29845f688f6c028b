// The small dense solve behind the thrust allocation's vertex searches.
#pragma once

#include <array>

// A 4 x 4 system with its right-hand side as the fifth column.
using FKorvathAugmentedMatrix4 = std::array<std::array<double, 5>, 4>;

// Gauss-Jordan elimination with partial pivoting (the first row of the largest magnitude wins a tie). Returns false,
// leaving Solution unspecified, when a pivot's magnitude is below 1e-10 or not a number.
bool SolveLinear4(FKorvathAugmentedMatrix4 Matrix, std::array<double, 4>& Solution);
