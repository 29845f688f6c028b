// The process-wide graphics settings started afresh for one test: a saved folder of the test's own, a command line
// of its choosing, an engine whose viewport gives the output size, the renderer's console variables, and optionally
// an upscaler backend that claims support. Everything is put back afterwards.
#pragma once

#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/ScratchDirectory.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Render/ScriptedUpscalerBackend.h"
#include "Engine/Render/UpscalerPlugin.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GraphicsSettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRenderConsoleVariables();
        Engine = NewObject<UGameEngine>(nullptr);
        Start("");
    }

    void TearDown() override
    {
        FKorvathGraphicsSettings::ResetForTests();
        FUpscalerPlugin::SetBackend(nullptr);
        for (const char* Name : {"r.AntiAliasingMethod", "r.DynamicRes.OperationMode", "r.ScreenPercentage"})
        {
            FConsoleVariables::Get().Find(Name)->ResetToDefault();
        }
        FCommandLine::Set("");
        Engine->MarkAsGarbage();
        CollectGarbage();
    }

    // Forgets the settings and sets the command line to Switches after the test's saved folder; the next call
    // loads again.
    void Start(const std::string& Switches)
    {
        FKorvathGraphicsSettings::ResetForTests();
        FCommandLine::Set("-SavedDir=" + Scratch.Path() + " " + Switches);
    }

    // Installs a backend that supports every mode (percentages of a current plug-in) and returns it for changes.
    FScriptedUpscalerBackend& InstallSupportingBackend()
    {
        Backend = std::make_shared<FScriptedUpscalerBackend>();
        FUpscalerPlugin::SetBackend(Backend);
        return *Backend;
    }

    void SetViewport(std::int32_t Width, std::int32_t Height)
    {
        Engine->GetViewport().SizeX = Width;
        Engine->GetViewport().SizeY = Height;
    }

    std::string SettingsPath() const { return Scratch.Path("Configuration/Graphics.json"); }

    static float ReadVariable(const char* Name) { return FConsoleVariables::Get().Find(Name)->GetFloat(); }

    static std::string ReadString(const FJsonObject& Object, const char* Key)
    {
        std::string Value;
        EXPECT_TRUE(Object.TryGetStringField(Key, Value)) << Key;
        return Value;
    }

    static double ReadNumber(const FJsonObject& Object, const char* Key)
    {
        double Value = -1.0;
        EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
        return Value;
    }

    static bool ReadBool(const FJsonObject& Object, const char* Key)
    {
        bool bValue = false;
        EXPECT_TRUE(Object.TryGetBoolField(Key, bValue)) << Key;
        return bValue;
    }

    FScratchDirectory Scratch;
    UGameEngine* Engine = nullptr;
    std::shared_ptr<FScriptedUpscalerBackend> Backend;
};
