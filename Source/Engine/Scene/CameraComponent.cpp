/*
 * Holds a camera's lens settings, ignoring unusable values, and fills a view from the component's
 * transform while it is active.
 */
#include "Engine/Scene/CameraComponent.h"

#include <algorithm>
#include <cmath>

void UCameraComponent::SetFieldOfView(float Degrees)
{
    // std::clamp would let NaN through, hence the finite test first. An input of 200 is stored as
    // 170.
    if (std::isfinite(Degrees))
    {
        FieldOfView = std::clamp(Degrees, 5.0f, 170.0f);
    }
}

void UCameraComponent::SetAspectRatio(float Ratio)
{
    if (std::isfinite(Ratio) && Ratio > 0.0f)
    {
        AspectRatio = Ratio;
    }
}

bool UCameraComponent::GetCameraView(FMinimalViewInfo& OutView) const
{
    if (!IsActive())
    {
        // OutView is left untouched when the camera is inactive.
        return false;
    }
    OutView.Location = GetComponentLocation();
    OutView.Rotation = GetComponentRotation();
    OutView.FOV = FieldOfView;
    return true;
}
