// The GLSL 3.30 sources of the volume pass: the box of a volume material's mesh is drawn, and each fragment of the
// face where the view ray leaves the box marches the view ray through the box up to the opaque scene, summing the light
// its medium scatters toward the eye (single scattering from the material's light slots, with their shadows and cones,
// and the ambient). The medium has no light of its own, so an unlit or empty volume adds nothing. The box's vertices
// are placed by the fog volumes' vertex shader, which hands on the same relative-world position.
#pragma once

#include "Engine/Render/Shaders.h"

#include <string_view>

// Intersects the view ray with the box in component space, where the untransformed parameter t
// still counts centimetres from the camera because Direction is deliberately not renormalised. It
// drops fragments nearer the entry face, clips the span to the scene depth, then samples each step
// at its midpoint. ShapeDensity gives the local density, InScattered the light there, and
// Transmittance dims what deeper steps add. With shape and Density both 1, a 10 cm step has
// optical depth 0.02 * 10 = 0.2 and absorbs 1 - exp(-0.2), about 0.18. The sum is compressed below
// 1, gamma-encoded and written with alpha 0.
inline constexpr std::string_view VolumeFragmentShader = R"(#version 330 core
in vec3 RelativeWorldPosition;
uniform mat4 RelativeWorldToComponent;
uniform mat4 ClipToRelativeWorld;
uniform vec3 BoxMin;             // component space, cm
uniform vec3 BoxMax;
uniform sampler2D SceneDepth;    // the opaque scene's depth, window coordinates
uniform vec2 ViewportSize;       // pixels
uniform vec3 Albedo;
uniform int bCloudShape;
uniform float Density;
uniform float VaporSeconds;
uniform float Turbulence;
uniform int RaySamples;
uniform float Seed;
uniform int bClipEnabled;
uniform vec4 ClipPlane;          // relative world: unit normal toward the gas, w = -(normal . point)
uniform int bImpactEnd;
uniform int NumDirLights;        // the slots below that carry light, packed first
uniform vec4 DirDirection[2];    // toward the light
uniform vec3 DirColor[2];        // incident colour, exposed
uniform vec4 DirShadow[2];       // visibility at 0.15, 0.5 and 0.85 of the box's height
uniform int NumLocalLights;
uniform vec4 LocalPosition[8];   // relative world, w = attenuation radius
uniform vec4 LocalDirection[8];  // forward, w = cosine of the outer cone (-1 for a point light)
uniform vec3 LocalColor[8];      // incident colour, exposed
uniform vec4 LocalShadow[8];     // visibility near, middle, far; w = cosine of the inner cone
uniform vec3 Ambient;            // exposed
out vec4 OutColor;

// Extinction per centimetre of the medium at density 1.
const float ExtinctionPerCm = 0.02;
// Forward lean of the droplets' phase function.
const float PhaseAsymmetry = 0.35;

float Hash(vec3 Point)
{
    Point = fract(Point * 0.3183099 + vec3(0.71, 0.113, 0.419));
    Point *= 17.0;
    return fract(Point.x * Point.y * Point.z * (Point.x + Point.y + Point.z));
}

float ValueNoise(vec3 Point)
{
    vec3 Cell = floor(Point);
    vec3 F = fract(Point);
    F = F * F * (3.0 - 2.0 * F);
    float A = mix(Hash(Cell), Hash(Cell + vec3(1, 0, 0)), F.x);
    float B = mix(Hash(Cell + vec3(0, 1, 0)), Hash(Cell + vec3(1, 1, 0)), F.x);
    float C = mix(Hash(Cell + vec3(0, 0, 1)), Hash(Cell + vec3(1, 0, 1)), F.x);
    float D = mix(Hash(Cell + vec3(0, 1, 1)), Hash(Cell + vec3(1, 1, 1)), F.x);
    return mix(mix(A, B, F.y), mix(C, D, F.y), F.z);
}

// Shape of the medium at Unit: the box mapped to x, y in [-1, 1] and z in [0, 1] (0 at the bottom face).
float ShapeDensity(vec3 Unit)
{
    float Noise = 0.5;
    if (Turbulence > 0.0)
    {
        vec3 Drift = vec3(Seed * 1.37, Seed * 0.71, -VaporSeconds * 1.5);
        Noise = ValueNoise(Unit * 3.0 + Drift) * 0.65 + ValueNoise(Unit * 7.0 + Drift * 2.0) * 0.35;
    }
    float Breakup = mix(1.0, 2.0 * Noise, Turbulence);
    if (bCloudShape != 0)
    {
        float Radius = length(vec3(Unit.xy, Unit.z * 2.0 - 1.0)) + (Noise - 0.5) * 0.3 * Turbulence;
        return (1.0 - smoothstep(0.35, 1.0, Radius)) * Breakup;
    }
    // A jet widens as it leaves the nozzle and thins toward its end, unless a surface stops it there.
    float Width = 0.3 + 0.7 * Unit.z;
    float Radial = length(Unit.xy) / Width;
    float Core = exp(-3.0 * Radial * Radial) * (1.0 - smoothstep(0.8, 1.0, Radial));
    float Start = smoothstep(0.0, 0.04, Unit.z);
    float End = bImpactEnd != 0 ? 1.0 : 1.0 - smoothstep(0.55, 1.0, Unit.z);
    return Core * Start * End * (1.0 - 0.4 * Unit.z) * Breakup;
}

// Henyey-Greenstein, scaled so that its mean over the sphere is 1 (a matte surface's convention).
float Phase(float CosAngle)
{
    float G2 = PhaseAsymmetry * PhaseAsymmetry;
    return (1.0 - G2) / pow(1.0 + G2 - 2.0 * PhaseAsymmetry * CosAngle, 1.5);
}

// The three visibility samples along the box's height, linear between them and held beyond.
float Visibility(vec4 Samples, float Height)
{
    if (Height <= 0.5)
    {
        return mix(Samples.x, Samples.y, clamp((Height - 0.15) / 0.35, 0.0, 1.0));
    }
    return mix(Samples.y, Samples.z, clamp((Height - 0.5) / 0.35, 0.0, 1.0));
}

vec3 InScattered(vec3 Position, vec3 RayDirection, float Height)
{
    vec3 Light = Ambient;
    for (int Slot = 0; Slot < NumDirLights; ++Slot)
    {
        float CosAngle = dot(DirDirection[Slot].xyz, RayDirection);
        Light += DirColor[Slot] * Visibility(DirShadow[Slot], Height) * Phase(CosAngle);
    }
    for (int Slot = 0; Slot < NumLocalLights; ++Slot)
    {
        float Radius = LocalPosition[Slot].w;
        vec3 ToLight = LocalPosition[Slot].xyz - Position;
        float Distance = length(ToLight);
        if (Distance >= Radius)
        {
            continue;
        }
        vec3 L = ToLight / max(Distance, 1e-3);
        float Window = clamp(1.0 - pow(Distance / Radius, 4.0), 0.0, 1.0);
        float Meters = max(Distance * 0.01, 0.01);
        float Attenuation = Window * Window / (Meters * Meters);
        float CosOuter = LocalDirection[Slot].w;
        if (CosOuter > -0.9999)
        {
            float CosInner = max(LocalShadow[Slot].w, CosOuter + 1e-4);
            Attenuation *= smoothstep(CosOuter, CosInner, dot(-L, LocalDirection[Slot].xyz));
        }
        Light += LocalColor[Slot] * Attenuation * Visibility(LocalShadow[Slot], Height) * Phase(dot(L, RayDirection));
    }
    return Albedo * Light;
}

void main()
{
    vec3 RayDirection = normalize(RelativeWorldPosition);
    // The ray in the box's space keeps the parameter t of the relative world (cm from the camera).
    vec3 Origin = (RelativeWorldToComponent * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    vec3 Direction = mat3(RelativeWorldToComponent) * RayDirection;
    // A ray parallel to a face pair keeps a tiny slope there, so the slab test never divides zero by zero.
    vec3 Sloped = mix(vec3(1e-8), Direction, greaterThan(abs(Direction), vec3(1e-8)));
    vec3 Inverse = 1.0 / Sloped;
    vec3 T0 = (BoxMin - Origin) * Inverse;
    vec3 T1 = (BoxMax - Origin) * Inverse;
    vec3 Near = min(T0, T1);
    vec3 Far = max(T0, T1);
    float BoxEnter = max(max(Near.x, Near.y), Near.z);
    float Leave = min(min(Far.x, Far.y), Far.z);
    // Both sides of the box are rasterised whatever the mesh's winding; only the face the ray leaves by marches.
    float FaceDistance = length(RelativeWorldPosition);
    if (abs(FaceDistance - Leave) > abs(FaceDistance - BoxEnter))
    {
        discard;
    }
    float Enter = max(BoxEnter, 0.0);
    // Walls cut the volume: the march ends at the opaque scene.
    float Depth = texture(SceneDepth, gl_FragCoord.xy / ViewportSize).r;
    if (Depth < 1.0)
    {
        vec4 Scene = ClipToRelativeWorld * vec4(gl_FragCoord.xy / ViewportSize * 2.0 - 1.0, Depth * 2.0 - 1.0, 1.0);
        Leave = min(Leave, dot(Scene.xyz / Scene.w, RayDirection));
    }
    if (Leave <= Enter || Density <= 0.0)
    {
        discard;
    }
    int Samples = clamp(RaySamples, 1, 64);
    float Step = (Leave - Enter) / float(Samples);
    vec3 Extent = max(BoxMax - BoxMin, vec3(1e-3));
    vec3 Scattered = vec3(0.0);
    float Transmittance = 1.0;
    for (int Index = 0; Index < Samples; ++Index)
    {
        float T = Enter + (float(Index) + 0.5) * Step;
        vec3 Position = RayDirection * T;
        if (bClipEnabled != 0 && dot(ClipPlane.xyz, Position) + ClipPlane.w < 0.0)
        {
            continue;
        }
        vec3 Unit = (Origin + Direction * T - BoxMin) / Extent;
        Unit.xy = Unit.xy * 2.0 - 1.0;
        float Extinction = max(ShapeDensity(Unit), 0.0) * Density * ExtinctionPerCm;
        if (Extinction <= 0.0)
        {
            continue;
        }
        float Absorbed = 1.0 - exp(-Extinction * Step);
        Scattered += Transmittance * Absorbed * InScattered(Position, RayDirection, Unit.z);
        Transmittance *= 1.0 - Absorbed;
        // What lies deeper can no longer be seen.
        if (Transmittance < 0.004)
        {
            break;
        }
    }
    vec3 Mapped = vec3(1.0) - exp(-Scattered);
    OutColor = vec4(pow(Mapped, vec3(1.0 / 2.2)), 0.0);
}
)";
