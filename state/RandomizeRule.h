#pragma once

// One line of an operator's dice table: whether its parameter takes part, and how strongly a
// random value is pulled toward the anchor.
struct RandomizeRule
{
    unsigned char parameterIndex = 0;
    float probability = 1.0f;      // chance, 0..1, that the parameter is randomised at all
    float anchor = 0.5f;           // normalised value the random value is pulled toward
    float exponent = 0.0f;         // the larger, the closer results stay to anchor
    bool resetWhenSkipped = false; // a skipped parameter goes back to its default
};
