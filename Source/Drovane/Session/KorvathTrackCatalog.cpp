/*
 * Holds the table of tracks and finds entries in it by id or by map name. Both look-ups walk the
 * same list in order and return the first match as a pointer into it, or null. The list is static
 * and const, so these pointers stay valid and callers need not copy the entry.
 */
#include "Drovane/Session/KorvathTrackCatalog.h"

#include "Drovane/Shared/KorvathMapNames.h"
#include "Drovane/Shared/KorvathTextMatch.h"

namespace
{
// "/Game/Maps/VehicleExhibition" gives "VehicleExhibition"; text without a slash comes back whole.
// The result points into the argument's characters and must not outlive them.
std::string_view AfterLastSlash(std::string_view Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}
} // namespace

const std::vector<FKorvathTrackDefinition>& GetTrackCatalog()
{
    static const std::vector<FKorvathTrackDefinition> Catalog = {
        {"exhibition", std::string(KorvathMaps::Exhibition), "Circuito de exhibición",
         "Obstáculos, puentes y pasos inferiores para explorar el vehículo y el RCS."},
        {"obstacle-course", std::string(KorvathMaps::ObstacleCourse), "Pista de obstáculos y RCS",
         "Curvas, pisos variados, obstáculos, cruces elevados y salto RCS de 10 m."},
        {"basic-test", std::string(KorvathMaps::BasicTest), "Circuito de pruebas de velocidad",
         "Calzada ancha de tierra y asfalto con curvas peraltadas para probar velocidad y frenado."},
    };
    return Catalog;
}

const FKorvathTrackDefinition* FindTrackById(std::string_view Id)
{
    for (const FKorvathTrackDefinition& Track : GetTrackCatalog())
    {
        if (KorvathText::EqualsIgnoreCase(Track.Id, Id))
        {
            return &Track;
        }
    }
    return nullptr;
}

const FKorvathTrackDefinition* FindTrackByMap(std::string_view MapName)
{
    const std::string_view ShortName = AfterLastSlash(MapName);
    for (const FKorvathTrackDefinition& Track : GetTrackCatalog())
    {
        const std::string_view MapShortName = AfterLastSlash(Track.MapPath);
        if (KorvathText::EqualsIgnoreCase(ShortName, MapShortName))
        {
            return &Track;
        }
        // The extra character is the underscore. For "VehicleExhibition" the length is 18, so in
        // "X_VehicleExhibition" (19) index 1 must be '_'. "MyVehicleExhibition" fails there, and
        // the size test first keeps the index from wrapping.
        const std::size_t PrefixedLength = MapShortName.size() + 1;
        if (ShortName.size() >= PrefixedLength && ShortName[ShortName.size() - PrefixedLength] == '_' &&
            KorvathText::EqualsIgnoreCase(ShortName.substr(ShortName.size() - MapShortName.size()), MapShortName))
        {
            return &Track;
        }
    }
    return nullptr;
}
