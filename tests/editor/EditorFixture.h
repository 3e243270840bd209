#pragma once

#include "processor/PluginProcessor.h"
#include "support/EditorInspector.h"
#include "support/JucePrinters.h"

#include <gtest/gtest.h>

#include <array>

// A processor at its defaults with the editor open on it, as the host shows it.
class EditorFixture : public testing::Test
{
protected:
    // Punch, Dust, Squeeze, Tilt: the order of EditorInspector's captions and knobs.
    static constexpr std::array<const char*, 4> parameterIDs{"PUNCH", "DUST", "SQUEEZE", "TILT"};
    static constexpr std::array<float, 4> defaultValues{35.0f, 20.0f, 30.0f, 0.0f};

    juce::RangedAudioParameter& parameter (size_t index) const
    {
        return *processor.parameterTree.getParameter (parameterIDs[index]);
    }

    float valueOf (size_t index) const
    {
        return processor.parameterTree.getRawParameterValue (parameterIDs[index])->load();
    }

    // Sets the parameter as a host does, from the message thread.
    void setFromHost (size_t index, float value) const
    {
        auto& p = parameter (index);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // A window of its own on the (virtual) screen, for what needs the keyboard focus.
    void showOnScreen()
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    MorvelianAudioProcessor processor;
    MorvelianAudioProcessorEditor editor{processor};
    EditorInspector inspector{editor};
};
