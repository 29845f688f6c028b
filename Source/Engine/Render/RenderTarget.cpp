/*
 * Owns a framebuffer object with one colour and one depth renderbuffer. Resize makes the three
 * together and Release frees them together, so a nonzero Framebuffer stands for the whole set and
 * is what the other methods test. Calls that reach GL, the destructor's included, need the context
 * that made the buffers to be current.
 */
#include "Engine/Render/RenderTarget.h"

#include "Engine/Render/GlHeaders.h"

#include <cstring>

FRenderTarget::~FRenderTarget()
{
    Release();
}

bool FRenderTarget::Resize(std::int32_t NewWidth, std::int32_t NewHeight)
{
    if (NewWidth < 1 || NewHeight < 1 || NewWidth > 8192 || NewHeight > 8192)
    {
        return false;
    }
    // This path binds nothing, while a rebuild leaves the new framebuffer bound, so callers must
    // still use Bind before drawing.
    if (Framebuffer != 0 && NewWidth == Width && NewHeight == Height)
    {
        return true;
    }
    Release();
    glGenFramebuffers(1, &Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    glGenRenderbuffers(1, &ColorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, ColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, NewWidth, NewHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ColorBuffer);
    glGenRenderbuffers(1, &DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, NewWidth, NewHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthBuffer);
    // The old buffers are already gone here, so a failure leaves an empty target, not the previous
    // size.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Release();
        return false;
    }
    Width = NewWidth;
    Height = NewHeight;
    return true;
}

void FRenderTarget::Release()
{
    if (Framebuffer != 0)
    {
        glDeleteFramebuffers(1, &Framebuffer);
        glDeleteRenderbuffers(1, &ColorBuffer);
        glDeleteRenderbuffers(1, &DepthBuffer);
    }
    Framebuffer = ColorBuffer = DepthBuffer = 0;
    Width = Height = 0;
}

void FRenderTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    glViewport(0, 0, Width, Height);
}

FRgbaImage FRenderTarget::ReadPixels() const
{
    FRgbaImage Image;
    if (Framebuffer == 0)
    {
        return Image;
    }
    Image.Width = Width;
    Image.Height = Height;
    const std::size_t Row = static_cast<std::size_t>(Width) * 4;
    std::vector<std::uint8_t> BottomUp(Row * static_cast<std::size_t>(Height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
    // Keeps the rows tightly packed whatever was set before: under an alignment of 8, a 3 pixel
    // row of 12 bytes would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, BottomUp.data());
    Image.Pixels.resize(BottomUp.size());
    for (std::int32_t Y = 0; Y < Height; ++Y)
    {
        // With a height of 3, row 0 of the image comes from row 2 of the GL data.
        std::memcpy(&Image.Pixels[static_cast<std::size_t>(Y) * Row],
                    &BottomUp[static_cast<std::size_t>(Height - 1 - Y) * Row], Row);
    }
    return Image;
}

void FRenderTarget::CopyToWindowFramebuffer(std::int32_t DestinationWidth, std::int32_t DestinationHeight) const
{
    if (Framebuffer == 0)
    {
        return;
    }
    const bool bSameSize = DestinationWidth == Width && DestinationHeight == Height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A clip left on by the overlay would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, DestinationWidth, DestinationHeight);
    // Equal sizes copy pixel for pixel; linear filtering only smooths a scaled copy.
    glBlitFramebuffer(0, 0, Width, Height, 0, 0, DestinationWidth, DestinationHeight, GL_COLOR_BUFFER_BIT,
                      bSameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
