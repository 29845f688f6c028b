/*
 * Checks where the side files of a contact report are put and how their CSV rows are written. The
 * row test appends one row of each kind to an empty string and compares its column count with the
 * matching header, so a field added to a row but not to its header, or the reverse, fails here.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactTraces.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(KorvathContactTraces, SideFilesReplaceTheReportsExtensionOrFollowAPathWithoutOne)
{
    struct FCase
    {
        const char* Report;
        const char* FileName;
        const char* Expected;
    };
    // Only the last extension is replaced, so "test.report.json" keeps its "report" part, and a
    // dot in a directory name such as "run.d" does not count as one.
    const FCase Cases[] = {
        {"/tmp/run/test.json", "physics.csv", "/tmp/run/test.physics.csv"},
        {"/tmp/run/test.json", "capture-000.png", "/tmp/run/test.capture-000.png"},
        {"/tmp/run/test.report.json", "hits.csv", "/tmp/run/test.report.hits.csv"},
        // Without an extension the side files must not all land on the report's own path.
        {"/tmp/run/test", "physics.csv", "/tmp/run/test.physics.csv"},
        {"/tmp/run.d/test", "course-hits.csv", "/tmp/run.d/test.course-hits.csv"},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(GetKorvathContactSidePath(Case.Report, Case.FileName), Case.Expected) << Case.Report;
    }
}

TEST(KorvathContactTraces, RowsHoldEveryColumnOfTheirHeaderAndEndInCrLf)
{
    using namespace KorvathContactTraces;
    // Counts commas plus one and knows nothing of quoting, so a comma inside a name must be gone
    // from the row, not merely quoted, to pass below.
    const auto Columns = [](std::string_view Line) { return std::count(Line.begin(), Line.end(), ',') + 1; };
    std::string Physics;
    FKorvathContactPhysicsRow Row;
    Row.Time = 4.005;
    Row.GroundedWheels = 4;
    Row.RcsEnergy = 1.0 / 3.0;
    AppendKorvathContactRow(Physics, Row);
    ASSERT_GE(Physics.size(), 2u);
    EXPECT_EQ(Physics.substr(Physics.size() - 2), "\r\n");
    EXPECT_EQ(Columns(Physics), Columns(PhysicsHeader));
    // A result of 0 from rfind with start 0 means the row begins with this text; times carry nine
    // decimals.
    EXPECT_EQ(Physics.rfind("4.005000000,", 0), 0u) << Physics;
    EXPECT_NE(Physics.find(",4,0,0,"), std::string::npos) << Physics;
    EXPECT_NE(Physics.find(",0.333333333\r\n"), std::string::npos) << Physics;

    std::string Hits;
    FKorvathContactHitRow Hit;
    Hit.SelfComponent = "Wheel,Core\r\n1";
    AppendKorvathContactRow(Hits, Hit);
    // A name with a comma or a line break stays one field of one line.
    EXPECT_EQ(Columns(Hits), Columns(HitsHeader));
    EXPECT_EQ(std::count(Hits.begin(), Hits.end(), '\n'), 1);

    std::string Volume;
    FKorvathCourseVolumeRow Probe;
    // Small factors keep an exponent; nine fixed decimals would leave just three significant
    // digits here.
    Probe.EnergyFactor = 1.25e-7;
    Probe.FacetCount = 12;
    Probe.bValid = true;
    AppendKorvathContactRow(Volume, Probe);
    EXPECT_EQ(Columns(Volume), Columns(CourseVolumeHeader));
    EXPECT_NE(Volume.find(",1.25e-07,"), std::string::npos) << Volume;
    EXPECT_NE(Volume.find(",12,1\r\n"), std::string::npos) << Volume;

    std::string Poses;
    AppendKorvathContactRow(Poses, FKorvathCoursePoseRow());
    EXPECT_EQ(Columns(Poses), Columns(CoursePosesHeader));
    std::string CourseHits;
    AppendKorvathContactRow(CourseHits, FKorvathCourseHitRow());
    EXPECT_EQ(Columns(CourseHits), Columns(CourseHitsHeader));

    // A trace without rows is still a header line with its own line end, which the header constant
    // does not contain.
    EXPECT_EQ(MakeKorvathContactTrace(HitsHeader, ""), std::string(HitsHeader) + "\r\n");
}
