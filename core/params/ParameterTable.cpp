/*
 * Builds the fixed table that describes each parameter by its id, names, unit, range, labels,
 * default and engine flags, and converts values between their number, text and normalised forms.
 * The table is filled once during static initialisation from the label lists and ranges defined
 * above it. The conversion functions keep no state and take the spec as an argument, so one set of
 * code serves continuous, stepped and labelled parameters. For a labelled parameter the value is
 * the index of its label, and both text directions rely on that.
 */
#include "core/params/ParameterTable.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// The position in the list is the parameter value: index 0 is the half ratio and index i from 1 to
// 32 is the ratio i. That makes 33 labels, one for each step of a 0 to 32 range.
std::vector<juce::String> makeCoarseRatioLabels()
{
    std::vector<juce::String> labels{"0.5"};
    for (int i = 1; i <= 32; ++i)
        labels.push_back(juce::String(i));
    return labels;
}

const std::vector<juce::String> ON_OFF_LABELS{"Off", "On"};

// An interval of 0 means a continuous range, while a positive one makes it stepped. The skew of 1
// keeps the mapping a straight line, so the symmetric flag in the last argument does not bend it.
juce::NormalisableRange<float> linearRange(float start, float end, float interval = 0.0f)
{
    return {start, end, interval, 1.0f, interval > 0.0f};
}

// The default is in the parameter's own units or is a label index, not a 0 to 1 position: 8 on a
// range of 1 to 16 means eight. The three flags are adjacent bools, so a swapped pair in a table
// row still compiles. The coefficient is stored even when smoothed is false.
ParameterSpec makeSpec(const char* id, const char* name, const char* shortName, const char* unit,
                       juce::NormalisableRange<float> range, std::vector<juce::String> labels, float defaultValue,
                       bool normalize, bool host, bool smoothed, double coefficient)
{
    ParameterSpec spec;
    spec.id = juce::Identifier(id);
    spec.name = name;
    spec.shortName = shortName;
    spec.unit = unit;
    spec.range = range;
    spec.valueLabels = std::move(labels);
    spec.defaultValue = defaultValue;
    spec.normalizeForEngine = normalize;
    spec.isHostParameter = host;
    spec.isSmoothed = smoothed;
    spec.smoothingCoefficient = coefficient;
    return spec;
}

// Reads the leading decimal number of a text whatever the process locale, as the host's own
// typed values are written; an empty or non-numeric text gives 0.
double leadingNumber(const juce::String& text)
{
    // from_chars does not skip leading whitespace, so it is trimmed first. The string has to stay
    // a named local because the two pointers below point into it.
    const std::string digits = text.trimStart().toStdString();
    const char* first = digits.data();
    const char* const last = first + digits.size();
    // from_chars takes no plus sign; a typed "+3" means 3.
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-')
        ++first;
    double value = 0.0;
    // Only the start of the text has to be a number, and whatever follows is ignored, so "12.5abc"
    // gives 12.5. A number too large for a double also lands here and gives 0.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}
} // namespace

// Must stay above PARAMETER_SPECS: objects in one source file are initialised in order of
// definition, and the table copies these labels while it is built.
const std::vector<juce::String> COARSE_RATIO_LABELS = makeCoarseRatioLabels();
// Index n stands for n eighths, so "0.375" is value 3 and the nine labels cover 0 to 8.
const std::vector<juce::String> PHASE_OFFSET_LABELS{"0",     "0.125", "0.25",  "0.375", "0.5",
                                                    "0.625", "0.75",  "0.875", "1"};
const juce::NormalisableRange<float> TOGGLE_RANGE{0.0f, 1.0f, 1.0f, 1.0f, true};

// clang-format off
const ParameterSpec PARAMETER_SPECS[NUM_PARAMETERS] = {
    makeSpec("plugin_version", "Plugin Version", "version", "", linearRange(1, 200), {}, 0, false, false, false, 0.005),
    makeSpec("uiscale", "UI Scale", "uiscale", "", linearRange(0.5f, 2), {}, 1, false, false, false, 0.005),
    makeSpec("voice_count", "Voice Count", "voices", "", linearRange(1, 16, 1), {}, 8, false, true, false, 0.005),
    makeSpec("glide_time", "Glide Time", "glide", "", linearRange(0, 100), {}, 0, true, true, false, 0.005),
    makeSpec("pitch_offset", "Pitch Offset", "pitch", "", linearRange(-96, 96), {}, 0, true, true, false, 0.005),
    makeSpec("main_volume", "Main Volume", "volume", "", linearRange(0, 100), {}, 50, true, true, true, 0.001),
    makeSpec("mod_coarse", "OP 2 Coarse", "coarse", "", linearRange(0, 32, 1), COARSE_RATIO_LABELS, 1, true, true, false, 0.005),
    makeSpec("mod_fine", "OP 2 Fine", "fine", "", linearRange(0, 1), {}, 0, true, true, false, 0.005),
    makeSpec("mod_level", "OP 2 Level", "level", "%", linearRange(0, 100), {}, 0, true, true, true, 0.001),
    makeSpec("mod_fbk", "OP 2 Feedback", "fbk", "%", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("mod_reset", "OP 2 Phase Reset", "reset", "", TOGGLE_RANGE, ON_OFF_LABELS, 1, true, true, false, 0.005),
    makeSpec("mod_offset", "OP 2 Phase Offset", "offset", "", linearRange(0, 8, 1), PHASE_OFFSET_LABELS, 0, true, true, false, 0.005),
    makeSpec("car_reset", "OP 1 Phase Reset", "reset", "", TOGGLE_RANGE, ON_OFF_LABELS, 1, true, true, false, 0.005),
    makeSpec("car_offset", "OP 1 Phase Offset", "offset", "", linearRange(0, 8, 1), PHASE_OFFSET_LABELS, 0, true, true, true, 0.005),
    makeSpec("atk_mod", "OP 2 Attack", "atk", "%", linearRange(0, 100), {}, 0, true, true, false, 0.005),
    makeSpec("dec_mod", "OP 2 Decay", "dec", "%", linearRange(0, 100), {}, 25, true, true, false, 0.005),
    makeSpec("sus_mod", "OP 2 Sustain", "sus", "%", linearRange(0, 100), {}, 100, true, true, true, 0.005),
    makeSpec("rel_mod", "OP 2 Release", "rel", "%", linearRange(0, 100), {}, 50, true, true, false, 0.005),
    makeSpec("atk_car", "OP 1 Attack", "atk", "%", linearRange(0, 100), {}, 0, true, true, false, 0.005),
    makeSpec("dec_car", "OP 1 Decay", "dec", "%", linearRange(0, 100), {}, 25, true, true, false, 0.005),
    makeSpec("sus_car", "OP 1 Sustain", "sus", "%", linearRange(0, 100), {}, 100, true, true, true, 0.005),
    makeSpec("rel_car", "OP 1 Release", "rel", "%", linearRange(0, 100), {}, 50, true, true, false, 0.005),
    makeSpec("cutoff", "Cutoff", "cut", "%", linearRange(0, 100), {}, 100, true, true, true, 0.005),
    makeSpec("resonance", "Resonance", "res", "%", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("svf_mix", "Filter Mix", "mix", "", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("atk_svf", "Filter Attack", "atk", "%", linearRange(0, 100), {}, 0, true, true, false, 0.005),
    makeSpec("dec_svf", "Filter Decay", "dec", "%", linearRange(0, 100), {}, 25, true, true, false, 0.005),
    makeSpec("sus_svf", "Filter Sustain", "sus", "%", linearRange(0, 100), {}, 100, true, true, true, 0.005),
    makeSpec("rel_svf", "Filter Release", "rel", "%", linearRange(0, 100), {}, 50, true, true, false, 0.005),
    makeSpec("env_svf_depth", "Filter Env Depth", "env", "%", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("svf_active", "Filter State", "env", "", TOGGLE_RANGE, ON_OFF_LABELS, 1, true, true, false, 0.005),
    makeSpec("svf_keytrack", "Filter Keytracking", "keytrack", "", TOGGLE_RANGE, ON_OFF_LABELS, 1, true, true, false, 0.005),
    makeSpec("unison_amount", "Unison", "unison", "", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("chorus_depth", "Stereo Width", "width", "", linearRange(0, 100), {}, 0, true, true, true, 0.005),
    makeSpec("dist_amount", "Distortion", "dist", "", linearRange(0, 100), {}, 0, true, true, true, 0.001),
};
// clang-format on

juce::String parameterValueToText(const ParameterSpec& spec, float value, int maximumLength)
{
    juce::String text;
    const auto count = static_cast<double>(spec.valueLabels.size());
    // Only a finite value inside the label range names a label; the comparison is done in
    // double so that no out-of-range float-to-int conversion can happen.
    if (count > 0 && std::isfinite(value) && std::trunc(static_cast<double>(value)) >= 0.0 &&
        std::trunc(static_cast<double>(value)) < count)
    {
        // Truncation picks the label at or below the value, so 2.9 shows label 2.
        text = spec.valueLabels[static_cast<size_t>(std::trunc(static_cast<double>(value)))];
    }
    else
    {
        // 64 characters are enough for the longest float in this format: a sign, 39 digits, the
        // point and two decimals. to_chars ignores the locale, so the decimal separator is always
        // a point, which leadingNumber expects.
        char digits[64];
        const auto written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 2);
        text = juce::String(digits, static_cast<size_t>(written.ptr - digits));
    }
    // The space is added even when the unit is empty; parameterTextToValue searches for the same
    // space and unit together.
    text << " " << spec.unit;
    return maximumLength <= 0 ? juce::String() : text.substring(0, maximumLength);
}

// Undoes parameterValueToText: "50.00 %" loses its " %" and reads as 50. Text without the suffix
// is used whole.
float parameterTextToValue(const ParameterSpec& spec, const juce::String& text)
{
    const juce::String suffix = " " + spec.unit;
    const int cut = text.indexOf(suffix);
    const juce::String core = cut >= 0 ? text.substring(0, cut) : text;

    // Labels are tried before numbers because many of them look like numbers: for a phase offset
    // "0.375" must give index 3, not 0.375.
    for (size_t k = 0; k < spec.valueLabels.size(); ++k)
        if (core == spec.valueLabels[k])
            return static_cast<float>(k);

    // from_chars also accepts words such as "inf" and "nan", and 1e39 fits a double but not a
    // float, hence the check before narrowing.
    const double value = leadingNumber(core);
    // A number that is not finite in float reads like a text without a number: 0, which the
    // range then clamps. A NaN or infinity must never reach a parameter.
    if (!std::isfinite(value) || std::abs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

// Clamps a 0 to 1 position and, for a stepped range, moves it onto the nearest step. With a range
// of 1 to 16 in steps of 1, 0.5 becomes 8.5, snaps to 9 and returns 8/15, about 0.533.
float legalNormalized(const ParameterSpec& spec, float normalized)
{
    const auto& range = spec.range;
    const float clamped = juce::jlimit(0.0f, 1.0f, normalized);
    // A continuous range has no steps to snap to, and returning here spares the value the rounding
    // of a trip through real units.
    if (range.interval <= 0.0f)
        return clamped;
    return range.convertTo0to1(range.snapToLegalValue(range.convertFrom0to1(clamped)));
}
