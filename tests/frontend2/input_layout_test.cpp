// Keyboard and gamepad input as the board's input words, the gamepads' coin and menu chord, the
// game picture's rectangle for each aspect mode and output size, and the capture schedule.
#include "frontend/main_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The board reads these words active low: 0xFFFF, 0xFFFF and 0xFE mean nothing is pressed, and an
// input that is on clears its bit. Bit 0 of coins is clear even at rest, so a row expecting 0xFE
// there expects no coin.
struct Words {
    uint16_t buttons, joy;
    uint8_t coins;
};

} // namespace

TEST(InputMapping, KeyboardTable) {
    struct Case {
        SDL_Scancode key;
        Words want;
    };
    // One key per row, each clearing a single bit. Z clears bit 0 of buttons (0xFFFE), F2 clears
    // bit 8 (0xFEFF), and 5 clears bit 4 of coins, which turns 0xFE into 0xEE. A is the key
    // without a mapping: its row keeps all three words at rest.
    const Case cases[] = {
        {SDL_SCANCODE_Z, {0xFFFE, 0xFFFF, 0xFE}},    {SDL_SCANCODE_X, {0xFFFD, 0xFFFF, 0xFE}},
        {SDL_SCANCODE_C, {0xFFFB, 0xFFFF, 0xFE}},    {SDL_SCANCODE_V, {0xFFF7, 0xFFFF, 0xFE}},
        {SDL_SCANCODE_F2, {0xFEFF, 0xFFFF, 0xFE}},   {SDL_SCANCODE_F1, {0xFDFF, 0xFFFF, 0xFE}},
        {SDL_SCANCODE_1, {0xEFFF, 0xFFFF, 0xFE}},    {SDL_SCANCODE_2, {0xDFFF, 0xFFFF, 0xFE}},
        {SDL_SCANCODE_UP, {0xFFFF, 0xFFFE, 0xFE}},   {SDL_SCANCODE_DOWN, {0xFFFF, 0xFFFD, 0xFE}},
        {SDL_SCANCODE_LEFT, {0xFFFF, 0xFFFB, 0xFE}}, {SDL_SCANCODE_RIGHT, {0xFFFF, 0xFFF7, 0xFE}},
        {SDL_SCANCODE_5, {0xFFFF, 0xFFFF, 0xEE}},    {SDL_SCANCODE_A, {0xFFFF, 0xFFFF, 0xFE}},
    };
    for (const Case& c : cases) {
        // The array has an entry for every SDL scancode, as SDL's own keyboard state does, so the
        // mapping can index it with whichever scancode it looks for.
        std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
        keys[c.key] = 1;
        GameInputs in = qv_map_inputs(keys.data(), nullptr, 0, false);
        EXPECT_EQ(in.buttons, c.want.buttons) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(in.joy, c.want.joy) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(in.coins, c.want.coins) << SDL_GetScancodeName(c.key);
        // With the menu open nothing reaches the board.
        GameInputs idle = qv_map_inputs(keys.data(), nullptr, 0, true);
        EXPECT_EQ(idle.buttons, 0xFFFF);
        EXPECT_EQ(idle.joy, 0xFFFF);
        EXPECT_EQ(idle.coins, 0xFE);
    }
}

TEST(InputMapping, GamepadTable) {
    struct Case {
        const char* what;
        int pad; // 0, 1 or 2 (the third pad drives nothing)
        PadInputs in;
        Words want;
    };
    // Starts from a default PadInputs and applies the row's setter, so a row names only the fields
    // it turns on.
    auto pad = [](auto set) {
        PadInputs p;
        set(p);
        return p;
    };
    // Pad 1 uses the four joy bits above pad 0's: left on pad 0 clears bit 2 (0xFFFB), right on
    // pad 1 clears bit 7 (0xFF7F). The stick threshold itself does not count as a push: -12000
    // leaves joy at rest, -12001 is left. Start reaches the board only when neither back nor
    // latched is set, since those belong to the menu chord.
    const Case cases[] = {
        {"d-pad up", 0, pad([](PadInputs& p) { p.up = true; }), {0xFFFF, 0xFFFE, 0xFE}},
        {"stick left", 0, pad([](PadInputs& p) { p.stick_x = -12001; }), {0xFFFF, 0xFFFB, 0xFE}},
        {"stick at the threshold", 0, pad([](PadInputs& p) { p.stick_x = -12000; }), {0xFFFF, 0xFFFF, 0xFE}},
        {"stick down on pad 1", 1, pad([](PadInputs& p) { p.stick_y = 20000; }), {0xFFFF, 0xFFDF, 0xFE}},
        {"right on pad 1", 1, pad([](PadInputs& p) { p.right = true; }), {0xFFFF, 0xFF7F, 0xFE}},
        {"south", 0, pad([](PadInputs& p) { p.south = true; }), {0xFFFE, 0xFFFF, 0xFE}},
        {"north on pad 1", 1, pad([](PadInputs& p) { p.north = true; }), {0xFF7F, 0xFFFF, 0xFE}},
        {"start", 0, pad([](PadInputs& p) { p.start = true; }), {0xEFFF, 0xFFFF, 0xFE}},
        {"start on pad 1", 1, pad([](PadInputs& p) { p.start = true; }), {0xDFFF, 0xFFFF, 0xFE}},
        {"start with back held",
         0,
         pad([](PadInputs& p) { p.start = p.back = true; }),
         {0xFFFF, 0xFFFF, 0xFE}},
        {"start while latched",
         0,
         pad([](PadInputs& p) { p.start = p.latched = true; }),
         {0xFFFF, 0xFFFF, 0xFE}},
        {"coin pulse", 0, pad([](PadInputs& p) { p.coin_pulse = true; }), {0xFFFF, 0xFFFF, 0xEE}},
        {"coin pulse on pad 1", 1, pad([](PadInputs& p) { p.coin_pulse = true; }), {0xFFFF, 0xFFFF, 0xDE}},
        {"third pad",
         2,
         pad([](PadInputs& p) { p.south = p.up = p.coin_pulse = true; }),
         {0xFFFF, 0xFFFF, 0xFE}},
    };
    for (const Case& c : cases) {
        // All three pads are passed every time and only one is filled in, so a row also fails if
        // an idle pad clears a bit. The keyboard pointer is null here, which the mapping has to
        // accept.
        PadInputs pads[3];
        pads[c.pad] = c.in;
        GameInputs in = qv_map_inputs(nullptr, pads, 3, false);
        EXPECT_EQ(in.buttons, c.want.buttons) << c.what;
        EXPECT_EQ(in.joy, c.want.joy) << c.what;
        EXPECT_EQ(in.coins, c.want.coins) << c.what;
    }
    // Keyboard and pads add up.
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    keys[SDL_SCANCODE_X] = 1;
    PadInputs p;
    p.south = true;
    // X clears bit 1 and south clears bit 0, so both together leave 0xFFFC.
    EXPECT_EQ(qv_map_inputs(keys.data(), &p, 1, false).buttons, 0xFFFC);
}

TEST(InputMapping, BackReleaseCoinsUnlessTheChordOpenedTheMenu) {
    PadChord chord;
    // Back gives its coin on release, not on press, because only then is it known that it was not
    // part of the chord. The pulse is stored as a deadline: release time plus PAD_COIN_PULSE_NS.
    qv_pad_back_up(chord, 1000);
    EXPECT_EQ(chord.coin_deadline, 1000 + PAD_COIN_PULSE_NS);
    PadChord menu;
    EXPECT_FALSE(qv_pad_chord_down(menu, true, false, SDL_CONTROLLER_BUTTON_BACK));
    // Both flags being true is not enough: the button that has just gone down must itself complete
    // the chord, so A does not open the menu.
    EXPECT_FALSE(qv_pad_chord_down(menu, true, true, SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(qv_pad_chord_down(menu, true, true, SDL_CONTROLLER_BUTTON_START));
    // This release uses up the latch set by the chord. Were the latch to stay set, the release at
    // 6000 below would lose its coin too.
    qv_pad_back_up(menu, 5000);
    EXPECT_EQ(menu.coin_deadline, 0u); // no coin after the chord
    EXPECT_FALSE(menu.latch);
    qv_pad_back_up(menu, 6000); // the next release coins again
    EXPECT_EQ(menu.coin_deadline, 6000 + PAD_COIN_PULSE_NS);
}

TEST(Layout, AspectRectangles) {
    struct Case {
        int aspect, w, h;
        float x, y, rw, rh;
    };
    // Mode 0 fits 4:3: 1080 x 4 / 3 = 1440 wide, centred at (1920 - 1440) / 2 = 240. Mode 1 takes
    // the largest whole multiple of 320 x 224: 1920 x 1080 holds 4, giving 1280 x 896. An output
    // too small for even one, such as 300 x 200, gets the fractional scale 200 / 224 instead. Mode
    // 2 fills the output.
    const Case cases[] = {
        {0, 1920, 1080, 240, 0, 1440, 1080},
        {1, 1920, 1080, 320, 92, 1280, 896},
        {2, 1920, 1080, 0, 0, 1920, 1080},
        {0, 800, 900, 0, 150, 800, 600},
        {1, 300, 200, 7.1428375f, 0, 285.71426f, 200},
        {1, 640, 448, 0, 0, 640, 448},
        {1, 1000, 2000, 20, 664, 960, 672},
        {2, 300, 200, 0, 0, 300, 200},
        {7, 1920, 1080, 240, 0, 1440, 1080}, // an unknown mode fits 4:3
    };
    for (const Case& c : cases) {
        SDL_FRect r = qv_aspect_rect(c.aspect, c.w, c.h);
        EXPECT_NEAR(r.x, c.x, 0.01) << c.aspect << " " << c.w << "x" << c.h;
        EXPECT_NEAR(r.y, c.y, 0.01) << c.aspect << " " << c.w << "x" << c.h;
        EXPECT_NEAR(r.w, c.rw, 0.01) << c.aspect << " " << c.w << "x" << c.h;
        EXPECT_NEAR(r.h, c.rh, 0.01) << c.aspect << " " << c.w << "x" << c.h;
    }
}

TEST(Captures, ScheduleWithAnyEnvironmentValues) {
    struct Case {
        long frame, skip, every;
        bool due;
    };
    // A capture is due from frame skip on, at every multiple of every after it. The extreme rows
    // guard the arithmetic: LONG_MAX - LONG_MIN does not fit a long, so a plain signed subtraction
    // would overflow. An interval of 0 is never due and must not become a division by zero.
    const Case cases[] = {
        {99, 100, 10, false},          {100, 100, 10, true},    {105, 100, 10, false},
        {110, 100, 10, true},          {0, 0, 1, true},         {7, 0, 1, true},
        {LONG_MAX, LONG_MIN, 1, true}, {5, LONG_MIN, 2, false}, {4, LONG_MIN, 2, true},
        {0, LONG_MAX, 1, false},       {3, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv_capture_due(c.frame, c.skip, c.every), c.due)
            << c.frame << " " << c.skip << " " << c.every;
}

TEST(GameTextureKeeper, AFailedTextureIsReportedOnceAndTheLoopGoesOn) {
    // Its address stands for a texture, so the test needs no renderer; the callbacks only compare
    // the pointer and never look behind it.
    static int fake;
    SDL_Texture* const good = reinterpret_cast<SDL_Texture*>(&fake);
    bool fail = true;
    int created = 0, destroyed = 0;
    auto create = [&](int w, int h) {
        created++;
        EXPECT_EQ(w * 224, h * 320);
        return fail ? nullptr : good;
    };
    // Counts real textures only, so a destroy call with null after a failed creation would not
    // disturb the total.
    auto destroy = [&](SDL_Texture* t) { destroyed += t != nullptr; };
    auto error = []() -> const char* { return "out of video memory"; };
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    GameTexture g;
    // The result says that a creation was tried, not that it worked: this call fails and still
    // returns true.
    EXPECT_TRUE(g.ensure(2, create, destroy, error, log)); // fails: reported
    EXPECT_EQ(g.texture, nullptr);
    EXPECT_FALSE(g.ensure(2, create, destroy, error, log)); // same scale: not tried again
    EXPECT_TRUE(g.ensure(3, create, destroy, error, log));  // fails again: not reported again
    fail = false;
    EXPECT_TRUE(g.ensure(1, create, destroy, error, log)); // works
    EXPECT_EQ(g.texture, good);
    EXPECT_TRUE(g.ensure(4, create, destroy, error, log)); // the old one is freed
    EXPECT_EQ(destroyed, 1);
    // Scales 2, 3, 1 and 4 were each tried once; the repeated call at scale 2 added nothing.
    EXPECT_EQ(created, 4);
    // A stream that was written to must be repositioned before it is read.
    std::rewind(log);
    char text[512] = "";
    size_t n = std::fread(text, 1, sizeof text - 1, log);
    text[n] = 0;
    std::fclose(log);
    // The one line is from scale 2, 2 x 320 by 2 x 224. The failure at scale 3 would have named
    // 960x672.
    EXPECT_STREQ(text, "cannot create the game texture 640x448: out of video memory\n");
}
