// A linked GLSL program with its uniform locations looked up by name once. GL thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

class FGlProgram
{
public:
    FGlProgram() = default;
    ~FGlProgram();
    FGlProgram(const FGlProgram&) = delete;
    FGlProgram& operator=(const FGlProgram&) = delete;

    // False, with the compiler's or linker's log in GetError, when a stage does not compile or the program does
    // not link.
    bool Build(std::string_view VertexSource, std::string_view FragmentSource);
    void Release();
    void Use() const;
    bool IsValid() const { return Program != 0; }
    const std::string& GetError() const { return Error; }

    // -1 for a uniform the program does not use.
    int Uniform(const char* Name);

private:
    unsigned Program = 0;
    std::string Error;
    std::unordered_map<std::string, int> Locations;
};
