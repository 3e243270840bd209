#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// Readable gtest failure messages for the framework's value types (found through argument-dependent lookup).
namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
{
    *os << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ")";
}

inline void PrintTo (const Point<float>& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo (const Colour& c, std::ostream* os)
{
    *os << "0x" << c.toDisplayString (true).toLowerCase();
}

inline void PrintTo (const Font& f, std::ostream* os)
{
    *os << f.toString();
}
} // namespace juce
