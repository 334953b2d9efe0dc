/*
 * Pins the parameter table to literal expectations and checks the conversions between a
 * parameter's value and its text. The table tests compare flags, smoothing, names and ranges by
 * index, so moving an entry fails them. The text tests run two shared case lists, one per
 * direction. The locale test runs both lists again under a comma-decimal locale, which must leave
 * the results alone.
 */
#include "core/engine/ParameterSmoothing.h"
#include "core/params/ParameterTable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <set>

namespace
{
TEST(ParameterTable, FlagsAndCoefficientsMatchTheInstrumentsParameters)
{
    std::vector<int> smoothed, slowSmoothing;
    int hostCount = 0, normalisedCount = 0;
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        hostCount += spec.isHostParameter ? 1 : 0;
        normalisedCount += spec.normalizeForEngine ? 1 : 0;
        if (spec.isSmoothed)
            smoothed.push_back(i);
        // Exact comparison is meant: an entry carries one of two literals, 0.001 or 0.005, whether
        // it is smoothed or not.
        if (spec.smoothingCoefficient == 0.001)
            slowSmoothing.push_back(i);
        else
            EXPECT_EQ(spec.smoothingCoefficient, 0.005) << spec.name;
    }
    // With 35 entries, 33 leaves exactly the two checked below, indices 0 and 1, outside the
    // host's list.
    EXPECT_EQ(hostCount, 33);
    EXPECT_FALSE(PARAMETER_SPECS[0].isHostParameter);
    EXPECT_FALSE(PARAMETER_SPECS[1].isHostParameter);
    EXPECT_EQ(normalisedCount, 32);
    EXPECT_FALSE(PARAMETER_SPECS[ParamIndex::VOICE_COUNT].normalizeForEngine);
    // Indices were pushed in ascending order, so the vectors compare directly. The slow ones, 5, 8
    // and 34, are all in the smoothed list too.
    EXPECT_EQ(smoothed, (std::vector<int>{5, 8, 9, 13, 16, 20, 22, 23, 24, 27, 29, 32, 33, 34}));
    EXPECT_EQ(slowSmoothing, (std::vector<int>{5, 8, 34}));
}

TEST(ParameterTable, TheEnginesOwnSmoothingListIsTheTables)
{
    // The engine's tests drive it with its own copy; it must be the table's.
    for (int i = 0; i < NUM_PARAMETERS; ++i)
    {
        const auto& spec = PARAMETER_SPECS[i];
        // The engine's list has no flag of its own: 0.0 stands for a parameter that is not
        // smoothed, whatever coefficient the table holds for it.
        EXPECT_EQ(PARAMETER_SMOOTHING[i], spec.isSmoothed ? spec.smoothingCoefficient : 0.0) << spec.name;
    }
}

TEST(ParameterTable, IdentifiersAndNamesAreUniqueAndMatchTheEngineIndices)
{
    std::set<juce::String> ids, names;
    for (const auto& spec : PARAMETER_SPECS)
    {
        ids.insert(spec.id.toString());
        names.insert(spec.name);
    }
    // A set drops repeats, so a duplicate identifier or name would bring the size below 35.
    EXPECT_EQ(ids.size(), 35u);
    EXPECT_EQ(names.size(), 35u);
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::VOICE_COUNT].id.toString(), "voice_count");
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::MOD_COARSE].id.toString(), "mod_coarse");
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::ENV_SVF_DEPTH].id.toString(), "env_svf_depth");
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::DIST_AMOUNT].name, "Distortion");
    // The filter switch shares its short label with the envelope depth.
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::SVF_ACTIVE].shortName, "env");
}

TEST(ParameterTable, RangesDefaultsAndStepsAreAsTheControlsExpect)
{
    struct Case
    {
        int index;
        float start, end, interval, defaultValue;
        size_t labels;
    };
    // An interval of 0 means a continuous range. Where labels exist there is one per step, so 0 to
    // 32 in steps of 1 needs 33 of them.
    const Case cases[] = {
        {0, 1, 200, 0, 0, 0},  {1, 0.5f, 2, 0, 1, 0}, {2, 1, 16, 1, 8, 0},     {4, -96, 96, 0, 0, 0},
        {5, 0, 100, 0, 50, 0}, {6, 0, 32, 1, 1, 33},  {7, 0, 1, 0, 0, 0},      {10, 0, 1, 1, 1, 2},
        {11, 0, 8, 1, 0, 9},   {13, 0, 8, 1, 0, 9},   {16, 0, 100, 0, 100, 0}, {22, 0, 100, 0, 100, 0},
        {30, 0, 1, 1, 1, 2},   {31, 0, 1, 1, 1, 2},   {34, 0, 100, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto& spec = PARAMETER_SPECS[c.index];
        SCOPED_TRACE(spec.name.toStdString());
        EXPECT_EQ(spec.range.start, c.start);
        EXPECT_EQ(spec.range.end, c.end);
        EXPECT_EQ(spec.range.interval, c.interval);
        EXPECT_EQ(spec.range.skew, 1.0f);
        EXPECT_EQ(spec.defaultValue, c.defaultValue);
        EXPECT_EQ(spec.valueLabels.size(), c.labels);
    }
    // Steps count from the start of the range: 8.6 is 7.6 above 1, which rounds to 8 steps and
    // gives 9. Values beyond the end, such as 40, come back as 16.
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::VOICE_COUNT].range.snapToLegalValue(8.6f), 9.0f);
    EXPECT_EQ(PARAMETER_SPECS[ParamIndex::VOICE_COUNT].range.snapToLegalValue(40.0f), 16.0f);
    EXPECT_EQ(COARSE_RATIO_LABELS.front(), "0.5");
    EXPECT_EQ(COARSE_RATIO_LABELS.back(), "32");
    EXPECT_EQ(PHASE_OFFSET_LABELS[3], "0.375");
}

struct TextCase
{
    int index;
    float value;
    int maximumLength;
    const char* expected;
};

// The text is a label or a two-decimal number, then a space and the unit, so a parameter without a
// unit ends in a space. The length limit cuts the finished text: 50.00 % at 3 becomes 50 and the
// point. A value outside the labels, such as -1 for MOD_COARSE, falls back to the number.
const TextCase VALUE_TEXTS[] = {
    {ParamIndex::MOD_RESET, 1.0f, 100, "On "},      {ParamIndex::MOD_RESET, 0.0f, 100, "Off "},
    {ParamIndex::MOD_COARSE, 0.0f, 100, "0.5 "},    {ParamIndex::MOD_COARSE, 17.0f, 100, "17 "},
    {ParamIndex::MOD_OFFSET, 3.0f, 100, "0.375 "},  {ParamIndex::MOD_LEVEL, 50.0f, 100, "50.00 %"},
    {ParamIndex::MOD_LEVEL, 50.0f, 3, "50."},       {ParamIndex::MOD_LEVEL, 50.0f, 0, ""},
    {ParamIndex::MOD_COARSE, -1.0f, 100, "-1.00 "}, {ParamIndex::PITCH_OFFSET, -12.3f, 100, "-12.30 "},
    {ParamIndex::MOD_FINE, 0.5f, 100, "0.50 "},     {ParamIndex::VOICE_COUNT, 8.0f, 100, "8.00 "},
    {ParamIndex::CUTOFF, 100.0f, 100, "100.00 %"},
};

void expectValueTexts()
{
    for (const auto& c : VALUE_TEXTS)
        EXPECT_EQ(parameterValueToText(PARAMETER_SPECS[c.index], c.value, c.maximumLength), c.expected)
            << PARAMETER_SPECS[c.index].name << " at " << c.value;
}

struct ParseCase
{
    int index;
    const char* text;
    float expected;
};

// A label gives its index, not the number it shows: 0.5 for MOD_COARSE is entry 0. Labels match by
// case, so a lower-case on gives 0. 1e39 fits a double but exceeds the largest float, about
// 3.4e38, and must give 0 instead of infinity.
const ParseCase PARSED_TEXTS[] = {
    {ParamIndex::MOD_RESET, "On", 1.0f},         {ParamIndex::MOD_RESET, "On ", 1.0f},
    {ParamIndex::MOD_RESET, "on", 0.0f},         {ParamIndex::MOD_COARSE, "0.5 ", 0.0f},
    {ParamIndex::MOD_COARSE, "32", 32.0f},       {ParamIndex::MOD_LEVEL, "12.5 %", 12.5f},
    {ParamIndex::MOD_LEVEL, "50%", 50.0f},       {ParamIndex::MOD_LEVEL, "abc", 0.0f},
    {ParamIndex::PITCH_OFFSET, "-7.25", -7.25f}, {ParamIndex::MOD_LEVEL, "inf", 0.0f},
    {ParamIndex::MOD_LEVEL, "nan", 0.0f},        {ParamIndex::MOD_LEVEL, "1e999", 0.0f},
    {ParamIndex::MOD_LEVEL, "1e39", 0.0f},
};

void expectParsedTexts()
{
    for (const auto& c : PARSED_TEXTS)
        EXPECT_EQ(parameterTextToValue(PARAMETER_SPECS[c.index], c.text), c.expected)
            << PARAMETER_SPECS[c.index].name << " from '" << c.text << "'";
}

TEST(ParameterText, ValuesReadAsLabelsOrTwoDecimalsWithTheUnit)
{
    expectValueTexts();
}

TEST(ParameterText, TypedTextsGiveLabelsNumbersOrZeroButNeverANonFiniteValue)
{
    expectParsedTexts();
}

struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST(ParameterText, ACommaDecimalLocaleChangesNoText)
{
    // The new locale takes ownership of the facet and deletes it with its last reference.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // Also the C library's locale, where a comma-decimal locale is installed.
    const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
    // Stops at the first name that is installed. If none is, the C locale stays as it was and only
    // the C++ locale has the comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;

    expectValueTexts();
    expectParsedTexts();

    // Both locales belong to the whole process, so later tests would inherit the comma. The
    // helpers above use EXPECT, which does not return early, so a mismatch still reaches these
    // lines.
    std::setlocale(LC_NUMERIC, previousC.c_str());
    std::locale::global(previous);
}
} // namespace
