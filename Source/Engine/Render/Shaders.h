// The GLSL 3.30 sources of the renderer's passes: lit surfaces (plain and instanced), the shadow depth pass and
// the sky. Lighting is in linear light scaled by the frame's exposure, tone-mapped and sRGB-encoded on output.
#pragma once

#include <string_view>

// Vertex attribute slots shared by every mesh buffer.
enum EVertexAttribute : unsigned
{
    // These values must equal the layout(location = N) numbers written as literals in the vertex
    // shaders below. Nothing ties the two together at compile time, so a change here has to be
    // repeated in each shader that reads the attribute.
    AttributePosition = 0,
    AttributeNormal = 1,
    AttributeColor = 2,
    // A row takes one slot, so the matrix fills 3 to 6 and the next free slot is 7.
    AttributeInstanceRow0 = 3, // four rows of the instance's component-space matrix (row-vector form)
    AttributeCustomData0 = 7,  // the instance's first custom data float
};

// The surface fragment shader declares its light arrays with a literal 8 and loops up to
// NumLocalLights without a clamp. Raise both sizes together, and keep the uploaded count within
// them.
inline constexpr int MaxLocalLights = 8;

// The instance rows are passed to mat4 as columns, which transposes the row-vector matrix into the
// column-vector form used here; products therefore read right to left, instance first, then
// component. Normals go through the inverse transpose so that they stay perpendicular to the
// surface under uneven scale, which also means a scale of zero on an axis has no valid normal. A
// draw without instancing uses the identity matrix and a CustomData0 of 1, so glow taken from
// custom data stays at full strength.
inline constexpr std::string_view SurfaceVertexShader = R"(#version 330 core
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec4 InColor;
layout(location = 3) in vec4 InInstanceRow0;
layout(location = 4) in vec4 InInstanceRow1;
layout(location = 5) in vec4 InInstanceRow2;
layout(location = 6) in vec4 InInstanceRow3;
layout(location = 7) in float InCustomData0;
uniform mat4 ComponentToRelativeWorld;
uniform mat4 RelativeWorldToClip;
uniform int bInstanced;
out vec3 RelativeWorldPosition;
out vec3 WorldNormal;
out vec4 VertexColor;
out float CustomData0;
void main()
{
    mat4 LocalToComponent = bInstanced != 0 ? mat4(InInstanceRow0, InInstanceRow1, InInstanceRow2, InInstanceRow3)
                                            : mat4(1.0);
    mat4 LocalToWorld = ComponentToRelativeWorld * LocalToComponent;
    vec4 World = LocalToWorld * vec4(InPosition, 1.0);
    RelativeWorldPosition = World.xyz;
    WorldNormal = transpose(inverse(mat3(LocalToWorld))) * InNormal;
    VertexColor = InColor;
    CustomData0 = bInstanced != 0 ? InCustomData0 : 1.0;
    gl_Position = RelativeWorldToClip * World;
}
)";

inline constexpr std::string_view SurfaceFragmentShader = R"(#version 330 core
in vec3 RelativeWorldPosition;
in vec3 WorldNormal;
in vec4 VertexColor;
in float CustomData0;
uniform vec4 BaseColor;
uniform vec3 EmissiveColor;
uniform float EmissiveScale;
uniform int bGlowFromCustomData;
uniform int bUseVertexColor;
uniform int bTwoSided;
uniform float Roughness;
uniform vec3 SunDirection;
uniform vec3 SunRadiance;
uniform int bSunShadow;
uniform sampler2DShadow ShadowMap;
uniform mat4 RelativeWorldToShadow;
uniform float ShadowBias;
uniform vec3 Ambient;
uniform int NumLocalLights;
uniform vec4 LightPositionRadius[8];
uniform vec4 LightDirectionCosOuter[8];
uniform vec4 LightColorCosInner[8];
uniform int bFog;
uniform vec4 FogParameters;
uniform vec3 FogColor;
uniform float FogStartDistance;
uniform float CameraZ;
out vec4 OutColor;

vec3 ApplyFog(vec3 Color, vec3 RelativePosition)
{
    if (bFog == 0)
    {
        return Color;
    }
    float Distance = length(RelativePosition);
    float Length = max(Distance - FogStartDistance, 0.0);
    float Falloff = FogParameters.y;
    float DensityAtCamera = FogParameters.x * exp(-Falloff * (CameraZ - FogParameters.z));
    float K = Falloff * RelativePosition.z * (Length / max(Distance, 1e-3));
    float Factor = abs(K) > 1e-4 ? (1.0 - exp(-K)) / K : 1.0;
    float Amount = min(1.0 - exp(-DensityAtCamera * Length * Factor), FogParameters.w);
    return mix(Color, FogColor, Amount);
}

float SunShadow(vec3 RelativePosition, vec3 Normal)
{
    if (bSunShadow == 0)
    {
        return 1.0;
    }
    vec4 Shadow = RelativeWorldToShadow * vec4(RelativePosition + Normal * 2.0, 1.0);
    vec3 Coordinates = Shadow.xyz / Shadow.w * 0.5 + 0.5;
    if (any(lessThan(Coordinates, vec3(0.0))) || any(greaterThan(Coordinates, vec3(1.0))))
    {
        return 1.0;
    }
    return texture(ShadowMap, vec3(Coordinates.xy, Coordinates.z - ShadowBias));
}

void main()
{
    vec4 Albedo = BaseColor;
    if (bUseVertexColor != 0)
    {
        Albedo *= VertexColor;
    }
    vec3 Normal = normalize(WorldNormal);
    vec3 ToCamera = normalize(-RelativeWorldPosition);
    if (bTwoSided != 0 && dot(Normal, ToCamera) < 0.0)
    {
        Normal = -Normal;
    }
    vec3 ToSun = -SunDirection;
    float SunTerm = max(dot(Normal, ToSun), 0.0) * SunShadow(RelativeWorldPosition, Normal);
    vec3 Halfway = normalize(ToSun + ToCamera);
    float Shininess = mix(256.0, 4.0, clamp(Roughness, 0.0, 1.0));
    float Specular = pow(max(dot(Normal, Halfway), 0.0), Shininess) * (1.0 - Roughness) * 0.25;
    vec3 Light = SunRadiance * (SunTerm + Specular * SunTerm) + Ambient;
    for (int Index = 0; Index < NumLocalLights; ++Index)
    {
        vec3 ToLight = LightPositionRadius[Index].xyz - RelativeWorldPosition;
        float Distance = length(ToLight);
        float Radius = LightPositionRadius[Index].w;
        if (Distance >= Radius)
        {
            continue;
        }
        vec3 L = ToLight / max(Distance, 1e-3);
        float Window = clamp(1.0 - pow(Distance / Radius, 4.0), 0.0, 1.0);
        float Meters = max(Distance * 0.01, 0.01);
        float Attenuation = Window * Window / (Meters * Meters);
        float CosOuter = LightDirectionCosOuter[Index].w;
        if (CosOuter > -1.5)
        {
            float CosAngle = dot(-L, LightDirectionCosOuter[Index].xyz);
            Attenuation *= smoothstep(CosOuter, max(LightColorCosInner[Index].w, CosOuter + 1e-4), CosAngle);
        }
        Light += LightColorCosInner[Index].rgb * Attenuation * max(dot(Normal, L), 0.0);
    }
    float Glow = EmissiveScale * (bGlowFromCustomData != 0 ? CustomData0 : 1.0);
    vec3 Color = Albedo.rgb * Light + EmissiveColor * Glow;
    Color = ApplyFog(Color, RelativeWorldPosition);
    vec3 Mapped = vec3(1.0) - exp(-Color);
    OutColor = vec4(pow(Mapped, vec3(1.0 / 2.2)), Albedo.a);
}
)";

// Applies the same instance and component transforms as the surface vertex shader, so casters land
// where the lit surfaces are. A change to how vertices are placed there must be repeated here, or
// shadows will separate from their objects. Normals and colours are not read, as only depth
// matters.
inline constexpr std::string_view ShadowVertexShader = R"(#version 330 core
layout(location = 0) in vec3 InPosition;
layout(location = 3) in vec4 InInstanceRow0;
layout(location = 4) in vec4 InInstanceRow1;
layout(location = 5) in vec4 InInstanceRow2;
layout(location = 6) in vec4 InInstanceRow3;
uniform mat4 ComponentToRelativeWorld;
uniform mat4 RelativeWorldToClip;
uniform int bInstanced;
void main()
{
    mat4 LocalToComponent = bInstanced != 0 ? mat4(InInstanceRow0, InInstanceRow1, InInstanceRow2, InInstanceRow3)
                                            : mat4(1.0);
    gl_Position = RelativeWorldToClip * (ComponentToRelativeWorld * (LocalToComponent * vec4(InPosition, 1.0)));
}
)";

// The body is empty because the rasterizer supplies the depth by itself and no colour is output.
inline constexpr std::string_view ShadowFragmentShader = R"(#version 330 core
void main()
{
}
)";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1,
// 3), one triangle that covers the whole screen without a diagonal seam. Z equals w, so the sky
// lies exactly on the far plane; against a depth buffer cleared to 1, a strict less-than test
// would reject it.
inline constexpr std::string_view SkyVertexShader = R"(#version 330 core
out vec2 ScreenPosition;
void main()
{
    vec2 Corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    ScreenPosition = Corner * 2.0 - 1.0;
    gl_Position = vec4(ScreenPosition, 1.0, 1.0);
}
)";

// ScreenPosition runs from -1 to 1, so ViewRight and ViewUp must arrive already scaled to the half
// extents of the view. The square root makes the gradient climb quickly near the horizon: a
// Direction.z of 0.25 is already halfway to the zenith colour. Below the horizon the colour is a
// flat half of SkyHorizon. The sky has no distance of its own, so fog treats it as a point
// FogViewDistance away. ApplyFog repeats the surface shader's function and must change with it, or
// scenery and sky will fog differently.
inline constexpr std::string_view SkyFragmentShader = R"(#version 330 core
in vec2 ScreenPosition;
uniform vec3 ViewForward;
uniform vec3 ViewRight;
uniform vec3 ViewUp;
uniform vec3 SkyZenith;
uniform vec3 SkyHorizon;
uniform vec3 SunDirection;
uniform vec3 SunDiscRadiance;
uniform float SunDiscCos;
uniform int bFog;
uniform vec4 FogParameters;
uniform vec3 FogColor;
uniform float FogStartDistance;
uniform float FogViewDistance;
uniform float CameraZ;
out vec4 OutColor;

vec3 ApplyFog(vec3 Color, vec3 RelativePosition)
{
    if (bFog == 0)
    {
        return Color;
    }
    float Distance = length(RelativePosition);
    float Length = max(Distance - FogStartDistance, 0.0);
    float Falloff = FogParameters.y;
    float DensityAtCamera = FogParameters.x * exp(-Falloff * (CameraZ - FogParameters.z));
    float K = Falloff * RelativePosition.z * (Length / max(Distance, 1e-3));
    float Factor = abs(K) > 1e-4 ? (1.0 - exp(-K)) / K : 1.0;
    float Amount = min(1.0 - exp(-DensityAtCamera * Length * Factor), FogParameters.w);
    return mix(Color, FogColor, Amount);
}

void main()
{
    vec3 Direction = normalize(ViewForward + ScreenPosition.x * ViewRight + ScreenPosition.y * ViewUp);
    float Up = clamp(Direction.z, 0.0, 1.0);
    vec3 Color = mix(SkyHorizon, SkyZenith, sqrt(Up));
    if (Direction.z < 0.0)
    {
        Color = SkyHorizon * 0.5;
    }
    if (dot(Direction, -SunDirection) > SunDiscCos)
    {
        Color += SunDiscRadiance;
    }
    Color = ApplyFog(Color, Direction * FogViewDistance);
    vec3 Mapped = vec3(1.0) - exp(-Color);
    OutColor = vec4(pow(Mapped, vec3(1.0 / 2.2)), 1.0);
}
)";

// World text: one quad in the component's Y-Z plane, read from its +X side, coloured by the glyph coverage.
inline constexpr std::string_view TextVertexShader = R"(#version 330 core
uniform mat4 ComponentToRelativeWorld;
uniform mat4 RelativeWorldToClip;
uniform vec4 QuadRect; // y at the text's start, z at its top, width, height (cm, component space)
out vec2 TextureCoordinate;
out vec3 RelativeWorldPosition;
const vec2 Corners[6] = vec2[6](vec2(0, 0), vec2(0, 1), vec2(1, 0), vec2(1, 0), vec2(0, 1), vec2(1, 1));
void main()
{
    vec2 Corner = Corners[gl_VertexID];
    vec3 Local = vec3(0.0, QuadRect.x - Corner.x * QuadRect.z, QuadRect.y - Corner.y * QuadRect.w);
    vec4 World = ComponentToRelativeWorld * vec4(Local, 1.0);
    RelativeWorldPosition = World.xyz;
    TextureCoordinate = Corner;
    gl_Position = RelativeWorldToClip * World;
}
)";

// Texels with no coverage are discarded, so the empty part of the quad leaves neither colour nor
// depth; partial coverage goes out as alpha and needs blending to show as soft edges. The fog
// block is the same height-fog integral as in ApplyFog. Factor averages the exponential density
// along the ray: K = 1 gives about 0.63, and a nearly level ray, where K approaches 0, takes 1 to
// avoid dividing zero by zero. FogParameters.w caps the result.
inline constexpr std::string_view TextFragmentShader = R"(#version 330 core
in vec2 TextureCoordinate;
in vec3 RelativeWorldPosition;
uniform sampler2D Glyphs;
uniform vec3 TextColor;
uniform int bFog;
uniform vec4 FogParameters;
uniform vec3 FogColor;
uniform float FogStartDistance;
uniform float CameraZ;
out vec4 OutColor;
void main()
{
    float Coverage = texture(Glyphs, TextureCoordinate).r;
    if (Coverage <= 0.0)
    {
        discard;
    }
    vec3 Color = TextColor;
    if (bFog != 0)
    {
        float Distance = length(RelativeWorldPosition);
        float Length = max(Distance - FogStartDistance, 0.0);
        float Falloff = FogParameters.y;
        float DensityAtCamera = FogParameters.x * exp(-Falloff * (CameraZ - FogParameters.z));
        float K = Falloff * RelativeWorldPosition.z * (Length / max(Distance, 1e-3));
        float Factor = abs(K) > 1e-4 ? (1.0 - exp(-K)) / K : 1.0;
        Color = mix(Color, FogColor, min(1.0 - exp(-DensityAtCamera * Length * Factor), FogParameters.w));
    }
    vec3 Mapped = vec3(1.0) - exp(-Color);
    OutColor = vec4(pow(Mapped, vec3(1.0 / 2.2)), Coverage);
}
)";

// A local fog volume: drawn on the back faces of its bounding cube, the fragment integrates the sphere's
// extinction along the view ray up to that face.
inline constexpr std::string_view FogVolumeVertexShader = R"(#version 330 core
layout(location = 0) in vec3 InPosition;
uniform mat4 ComponentToRelativeWorld;
uniform mat4 RelativeWorldToClip;
out vec3 RelativeWorldPosition;
void main()
{
    vec4 World = ComponentToRelativeWorld * vec4(InPosition, 1.0);
    RelativeWorldPosition = World.xyz;
    gl_Position = RelativeWorldToClip * World;
}
)";

// Solves the ray against the sphere with the camera at the origin. For a centre 1000 cm straight
// ahead and a radius of 200, B is 1000 and Root 200, so the ray runs from 800 to 1200; eight steps
// of 50 are sampled at their midpoints, the first at 825. Near is clamped to 0 for a camera inside
// the sphere, and Far stops at the drawn face. Extinction is per 1000 cm, hence the 0.001. Depth
// affects only alpha, so blending decides how much of the scene behind shows through.
inline constexpr std::string_view FogVolumeFragmentShader = R"(#version 330 core
in vec3 RelativeWorldPosition;
uniform vec4 SphereCenterRadius;  // view-relative cm, radius cm
uniform vec4 Extinction;          // radial and height extinction per 1000 cm, height falloff, height offset cm
uniform vec3 Albedo;
uniform vec3 Emissive;
uniform vec3 Lighting;            // sun and sky light reaching the volume, exposed
out vec4 OutColor;
void main()
{
    vec3 Direction = normalize(RelativeWorldPosition);
    float FarLimit = length(RelativeWorldPosition);
    vec3 Center = SphereCenterRadius.xyz;
    float Radius = SphereCenterRadius.w;
    float B = dot(Direction, Center);
    float C = dot(Center, Center) - Radius * Radius;
    float Discriminant = B * B - C;
    if (Discriminant <= 0.0)
    {
        discard;
    }
    float Root = sqrt(Discriminant);
    float Near = max(B - Root, 0.0);
    float Far = min(B + Root, FarLimit);
    if (Far <= Near)
    {
        discard;
    }
    const int Steps = 8;
    float Step = (Far - Near) / float(Steps);
    float Depth = 0.0;
    for (int Index = 0; Index < Steps; ++Index)
    {
        vec3 Sample = Direction * (Near + (float(Index) + 0.5) * Step) - Center;
        float Radial = max(1.0 - length(Sample) / Radius, 0.0);
        float Height = max((Sample.z - Extinction.w) / Radius, 0.0);
        float Density = Extinction.x * Radial + Extinction.y * exp(-Extinction.z * Height) * step(length(Sample), Radius);
        Depth += Density * 0.001 * Step;
    }
    float Alpha = 1.0 - exp(-Depth);
    vec3 Color = Albedo * Lighting + Emissive;
    vec3 Mapped = vec3(1.0) - exp(-Color);
    OutColor = vec4(pow(Mapped, vec3(1.0 / 2.2)), Alpha);
}
)";
