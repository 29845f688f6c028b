// Which material each role of the body table is drawn with, and which roles the body needs drawn from both sides.
#pragma once

#include <string_view>

// The material asset path of Role, compared without regard to case; a role the table does not name is amber.
const char* GetBodyMaterialPath(std::string_view Role);

// "Paint", "Trim", "Black", "Leather" and "Glass": the thin shells and panels that are seen from inside as well.
bool IsTwoSidedBodyRole(std::string_view Role);
