// The body's 152 parts in table order, each with its name, material role and mesh in design space.
#pragma once

#include "GeneratorMesh.h"

#include <string>
#include <vector>

struct FBodyPart
{
    std::string Name;
    std::string Role;
    FPartMesh Mesh;
};

std::vector<FBodyPart> BuildBodyParts();
