// The table itself (BodyMeshTable, BodyMeshTableSha256) is generated at build time by Tools/BodyTableGenerator;
// its digest covers, per entry in order: the name and the role (each an int32 byte count and the bytes), the vertex
// count (int32), the eight floats of every vertex, the index count (int32) and the indices, all little-endian.
#include "Drovane/Visual/KorvathBodyMeshTable.h"

#include "Drovane/Visual/KorvathBodyDesignPoint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    if (Text.size() < Prefix.size())
    {
        return false;
    }
    for (std::size_t Index = 0; Index < Prefix.size(); ++Index)
    {
        if (std::tolower(static_cast<unsigned char>(Text[Index])) !=
            std::tolower(static_cast<unsigned char>(Prefix[Index])))
        {
            return false;
        }
    }
    return true;
}

bool EqualsNoCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && StartsWithNoCase(A, B);
}

bool IsValidIndex(std::int32_t Index, std::int32_t VertexCount)
{
    return Index >= 0 && Index < VertexCount;
}

FKorvathBodyPoint GetDesignPoint(const FKorvathBodyVertex& Vertex)
{
    return {static_cast<double>(Vertex.Position[0]), static_cast<double>(Vertex.Position[1]),
            static_cast<double>(Vertex.Position[2])};
}

// The arch weights of an entry of the built-in table (null for any other entry), worked out once for the whole
// table: their powers cost more than the rest of a refit, and each wheel slider step refits the welded surfaces.
const std::vector<double>* FindTableArchWeights(const FKorvathBodyMeshEntry& Entry)
{
    static const std::vector<std::vector<double>> Weights = []
    {
        std::vector<std::vector<double>> PerEntry;
        for (const FKorvathBodyMeshEntry& TableEntry : BodyMeshTable())
        {
            std::vector<double>& EntryWeights = PerEntry.emplace_back();
            EntryWeights.reserve(static_cast<std::size_t>(std::max(TableEntry.VertexCount, 0)));
            for (std::int32_t Index = 0; TableEntry.Vertices != nullptr && Index < TableEntry.VertexCount; ++Index)
            {
                EntryWeights.push_back(GetArchGrowthWeight(GetDesignPoint(TableEntry.Vertices[Index])));
            }
        }
        return PerEntry;
    }();
    const std::span<const FKorvathBodyMeshEntry> Table = BodyMeshTable();
    const std::less<const FKorvathBodyMeshEntry*> Before;
    if (Before(&Entry, Table.data()) || !Before(&Entry, Table.data() + Table.size()))
    {
        return nullptr;
    }
    return &Weights[static_cast<std::size_t>(&Entry - Table.data())];
}
} // namespace

void BuildRefittedPartMesh(const FKorvathBodyMeshEntry& Entry, const FKorvathVehicleConfiguration& Configuration,
                           FKorvathMeshBuffers& Mesh)
{
    const std::int32_t VertexCount = Entry.Vertices != nullptr ? std::max(Entry.VertexCount, 0) : 0;
    const std::int32_t IndexCount = Entry.Indices != nullptr ? std::max(Entry.IndexCount, 0) / 3 * 3 : 0;
    Mesh.Vertices.clear();
    Mesh.UV0.clear();
    Mesh.Triangles.clear();
    Mesh.Vertices.reserve(VertexCount);
    Mesh.UV0.reserve(VertexCount);
    const std::vector<double>* Weights = FindTableArchWeights(Entry);
    for (std::int32_t Index = 0; Index < VertexCount; ++Index)
    {
        const FKorvathBodyVertex& Vertex = Entry.Vertices[Index];
        const FKorvathBodyPoint Design = GetDesignPoint(Vertex);
        const FKorvathBodyPoint Fitted =
            Weights != nullptr ? MapBodyDesignPoint(Design, (*Weights)[static_cast<std::size_t>(Index)], Configuration)
                               : MapBodyDesignPoint(Design, Configuration);
        Mesh.Vertices.push_back({Fitted.X, Fitted.Y, Fitted.Z});
        Mesh.UV0.push_back({static_cast<double>(Vertex.UV0[0]), static_cast<double>(Vertex.UV0[1])});
    }

    // Area-weighted smooth normals; a triangle naming a vertex that does not exist is left out of the mesh, since
    // it could not be drawn anyway.
    Mesh.Normals.assign(VertexCount, FKorvathMeshVector{});
    Mesh.Triangles.reserve(IndexCount);
    for (std::int32_t Index = 0; Index < IndexCount; Index += 3)
    {
        const std::int32_t I0 = Entry.Indices[Index];
        const std::int32_t I1 = Entry.Indices[Index + 1];
        const std::int32_t I2 = Entry.Indices[Index + 2];
        if (!IsValidIndex(I0, VertexCount) || !IsValidIndex(I1, VertexCount) || !IsValidIndex(I2, VertexCount))
        {
            continue;
        }
        const FKorvathMeshVector& P0 = Mesh.Vertices[I0];
        const FKorvathMeshVector Normal = Cross(Mesh.Vertices[I2] - P0, Mesh.Vertices[I1] - P0);
        for (const std::int32_t Corner : {I0, I1, I2})
        {
            Mesh.Normals[Corner] = Mesh.Normals[Corner] + Normal;
        }
        Mesh.Triangles.insert(Mesh.Triangles.end(), {I0, I1, I2});
    }
    for (FKorvathMeshVector& Normal : Mesh.Normals)
    {
        const double SquaredLength = Dot(Normal, Normal);
        if (SquaredLength > 1e-8)
        {
            Normal = Normal * (1.0 / std::sqrt(SquaredLength));
        }
    }
}

FKorvathMeshBuffers BuildRefittedPartMesh(const FKorvathBodyMeshEntry& Entry,
                                          const FKorvathVehicleConfiguration& Configuration, bool bHalo)
{
    FKorvathMeshBuffers Mesh;
    BuildRefittedPartMesh(Entry, Configuration, Mesh);
    if (!bHalo)
    {
        return Mesh;
    }
    const std::int32_t VertexCount = Mesh.GetVertexCount();
    const std::vector<std::int32_t>& Triangles = Mesh.Triangles;

    // The halo: the lamp's faces toward its end of the vehicle, lifted 0.04 cm along their smoothed normals.
    const double Facing = StartsWithNoCase(Entry.Name, "Tail") ? -1.0 : 1.0;
    auto Faces = [&](std::int32_t Index)
    { return Facing * static_cast<double>(Entry.Vertices[Index].Normal[0]) > 0.5; };
    FKorvathMeshBuffers Halo;
    std::vector<std::int32_t> NewIndex(VertexCount, -1);
    for (std::size_t Index = 0; Index < Triangles.size(); Index += 3)
    {
        if (!Faces(Triangles[Index]) || !Faces(Triangles[Index + 1]) || !Faces(Triangles[Index + 2]))
        {
            continue;
        }
        for (std::size_t Corner = 0; Corner < 3; ++Corner)
        {
            const std::int32_t Source = Triangles[Index + Corner];
            if (NewIndex[Source] < 0)
            {
                NewIndex[Source] = Halo.GetVertexCount();
                Halo.Vertices.push_back(Mesh.Vertices[Source] + Mesh.Normals[Source] * 0.04);
                Halo.Normals.push_back(Mesh.Normals[Source]);
                Halo.UV0.push_back(Mesh.UV0[Source]);
            }
            Halo.Triangles.push_back(NewIndex[Source]);
        }
    }
    return Halo;
}

const FKorvathBodyMeshEntry* FindBodyLampEntry(bool bRear, int Side)
{
    const std::string Name = std::string(bRear ? "TailLight" : "ThinHeadlamp") + (Side < 0 ? "L" : "R");
    for (const FKorvathBodyMeshEntry& Entry : BodyMeshTable())
    {
        if (EqualsNoCase(Entry.Name, Name))
        {
            return &Entry;
        }
    }
    return nullptr;
}
