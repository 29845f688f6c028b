// A game world for component tests: spawns plain actors with a root component and runs frames at 60 per second.
#pragma once

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"

#include <gtest/gtest.h>

class SceneTestWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld(EWorldType::Game);
        World->BeginPlay();
    }
    void TearDown() override
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
    }
    // A new actor whose root is a registered component of class T, placed at Transform.
    template <typename T> T* SpawnWithRoot(const char* Name, const FTransform& Transform = FTransform::Identity)
    {
        AActor* Actor = World->SpawnActor<AActor>(Transform);
        T* Root = NewObject<T>(Actor, Name);
        Actor->SetRootComponent(Root);
        Root->SetWorldTransform(Transform);
        return Root;
    }
    // A registered child of Parent at a relative transform.
    template <typename T> T* AddChild(USceneComponent* Parent, const char* Name, const FTransform& Relative)
    {
        T* Child = NewObject<T>(Parent->GetOwner(), Name);
        Child->SetupAttachment(Parent);
        Child->SetRelativeTransform(Relative);
        return Child;
    }
    void RunFrames(int Count)
    {
        for (int Frame = 0; Frame < Count; ++Frame)
        {
            World->Tick(1.0f / 60.0f);
        }
    }
    UWorld* World = nullptr;
};
