/*
 * Opens an OpenGL 3.3 core context on a display that needs no window system, and tears it down
 * again. Create runs as a chain of checks: client extensions, display, display extensions,
 * context, then making it current. The first failure leaves its reason in Error and returns false.
 * Destroy is shared by the destructor, the failure paths and the start of Create, so Create may be
 * called again on an object already in use.
 */
#include "Engine/Render/EglContext.h"

#include "Engine/Render/GlHeaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>

namespace
{
// Matches whole words in a space-separated list, since one extension name may be the start of
// another. Looking for "EGL_A" in "EGL_AB EGL_A", the first hit is refused because a B follows it,
// and the search goes on to accept the hit at offset 7. A null list, which EGL returns when the
// query fails, counts as having no extensions.
bool HasExtension(const char* List, const char* Name)
{
    if (List == nullptr)
    {
        return false;
    }
    const std::size_t Length = std::strlen(Name);
    for (const char* Found = std::strstr(List, Name); Found != nullptr; Found = std::strstr(Found + 1, Name))
    {
        const bool bStart = Found == List || Found[-1] == ' ';
        const bool bEnd = Found[Length] == ' ' || Found[Length] == '\0';
        if (bStart && bEnd)
        {
            return true;
        }
    }
    return false;
}
} // namespace

FEglContext::~FEglContext()
{
    Destroy();
}

bool FEglContext::Create()
{
    Destroy();
    const char* ClientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(ClientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        Error = "EGL has no surfaceless platform";
        return false;
    }
    auto GetPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (GetPlatformDisplay == nullptr)
    {
        Error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    EGLDisplay NewDisplay = GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint Major = 0;
    EGLint Minor = 0;
    if (NewDisplay == EGL_NO_DISPLAY || eglInitialize(NewDisplay, &Major, &Minor) != EGL_TRUE)
    {
        Error = "the surfaceless EGL display does not initialise";
        return false;
    }
    // Stored before the remaining checks so that Destroy can undo the work on the failure paths
    // below; it does nothing while Display is null.
    Display = NewDisplay;
    const char* DisplayExtensions = eglQueryString(NewDisplay, EGL_EXTENSIONS);
    // The context is created without a config and made current without a surface, and each needs
    // its own extension. The API must be bound before eglCreateContext, because EGL starts out
    // with OpenGL ES.
    if (!HasExtension(DisplayExtensions, "EGL_KHR_no_config_context") ||
        !HasExtension(DisplayExtensions, "EGL_KHR_surfaceless_context") || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        Error = "EGL cannot make a context without a surface";
        Destroy();
        return false;
    }
    const EGLint Attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext NewContext = eglCreateContext(NewDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, Attributes);
    if (NewContext == EGL_NO_CONTEXT)
    {
        Error = "no OpenGL 3.3 core context";
        Destroy();
        return false;
    }
    Context = NewContext;
    if (!MakeCurrent())
    {
        Error = "the context cannot be made current";
        Destroy();
        return false;
    }
    Error.clear();
    return true;
}

void FEglContext::Destroy()
{
    if (Display != nullptr)
    {
        // EGL puts off destroying a context while it is current, so it is unbound from this thread
        // first.
        eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (Context != nullptr)
        {
            eglDestroyContext(Display, Context);
        }
        // The display stays initialised for the process: terminating it unloads the driver, which would be loaded
        // again for the next context and leaves behind memory of its own that nothing can free any more.
    }
    Context = nullptr;
    Display = nullptr;
}

bool FEglContext::MakeCurrent() const
{
    return Context != nullptr && eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context) == EGL_TRUE;
}

std::string FEglContext::GetRendererName() const
{
    const auto* Name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return Name != nullptr ? std::string(Name) : std::string();
}
