// The chase camera on a running vehicle: the pivot on the centre of mass, the diagnostics window and the trace file.
#include "Drovane/Vehicle/KorvathCameraPivot.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "KorvathVehicleTestWorld.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

TEST_F(KorvathVehicleTestWorld, CameraDiagnosticsSampleTheWindowAndTraceEveryFrame)
{
    const std::string Trace = std::filesystem::temp_directory_path().string() + "/drovane-camera-trace-" +
                              std::to_string(::getpid()) + ".csv";
    StartOn(KorvathMaps::ObstacleCourse, "-KorvathCameraDiagnostics KorvathCameraTrace=" + Trace);
    AKorvathVehicle* Car = Vehicle();
    RunFrames(180);
    const UKorvathSpringArm& Arm = *Car->SpringArm;
    // Samples start once 2 s have been simulated; each frame traced one row.
    EXPECT_GT(Arm.CameraSamples, 0);
    EXPECT_LT(Arm.CameraSamples, 70);
    EXPECT_LT(Arm.AnchorErrorMax, 1e-6);
    EXPECT_LT(Arm.CameraRollMax, 1e-6);
    EXPECT_NEAR((Car->CameraPivot->GetComponentLocation() - Car->GetCenterOfMassLocation()).Size(), 0.0, 1e-6);
    StopEngine();

    std::ifstream File(Trace, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<std::string> Lines;
    std::size_t Start = 3; // after the byte-order mark
    for (std::size_t End = Text.find("\r\n", Start); End != std::string::npos; End = Text.find("\r\n", Start))
    {
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 2;
    }
    EXPECT_EQ(Start, Text.size());
    ASSERT_GE(Lines.size(), 150u);
    for (const std::string& Line : Lines)
    {
        ASSERT_EQ(std::count(Line.begin(), Line.end(), ','), 24) << Line;
        ASSERT_EQ(Line.find('\n'), std::string::npos);
    }
    std::filesystem::remove(Trace);
}
