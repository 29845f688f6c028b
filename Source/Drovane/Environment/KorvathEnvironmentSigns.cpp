// Section signs: a steel post and board with the section's number and name, and the sign texts whose records
// let the environment relabel them when the language changes.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Course/KorvathCourseSections.h"
#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/TextRenderComponent.h"

#include <cstdio>
#include <string>

namespace
{
constexpr FColor SignTextColor{225, 244, 243, 255};
} // namespace

// Creates one text component and its record in SectorSigns. The text shown is localized, while the
// record keeps Text as it was passed, together with the section index, for later relabelling.
void AKorvathEnvironment::AddSignText(std::string_view Text, const FVector& Position, const FRotator& Rotation,
                                      float WorldSize, std::int32_t Section, bool bCollisionOff)
{
    auto* Component = NewObject<UTextRenderComponent>(this);
    Component->SetupAttachment(Root);
    Component->SetRelativeLocationAndRotation(Position, Rotation);
    Component->SetHorizontalAlignment(EHorizTextAligment::Center);
    Component->SetVerticalAlignment(EVerticalTextAligment::TextCenter);
    Component->SetTextRenderColor(SignTextColor);
    Component->SetWorldSize(WorldSize);
    Component->SetText(Localize(Text));
    if (bCollisionOff)
    {
        // Collision is switched off before the component is registered, so it never enters the
        // world with collision on.
        Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    }
    Component->RegisterComponent();
    Dressing.push_back(Component);
    FKorvathSectorSign Sign;
    Sign.Text = Component;
    Sign.SourceText = std::string(Text);
    Sign.Section = Section;
    SectorSigns.push_back(std::move(Sign));
}

// X, Y, Bottom, Top and BoardHeight are in metres, and BoardHeight is the middle of the board, not
// its lower edge. The post does not follow from it, so the caller has to choose Top to suit.
void AKorvathEnvironment::AddSignBoard(UInstancedStaticMeshComponent* Steel, double X, double Y, double YawDegrees,
                                       double Bottom, double Top, double BoardHeight, std::int32_t Section,
                                       bool bCollisionOff)
{
    const FRotator Rotation(0.0, YawDegrees, 0.0);
    const FQuat Quat = Rotation.Quaternion();
    // The post is placed by its centre: from 0 to 3 m that is 150 cm, with a height scale of 3.
    AddPiece(Steel, FVector(X * 100.0, Y * 100.0, 50.0 * (Bottom + Top)), Quat, FVector(0.09, 0.09, Top - Bottom));
    AddPiece(Steel, FVector(X * 100.0, Y * 100.0, BoardHeight * 100.0), Quat, FVector(0.1, 2.6, 0.64));
    // The board is 10 cm thick, so 7 cm from its centre puts the text 2 cm in front of the face
    // and keeps it from sinking into the board. At a yaw of 90 the offset turns to (0, -7).
    const FVector Offset = Rotation.RotateVector(FVector(-7.0, 0.0, 0.0));
    char Number[16];
    // Sections count from 0 in code and from 1 on the signs, so section 0 reads "1 / " and then
    // its name.
    std::snprintf(Number, sizeof(Number), "%d / ", static_cast<int>(Section + 1));
    const std::string Text = Number + Localize(GetCourseSectionName(*EnsureTrackModel().Layout, Section));
    // The half turn makes the text face away from the board, towards the side it was shifted to.
    AddSignText(Text, FVector(X * 100.0 + Offset.X, Y * 100.0 + Offset.Y, BoardHeight * 100.0 + Offset.Z),
                FRotator(0.0, YawDegrees + 180.0, 0.0), 14.0f, Section, bCollisionOff);
}
