/*
 * Turns mesh streams into GPU buffers and draws them whole, by index range or instanced. Upload
 * interleaves the streams into shared scratch memory, drops broken triangles, merges equal
 * vertices, builds the chunk boxes from the result and then fills the buffers. UploadInstances
 * adds a second stream to the same vertex array, so it has an effect only after an Upload has
 * created that array. The draw calls rely on the counts stored by the uploads, and Release returns
 * everything but the allocation counter to the empty state.
 */
#include "Engine/Render/GpuMesh.h"

#include "Engine/Core/Matrix.h"
#include "Engine/Render/GlHeaders.h"
#include "Engine/Render/Shaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int VertexFloats = 10;   // position 3, normal 3, colour 4
constexpr int InstanceFloats = 17; // matrix rows 16, custom data 1

// The staging of an upload, shared by every mesh: uploads run on the GL thread one at a time, and a mesh keeps
// nothing of its streams once its buffers hold them, so the scratch is as large as the largest upload, not the
// sum of all meshes.
struct FUploadScratch
{
    std::vector<float> Staging;
    std::vector<std::uint32_t> Indices;
    std::vector<float> Welded;
    std::vector<std::uint32_t> Table;
    std::vector<std::uint32_t> Remap;
};

FUploadScratch& GetUploadScratch()
{
    static FUploadScratch Scratch;
    return Scratch;
}

// Merges the equal vertices of Scratch.Staging that Scratch.Indices uses and renumbers the indices to match.
void WeldVertices(FUploadScratch& Scratch)
{
    // Vertices are the same when all their floats have the same bits, so the shaded result of a merged vertex is
    // exactly that of each copy; merging lets the vertex stage shade a vertex shared by neighbouring triangles
    // once. Vertices no triangle uses are dropped on the way.
    const std::size_t SourceCount = Scratch.Staging.size() / VertexFloats;
    // At least twice as many slots as source vertices, so the table is never more than half full
    // and a probe is sure to reach an empty slot. The count stays a power of two so that masking
    // with Slots - 1 works as a modulo: 10 vertices need 20 slots and get 32.
    std::size_t Slots = 16;
    while (Slots < SourceCount * 2)
    {
        Slots *= 2;
    }
    Scratch.Table.assign(Slots, 0);       // welded index + 1, 0 for an empty slot
    Scratch.Remap.assign(SourceCount, 0); // welded index + 1 of each source vertex, 0 until it is met
    Scratch.Welded.clear();
    const auto Hash = [](const float* Vertex)
    {
        std::uint64_t Value = 1469598103934665603ull;
        for (int Index = 0; Index < VertexFloats; ++Index)
        {
            std::uint32_t Bits = 0;
            // Hashes the bits, not the value, to agree with the memcmp below: 0.0 and -0.0 compare
            // equal as floats but stay separate vertices here.
            std::memcpy(&Bits, &Vertex[Index], sizeof(Bits));
            Value = (Value ^ Bits) * 1099511628211ull;
        }
        // The slot is taken from the low bits alone, so higher bits are folded down into them.
        return Value ^ (Value >> 29);
    };
    // Renumbers in place, keeping the order of the triangles. With indices 0 1 2 2 1 3, where
    // vertex 3 is a copy of vertex 0, vertices 0, 1 and 2 are appended as met; vertex 3 then finds
    // the entry of vertex 0, and the result is 0 1 2 2 1 0.
    for (std::uint32_t& Index : Scratch.Indices)
    {
        // A reference into Remap, so the assignment below also records the answer, and later uses
        // of the same source vertex skip the hashing.
        std::uint32_t& Welded = Scratch.Remap[Index];
        if (Welded == 0)
        {
            const float* Vertex = &Scratch.Staging[static_cast<std::size_t>(Index) * VertexFloats];
            std::size_t Slot = Hash(Vertex) & (Slots - 1);
            // Linear probing: a slot held by a different vertex moves the search to the next one,
            // wrapping at the end of the table. The loop stops at an equal vertex or at an empty
            // slot.
            while (Scratch.Table[Slot] != 0 &&
                   std::memcmp(&Scratch.Welded[static_cast<std::size_t>(Scratch.Table[Slot] - 1) * VertexFloats],
                               Vertex, VertexFloats * sizeof(float)) != 0)
            {
                Slot = (Slot + 1) & (Slots - 1);
            }
            if (Scratch.Table[Slot] == 0)
            {
                Scratch.Welded.insert(Scratch.Welded.end(), Vertex, Vertex + VertexFloats);
                // The size after the insert is the new vertex's index plus one, which keeps 0 free
                // to mean an empty slot.
                Scratch.Table[Slot] = static_cast<std::uint32_t>(Scratch.Welded.size() / VertexFloats);
            }
            Welded = Scratch.Table[Slot];
        }
        Index = Welded - 1;
    }
    // The caller goes on reading Staging, which now holds the merged vertices. Swapping also keeps
    // the memory of both vectors for the next upload.
    Scratch.Staging.swap(Scratch.Welded);
}
} // namespace

FGpuMesh::~FGpuMesh()
{
    Release();
}

void FGpuMesh::Upload(std::span<const FVector> Positions, std::span<const FVector> Normals,
                      std::span<const FLinearColor> Colors, std::span<const std::int32_t> Indices)
{
    const auto Count = static_cast<std::int32_t>(Positions.size());
    FUploadScratch& Scratch = GetUploadScratch();
    std::vector<float>& Staging = Scratch.Staging;
    std::vector<std::uint32_t>& IndexStaging = Scratch.Indices;
    Staging.resize(Positions.size() * VertexFloats);
    for (std::size_t Index = 0; Index < Positions.size(); ++Index)
    {
        float* Vertex = &Staging[Index * VertexFloats];
        const FVector& P = Positions[Index];
        // The fallback is chosen per vertex, so a stream shorter than Positions is filled up with
        // the default and is not read past its end.
        const FVector N = Index < Normals.size() ? Normals[Index] : FVector::UpVector;
        const FLinearColor C = Index < Colors.size() ? Colors[Index] : FLinearColor::White;
        Vertex[0] = static_cast<float>(P.X);
        Vertex[1] = static_cast<float>(P.Y);
        Vertex[2] = static_cast<float>(P.Z);
        Vertex[3] = static_cast<float>(N.X);
        Vertex[4] = static_cast<float>(N.Y);
        Vertex[5] = static_cast<float>(N.Z);
        Vertex[6] = C.R;
        Vertex[7] = C.G;
        Vertex[8] = C.B;
        Vertex[9] = C.A;
    }
    IndexStaging.clear();
    IndexStaging.reserve(Indices.size());
    // Adding 2 on the left avoids the unsigned wrap that Indices.size() - 2 would give for short
    // lists. One or two leftover indices are ignored: 7 indices give two triangles.
    for (std::size_t Triangle = 0; Triangle + 2 < Indices.size(); Triangle += 3)
    {
        const std::int32_t A = Indices[Triangle];
        const std::int32_t B = Indices[Triangle + 1];
        const std::int32_t C = Indices[Triangle + 2];
        // Checked while the indices are still signed and before welding, which uses them to
        // address Remap and Staging without any test of its own.
        if (A < 0 || B < 0 || C < 0 || A >= Count || B >= Count || C >= Count)
        {
            continue;
        }
        IndexStaging.insert(IndexStaging.end(), {static_cast<std::uint32_t>(A), static_cast<std::uint32_t>(B),
                                                 static_cast<std::uint32_t>(C)});
    }
    // From here on both scratch vectors hold the welded mesh. The chunks must be built after this
    // step, as they look up vertices through the renumbered indices.
    WeldVertices(Scratch);
    BuildChunks(Staging, IndexStaging);

    // The attribute layout is recorded in the vertex array once; later uploads change the contents
    // of the same buffer objects, so the layout stays valid.
    if (VertexArray == 0)
    {
        glGenVertexArrays(1, &VertexArray);
        glGenBuffers(1, &VertexBuffer);
        glGenBuffers(1, &IndexBuffer);
        glBindVertexArray(VertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer);
        const GLsizei Stride = VertexFloats * sizeof(float);
        glEnableVertexAttribArray(AttributePosition);
        glVertexAttribPointer(AttributePosition, 3, GL_FLOAT, GL_FALSE, Stride, nullptr);
        glEnableVertexAttribArray(AttributeNormal);
        glVertexAttribPointer(AttributeNormal, 3, GL_FLOAT, GL_FALSE, Stride,
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(AttributeColor);
        glVertexAttribPointer(AttributeColor, 4, GL_FLOAT, GL_FALSE, Stride,
                              reinterpret_cast<const void*>(6 * sizeof(float)));
        // While the array of this attribute is disabled, a draw takes the context's current value.
        // Until UploadInstances enables it the custom float is therefore 1, the same default that
        // is used for missing entries there.
        glVertexAttrib1f(AttributeCustomData0, 1.0f);
    }
    glBindVertexArray(VertexArray);
    // The index buffer binding comes back with the vertex array, but the array buffer binding is
    // not part of it and has to be set again.
    glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
    const auto WeldedCount = static_cast<std::int32_t>(Staging.size() / VertexFloats);
    const auto VertexBytes = static_cast<GLsizeiptr>(Staging.size() * sizeof(float));
    const auto IndexBytes = static_cast<GLsizeiptr>(IndexStaging.size() * sizeof(std::uint32_t));
    // Compares with the counts of the previous upload, which are updated only at the end. Both
    // must match for the old storage to fit exactly; an empty mesh takes the other branch.
    if (WeldedCount == VertexCount && static_cast<std::int32_t>(IndexStaging.size()) == IndexCount && WeldedCount > 0)
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, VertexBytes, Staging.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, IndexBytes, IndexStaging.data());
    }
    else
    {
        glBufferData(GL_ARRAY_BUFFER, VertexBytes, Staging.data(), GL_DYNAMIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, IndexBytes, IndexStaging.data(), GL_DYNAMIC_DRAW);
        ++AllocationCount;
    }
    // Unbound so that an index buffer bound later by other code does not end up in this vertex
    // array.
    glBindVertexArray(0);
    VertexCount = WeldedCount;
    IndexCount = static_cast<std::int32_t>(IndexStaging.size());
}

void FGpuMesh::BuildChunks(const std::vector<float>& Staging, const std::vector<std::uint32_t>& IndexStaging)
{
    Chunks.clear();
    Bounds = FBox();
    const auto Total = static_cast<std::int32_t>(IndexStaging.size());
    // Steps by 1536 indices, 512 whole triangles. A mesh of 600 triangles has 1800 indices and
    // gets two chunks: 1536 indices from 0, then 264 from 1536.
    for (std::int32_t First = 0; First < Total; First += ChunkTriangles * 3)
    {
        FChunk& Chunk = Chunks.emplace_back();
        Chunk.FirstIndex = First;
        Chunk.IndexCount = std::min(ChunkTriangles * 3, Total - First);
        // The box starts at the chunk's first vertex, which exists because First is below Total.
        // Starting from zero would stretch every box to the origin.
        const float* Vertex = &Staging[static_cast<std::size_t>(IndexStaging[First]) * VertexFloats];
        FVector Min(Vertex[0], Vertex[1], Vertex[2]);
        FVector Max = Min;
        for (std::int32_t Index = First; Index < First + Chunk.IndexCount; ++Index)
        {
            Vertex = &Staging[static_cast<std::size_t>(IndexStaging[Index]) * VertexFloats];
            Min = FVector(std::min<double>(Min.X, Vertex[0]), std::min<double>(Min.Y, Vertex[1]),
                          std::min<double>(Min.Z, Vertex[2]));
            Max = FVector(std::max<double>(Max.X, Vertex[0]), std::max<double>(Max.Y, Vertex[1]),
                          std::max<double>(Max.Z, Vertex[2]));
        }
        Chunk.Bounds = FBox(Min, Max);
        Bounds += Chunk.Bounds;
    }
}

void FGpuMesh::UploadInstances(std::span<const FTransform> Transforms, std::span<const float> CustomData0)
{
    if (VertexArray == 0)
    {
        return;
    }
    // Reuses the vertex scratch of Upload, whose contents are already in the GPU buffers by now.
    std::vector<float>& Staging = GetUploadScratch().Staging;
    Staging.resize(Transforms.size() * InstanceFloats);
    for (std::size_t Index = 0; Index < Transforms.size(); ++Index)
    {
        const FMatrix Matrix = Transforms[Index].ToMatrixWithScale();
        float* Instance = &Staging[Index * InstanceFloats];
        // Each matrix row fills one four-float attribute. An instance takes 68 bytes: the rows
        // start at 0, 16, 32 and 48 and the custom float at 64.
        for (int Row = 0; Row < 4; ++Row)
        {
            for (int Column = 0; Column < 4; ++Column)
            {
                Instance[Row * 4 + Column] = static_cast<float>(Matrix.M[Row][Column]);
            }
        }
        Instance[16] = Index < CustomData0.size() ? CustomData0[Index] : 1.0f;
    }
    glBindVertexArray(VertexArray);
    if (InstanceBuffer == 0)
    {
        glGenBuffers(1, &InstanceBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
        const GLsizei Stride = InstanceFloats * sizeof(float);
        for (unsigned Row = 0; Row < 4; ++Row)
        {
            glEnableVertexAttribArray(AttributeInstanceRow0 + Row);
            glVertexAttribPointer(AttributeInstanceRow0 + Row, 4, GL_FLOAT, GL_FALSE, Stride,
                                  reinterpret_cast<const void*>(Row * 4 * sizeof(float)));
            // A divisor of 1 advances the attribute once per instance instead of once per vertex.
            glVertexAttribDivisor(AttributeInstanceRow0 + Row, 1);
        }
        glEnableVertexAttribArray(AttributeCustomData0);
        glVertexAttribPointer(AttributeCustomData0, 1, GL_FLOAT, GL_FALSE, Stride,
                              reinterpret_cast<const void*>(16 * sizeof(float)));
        glVertexAttribDivisor(AttributeCustomData0, 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
    const auto Count = static_cast<std::int32_t>(Transforms.size());
    const auto Bytes = static_cast<GLsizeiptr>(Staging.size() * sizeof(float));
    // The storage only grows, until Release: uploads of 100, 40 and 80 instances allocate once and
    // then rewrite the front of the buffer. InstanceCount, not the capacity, limits what is drawn.
    if (Count > InstanceCapacity)
    {
        glBufferData(GL_ARRAY_BUFFER, Bytes, Staging.data(), GL_STREAM_DRAW);
        InstanceCapacity = Count;
    }
    else if (Count > 0)
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, Bytes, Staging.data());
    }
    glBindVertexArray(0);
    InstanceCount = Count;
}

void FGpuMesh::Draw() const
{
    if (IndexCount == 0)
    {
        return;
    }
    glBindVertexArray(VertexArray);
    glDrawElements(GL_TRIANGLES, IndexCount, GL_UNSIGNED_INT, nullptr);
}

// The range is not clipped against IndexCount, so callers must stay inside the index buffer, as
// the runs from GetChunks do.
void FGpuMesh::DrawRange(std::int32_t FirstIndex, std::int32_t Count) const
{
    if (Count <= 0)
    {
        return;
    }
    glBindVertexArray(VertexArray);
    // With an index buffer bound, GL reads the pointer argument as a byte offset: index 1536
    // becomes 6144.
    glDrawElements(GL_TRIANGLES, Count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(FirstIndex) * sizeof(std::uint32_t)));
}

void FGpuMesh::DrawInstanced() const
{
    if (IndexCount == 0 || InstanceCount == 0)
    {
        return;
    }
    glBindVertexArray(VertexArray);
    glDrawElementsInstanced(GL_TRIANGLES, IndexCount, GL_UNSIGNED_INT, nullptr, InstanceCount);
}

void FGpuMesh::Release()
{
    if (VertexArray != 0)
    {
        glDeleteVertexArrays(1, &VertexArray);
        glDeleteBuffers(1, &VertexBuffer);
        glDeleteBuffers(1, &IndexBuffer);
    }
    if (InstanceBuffer != 0)
    {
        glDeleteBuffers(1, &InstanceBuffer);
    }
    // Zeroed names make a second Release harmless and let the next Upload create the objects anew.
    // The zero capacity forces the next instance upload to allocate.
    VertexArray = VertexBuffer = IndexBuffer = InstanceBuffer = 0;
    VertexCount = IndexCount = InstanceCount = InstanceCapacity = 0;
    Chunks.clear();
    Bounds = FBox();
}
