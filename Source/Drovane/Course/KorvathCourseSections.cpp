/*
 * Turns a section, segment or bridge number into a fixed display text. The lookups end in
 * PickClamped, so a number outside a table gives its first or last name instead of failing. A
 * segment is first translated into its section through the layout's centreline.
 */
#include "Drovane/Course/KorvathCourseSections.h"

#include "Drovane/Course/KorvathCenterline.h"

#include <algorithm>
#include <span>

namespace
{
// The place in the table is the section number that centreline points carry, so the order must not
// change.
constexpr const char* ExhibitionNames[] = {
    "Salida y curvas iniciales",
    "Rampa de aproximación",
    "Ondulaciones en S",
    "Rodillos alternados",
    "Escalones biselados",
    "Curvas de piso pulido",
    "Peralte lateral",
    "Doble vía de precisión",
    "Slalom en curva",
    "Jardín de roca",
    "Cruce de ejes",
    "Resaltes diagonales",
    "Cuñas alternadas",
    "Portón de precisión",
    "Adherencia dividida",
    "Cresta y descenso",
    "Serrucho fino",
    "Horquillas y enlaces",
    "Puente Norte",
    "Puente Central",
    "Puente Sur",
    "Serpentín central",
    "Doble S final",
};

constexpr const char* BasicTestNames[] = {
    "Salida de asfalto y curva Norte",  "Recta de tierra y curva Sur", "Recta de tierra y curva Norte",
    "Recta final de asfalto y retorno", "Recta exterior de asfalto",   "Curva de regreso a la salida",
};

constexpr const char* ObstacleCourseNames[] = {
    "Salida de obstáculos",
    "Rodillos transversales",
    "Tierra compactada",
    "Paso angosto",
    "Piedras redondeadas y peralte",
    "Cruce de ejes con lomos alternados",
    "Paso inferior conectado",
    "Ascenso a plataforma RCS",
    "Aproximación al salto RCS",
    "Hueco para salto RCS",
    "Plataforma de aterrizaje",
    "Descenso sobre cascajo",
    "Arena, roderas y roca",
    "Ascenso al puente transversal",
    "Puente transversal",
    "Curvas de retorno",
};

constexpr const char* UnderpassNames[] = {"Paso inferior Norte", "Paso inferior Central", "Paso inferior Sur"};

const char* PickClamped(std::span<const char* const> Names, std::int32_t Index)
{
    // With 23 names, -3 gives entry 0 and 99 gives entry 22.
    const std::int32_t Last = static_cast<std::int32_t>(Names.size()) - 1;
    return Names[static_cast<std::size_t>(std::clamp(Index, 0, Last))];
}
} // namespace

const char* GetCourseSectionName(const FKorvathCourseLayout& Layout, std::int32_t Index)
{
    switch (Layout.Kind)
    {
    case EKorvathCourseKind::Exhibition:
        return PickClamped(ExhibitionNames, Index);
    case EKorvathCourseKind::ObstacleCourse:
        return PickClamped(ObstacleCourseNames, Index);
    default:
        return PickClamped(BasicTestNames, Index);
    }
}

const char* GetSegmentSectionName(const FKorvathCourseLayout& Layout, std::int32_t Segment)
{
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // A centreline has one segment fewer than points, named after its start point: with 5 points,
    // segment 9 is clamped to 3. The conversion to signed comes before the subtraction, so a tiny
    // list gives a negative number, raised to 0, and not a wrapped one.
    const std::int32_t Last = std::max(static_cast<std::int32_t>(Points.size()) - 2, 0);
    return GetCourseSectionName(Layout, Points[static_cast<std::size_t>(std::clamp(Segment, 0, Last))].Section);
}

const char* GetExhibitionUnderpassName(std::int32_t Bridge)
{
    return PickClamped(UnderpassNames, Bridge);
}
