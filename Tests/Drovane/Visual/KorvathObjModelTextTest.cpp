// The OBJ and MTL text: the coordinate mapping, one library block per material, empty sections and colour classes.
#include "Drovane/Visual/KorvathObjModelText.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The first corner has a different non-zero value on every axis, so a swapped, unscaled or
// unflipped axis shows in the text: {100, 50, 20} must come out as 0.5, 0.2, -1.
const std::vector<FKorvathMeshVector> OneTriangle = {{100.0, 50.0, 20.0}, {0.0, 0.0, 0.0}, {0.0, 10.0, 0.0}};
const std::vector<FKorvathMeshVector> Up = {{0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}};
const std::vector<FKorvathMeshUV> UVs = {{0.25, 0.5}, {0.0, 0.0}, {1.0, 0.0}};
const std::vector<std::int32_t> Triangle = {0, 1, 2};

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t CountOf(const std::string& Text, const std::string& Part)
{
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
    {
        ++Count;
    }
    return Count;
}
} // namespace

TEST(KorvathObjModelText, ColourClassFollowsTheFirstNameMatch)
{
    struct FCase
    {
        const char* Name;
        FKorvathObjColour Colour;
    };
    // The order of the rules matters where a name fits two classes. M_VAmberLamp takes the same
    // white as M_VHeadHalo, while M_Amber, with no lamp in its name, gets the amber colour. The
    // lower-case m_glass shows that case is ignored, and names that fit no class, such as Default,
    // share one dark grey.
    const FCase Cases[] = {
        {"M_VModernPaint", {0.1, 0.13, 0.115, 1.0}},   {"m_glass", {0.12, 0.18, 0.22, 0.32}},
        {"M_VHeadHalo", {0.9, 0.94, 1.0, 1.0}},        {"M_VTailHalo", {0.6, 0.004, 0.008, 1.0}},
        {"M_VModernTrim", {0.006, 0.009, 0.012, 1.0}}, {"M_VSatin", {0.37, 0.41, 0.44, 1.0}},
        {"M_VAmberLamp", {0.9, 0.94, 1.0, 1.0}},       {"M_Amber", {1.0, 0.19, 0.008, 1.0}},
        {"M_VCyanGlow", {0.01, 0.3, 0.8, 1.0}},        {"M_VModernBlack", {0.04, 0.05, 0.06, 1.0}},
        {"M_VSteel", {0.04, 0.05, 0.06, 1.0}},         {"M_VLeather", {0.04, 0.05, 0.06, 1.0}},
        {"Default", {0.04, 0.05, 0.06, 1.0}},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathObjColour Colour = GetObjColourClass(Case.Name);
        EXPECT_EQ(Colour.R, Case.Colour.R) << Case.Name;
        EXPECT_EQ(Colour.G, Case.Colour.G) << Case.Name;
        EXPECT_EQ(Colour.B, Case.Colour.B) << Case.Name;
        EXPECT_EQ(Colour.Opacity, Case.Colour.Opacity) << Case.Name;
    }
}

TEST(KorvathObjModelText, SectionsShareLibraryBlocksAndNumberTheirVerticesOnFromOne)
{
    FKorvathObjModelText Model;
    // With no triangles this section must leave no trace: no object line, no vertex numbers and no
    // library block for M_Rubber, which the count of two newmtl blocks below confirms.
    Model.AddSection("Empty", 0, "M_Rubber", OneTriangle, Up, UVs, {});
    Model.AddSection("Hood", 0, "M_VModernPaint", OneTriangle, Up, UVs, Triangle);
    // The same material in other letters reuses the first block, yet the usemtl line keeps the
    // spelling it was given.
    Model.AddSection("Hood", 1, "m_vmodernpaint", OneTriangle, Up, UVs, Triangle);
    Model.AddSection("Pane", 0, "M_Glass", OneTriangle, Up, UVs, Triangle);
    const std::string& Obj = Model.GetObj();
    const std::string& Mtl = Model.GetMtl();

    // The +2 steps over the first CR LF, so the mtllib line must be the second line of the text.
    EXPECT_EQ(Obj.find("mtllib KorvathModern4x4.mtl\r\n"), Obj.find("\r\n") + 2);
    EXPECT_EQ(CountOf(Obj, "o Empty"), 0u);
    EXPECT_NE(Obj.find("o Hood_0\r\nusemtl M_VModernPaint\r\n"), std::string::npos);
    EXPECT_NE(Obj.find("o Hood_1\r\nusemtl m_vmodernpaint\r\n"), std::string::npos);
    // The first face follows the empty section, which takes no vertex numbers.
    EXPECT_NE(Obj.find("f 1/1/1 2/2/2 3/3/3\r\no Hood_1"), std::string::npos);
    // OBJ indices run through the whole file and not per object, so with three vertices a section
    // the second one uses 4 to 6 and the third 7 to 9.
    EXPECT_NE(Obj.find("f 4/4/4 5/5/5 6/6/6\r\n"), std::string::npos);
    EXPECT_NE(Obj.find("f 7/7/7 8/8/8 9/9/9\r\n"), std::string::npos);
    // 1 m forward, 0.5 m right and 0.2 m up: Y up and Z towards the back.
    EXPECT_NE(Obj.find("v 0.500000 0.200000 -1.000000\r\nvt 0.250000 0.500000\r\nvn 0.000000 1.000000 -0.000000\r\n"),
              std::string::npos);

    EXPECT_EQ(CountOf(Mtl, "newmtl "), 2u);
    EXPECT_NE(Mtl.find("newmtl M_VModernPaint\r\nKd 0.10000 0.13000 0.11500\r\nd 1.000\r\nNs 70\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(Mtl.find("newmtl M_Glass\r\nKd 0.12000 0.18000 0.22000\r\nd 0.320\r\nNs 70\r\n\r\n"), std::string::npos);
    // Equal counts mean that no line feed stands without its carriage return.
    for (const std::string* Text : {&Obj, &Mtl})
    {
        EXPECT_EQ(CountOf(*Text, "\n"), CountOf(*Text, "\r\n"));
    }
}

TEST(KorvathObjModelText, TriangleOutOfRangeIsLeftOut)
{
    FKorvathObjModelText Model;
    // With three vertices the valid indices are 0 to 2, so the first triangle fails on 3 and the
    // last on -1. The good one between them shows that a bad triangle is skipped without ending
    // the section.
    Model.AddSection("Broken", 0, "M_Trim", OneTriangle, Up, UVs,
                     std::vector<std::int32_t>{0, 1, 3, 0, 1, 2, -1, 0, 1});
    EXPECT_EQ(CountOf(Model.GetObj(), "\r\nf "), 1u);
    EXPECT_NE(Model.GetObj().find("f 1/1/1 2/2/2 3/3/3"), std::string::npos);
}
