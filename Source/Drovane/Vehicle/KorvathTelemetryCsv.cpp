/*
 * Builds the vehicle's CSV text and writes it to disk. The header and the row come from separate
 * functions that share no column table, so both must list the same columns in the same order: a
 * column added on one side has to go in at the same place on the other and be counted in the
 * header's constant. The helpers put the comma before a name or value, so a line begins with its
 * first field bare. The file class owns one C stream and reports failure through its return
 * values.
 */
#include "Drovane/Vehicle/KorvathTelemetryCsv.h"

#include <cstdio>
#include <iterator>

namespace
{
// The order is that of the state's Wheels array: FormatTelemetryRow adds wheels 0 and 1 for the
// front load, so FL and FR must stay first.
constexpr const char* WheelNames[4] = {"FL", "FR", "RL", "RR"};
constexpr const char* AxleNames[2] = {"front", "rear"};

// Per-wheel and per-axle column suffixes, in the order of their groups.
constexpr const char* WheelGroupA[] = {"load_N",        "slip",    "pressure_bar", "temp_C",
                                       "compression_m", "surface", "soil_sink_m",  "footprint_m2"};
constexpr const char* WheelGroupB[] = {"rate_mps", "spring_N", "local_x_m", "local_y_m", "local_z_m"};
constexpr const char* AxleGroup[] = {"heave_m",        "roll_rad",    "heave_rate",        "roll_rate",
                                     "bar_engagement", "bar_force_N", "constraint_error_m"};
constexpr const char* WheelGroupC[] = {"brake_temp_C", "brake_fade", "abs_pressure", "abs_active", "brake_torque_Nm"};

// Formats into a stack buffer and repeats the call with a string of the exact size when that is
// too small. snprintf returns the length without the terminator, so 63 characters still fit the 64
// bytes and 64 take the long path. A negative result (an encoding error) or an empty one appends
// nothing.
template <typename... TArgs> void AppendFormatted(std::string& Out, const char* Format, TArgs... Args)
{
    char Buffer[64];
    const int Length = std::snprintf(Buffer, sizeof(Buffer), Format, Args...);
    if (Length <= 0)
    {
        return;
    }
    if (static_cast<std::size_t>(Length) < sizeof(Buffer))
    {
        Out.append(Buffer, static_cast<std::size_t>(Length));
        return;
    }
    // Only a huge finite number overflows the buffer ("%.3f" of 1e300).
    std::string Long(static_cast<std::size_t>(Length) + 1, '\0');
    // This pass writes its terminator into the extra byte, which the resize then drops. For 1e300
    // the length is 305: 301 digits, the point and three decimals.
    std::snprintf(Long.data(), Long.size(), Format, Args...);
    Long.resize(static_cast<std::size_t>(Length));
    Out += Long;
}

// A column value: the separating comma, then the value.
void Column(std::string& Out, const char* Format, double Value)
{
    Out.push_back(',');
    AppendFormatted(Out, Format, Value);
}

void Column(std::string& Out, int Value)
{
    Out.push_back(',');
    AppendFormatted(Out, "%d", Value);
}

// The text goes in unquoted, so it must hold no comma, quote or line end.
void Name(std::string& Out, std::string_view Text)
{
    Out.push_back(',');
    Out.append(Text);
}

// The item is the outer loop, so one wheel's columns stand together: FL_load_N to FL_footprint_m2,
// then FR_load_N. The row's loops over wheels and axles follow the same nesting.
void GroupNames(std::string& Out, const char* const* Prefixes, int Count, const char* const* Suffixes,
                std::size_t SuffixCount)
{
    for (int Item = 0; Item < Count; ++Item)
    {
        for (std::size_t Suffix = 0; Suffix < SuffixCount; ++Suffix)
        {
            Name(Out, std::string(Prefixes[Item]) + "_" + Suffixes[Suffix]);
        }
    }
}

// N comes from the array itself, so a suffix added to a group widens the header by four columns
// with no count to update here.
template <std::size_t N> void WheelNamesOf(std::string& Out, const char* const (&Suffixes)[N])
{
    GroupNames(Out, WheelNames, 4, Suffixes, N);
}
} // namespace

// Works byte by byte on plain ASCII ranges, so the result keeps the input's length and does not
// depend on the locale: "../a b" becomes "___a_b", and a two-byte UTF-8 letter becomes two
// underscores.
std::string RestrictTelemetryName(std::string_view Name)
{
    std::string Restricted(Name);
    for (char& C : Restricted)
    {
        const bool bKept =
            (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
        if (!bKept)
        {
            C = '_';
        }
    }
    return Restricted;
}

std::string BuildTelemetryFileName(std::string_view TrackId, std::string_view TestProfile, const std::tm& LocalTime,
                                   std::string_view GuidText)
{
    char Time[32];
    // The stamp takes 15 characters for a four-digit year. strftime returns 0 when its text does
    // not fit, and the append below then adds nothing instead of reading an unfinished buffer.
    const std::size_t TimeLength = std::strftime(Time, sizeof(Time), "%Y%m%d_%H%M%S", &LocalTime);
    std::string FileName = RestrictTelemetryName(TrackId);
    FileName += '_';
    FileName += RestrictTelemetryName(TestProfile.empty() ? std::string_view("Drive") : TestProfile);
    FileName += '_';
    FileName.append(Time, TimeLength);
    FileName += '.';
    // substr cuts the count to what is there, so a GUID text shorter than 8 characters is used
    // whole.
    FileName += RestrictTelemetryName(GuidText.substr(0, 8));
    FileName += ".csv";
    return FileName;
}

// Adds 22 leading names, 8 nozzle forces, the recharge flag and 8 pairs of target and valve: 22 +
// 8 + 1 + 16 = 47.
void AppendRcsTelemetryHeader(std::string& Out)
{
    static constexpr const char* Leading[] = {
        "rcs_armed",       "rcs_paused",         "rcs_collective",      "rcs_roll_command", "rcs_pitch_command",
        "rcs_left",        "rcs_right",          "rcs_air_kg",          "rcs_pressure_bar", "rcs_energy_kWh",
        "rcs_consumed_kg", "rcs_recharged_kg",   "rcs_energy_used_kWh", "rcs_impulse_Ns",   "rcs_mass_flow_kgps",
        "rcs_charging",    "rcs_compressor_kW",  "rcs_force_z_N",       "rcs_torque_x_Nm",  "rcs_torque_y_Nm",
        "rcs_torque_z_Nm", "vertical_speed_mps",
    };
    for (const char* Text : Leading)
    {
        Name(Out, Text);
    }
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        Name(Out, "rcs_nozzle" + std::to_string(Nozzle) + "_N");
    }
    Name(Out, "rcs_fast_recharge");
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        Name(Out, "rcs_nozzle" + std::to_string(Nozzle) + "_target");
        Name(Out, "rcs_nozzle" + std::to_string(Nozzle) + "_valve");
    }
}

// Prints in the order of AppendRcsTelemetryHeader. The force is recorded by its z component alone,
// the torque by its three axes.
void AppendRcsTelemetryColumns(std::string& Out, const FKorvathRcsTelemetryInputs& Inputs)
{
    const FKorvathRcsState& S = Inputs.State;
    const FKorvathRcsFlightCommand& C = Inputs.Command;
    Column(Out, S.bArmed ? 1 : 0);
    Column(Out, Inputs.bSimulationPaused ? 1 : 0);
    Column(Out, "%.6f", C.Collective);
    Column(Out, "%.6f", C.Roll);
    Column(Out, "%.6f", C.Pitch);
    Column(Out, static_cast<int>(C.Left));
    Column(Out, static_cast<int>(C.Right));
    Column(Out, "%.9f", S.AirKg);
    Column(Out, "%.6f", S.PressureBar);
    Column(Out, "%.9f", S.EnergyKwh);
    Column(Out, "%.9f", S.ConsumedKg);
    Column(Out, "%.9f", S.RechargedKg);
    Column(Out, "%.9f", S.EnergyUsedKwh);
    Column(Out, "%.6f", S.ImpulseNs);
    Column(Out, "%.6f", S.FlowKgS);
    Column(Out, S.bCharging ? 1 : 0);
    Column(Out, "%.6f", S.CompressorKw);
    Column(Out, "%.3f", S.ForceN[2]);
    Column(Out, "%.3f", S.TorqueNm[0]);
    Column(Out, "%.3f", S.TorqueNm[1]);
    Column(Out, "%.3f", S.TorqueNm[2]);
    Column(Out, "%.6f", Inputs.VerticalSpeed);
    // The header names eight nozzles here, so this array has to hold eight values for the later
    // columns to line up.
    for (const double Force : S.NozzleForcesN)
    {
        Column(Out, "%.6f", Force);
    }
    Column(Out, Inputs.bFastRecharge ? 1 : 0);
    for (int Nozzle = 0; Nozzle < 8; ++Nozzle)
    {
        Column(Out, "%.9f", S.NozzleTargets[static_cast<std::size_t>(Nozzle)]);
        Column(Out, "%.9f", S.NozzleValves[static_cast<std::size_t>(Nozzle)]);
    }
}

// The groups add up to 1 + 8 + 32 + 20 + 14 + 15 + 20 + 6 + 47 + 7 = 170 columns.
std::string BuildTelemetryHeader()
{
    std::string Out = "time_s";
    for (const char* Text : {"speed_mps", "rpm", "torque_Nm", "power_kW", "gear", "x_m", "y_m", "z_m"})
    {
        Name(Out, Text);
    }
    WheelNamesOf(Out, WheelGroupA);
    WheelNamesOf(Out, WheelGroupB);
    GroupNames(Out, AxleNames, 2, AxleGroup, std::size(AxleGroup));
    for (const char* Text : {"sprung_mass_kg", "cg_x_m", "cg_y_m", "cg_z_m", "front_load_N", "rear_load_N",
                             "body_roll_rad", "body_pitch_rad", "brake_pressure", "brake_front_fraction", "grade_rad",
                             "assist_brake", "hill_hold_active", "hill_hold_remaining_s", "hill_descent_active"})
    {
        Name(Out, Text);
    }
    WheelNamesOf(Out, WheelGroupC);
    for (const char* Text : {"ffb_command_normalized", "rumble_low", "rumble_high", "sim_ffb_command", "sim_rumble_low",
                             "sim_rumble_high"})
    {
        Name(Out, Text);
    }
    AppendRcsTelemetryHeader(Out);
    for (const char* Text : {"track_id", "four_wheel_drive", "two_wheel_drive_axle", "FL_drive_torque_Nm",
                             "FR_drive_torque_Nm", "RL_drive_torque_Nm", "RR_drive_torque_Nm"})
    {
        Name(Out, Text);
    }
    Out += "\r\n";
    return Out;
}

std::string FormatTelemetryRow(const FKorvathTelemetryRowInputs& Inputs)
{
    const FKorvathVehicleState& S = Inputs.State;
    std::string Out;
    // Room for about 12 characters in each of the 170 columns, so that appending seldom has to
    // move the string.
    Out.reserve(2048);
    AppendFormatted(Out, "%.6f", S.SimulatedTime);
    Column(Out, "%.6f", S.Speed);
    Column(Out, "%.3f", S.EngineRpm);
    Column(Out, "%.3f", S.EngineTorque);
    Column(Out, "%.3f", S.EnginePower);
    Column(Out, static_cast<int>(S.Gear));
    for (const double Coordinate : Inputs.Location)
    {
        Column(Out, "%.4f", Coordinate);
    }
    // The wheels get one pass per column group, because the header lists group A for the four
    // wheels before group B starts. Merging the loops would put values under the wrong names.
    for (const FKorvathWheelState& W : S.Wheels)
    {
        Column(Out, "%.3f", W.Load);
        Column(Out, "%.6f", W.SlipRatio);
        Column(Out, "%.4f", W.Pressure);
        Column(Out, "%.3f", W.TireTemperature);
        Column(Out, "%.6f", W.Compression);
        Column(Out, static_cast<int>(W.SurfaceKind));
        Column(Out, "%.6f", W.SoilSink);
        Column(Out, "%.6f", W.FootprintArea);
    }
    for (const FKorvathWheelState& W : S.Wheels)
    {
        Column(Out, "%.6f", W.CompressionRate);
        Column(Out, "%.3f", W.SpringForce);
        Column(Out, "%.6f", W.LocalPosition.X);
        Column(Out, "%.6f", W.LocalPosition.Y);
        Column(Out, "%.6f", W.LocalPosition.Z);
    }
    for (const FKorvathAxleState& A : S.Axles)
    {
        Column(Out, "%.6f", A.Heave);
        Column(Out, "%.6f", A.Roll);
        Column(Out, "%.6f", A.HeaveRate);
        Column(Out, "%.6f", A.RollRate);
        Column(Out, "%.6f", A.BarEngagement);
        Column(Out, "%.3f", A.BarForce);
        Column(Out, "%.9f", A.ConstraintError);
    }
    Column(Out, "%.3f", S.VehicleMass);
    Column(Out, "%.6f", S.CenterOfGravity.X);
    Column(Out, "%.6f", S.CenterOfGravity.Y);
    Column(Out, "%.6f", S.CenterOfGravity.Z);
    Column(Out, "%.3f", S.Wheels[0].Load + S.Wheels[1].Load);
    Column(Out, "%.3f", S.Wheels[2].Load + S.Wheels[3].Load);
    Column(Out, "%.6f", Inputs.BodyRoll);
    Column(Out, "%.6f", Inputs.BodyPitch);
    Column(Out, "%.6f", S.BrakePressure);
    Column(Out, "%.6f", S.BrakeBalance);
    Column(Out, "%.6f", S.Grade);
    Column(Out, "%.6f", S.AssistBrake);
    Column(Out, S.bHillHoldActive ? 1 : 0);
    Column(Out, "%.6f", S.HillHoldRemaining);
    Column(Out, S.bHillDescentActive ? 1 : 0);
    for (const FKorvathWheelState& W : S.Wheels)
    {
        Column(Out, "%.3f", W.BrakeTemperature);
        Column(Out, "%.6f", W.BrakeFade);
        Column(Out, "%.6f", W.AbsPressureFactor);
        Column(Out, W.bAbsActive ? 1 : 0);
        Column(Out, "%.3f", W.BrakeTorque);
    }
    for (const double Value : Inputs.ForceFeedback)
    {
        Column(Out, "%.6f", Value);
    }
    for (const double Value : Inputs.SimulatedForceFeedback)
    {
        Column(Out, "%.6f", Value);
    }
    AppendRcsTelemetryColumns(Out, Inputs.Rcs);
    // Restricted again here, so that no caller can hand this column a comma or a line end.
    Name(Out, RestrictTelemetryName(Inputs.TrackId));
    Column(Out, Inputs.bFourWheelDrive ? 1 : 0);
    Name(Out, Inputs.TwoWheelDriveAxle == 1 ? "Front" : "Rear");
    for (const FKorvathWheelState& W : S.Wheels)
    {
        Column(Out, "%.3f", W.DriveTorque);
    }
    Out += "\r\n";
    return Out;
}

// The result of closing is dropped here; a caller who needs it calls Close first.
FKorvathTelemetryFile::~FKorvathTelemetryFile()
{
    (void)Close();
}

// Binary mode keeps the CR LF of the rows as it is, where text mode on Windows would write CR CR
// LF. A failed open empties the path, so GetPath does not name a file that was not opened.
bool FKorvathTelemetryFile::Open(const std::string& InPath)
{
    (void)Close();
    File = std::fopen(InPath.c_str(), "wb");
    Path = File != nullptr ? InPath : std::string();
    return File != nullptr;
}

bool FKorvathTelemetryFile::Write(std::string_view Bytes)
{
    if (File == nullptr)
    {
        return false;
    }
    // fwrite may do no more than fill the C library's buffer; the flush hands the bytes on. A
    // short write returns false without flushing. An empty view on an open file counts as written,
    // 0 of 0 bytes.
    const std::size_t Written = std::fwrite(Bytes.data(), 1, Bytes.size(), File);
    return Written == Bytes.size() && std::fflush(File) == 0;
}

bool FKorvathTelemetryFile::Close()
{
    if (File == nullptr)
    {
        return false;
    }
    // The error flag has to be read before fclose ends the stream. The pointer is cleared even
    // when closing fails, since the stream cannot be used again, so a second Close returns false.
    // Path keeps its value.
    const bool bClean = std::ferror(File) == 0;
    const bool bClosed = std::fclose(File) == 0;
    File = nullptr;
    return bClean && bClosed;
}
