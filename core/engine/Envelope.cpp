#include "core/engine/Envelope.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace
{
void fillEnvelopeTables(EnvelopeTables& t, float sampleRate)
{
    float* decayRelease = t.decayRelease();
    float* attack = t.attack();
    decayRelease[0] = 0.0f;
    attack[0] = 0.0f;
    for (int i = 1; i < ENVELOPE_TABLE_SIZE; ++i)
    {
        // c^4 x 60 s: stage lengths from about 0.4 ms to 60 s.
        const float c = static_cast<float>(i) * 0.00092864124f + 0.05f;
        const float d = (c * c) * (c * c) * (sampleRate * 60.0f);
        // A stage length that underflows to 0 holds its level (exp(0)), rather than exp(-inf).
        decayRelease[i] = d == 0.0f ? 1.0f : std::exp(-8.000336f / d);
        attack[i] = d == 0.0f ? 1.0f : std::exp(-1.7014133f / d);
    }
}

struct EnvelopeTableCache
{
    std::mutex mutex;
    std::map<float, std::unique_ptr<EnvelopeTables>> entries;
};

EnvelopeTableCache& cache()
{
    static EnvelopeTableCache instance;
    return instance;
}
} // namespace

const float* getEnvelopeTables(float sampleRate)
{
    // A NaN key would break the map's ordering; such a rate is never used for sound, so it shares 44.1 kHz.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        sampleRate = 44100.0f;

    EnvelopeTableCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.entries.find(sampleRate);
    if (found == c.entries.end())
    {
        auto tables = std::make_unique<EnvelopeTables>();
        fillEnvelopeTables(*tables, sampleRate);
        found = c.entries.emplace(sampleRate, std::move(tables)).first;
    }
    return found->second->decayRelease();
}
