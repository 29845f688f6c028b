/*
 * Filters component lists by object name and reads the instance transforms of a component found
 * that way. Each search is a linear scan that passes over null entries and hands back the list's
 * own pointers, so ownership stays where it was. The two fixture searches share one matcher and so
 * agree on what a match is, while the dressing search compares prefixes only.
 */
#include "Drovane/Environment/KorvathFixtureLookup.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Framework/ActorComponent.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

namespace
{
bool NameMatches(std::string_view Name, std::string_view Key, EKorvathNameMatch Match)
{
    return Match == EKorvathNameMatch::Whole ? KorvathText::EqualsIgnoreCase(Name, Key)
                                             : KorvathText::StartsWithIgnoreCase(Name, Key);
}
} // namespace

std::vector<UHierarchicalInstancedStaticMeshComponent*>
FindKorvathFixtures(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances, std::string_view Name,
                    EKorvathNameMatch Match)
{
    std::vector<UHierarchicalInstancedStaticMeshComponent*> Found;
    for (UHierarchicalInstancedStaticMeshComponent* Component : Instances)
    {
        if (Component != nullptr && NameMatches(Component->GetName(), Name, Match))
        {
            Found.push_back(Component);
        }
    }
    return Found;
}

UHierarchicalInstancedStaticMeshComponent*
FindLastKorvathFixture(const std::vector<UHierarchicalInstancedStaticMeshComponent*>& Instances, std::string_view Name,
                       EKorvathNameMatch Match)
{
    // Walking from the back makes the first hit the last match: for matching entries at 0 and 3,
    // it returns entry 3 and never looks at entry 0.
    for (auto It = Instances.rbegin(); It != Instances.rend(); ++It)
    {
        if (*It != nullptr && NameMatches((*It)->GetName(), Name, Match))
        {
            return *It;
        }
    }
    return nullptr;
}

std::vector<UActorComponent*> FindKorvathDressing(const std::vector<UActorComponent*>& Dressing,
                                                  std::string_view Prefix)
{
    std::vector<UActorComponent*> Found;
    for (UActorComponent* Component : Dressing)
    {
        if (Component != nullptr && KorvathText::StartsWithIgnoreCase(Component->GetName(), Prefix))
        {
            Found.push_back(Component);
        }
    }
    return Found;
}

std::vector<FTransform> GetInstances(const UHierarchicalInstancedStaticMeshComponent* Component, bool bWorldSpace)
{
    std::vector<FTransform> Transforms;
    if (Component == nullptr)
    {
        return Transforms;
    }
    for (std::int32_t Index = 0; Index < Component->GetInstanceCount(); ++Index)
    {
        FTransform Transform;
        // An index whose transform cannot be read is left out, so the result can be shorter than
        // the instance count, and a position in it need not equal the instance index.
        if (Component->GetInstanceTransform(Index, Transform, bWorldSpace))
        {
            Transforms.push_back(Transform);
        }
    }
    return Transforms;
}
