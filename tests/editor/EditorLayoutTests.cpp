/*
 * Checks where the editor puts its ten children at many window sizes, both against hand-worked
 * rectangles and against a second derivation made by rectangle operations. layoutOf reads the
 * bounds through the fixture's inspector in Layout order, and childNames labels each slot in
 * failure messages. Each test resizes the editor with setSize and reads the bounds straight after.
 * The tables pin the integer details: truncating division, offsets that go negative when a row is
 * narrower than its knob, and heights that shrink to zero rather than below it.
 */
#include "editor/EditorFixture.h"

namespace
{
using Bounds = juce::Rectangle<int>;

// In the order the editor sets them: title, maker, Punch caption and knob, then Dust, Squeeze and Tilt.
using Layout = std::array<Bounds, 10>;
// One name for each of the ten Layout slots, in the same order, used only to say which child
// failed.
const char* const childNames[] = {"titleLabel", "vendorLabel",  "punchLabel",  "punchKnob", "dustLabel",
                                  "dustKnob",   "squeezeLabel", "squeezeKnob", "tiltLabel", "tiltKnob"};

// Takes captions and knobs by index 0 to 3 in the fixture's order (Punch, Dust, Squeeze, Tilt), so
// the inspector must return at least four of each.
Layout layoutOf (const EditorInspector& inspector)
{
    const auto captions = inspector.captions();
    const auto knobs = inspector.knobs();
    return {inspector.titleLabel().getBounds(), inspector.vendorLabel().getBounds(),
            captions[0]->getBounds(),           knobs[0]->getBounds(),
            captions[1]->getBounds(),           knobs[1]->getBounds(),
            captions[2]->getBounds(),           knobs[2]->getBounds(),
            captions[3]->getBounds(),           knobs[3]->getBounds()};
}

struct SizeCase
{
    const char* what;
    int width, height;
    Layout expected;
};

// Below 404 rows the body's parts give way from the bottom up. At 300 high the small row keeps 42
// of its 146 rows. At 250 only 2 rows of the gap remain. At 72 or fewer the body has no height
// left, while the x positions stay those of a 480-wide window.
TEST_F (EditorFixture, LaysOutEverySizeByTruncatingIntegerArithmetic)
{
    // At 480 x 404 the header is the top 44 rows less insets of 16 and 6, so 448 by 32 at (16, 6),
    // and the body starts at y 58. Punch's knob sits at 16 + (448 - 162) / 2 = 159, and Dust's
    // knob at 16 + (149 - 112) / 2 = 34.
    const SizeCase cases[] = {
        {"the window's own size: two thirds of 448 is 298, the columns 149, 149 and 150",
         480,
         404,
         {Bounds (16, 6, 298, 32),
          {314, 6, 150, 32},
          {16, 58, 448, 22},
          {159, 80, 162, 154},
          {16, 244, 149, 22},
          {34, 266, 112, 124},
          {165, 244, 149, 22},
          {183, 266, 112, 124},
          {314, 244, 150, 22},
          {333, 266, 112, 124}}},
        {"one wider: the third column takes the remainder of 449 / 3",
         481,
         404,
         {Bounds (16, 6, 299, 32),
          {315, 6, 150, 32},
          {16, 58, 449, 22},
          {159, 80, 162, 154},
          {16, 244, 149, 22},
          {34, 266, 112, 124},
          {165, 244, 149, 22},
          {183, 266, 112, 124},
          {314, 244, 151, 22},
          {333, 266, 112, 124}}},
        {"two wider: even columns of 150",
         482,
         404,
         {Bounds (16, 6, 300, 32),
          {316, 6, 150, 32},
          {16, 58, 450, 22},
          {160, 80, 162, 154},
          {16, 244, 150, 22},
          {35, 266, 112, 124},
          {166, 244, 150, 22},
          {185, 266, 112, 124},
          {316, 244, 150, 22},
          {335, 266, 112, 124}}},
        {"wide and odd",
         1001,
         404,
         {Bounds (16, 6, 646, 32),
          {662, 6, 323, 32},
          {16, 58, 969, 22},
          {419, 80, 162, 154},
          {16, 244, 323, 22},
          {121, 266, 112, 124},
          {339, 244, 323, 22},
          {444, 266, 112, 124},
          {662, 244, 323, 22},
          {767, 266, 112, 124}}},
        {"a row 69 wide: knob offsets truncate toward zero ((69 - 162) / 2 = -46) and knobs keep their "
         "widths",
         101,
         404,
         {Bounds (16, 6, 46, 32),
          {62, 6, 23, 32},
          {16, 58, 69, 22},
          {-30, 80, 162, 154},
          {16, 244, 23, 22},
          {-28, 266, 112, 124},
          {39, 244, 23, 22},
          {-5, 266, 112, 124},
          {62, 244, 23, 22},
          {18, 266, 112, 124}}},
        {"narrower than the insets: no content width at all",
         20,
         404,
         {Bounds (16, 6, 0, 32),
          {16, 6, 0, 32},
          {16, 58, 0, 22},
          {-65, 80, 162, 154},
          {16, 244, 0, 22},
          {-40, 266, 112, 124},
          {16, 244, 0, 22},
          {-40, 266, 112, 124},
          {16, 244, 0, 22},
          {-40, 266, 112, 124}}},
        {"the small row cut short",
         480,
         300,
         {Bounds (16, 6, 298, 32),
          {314, 6, 150, 32},
          {16, 58, 448, 22},
          {159, 80, 162, 154},
          {16, 244, 149, 22},
          {34, 266, 112, 20},
          {165, 244, 149, 22},
          {183, 266, 112, 20},
          {314, 244, 150, 22},
          {333, 266, 112, 20}}},
        {"room for 2 of the 10-pixel gap, none for the small row",
         480,
         250,
         {Bounds (16, 6, 298, 32),
          {314, 6, 150, 32},
          {16, 58, 448, 22},
          {159, 80, 162, 154},
          {16, 236, 149, 0},
          {34, 236, 112, 0},
          {165, 236, 149, 0},
          {183, 236, 112, 0},
          {314, 236, 150, 0},
          {333, 236, 112, 0}}},
        {"the big row shorter than its caption",
         480,
         80,
         {Bounds (16, 6, 298, 32),
          {314, 6, 150, 32},
          {16, 58, 448, 8},
          {159, 66, 162, 0},
          {16, 66, 149, 0},
          {34, 66, 112, 0},
          {165, 66, 149, 0},
          {183, 66, 112, 0},
          {314, 66, 150, 0},
          {333, 66, 112, 0}}},
        {"50 high: every caption and knob 0 high at y 58, the header content keeps its 32",
         480,
         50,
         {Bounds (16, 6, 298, 32),
          {314, 6, 150, 32},
          {16, 58, 448, 0},
          {159, 58, 162, 0},
          {16, 58, 149, 0},
          {34, 58, 112, 0},
          {165, 58, 149, 0},
          {183, 58, 112, 0},
          {314, 58, 150, 0},
          {333, 58, 112, 0}}},
        {"lower than the header: the strip is the window, the header labels 30 - 12 high",
         480,
         30,
         {Bounds (16, 6, 298, 18),
          {314, 6, 150, 18},
          {16, 44, 448, 0},
          {159, 44, 162, 0},
          {16, 44, 149, 0},
          {34, 44, 112, 0},
          {165, 44, 149, 0},
          {183, 44, 112, 0},
          {314, 44, 150, 0},
          {333, 44, 112, 0}}},
        {"lower than the header's insets: header labels 0 high",
         480,
         10,
         {Bounds (16, 6, 298, 0),
          {314, 6, 150, 0},
          {16, 24, 448, 0},
          {159, 24, 162, 0},
          {16, 24, 149, 0},
          {34, 24, 112, 0},
          {165, 24, 149, 0},
          {183, 24, 112, 0},
          {314, 24, 150, 0},
          {333, 24, 112, 0}}},
    };

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        // Relies on setSize having laid the children out by the time it returns.
        const auto actual = layoutOf (inspector);
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ (actual[i], c.expected[i]) << c.width << " x " << c.height << " (" << c.what
                                                 << "): " << childNames[i] << " is " << actual[i].toString();
    }
}

// The same layout told as rectangle operations, as a designer would sketch it.
Layout sketchedLayout (int width, int height)
{
    // reduced never gives a negative size, so a window 20 wide gives a header 0 wide at x 16, and
    // one 10 high gives header labels 0 high at y 6.
    auto window = Bounds (width, height);
    auto header = window.removeFromTop (44).reduced (16, 6);
    // Two thirds by integer division: 448 * 2 / 3 = 298, leaving 150 for the maker label.
    const auto title = header.removeFromLeft (header.getWidth() * 2 / 3);
    // At 30 rows high nothing is left below the header, so the body is empty at y 30 + 14 = 44.
    auto body = window.reduced (16, 14);

    // removeFromTop takes at most what is left, which is why short windows end with zero-height
    // rows and not negative ones.
    auto bigRow = body.removeFromTop (176);
    const auto punchLabel = bigRow.removeFromTop (22);
    // A fixed width centred in the row: a row 69 wide gives x = 16 + (69 - 162) / 2 = -30, with
    // the division truncating toward zero.
    const auto punchKnob = bigRow.withSizeKeepingCentre (162, bigRow.getHeight());
    body.removeFromTop (10);

    auto smallRow = body.removeFromTop (146);
    // The first two columns get 448 / 3 = 149 each, and the third column keeps the remaining 150.
    const auto columnWidth = smallRow.getWidth() / 3;
    auto dust = smallRow.removeFromLeft (columnWidth);
    auto squeeze = smallRow.removeFromLeft (columnWidth);
    auto tilt = smallRow;
    // Takes the caption off the column, so knobOf must run after it and centres the knob only in
    // what lies below.
    const auto captionOf = [] (Bounds& column) { return column.removeFromTop (22); };
    const auto knobOf = [] (const Bounds& column)
    { return column.withSizeKeepingCentre (112, column.getHeight()); };

    const auto dustLabel = captionOf (dust);
    const auto squeezeLabel = captionOf (squeeze);
    const auto tiltLabel = captionOf (tilt);
    return {title,         header,       punchLabel,       punchKnob, dustLabel,
            knobOf (dust), squeezeLabel, knobOf (squeeze), tiltLabel, knobOf (tilt)};
}

TEST_F (EditorFixture, LayoutAgreesWithItsRectangleSketchAtEverySize)
{
    // Widths from 0 to 618 in steps of 3 cover both parities of width, and heights from 0 to 470
    // in steps of 5 cover the short and clipped cases. ASSERT stops at the first mismatch.
    for (int width = 0; width <= 620; width += 3)
        for (int height = 0; height <= 470; height += 5)
        {
            editor.setSize (width, height);
            const auto actual = layoutOf (inspector);
            const auto sketched = sketchedLayout (width, height);
            for (size_t i = 0; i < actual.size(); ++i)
                ASSERT_EQ (actual[i], sketched[i]) << width << " x " << height << ": " << childNames[i];
        }
}
} // namespace
