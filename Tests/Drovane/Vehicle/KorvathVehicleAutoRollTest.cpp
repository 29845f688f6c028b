// What the game thread shows of the automatic roll, in Spanish: the compact and long status lines for the records
// the physics step leaves, and the announcements of refusals and phases.
#include "KorvathAutoRollWorld.h"

#include "Drovane/Shared/KorvathLocalization.h"

#include <functional>

namespace
{
// Fixture for tests that read Spanish text from a flying vehicle. StartFlyingInSpanish changes the
// language and TearDown puts it back, so a test needs no clean-up of its own.
class KorvathVehicleAutoRoll : public KorvathAutoRollWorld
{
protected:
    void StartFlyingInSpanish(double CapacityKg)
    {
        StartFlying(CapacityKg);
        ASSERT_TRUE(SaveLanguage("es")); // into the test's own saved-data folder
    }

    // The language is reached through free functions and not through the fixture, so it is put
    // back here before the world goes down. A test that failed before switching skips the save.
    void TearDown() override
    {
        if (IsSpanishLanguage())
        {
            SaveLanguage("en");
        }
        KorvathAutoRollWorld::TearDown();
    }
};

// Shared by two texts that wrap it differently: the long line puts "Roll Y: " before it, the
// announcement puts the estimate after it.
const std::string NoAir = "Aire insuficiente para roll y aterrizaje. Recargá o aumentá la capacidad en Tab.";
} // namespace

TEST_F(KorvathVehicleAutoRoll, StatusLinesFollowTheRecord)
{
    StartFlyingInSpanish(250.0);
    struct FCase
    {
        const char* Name;
        std::function<void(FKorvathAutoRollState&)> Change;
        std::string Compact;
        std::string Long;
    };
    // Numbers are rounded for display: 120.4 shows as 120°, 156.61 as 157 kg, 300.2 as 300 kg and
    // 0.363 as 0.36 m/s.
    const FCase Cases[] = {
        {"ready", [](FKorvathAutoRollState&) {}, "Y: roll automático 11 fases | R: recuperar",
         "Y: despegue, roll izquierdo de 11 fases y aterrizaje | Controles sueltos y aire suficiente"},
        {"phase 5 at 120.4 degrees",
         [](FKorvathAutoRollState& R)
         {
             R.Phase = 5;
             R.TravelDegrees = 120.4;
         },
         "ROLL 5/11 · LI: verticales apagados · 120°",
         "ROLL AUTOMÁTICO 5/11 · LI: verticales apagados · 120° | Y cancela"},
        {"running with an old refusal",
         [](FKorvathAutoRollState& R)
         {
             // Both fields are set on purpose: a phase in progress must win over a refusal left in
             // the record.
             R.Phase = 1;
             R.Rejection = 6;
         },
         "ROLL 1/11 · Despegue y ascenso · 0°", "ROLL AUTOMÁTICO 1/11 · Despegue y ascenso · 0° | Y cancela"},
        {"refused for air",
         [](FKorvathAutoRollState& R)
         {
             R.Rejection = 6;
             R.RequiredAirKg = 156.61;
         },
         "Y: requiere aprox. 157 kg de aire", "Roll Y: " + NoAir + " (estimación 157 kg)"},
        {"refused for thrust",
         [](FKorvathAutoRollState& R)
         {
             // With code 5 the compact line drops the kilograms that code 6 shows, while the long
             // line gives the estimate for both.
             R.Rejection = 5;
             R.RequiredAirKg = 300.2;
         },
         "Y: condiciones de inicio no cumplidas",
         "Roll Y: Empuje, caudal o presión insuficientes para el perfil automático. (estimación 300 kg)"},
        {"landed",
         [](FKorvathAutoRollState& R)
         {
             R.Phase = 12;
             R.TouchdownNormalSpeedMps = 0.363;
         },
         "Roll completo · contacto 0.36 m/s", "Roll completo · aterrizaje 0.36 m/s · Y repite con el aire restante"},
        {"cancelled by the pilot", [](FKorvathAutoRollState& R) { R.Phase = 13; },
         "Y: roll automático 11 fases | R: recuperar", "Cancelado: control manual"},
    };
    for (const FCase& Case : Cases)
    {
        {
            // The inner scope releases the lock before the status texts are built below.
            FScopeLock Lock(Car->VehicleLock);
            // Starting from a default record keeps one case's values, such as the 300.2 kg
            // estimate, out of the next.
            Car->AutoRoll = FKorvathAutoRollState();
            Case.Change(Car->AutoRoll);
        }
        EXPECT_EQ(Car->BuildAutoRollStatusText(true), Case.Compact) << Case.Name;
        EXPECT_EQ(Car->BuildAutoRollStatusText(false), Case.Long) << Case.Name;
        const std::string Rcs = Car->BuildRcsStatusText();
        // Without a newline rfind gives npos, and adding 1 wraps to 0, so the whole text would be
        // compared.
        EXPECT_EQ(Rcs.substr(Rcs.rfind('\n') + 1), Case.Long) << "the kit's status ends with the long line";
    }

    // Neither flying nor armed: Y recovers.
    Car->RcsFlightState.Flying = false;
    {
        // The last case left phase 13 in the record; it is cleared so that only the flight and
        // armed flags decide the text.
        FScopeLock Lock(Car->VehicleLock);
        Car->AutoRoll = FKorvathAutoRollState();
        Car->PublishedRcsState.bArmed = false;
    }
    EXPECT_EQ(Car->BuildAutoRollStatusText(true), "Y / R: recuperar | X / G: activar vuelo");
    EXPECT_EQ(Car->BuildAutoRollStatusText(false),
              "Y recupera en conducción. Activá vuelo para usar Y como roll automático.");
}

TEST_F(KorvathVehicleAutoRoll, RefusalIsAnnouncedAndAgainWhenTheRequestIsRepeated)
{
    // 100 kg is below the 157 kg estimate, so the request is refused for air.
    StartFlyingInSpanish(100.0);
    const std::string Expected = NoAir + " Aire estimado: 157 kg.";
    Tap("Y");
    EXPECT_EQ(Car->StatusMessage, Expected);
    // The range allows a six-second message that has already run for up to a tenth of a second.
    EXPECT_GT(Car->StatusMessageSeconds, 5.9f);
    EXPECT_LE(Car->StatusMessageSeconds, 6.0f);
    EXPECT_EQ(Car->BuildAutoRollStatusText(true), "Y: requiere aprox. 157 kg de aire");

    // Emptied so that a second announcement of the same text would be noticed.
    Car->StatusMessage.clear();
    Drive(10);
    EXPECT_EQ(Car->StatusMessage, "") << "an unchanged refusal is announced once";
    Tap("Y");
    EXPECT_EQ(Car->StatusMessage, Expected) << "the repeated request's refusal";
    EXPECT_EQ(Car->AutoRollRequestCount, 2);
}

TEST_F(KorvathVehicleAutoRoll, AcceptedRequestAnnouncesEachPhase)
{
    StartFlyingInSpanish(250.0);
    Tap("Y");
    EXPECT_EQ(Car->StatusMessage, "Roll automático: Despegue y ascenso");
    EXPECT_GT(Car->StatusMessageSeconds, 3.9f);
    // The game thread sees a phase the frame after the step that entered it; a phase shorter than a frame may go
    // unannounced, but the announcements follow the phases in order.
    std::int32_t Announced = 1;
    for (int Frame = 0; Frame < 600 && Announced < 12; ++Frame)
    {
        Drive(1);
        // Searches only later phases, so a skipped one is accepted: from 3, a message naming phase
        // 5 moves Announced to 5. A step backwards matches nothing here and fails the comparison
        // below.
        for (std::int32_t Phase = Announced + 1; Phase <= 12; ++Phase)
        {
            if (Car->StatusMessage == "Roll automático: " + GetAutoRollPhaseName(Phase))
            {
                Announced = Phase;
            }
        }
        EXPECT_EQ(Car->StatusMessage, "Roll automático: " + GetAutoRollPhaseName(Announced)) << Frame;
    }
    EXPECT_EQ(Announced, 12);
    EXPECT_EQ(Car->StatusMessage, "Roll automático: Aterrizaje completado");
}
