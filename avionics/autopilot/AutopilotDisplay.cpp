/*
 * Draws the autopilot panel from the state of the Autopilot it owns. build comes first: it places
 * the fields and shapes and binds the autopilot. After that, update runs the autopilot for one
 * frame and passes its five texts to the fields, and draw paints those texts plus whichever labels
 * the annunciators light. drawUnlitSegments paints the dark segments with the same fields, pen and
 * brush, so colour is shared state that it has to put back.
 */
#include "avionics/autopilot/AutopilotDisplay.h"

#include "avionics/display/LcdFields.h"
#include "avionics/display/NamedFont.h"

#include <cmath>
#include <memory>

namespace avionics {
namespace {

// Offsets from the display origin, indexed by Field: the rows must stay in the order of that enum,
// or a text lands in another field's place.
constexpr FieldOffset LAYOUT[AutopilotDisplay::FIELD_COUNT] = {
    {1, 14},   // lateral mode, left-aligned
    {50, 52},  // lateral armed
    {180, 14}, // vertical mode
    {180, 52}, // vertical armed
    {252, 14}, // numeric, left-aligned
    {102, 50}, // lateral ARM
    {232, 50}, // vertical ARM
    {125, 31}, // AP
    {251, 48}, // pitch trim
    {296, 65}, // ALERT
    {306, 84}, // HPA
    {384, 84}, // IN HG
    {360, 65}, // FPM
    {396, 65}, // FT
    {125, 58}, // YD
};

// The annunciator labels: bold Arial at these pixel sizes.
struct Label {
    // Indexes both LAYOUT and the fields, so it picks the position as well as the field that holds
    // the text.
    AutopilotDisplay::Field field;
    float pixels;
    const char16_t* text;
};
// The line breaks stack the letters of a label vertically.
constexpr Label LABELS[] = {
    {AutopilotDisplay::LateralArmLabel, 15, u"A\nR\nM"},
    {AutopilotDisplay::VerticalArmLabel, 15, u"A\nR\nM"},
    {AutopilotDisplay::ApLabel, 16, u"AP"},
    {AutopilotDisplay::TrimLabel, 15, u"P\nT"},
    {AutopilotDisplay::AlertLabel, 16, u"ALERT"},
    {AutopilotDisplay::HpaLabel, 16, u"HPA"},
    {AutopilotDisplay::InHgLabel, 16, u"IN HG"},
    {AutopilotDisplay::FpmLabel, 16, u"FPM"},
    {AutopilotDisplay::FtLabel, 16, u"FT"},
    {AutopilotDisplay::YdLabel, 16, u"YD"},
};

} // namespace

AutopilotDisplay::AutopilotDisplay() : pen_(LIT_COLOUR, PEN_WIDTH), brush_(LIT_COLOUR) {}

// Binding comes last and powers the autopilot on, which starts the self test from its dark stage.
// The channels read frameSeconds again at every servo run, so the caller's variable must outlive
// this display.
void AutopilotDisplay::build(float originX, float originY, const gfx::FontFamily& modeFamily,
                             const gfx::FontFamily& armedFamily, float fontSize, const double& frameSeconds) {
    createFields(originX, originY, modeFamily, armedFamily, fontSize);
    createShapes(originX, originY);
    autopilot_.bind(frameSeconds);
}

void AutopilotDisplay::createFields(float x, float y, const gfx::FontFamily& modeFamily,
                                    const gfx::FontFamily& armedFamily, float fontSize) {
    auto place = [&](Field field) { return placeAt(x, y, LAYOUT[field]); };
    fields_[LateralField].setup(LIT_COLOUR, place(LateralField), lcdFont(modeFamily, fontSize));
    fields_[LateralArmedField].setup(LIT_COLOUR, place(LateralArmedField), lcdFont(armedFamily, fontSize));
    fields_[VerticalField].setup(LIT_COLOUR, place(VerticalField), lcdFont(modeFamily, fontSize));
    fields_[VerticalArmedField].setup(LIT_COLOUR, place(VerticalArmedField), lcdFont(armedFamily, fontSize));
    fields_[NumberField].setup(LIT_COLOUR, place(NumberField), lcdFont(modeFamily, fontSize));
    // Label texts are set once here and stay; whether a label shows is decided in draw alone.
    for (const Label& label : LABELS) {
        fields_[label.field].setup(LIT_COLOUR, place(label.field), namedFont(u"Arial", label.pixels));
        fields_[label.field].setText(std::u16string_view(label.text));
    }
    // Near alignment fixes the left edge at the layout point, so a text that changes length does
    // not shift its start.
    fields_[LateralField].format.setAlignment(gfx::StringAlignment::Near);
    fields_[NumberField].format.setAlignment(gfx::StringAlignment::Near);
}

void AutopilotDisplay::createShapes(float x, float y) {
    // The box and the lines sit on whole pixels; the triangles keep the origin as given.
    const float X = std::trunc(x);
    const float Y = std::trunc(y);
    pen_.setColour(LIT_COLOUR);
    pen_.setWidth(PEN_WIDTH);
    brush_.setColour(LIT_COLOUR);
    // With an origin x of 10.7 the box starts at 10 + 110 = 120, while the tip of the upper
    // triangle is at 260.7.
    apBox_ = {X + 110.0f, Y + 30.0f, 28.0f, 19.0f};
    // Top and bottom edges of an area as large as the AP box, 28 by 19, with its sides left open.
    ydLines_[0][0] = {X + 110.0f, Y + 57.0f};
    ydLines_[0][1] = {X + 138.0f, Y + 57.0f};
    ydLines_[1][0] = {X + 110.0f, Y + 76.0f};
    ydLines_[1][1] = {X + 138.0f, Y + 76.0f};
    // The two triangles mirror each other about y + 63.5, tips outward, which leaves room between
    // their bases for the stacked trim label.
    upTriangle_[0] = {x + 250.0f, y + 30.0f};
    upTriangle_[1] = {x + 245.0f, y + 42.0f};
    upTriangle_[2] = {x + 255.0f, y + 42.0f};
    downTriangle_[0] = {x + 250.0f, y + 97.0f};
    downTriangle_[1] = {x + 245.0f, y + 85.0f};
    downTriangle_[2] = {x + 255.0f, y + 85.0f};
}

void AutopilotDisplay::update(int32_t now) {
    // Runs before the copies so that the fields show this frame's texts. While the simulation is
    // paused it returns early and the fields keep what they had.
    autopilot_.update(now);
    fields_[LateralField].show(autopilot_.lateralWindow());
    fields_[LateralArmedField].show(autopilot_.lateralArmedWindow());
    fields_[VerticalField].show(autopilot_.verticalWindow());
    fields_[VerticalArmedField].show(autopilot_.verticalArmedWindow());
    fields_[NumberField].show(autopilot_.numberWindow());
}

void AutopilotDisplay::draw(gfx::Graphics& graphics) {
    for (Field text : {LateralField, LateralArmedField, VerticalField, VerticalArmedField, NumberField}) {
        fields_[text].draw(graphics);
    }
    // The ARM labels have no annunciator: any armed text lights them. In the self test both light
    // because its all-segments texts fill the armed fields too.
    if (!autopilot_.lateralArmedText().empty()) {
        fields_[LateralArmLabel].draw(graphics);
    }
    if (!autopilot_.verticalArmedText().empty()) {
        fields_[VerticalArmLabel].draw(graphics);
    }
    const Autopilot::Annunciators& ann = autopilot_.annunciators();
    if (ann.ap) {
        drawApBox(graphics);
        fields_[ApLabel].draw(graphics);
    }
    if (ann.yd) {
        drawYdLines(graphics);
        fields_[YdLabel].draw(graphics);
    }
    // Lit only by the self test, as is YD above; the autopilot sets both to false on every normal
    // frame.
    if (ann.trim) {
        drawTriangles(graphics);
        fields_[TrimLabel].draw(graphics);
    }
    // These five are plain labels; AP, YD and trim are handled apart because each brings a shape
    // with it.
    const std::pair<bool, Field> flagged[] = {{ann.alert, AlertLabel},
                                              {ann.hpa, HpaLabel},
                                              {ann.inHg, InHgLabel},
                                              {ann.fpm, FpmLabel},
                                              {ann.ft, FtLabel}};
    for (const auto& [lit, label] : flagged) {
        if (lit) {
            fields_[label].draw(graphics);
        }
    }
}

// Paints every shape whatever the annunciators say, and the all-segments text of each of the five
// fields.
void AutopilotDisplay::drawUnlitSegments(gfx::Graphics& graphics) {
    setTextColour(UNLIT_COLOUR);
    drawApBox(graphics);
    drawTriangles(graphics);
    drawYdLines(graphics);
    drawUnlitFields(graphics, fields_,
                    {{LateralField, Autopilot::ALL_SEGMENTS[0]},
                     {LateralArmedField, Autopilot::ALL_SEGMENTS[1]},
                     {VerticalField, Autopilot::ALL_SEGMENTS[2]},
                     {VerticalArmedField, Autopilot::ALL_SEGMENTS[3]},
                     {NumberField, Autopilot::ALL_SEGMENTS[4]}});
    // draw sets no colour of its own, so without this the live texts and shapes would come out in
    // the unlit colour.
    setTextColour(LIT_COLOUR);
}

// Fields, pen and brush must change together: the pen draws the box and lines, the brush fills the
// triangles, and one left out would keep the previous colour.
void AutopilotDisplay::setTextColour(gfx::Argb colour) {
    setFieldColour(fields_, colour);
    pen_.setColour(colour);
    brush_.setColour(colour);
}

void AutopilotDisplay::drawApBox(gfx::Graphics& graphics) { graphics.drawRectangle(pen_, apBox_); }

void AutopilotDisplay::drawYdLines(gfx::Graphics& graphics) {
    for (const auto& line : ydLines_) {
        graphics.drawLine(pen_, line[0], line[1]);
    }
}

void AutopilotDisplay::drawTriangles(gfx::Graphics& graphics) {
    graphics.fillPolygon(brush_, upTriangle_, 3);
    graphics.fillPolygon(brush_, downTriangle_, 3);
}

} // namespace avionics
