#pragma once

#include <cmath>
#include <cstdint>

#include "core/engine/EngineTypes.h"

// How far each smoothed parameter moves toward its block value per sample; 0 for the parameters that are not
// smoothed. The parameter table carries the same figures (a test compares them), so the engine's own tests
// drive it as the processor does.
constexpr double PARAMETER_SMOOTHING[NUM_PARAMETERS] = {
    0.0,   0.0,   0.0, 0.0,   0.0,   0.001, 0.0, 0.0, 0.001, 0.005, 0.0,   0.0,   //  0..11
    0.0,   0.005, 0.0, 0.0,   0.005, 0.0,   0.0, 0.0, 0.005, 0.0,   0.005, 0.005, // 12..23
    0.005, 0.0,   0.0, 0.005, 0.0,   0.005, 0.0, 0.0, 0.005, 0.005, 0.001         // 24..34
};

// The one-pole smoothing of the smoothed parameters toward their block values, in double precision: a value
// more than 1e-4 from its target moves by the coefficient times the distance and snaps to the target once it
// is within 1e-4; a value within 1e-4 of its target stays where it is.
struct ParameterSmoothing
{
    static constexpr double THRESHOLD = 1e-4;

    double current[NUM_PARAMETERS] = {};
    float target[NUM_PARAMETERS] = {};
    double coefficient[NUM_PARAMETERS] = {};
    // The smoothed parameters in index order.
    uint8_t smoothed[NUM_PARAMETERS] = {};
    int numSmoothed = 0;

    ParameterSmoothing() noexcept { configure(PARAMETER_SMOOTHING); }

    // A coefficient of 0 leaves the parameter unsmoothed.
    void configure(const double (&coefficients)[NUM_PARAMETERS]) noexcept
    {
        numSmoothed = 0;
        for (int i = 0; i < NUM_PARAMETERS; ++i)
        {
            coefficient[i] = coefficients[i];
            if (coefficients[i] != 0.0)
                smoothed[numSmoothed++] = static_cast<uint8_t>(i);
        }
    }

    static bool moves(double value, double toward) noexcept { return std::abs(value - toward) > THRESHOLD; }

    // One sample's step of a value that moves.
    static double step(double value, double toward, double k) noexcept
    {
        value = value + (toward - value) * k;
        return std::abs(value - toward) < THRESHOLD ? toward : value;
    }

    // Every smoothed value at its target, as if it had always been there.
    void settle() noexcept
    {
        for (int n = 0; n < numSmoothed; ++n)
            current[smoothed[n]] = static_cast<double>(target[smoothed[n]]);
    }
};
