// Entry point of the game executable: starts the engine's modules and the game module, runs the game on the start
// map with the game's session as its game instance, and returns the run's exit code.
#include "Drovane/KorvathMaps.h"
#include "Drovane/KorvathModule.h"
#include "Drovane/Session/KorvathSession.h"
#include "Engine/Application/Application.h"
#include "Engine/Audio/AudioModule.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Input/InputModule.h"
#include "Engine/Object/Object.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Slate/SlateModule.h"

#include <cstdio>
#include <string>

int main(int Argc, char** Argv)
{
    FApplicationSetup Setup;
    Setup.GameInstanceClass = UKorvathSession::StaticClass();
    Setup.StartMap = std::string(KorvathMaps::MainScreen);
    Setup.StartupModule = []()
    {
        // Without even the null output there is no mixer: the game runs on, silent.
        (void)FAudioModule::Startup();
        FInputModule::Startup();
        FRenderModule::Get().Startup();
        FSlateModule::Get().Startup();
        FKorvathModule::StartupModule();
    };
    const int ExitCode = RunApplication(Argc, Argv, Setup);
    // A run that ends on its own says why, so that an automated caller sees more than the code.
    if (const std::string Reason = FExitRequest::GetReason(); !Reason.empty())
    {
        std::fprintf(stderr, "%s\n", Reason.c_str());
    }
    FSlateModule::Get().Shutdown();
    FRenderModule::Get().Shutdown();
    FInputModule::Shutdown();
    FAudioModule::Shutdown();
    // Last, once no module holds an object any more: the loaded assets and whatever else is left go with the run.
    DestroyAllObjects();
    return ExitCode;
}
