/*
 * Gives a post-process volume a plain scene component as its root.
 */
#include "Engine/Scene/PostProcessVolume.h"

#include "Engine/Framework/SceneComponent.h"

APostProcessVolume::APostProcessVolume()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}
