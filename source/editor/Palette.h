#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours, shared by the window and its look-and-feel.
namespace Palette
{
inline const juce::Colour windowBackground{0xff1a222e};
inline const juce::Colour headerStrip{0xff5f8b86};
inline const juce::Colour headerText{0xff16202b};
inline const juce::Colour lightText{0xffd8dde2}; // captions and toggle-button texts
inline const juce::Colour valueBoxText{0xffccd4db};
inline const juce::Colour valueBoxBackground{0xff2b3643};
inline const juce::Colour valueBoxOutline{0x00000000}; // fully transparent: no visible outline

inline const juce::Colour knobTrack{0xff38424f};
inline const juce::Colour marking{0xffe9e5d9}; // value arc, pointer, tick-box cross
inline const juce::Colour knobBodyTop{0xff3a4655};
inline const juce::Colour knobBodyBottom{0xff29323f};
inline const juce::Colour knobOutline{0xff141b24};
inline const juce::Colour tickBoxTicked{0xff5f8b86};
inline const juce::Colour tickBoxUnticked{0xff3c4a58};
} // namespace Palette
