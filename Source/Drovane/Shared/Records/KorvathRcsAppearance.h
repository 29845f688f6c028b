// How the thruster gas is drawn, the content of RcsVisuals.json (each field's name is its key), with the sanitiser
// that holds it to its ranges. It never changes a force, the air, the energy or flight.
#pragma once

class FJsonObject;

// A plain value copied whole: the two flags, then the seven numbers.
struct FKorvathRcsAppearance
{
    bool Enabled = true;           // jets and clouds are drawn and lit
    bool GroundInteraction = true; // the gas meets surfaces: clipped jets, ground clouds, clouds deflected by walls
    float Density = 2.0f;          // [0.1, 4]: factor of the vapour's density
    float Width = 1.0f;            // [0.5, 2]: factor of the jet's width and of the clouds' sizes
    float Length = 4.0f;           // [1, 6]: factor of the jet's reach; 4 reaches 4 m at full thrust
    float AirLifetime = 0.45f;     // s, [0.2, 0.8]: life of a cloud born in the air
    float GroundLifetime = 0.7f;   // s, [0.3, 1.2]: life of a cloud born where a jet meets a surface
    float Turbulence = 0.7f;       // [0, 1]
    float Quality = 1.0f;          // 0 low, 1 balanced or 2 high detail; a whole number once sanitised

    // The file's schema version that this record reads and writes.
    static constexpr int SchemaVersion = 1;

    // Clamps every number to its range (the upper bound first); a non-finite number takes its default. Quality is
    // then rounded to the nearest whole number, halves up. The flags are left as they are.
    void Sanitize();
    // The JSON side lives with the Shared services (KorvathRcsAppearanceJson.cpp), so the record stays free of the
    // engine for the libraries below them.
    // Takes each field whose key is present with a value of its type (a boolean for the flags, a number for the
    // rest); other fields keep their values. Then sanitises.
    void FromJson(const FJsonObject& Object);
    // "schemaVersion" 1, then the nine fields in their order, the numbers widened to double.
    FJsonObject ToJson() const;

    bool operator==(const FKorvathRcsAppearance& Other) const = default;
};

// Value as the nearest float, a finite value beyond the float range giving the largest float of its sign rather
// than an undefined conversion. A non-finite value stays non-finite.
float NarrowRcsAppearanceNumber(double Value);
