/*
 * Maps role names to material paths and to a two-sided flag by plain text comparison. Both lookups
 * scan short fixed lists and hold no state, so they can be called in any order. The paths are
 * string literals: the returned pointer stays valid and must not be freed.
 */
#include "Drovane/Vehicle/KorvathBodyMaterials.h"

#include "Drovane/Shared/KorvathTextMatch.h"

namespace
{
struct FRoleMaterial
{
    std::string_view Role;
    const char* Path;
};

// Whole-name roles, tried in this order before the lamp prefixes.
constexpr FRoleMaterial NamedRoles[] = {
    {"Paint", "/Game/Materials/M_VModernPaint.M_VModernPaint"},
    {"Trim", "/Game/Materials/M_VModernTrim.M_VModernTrim"},
    {"Black", "/Game/Materials/M_VModernBlack.M_VModernBlack"},
    {"Steel", "/Game/Materials/M_VSteel.M_VSteel"},
    {"Satin", "/Game/Materials/M_VSatin.M_VSatin"},
    {"Mirror", "/Game/Materials/M_VModernMirror.M_VModernMirror"},
    {"Glass", "/Game/Materials/M_Glass.M_Glass"},
    {"Leather", "/Game/Materials/M_VModernInterior.M_VModernInterior"},
};
} // namespace

const char* GetBodyMaterialPath(std::string_view Role)
{
    for (const FRoleMaterial& Named : NamedRoles)
    {
        if (KorvathText::EqualsIgnoreCase(Role, Named.Role))
        {
            return Named.Path;
        }
    }
    // Lamps are matched by prefix, so a role such as "HeadLeft" needs no table entry of its own.
    if (KorvathText::StartsWithIgnoreCase(Role, "Head"))
    {
        return "/Game/Materials/M_VHeadLamp.M_VHeadLamp";
    }
    if (KorvathText::StartsWithIgnoreCase(Role, "Tail"))
    {
        return "/Game/Materials/M_TailLamp.M_TailLamp";
    }
    return "/Game/Materials/M_VGrilleAmber.M_VGrilleAmber";
}

// An exact match on the whole name; a role with a suffix, such as "PaintRoof", is treated as
// one-sided.
bool IsTwoSidedBodyRole(std::string_view Role)
{
    for (const std::string_view TwoSided : {"Paint", "Trim", "Black", "Leather", "Glass"})
    {
        if (KorvathText::EqualsIgnoreCase(Role, TwoSided))
        {
            return true;
        }
    }
    return false;
}
