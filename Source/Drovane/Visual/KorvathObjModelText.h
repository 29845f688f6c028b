// The text of a Wavefront OBJ model and its MTL material library, built section by section in memory: metres, Y up,
// every line ended by CR LF.
#pragma once

#include "Drovane/Visual/KorvathMeshVector.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The diffuse colour and opacity a material is shown with in the library.
struct FKorvathObjColour
{
    double R = 0.0;
    double G = 0.0;
    double B = 0.0;
    double Opacity = 1.0; // 0 clear .. 1 opaque
};

// The colour class of a material name: the first of paint, trim, satin, glass, head, tail, lamp, amber and cyan the
// name contains (ignoring case), else dark.
FKorvathObjColour GetObjColourClass(std::string_view MaterialName);

class FKorvathObjModelText
{
public:
    FKorvathObjModelText();

    // One group "o <Part>_<Section>" of Positions (cm, vehicle frame x forward, y right, z up) with their unit
    // Normals and UV0; nothing for a section without triangles. Triangles index the section's own vertices; a
    // triangle with an index out of range is left out.
    void AddSection(std::string_view Part, std::int32_t Section, std::string_view MaterialName,
                    std::span<const FKorvathMeshVector> Positions, std::span<const FKorvathMeshVector> Normals,
                    std::span<const FKorvathMeshUV> UV0, std::span<const std::int32_t> Triangles);

    const std::string& GetObj() const { return Obj; }
    const std::string& GetMtl() const { return Mtl; }

    // The library's file name, the same for every model.
    static constexpr std::string_view MtlFileName = "KorvathModern4x4.mtl";

private:
    std::string Obj;
    std::string Mtl;
    std::vector<std::string> WrittenMaterials; // lower case
    std::int64_t VertexBase = 1;               // OBJ indices start at 1
};
