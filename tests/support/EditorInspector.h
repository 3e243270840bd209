#pragma once

#include "editor/PluginEditor.h"

#include <array>

// White-box access to the editor's private members, for the tests only.
struct EditorInspector
{
    MorvelianAudioProcessorEditor& editor;

    KelvaneLookAndFeel& lookAndFeel() const { return editor.editorLookAndFeel; }

    juce::Label& titleLabel() const { return editor.titleLabel; }
    juce::Label& vendorLabel() const { return editor.vendorLabel; }

    // Punch, Dust, Squeeze, Tilt.
    std::array<juce::Label*, 4> captions() const
    {
        return {&editor.punchLabel, &editor.dustLabel, &editor.squeezeLabel, &editor.tiltLabel};
    }

    std::array<juce::Slider*, 4> knobs() const
    {
        return {&editor.punchKnob, &editor.dustKnob, &editor.squeezeKnob, &editor.tiltKnob};
    }
};
