/*
 * Builds the plug-in window: two header labels, four captions and four rotary knobs, each knob
 * bound to the processor's parameter tree through a SliderAttachment. The constructor installs the
 * member look-and-feel, configures the children, creates the attachments, then calls setSize. The
 * destructor removes the look-and-feel again. paint fills only the background and the header
 * strip. resized places the header, one large row for Punch and a three-column row for Dust,
 * Squeeze and Tilt.
 */
#include "editor/PluginEditor.h"

#include "editor/Palette.h"

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
// With the Layout constants the heights add up exactly: 44 + 14 + 176 + 10 + 146 + 14 = 404. The
// width leaves 480 - 2 × 16 = 448 for content.
constexpr int editorWidth = 480;
constexpr int editorHeight = 404;

// Stored on the header labels; the look-and-feel's label font is what is drawn.
constexpr float titleFontHeight = 22.0f;
constexpr float vendorFontHeight = 13.0f;

// The size of each knob's text box, passed to setTextBoxStyle.
constexpr int valueBoxWidth = 92;
constexpr int valueBoxHeight = 28;

namespace Layout
{
constexpr int headerHeight = 44;
constexpr int headerInsetX = 16;
constexpr int headerInsetY = 6;
constexpr int bodyInsetX = 16;
constexpr int bodyInsetY = 14;
constexpr int bigRowHeight = 176;
constexpr int captionHeight = 22;
constexpr int bigKnobWidth = 162;
constexpr int rowGap = 10;
constexpr int smallRowHeight = 146;
constexpr int smallKnobWidth = 112;
constexpr int smallColumns = 3;
} // namespace Layout
} // namespace

MorvelianAudioProcessorEditor::MorvelianAudioProcessorEditor (MorvelianAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , audioProcessor (processorToEdit)
{
    // Children that set no look-and-feel of their own find it through their parent, so it covers
    // every child added below.
    setLookAndFeel (&editorLookAndFeel);

    // Header labels set their own text colour, overriding the look-and-feel's lightText default
    // for labels.
    const auto setupHeaderLabel = [this] (juce::Label& label, const juce::String& text, float fontHeight,
                                          juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), fontHeight, juce::Font::bold));
        label.setColour (juce::Label::textColourId, Palette::headerText);
        label.setJustificationType (justification);
        // A zero border lets the text use the label's whole bounds.
        label.setBorderSize (juce::BorderSize<int> (0));
        addAndMakeVisible (label);
    };

    setupHeaderLabel (titleLabel, "MORVELIAN", titleFontHeight, juce::Justification::centredLeft);
    setupHeaderLabel (vendorLabel, "VELTO", vendorFontHeight, juce::Justification::centredRight);

    setupCaptionLabel (punchLabel, "PUNCH");
    setupCaptionLabel (dustLabel, "DUST");
    setupCaptionLabel (squeezeLabel, "SQUEEZE");
    setupCaptionLabel (tiltLabel, "TILT");

    setupKnob (punchKnob);
    setupKnob (dustKnob);
    setupKnob (squeezeKnob);
    setupKnob (tiltKnob);

    auto& parameterTree = audioProcessor.parameterTree;
    // Each attachment keeps its knob and its parameter in step. The knobs are configured above
    // before they are attached.
    punchAttachment = std::make_unique<SliderAttachment> (parameterTree, ParameterIDs::punch, punchKnob);
    dustAttachment = std::make_unique<SliderAttachment> (parameterTree, ParameterIDs::dust, dustKnob);
    squeezeAttachment =
        std::make_unique<SliderAttachment> (parameterTree, ParameterIDs::squeeze, squeezeKnob);
    tiltAttachment = std::make_unique<SliderAttachment> (parameterTree, ParameterIDs::tilt, tiltKnob);

    // Last: lays the children out. The window is never made resizable.
    setSize (editorWidth, editorHeight);
}

MorvelianAudioProcessorEditor::~MorvelianAudioProcessorEditor()
{
    // Before any member goes: the look-and-feel is a member and the children still point at it.
    setLookAndFeel (nullptr);
}

void MorvelianAudioProcessorEditor::setupCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, Palette::lightText);
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (label);
}

void MorvelianAudioProcessorEditor::setupKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    // The suffix is appended to the value shown in the text box.
    knob.setTextValueSuffix (" %");
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::valueBoxText);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, Palette::valueBoxBackground);
    knob.setColour (juce::Slider::textBoxOutlineColourId, Palette::valueBoxOutline);
    addAndMakeVisible (knob);
}

void MorvelianAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::windowBackground);
    g.setColour (Palette::headerStrip);
    // The strip is clamped to the window height, matching stripHeight in resized.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float)getWidth(),
                                        (float)juce::jmin (Layout::headerHeight, getHeight())));
}

// Plain integer arithmetic, truncating divisions included, so every size lays out the same way; knobs keep
// their widths and may reach beyond narrow columns, heights never go negative.
void MorvelianAudioProcessorEditor::resized()
{
    using namespace Layout;
    using juce::jmax;
    using juce::jmin;

    const auto width = getWidth();
    const auto height = getHeight();

    // At 480x404: stripHeight is 44, contentWidth is 448, and the header labels are 32 pixels
    // high.
    const auto stripHeight = jmin (headerHeight, height);
    const auto contentWidth = jmax (0, width - 2 * headerInsetX);
    const auto headerContentHeight = jmax (0, stripHeight - 2 * headerInsetY);
    // 448 × 2 / 3 truncates to 298, so the title gets 298 pixels and the vendor label the
    // remaining 150.
    const auto titleWidth = jmin (contentWidth, (contentWidth * 2) / 3);
    titleLabel.setBounds (headerInsetX, headerInsetY, titleWidth, headerContentHeight);
    vendorLabel.setBounds (headerInsetX + titleWidth, headerInsetY, contentWidth - titleWidth,
                           headerContentHeight);

    const auto bodyTop = stripHeight + bodyInsetY;
    // At 404 pixels high, 404 - 44 - 28 leaves 332 pixels for the body.
    auto remainingHeight = jmax (0, height - stripHeight - 2 * bodyInsetY);

    // Each row takes what it wants or what is left. Here the big row takes 176, leaving 156, and
    // its knob gets 176 - 22 = 154 pixels of height.
    const auto bigRow = jmin (bigRowHeight, remainingHeight);
    remainingHeight -= bigRow;
    const auto bigCaption = jmin (captionHeight, bigRow);
    punchLabel.setBounds (bodyInsetX, bodyTop, contentWidth, bigCaption);
    // The knob is centred in the content width: 16 + (448 - 162) / 2 = 159.
    punchKnob.setBounds (bodyInsetX + (contentWidth - bigKnobWidth) / 2, bodyTop + bigCaption, bigKnobWidth,
                         bigRow - bigCaption);

    // The gap takes 10, leaving exactly the 146 the small row wants.
    const auto gap = jmin (rowGap, remainingHeight);
    remainingHeight -= gap;

    const auto smallRowTop = bodyTop + bigRow + gap;
    const auto smallRow = jmin (smallRowHeight, remainingHeight);
    const auto smallCaption = jmin (captionHeight, smallRow);
    // 448 / 3 truncates to 149, giving columns of 149, 149 and 150; the last column takes the
    // remainder.
    const auto third = contentWidth / smallColumns;
    const auto column1 = jmin (third, contentWidth);
    const auto column2 = jmin (third, contentWidth - column1);
    const auto column3 = contentWidth - column1 - column2;

    const auto placeColumn = [&] (juce::Label& caption, juce::Slider& knob, int columnX, int columnWidth)
    {
        caption.setBounds (columnX, smallRowTop, columnWidth, smallCaption);
        // Each knob is centred in its column: (149 - 112) / 2 = 18 pixels in. It is 146 - 22 = 124
        // pixels high.
        knob.setBounds (columnX + (columnWidth - smallKnobWidth) / 2, smallRowTop + smallCaption,
                        smallKnobWidth, smallRow - smallCaption);
    };

    placeColumn (dustLabel, dustKnob, bodyInsetX, column1);
    placeColumn (squeezeLabel, squeezeKnob, bodyInsetX + column1, column2);
    placeColumn (tiltLabel, tiltKnob, bodyInsetX + column1 + column2, column3);
}
