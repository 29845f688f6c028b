// The five CSV traces of the contact self-tests: their header lines, the rows appended to in-memory texts during a
// run (every line ending in CR LF), and where each side file of a report goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KorvathContactTraces
{
inline constexpr std::string_view PhysicsHeader =
    "time_s,x_m,y_m,z_m,vx_mps,vy_mps,vz_mps,omega_rads,mechanical_energy_j,energy_gain_j,envelope_gap_m,"
    "grounded_wheels,scene_wheels,fixture_wheels,total_load_n,wheel_fx_n,wheel_fy_n,tire_elastic_j,previous_fx_n,"
    "previous_fy_n,previous_fz_n,previous_torque_nm,rcs_impulse_ns,rcs_consumed_kg,rcs_energy_kwh";
inline constexpr std::string_view HitsHeader =
    "notification_sim_s,impulse_x_ns,impulse_y_ns,impulse_z_ns,point_x_m,point_y_m,point_z_m,normal_x,normal_y,"
    "normal_z,start_penetrating,penetration_m,self_component";
inline constexpr std::string_view CourseHitsHeader = "notification_sim_s,seeded,self_component,other_component,"
                                                     "impulse_ns,point_x_m,point_y_m,point_z_m,start_penetrating,"
                                                     "penetration_m";
inline constexpr std::string_view CoursePosesHeader =
    "time_s,seeded,wheel,center_x_m,center_y_m,center_z_m,old_center_cap_m,entry_edge_top_m,volume_probe_time_s,"
    "held_target_energy_factor,last_normal_load_n,tire_elastic_j";
inline constexpr std::string_view CourseVolumeHeader =
    "time_s,seeded,wheel,center_x_m,center_y_m,center_z_m,old_center_cap_m,target_min_top_m,target_max_top_m,"
    "entry_edge_top_m,target_energy_factor,target_penetration_m,last_normal_load_n,target_facet_count,probe_valid";
} // namespace KorvathContactTraces

// One physics step after the launch.
struct FKorvathContactPhysicsRow
{
    double Time = 0.0;         // s
    double Position[3] = {};   // m
    double Velocity[3] = {};   // m/s
    double AngularSpeed = 0.0; // rad/s
    double Energy = 0.0;       // J
    double EnergyGain = 0.0;   // J since the launch
    double EnvelopeGap = 0.0;  // m
    std::int32_t GroundedWheels = 0;
    std::int32_t SceneWheels = 0;
    std::int32_t FixtureWheels = 0;
    double TotalLoad = 0.0;       // N
    double WheelForceX = 0.0;     // N, longitudinal tyre forces summed
    double WheelForceY = 0.0;     // N, lateral tyre forces summed
    double TireElastic = 0.0;     // J
    double PreviousForce[3] = {}; // N, of the previous completed step
    double PreviousTorque = 0.0;  // N m, its magnitude
    double RcsImpulse = 0.0;      // N s, cumulative
    double RcsConsumed = 0.0;     // kg, cumulative
    double RcsEnergy = 0.0;       // kWh, cumulative
};

// A seeded hit on a fixture.
struct FKorvathContactHitRow
{
    double Time = 0.0;      // s of model time when the game thread handled it
    double Impulse[3] = {}; // N s
    double Point[3] = {};   // m
    double Normal[3] = {};  // unit
    bool bStartPenetrating = false;
    double Penetration = 0.0; // m
    std::string_view SelfComponent;
};

// A body hit of the course-entry test.
struct FKorvathCourseHitRow
{
    double Time = 0.0; // s
    bool bSeeded = false;
    std::string_view SelfComponent;
    std::string_view OtherComponent;
    double Impulse = 0.0; // N s, magnitude
    double Point[3] = {}; // m
    bool bStartPenetrating = false;
    double Penetration = 0.0; // m
};

// One wheel of one step of the course-entry test.
struct FKorvathCoursePoseRow
{
    double Time = 0.0; // s
    bool bSeeded = false;
    std::int32_t Wheel = 0;
    double Center[3] = {};     // m
    double OldCenterCap = 0.0; // m
    double EntryEdgeTop = 0.0; // m
    double ProbeTime = 0.0;    // s of the last probe
    double HeldEnergyFactor = 0.0;
    double Load = 0.0;        // N
    double TireElastic = 0.0; // J
};

// One wheel of one probe of the course-entry test.
struct FKorvathCourseVolumeRow
{
    double Time = 0.0; // s
    bool bSeeded = false;
    std::int32_t Wheel = 0;
    double Center[3] = {};     // m
    double OldCenterCap = 0.0; // m
    double MinTop = 0.0;       // m
    double MaxTop = 0.0;       // m
    double EntryEdgeTop = 0.0; // m
    double EnergyFactor = 0.0;
    double Penetration = 0.0; // m
    double Load = 0.0;        // N
    std::int64_t FacetCount = 0;
    bool bValid = false;
};

void AppendKorvathContactRow(std::string& Rows, const FKorvathContactPhysicsRow& Row);
void AppendKorvathContactRow(std::string& Rows, const FKorvathContactHitRow& Row);
void AppendKorvathContactRow(std::string& Rows, const FKorvathCourseHitRow& Row);
void AppendKorvathContactRow(std::string& Rows, const FKorvathCoursePoseRow& Row);
void AppendKorvathContactRow(std::string& Rows, const FKorvathCourseVolumeRow& Row);

// A trace's file: its header, CR LF, then the rows.
std::string MakeKorvathContactTrace(std::string_view Header, std::string_view Rows);

// A side file of the report at ReportPath: the report's extension replaced by "." and FileName (test.json gives
// test.physics.csv); a path without an extension gets "." and FileName appended, so that no side file lands on
// the report or on another side file.
std::string GetKorvathContactSidePath(const std::string& ReportPath, std::string_view FileName);
