#include "host/HostedPlugin.h"
#include "support/JucePrinters.h"

#include <gtest/gtest.h>

namespace
{
// The host's frame around the plug-in's view holds one child: the embedded plug-in window.
juce::Component* embeddedView (juce::AudioProcessorEditor& window)
{
    return window.getNumChildComponents() == 1 ? window.getChildComponent (0) : nullptr;
}

TEST (HostedEditor, OpensAt480By404AndKeepsThatSizeWhenTheHostResizesItsFrame)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    // Twice: the second opening must come up the same as the first.
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE (opening);
        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), 480);
        EXPECT_EQ (window->getHeight(), 404);

        // On screen, the plug-in's view is attached to the host's window.
        window->setVisible (false);
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (hosted::runMessageLoopUntil ([&window] { return embeddedView (*window) != nullptr; }));
        hosted::runMessageLoopUntil ([] { return false; }, 200); // lets the plug-in draw

        EXPECT_EQ (window->getBounds().withZeroOrigin(), juce::Rectangle<int> (480, 404));
        EXPECT_EQ (embeddedView (*window)->getBounds(), juce::Rectangle<int> (480, 404));

        // A fixed-size view: when the host makes its frame larger, the view stays at its own size.
        window->setSize (640, 500);
        hosted::runMessageLoopUntil ([] { return false; }, 100);
        EXPECT_EQ (embeddedView (*window)->getBounds(), juce::Rectangle<int> (480, 404));

        window.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}
} // namespace
