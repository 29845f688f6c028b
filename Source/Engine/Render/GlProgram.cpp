/*
 * Compiles a vertex and a fragment shader, links them into one program and caches the locations of
 * its uniforms. Build drops the previous program first, so after a failed Build the object holds
 * no program, only the log in Error. Every method that calls GL needs the owning context to be
 * current, and that includes the destructor while a program is held.
 */
#include "Engine/Render/GlProgram.h"

#include "Engine/Render/GlHeaders.h"

#include <vector>

namespace
{
// Returns the shader, which the caller must delete, or 0 with the compile log in OutError.
unsigned CompileStage(GLenum Stage, std::string_view Source, std::string& OutError)
{
    const unsigned Shader = glCreateShader(Stage);
    const char* Text = Source.data();
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    const auto Length = static_cast<GLint>(Source.size());
    glShaderSource(Shader, 1, &Text, &Length);
    glCompileShader(Shader);
    GLint Compiled = GL_FALSE;
    glGetShaderiv(Shader, GL_COMPILE_STATUS, &Compiled);
    if (Compiled != GL_TRUE)
    {
        GLint LogLength = 0;
        glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &LogLength);
        // At least one zeroed char, so an empty log still reads as an empty string.
        std::vector<char> Log(static_cast<std::size_t>(LogLength > 0 ? LogLength : 1));
        glGetShaderInfoLog(Shader, static_cast<GLsizei>(Log.size()), nullptr, Log.data());
        OutError = Log.data();
        glDeleteShader(Shader);
        return 0;
    }
    return Shader;
}
} // namespace

FGlProgram::~FGlProgram()
{
    Release();
}

bool FGlProgram::Build(std::string_view VertexSource, std::string_view FragmentSource)
{
    Release();
    const unsigned Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource, Error);
    if (Vertex == 0)
    {
        return false;
    }
    const unsigned Fragment = CompileStage(GL_FRAGMENT_SHADER, FragmentSource, Error);
    if (Fragment == 0)
    {
        glDeleteShader(Vertex);
        return false;
    }
    Program = glCreateProgram();
    glAttachShader(Program, Vertex);
    glAttachShader(Program, Fragment);
    glLinkProgram(Program);
    // GL only marks an attached shader for deletion, so both live on until the program itself is
    // deleted.
    glDeleteShader(Vertex);
    glDeleteShader(Fragment);
    GLint Linked = GL_FALSE;
    glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
    if (Linked != GL_TRUE)
    {
        GLint LogLength = 0;
        glGetProgramiv(Program, GL_INFO_LOG_LENGTH, &LogLength);
        std::vector<char> Log(static_cast<std::size_t>(LogLength > 0 ? LogLength : 1));
        glGetProgramInfoLog(Program, static_cast<GLsizei>(Log.size()), nullptr, Log.data());
        Error = Log.data();
        // Release leaves Error alone, so the link log copied just above survives.
        Release();
        return false;
    }
    Error.clear();
    return true;
}

void FGlProgram::Release()
{
    if (Program != 0)
    {
        glDeleteProgram(Program);
        Program = 0;
    }
    // Locations are valid for one linked program only; kept entries would send values to the wrong
    // uniforms after a rebuild.
    Locations.clear();
}

void FGlProgram::Use() const
{
    glUseProgram(Program);
}

int FGlProgram::Uniform(const char* Name)
{
    const auto Found = Locations.find(Name);
    if (Found != Locations.end())
    {
        return Found->second;
    }
    const int Location = glGetUniformLocation(Program, Name);
    // A location of -1 is cached too, so an unused name costs one GL query per program.
    Locations.emplace(Name, Location);
    return Location;
}
