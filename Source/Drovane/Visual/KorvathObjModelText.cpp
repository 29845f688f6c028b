/*
 * Builds the model text and its material library side by side as mesh sections are added. The
 * constructor writes the header that names the library, then each accepted section adds its
 * material on first use, its vertices and its faces. The running vertex base ties the sections
 * together, since OBJ numbers vertices through the whole file while a section's triangles count
 * from zero. Colours come from a keyword search in the material name.
 */
#include "Drovane/Visual/KorvathObjModelText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace
{
std::string ToLower(std::string_view Text)
{
    std::string Result(Text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(Result.begin(), Result.end(), Result.begin(),
                   [](unsigned char Character) { return static_cast<char>(std::tolower(Character)); });
    return Result;
}

template <typename... TArgs> void AppendFormat(std::string& Out, const char* Format, TArgs... Args)
{
    std::array<char, 256> Buffer;
    const int Written = std::snprintf(Buffer.data(), Buffer.size(), Format, Args...);
    if (Written > 0)
    {
        // snprintf returns the length the full text would have had, so the count is capped at the
        // 255 characters the buffer can hold; a negative result is an error and appends nothing.
        Out.append(Buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(Written), Buffer.size() - 1));
    }
}
} // namespace

FKorvathObjColour GetObjColourClass(std::string_view MaterialName)
{
    struct FClass
    {
        std::string_view Key; // lower case
        FKorvathObjColour Colour;
    };
    static constexpr std::array<FClass, 9> Classes = {{
        {"modernpaint", {0.1, 0.13, 0.115, 1.0}},
        {"moderntrim", {0.006, 0.009, 0.012, 1.0}},
        {"satin", {0.37, 0.41, 0.44, 1.0}},
        {"glass", {0.12, 0.18, 0.22, 0.32}},
        {"head", {0.9, 0.94, 1.0, 1.0}},
        {"tail", {0.6, 0.004, 0.008, 1.0}},
        {"lamp", {0.9, 0.94, 1.0, 1.0}},
        {"amber", {1.0, 0.19, 0.008, 1.0}},
        {"cyan", {0.01, 0.3, 0.8, 1.0}},
    }};
    const std::string Name = ToLower(MaterialName);
    // The order of the table decides when several keys match: "TailLamp" takes the tail colour
    // because tail stands before lamp, and "HeadGlass" is glass, with opacity 0.32.
    for (const FClass& Class : Classes)
    {
        if (Name.find(Class.Key) != std::string::npos)
        {
            return Class.Colour;
        }
    }
    return {0.04, 0.05, 0.06, 1.0};
}

FKorvathObjModelText::FKorvathObjModelText()
{
    Obj = "# The assembled vehicle exported from the rendered game, in metres, with Y up\r\n";
    Obj += "mtllib ";
    Obj += MtlFileName;
    Obj += "\r\n";
}

void FKorvathObjModelText::AddSection(std::string_view Part, std::int32_t Section, std::string_view MaterialName,
                                      std::span<const FKorvathMeshVector> Positions,
                                      std::span<const FKorvathMeshVector> Normals, std::span<const FKorvathMeshUV> UV0,
                                      std::span<const std::int32_t> Triangles)
{
    // Returning here leaves both texts and the vertex base untouched, so a skipped section does
    // not shift later indices.
    if (Triangles.size() < 3 || Positions.empty())
    {
        return;
    }
    // The %s format needs a terminated string, which a string_view does not promise.
    const std::string Material(MaterialName);
    const std::string Key = ToLower(Material);
    if (std::find(WrittenMaterials.begin(), WrittenMaterials.end(), Key) == WrittenMaterials.end())
    {
        WrittenMaterials.push_back(Key);
        const FKorvathObjColour Colour = GetObjColourClass(Material);
        AppendFormat(Mtl, "newmtl %s\r\nKd %.5f %.5f %.5f\r\nd %.3f\r\nNs 70\r\n\r\n", Material.c_str(), Colour.R,
                     Colour.G, Colour.B, Colour.Opacity);
    }
    AppendFormat(Obj, "o %s_%d\r\nusemtl %s\r\n", std::string(Part).c_str(), Section, Material.c_str());
    // The model is in metres with Y up and Z towards the back: a reflection of the vehicle frame, so the
    // triangles keep their order.
    for (std::size_t Index = 0; Index < Positions.size(); ++Index)
    {
        // A point 100 cm forward, 50 right and 20 up becomes (0.5, 0.2, -1.0). The reflection
        // flips the sign of the triangles' cross product, so it now points along the normals,
        // giving the counter-clockwise fronts OBJ uses.
        const FKorvathMeshVector& P = Positions[Index];
        // Missing normals and coordinates are written as zeros, so v, vt and vn counts stay equal
        // and one number can serve for all three in a face.
        const FKorvathMeshVector N = Index < Normals.size() ? Normals[Index] : FKorvathMeshVector();
        const FKorvathMeshUV UV = Index < UV0.size() ? UV0[Index] : FKorvathMeshUV();
        AppendFormat(Obj, "v %.6f %.6f %.6f\r\nvt %.6f %.6f\r\nvn %.6f %.6f %.6f\r\n", 0.01 * P.Y, 0.01 * P.Z,
                     -0.01 * P.X, UV.U, UV.V, N.Y, N.Z, -N.X);
    }
    const auto Count = static_cast<std::int64_t>(Positions.size());
    for (std::size_t Index = 0; Index + 2 < Triangles.size(); Index += 3)
    {
        const std::int64_t A = Triangles[Index];
        const std::int64_t B = Triangles[Index + 1];
        const std::int64_t C = Triangles[Index + 2];
        if (std::min({A, B, C}) < 0 || std::max({A, B, C}) >= Count)
        {
            continue;
        }
        // If the first section had 4 vertices, the base is now 5 and the triangle 0, 1, 2 is
        // written with 5, 6 and 7.
        const long long VA = VertexBase + A;
        const long long VB = VertexBase + B;
        const long long VC = VertexBase + C;
        AppendFormat(Obj, "f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\r\n", VA, VA, VA, VB, VB, VB, VC, VC, VC);
    }
    // Advances by the vertices written, whether or not any triangle used them.
    VertexBase += Count;
}
