// The two unit meshes and the materials the dressing pieces are made of.
#pragma once

// Object paths name the package and then the object inside it, so a renamed asset changes both
// halves. KorvathEnvironment.cpp spells this cube path again for its floor.
inline constexpr const char* KorvathCubeMeshPath = "/Game/Environment/Meshes/SM_CourseCube.SM_CourseCube";
inline constexpr const char* KorvathCylinderMeshPath = "/Game/Environment/Meshes/SM_CourseCylinder.SM_CourseCylinder";

inline constexpr const char* KorvathSteelMaterial = "/Game/Materials/M_XSteel.M_XSteel";
inline constexpr const char* KorvathMarkMaterial = "/Game/Materials/M_XMark.M_XMark";
inline constexpr const char* KorvathSafetyMaterial = "/Game/Materials/M_XSafety.M_XSafety";
inline constexpr const char* KorvathCharcoalMaterial = "/Game/Materials/M_XCharcoal.M_XCharcoal";
inline constexpr const char* KorvathOrangeMaterial = "/Game/Materials/M_XOrange.M_XOrange";
inline constexpr const char* KorvathGridMaterial = "/Game/Materials/M_XGrid.M_XGrid";
inline constexpr const char* KorvathRouteLampMaterial = "/Game/Materials/M_RouteLamp.M_RouteLamp";
inline constexpr const char* KorvathFloorMaterial = "/Game/Materials/M_XFloor.M_XFloor";
// The stale road check in KorvathEnvironment.cpp compares against its own copy of this path, so
// the two have to change together.
inline constexpr const char* KorvathTrackSideMaterial = "/Game/Materials/M_XTrackSideBlack.M_XTrackSideBlack";
