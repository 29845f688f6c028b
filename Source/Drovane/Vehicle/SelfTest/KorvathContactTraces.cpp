/*
 * Formats typed records as CSV lines in a growing text and later puts the header in front. The
 * record's type picks the AppendKorvathContactRow overload, and each overload goes through
 * AppendLine. The order of the format and its arguments has to follow the matching header string,
 * since nothing checks one against the other. Component names pass through Field first, so that
 * they cannot shift the columns.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactTraces.h"

#include "Engine/Core/Paths.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Appends one formatted line and its CR LF.
[[gnu::format(printf, 2, 3)]] void AppendLine(std::string& Rows, const char* Format, ...)
{
    char Buffer[1024];
    std::va_list Arguments;
    va_start(Arguments, Format);
    // The return value is the length of the whole line without its terminator, even when the
    // buffer was too small, so it tells both whether the line fits and how much room it needs.
    const int Written = std::vsnprintf(Buffer, sizeof(Buffer), Format, Arguments);
    va_end(Arguments);
    // A failed conversion drops the row together with its line end, so no blank line is left in
    // the trace.
    if (Written < 0)
    {
        return;
    }
    // The terminator needs a byte too: 1023 characters still fit, while 1024 take the longer path.
    if (static_cast<std::size_t>(Written) < sizeof(Buffer))
    {
        Rows.append(Buffer, static_cast<std::size_t>(Written));
    }
    else
    {
        // Only a component name can make a row this long.
        std::string Long(static_cast<std::size_t>(Written) + 1, '\0');
        // The first formatting pass used up the argument list, so it has to be started again
        // before the second.
        va_start(Arguments, Format);
        std::vsnprintf(Long.data(), Long.size(), Format, Arguments);
        va_end(Arguments);
        // Removes the extra character that held the terminator, which would otherwise end up in
        // the file as a null byte.
        Long.pop_back();
        Rows += Long;
    }
    Rows += "\r\n";
}

int Flag(bool bValue)
{
    return bValue ? 1 : 0;
}

// A name as one CSV field: its commas and line breaks would split the row.
std::string Field(std::string_view Name)
{
    std::string Out(Name);
    for (char& C : Out)
    {
        if (C == ',' || C == '\r' || C == '\n')
        {
            C = '_';
        }
    }
    return Out;
}
} // namespace

void AppendKorvathContactRow(std::string& Rows, const FKorvathContactPhysicsRow& R)
{
    // The two format literals join into one, the break falling inside a single "%.9f". The three
    // "%d" after the envelope gap are the wheel counts; moving a field means moving its format,
    // its argument and its column name together.
    AppendLine(
        Rows,
        "%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%d,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%."
        "9f,%.9f,%.9f",
        R.Time, R.Position[0], R.Position[1], R.Position[2], R.Velocity[0], R.Velocity[1], R.Velocity[2],
        R.AngularSpeed, R.Energy, R.EnergyGain, R.EnvelopeGap, R.GroundedWheels, R.SceneWheels, R.FixtureWheels,
        R.TotalLoad, R.WheelForceX, R.WheelForceY, R.TireElastic, R.PreviousForce[0], R.PreviousForce[1],
        R.PreviousForce[2], R.PreviousTorque, R.RcsImpulse, R.RcsConsumed, R.RcsEnergy);
}

void AppendKorvathContactRow(std::string& Rows, const FKorvathContactHitRow& R)
{
    // Field returns a string of its own, which gives "%s" the terminator a string_view may lack
    // and lives until the call has finished.
    AppendLine(Rows, "%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%d,%.9f,%s", R.Time, R.Impulse[0], R.Impulse[1],
               R.Impulse[2], R.Point[0], R.Point[1], R.Point[2], R.Normal[0], R.Normal[1], R.Normal[2],
               Flag(R.bStartPenetrating), R.Penetration, Field(R.SelfComponent).c_str());
}

void AppendKorvathContactRow(std::string& Rows, const FKorvathCourseHitRow& R)
{
    AppendLine(Rows, "%.9f,%d,%s,%s,%.9f,%.9f,%.9f,%.9f,%d,%.9f", R.Time, Flag(R.bSeeded),
               Field(R.SelfComponent).c_str(), Field(R.OtherComponent).c_str(), R.Impulse, R.Point[0], R.Point[1],
               R.Point[2], Flag(R.bStartPenetrating), R.Penetration);
}

void AppendKorvathContactRow(std::string& Rows, const FKorvathCoursePoseRow& R)
{
    // The energy factor is printed with 12 significant digits, so a tiny factor such as 1e-12
    // stays visible where "%.9f" would print zero.
    AppendLine(Rows, "%.9f,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.12g,%.9f,%.9f", R.Time, Flag(R.bSeeded), R.Wheel,
               R.Center[0], R.Center[1], R.Center[2], R.OldCenterCap, R.EntryEdgeTop, R.ProbeTime, R.HeldEnergyFactor,
               R.Load, R.TireElastic);
}

void AppendKorvathContactRow(std::string& Rows, const FKorvathCourseVolumeRow& R)
{
    // The facet count is a 64-bit value, and "%d" reads an int from the variable arguments, hence
    // the cast.
    AppendLine(Rows, "%.9f,%d,%d,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.12g,%.9f,%.9f,%d,%d", R.Time, Flag(R.bSeeded),
               R.Wheel, R.Center[0], R.Center[1], R.Center[2], R.OldCenterCap, R.MinTop, R.MaxTop, R.EntryEdgeTop,
               R.EnergyFactor, R.Penetration, R.Load, static_cast<int>(R.FacetCount), Flag(R.bValid));
}

std::string MakeKorvathContactTrace(std::string_view Header, std::string_view Rows)
{
    std::string Text;
    // The 2 is for the CR LF after the header, so the text is built without growing again. With no
    // rows the result is the header line alone.
    Text.reserve(Header.size() + 2 + Rows.size());
    Text += Header;
    Text += "\r\n";
    Text += Rows;
    return Text;
}

std::string GetKorvathContactSidePath(const std::string& ReportPath, std::string_view FileName)
{
    // The dot is added here, so FileName is passed without a leading one.
    return FPaths::ChangeExtension(ReportPath, "") + "." + std::string(FileName);
}
