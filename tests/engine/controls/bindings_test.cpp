// The player's driving keys and pad buttons: the defaults, the stored text, conflicts, and
// their trip through the store onto the run's input.
#include <engine/controls/controls.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <set>

using namespace engine;
using namespace engine::controls;
using input::Action;
using input::GamepadButton;
using input::Key;

namespace {

// The fixture owns the store through mStore and hands setPrefs only a raw pointer, so prefs()
// works for the length of a test on a store in memory, and each test starts with an empty one.
class StoredBindings : public ::testing::Test {
  protected:
    StoredBindings() {
        mStore = KeyValueStore::openInMemory();
        setPrefs(mStore.store.get());
    }
    // This body runs before mStore is destroyed, so the shared prefs pointer is cleared while the
    // store it points to still exists. Swapping that order would leave it dangling.
    ~StoredBindings() override { setPrefs(nullptr); }
    StoreOpenResult mStore;
};

} // namespace

TEST(DrivingBindings, DefaultsAreTwoKeysAndAPadButtonPerAction) {
    // Key::Unknown marks an empty key slot: Reset and Camera have only one key by default, and the
    // second slot is still compared so that a stray key there fails.
    struct Case {
        Action action;
        Key key1, key2;
        GamepadButton pad;
    } cases[] = {
        {Action::Throttle, Key::Up, Key::W, GamepadButton::RightTrigger},
        {Action::Brake, Key::Down, Key::S, GamepadButton::LeftTrigger},
        {Action::Left, Key::Left, Key::A, GamepadButton::DpadLeft},
        {Action::Right, Key::Right, Key::D, GamepadButton::DpadRight},
        {Action::Nitro, Key::Space, Key::LeftShift, GamepadButton::A},
        {Action::Reset, Key::Backspace, Key::Unknown, GamepadButton::Y},
        {Action::Pause, Key::P, Key::Pause, GamepadButton::Start},
        {Action::Camera, Key::C, Key::Unknown, GamepadButton::X},
    };
    DrivingBindings d = DrivingBindings::defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(input::actionName(c.action));
        EXPECT_EQ(d.of(c.action).keys[0], c.key1);
        EXPECT_EQ(d.of(c.action).keys[1], c.key2);
        EXPECT_EQ(d.of(c.action).pad, c.pad);
    }
    EXPECT_TRUE(conflicts(d).empty());
    // Made back into input bindings, the defaults are the input's defaults.
    input::Bindings all = input::Bindings::defaults(), back = d.toInputBindings();
    // Multisets ignore the order of the bindings but still count repeats, so a binding that comes
    // back twice or goes missing makes the two sides differ.
    EXPECT_EQ(std::multiset(all.keys.begin(), all.keys.end()),
              std::multiset(back.keys.begin(), back.keys.end()));
    EXPECT_EQ(std::multiset(all.buttons.begin(), all.buttons.end()),
              std::multiset(back.buttons.begin(), back.buttons.end()));
}

// Moving a driving key leaves the menus, Back and fullscreen where they were.
TEST(DrivingBindings, RebindingADrivingKeyKeepsTheMenusKeys) {
    DrivingBindings d = DrivingBindings::defaults();
    d.of(Action::Throttle).keys = {Key::I, Key::Unknown};
    d.of(Action::Nitro).pad = GamepadButton::B;
    // A local InputState keeps these key presses away from the global input the stored-binding
    // tests use.
    input::InputState in(d.toInputBindings());
    in.beginFrame();
    // By default Up serves both Throttle and MenuUp. After the rebinding it must have lost the
    // first and kept the second.
    in.keyDown(Key::Up);
    EXPECT_FALSE(in.held(Action::Throttle));
    EXPECT_TRUE(in.held(Action::MenuUp));
    in.keyUp(Key::Up);
    in.keyDown(Key::I);
    EXPECT_TRUE(in.held(Action::Throttle));
    // One button can hold two actions at once: B now fires Nitro, yet still means Back.
    in.gamepadButton(GamepadButton::B, true);
    EXPECT_TRUE(in.held(Action::Nitro));
    EXPECT_TRUE(in.held(Action::Back));
    in.gamepadButton(GamepadButton::A, true);
    EXPECT_TRUE(in.held(Action::Confirm));
    in.keyDown(Key::Escape);
    in.keyDown(Key::F11);
    EXPECT_TRUE(in.held(Action::Back));
    EXPECT_TRUE(in.held(Action::FullscreenToggle));
    // Being reserved is not the same as having a menu use: A confirms in the menus but stays free
    // for driving, as the default for Nitro shows. Setting B through of() above was not refused,
    // so the reserved check is a separate question to ask.
    EXPECT_TRUE(reservedKey(Key::Escape) && reservedKey(Key::F11) && reservedButton(GamepadButton::B));
    EXPECT_FALSE(reservedKey(Key::Return) || reservedButton(GamepadButton::A));
}

TEST(DrivingBindings, StoredTextRoundTripsAndBadTextNamesItsFault) {
    DrivingBindings d = DrivingBindings::defaults();
    // An empty first slot before a filled second one, and a pad button with no value, are the
    // shapes a careless writer would collapse. The text has to keep each field's position.
    d.of(Action::Camera).keys = {Key::Unknown, Key::F2};
    d.of(Action::Reset).pad.reset();
    DrivingBindings back;
    std::string error;
    ASSERT_TRUE(DrivingBindings::fromText(d.toText(), back, error)) << error;
    EXPECT_EQ(back, d);
    // Actions left out keep their defaults; names are read in any case, spaces around them.
    ASSERT_TRUE(DrivingBindings::fromText(" camera = c , F2 , padx ;", back, error)) << error;
    // An action's value has three fields, key, key and pad button, so F2 in the middle lands in
    // keys[1].
    EXPECT_EQ(back.of(Action::Camera).keys[1], Key::F2);
    EXPECT_EQ(back.of(Action::Throttle), DrivingBindings::defaults().of(Action::Throttle));

    // Each text breaks one rule. Fields may be empty but their commas may not be left out:
    // "jump=A,," has three fields and fails on its name, while "throttle=Up,W" has only two.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"throttle", "'throttle' has no '='"},
        {"jump=A,,", "'jump' is not a driving action"},
        {"back=Escape,,PadB", "'back' is not a driving action"},
        {"throttle=Up,W", "throttle: 2 fields"},
        {"throttle=Up,Foo,", "throttle: 'Foo' is not a key"},
        {"throttle=Up,,PadZ", "throttle: 'PadZ' is not a gamepad button"},
        {"nitro=A,,;nitro=B,,", "'nitro' is given twice"},
    };
    for (const Case& c : cases) {
        // The target starts from the edited bindings, not the defaults, so both a partial write
        // and a fall back to defaults would show. In the last case the first nitro entry is valid
        // by itself, so nothing may be written before the whole text has passed.
        DrivingBindings kept = d;
        error.clear();
        EXPECT_FALSE(DrivingBindings::fromText(c.text, kept, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
        EXPECT_EQ(kept, d) << c.text << " changed what it was read into";
    }
}

TEST(DrivingBindings, ConflictsNameTheSharedKeyOrButtonAndItsActions) {
    DrivingBindings d = DrivingBindings::defaults();
    d.of(Action::Camera).keys[1] = Key::Space;    // nitro's
    d.of(Action::Reset).keys[1] = Key::Backspace; // its own, twice: no conflict
    d.of(Action::Pause).pad = GamepadButton::A;   // nitro's
    std::vector<BindingConflict> found = conflicts(d);
    // Three edits give two conflicts, the shared key ahead of the shared button. Within each,
    // Nitro comes first although the edit was made to the other action.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].key, Key::Space);
    EXPECT_EQ(found[0].actions, (std::vector<Action>{Action::Nitro, Action::Camera}));
    EXPECT_EQ(found[1].button, GamepadButton::A);
    EXPECT_EQ(found[1].actions, (std::vector<Action>{Action::Nitro, Action::Pause}));
}

TEST_F(StoredBindings, AreStoredUsedAtOnceAndReadBackInTheNextRun) {
    reloadSettings();
    DrivingBindings d = drivingBindings();
    // d is a copy, so this edit has no effect on the game until setDrivingBindings takes it.
    d.of(Action::Throttle).keys[0] = Key::I;
    setDrivingBindings(d);
    EXPECT_EQ(prefs().getString(kBindingsKey), d.toText());
    input::global().keyDown(Key::I);
    EXPECT_TRUE(input::global().held(Action::Throttle)) << "used at once";
    input::global().keyUp(Key::I);

    // A new run: a fresh input state, the same store.
    input::global().setBindings(input::Bindings::defaults());
    applyStoredBindings();
    EXPECT_EQ(drivingBindings(), d);
    input::global().keyDown(Key::I);
    EXPECT_TRUE(input::global().held(Action::Throttle));
    input::global().keyUp(Key::I);

    // Resetting removes the stored entry instead of writing the defaults as text.
    resetDrivingBindings();
    EXPECT_FALSE(prefs().hasKey(kBindingsKey));
    EXPECT_EQ(drivingBindings(), DrivingBindings::defaults());
    input::global().keyDown(Key::Up);
    EXPECT_TRUE(input::global().held(Action::Throttle));
}

// A stored text the game cannot read: the defaults, one warning naming the fault, and the
// text itself kept until the player changes a binding.
TEST_F(StoredBindings, UnreadableStoredTextGivesTheDefaultsAndIsKept) {
    // The trailing comma supplies the empty pad field, so the count of three is right and the
    // unknown key name is the only fault.
    prefs().setString(kBindingsKey, "throttle=Up,Hyper,");
    log::Capture capture;
    applyStoredBindings();
    EXPECT_EQ(drivingBindings(), DrivingBindings::defaults());
    EXPECT_NE(capture.text().find("'Hyper' is not a key"), std::string::npos) << capture.text();
    EXPECT_EQ(prefs().getString(kBindingsKey), "throttle=Up,Hyper,");
    // This writes a number under the same key, past setDrivingBindings, so prefsChangedOutside has
    // to be called before the bindings are looked at again. A value of the wrong type gets its own
    // message.
    prefs().setInt(kBindingsKey, 3);
    prefsChangedOutside();
    EXPECT_EQ(drivingBindings(), DrivingBindings::defaults());
    EXPECT_NE(capture.text().find("is not a text"), std::string::npos) << capture.text();
}
