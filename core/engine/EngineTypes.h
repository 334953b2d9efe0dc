#pragma once

#include <cstdint>
#include <ctime>

// glibc's <ctime> (through <sys/timex.h>) defines MOD_OFFSET as a macro, which would rewrite the parameter
// index below. The header is pulled in first so its include guard keeps the macro from coming back.
#ifdef MOD_OFFSET
#undef MOD_OFFSET
#endif

// Types shared by the processor and the engine. Plain C++ only: the engine builds without JUCE.

constexpr int NUM_PARAMETERS = 35;

// Positions in the parameter table; the engine reads values by these indices.
namespace ParamIndex
{
enum : unsigned char
{
    PLUGIN_VERSION = 0,
    UI_SCALE,
    VOICE_COUNT,
    GLIDE_TIME,
    PITCH_OFFSET,
    MAIN_VOLUME,
    MOD_COARSE,
    MOD_FINE,
    MOD_LEVEL,
    MOD_FBK,
    MOD_RESET,
    MOD_OFFSET,
    CAR_RESET,
    CAR_OFFSET,
    ATK_MOD,
    DEC_MOD,
    SUS_MOD,
    REL_MOD,
    ATK_CAR,
    DEC_CAR,
    SUS_CAR,
    REL_CAR,
    CUTOFF,
    RESONANCE,
    SVF_MIX,
    ATK_SVF,
    DEC_SVF,
    SUS_SVF,
    REL_SVF,
    ENV_SVF_DEPTH,
    SVF_ACTIVE,
    SVF_KEYTRACK,
    UNISON_AMOUNT,
    CHORUS_DEPTH,
    DIST_AMOUNT
};
} // namespace ParamIndex

// Parameter values as the engine sees them: block values once per block, smoothed values
// once per sample for the smoothed parameters only.
struct ParameterSnapshot
{
    float blockValues[NUM_PARAMETERS] = {};
    float smoothedValues[NUM_PARAMETERS] = {};
};

struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// One MIDI note message, four bytes: read as a little-endian 32-bit value the note is in
// bits 0-6, the channel in bits 8-11, the velocity in bits 16-22 and the note-on flag in bit 24.
struct NoteEvent
{
    uint8_t note = 0;
    uint8_t channel = 0;
    uint8_t velocity = 0;
    uint8_t isNoteOn = 0;

    static NoteEvent fromMidiBytes(uint8_t status, uint8_t data1, uint8_t data2) noexcept
    {
        NoteEvent e;
        e.note = static_cast<uint8_t>(data1 & 0x7F);
        e.channel = static_cast<uint8_t>(status & 0x0F);
        e.velocity = static_cast<uint8_t>(data2 & 0x7F);
        e.isNoteOn = ((status & 0xF0) == 0x90 && e.velocity != 0) ? 1 : 0;
        return e;
    }

    uint32_t packed() const noexcept
    {
        return static_cast<uint32_t>(note) | (static_cast<uint32_t>(channel) << 8) |
               (static_cast<uint32_t>(velocity) << 16) | (static_cast<uint32_t>(isNoteOn) << 24);
    }
};

static_assert(sizeof(NoteEvent) == 4, "NoteEvent must pack into 32 bits");

// Tangent approximation from which every filter coefficient of the engine is computed.
inline float fastTan(float x) noexcept
{
    const float x2 = x * x;
    return x * (0.99999946f - 0.09652461f * x2) / (1.0f - 0.42986727f * x2 + 0.009981878f * (x2 * x2));
}
