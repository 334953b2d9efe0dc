/*
 * Measures and paints popup menu items in the theme colours. Measuring and painting are separate
 * calls that have to agree on font height and arrow room. The measuring call is not told whether
 * an item opens a submenu, so it looks the text up in the list given to setSubmenuTexts.
 */
#include "ui/PresetPopupLook.h"

#include "core/params/ThemeColours.h"
#include "ui/InterfaceFont.h"

void drawSubmenuArrow(juce::Graphics& g, float x, float y)
{
    juce::Path arrow;
    arrow.startNewSubPath(x, y);
    arrow.lineTo(x, y + 12.0f);
    arrow.lineTo(x + 1.0f, y + 12.0f);
    arrow.lineTo(x + 7.0f, y + 6.5f);
    arrow.lineTo(x + 7.0f, y + 5.5f);
    arrow.lineTo(x + 1.0f, y);
    arrow.closeSubPath();
    g.fillPath(arrow);
}

void PresetPopupLook::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setColour(TambColor::mid);
    g.fillRect(0, 0, width, height);
    g.setColour(TambColor::dark);
    g.fillRect(2, 2, width - 4, height - 4);
}

void PresetPopupLook::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                        bool isHighlighted, bool, bool hasSubMenu, const juce::String& text,
                                        const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();

    g.setColour(TambColor::mid);
    if (isSeparator)
    {
        // At the separator's ideal height of 10 this leaves a bar 2 high, inset by 8 at both ends.
        g.fillRect(x + 8, y + 4, juce::jmax(0, w - 16), juce::jmax(0, h - 8));
        return;
    }

    if (isHighlighted)
    {
        g.fillRect(4, 2, w - 8, h - 4);
        // The highlight is filled with Mid, so the text that follows has to be Dark to stay
        // readable.
        g.setColour(TambColor::dark);
    }

    if (hasSubMenu)
    {
        g.setColour(isHighlighted ? TambColor::dark : TambColor::mid);
        drawSubmenuArrow(g, static_cast<float>(w - 24), static_cast<float>(h) * 0.5f - 6.0f);
    }

    g.setFont(juce::Font(getInterfaceFont().withHeight(fontHeight)));

    const bool centred = text == "init" || text == "save";
    juce::Rectangle<int> box;
    if (centred)
        box = {x, y, juce::jmax(0, w), juce::jmax(0, h)};
    else
        box = {x + 12, y, juce::jmax(0, w - 24 - (hasSubMenu ? submenuArrowRoom : 0)), juce::jmax(0, h)};

    g.drawText(text, box.toFloat(), centred ? juce::Justification::centred : juce::Justification::left, true);
}

void PresetPopupLook::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 90;
        idealHeight = 10;
        return;
    }

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(getInterfaceFont().withHeight(fontHeight)), text, 0.0f, 0.0f);
    const float textWidth = glyphs.getBoundingBox(0, -1, true).getWidth();
    const float arrowRoom = submenuTexts.contains(text) ? static_cast<float>(submenuArrowRoom) : 0.0f;
    // A text 80.6 wide gives 110, or 126 with an arrow. Very short and very long texts are held at
    // 90 and 200, and drawText shortens with an ellipsis what does not fit.
    idealWidth = juce::jlimit(90, 200, static_cast<int>(textWidth + 30.0f + arrowRoom));
    idealHeight = 30;
}

int PresetPopupLook::getMenuWindowFlags()
{
    return juce::ComponentPeer::windowIsTemporary;
}
