#pragma once

#include <cstdint>

// Per-sample coefficients of the one-pole stages for one sample rate; entry i belongs to the time setting i/1023.
constexpr int ENVELOPE_TABLE_SIZE = 1024;

// One array, so that readers may index the attack half from the pointer to the decay half.
struct EnvelopeTables
{
    alignas(32) float values[2 * ENVELOPE_TABLE_SIZE]; // decay-and-release, then attack

    float* decayRelease() noexcept { return values; }
    float* attack() noexcept { return values + ENVELOPE_TABLE_SIZE; }
};

// Decay-and-release array of the shared tables for this rate (the attack array follows it). Builds and caches
// the tables on first use of a rate; takes a process-wide lock, so call it only when preparing.
const float* getEnvelopeTables(float sampleRate);

// Coefficient for a time setting. The setting is clamped to 0..1 (NaN reads as 0) so no read leaves the table.
inline float lookupEnvelopeTable(const float* table, float x) noexcept
{
    if (!(x > 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const float scaled = x * 1023.0f;
    const int i = static_cast<int>(scaled);
    const float v = table[i];
    const float next = i < 1023 ? table[i + 1] : v;
    return (scaled - static_cast<float>(i)) * (next - v) + v;
}

struct Envelope
{
    enum class Stage : uint8_t
    {
        ATTACK = 0,
        DECAY = 1,
        SUSTAIN = 2,
        RELEASE = 3,
        IDLE = 4
    };

    // Attack aims above 1 and decay/release below 0 so each stage reaches its end in finite time.
    static constexpr float ATTACK_TARGET = 1.2231302f;
    static constexpr float DECAY_UNDERSHOOT = 0.00033546262f;

    float level = 0.0f;
    bool active = false;
    bool allowInfiniteRelease = false;
    Stage stage = Stage::IDLE;
    const float* tables = nullptr;

    float process(float attack, float decay, float sustain, float release) noexcept
    {
        const float s = sustain * sustain;
        switch (stage)
        {
        case Stage::ATTACK:
        {
            const float c = lookupEnvelopeTable(tables + ENVELOPE_TABLE_SIZE, attack);
            level = (1.0f - c) * ATTACK_TARGET + c * level;
            if (level >= 1.0f || attack == 0.0f)
            {
                level = 1.0f;
                stage = Stage::DECAY;
            }
            return level;
        }
        case Stage::DECAY:
        {
            const float c = lookupEnvelopeTable(tables, decay);
            level = (1.0f - c) * (s - DECAY_UNDERSHOOT) + c * level;
            if (level <= s || decay == 0.0f)
            {
                level = s;
                stage = Stage::SUSTAIN;
            }
            return level;
        }
        case Stage::SUSTAIN:
            level = s;
            return s;
        case Stage::RELEASE:
        {
            if (release > 0.99f && allowInfiniteRelease)
                stage = Stage::IDLE; // frozen after this one step
            const float c = lookupEnvelopeTable(tables, release);
            level = (1.0f - c) * (-DECAY_UNDERSHOOT) + c * level;
            if (level <= 0.0f || release == 0.0f)
            {
                level = 0.0f;
                active = false;
                stage = Stage::IDLE;
                return 0.0f;
            }
            return level;
        }
        case Stage::IDLE:
        default:
            return level;
        }
    }
};
