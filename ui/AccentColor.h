#pragma once

namespace TambColor
{
// Indexes a control's own table of theme colours, filled as Accent One, Accent Two, Bright, Mid.
enum ACCENT_COLOR : unsigned char
{
    ACCENT_ONE = 0,
    ACCENT_TWO = 1,
    BRIGHT = 2,
    MID = 3
};
} // namespace TambColor
