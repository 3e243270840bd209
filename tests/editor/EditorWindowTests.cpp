/*
 * Tests the plug-in's editor window through EditorFixture, whose members used here are the editor,
 * its processor, an inspector reaching the header labels, captions and four knobs, the parameter
 * IDs and default values, and the helpers setFromHost, valueOf and showOnScreen. The first tests
 * check the layout, texts, fonts, colours and ranges. The later ones drive the knobs as a user
 * does, by typing, dragging and double-clicking, then read every parameter back. Changes made on
 * another thread are awaited by pumping the message loop until a condition holds. A second editor
 * on the same processor shows that opening one reads the current values and writes none.
 */
#include "editor/EditorFixture.h"
#include "editor/EditorTestSupport.h"

#include <thread>

namespace
{
using editortest::valueBoxOf;

// Both editors exist at once over the same processor. Each unique_ptr deletes its editor at the
// end of the scope, the second before the first.
TEST (EditorWindow, ProcessorOffersANewEditorOfItsOwnOnEveryRequest)
{
    MorvelianAudioProcessor processor;
    ASSERT_TRUE (processor.hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());

    EXPECT_NE (dynamic_cast<MorvelianAudioProcessorEditor*> (first.get()), nullptr);
    EXPECT_NE (dynamic_cast<MorvelianAudioProcessorEditor*> (second.get()), nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (&first->processor, &processor);
    // createEditor, unlike createEditorIfNeeded, does not record the editor as the processor's
    // active one, so this stays null.
    EXPECT_EQ (processor.getActiveEditor(), nullptr)
        << "the caller owns the editor; the processor keeps none";
}

// Each child is checked at its index for identity, visibility and look-and-feel. Its bounds are
// compared only with the children before it, so each pair is tested once.
TEST_F (EditorFixture, IsAFixed480By404WindowOfTenChildrenUnderItsOwnLookAndFeel)
{
    EXPECT_EQ (editor.getWidth(), 480);
    EXPECT_EQ (editor.getHeight(), 404);
    EXPECT_FALSE (editor.isResizable());

    // Back to front; nothing else (no framework splash screen) is added.
    const auto captions = inspector.captions();
    const auto knobs = inspector.knobs();
    const std::vector<juce::Component*> expected{&inspector.titleLabel(),
                                                 &inspector.vendorLabel(),
                                                 captions[0],
                                                 captions[1],
                                                 captions[2],
                                                 captions[3],
                                                 knobs[0],
                                                 knobs[1],
                                                 knobs[2],
                                                 knobs[3]};
    // This is an ASSERT because the loop below reads getChildComponent at every expected index and
    // would go out of range if there were fewer children.
    ASSERT_EQ (editor.getNumChildComponents(), (int)expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* child = editor.getChildComponent ((int)i);
        EXPECT_EQ (child, expected[i]) << i;
        EXPECT_TRUE (child->isVisible()) << i;
        // The comparison is by address, so each child must use the very look-and-feel object the
        // inspector reports, not merely an equal one.
        EXPECT_EQ (&child->getLookAndFeel(), &inspector.lookAndFeel()) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE (child->getBounds().intersects (expected[j]->getBounds())) << i << " overlaps " << j;
    }
}

// One row per label: the label, its expected text, its text colour as ARGB and its justification.
struct LabelCase
{
    juce::Label* label;
    const char* text;
    juce::uint32 textColour;
    juce::Justification justification;
};

TEST_F (EditorFixture, HeaderLabelsAndCaptionsShowTheirTextsInTheirColours)
{
    const auto captions = inspector.captions();
    const LabelCase cases[] = {
        {&inspector.titleLabel(), "MORVELIAN", 0xff16202b, juce::Justification::centredLeft},
        {&inspector.vendorLabel(), "VELTO", 0xff16202b, juce::Justification::centredRight},
        {captions[0], "PUNCH", 0xffd8dde2, juce::Justification::centred},
        {captions[1], "DUST", 0xffd8dde2, juce::Justification::centred},
        {captions[2], "SQUEEZE", 0xffd8dde2, juce::Justification::centred},
        {captions[3], "TILT", 0xffd8dde2, juce::Justification::centred},
    };

    // Every label must also have a zero border and must not be editable.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId).getARGB(), c.textColour) << c.text;
        EXPECT_EQ (c.label->getJustificationType(), c.justification) << c.text;
        EXPECT_EQ (c.label->getBorderSize(), juce::BorderSize<int> (0)) << c.text;
        EXPECT_FALSE (c.label->isEditable()) << c.text;
    }

    // Stored on the header labels, though the look-and-feel's label font is what is drawn.
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    EXPECT_EQ (inspector.titleLabel().getFont(), juce::Font (mono, 22.0f, juce::Font::bold));
    EXPECT_EQ (inspector.vendorLabel().getFont(), juce::Font (mono, 13.0f, juce::Font::bold));
    // Captions keep the font a freshly constructed Label has, so none was set on them.
    for (auto* caption : captions)
        EXPECT_EQ (caption->getFont(), juce::Label().getFont()) << caption->getText();
}

TEST_F (EditorFixture, KnobsAreRotaryWithEditableValueBoxesBoundToTheirParameterRanges)
{
    // Indexed in knob order: the first three are 0 to 100, and the fourth runs from -100 to 100.
    const std::pair<double, double> ranges[] = {{0.0, 100.0}, {0.0, 100.0}, {0.0, 100.0}, {-100.0, 100.0}};

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (parameterIDs[i]);
        auto& knob = *inspector.knobs()[i];

        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob.getTextBoxWidth(), 92);
        EXPECT_EQ (knob.getTextBoxHeight(), 28);
        EXPECT_TRUE (knob.isTextBoxEditable());
        EXPECT_EQ (knob.getTextValueSuffix(), " %");
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffccd4dbu);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxBackgroundColourId).getARGB(), 0xff2b3643u);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0x00000000u);

        EXPECT_EQ (knob.getMinimum(), ranges[i].first);
        EXPECT_EQ (knob.getMaximum(), ranges[i].second);
        // A tolerance is used because 0.1 has no exact binary form.
        EXPECT_NEAR (knob.getInterval(), 0.1, 1.0e-6);

        // The framework's defaults, left alone: 288 degrees of travel, 250 pixels of drag for the range.
        const auto rotary = knob.getRotaryParameters();
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.2f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.8f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (knob.getMouseDragSensitivity(), 250);
    }
}

TEST_F (EditorFixture, ValueBoxesShowTheDefaultsAsWholePercentages)
{
    // The defaults are shown rounded to whole numbers with the " %" suffix, while the knob's value
    // must equal the stored default exactly.
    const char* expected[] = {"35 %", "20 %", "30 %", "0 %"};

    for (size_t i = 0; i < 4; ++i)
    {
        auto* valueBox = valueBoxOf (*inspector.knobs()[i]);
        ASSERT_NE (valueBox, nullptr) << parameterIDs[i];
        EXPECT_EQ (valueBox->getText(), expected[i]) << parameterIDs[i];
        EXPECT_EQ (inspector.knobs()[i]->getValue(), defaultValues[i]) << parameterIDs[i];
    }
}

// Types into the knob's value box and presses return, as a user does.
void typeIntoValueBox (juce::Slider& knob, const juce::String& text)
{
    knob.showTextBox();
    auto* valueBox = valueBoxOf (knob);
    // ASSERT inside a void helper only returns from the helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE (valueBox, nullptr);
    auto* textEditor = valueBox->getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);

    textEditor->setText (text);
    // Return commits the typed text. Waiting until the label has no text editor means the edit has
    // finished before the caller reads any value.
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (
        editortest::runMessageLoopUntil ([valueBox] { return valueBox->getCurrentTextEditor() == nullptr; }));
}

// One typing case: the knob's index, the text typed, the parameter value expected afterwards and
// the text the box should then show.
struct TypingCase
{
    size_t knob;
    const char* typed;
    float expectedValue;
    const char* expectedText;
};

TEST_F (EditorFixture, TypingIntoAValueBoxSetsItsParameterWithOrWithoutThePercentSign)
{
    // "12.3" keeps 12.3 under the 0.1 interval but is shown as "12 %". "250 %" is clamped to
    // Dust's maximum of 100. Tilt takes a negative value.
    const TypingCase cases[] = {
        {0, "50", 50.0f, "50 %"},      {0, "50 %", 50.0f, "50 %"},    {1, "50", 50.0f, "50 %"},
        {1, "50 %", 50.0f, "50 %"},    {2, "50", 50.0f, "50 %"},      {2, "50 %", 50.0f, "50 %"},
        {3, "50", 50.0f, "50 %"},      {3, "-50 %", -50.0f, "-50 %"}, {0, "12.3", 12.3f, "12 %"},
        {1, "250 %", 100.0f, "100 %"},
    };
    showOnScreen();

    for (const auto& c : cases)
    {
        // Every case starts from the defaults, so a value left over from an earlier case cannot
        // pass the check on the knobs left untouched.
        for (size_t i = 0; i < 4; ++i)
            setFromHost (i, defaultValues[i]);

        // A failed helper stops the test here, rather than letting it read a value box in an
        // unknown state.
        ASSERT_NO_FATAL_FAILURE (typeIntoValueBox (*inspector.knobs()[c.knob], c.typed)) << c.typed;

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (valueOf (i), i == c.knob ? c.expectedValue : defaultValues[i], 1.0e-4)
                << "typed \"" << c.typed << "\" into " << parameterIDs[c.knob] << ", read "
                << parameterIDs[i];
        EXPECT_EQ (valueBoxOf (*inspector.knobs()[c.knob])->getText(), c.expectedText) << c.typed;
    }
}

TEST_F (EditorFixture, DraggingAKnobUpwardRaisesOnlyItsOwnParameter)
{
    // 50 pixels of the 250 that span the range: a fifth of it.
    const float expected[] = {55.0f, 40.0f, 50.0f, 40.0f};

    for (size_t k = 0; k < 4; ++k)
    {
        for (size_t i = 0; i < 4; ++i)
            setFromHost (i, defaultValues[i]);

        auto& knob = *inspector.knobs()[k];
        const auto start = knob.getLocalBounds().getCentre().toFloat();
        // Negative y is upward, which RotaryVerticalDrag turns into an increase.
        const auto end = start.translated (0.0f, -50.0f);
        // The events go straight to the knob's handlers. Each one carries the same mouse-down
        // position, so the drag is measured from the centre.
        knob.mouseDown (editortest::mouseEvent (knob, start, start, 1, false));
        knob.mouseDrag (editortest::mouseEvent (knob, end, start, 1, true));
        knob.mouseUp (editortest::mouseEvent (knob, end, start, 1, true));

        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (valueOf (i), i == k ? expected[k] : defaultValues[i], 1.0e-3)
                << "dragged " << parameterIDs[k] << ", read " << parameterIDs[i];
    }
}

TEST_F (EditorFixture, DoubleClickReturnsAKnobToItsDefault)
{
    const float moved[] = {80.0f, 3.0f, 99.9f, -64.0f};

    for (size_t k = 0; k < 4; ++k)
    {
        setFromHost (k, moved[k]);
        auto& knob = *inspector.knobs()[k];
        // No message loop is run here, so the knob must follow this change at once. Without this
        // check, a reset that failed could not be told from a knob that never moved.
        ASSERT_NEAR (knob.getValue(), moved[k], 1.0e-3) << parameterIDs[k];

        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDoubleClick (editortest::mouseEvent (knob, centre, centre, 2, false));

        // Exact equality: both the parameter and the knob must be back at the stored default, with
        // no rounding.
        EXPECT_EQ (valueOf (k), defaultValues[k]) << parameterIDs[k];
        EXPECT_EQ (knob.getValue(), defaultValues[k]) << parameterIDs[k];
    }
}

TEST_F (EditorFixture, ParameterChangedOnAnotherThreadMovesItsKnobAndValueBox)
{
    struct Change
    {
        size_t index;
        float value;
        const char* text;
    };
    // 64.4 is shown as "64 %", so off-thread updates are also shown rounded to whole percentages.
    const Change changes[] = {{0, 80.0f, "80 %"}, {1, 5.0f, "5 %"}, {2, 64.4f, "64 %"}, {3, -42.0f, "-42 %"}};

    for (const auto& c : changes)
    {
        // As host automation arrives: off the message thread, so the knob follows asynchronously.
        std::thread ([this, &c] { setFromHost (c.index, c.value); }).join();

        auto& knob = *inspector.knobs()[c.index];
        EXPECT_TRUE (
            editortest::runMessageLoopUntil ([&] { return std::abs (knob.getValue() - c.value) < 1.0e-3; }))
            << parameterIDs[c.index] << " shows " << knob.getValue();
        EXPECT_EQ (valueBoxOf (knob)->getText(), c.text);
    }
}

// The text editor opened for editing must carry the same monospaced 17 bold font that the
// look-and-feel gives a label placed directly in a slider.
TEST_F (EditorFixture, ValueBoxKeepsItsLargeBoldFontWhileBeingEdited)
{
    showOnScreen();
    auto& knob = *inspector.knobs()[0];
    knob.showTextBox();
    auto* textEditor = valueBoxOf (knob)->getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);

    EXPECT_EQ (textEditor->getFont(),
               juce::Font (juce::Font::getDefaultMonospacedFontName(), 17.0f, juce::Font::bold));
    // Passing true discards the edit, so the knob's value is left as it was.
    knob.hideTextBox (true);
}

TEST_F (EditorFixture, ANewEditorShowsTheValuesOfTheMomentAndOpeningChangesNone)
{
    const float values[] = {12.0f, 88.0f, 0.0f, 100.0f};
    for (size_t i = 0; i < 4; ++i)
        setFromHost (i, values[i]);

    // This second editor is a local, so it is destroyed at the end of the test body, before the
    // fixture's own editor.
    MorvelianAudioProcessorEditor reopened (processor);
    const EditorInspector reopenedInspector{reopened};

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (reopenedInspector.knobs()[i]->getValue(), values[i], 1.0e-3) << parameterIDs[i];
        // The parameters still hold the host's values, so building the editor wrote nothing back
        // to them.
        EXPECT_NEAR (valueOf (i), values[i], 1.0e-3) << parameterIDs[i];
    }
}
} // namespace
