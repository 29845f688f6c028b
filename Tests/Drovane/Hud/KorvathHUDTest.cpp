/*
 * Feeds hand-made frames straight to the HUD's panel drawing and checks what comes out, without a
 * world or a vehicle. The results are read from three places: the canvas's draw records for
 * position, size and colour, the HUD's own list of drawn texts for content and order, and its JSON
 * reports for the motion panel and the texts. The fixture sets the command line before it makes
 * the HUD, because the text list is only collected by a HUD made with the diagnostics switch.
 * Panel switches and language are shared state outside the HUD, so they are set per test and put
 * back afterwards.
 */
#include "Drovane/Hud/KorvathHUD.h"

#include "Drovane/Hud/KorvathHudSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Slate/Canvas.h"

#include "Drovane/Shared/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A HUD drawing frames onto a canvas of its own, with every panel switched on and the drawn texts collected.
class KorvathHUDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to come first: the switch and language saves use the paths given here, and the
        // HUD made below reads the diagnostics word once, at its creation.
        FCommandLine::Set("KorvathLocalizationDiagnostics " + OwnFiles());
        SetSwitches({true, true, true, true, true, true, true, true});
        Canvas = NewObject<UCanvas>();
        Hud = NewObject<AKorvathHUD>();
    }
    void TearDown() override
    {
        // A test may have replaced the command line: the restoring saves go to this test's files all the same.
        FCommandLine::Set(OwnFiles());
        // Switches and language outlive this fixture's objects. Several tests look up English
        // texts without choosing a language, so a test that leaves Spanish behind would break the
        // ones after it.
        SetSwitches({true, true, true, true, true, true, true, true});
        (void)SaveLanguage("en-US");
        // Cleared only after the saves above, which still need the scratch paths.
        FCommandLine::Set("");
        Hud->MarkAsGarbage();
        Canvas->MarkAsGarbage();
    }

    // Brings all panel switches to the given state, indexed by panel number. Switches that already
    // have the wanted value are not set again.
    static void SetSwitches(const std::array<bool, KorvathHudPanelCount>& On)
    {
        for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
        {
            if (IsHudPanelEnabled(Panel) != On[Panel])
            {
                SetHudPanelEnabled(Panel, On[Panel]);
            }
        }
    }

    // Draws one frame as if on a screen of the given size. Init drops the records of the frame
    // before, so a text missing from the new frame is not found from the old one. The HUD holds
    // the canvas only during the call, while the records stay on the canvas for the checks.
    // DrawPanels is called directly, so no owning pawn is needed.
    void Draw(const FKorvathHudFrame& Frame, int SizeX = 1920, int SizeY = 1080)
    {
        Canvas->Init(SizeX, SizeY);
        Hud->Canvas = Canvas;
        Hud->DrawPanels(Frame);
        Hud->Canvas = nullptr;
    }

    // The first text record whose text is Text; nullptr when none was drawn.
    const FCanvasDrawRecord* FindText(const std::string& Text) const
    {
        for (const FCanvasDrawRecord& Record : Canvas->GetDrawRecords())
        {
            // The whole text must match. Lines that occur more than once in a frame, such as the
            // load line of several wheels, give the first one drawn.
            if (Record.Kind == FCanvasDrawRecord::EKind::Text && Record.Text == Text)
            {
                return &Record;
            }
        }
        return nullptr;
    }

    // The switches that keep every file this test writes in its scratch folder.
    std::string OwnFiles() const
    {
        return "-SavedDir=" + Scratch.Path("Saved") + " KorvathHudSettings=" + Scratch.Path("Hud.json") +
               " KorvathLanguageSettings=" + Scratch.Path("Language.json");
    }

    // Looks in the HUD's text list and not on the canvas, so it can only find something when the
    // HUD was made with the diagnostics word. FindText works without it.
    bool Drew(const std::string& Text) const
    {
        return std::find(Hud->DrawnTexts.begin(), Hud->DrawnTexts.end(), Text) != Hud->DrawnTexts.end();
    }

    // Being a member, it exists before SetUp and is destroyed after TearDown, so the restoring
    // saves still find their folder.
    FScratchDirectory Scratch;
    UCanvas* Canvas = nullptr;
    AKorvathHUD* Hud = nullptr;
};

// The smallest frame that lets the two thruster panels appear and also carries a status message;
// the rest keeps its defaults.
FKorvathHudFrame MakeRcsFrame()
{
    FKorvathHudFrame Frame;
    Frame.RcsSettings.Installed = true;
    Frame.StatusMessage = "Vehicle recovered at the selected point.";
    return Frame;
}
} // namespace

// Runs each combination of switches, menu and thrusters through one drawing and looks for one
// marker text per panel. The markers stand in panel order, so that Markers, Switches and Expected
// share one index.
TEST_F(KorvathHUDTest, PanelsFollowTheirSwitchesTheSettingsMenuAndTheThrusters)
{
    // One text that only its panel draws, in English.
    const char* const Markers[KorvathHudPanelCount] = {"KORVATH",
                                                       "km/h",
                                                       "J: hill start assist   K: descent",
                                                       "TIRE CONTACT",
                                                       "XYZ ACCELERATION",
                                                       "RCS · READY / DRIVING",
                                                       "Tab / Menu   Settings",
                                                       "RCS POWER / THRUST"};
    using FPanels = std::array<bool, KorvathHudPanelCount>;
    constexpr FPanels AllOn = {true, true, true, true, true, true, true, true};
    struct FCase
    {
        const char* Name;
        bool bMenuOpen;
        bool bRcsInstalled;
        FPanels Switches;
        FPanels Expected;
    };
    // An open menu leaves only panels 0, 1 and 5, although all are switched on. Without thrusters,
    // panels 5 and 7 go. The empty braces in the last row set every switch and every expectation
    // to false.
    const FCase Cases[] = {
        {"everything on", false, true, AllOn, AllOn},
        {"settings menu open", true, true, AllOn, {true, true, false, false, false, true, false, false}},
        {"no thrusters", false, false, AllOn, {true, true, true, true, true, false, true, false}},
        {"switches off",
         false,
         true,
         {false, true, false, true, false, true, false, true},
         {false, true, false, true, false, true, false, true}},
        {"all off", false, true, {}, {}},
    };
    for (const FCase& Case : Cases)
    {
        // Every case sets all eight switches, so nothing carries over from the case before and the
        // rows can be reordered.
        SetSwitches(Case.Switches);
        FKorvathHudFrame Frame = MakeRcsFrame();
        Frame.bSettingsMenuOpen = Case.bMenuOpen;
        Frame.RcsSettings.Installed = Case.bRcsInstalled;
        Draw(Frame);
        for (std::uint8_t Panel = 0; Panel < KorvathHudPanelCount; ++Panel)
        {
            // Checked both ways: a panel that should be hidden but is drawn fails just like one
            // that is missing.
            EXPECT_EQ(Drew(Markers[Panel]), Case.Expected[Panel]) << Case.Name << ": " << GetHudPanelKey(Panel);
        }
        // The status message is drawn whatever the panels, in one place.
        const FCanvasDrawRecord* Status = FindText(Frame.StatusMessage);
        ASSERT_NE(Status, nullptr) << Case.Name;
        // A quarter of the width and 12% of the height plus a 12 pixel inset, here x 480 and y
        // 141.6, also when all the panels are off.
        EXPECT_DOUBLE_EQ(Status->Position.X, 0.25 * 1920) << Case.Name;
        EXPECT_DOUBLE_EQ(Status->Position.Y, 0.12 * 1080 + 12.0) << Case.Name;
    }
}

// The thrust panel stands below the motion panel and moves up when that one is not drawn. Titles
// lie 12 below their panel's top. The lower place, 608, is the motion top of 318 plus its height
// of 272 and a gap of 18.
TEST_F(KorvathHUDTest, ThrustPanelTakesTheMotionPanelsPlaceWhenThatIsOff)
{
    const FKorvathHudFrame Frame = MakeRcsFrame();
    Draw(Frame);
    ASSERT_NE(FindText("RCS POWER / THRUST"), nullptr);
    EXPECT_DOUBLE_EQ(FindText("XYZ ACCELERATION")->Position.Y, 318.0 + 12.0);
    EXPECT_DOUBLE_EQ(FindText("RCS POWER / THRUST")->Position.Y, 608.0 + 12.0);

    SetHudPanelEnabled(static_cast<std::uint8_t>(EKorvathHudPanel::Motion), false);
    Draw(Frame);
    EXPECT_EQ(FindText("XYZ ACCELERATION"), nullptr);
    ASSERT_NE(FindText("RCS POWER / THRUST"), nullptr);
    EXPECT_DOUBLE_EQ(FindText("RCS POWER / THRUST")->Position.Y, 318.0 + 12.0);
}

// Checks the counters and the layout report of the motion panel on canvases of different shapes. A
// frame counts as an overlap when the panel runs into the controls panel or past the bottom of the
// canvas.
TEST_F(KorvathHUDTest, MotionPanelPlacementIsCountedPerFrame)
{
    using FPanels = std::array<bool, KorvathHudPanelCount>;
    struct FCase
    {
        const char* Name;
        int SizeX;
        int SizeY;
        bool bTires;
        bool bControls;
        double Top;
        bool bOverlap;
    };
    // The flat rows clamp the scale to 0.65, so the top is 318 * 0.65 = 206.7 and the bottom 206.7
    // + 272 * 0.65 = 383.5. That fits a height of 400 when the controls are off, but not a height
    // of 300. The tall row clamps to 1.8 and centres: (2400 - 562 * 1.8) / 2 = 694.2.
    const FCase Cases[] = {
        {"full HD", 1920, 1080, true, true, 318.0, false},
        {"tall canvas", 1920, 2400, true, true, 694.2, false},
        {"flat canvas runs into the controls", 1024, 400, true, true, 206.7, true},
        {"flat canvas without controls stays inside", 1024, 400, false, false, 206.7, false},
        {"very flat canvas leaves the canvas", 1024, 300, false, false, 206.7, true},
    };
    for (const FCase& Case : Cases)
    {
        SetSwitches(FPanels{true, true, true, Case.bTires, true, true, Case.bControls, true});
        // The counters add up over the life of the HUD and one HUD serves all the cases, so each
        // case compares against the values just before its own drawing.
        const std::uint64_t Frames = Hud->MotionPanelFrames;
        const std::uint64_t Overlaps = Hud->MotionPanelOverlapFrames;
        Draw(FKorvathHudFrame(), Case.SizeX, Case.SizeY);
        EXPECT_EQ(Hud->MotionPanelFrames, Frames + 1) << Case.Name;
        EXPECT_EQ(Hud->MotionPanelOverlapFrames, Overlaps + (Case.bOverlap ? 1 : 0)) << Case.Name;
        // The same clamp as in the layout: 400 / 1080 is about 0.37 and becomes 0.65.
        const double Scale = std::clamp(Case.SizeY / 1080.0, 0.65, 1.8);
        const FJsonObject Json = Hud->BuildMotionPanelLayoutJson();
        double Value = 0.0;
        // Value is shared by the checks below. The field must be found before it is compared, so a
        // missing field fails and cannot pass on the number left by the one before.
        EXPECT_TRUE(Json.TryGetNumberField("top", Value) && std::abs(Value - Case.Top) < 1e-9) << Case.Name;
        // The right column starts 388 units before the canvas edge, which is the panel width of
        // 360 plus the margin of 28.
        EXPECT_TRUE(Json.TryGetNumberField("left", Value) && Value == Case.SizeX - 388.0 * Scale) << Case.Name;
        EXPECT_TRUE(Json.TryGetNumberField("bottom", Value) && std::abs(Value - Case.Top - 272.0 * Scale) < 1e-9)
            << Case.Name;
        EXPECT_TRUE(Json.TryGetNumberField("viewportHeight", Value) && Value == Case.SizeY) << Case.Name;
    }
    // With the motion switch off nothing is counted.
    SetSwitches(FPanels{true, true, true, true, false, true, true, true});
    const std::uint64_t Frames = Hud->MotionPanelFrames;
    Draw(FKorvathHudFrame());
    EXPECT_EQ(Hud->MotionPanelFrames, Frames);
    // The report keeps its eight keys, in this order, although the last frame left the panel out.
    EXPECT_EQ(Hud->BuildMotionPanelLayoutJson().GetKeys(),
              (std::vector<std::string>{"frames", "overlapFrames", "viewportWidth", "viewportHeight", "left", "top",
                                        "right", "bottom"}));
}

// Panel texts are scaled down to fit their column, while the status message keeps its size even
// when it leaves the canvas.
TEST_F(KorvathHUDTest, LongPanelTextsShrinkToTheirColumnAndFreeTextsDoNot)
{
    FKorvathHudFrame Frame;
    Frame.bHasEnvironment = true;
    Frame.TrackDisplayName = std::string(80, 'W');
    Frame.SectorName = "S";
    Frame.StatusMessage = std::string(200, 'W');
    Draw(Frame);
    const FCanvasDrawRecord* Title = FindText(Frame.TrackDisplayName);
    ASSERT_NE(Title, nullptr);
    EXPECT_LT(Title->Scale, 1.0);
    // The shrunk title ends at the column's end, x 372: margin 28 plus width 360 less 16 of
    // padding. Half a pixel is allowed for the scaled text width.
    EXPECT_NEAR(Title->Position.X + Title->Size.X, 28.0 + 360.0 - 16.0, 0.5);

    // A default frame stands still, and zero speed is padded to three digits.
    const FCanvasDrawRecord* Speed = FindText("000");
    ASSERT_NE(Speed, nullptr);
    EXPECT_EQ(Speed->Scale, 1.0);
    EXPECT_EQ(Speed->Font.Size, 55.0f);
    EXPECT_TRUE(Speed->bShadow);

    const FCanvasDrawRecord* Status = FindText(Frame.StatusMessage);
    ASSERT_NE(Status, nullptr);
    EXPECT_EQ(Status->Scale, 1.0);
    // The message starts at x 480 and its 200 letters run past the right edge, which shows that no
    // column limit was applied.
    EXPECT_GT(Status->Position.X + Status->Size.X, 1920.0);
}

// Covers both sides of the diagnostics word: a HUD made with it lists the texts and reports them
// as JSON, and one made without it draws the same frame and lists nothing.
TEST_F(KorvathHUDTest, DrawnTextsAreListedOnlyWithTheDiagnosticsSwitch)
{
    Draw(FKorvathHudFrame());
    EXPECT_FALSE(Hud->DrawnTexts.empty());
    std::vector<FJsonValue> Texts;
    ASSERT_TRUE(Hud->BuildDrawnTextsJson().TryGetArrayField("texts", Texts));
    EXPECT_EQ(Texts.size(), Hud->DrawnTexts.size());

    // The switch is read once when the HUD is made: this HUD keeps collecting, one made without it collects nothing.
    FCommandLine::Set(OwnFiles());
    Draw(FKorvathHudFrame());
    EXPECT_FALSE(Hud->DrawnTexts.empty());
    // Marked before the pointer is replaced, because TearDown only reaches the HUD that Hud points
    // to by then.
    Hud->MarkAsGarbage();
    Hud = NewObject<AKorvathHUD>();
    Draw(FKorvathHudFrame());
    EXPECT_TRUE(Hud->DrawnTexts.empty());
    // The field must exist even when there is nothing to list. Texts still holds the entries of
    // the first report, so finding it empty shows that this call replaced them.
    ASSERT_TRUE(Hud->BuildDrawnTextsJson().TryGetArrayField("texts", Texts));
    EXPECT_TRUE(Texts.empty());
}

namespace
{
// A frame with a value of every kind: reverse at speed, a hot brake, a wheel in the air, flight thrust.
FKorvathHudFrame MakeBusyFrame()
{
    // Starts from the thruster frame, so the thruster panels and the status message are drawn as
    // well. The values are picked to hit roundings and limits, and the two tests below depend on
    // the exact numbers.
    FKorvathHudFrame Frame = MakeRcsFrame();
    Frame.bHasEnvironment = true;
    Frame.TrackDisplayName = "PISTA";
    Frame.SectorName = "VEHÍCULO";
    // Half past seven: the hour's fraction becomes minutes, 07:30.
    Frame.Hour = 7.5;
    // Shown without its sign: 12.5 * 3.6 = 45 km/h reads 045, and the reverse gear reads R.
    Frame.State.Speed = -12.5;
    Frame.State.Gear = -1;
    Frame.State.EngineRpm = 5300.0;
    Frame.State.EngineTorque = 412.4;
    Frame.State.EnginePower = 228.84;
    Frame.State.BrakePressure = 0.456;
    Frame.State.bHillHoldActive = true;
    Frame.State.HillHoldRemaining = 1.26;
    Frame.State.Wheels[2].BrakeTemperature = 400.0;
    // Two wheels with active ABS give the "ABS 2" in the brake line.
    Frame.State.Wheels[0].bAbsActive = true;
    Frame.State.Wheels[3].bAbsActive = true;
    for (FKorvathWheelState& Wheel : Frame.State.Wheels)
    {
        Wheel.bInContact = true;
        Wheel.Load = 5123.0;
    }
    Frame.State.Wheels[1].bInContact = false;
    // -0.4% is below the half percent that would still show, so the line reads "slip 0%" without a
    // minus. The 12.6% of the next wheel reads +13%.
    Frame.State.Wheels[1].SlipRatio = -0.004;
    Frame.State.Wheels[2].SlipRatio = 0.126;
    Frame.Configuration.FourWheelDrive = true;
    Frame.Configuration.LowRange = true;
    Frame.Configuration.Automatic = false;
    Frame.bGamepadConnected = true;
    Frame.Motion.bValid = true;
    // 25 / 9.80665 is 2.55 g, beyond the 2 g end of the bar, while the 15 below is 1.53 g and
    // stays within it. The third axis, -0.03, is too small for either figure and shows as plain
    // zero.
    Frame.Motion.FilteredLocalAcceleration[0] = 25.0;
    Frame.Motion.FilteredLocalAcceleration[1] = 15.0;
    Frame.Motion.FilteredLocalAcceleration[2] = -0.03;
    Frame.Motion.PeakLocalAcceleration[0] = 29.42;
    Frame.Motion.FilteredWorldAcceleration[2] = -9.80665;
    Frame.Motion.LastVerticalVelocity = -1.25;
    Frame.RcsState.bArmed = true;
    // The forces include a small negative one and a NaN, yet every bank line must still show a
    // plain number: the expected lists hold 15%, 0%, 0% and 38%.
    Frame.RcsState.NozzleForcesN[0] = 3000.0;
    Frame.RcsState.NozzleForcesN[2] = -50.0;
    Frame.RcsState.NozzleForcesN[5] = 1500.0;
    Frame.RcsState.NozzleForcesN[7] = std::numeric_limits<double>::quiet_NaN();
    // Just above 1, which the balance line shows as "no margin" in place of a figure.
    Frame.RcsState.HoverCollective = 1.01;
    Frame.RcsState.bCharging = true;
    Frame.RcsState.CompressorKw = 4.26;
    // More than the 100 kg capacity on purpose. The text shows both figures and the air bar grows
    // to 1.2 times its track.
    Frame.RcsState.AirKg = 120.0;
    Frame.RcsSettings.ModeButton = 1;
    Frame.VerticalVelocity = 0.04;
    Frame.AutoRollStatusText = "ROLL";
    Frame.bTelemetryRecording = true;
    // One fault is enough to bring up the last line of the expected lists.
    Frame.State.NumericalFaultCount = 1;
    return Frame;
}
} // namespace

// Compares the complete lists, so a text that is added, lost, moved or formatted differently
// fails. Whoever adds a line to a panel has to extend both lists at the place where it is drawn.
TEST_F(KorvathHUDTest, EveryPanelDrawsItsTextsInEnglishAndSpanish)
{
    // Settings menu closed and the thrusters fitted, so every panel is drawn, in drawing order.
    const std::vector<std::string> English = {"PISTA",
                                              "VEHICLE · 07:30",
                                              "045",
                                              "km/h",
                                              "R",
                                              "MANUAL",
                                              "5300 RPM    412 Nm    228.8 kW",
                                              "4x4   LOW RANGE   ENGINE RUNNING",
                                              "BRAKE 46% | 400 °C | ABS 2",
                                              "HOLD 1.3 s",
                                              "J: hill start assist   K: descent",
                                              "TIRE CONTACT",
                                              "FL  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "FR  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "RL  2.20 bar  20 °C",
                                              "5.12 kN  |  slip +13%",
                                              "RR  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "XINPUT CONTROLLER CONNECTED",
                                              "Tab / Menu   Settings",
                                              "C / B Camera · Y roll / cancel · R recover",
                                              "Wheel: zoom · R3: center camera",
                                              "RT: thrust · Left stick: roll / pitch",
                                              "Hold D-pad: lateral thrust",
                                              "RB / V: use reserve · Release RT to cut",
                                              "XYZ ACCELERATION",
                                              "Chassis · bars ±2 g · peaks 1.25 s",
                                              "X · longitudinal",
                                              "+2.55 g",
                                              "+25.0 m/s²   ·   peak +3.00 g",
                                              "Y · lateral",
                                              "+1.53 g",
                                              "+15.0 m/s²   ·   peak 0 g",
                                              "Z · local vertical",
                                              "0 g",
                                              "0 m/s²   ·   peak 0 g",
                                              "World Z -1.00 g   |   Vz -1.2 m/s",
                                              "At rest 0 g · free fall world Z -1 g",
                                              "RCS POWER / THRUST",
                                              "Actual: front + rear per bank",
                                              "LV · left vertical",
                                              "15%   3.0 kN",
                                              "RV · right vertical",
                                              "0%   0 kN",
                                              "LL · left lateral",
                                              "0%   0 kN",
                                              "RL · right lateral",
                                              "38%   1.5 kN",
                                              "% of installed maximum · g = 9.81 m/s²",
                                              "RCS · FLIGHT ENABLED",
                                              "AIR 120.0 / 100 kg   300 bar",
                                              "Balance no margin | Energy 30.00 kWh | Vz 0 m/s",
                                              "RECHARGING 4.3 kW · L3 / G for flight",
                                              "ROLL",
                                              "Vehicle recovered at the selected point.",
                                              "REC  CSV TELEMETRY",
                                              "NUMERICAL FAULT: check the log"};
    // The track name, the roll status and the status message come out as the frame gives them in
    // both languages, while the sector name is translated. Computed figures keep the decimal point
    // here too; only fixed texts such as "1,25 s" have a comma.
    const std::vector<std::string> Spanish = {"PISTA",
                                              "VEHÍCULO · 07:30",
                                              "045",
                                              "km/h",
                                              "R",
                                              "MANUAL",
                                              "5300 RPM    412 Nm    228.8 kW",
                                              "4x4   REDUCTORA   MOTOR ACTIVO",
                                              "FRENO 46% | 400 °C | ABS 2",
                                              "RETENCIÓN 1.3 s",
                                              "J: retención de arranque   K: descenso",
                                              "CONTACTO DE LAS CUBIERTAS",
                                              "DI  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "DD  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "TI  2.20 bar  20 °C",
                                              "5.12 kN  |  slip +13%",
                                              "TD  2.20 bar  20 °C",
                                              "5.12 kN  |  slip 0%",
                                              "MANDO XINPUT CONECTADO",
                                              "Tab / Menú   Configuración",
                                              "C / B Cámara · Y roll / cancelar · R recuperar",
                                              "Rueda: zoom · R3: centrar cámara",
                                              "RT: empuje · Stick L: roll / pitch",
                                              "Cruceta mantenida: empuje lateral",
                                              "RB / V: usar reserva · Soltá RT para cortar",
                                              "ACELERACIÓN XYZ",
                                              "Chasis · barras ±2 g · picos 1,25 s",
                                              "X · longitudinal",
                                              "+2.55 g",
                                              "+25.0 m/s²   ·   pico +3.00 g",
                                              "Y · lateral",
                                              "+1.53 g",
                                              "+15.0 m/s²   ·   pico 0 g",
                                              "Z · vertical local",
                                              "0 g",
                                              "0 m/s²   ·   pico 0 g",
                                              "Z mundo -1.00 g   |   Vz -1.2 m/s",
                                              "Reposo 0 g · caída libre Z mundo -1 g",
                                              "POTENCIA RCS / EMPUJE",
                                              "Real: delantera + trasera por banco",
                                              "VI · vertical izq.",
                                              "15%   3.0 kN",
                                              "VD · vertical der.",
                                              "0%   0 kN",
                                              "LI · lateral izq.",
                                              "0%   0 kN",
                                              "LD · lateral der.",
                                              "38%   1.5 kN",
                                              "% del máximo instalado · g = 9,81 m/s²",
                                              "RCS · VUELO ACTIVADO",
                                              "AIRE 120.0 / 100 kg   300 bar",
                                              "Equilibrio sin margen | Energía 30.00 kWh | Vz 0 m/s",
                                              "RECARGANDO 4.3 kW · L3 / G para vuelo",
                                              "ROLL",
                                              "Vehicle recovered at the selected point.",
                                              "REC  TELEMETRÍA CSV",
                                              "FALLO NUMÉRICO: consultá el registro"};
    const FKorvathHudFrame Frame = MakeBusyFrame();
    ASSERT_TRUE(SaveLanguage("en-US"));
    Draw(Frame);
    EXPECT_EQ(Hud->DrawnTexts, English);
    // The same HUD draws again after the change, so the language has to take effect at the next
    // drawing and not only for a new HUD.
    ASSERT_TRUE(SaveLanguage("es"));
    Draw(Frame);
    EXPECT_EQ(Hud->DrawnTexts, Spanish);
}

// Finds each bar by its top left corner among the canvas tiles, then checks its length and colour.
// All positions are for the 1920 by 1080 canvas, where the scale is 1.
TEST_F(KorvathHUDTest, BarsTakeTheirLengthAndWarningColoursFromTheValues)
{
    using namespace KorvathHudColors;
    const FKorvathHudFrame Frame = MakeBusyFrame();
    Draw(Frame);
    // The tiles at a position, in drawing order.
    const auto TilesAt = [this](double X, double Y)
    {
        std::vector<FCanvasDrawRecord> Found;
        for (const FCanvasDrawRecord& Record : Canvas->GetDrawRecords())
        {
            // The positions are sums of doubles, so they are compared with a small tolerance.
            if (Record.Kind == FCanvasDrawRecord::EKind::Tile && std::abs(Record.Position.X - X) < 1e-9 &&
                std::abs(Record.Position.Y - Y) < 1e-9)
            {
                Found.push_back(Record);
            }
        }
        return Found;
    };
    // The middle of the right column, 1712: the column starts at 1532 and is 360 wide. Bars of
    // positive acceleration start here.
    const double Centre = 1532.0 + 180.0;
    struct FCase
    {
        const char* Name;
        std::vector<FCanvasDrawRecord> Tiles;
        // Where a bar starts at the same corner as its track, the track is drawn first and the bar
        // has index 1. The acceleration bars start in the middle of theirs, so they come first at
        // that point.
        std::size_t Index; // of the bar among the tiles at its position
        double Width;
        FLinearColor Color;
    };
    // 5300 of 5800 rpm is 91%, just above the warning limit. For the axes a half bar of 164 stands
    // for 2 g, 19.6133 m/s²: 25 is cut off at 164 and 15 gives about 125.4. The air bar is not cut
    // off: 1.2 * 328 = 393.6.
    const FCase Cases[] = {
        {"rev bar above 90% warns", TilesAt(46.0, 1080.0 - 214.0 + 109.0), 1, 324.0 * 5300.0 / 5800.0, Warning},
        {"25 m/s2 fills the half bar in alarm", TilesAt(Centre, 318.0 + 64.0 + 40.0), 0, 164.0, Alarm},
        {"15 m/s2 stays in the axis colour", TilesAt(Centre, 318.0 + 118.0 + 40.0), 0, 164.0 * 15.0 / 19.6133, Lateral},
        {"vertical bank", TilesAt(1548.0, 608.0 + 66.0 + 24.0), 1, 0.15 * 328.0, Accent},
        {"air above capacity overruns its track", TilesAt(44.0, 275.0 + 74.0), 1, 1.2 * 328.0, Accent},
    };
    for (const FCase& Case : Cases)
    {
        // Stops before the indexing below when no tile, or only the track, was found at that
        // corner.
        ASSERT_GT(Case.Tiles.size(), Case.Index) << Case.Name;
        const FCanvasDrawRecord& Bar = Case.Tiles[Case.Index];
        EXPECT_NEAR(Bar.Size.X, Case.Width, 1e-9) << Case.Name;
        EXPECT_EQ(Bar.Color, Case.Color) << Case.Name;
    }
    // A wheel in the air warns on its tyre line.
    EXPECT_EQ(FindText("FR  2.20 bar  20 °C")->Color, Warning);
    // The wheel that touches the ground is the counterpart: the same line without the warning
    // colour.
    EXPECT_EQ(FindText("FL  2.20 bar  20 °C")->Color, Primary);
    EXPECT_EQ(FindText("BRAKE 46% | 400 °C | ABS 2")->Color, Warning);
}

// PostRender is the path that needs a vehicle. Without an owning pawn it must leave the canvas
// empty and must not clear the text list.
TEST_F(KorvathHUDTest, FrameWithoutTheVehicleDrawsNothingAndKeepsTheLastTexts)
{
    // Fills the list first, since an empty one could not show that the texts are kept.
    Draw(FKorvathHudFrame());
    const std::vector<std::string> Texts = Hud->DrawnTexts;
    ASSERT_FALSE(Texts.empty());

    // No owning pawn at all: only the base drawing, which is empty.
    Canvas->Init(1920, 1080);
    Hud->PostRender(Canvas);
    EXPECT_TRUE(Canvas->GetDrawRecords().empty());
    EXPECT_EQ(Hud->DrawnTexts, Texts);
}
