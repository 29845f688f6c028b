// How the track measurement report finds the dressing's pieces: fixture components among the environment's
// instanced components, and dressing components, by their object names compared without regard to case; and how it
// reads a fixture component's instances.
#pragma once

#include "Engine/Core/Transform.h"

#include <cstdint>
#include <string_view>
#include <vector>

class UActorComponent;
class UHierarchicalInstancedStaticMeshComponent;

enum class EKorvathNameMatch : std::uint8_t
{
    Whole,  // the name equals the key
    Prefix, // the name starts with the key
};

// Every fixture component whose name matches, in the list's order; null entries are skipped.
std::vector<UHierarchicalInstancedStaticMeshComponent*>
FindKorvathFixtures(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances, std::string_view Name,
                    EKorvathNameMatch Match = EKorvathNameMatch::Whole);

// "The" fixture component of a name: the last match in the list, or nullptr.
UHierarchicalInstancedStaticMeshComponent*
FindLastKorvathFixture(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances, std::string_view Name,
                       EKorvathNameMatch Match = EKorvathNameMatch::Whole);

// Every dressing component whose name starts with Prefix, in the list's order; null entries are skipped.
std::vector<UActorComponent*> FindKorvathDressing(const std::vector<UActorComponent*>& Dressing,
                                                  std::string_view Prefix);

// Every instance transform of Component in index order, in world space or in the component's own; none for nullptr.
std::vector<FTransform> GetInstances(const UHierarchicalInstancedStaticMeshComponent* Component, bool bWorldSpace);
