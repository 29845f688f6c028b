// An OpenGL 3.3 core context without any window: EGL on Mesa's surfaceless platform, for off-screen drawing
// on machines without a display (and in tests).
#pragma once

#include <string>

class FEglContext
{
public:
    FEglContext() = default;
    ~FEglContext();
    FEglContext(const FEglContext&) = delete;
    FEglContext& operator=(const FEglContext&) = delete;

    // Creates the display and context and makes the context current on this thread. False (with a reason in
    // GetError) when EGL, the surfaceless platform or a 3.3 core context is missing.
    bool Create();
    void Destroy();
    bool IsValid() const { return Context != nullptr; }
    bool MakeCurrent() const;
    const std::string& GetError() const { return Error; }
    // GL_RENDERER of the context ("llvmpipe ..." on the software rasteriser).
    std::string GetRendererName() const;

private:
    void* Display = nullptr; // EGLDisplay
    void* Context = nullptr; // EGLContext
    std::string Error;
};
