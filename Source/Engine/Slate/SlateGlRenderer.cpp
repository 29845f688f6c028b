/*
 * Turns a sorted list of draw elements into OpenGL triangles. Initialize must succeed before Draw
 * does anything, and both need a current context, as does Release while GL objects exist. Draw
 * first rasterises the glyphs of its text elements and uploads the atlas, then takes the elements
 * in order: it sets the scissor, appends triangles to the shared Vertices list and has Flush draw
 * and empty it. One shader program serves all three kinds of element, with a mode uniform choosing
 * how a pixel gets its colour. The validity of Program doubles as the mark that the other GL
 * objects exist.
 */
#include "Engine/Slate/SlateGlRenderer.h"

#include "Engine/Render/GlHeaders.h"
#include "Engine/Slate/SlateFontCache.h"
#include "Engine/Slate/Texture2D.h"
#include "Engine/Slate/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
// Positions arrive in pixels with y pointing down, while GL clip space runs from -1 to 1 with y
// pointing up, hence the flipped y term. In an 800 x 600 viewport (0, 0) becomes (-1, 1) and (800,
// 600) becomes (1, -1). The attribute locations must match the indices that Initialize gives to
// glVertexAttribPointer.
constexpr const char* VertexSource = R"(#version 330 core
layout(location = 0) in vec2 InPosition;
layout(location = 1) in vec2 InTexCoord;
layout(location = 2) in vec4 InColor;
layout(location = 3) in float InEdge;
uniform vec2 ViewportSize;
out vec2 TexCoord;
out vec4 Color;
out float Edge;
void main()
{
    vec2 Ndc = vec2(InPosition.x / ViewportSize.x * 2.0 - 1.0, 1.0 - InPosition.y / ViewportSize.y * 2.0);
    gl_Position = vec4(Ndc, 0.0, 1.0);
    TexCoord = InTexCoord;
    Color = InColor;
    Edge = InEdge;
}
)";

// Mode takes the values of EMode. Text reads coverage from the red channel, because the atlas has
// a single channel. For lines, coverage falls from 1 to 0 over the pixel centred on the line's
// edge: with HalfWidth 1.5 it is 1 up to 1.0 pixel from the centre, 0.5 at 1.5 and 0 from 2.0 on.
// HardEdge replaces that ramp with a plain inside-or-outside test.
constexpr const char* FragmentSource = R"(#version 330 core
in vec2 TexCoord;
in vec4 Color;
in float Edge;
uniform sampler2D Image;
uniform int Mode;
uniform float HalfWidth;
uniform int HardEdge;
out vec4 OutColor;
void main()
{
    if (Mode == 1)
    {
        OutColor = vec4(Color.rgb, Color.a * texture(Image, TexCoord).r);
    }
    else if (Mode == 2)
    {
        float Coverage = HardEdge != 0 ? step(abs(Edge), HalfWidth) : clamp(HalfWidth + 0.5 - abs(Edge), 0.0, 1.0);
        OutColor = vec4(Color.rgb, Color.a * Coverage);
    }
    else
    {
        OutColor = Color * texture(Image, TexCoord);
    }
}
)";

// Clamped first, so a tint above 1 saturates instead of leaving the range the framebuffer can
// show. Used for the colour channels only; alpha is a blend weight and stays linear.
float Encode(float Linear)
{
    return static_cast<float>(FLinearColor::LinearToSrgb(std::clamp(Linear, 0.0f, 1.0f)));
}
} // namespace

// Needs the context still current unless Release ran before; in that case the second call returns
// at once.
FSlateGlRenderer::~FSlateGlRenderer()
{
    Release();
}

bool FSlateGlRenderer::Initialize()
{
    // A repeated call keeps the existing objects. Without this check their names would be
    // overwritten and could no longer be deleted.
    if (Program.IsValid())
    {
        return true;
    }
    if (!Program.Build(VertexSource, FragmentSource))
    {
        Error = Program.GetError();
        return false;
    }
    glGenVertexArrays(1, &VertexArray);
    glGenBuffers(1, &VertexBuffer);
    // The vertex array records each attribute pointer together with the buffer bound to
    // GL_ARRAY_BUFFER at that moment, so both must be bound before the attributes are described.
    // Draw then only has to bind the vertex array.
    glBindVertexArray(VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
    const auto Stride = static_cast<GLsizei>(sizeof(FVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FVertex, X)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FVertex, U)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FVertex, R)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(offsetof(FVertex, Edge)));
    glBindVertexArray(0);

    // A single white texel lets untextured boxes use the same shader path as images: colour times
    // white is the colour itself.
    const std::uint8_t White[4] = {255, 255, 255, 255};
    glGenTextures(1, &WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, White);
    // The default minifying filter expects mipmaps. With only level 0 uploaded the texture would
    // be incomplete and would not sample as white, so a filter without mipmaps must be set; the
    // same goes for the other textures here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &AtlasTexture);
    return true;
}

void FSlateGlRenderer::Release()
{
    // Also covers a renderer whose Initialize never ran or failed: no other GL object was created
    // then.
    if (!Program.IsValid())
    {
        return;
    }
    for (const auto& Entry : Textures)
    {
        glDeleteTextures(1, &Entry.second);
    }
    Textures.clear();
    glDeleteTextures(1, &WhiteTexture);
    glDeleteTextures(1, &AtlasTexture);
    glDeleteBuffers(1, &VertexBuffer);
    glDeleteVertexArrays(1, &VertexArray);
    WhiteTexture = AtlasTexture = VertexBuffer = VertexArray = 0;
    // Forgets which atlas version was uploaded. The font cache outlives the GL objects, so with
    // the old number kept, UploadAtlas after a new Initialize would take the new, empty texture
    // for current.
    AtlasVersion = ~std::uint64_t(0);
    Program.Release();
}

// Returns the GL texture for an image, creating it on first use. The map is keyed by the object's
// address and its entries stay until Release, so the pixels are uploaded once per key. A null or
// zero-sized image gives the white texel, which makes the box a plain tinted rectangle.
unsigned FSlateGlRenderer::TextureFor(const UTexture2D* Texture)
{
    if (Texture == nullptr || Texture->GetSizeX() <= 0 || Texture->GetSizeY() <= 0)
    {
        return WhiteTexture;
    }
    auto Found = Textures.find(Texture);
    if (Found != Textures.end())
    {
        return Found->second;
    }
    unsigned Name = 0;
    glGenTextures(1, &Name);
    glBindTexture(GL_TEXTURE_2D, Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Texture->GetSizeX(), Texture->GetSizeY(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 Texture->GetPixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering at the borders from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Textures.emplace(Texture, Name);
    return Name;
}

void FSlateGlRenderer::UploadAtlas()
{
    const FSlateFontAtlas& Atlas = FSlateFontCache::Get().GetAtlas();
    // Most frames add no glyph, so comparing versions avoids sending the whole atlas again.
    if (Atlas.GetVersion() == AtlasVersion)
    {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, AtlasTexture);
    // Rows hold one byte per pixel without padding. GL's default alignment of 4 would expect
    // padded rows for a width that is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Atlas.GetWidth(), Atlas.GetHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 Atlas.GetPixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    AtlasVersion = Atlas.GetVersion();
    // Texture coordinates are divided by this height, so it has to be that of the uploaded image,
    // recorded together with its version.
    AtlasHeight = Atlas.GetHeight();
}

// Draws the collected vertices with one mode and texture, then empties the list. Draw calls it
// once per element, before the next one changes the scissor, so vertices never fall under another
// element's clip. The program and vertex array must already be bound.
void FSlateGlRenderer::Flush(EMode Mode, unsigned Texture, float HalfWidth)
{
    if (Vertices.empty())
    {
        return;
    }
    // The array buffer binding is not part of the vertex array's state, so it is set again before
    // the upload.
    glBindBuffer(GL_ARRAY_BUFFER, VertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(FVertex)), Vertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glUniform1i(Program.Uniform("Mode"), static_cast<int>(Mode));
    glUniform1f(Program.Uniform("HalfWidth"), HalfWidth);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(Vertices.size()));
    Vertices.clear();
}

void FSlateGlRenderer::Draw(const FSlateWindowElementList& Elements, std::int32_t Width, std::int32_t Height)
{
    // A zero width or height would also make the vertex shader divide by zero.
    if (!Program.IsValid() || Width <= 0 || Height <= 0)
    {
        return;
    }
    FSlateFontCache& Cache = FSlateFontCache::Get();
    const std::vector<const FSlateDrawElement*> Sorted = Elements.GetSortedElements();
    // Rasterise every glyph first, so that the atlas is uploaded once for the frame.
    for (const FSlateDrawElement* Element : Sorted)
    {
        if (Element->Type == ESlateDrawElementType::Text)
        {
            const double Scale = Element->Geometry.GetScale();
            const double PixelSize = FSlateFontCache::GetPixelSize(Element->Font, Scale);
            // Only the glyph indices matter in this pass, so the text is shaped as a whole without
            // splitting it at '\n'; the positions are thrown away. The pixel size must be computed
            // as in the drawing pass below, or that pass would ask for glyphs missing from the
            // uploaded atlas.
            for (const FShapedGlyph& Glyph : Cache.ShapeLine(DecodeUtf8(Element->Text), Element->Font, Scale))
            {
                Cache.GetRasterGlyph(Element->Font.IsBold(), Glyph.GlyphIndex, PixelSize);
            }
        }
    }
    UploadAtlas();

    glViewport(0, 0, Width, Height);
    glDisable(GL_DEPTH_TEST);
    // The winding of the quads therefore does not matter.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own source factor so that the target's alpha accumulates coverage. Drawing
    // alpha 0.5 over an opaque pixel gives 0.5 + 1 * 0.5 = 1; with the colour factors it would
    // drop to 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    Program.Use();
    glUniform2f(Program.Uniform("ViewportSize"), static_cast<float>(Width), static_cast<float>(Height));
    glUniform1i(Program.Uniform("Image"), 0);
    glBindVertexArray(VertexArray);

    // Appends a rectangle as two triangles sharing the diagonal from A to C. It only fills
    // Vertices; nothing is drawn until Flush.
    const auto Quad =
        [this](float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1, const float* Color)
    {
        const FVertex A{X0, Y0, U0, V0, Color[0], Color[1], Color[2], Color[3], 0.0f};
        const FVertex B{X1, Y0, U1, V0, Color[0], Color[1], Color[2], Color[3], 0.0f};
        const FVertex C{X1, Y1, U1, V1, Color[0], Color[1], Color[2], Color[3], 0.0f};
        const FVertex D{X0, Y1, U0, V1, Color[0], Color[1], Color[2], Color[3], 0.0f};
        Vertices.insert(Vertices.end(), {A, B, C, A, C, D});
    };
    for (const FSlateDrawElement* Element : Sorted)
    {
        const FSlateRect Whole{0.0, 0.0, static_cast<double>(Width), static_cast<double>(Height)};
        // An element without a clip rectangle gets the whole viewport, so that it does not inherit
        // the scissor of the element before it.
        const FSlateRect Clip = Element->ClipRect.has_value() ? Element->ClipRect->IntersectionWith(Whole) : Whole;
        if (Clip.IsEmpty())
        {
            continue;
        }
        // The scissor is in whole pixels with its origin at the bottom left, so the rectangle is
        // flipped and rounded outwards. With Height 600, a clip from Top 10.5 to Bottom 20.5 gives
        // a bottom of floor(579.5) = 579 and a height of ceil(589.5) - 579 = 11.
        const auto ClipLeft = static_cast<GLint>(std::floor(Clip.Left));
        const auto ClipBottom = static_cast<GLint>(std::floor(Height - Clip.Bottom));
        glScissor(ClipLeft, ClipBottom, static_cast<GLsizei>(std::ceil(Clip.Right) - ClipLeft),
                  static_cast<GLsizei>(std::ceil(Height - Clip.Top) - ClipBottom));
        const float Color[4] = {Encode(Element->Tint.R), Encode(Element->Tint.G), Encode(Element->Tint.B),
                                std::clamp(Element->Tint.A, 0.0f, 1.0f)};
        const FVector2D Position = Element->Geometry.GetAbsolutePosition();
        switch (Element->Type)
        {
        case ESlateDrawElementType::Box:
        {
            const FVector2D Size = Element->Geometry.GetAbsoluteSize();
            Quad(static_cast<float>(Position.X), static_cast<float>(Position.Y),
                 static_cast<float>(Position.X + Size.X), static_cast<float>(Position.Y + Size.Y), 0.0f, 0.0f, 1.0f,
                 1.0f, Color);
            Flush(EMode::Texture, TextureFor(Element->Texture), 0.0f);
            break;
        }
        case ESlateDrawElementType::Text:
        {
            const double Scale = Element->Geometry.GetScale();
            const double PixelSize = FSlateFontCache::GetPixelSize(Element->Font, Scale);
            const double LineHeight = Cache.GetLineHeight(Element->Font, Scale);
            const double Ascent = Cache.GetAscent(Element->Font, Scale);
            const std::u32string CodePoints = DecodeUtf8(Element->Text);
            std::size_t Start = 0;
            // Runs once for an empty text and once more after a trailing '\n', because Start may
            // equal the size. After the last line Start is size + 1, which ends the loop.
            for (std::size_t Line = 0; Start <= CodePoints.size(); ++Line)
            {
                std::size_t End = CodePoints.find(U'\n', Start);
                End = End == std::u32string::npos ? CodePoints.size() : End;
                // Each baseline is computed from the line number and then rounded, so rounding
                // errors do not add up. With a top of 10, an ascent of 12.4 and a line height of
                // 15.6 the baselines are 22, 38 and 54.
                const double Baseline = std::round(Position.Y + Ascent + LineHeight * static_cast<double>(Line));
                for (const FShapedGlyph& Glyph :
                     Cache.ShapeLine(std::u32string_view(CodePoints).substr(Start, End - Start), Element->Font, Scale))
                {
                    const FRasterGlyph* Raster =
                        Cache.GetRasterGlyph(Element->Font.IsBold(), Glyph.GlyphIndex, PixelSize);
                    // Spaces have no bitmap, and a full atlas yields none either; such a glyph is
                    // skipped while the pens of the others stay as shaped.
                    if (Raster == nullptr || AtlasHeight <= 0)
                    {
                        continue;
                    }
                    // Whole-pixel positions together with the atlas's nearest filter map each
                    // texel to exactly one pixel, which keeps glyphs sharp. A text at 10.3 with a
                    // pen of 7.4 rounds to 18, and a bearing of 1 puts the bitmap at 19.
                    const float X0 = static_cast<float>(std::round(Position.X + Glyph.PenX) + Raster->BearingX);
                    const float Y0 = static_cast<float>(Baseline - Raster->BearingY);
                    const float AtlasWidth = static_cast<float>(FSlateFontAtlas::AtlasWidth);
                    Quad(X0, Y0, X0 + Raster->Region.Width, Y0 + Raster->Region.Height, Raster->Region.X / AtlasWidth,
                         Raster->Region.Y / static_cast<float>(AtlasHeight),
                         (Raster->Region.X + Raster->Region.Width) / AtlasWidth,
                         (Raster->Region.Y + Raster->Region.Height) / static_cast<float>(AtlasHeight), Color);
                }
                Start = End + 1;
            }
            Flush(EMode::Text, AtlasTexture, 0.0f);
            break;
        }
        case ESlateDrawElementType::Lines:
        {
            // At least half a pixel, so that thin lines stay visible: thickness 1 at scale 0.5
            // would give 0.25 and is raised to 0.5.
            const float HalfWidth =
                std::max(0.5f, static_cast<float>(Element->Thickness * Element->Geometry.GetScale() / 2.0));
            // The quad is wider than the line because the antialiasing ramp ends half a pixel
            // outside HalfWidth; a narrower quad would cut it off.
            const float Reach = HalfWidth + 1.0f;
            // Written as Index + 1 so that an empty list does not wrap around in unsigned
            // arithmetic. Fewer than two points draw nothing.
            for (std::size_t Index = 0; Index + 1 < Element->Points.size(); ++Index)
            {
                const FVector2D A = Element->Geometry.Transform.TransformPoint(Element->Points[Index]);
                const FVector2D B = Element->Geometry.Transform.TransformPoint(Element->Points[Index + 1]);
                FVector2D Along = B - A;
                const double Length = Along.Size();
                // Repeated points have no direction and would divide by zero. The negated test
                // also rejects a NaN length.
                if (!(Length > 0.0))
                {
                    continue;
                }
                Along = Along / Length;
                // Extended by the reach at both ends so that joints overlap instead of leaving notches.
                const FVector2D Normal(-Along.Y, Along.X);
                const FVector2D Start = A - Along * Reach;
                const FVector2D End = B + Along * Reach;
                const auto Corner = [&Color](const FVector2D& P, float Edge)
                {
                    return FVertex{static_cast<float>(P.X),
                                   static_cast<float>(P.Y),
                                   0.0f,
                                   0.0f,
                                   Color[0],
                                   Color[1],
                                   Color[2],
                                   Color[3],
                                   Edge};
                };
                // Edge runs from +Reach on one side to -Reach on the other, and interpolation
                // gives each pixel its signed distance from the centre line, which the shader
                // compares with HalfWidth.
                const FVertex V0 = Corner(Start + Normal * Reach, Reach);
                const FVertex V1 = Corner(End + Normal * Reach, Reach);
                const FVertex V2 = Corner(End - Normal * Reach, -Reach);
                const FVertex V3 = Corner(Start - Normal * Reach, -Reach);
                Vertices.insert(Vertices.end(), {V0, V1, V2, V0, V2, V3});
            }
            // Set here rather than in Flush because only the line mode reads it.
            glUniform1i(Program.Uniform("HardEdge"), Element->bAntialias ? 0 : 1);
            Flush(EMode::Line, WhiteTexture, HalfWidth);
            break;
        }
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}
