#pragma once

#include "processor/PluginProcessor.h"

// White-box access to the processor's private members, for the tests only.
struct ProcessorInspector
{
    MorvelianAudioProcessor& processor;

    std::atomic<float>* punchParam() const { return processor.punchParam; }
    std::atomic<float>* dustParam() const { return processor.dustParam; }
    std::atomic<float>* squeezeParam() const { return processor.squeezeParam; }
    std::atomic<float>* tiltParam() const { return processor.tiltParam; }
};
