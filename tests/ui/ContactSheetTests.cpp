/*
 * Renders the dials and mini-dials into images and checks their colours, both at fixed pixels and
 * through the colour getters. The table from kinds() feeds all three tests: a Cell builds one
 * control in one state, and a ContactSheet arranges many cells in a grid that is saved as PNG
 * files. The probes table lists pixel positions with the theme colour expected there. Theme
 * colours are mutable globals in TambColor, so the test that changes them must put them back
 * before it ends. Hover colours come from animations on a manual clock, so the clock has to be
 * advanced before a hovered control is drawn or checked.
 */
#include "core/params/ThemeColours.h"
#include "tests/support/ControlTestSupport.h"
#include "ui/InterfaceFont.h"
#include "ui/controls/Dials.h"
#include "ui/controls/MiniDials.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// A row of the sheet. The parameter number stands twice in a table entry, as index and inside
// make, and the two must agree: the tests set the value through index, while the control is bound
// to the number handed to its constructor.
struct Kind
{
    const char* name;
    ParameterIndex index;
    std::function<std::unique_ptr<juce::Component>(StateManager&)> make;
};

// The order is part of the contract. Probe::kind is a position in this table, the four dials must
// come first because the close-up split and the name band check count on it, and VoiceCount must
// stay at position 4. A new entry belongs at the end unless the probes are renumbered.
const std::vector<Kind>& kinds()
{
    // Built on the first call and kept until the program ends, so references to entries stay valid
    // between calls.
    static const std::vector<Kind> all{
        {"ModLevel", 8, [](StateManager& s) { return std::make_unique<ModLevel>(s, 8); }},
        {"Feedback", 9, [](StateManager& s) { return std::make_unique<Feedback>(s, 9); }},
        {"SvfForm", 24, [](StateManager& s) { return std::make_unique<SvfForm>(s, 24); }},
        {"EnvDepth", 29, [](StateManager& s) { return std::make_unique<EnvDepth>(s, 29); }},
        {"VoiceCount", 2, [](StateManager& s) { return std::make_unique<VoiceCount>(s, 2, 60, 22, true); }},
        {"UnisonControl", 32, [](StateManager& s) { return std::make_unique<UnisonControl>(s, 32, 24, 22, false); }},
        {"GlideControl", 3, [](StateManager& s) { return std::make_unique<GlideControl>(s, 3, 26, 22, false); }},
        {"WidthControl", 33, [](StateManager& s) { return std::make_unique<WidthControl>(s, 33); }},
        {"DistControl", 34, [](StateManager& s) { return std::make_unique<DistControl>(s, 34, 28, 22, false); }},
        {"MainVolume", 5, [](StateManager& s) { return std::make_unique<MainVolume>(s, 5, 22, 22, false); }},
        {"OpPhase OP 2", 11, [](StateManager& s) { return std::make_unique<OpPhase>(s, 11, TambColor::ACCENT_TWO); }},
        {"OpPhase OP 1", 13, [](StateManager& s) { return std::make_unique<OpPhase>(s, 13, TambColor::BRIGHT); }},
    };
    return all;
}

// Builds an event for calling a mouse handler directly, without a window. The component is both
// the receiver and the originator, the position is (0, 0), no button or modifier is held, and it
// counts as one click without a drag.
juce::MouseEvent eventOn(juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, {}, now, 1, false);
}

// One control in one state.
struct Cell
{
    // Makes the control, then brings it into the wanted state. The control must be a Dial or a
    // MiniDial, since the else branch uses mini without a test. Mini-dials ignore active and
    // valueShown here. A hover only begins its colour fade, so the caller must advance the clock
    // to see the final colour.
    Cell(StateManager& state, const Kind& kind, bool hovered, bool active, bool valueShown)
        : control(kind.make(state)), dial(dynamic_cast<Dial*>(control.get())),
          mini(dynamic_cast<MiniDial*>(control.get()))
    {
        if (dial != nullptr)
        {
            dial->setPosition(0, 0);
            // Writing the field recolours nothing by itself, so refreshColors follows to take the
            // new state. Both come before the hover, because a refresh jumps to the resting colour
            // and would undo it.
            dial->active = active;
            dial->refreshColors();
        }
        else
        {
            mini->setPosition(0, 0);
        }
        if (hovered)
            control->mouseEnter(eventOn(*control));
        if (valueShown && dial != nullptr)
        {
            juce::MouseWheelDetails still{};
            dial->mouseWheelMove(eventOn(*dial), still); // shows the value text without moving it
        }
    }
    void refreshColors()
    {
        if (dial != nullptr)
            dial->refreshColors();
        else
            mini->refreshColors();
    }

    // Owns the control. The two pointers below are typed views of the same object, one of them
    // null, and must not be deleted.
    std::unique_ptr<juce::Component> control;
    Dial* dial;
    MiniDial* mini;
};

// The grid leaves a margin around a dial: its name band reaches x 76 and y 92, and with the offset
// of 4 it ends at 80 and 96, inside 84 by 104.
constexpr int cellWidth = 84;
constexpr int cellHeight = 104;
constexpr int nameWidth = 110;

// One state to draw, and the heading above it. Rows that are mini-dials skip the columns with
// active off or the value text shown.
struct Column
{
    int value; // index into values
    bool hovered;
    bool active;
    bool valueShown;
    const char* title;
};
// Each value has its own entry in ContactSheet::rigs at the same position, so a fourth value needs
// a fourth rig and a larger loop bound in the constructor.
const float values[] = {0.0f, 0.5f, 1.0f};
const Column columns[] = {
    {0, false, true, false, "0"},           {0, true, true, false, "0 hover"},   {0, false, false, false, "0 off"},
    {1, false, true, false, "0.5"},         {1, true, true, false, "0.5 hover"}, {1, false, false, false, "0.5 off"},
    {1, true, false, false, "0.5 off hov"}, {1, false, true, true, "0.5 text"},  {2, false, true, false, "1"},
    {2, true, true, false, "1 hover"},      {2, false, false, false, "1 off"},
};

// Every control class in every state, laid out in one component on the dark panel colour.
struct ContactSheet : juce::Component
{
    ContactSheet()
    {
        // A parameter has one value per rig, so showing a control at 0, 0.5 and 1 side by side
        // takes three rigs. The values are set before the cells are built, so each control starts
        // out at its final value.
        for (int v = 0; v < 3; ++v)
            for (const auto& kind : kinds())
                rigs[v]->setParameterValueNormalized(kind.index, values[v]);
        int row = 0;
        for (const auto& kind : kinds())
        {
            int col = 0;
            for (const auto& column : columns)
            {
                // The cell is built before it is known to be needed, because the casts inside it
                // tell a dial from a mini-dial. A cell that does not apply is destroyed at the end
                // of this pass.
                auto cell =
                    std::make_unique<Cell>(*rigs[column.value], kind, column.hovered, column.active, column.valueShown);
                // A dial fills all 11 columns. A mini-dial fills the six that are active without
                // value text and leaves gaps elsewhere, since col advances either way and keeps
                // the cells under their headings.
                const bool applies = cell->dial != nullptr || (column.active && !column.valueShown);
                if (applies)
                {
                    addAndMakeVisible(*cell->control);
                    cell->control->setTopLeftPosition(nameWidth + col * cellWidth + 4, 24 + row * cellHeight + 4);
                    // Moving the pointer leaves the component where it is in memory, so the
                    // parent's link to its child stays valid.
                    cells.push_back(std::move(cell));
                }
                ++col;
            }
            ++row;
        }
        // With 11 columns and 12 kinds this gives 110 + 84 * 11 = 1034 by 24 + 104 * 12 = 1272
        // pixels.
        setSize(nameWidth + cellWidth * static_cast<int>(std::size(columns)),
                24 + cellHeight * static_cast<int>(kinds().size()));
    }

    // Draws the background, the row names and the column headings. The controls are child
    // components and paint themselves on top afterwards.
    void paint(juce::Graphics& g) override
    {
        g.fillAll(TambColor::dark);
        g.setFont(juce::Font(getInterfaceFont().withHeight(13.0f)));
        g.setColour(juce::Colours::grey);
        for (size_t i = 0; i < kinds().size(); ++i)
            g.drawText(kinds()[i].name, 4, 24 + static_cast<int>(i) * cellHeight, nameWidth - 8, 24,
                       juce::Justification::centredLeft);
        for (size_t c = 0; c < std::size(columns); ++c)
        {
            const int x = nameWidth + static_cast<int>(c) * cellWidth;
            g.drawText(columns[c].title, x, 0, cellWidth, 22, juce::Justification::centred);
            g.drawVerticalLine(x, 20.0f, static_cast<float>(getHeight()));
        }
    }

    // Members are destroyed in reverse order, so the cells go first, while the rigs their controls
    // are bound to and the clock still exist. Keep this order.
    ManualAnimationClock clock;
    StateRig rigs[3];
    std::vector<std::unique_ptr<Cell>> cells;
};

// Compares each channel on its own and wants a nearly opaque pixel. An edge pixel that is only
// partly covered on a transparent snapshot therefore fails, even if its colour is right.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && a.getAlpha() >= 250;
}

// A fully covered pixel of the expected colour within one pixel of (x, y).
bool hasColourAt(const juce::Image& image, int x, int y, juce::Colour expected)
{
    // Searches a 3 by 3 block, which absorbs small differences in edge rendering. A position
    // outside the image reads as transparent and so cannot match.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (near(image.getPixelAt(x + dx, y + dy), expected, 6))
                return true;
    return false;
}

// Counts matching pixels in the area. The right and bottom edges are exclusive, so {0, 65, 76, 27}
// covers x 0 to 75 and y 65 to 91.
int countColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near(image.getPixelAt(x, y), expected, 6) ? 1 : 0;
    return n;
}

// Where the drawings put the theme colours, at scale 1 in the control's own coordinates.
struct Probe
{
    // Position in kinds().
    int kind;
    float value;
    int x, y;
    juce::Colour* colour; // a theme global, read when checked
    // When false, the colour must be missing from the whole 3 by 3 block around the point.
    bool present = true;
};
// Rows for the same point at different values show movement. For kind 0 the point (18, 29) must
// not be Bright at value 0 but must be at 1, which proves that the disc grows with the value.
const Probe probes[] = {
    {0, 0.0f, 38, 3, &TambColor::accentTwo}, // ModLevel ring
    {0, 0.0f, 38, 29, &TambColor::bright},   // the smallest disc inside the dark centre ring
    {0, 1.0f, 18, 29, &TambColor::bright},   // the disc at full size
    {0, 0.0f, 18, 29, &TambColor::bright, false},
    {1, 1.0f, 38, 9, &TambColor::bright},     // Feedback filled diamond between the dark ones
    {1, 0.0f, 13, 29, &TambColor::accentTwo}, // outline diamond's left tip
    {1, 1.0f, 38, 24, &TambColor::dark},      // the innermost dark diamond
    {2, 0.0f, 15, 43, &TambColor::bright},    // SvfForm live shape on the low-pass reference
    {2, 0.0f, 15, 13, &TambColor::mid},       // high-pass reference
    {2, 1.0f, 15, 13, &TambColor::bright},    // live shape on the high-pass reference
    {3, 0.0f, 14, 3, &TambColor::mid},        // EnvDepth outer arc
    {3, 1.0f, 44, 21, &TambColor::bright},    // quarter disc
    {4, 0.0f, 8, 4, &TambColor::mid},         // VoiceCount waves
    {5, 0.0f, 7, 3, &TambColor::mid},         // Unison outer bar
    {5, 0.0f, 4, 10, &TambColor::bright},     // both moving bars on the middle one
    {5, 1.0f, 4, 3, &TambColor::bright},      // moved out to the outer bars
    {5, 1.0f, 10, 10, &TambColor::mid},
    {6, 0.0f, 20, 10, &TambColor::bright},        // Glide upper end point
    {6, 0.0f, 5, 10, &TambColor::mid},            // lower end point
    {7, 0.0f, 18, 10, &TambColor::bright},        // Width centre bar at exactly 0
    {7, 0.0f, 4, 11, &TambColor::mid},            // bow-tie outline
    {7, 1.0f, 10, 10, &TambColor::bright},        // left wing
    {7, 0.5f, 18, 10, &TambColor::bright, false}, // no centre bar above 0
    {8, 0.0f, 5, 10, &TambColor::mid},            // Distortion plus sign
    {8, 1.0f, 20, 10, &TambColor::bright},        // star arm over it
    {9, 0.0f, 11, 5, &TambColor::mid},            // MainVolume disc
    {9, 0.5f, 11, 6, &TambColor::dark},           // pointer dot at the top for 0.5
    {10, 0.0f, 4, 12, &TambColor::accentTwo},     // OpPhase OP 2 ring
    {10, 0.0f, 11, 5, &TambColor::bright},        // 12-o'clock mark
    {10, 0.5f, 16, 14, &TambColor::bright},       // right half slice
    {10, 0.5f, 7, 14, &TambColor::dark},          // left half empty
    {11, 0.0f, 4, 12, &TambColor::bright},        // OpPhase OP 1 ring in Bright
};

// Saves into a screenshots folder under the working directory. An old file is deleted first
// because FileOutputStream writes at the end of an existing file, which would leave the earlier
// picture in front.
void writePng(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("screenshots");
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Draws a new, active, unhovered control at the value. The value is set before the control is
// built, so no animation or notification has to run first. The image is complete before the cell
// is destroyed on return.
juce::Image renderAlone(const Kind& kind, float value, StateRig& rig)
{
    rig->setParameterValueNormalized(kind.index, value);
    Cell cell(*rig, kind, false, true, false);
    return cell.control->createComponentSnapshot(cell.control->getLocalBounds(), true, 1.0f);
}
} // namespace

// Saves the sheet at both scales, then checks the colours that the dials and mini-dials report.
TEST(ContactSheet, EveryControlInEveryStateAtScalesOneAndTwo)
{
    ContactSheet sheet;
    // A frame at 0 ms draws the start of an animation, and the next one, 300 ms later, lies past
    // its end.
    sheet.clock.advance(0.0);
    sheet.clock.advance(300.0); // hover fades done
    for (const float scale : {1.0f, 2.0f})
    {
        const auto image = snapshot(sheet, "controls-x" + juce::String(static_cast<int>(scale)) + ".png", scale);
        EXPECT_EQ(image.getWidth(), juce::roundToInt(static_cast<float>(sheet.getWidth()) * scale));
    }
    // Close-ups at scale 2 for looking: the dials and the mini-dials.
    const int split = 24 + 4 * cellHeight;
    // The split is at 24 + 4 * 104 = 440, just below the four dial rows.
    writePng(sheet.createComponentSnapshot({0, 0, sheet.getWidth(), split}, true, 2.0f), "controls-x2-dials.png");
    writePng(
        sheet.createComponentSnapshot({0, split, sheet.getWidth() / 2 + 60, sheet.getHeight() - split}, true, 2.0f),
        "controls-x2-minis.png");
    // The inactive case is tested first because an inactive dial stays at Mid even when hovered,
    // as in the "0.5 off hov" column. Active cells without hover are not checked here.
    for (auto& cell : sheet.cells)
    {
        if (cell->dial != nullptr && !cell->dial->active)
            EXPECT_EQ(cell->dial->getColor(), TambColor::mid);
        else if (cell->dial != nullptr ? cell->dial->isHovered() : cell->mini->isHovered())
            EXPECT_EQ(cell->dial != nullptr ? cell->dial->getColor() : cell->mini->getColor(), TambColor::hover);
    }
}

// Each probe gets a newly built control, while the rig is shared, so renderAlone sets the value
// again each time.
TEST(ContactSheet, DefaultThemeColoursSitWhereTheDrawingsPutThem)
{
    StateRig rig;
    for (const auto& p : probes)
    {
        const auto& kind = kinds()[static_cast<size_t>(p.kind)];
        SCOPED_TRACE(juce::String(kind.name) + " at " + juce::String(p.value) + " (" + juce::String(p.x) + ", " +
                     juce::String(p.y) + ")");
        const auto image = renderAlone(kind, p.value, rig);
        // Comparing with present lets one line check both that a colour is there and that it is
        // absent.
        EXPECT_EQ(hasColourAt(image, p.x, p.y, *p.colour), p.present);
    }

    // The dials' names in Bright in the band; the voice count's number in Bright beside the waves.
    for (size_t k = 0; k < 4; ++k)
    {
        // The band starts at y 65, below the dial's drawing. More than 15 solid Bright pixels show
        // that text was drawn, whatever the exact glyph shapes.
        SCOPED_TRACE(kinds()[k].name);
        const auto image = renderAlone(kinds()[k], 0.5f, rig);
        EXPECT_GT(countColour(image, {0, 65, 76, 27}, TambColor::bright), 15);
    }
    EXPECT_GT(countColour(renderAlone(kinds()[4], 1.0f, rig), {21, 0, 37, 22}, TambColor::bright), 15);
}

TEST(ContactSheet, AThemeChangeReachesEveryControlThroughItsRefresh)
{
    // Restores the globals when the test's scope ends, also after an early return. It is declared
    // first and so destroyed last, after the controls and the sheet. The order of the array must
    // match in constructor, destructor and the check that reads colours[2] as Bright.
    struct Saved
    {
        Saved()
            : colours{TambColor::dark,  TambColor::mid,       TambColor::bright,
                      TambColor::hover, TambColor::accentOne, TambColor::accentTwo}
        {
        }
        ~Saved()
        {
            TambColor::dark = colours[0];
            TambColor::mid = colours[1];
            TambColor::bright = colours[2];
            TambColor::hover = colours[3];
            TambColor::accentOne = colours[4];
            TambColor::accentTwo = colours[5];
        }
        juce::Colour colours[6];
    } saved;

    StateRig rig;
    std::vector<std::unique_ptr<Cell>> cells;
    // These controls must be built before the globals change. Controls built later would start
    // with the new colours and prove nothing about the refresh.
    for (const auto& kind : kinds())
        cells.push_back(std::make_unique<Cell>(*rig, kind, false, true, false));

    // All six are opaque and differ from one another by far more than the tolerance of 6 in at
    // least one channel, so a probe cannot pass on the wrong theme colour.
    TambColor::dark = juce::Colour(0xff102030);
    TambColor::mid = juce::Colour(0xff305070);
    TambColor::bright = juce::Colour(0xff40e0a0);
    TambColor::hover = juce::Colour(0xfff0f040);
    TambColor::accentOne = juce::Colour(0xffe04040);
    TambColor::accentTwo = juce::Colour(0xff4040e0);

    // Kept colours stay until the refresh.
    EXPECT_EQ(cells[0]->dial->getColor(), saved.colours[2]);
    for (auto& cell : cells)
        cell->refreshColors();

    // The refreshed controls are reused for the probes, and p.colour points at the global, so it
    // now yields the new colour. Probes for absent colours are skipped.
    for (const auto& p : probes)
    {
        if (!p.present)
            continue;
        const auto& kind = kinds()[static_cast<size_t>(p.kind)];
        SCOPED_TRACE(juce::String(kind.name) + " at " + juce::String(p.value));
        rig->setParameterValueNormalized(kind.index, p.value);
        auto& control = *cells[static_cast<size_t>(p.kind)]->control;
        const auto image = control.createComponentSnapshot(control.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE(hasColourAt(image, p.x, p.y, *p.colour));
    }
    // The colour is also published as text, alpha first, and must now be the new Bright.
    for (auto& cell : cells)
        if (cell->dial != nullptr)
            EXPECT_EQ(cell->dial->getColorValue().toString(), "ff40e0a0");

    // Built after the change, so this sheet takes the new colours from the start and needs no
    // refresh.
    ContactSheet sheet;
    sheet.clock.advance(0.0);
    sheet.clock.advance(300.0);
    snapshot(sheet, "controls-other-theme-x1.png", 1.0f);
}
