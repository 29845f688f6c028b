/*
 * Checks FKorvathVehicleConfiguration against a table that gives the default, limits and
 * non-finite replacement of its fields. A row reaches its field through an untyped address and a
 * kind, so the helpers can read, set and compare records by walking the table. The tests call
 * Sanitize on single bad values, linked fields and random mixtures, and look for clamping,
 * fallbacks, untouched flags and a stable second pass. A field left out of the table would also
 * escape the bitwise comparison, which is why the row count and order are tested too.
 */
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
using FConfiguration = FKorvathVehicleConfiguration;

// Tells the helpers which type lies behind a row's void pointer: double, bool or int32_t. A wrong
// kind would read or compare the wrong type.
enum class EFieldKind
{
    Number,
    Flag,
    Integer,
};

// Expected behaviour of one field or one array element. Flags and the integer have no range here;
// their rules are checked in separate tests.
struct FFieldCase
{
    const char* Name;
    EFieldKind Kind;
    double Default;
    double Minimum;   // numbers only
    double Maximum;   // numbers only
    double NonFinite; // what a NaN or an infinity becomes
    // A function is used because a pointer to member cannot name an array element such as
    // Gears[2]. The lambdas capture nothing, which lets them convert to this plain pointer type.
    void* (*Address)(FConfiguration&);
};

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The field's own text becomes the row name, so PressureBar[0] is reported with its index. Default
// appears twice because a non-finite number returns to it.
#define NUMBER(Field, Default, Minimum, Maximum)                                                                       \
    {                                                                                                                  \
#Field, EFieldKind::Number, Default, Minimum, Maximum, Default,                                                \
            [](FConfiguration & C) -> void* { return &C.Field; }                                                       \
    }
// Gears differ from the other numbers: all share the range 0.4 to 5.0, and a non-finite one
// becomes 1.0 and not its default, so NaN in Gears[0] gives 1.0 and not 4.16.
#define GEAR(Index, Default)                                                                                           \
    {                                                                                                                  \
        "Gears[" #Index "]", EFieldKind::Number, Default, 0.4, 5.0, 1.0,                                               \
            [](FConfiguration& C) -> void* { return &C.Gears[Index]; }                                                 \
    }
#define FLAG(Field, Default)                                                                                           \
    {                                                                                                                  \
#Field, EFieldKind::Flag, Default ? 1.0 : 0.0, 0, 0, 0, [](FConfiguration & C) -> void* { return &C.Field; }   \
    }

// Every field in declaration order. BrakeFadeEnd's minimum is that of the default BrakeFadeStart (350 + 100).
const FFieldCase Fields[] = {
    NUMBER(SprungMass, 1850, 800, 3500),
    NUMBER(UnsprungMass, 47.5, 20, 100),
    NUMBER(Wheelbase, 2.9, 2, 4),
    NUMBER(Track, 1.68, 1.3, 2.4),
    NUMBER(ComHeightOffset, -0.22, -0.4, 0.2),
    NUMBER(Radius, 0.435, 0.3, 0.6),
    NUMBER(TireWidth, 0.265, 0.18, 0.4),
    NUMBER(WheelInertia, 2.7, 1, 8),
    NUMBER(SpringRate, 43000, 20000, 100000),
    NUMBER(CompressionDamping, 2800, 1000, 8000),
    NUMBER(ReboundDamping, 4200, 1000, 10000),
    NUMBER(RestLength, 0.46, 0.3, 0.65),
    NUMBER(MaxCompression, 0.23, 0.15, 0.28),
    NUMBER(MaxDroop, 0.12, 0.04, 0.18),
    NUMBER(AntiRollRate, 9000, 0, 30000),
    NUMBER(TireStiffness, 200000, 100000, 400000),
    NUMBER(TireDamping, 350, 100, 1000),
    NUMBER(RearSpringRate, 43000, 20000, 100000),
    NUMBER(RearCompressionDamping, 2800, 1000, 8000),
    NUMBER(RearReboundDamping, 4200, 1000, 10000),
    NUMBER(RearRestLength, 0.46, 0.3, 0.65),
    NUMBER(RearMaxCompression, 0.23, 0.15, 0.28),
    NUMBER(RearMaxDroop, 0.12, 0.04, 0.18),
    NUMBER(RearAntiRollRate, 9000, 0, 30000),
    NUMBER(FrontAxleRollInertia, 55, 20, 180),
    NUMBER(RearAxleRollInertia, 55, 20, 180),
    NUMBER(FrontRadiusArmLength, 0.95, 0.85, 1.4),
    NUMBER(RearRadiusArmLength, 0.95, 0.85, 1.4),
    FLAG(FrontBarConnected, true),
    FLAG(RearBarConnected, true),
    NUMBER(DriverMass, 0, 0, 120),
    NUMBER(PassengerMass, 0, 0, 120),
    NUMBER(CargoMass, 0, 0, 500),
    NUMBER(RoofMass, 0, 0, 200),
    NUMBER(FuelMass, 0, 0, 90),
    NUMBER(CargoOffsetY, 0, -0.65, 0.65),
    NUMBER(RcsEquipmentMass, 0, 0, 1000),
    NUMBER(RcsAirMass, 0, 0, 300),
    NUMBER(LongitudinalStiffness, 90000, 30000, 160000),
    NUMBER(LateralStiffness, 78000, 30000, 160000),
    NUMBER(RelaxationLength, 0.22, 0.05, 0.6),
    NUMBER(PressureBar[0], 2.2, 0.8, 3.5),
    NUMBER(PressureBar[1], 2.2, 0.8, 3.5),
    NUMBER(PressureBar[2], 2.2, 0.8, 3.5),
    NUMBER(PressureBar[3], 2.2, 0.8, 3.5),
    NUMBER(PeakTorque, 360, 100, 650),
    NUMBER(EngineInertia, 0.32, 0.15, 1),
    NUMBER(IdleRpm, 850, 650, 1200),
    NUMBER(MaxRpm, 5800, 4000, 7500),
    GEAR(0, 4.16),
    GEAR(1, 2.37),
    GEAR(2, 1.56),
    GEAR(3, 1.15),
    GEAR(4, 0.86),
    GEAR(5, 0.67),
    NUMBER(ReverseRatio, 3.8, 2, 5),
    NUMBER(FinalDrive, 3.73, 2.5, 5.5),
    NUMBER(LowRangeRatio, 2.48, 1.5, 4),
    NUMBER(Efficiency, 0.92, 0.7, 1),
    NUMBER(ClutchCapacity, 650, 300, 1000),
    NUMBER(MaxBrakeTorque, 2600, 1000, 4000),
    NUMBER(BrakeApplySeconds, 0.07, 0.02, 0.3),
    NUMBER(BrakeReleaseSeconds, 0.05, 0.02, 0.3),
    NUMBER(BrakeHeatCapacity, 18000, 8000, 40000),
    NUMBER(BrakeCooling, 35, 10, 100),
    NUMBER(BrakeFadeStart, 350, 150, 500),
    NUMBER(BrakeFadeEnd, 700, 450, 1000),
    NUMBER(HillHoldSeconds, 2, 0.5, 4),
    NUMBER(DescentSpeed, 2, 0.8, 5),
    FLAG(Ebd, true),
    FLAG(HillStartAssist, true),
    FLAG(HillDescent, false),
    NUMBER(BrakeFrontFraction, 0.64, 0.5, 0.8),
    NUMBER(DragArea, 0.95, 0.4, 1.8),
    NUMBER(AmbientC, 20, -10, 45),
    NUMBER(SteeringDegrees, 34, 20, 42),
    NUMBER(SteeringRate, 1.8, 0.3, 4),
    NUMBER(DeadZone, 0.045, 0, 0.3),
    NUMBER(SteeringResponseSeconds, 0.1, 0.04, 0.3),
    NUMBER(GamepadSteeringExponent, 1.35, 1, 2.5),
    FLAG(Automatic, true),
    FLAG(AssistedClutch, true),
    FLAG(FourWheelDrive, false),
    FLAG(LowRange, false),
    {"TwoWheelDriveAxle", EFieldKind::Integer, 0, 0, 1, 0,
     [](FConfiguration& C) -> void* { return &C.TwoWheelDriveAxle; }},
    FLAG(FrontLock, false),
    FLAG(RearLock, false),
    FLAG(LimitedSlip, false),
    FLAG(Abs, true),
};

#undef NUMBER
#undef GEAR
#undef FLAG

// Brings each kind to a double so that one comparison fits all rows; an int32_t is exactly
// representable as a double.
double Read(const FFieldCase& Field, FConfiguration& Configuration)
{
    void* Address = Field.Address(Configuration);
    switch (Field.Kind)
    {
    case EFieldKind::Number:
        return *static_cast<double*>(Address);
    case EFieldKind::Flag:
        return *static_cast<bool*>(Address) ? 1.0 : 0.0;
    case EFieldKind::Integer:
        return *static_cast<int32_t*>(Address);
    }
    // Reached only by a kind outside the enum; NaN equals nothing, so such a row fails its
    // comparison.
    return Nan;
}

// Field must be a Number row, because the value is written through a double pointer.
FConfiguration WithValue(const FFieldCase& Field, double Value)
{
    FConfiguration Configuration;
    *static_cast<double*>(Field.Address(Configuration)) = Value;
    return Configuration;
}

// Compares field by field on the bit patterns, so -0 differs from +0; padding bytes are ignored.
bool BitwiseEqual(const FConfiguration& A, const FConfiguration& B)
{
    FConfiguration Left = A;
    FConfiguration Right = B;
    for (const FFieldCase& Field : Fields)
    {
        const size_t Size = Field.Kind == EFieldKind::Number    ? sizeof(double)
                            : Field.Kind == EFieldKind::Integer ? sizeof(int32_t)
                                                                : sizeof(bool);
        // memcmp also lets a NaN match an identical NaN, which == would never do.
        if (std::memcmp(Field.Address(Left), Field.Address(Right), Size) != 0)
        {
            return false;
        }
    }
    return true;
}

// Visit is a plain function pointer, so callers pass their state through Context instead of a
// capture. Numbers are visited in table order, which keeps the random test repeatable.
void ForEachNumber(FConfiguration& Configuration, void (*Visit)(double&, const FFieldCase&, void*), void* Context)
{
    for (const FFieldCase& Field : Fields)
    {
        if (Field.Kind == EFieldKind::Number)
        {
            Visit(*static_cast<double*>(Field.Address(Configuration)), Field, Context);
        }
    }
}
} // namespace

TEST(KorvathVehicleConfiguration, FieldsStandInOrderWithTheirDefaultsAndRanges)
{
    size_t Scalars = 0;
    for (const FFieldCase& Field : Fields)
    {
        // Counts names without an index and the [0] element of each array: PressureBar[0] adds 1,
        // PressureBar[1] adds 0. The 89 rows thus give 89 - 3 - 5 = 81.
        Scalars += std::string(Field.Name).find('[') == std::string::npos || std::string(Field.Name).ends_with("[0]");
    }
    EXPECT_EQ(Scalars, 81u) << "the record has 81 fields, the two arrays counting once each";

    FConfiguration Probe;
    const char* Previous = nullptr;
    for (const FFieldCase& Field : Fields)
    {
        SCOPED_TRACE(Field.Name);
        // The addresses all come from the same Probe object, so they can be ordered. Strictly
        // rising addresses catch a swapped row and also a field listed twice.
        const char* Address = static_cast<const char*>(Field.Address(Probe));
        if (Previous != nullptr)
        {
            EXPECT_GT(Address, Previous) << "out of declaration order";
        }
        Previous = Address;

        FConfiguration Defaults;
        EXPECT_EQ(Read(Field, Defaults), Field.Default);
        if (Field.Kind != EFieldKind::Number)
        {
            continue;
        }

        // Scales the far inputs to the field: SprungMass runs from 800 to 3500, so it is tried at
        // 800 - 2700 = -1900 and 3500 + 2700 = 6200.
        const double Span = Field.Maximum - Field.Minimum;
        const struct
        {
            const char* Label;
            double Input;
            double Expected;
        } Inputs[] = {
            {"below minimum", Field.Minimum - Span, Field.Minimum},
            {"just below minimum", std::nextafter(Field.Minimum, -Inf), Field.Minimum},
            {"minimum", Field.Minimum, Field.Minimum},
            {"maximum", Field.Maximum, Field.Maximum},
            {"just above maximum", std::nextafter(Field.Maximum, Inf), Field.Maximum},
            {"above maximum", Field.Maximum + Span, Field.Maximum},
            {"lowest double", -std::numeric_limits<double>::max(), Field.Minimum},
            {"NaN", Nan, Field.NonFinite},
            {"+infinity", Inf, Field.NonFinite},
            {"-infinity", -Inf, Field.NonFinite},
        };
        for (const auto& Input : Inputs)
        {
            FConfiguration Configuration = WithValue(Field, Input.Input);
            // Only this field differs from the defaults, so BrakeFadeEnd is held to 350 + 100 =
            // 450, the minimum in its row.
            Configuration.Sanitize();
            EXPECT_EQ(Read(Field, Configuration), Input.Expected) << Input.Label;
        }
    }
}

TEST(KorvathVehicleConfiguration, DefaultRecordPassesSanitizeUnchanged)
{
    FConfiguration Configuration;
    Configuration.Sanitize();
    // Catches a default outside its own range and a zero whose sign changes.
    EXPECT_TRUE(BitwiseEqual(Configuration, FConfiguration()));
}

TEST(KorvathVehicleConfiguration, BrakeFadeEndStaysAHundredDegreesAboveTheSanitisedStart)
{
    // The start is settled first, and the end is then held between start + 100 and 1000. A start
    // of 900 becomes 500, so an end of 580 rises to 600; the raw 900 would have asked for 1000.
    // Since the start never exceeds 500 after clamping, the lower bound is at most 600 and the
    // range is never empty.
    const struct
    {
        const char* Name;
        double Start, End, ExpectedStart, ExpectedEnd;
    } Cases[] = {
        {"end raised above a high start", 500, 550, 500, 600},
        {"start restored before the end is bounded", Nan, 400, 350, 450},
        {"start clamped before the end is bounded", 900, 580, 500, 600},
        {"start raised to its minimum", 20, 200, 150, 250},
        {"end keeps a value well above", 300, 800, 300, 800},
        {"non-finite end takes 700", 480, -Inf, 480, 700},
    };
    for (const auto& Case : Cases)
    {
        FConfiguration Configuration;
        Configuration.BrakeFadeStart = Case.Start;
        Configuration.BrakeFadeEnd = Case.End;
        Configuration.Sanitize();
        EXPECT_EQ(Configuration.BrakeFadeStart, Case.ExpectedStart) << Case.Name;
        EXPECT_EQ(Configuration.BrakeFadeEnd, Case.ExpectedEnd) << Case.Name;
    }
}

TEST(KorvathVehicleConfiguration, GearsTakeOneWhenNotFiniteAndAreClampedOtherwise)
{
    FConfiguration Configuration;
    // Three bad values beside three good ones show that each gear is repaired on its own: NaN
    // gives 1.0, 9.0 gives 5.0 and 0.1 gives 0.4.
    Configuration.Gears = {Nan, 9.0, 0.1, 1.15, 0.86, 0.67};
    Configuration.Sanitize();
    const std::array<double, 6> Expected = {1.0, 5.0, 0.4, 1.15, 0.86, 0.67};
    EXPECT_EQ(Configuration.Gears, Expected);
}

TEST(KorvathVehicleConfiguration, DrivenAxleOutsideZeroAndOneFallsBackToRear)
{
    // An unknown axle is replaced, not clamped. The input 2 tells the two apart, since clamping
    // would give 1 but 0 is expected.
    const struct
    {
        int32_t Input;
        int32_t Expected;
    } Cases[] = {{0, 0},
                 {1, 1},
                 {2, 0},
                 {-1, 0},
                 {std::numeric_limits<int32_t>::min(), 0},
                 {std::numeric_limits<int32_t>::max(), 0}};
    for (const auto& Case : Cases)
    {
        FConfiguration Configuration;
        Configuration.TwoWheelDriveAxle = Case.Input;
        Configuration.Sanitize();
        EXPECT_EQ(Configuration.TwoWheelDriveAxle, Case.Expected) << "input " << Case.Input;
    }
}

TEST(KorvathVehicleConfiguration, FlagsAreNeverTouched)
{
    FConfiguration Configuration;
    for (const FFieldCase& Field : Fields)
    {
        if (Field.Kind == EFieldKind::Flag)
        {
            bool& Flag = *static_cast<bool*>(Field.Address(Configuration));
            // Flipping takes each flag away from its default, so a Sanitize that restored defaults
            // would be caught; the numbers stay at their defaults and must not move either.
            Flag = !Flag;
        }
    }
    const FConfiguration Flipped = Configuration;
    Configuration.Sanitize();
    EXPECT_TRUE(BitwiseEqual(Configuration, Flipped));
}

TEST(KorvathVehicleConfiguration, SanitizeIsTotalAndIdempotent)
{
    // Every number non-finite at once, then many mixed records of wild, edge and in-range values.
    for (double Bad : {Nan, Inf, -Inf})
    {
        FConfiguration Configuration;
        ForEachNumber(
            Configuration,
            [](double& Value, const FFieldCase&, void* Context) { Value = *static_cast<double*>(Context); }, &Bad);
        Configuration.Sanitize();
        for (const FFieldCase& Field : Fields)
        {
            if (Field.Kind == EFieldKind::Number)
            {
                // With both fade temperatures bad, the start returns to 350 and the end to 700,
                // which already satisfies the gap of 100.
                EXPECT_EQ(Read(Field, Configuration), Field.NonFinite) << Field.Name << " from " << Bad;
            }
        }
    }

    // The fixed seed gives the same records on each run, so a failing round can be repeated by its
    // number.
    std::mt19937_64 Generator(20261219);
    for (int Round = 0; Round < 2000; ++Round)
    {
        FConfiguration Configuration;
        ForEachNumber(
            Configuration,
            [](double& Value, const FFieldCase& Field, void* Context)
            {
                auto& Random = *static_cast<std::mt19937_64*>(Context);
                // Mixes non-finite, huge, tiny negative, edge and ordinary values with raw random
                // bits, which can form any double. For SprungMass the in-range entry is 800 + 2700
                // x 0.37 = 1799. Building the list takes one random draw and the choice below
                // takes another, whichever entry is picked.
                const double Candidates[] = {Nan,
                                             Inf,
                                             -Inf,
                                             std::numeric_limits<double>::max(),
                                             -std::numeric_limits<double>::denorm_min(),
                                             0.0,
                                             Field.Minimum,
                                             Field.Maximum,
                                             std::nextafter(Field.Minimum, -Inf),
                                             Field.Minimum + (Field.Maximum - Field.Minimum) * 0.37,
                                             std::bit_cast<double>(Random())};
                Value = Candidates[Random() % std::size(Candidates)];
            },
            &Generator);
        // The cast keeps the low 32 bits, so nearly all rounds start with an invalid axle.
        Configuration.TwoWheelDriveAxle = static_cast<int32_t>(Generator());

        Configuration.Sanitize();
        const FConfiguration Once = Configuration;
        Configuration.Sanitize();
        ASSERT_TRUE(BitwiseEqual(Configuration, Once)) << "round " << Round;

        for (const FFieldCase& Field : Fields)
        {
            const double Value = Read(Field, Configuration);
            if (Field.Kind == EFieldKind::Number)
            {
                // The 450 in the row holds only for the default start. Here the start varies: 500
                // demands at least 600, while 150 allows 250.
                const double Minimum =
                    std::string(Field.Name) == "BrakeFadeEnd" ? Configuration.BrakeFadeStart + 100.0 : Field.Minimum;
                // Written as two positive comparisons so that a NaN left behind fails them.
                ASSERT_TRUE(Value >= Minimum && Value <= Field.Maximum) << Field.Name << " = " << Value;
            }
        }
        ASSERT_TRUE(Configuration.TwoWheelDriveAxle == 0 || Configuration.TwoWheelDriveAxle == 1);
    }
}
