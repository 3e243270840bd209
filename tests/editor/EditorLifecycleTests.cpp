#include "editor/EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Leaks show in the sanitised build (-DMORVELIAN_SANITIZE=address): LeakSanitizer fails the test process at
// exit. Here, every editor must be gone with nothing of it left running on the message thread.
namespace
{
// A change that reaches the open editor from another thread leaves an update pending on the message thread.
void automateFromAnotherThread (MorvelianAudioProcessor& processor, float punchPercent)
{
    std::thread (
        [&processor, punchPercent]
        {
            auto* punch = processor.parameterTree.getParameter ("PUNCH");
            punch->setValueNotifyingHost (punch->convertTo0to1 (punchPercent));
        })
        .join();
}

// A child that notes what it finds when its look-and-feel changes.
struct LookAndFeelProbe : juce::Component
{
    struct Change
    {
        int siblings;
        bool backToTheDefault;
    };
    std::vector<Change> changes;

    void lookAndFeelChanged() override
    {
        changes.push_back (
            {getParentComponent() != nullptr ? getParentComponent()->getNumChildComponents() : -1,
             &getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel()});
    }
};

TEST (EditorLifecycle, ClosingDetachesTheLookAndFeelBeforeAnyChildGoes)
{
    MorvelianAudioProcessor processor;
    LookAndFeelProbe probe;
    {
        MorvelianAudioProcessorEditor editor (processor);
        editor.addChildComponent (probe);
        probe.changes.clear();
    }

    // One change, seen while the ten children and the probe were all still in the window.
    ASSERT_EQ (probe.changes.size(), 1u);
    EXPECT_EQ (probe.changes[0].siblings, 11);
    EXPECT_TRUE (probe.changes[0].backToTheDefault);
    EXPECT_EQ (probe.getParentComponent(), nullptr);
}

// The plug-in wrappers tell the processor before they delete its editor.
void closeAsTheHostDoes (MorvelianAudioProcessor& processor, juce::AudioProcessorEditor* editor)
{
    processor.editorBeingDeleted (editor);
    delete editor;
}

TEST (EditorLifecycle, OpeningAndClosingRepeatedlyLeavesNoEditorBehind)
{
    MorvelianAudioProcessor processor;

    for (int opening = 0; opening < 25; ++opening)
    {
        auto* editor = processor.createEditorIfNeeded();
        ASSERT_NE (dynamic_cast<MorvelianAudioProcessorEditor*> (editor), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);
        const juce::Component::SafePointer<juce::AudioProcessorEditor> watch (editor);

        editortest::render (*editor);
        automateFromAnotherThread (processor, (float)opening);
        closeAsTheHostDoes (processor, editor);

        EXPECT_EQ (watch.getComponent(), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5); // the pending update must not arrive
    }
    EXPECT_EQ (processor.parameterTree.getRawParameterValue ("PUNCH")->load(), 24.0f);
}

TEST (EditorLifecycle, ProcessorDestroyedRightAfterItsEditor)
{
    auto processor = std::make_unique<MorvelianAudioProcessor>();
    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);

    editortest::render (*editor);
    automateFromAnotherThread (*processor, 77.0f);

    closeAsTheHostDoes (*processor, editor);
    processor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    SUCCEED();
}
} // namespace
