// The visible body of the vehicle as authored once in its design space (the body built for the default wheelbase,
// track, wheel radius and tyre width): a built-in table of named mesh parts, and the fit of one part to a
// configuration.
#pragma once

#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"
#include "Drovane/Visual/KorvathMeshBuffers.h"

#include <cstdint>
#include <span>
#include <string_view>

// One stored vertex, design space.
struct FKorvathBodyVertex
{
    float Position[3]; // cm, x forward, y right, z up
    float Normal[3];   // outward unit normal
    float UV0[2];
};

// One part of the body; the table is read-only, built into the program.
struct FKorvathBodyMeshEntry
{
    std::string_view Name; // component name, unique in the table
    std::string_view Role; // material role: "Paint", "Trim", "Black", ..., "TailR"
    const FKorvathBodyVertex* Vertices = nullptr;
    std::int32_t VertexCount = 0;
    const std::int32_t* Indices = nullptr; // three per triangle; outward normal of (A, B, C) is (C - A) x (B - A)
    std::int32_t IndexCount = 0;
};

// Every body part, in the order parts are created, refitted and audited.
std::span<const FKorvathBodyMeshEntry> BodyMeshTable();

// SHA-256 of the table's bytes (names, roles, vertices, indices), 64 lower-case hex digits.
std::string_view BodyMeshTableSha256();

// The entry fitted to Configuration with recomputed area-weighted normals; with bHalo (a lamp) the thin glow shell
// over the lamp's outward faces instead.
FKorvathMeshBuffers BuildRefittedPartMesh(const FKorvathBodyMeshEntry& Entry,
                                          const FKorvathVehicleConfiguration& Configuration, bool bHalo);
// The entry fitted as without bHalo, into Mesh, whose earlier contents go and whose storage is reused.
void BuildRefittedPartMesh(const FKorvathBodyMeshEntry& Entry, const FKorvathVehicleConfiguration& Configuration,
                           FKorvathMeshBuffers& Mesh);

// "TailLight" (bRear) or "ThinHeadlamp" followed by "L" when Side < 0, else "R", ignoring case; null when missing.
const FKorvathBodyMeshEntry* FindBodyLampEntry(bool bRear, int Side);
