// The HUD as the vehicle's end-of-run report sees it: the texts of the last frame it drew, as {"texts": [...]}.
#pragma once

#include "Engine/Core/Json.h"

class IKorvathDrawnTextsSource
{
public:
    virtual FJsonObject BuildDrawnTextsJson() const = 0;

protected:
    ~IKorvathDrawnTextsSource() = default;
};
