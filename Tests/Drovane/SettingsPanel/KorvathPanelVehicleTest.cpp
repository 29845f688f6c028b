// The settings panel's vehicle sections on a running vehicle: their order, that every row writes its own member over
// its own range, the pressure rows, the driven-axle row, the clamped brake fade and the load summary.
#include "KorvathPanelRowFinder.h"
#include "KorvathPanelTestWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Slate/CheckBox.h"
#include "Engine/Slate/ComboButton.h"
#include "Engine/Slate/Slider.h"
#include "Engine/Slate/TextBlock.h"
#include "Engine/Slate/VerticalBox.h"

#include <algorithm>
#include <regex>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

// The vehicle sections' rows are searched from the first of them on.
constexpr const char* FirstVehicleSection = "TRANSMISIÓN";

// Binds the finder to this file's starting section, so the preset and graphics sections, which
// come earlier in the panel, add nothing to the count. Occurrence is zero-based and matters for
// labels that appear twice: the same label gives the front suspension's row with 0 and the rear
// one's with 1. Label is the Spanish source text, as in the tables below.
std::shared_ptr<SWidget> RowAfterLabel(const SKorvathPanel& Panel, const char* Label, int Occurrence = 0)
{
    return KorvathPanelRowFinder::RowAfterLabel(Panel, FirstVehicleSection, Label, Occurrence);
}

// Gives the text block that holds both the label and the value, joined by four spaces, as in
// "Front left (bar)    2.20". A caller may keep the block and read it again after a commit,
// because its text follows the configuration.
std::shared_ptr<STextBlock> LabelLine(const SKorvathPanel& Panel, const char* Label, int Occurrence = 0)
{
    return KorvathPanelRowFinder::LabelLine(Panel, FirstVehicleSection, Label, Occurrence);
}

// The slider works in positions from 0 to 1, not in the member's unit, so callers convert with
// (value - minimum) / (maximum - minimum) and back.
std::shared_ptr<SSlider> SliderAfter(const SKorvathPanel& Panel, const char* Label, int Occurrence = 0)
{
    return KorvathPanelRowFinder::SliderAfter(Panel, FirstVehicleSection, Label, Occurrence);
}

// Occurrence is needed here for the two "Estabilizadora conectada" boxes, 0 for the front bar and
// 1 for the rear.
std::shared_ptr<SCheckBox> CheckBoxLabelled(const SKorvathPanel& Panel, const char* Label, int Occurrence = 0)
{
    return KorvathPanelRowFinder::CheckBoxLabelled(Panel, FirstVehicleSection, Label, Occurrence);
}
} // namespace

// Walks the panel's texts once, moving a start position past each heading it finds. A heading that
// stands too early lies behind that position and is then not found, so one forward search checks
// both presence and order.
TEST_F(KorvathPanelTestWorld, VehicleSectionHeadingsFollowThePresetsAndGraphicsInRebuildOrder)
{
    const char* const Order[] = {
        "PRESETS DE CONDUCCIÓN", "GRÁFICOS Y ANTIALIASING", "TRANSMISIÓN",        "FRENOS Y PENDIENTES", "CUBIERTAS",
        "CHASIS Y SUSPENSIÓN",   "SUSPENSIÓN DELANTERA",    "SUSPENSIÓN TRASERA", "CARGA DISTRIBUIDA",   "DIRECCIÓN"};
    const std::vector<std::string> Texts = KorvathPanelTestWorld::Texts(*Panel());
    // The driving-devices area after them titles its steering channel as the steering section is headed.
    const auto DevicesArea = std::find(Texts.begin(), Texts.end(), Localize("Volante y pedales USB (opcional)"));
    // Stays one past the last heading found. It only moves forward, which is what makes the search
    // sensitive to order.
    auto From = Texts.begin();
    for (const char* Heading : Order)
    {
        SCOPED_TRACE(Heading);
        const auto Found = std::find(From, Texts.end(), Localize(Heading));
        // Has to stop the test, since the step to Found + 1 below is not valid from the end of the
        // list.
        ASSERT_NE(Found, Texts.end()) << "missing or out of order";
        // The forward search alone would accept a section that was built twice, so the heading is
        // also counted. The count ends at the devices area because the steering channel there
        // repeats the steering heading and would make it 2.
        EXPECT_EQ(std::count(Texts.begin(), DevicesArea, Localize(Heading)), 1);
        From = Found + 1;
    }
}

// Compares whole configurations instead of the one member, so a slider that is wired to a
// neighbour's member, or that changes a second one, fails as well. Both ends of the range are
// committed, which pins the minimum and the maximum of each row.
TEST_F(KorvathPanelTestWorld, EverySliderWritesOnlyItsOwnMemberAtBothEndsOfItsRange)
{
    struct FCase
    {
        const char* Label;
        int Occurrence; // the two suspension sections share their labels: 0 front, 1 rear
        // A pointer to member lets a single loop set any of the double fields by name, so a new
        // slider needs just a new table line.
        double FConfiguration::*Member;
        double Minimum;
        double Maximum;
    };
    // Minimum and Maximum are the member's values at positions 0 and 1, so a changed range in the
    // panel needs the same change here. Rows with a shared label come in pairs, front then rear,
    // and each of the pair names a different member: "Resorte por lado (N/m)" is SpringRate at 0
    // and RearSpringRate at 1.
    const FCase Cases[] = {
        {"Torque máximo (Nm)", 0, &FConfiguration::PeakTorque, 100.0, 650.0},
        {"Relación final", 0, &FConfiguration::FinalDrive, 2.5, 5.5},
        {"Relación reductora", 0, &FConfiguration::LowRangeRatio, 1.5, 4.0},
        {"Tiempo de retención (s)", 0, &FConfiguration::HillHoldSeconds, 0.5, 4.0},
        {"Velocidad de descenso (m/s)", 0, &FConfiguration::DescentSpeed, 0.8, 5.0},
        {"Torque de freno nominal (Nm)", 0, &FConfiguration::MaxBrakeTorque, 1000.0, 4000.0},
        {"Reparto delantero base", 0, &FConfiguration::BrakeFrontFraction, 0.5, 0.8},
        {"Aplicación de presión (s)", 0, &FConfiguration::BrakeApplySeconds, 0.02, 0.3},
        {"Liberación de presión (s)", 0, &FConfiguration::BrakeReleaseSeconds, 0.02, 0.3},
        {"Inicio de pérdida térmica (°C)", 0, &FConfiguration::BrakeFadeStart, 150.0, 500.0},
        {"Temperatura de pérdida máxima (°C)", 0, &FConfiguration::BrakeFadeEnd, 550.0, 1000.0},
        {"Radio sin carga (m)", 0, &FConfiguration::Radius, 0.3, 0.6},
        {"Ancho (m)", 0, &FConfiguration::TireWidth, 0.18, 0.4},
        {"Rigidez vertical nominal (N/m)", 0, &FConfiguration::TireStiffness, 100000.0, 400000.0},
        {"Masa base suspendida (kg)", 0, &FConfiguration::SprungMass, 800.0, 3500.0},
        {"Media masa de cada eje (kg)", 0, &FConfiguration::UnsprungMass, 20.0, 100.0},
        {"Altura CG base relativo (m)", 0, &FConfiguration::ComHeightOffset, -0.4, 0.2},
        {"Resorte por lado (N/m)", 0, &FConfiguration::SpringRate, 20000.0, 100000.0},
        {"Resorte por lado (N/m)", 1, &FConfiguration::RearSpringRate, 20000.0, 100000.0},
        {"Amortiguación compresión (Ns/m)", 0, &FConfiguration::CompressionDamping, 1000.0, 8000.0},
        {"Amortiguación compresión (Ns/m)", 1, &FConfiguration::RearCompressionDamping, 1000.0, 8000.0},
        {"Amortiguación extensión (Ns/m)", 0, &FConfiguration::ReboundDamping, 1000.0, 10000.0},
        {"Amortiguación extensión (Ns/m)", 1, &FConfiguration::RearReboundDamping, 1000.0, 10000.0},
        {"Longitud de referencia (m)", 0, &FConfiguration::RestLength, 0.3, 0.65},
        {"Longitud de referencia (m)", 1, &FConfiguration::RearRestLength, 0.3, 0.65},
        {"Recorrido compresión (m)", 0, &FConfiguration::MaxCompression, 0.15, 0.28},
        {"Recorrido compresión (m)", 1, &FConfiguration::RearMaxCompression, 0.15, 0.28},
        {"Recorrido extensión (m)", 0, &FConfiguration::MaxDroop, 0.04, 0.18},
        {"Recorrido extensión (m)", 1, &FConfiguration::RearMaxDroop, 0.04, 0.18},
        {"Barra estabilizadora (N/m)", 0, &FConfiguration::AntiRollRate, 0.0, 30000.0},
        {"Barra estabilizadora (N/m)", 1, &FConfiguration::RearAntiRollRate, 0.0, 30000.0},
        {"Inercia de balanceo del eje (kg m²)", 0, &FConfiguration::FrontAxleRollInertia, 20.0, 180.0},
        {"Inercia de balanceo del eje (kg m²)", 1, &FConfiguration::RearAxleRollInertia, 20.0, 180.0},
        {"Longitud de brazos (m)", 0, &FConfiguration::FrontRadiusArmLength, 0.85, 1.4},
        {"Longitud de brazos (m)", 1, &FConfiguration::RearRadiusArmLength, 0.85, 1.4},
        {"Conductor (kg)", 0, &FConfiguration::DriverMass, 0.0, 120.0},
        {"Acompañante (kg)", 0, &FConfiguration::PassengerMass, 0.0, 120.0},
        {"Equipaje trasero (kg)", 0, &FConfiguration::CargoMass, 0.0, 500.0},
        {"Desplazamiento lateral del equipaje (m)", 0, &FConfiguration::CargoOffsetY, -0.65, 0.65},
        {"Carga en techo (kg)", 0, &FConfiguration::RoofMass, 0.0, 200.0},
        {"Combustible (kg)", 0, &FConfiguration::FuelMass, 0.0, 90.0},
        {"Ángulo máximo de dirección (grados)", 0, &FConfiguration::SteeringDegrees, 20.0, 42.0},
        {"Zona muerta del mando", 0, &FConfiguration::DeadZone, 0.0, 0.3},
        {"Suavizado de dirección (s; mayor = más gradual)", 0, &FConfiguration::SteeringResponseSeconds, 0.04, 0.3},
        {"Curva del stick (mayor = más precisión al centro)", 0, &FConfiguration::GamepadSteeringExponent, 1.0, 2.5},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Label) + " #" + std::to_string(Case.Occurrence));
        const std::shared_ptr<SSlider> Slider = SliderAfter(*Made, Case.Label, Case.Occurrence);
        ASSERT_NE(Slider, nullptr);
        // Taken anew for each row, after the row before it has been put back, so both ends are
        // judged against the same starting state.
        const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
        for (const float Position : {1.0f, 0.0f})
        {
            FConfiguration Expected = Before;
            // Linear mapping from position to value: the final drive row gives 2.5 + 1 * (5.5 -
            // 2.5) = 5.5 and then 2.5 + 0 = 2.5. Positions 1 and 0 convert exactly from float to
            // double, so they add no rounding error to the exact comparison below.
            Expected.*Case.Member = Case.Minimum + Position * (Case.Maximum - Case.Minimum);
            // Limits between members can change what a write leaves behind, as with the brake fade
            // end, which is held above its onset. The expected state therefore goes through the
            // same rules before it is compared.
            Expected.Sanitize();
            Slider->CommitValue(Position, false);
            EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Expected) << "position " << Position;
        }
        FConfiguration Restore = Before;
        // Puts the row back, as the loop ends at the minimum. Without this the peak torque would
        // stay at 100 Nm and later rows would run on a vehicle with more and more members at their
        // lowest values.
        ASSERT_TRUE(Vehicle()->ApplyConfiguration(Restore, false));
    }
}

// Toggles each box twice. The first toggle must change one flag and nothing else, and the second
// must bring back the full starting configuration, which also leaves the vehicle ready for the
// next row.
TEST_F(KorvathPanelTestWorld, CheckBoxesOfTheVehicleSectionsEachFlipTheirOwnFlag)
{
    struct FCase
    {
        const char* Label;
        int Occurrence;
        bool FConfiguration::*Member;
    };
    const FCase Cases[] = {
        {"Caja automática con convertidor", 0, &FConfiguration::Automatic},
        {"Asistencia de embrague en caja manual", 0, &FConfiguration::AssistedClutch},
        {"Tracción 4x4", 0, &FConfiguration::FourWheelDrive},
        {"Reductora", 0, &FConfiguration::LowRange},
        {"Bloqueo diferencial delantero", 0, &FConfiguration::FrontLock},
        {"Bloqueo diferencial trasero", 0, &FConfiguration::RearLock},
        {"Diferenciales autoblocantes", 0, &FConfiguration::LimitedSlip},
        {"ABS por rueda", 0, &FConfiguration::Abs},
        {"Reparto electrónico EBD", 0, &FConfiguration::Ebd},
        {"Retención de arranque en pendiente (J)", 0, &FConfiguration::HillStartAssist},
        {"Control de descenso (K)", 0, &FConfiguration::HillDescent},
        {"Estabilizadora conectada", 0, &FConfiguration::FrontBarConnected},
        {"Estabilizadora conectada", 1, &FConfiguration::RearBarConnected},
    };
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.Label) + " #" + std::to_string(Case.Occurrence));
        const std::shared_ptr<SCheckBox> Box = CheckBoxLabelled(*Made, Case.Label, Case.Occurrence);
        ASSERT_NE(Box, nullptr);
        const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
        EXPECT_EQ(Box->IsChecked(), Before.*Case.Member);
        // Not sanitised, unlike in the slider test: a flipped flag is expected to leave all other
        // members as they were. Switching 4x4, for example, must not touch the stored axle or the
        // low range.
        FConfiguration Expected = Before;
        Expected.*Case.Member = !(Before.*Case.Member);
        Box->ToggleCheckedState();
        EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Expected) << Vehicle()->StatusMessage;
        // Reads the box again after the write, so it has to show the vehicle's new value and not
        // just have passed it on.
        EXPECT_EQ(Box->IsChecked(), Expected.*Case.Member);
        Box->ToggleCheckedState();
        EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Before);
    }
}

// Each wheel's pressure is an element of one array, so these rows cannot go in the table of member
// pointers and are checked here, with the text and the slider position as well.
TEST_F(KorvathPanelTestWorld, PressureRowsSpanPointEightToThreePointFiveBarPerWheel)
{
    // The order is that of the PressureBar index: 0 front left, 1 front right, 2 rear left, 3 rear
    // right.
    const char* const Labels[] = {"Delantera izquierda (bar)", "Delantera derecha (bar)", "Trasera izquierda (bar)",
                                  "Trasera derecha (bar)"};
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::vector<std::string> Texts = KorvathPanelTestWorld::Texts(*Made);
    // Spelled out in English on purpose of comparison: the checks below pass the label through
    // Localize on both sides and would still agree if it returned the Spanish text unchanged.
    EXPECT_NE(std::find(Texts.begin(), Texts.end(), "Front left (bar)    2.20"), Texts.end());
    for (std::size_t Wheel = 0; Wheel < 4; ++Wheel)
    {
        SCOPED_TRACE(Labels[Wheel]);
        const std::shared_ptr<SSlider> Slider = SliderAfter(*Made, Labels[Wheel]);
        const std::shared_ptr<STextBlock> Label = LabelLine(*Made, Labels[Wheel]);
        ASSERT_NE(Slider, nullptr);
        // Wheels already handled stay at 0.80 bar, so finding 2.20 here also shows that their rows
        // did not write to this wheel.
        EXPECT_EQ(Label->GetText(), Localize(Labels[Wheel]) + "    2.20");
        // The range is 3.5 - 0.8 = 2.7 bar wide, so 2.2 bar sits at 1.4 / 2.7, about 0.52.
        EXPECT_FLOAT_EQ(Slider->GetValue(), static_cast<float>((2.2 - 0.8) / 2.7));

        struct FEnd
        {
            float Position;
            double Pressure; // bar
            const char* Shown;
        };
        for (const FEnd& End : {FEnd{1.0f, 3.5, "    3.50"}, FEnd{0.0f, 0.8, "    0.80"}})
        {
            // Taken before each commit and not once per wheel, because the second step starts from
            // the 3.50 bar left by the first.
            const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
            Slider->CommitValue(End.Position, false);
            FConfiguration Expected = Before;
            Expected.PressureBar[Wheel] = End.Pressure;
            EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Expected) << End.Shown;
            EXPECT_EQ(Label->GetText(), Localize(Labels[Wheel]) + End.Shown);
            EXPECT_FLOAT_EQ(Slider->GetValue(), End.Position);
        }
    }
}

// The row and its text are looked up once and kept while the configuration changes under them, so
// they must follow the vehicle without the panel being rebuilt.
TEST_F(KorvathPanelTestWorld, FourWheelDriveDisablesTheDrivenAxleRowWhichStillShowsTheStoredAxle)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    const std::shared_ptr<SWidget> Row = RowAfterLabel(*Made, "Tren motriz en 4x2");
    ASSERT_NE(Row, nullptr);
    // The cast below does not check the type, so it has to be settled here first.
    ASSERT_EQ(Row->GetType(), "SComboButton");
    const std::shared_ptr<SComboButton> Combo = std::static_pointer_cast<SComboButton>(Row);
    const std::vector<std::shared_ptr<SWidget>> Shown = FindWidgets(Combo, "STextBlock");
    // With exactly one text block inside the button, the first one found must be the axle
    // currently shown.
    ASSERT_EQ(Shown.size(), 1u);
    const std::shared_ptr<STextBlock> Axle = std::static_pointer_cast<STextBlock>(Shown.front());
    EXPECT_EQ(Combo->GetToolTipText(), Localize("Desactivá 4x4 para elegir el tren motriz en 4x2."));

    struct FCase
    {
        const char* Name;
        bool bFourWheelDrive;
        // 0 is the rear axle and 1 the front, as the Shown column pairs them.
        std::int32_t StoredAxle;
        bool bEnabled;
        const char* Shown;
    };
    // A four-wheel case has to come last: the toggle after the loop is meant to switch 4x4 off and
    // would switch it on after a two-wheel case.
    const FCase Cases[] = {{"two-wheel rear", false, 0, true, "Trasero"},
                           {"two-wheel front", false, 1, true, "Delantero"},
                           {"four-wheel, front stored", true, 1, false, "Delantero"},
                           {"four-wheel, rear stored", true, 0, false, "Trasero"}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FConfiguration Configuration = Vehicle()->GetConfigurationSnapshot();
        Configuration.FourWheelDrive = Case.bFourWheelDrive;
        Configuration.TwoWheelDriveAxle = Case.StoredAxle;
        ASSERT_TRUE(Vehicle()->ApplyConfiguration(Configuration, false));
        EXPECT_EQ(Combo->IsEnabled(), Case.bEnabled);
        EXPECT_EQ(Axle->GetText(), Localize(Case.Shown));
    }

    // Turning four-wheel drive off through its own row enables the axle choice again, and the menu opens.
    CheckBoxLabelled(*Made, "Tracción 4x4")->ToggleCheckedState();
    EXPECT_TRUE(Combo->IsEnabled());
    Combo->SetIsOpen(true);
    EXPECT_TRUE(Combo->IsOpen());
    // The open menu is held by the application, not by this test, so it is closed before the test
    // ends.
    FSlateApplication::Get().DismissAllMenus();
}

// Asks for a fade end that lies within the slider's own range but too close to the onset, then
// checks that the stored value, the label and the slider position all show the corrected value and
// not the requested one.
TEST_F(KorvathPanelTestWorld, BrakeFadeEndStaysAHundredDegreesAboveTheOnset)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    FConfiguration Configuration = Vehicle()->GetConfigurationSnapshot();
    // The top of the onset slider's range, which lifts the lowest allowed fade end to 600, above
    // the 550 where the fade end slider begins.
    Configuration.BrakeFadeStart = 500.0;
    ASSERT_TRUE(Vehicle()->ApplyConfiguration(Configuration, false));
    const std::shared_ptr<SSlider> FadeEnd = SliderAfter(*Made, "Temperatura de pérdida máxima (°C)");
    ASSERT_NE(FadeEnd, nullptr);

    // Requests 560 °C, which is 10 / 450 of the way from 550 to 1000. It is less than 500 + 100,
    // so 600 is stored.
    FadeEnd->CommitValue(static_cast<float>((560.0 - 550.0) / 450.0), false);
    EXPECT_EQ(Vehicle()->GetConfigurationSnapshot().BrakeFadeEnd, 600.0);
    EXPECT_EQ(LabelLine(*Made, "Temperatura de pérdida máxima (°C)")->GetText(),
              Localize("Temperatura de pérdida máxima (°C)") + "    600.00");
    // The handle moves to the stored value: 600 - 550 = 50 of the 450 degrees, about 0.11 instead
    // of the 0.02 committed.
    EXPECT_FLOAT_EQ(FadeEnd->GetValue(), static_cast<float>(50.0 / 450.0));
}

TEST_F(KorvathPanelTestWorld, RoofLoadRaisesTheSummarisedMassOnTheNextFrame)
{
    const std::shared_ptr<SKorvathPanel> Made = Panel();
    // The two raw strings join into one pattern for the whole summary, so a change in its wording
    // or number format also stops the match. Inside a raw string \n reaches the regex as an
    // escape, which matches the line break. The one group captures the mass.
    const std::regex MassLine(R"(^Sprung mass: (\d+) kg \| CG: -?\d+\.\d{3}, -?\d+\.\d{3}, -?\d+\.\d{3} m\n)"
                              R"(Current front / rear load: -?\d+ / -?\d+ N\nBars: connect or disconnect below 3\.6 )"
                              R"(km/h with the throttle released\.$)");
    const auto SummarisedMass = [&]()
    {
        std::smatch Match;
        const std::string Text = Made->GetLoadSummaryText();
        // A summary that does not fit the pattern gives -1, which fails both the check for a
        // positive mass and the later comparison.
        return std::regex_match(Text, Match, MassLine) ? std::stoi(Match[1].str()) : -1;
    };
    RunFrames(30);
    const int Before = SummarisedMass();
    ASSERT_GT(Before, 0) << Made->GetLoadSummaryText();

    // Half of the 0 to 200 kg range, so 100 kg. A whole number keeps the difference exact although
    // the summary shows the mass without decimals.
    SliderAfter(*Made, "Carga en techo (kg)")->CommitValue(0.5f, false);
    // The summary is read after a frame has run, as it takes up the new load then and not
    // necessarily at the commit.
    RunFrames(1);
    EXPECT_EQ(SummarisedMass(), Before + 100);
    const std::vector<std::string> Texts = KorvathPanelTestWorld::Texts(*Made);
    EXPECT_NE(std::find(Texts.begin(), Texts.end(), Made->GetLoadSummaryText()), Texts.end());
}

// The panel is built with a null owner while the world's vehicle keeps running beside it, so that
// vehicle can show whether a commit on the ownerless panel reaches it.
TEST_F(KorvathPanelTestWorld, WithoutAnOwnerTheVehicleRowsShowTheirFallbacksAndDoNothing)
{
    const std::shared_ptr<SKorvathPanel> Orphan = MakePanel("", nullptr);
    EXPECT_EQ(Orphan->GetLoadSummaryText(), "");
    EXPECT_EQ(LabelLine(*Orphan, "Delantera izquierda (bar)")->GetText(),
              Localize("Delantera izquierda (bar)") + "    0.00");
    const std::shared_ptr<SSlider> Pressure = SliderAfter(*Orphan, "Delantera izquierda (bar)");
    // The row's mapping would put 0.00 bar at (0 - 0.8) / 2.7, about -0.30, but the slider has to
    // stay at its lower end.
    EXPECT_FLOAT_EQ(Pressure->GetValue(), 0.0f);
    const FConfiguration Before = Vehicle()->GetConfigurationSnapshot();
    Pressure->CommitValue(1.0f, false);
    EXPECT_TRUE(Vehicle()->GetConfigurationSnapshot() == Before);

    const std::shared_ptr<SWidget> Axle = RowAfterLabel(*Orphan, "Tren motriz en 4x2");
    ASSERT_NE(Axle, nullptr);
    EXPECT_FALSE(Axle->IsEnabled());
    // Without a stored axle to read, the row shows the same text as for axle 0, and it is disabled
    // although no four-wheel drive is on for this panel.
    EXPECT_EQ(std::static_pointer_cast<STextBlock>(FindWidgets(Axle, "STextBlock").front())->GetText(),
              Localize("Trasero"));
}
