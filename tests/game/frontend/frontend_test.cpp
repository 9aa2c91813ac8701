// The front end's menu scene, loaded whole in a headless world: dates of the daily reward,
// the countdown when the clock moves back, the free-coins video, the gamepad walk through
// every button, and every text of the strings table fitting its box in every language.
#include "common/Language.h"
#include "common/Sound_Controller.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/Daily_Reward.h"
#include "frontend/DateText.h"
#include "frontend/MainMenuUI.h"
#include "frontend/MenuBackground.h"
#include "frontend/MenuFocus.h"
#include "frontend/Mission_SelectionUI.h"
#include "frontend/SplashAndLoading.h"
#include "frontend/UIScreens.h"
#include "frontend/VideoButton.h"
#include "game_setup.h"
#include "garage/SelectorManager.h"
#include "menu_world.h"
#include "services/AdsPlugin.h"
#include "services/MediationSettings.h"
#include "services/PrivacyPolicy.h"
#include "track/LevelBuilder.h"

#include <engine/ads/ads.h>
#include <engine/audio/components.h>
#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/physics/components.h>
#include <engine/platform/sdl/platform.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <engine/carousel/carousel.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>

using namespace engine;

namespace {

// ---------------------------------------------------------------- dates

TEST(DateText, ReadsTheWrittenFormAndTheFormsOlderSavesHold) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900, tm.tm_mon = 11, tm.tm_mday = 25, tm.tm_hour = 20, tm.tm_min = 30, tm.tm_sec = 5;
    tm.tm_isdst = -1;
    std::time_t moment = std::mktime(&tm);
    EXPECT_EQ(datetext::format(moment), "2026-12-25T20:30:05");
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {
        {"2026-12-25T20:30:05", true},
        {"2026-12-25 20:30:05", true},
        {"12/25/2026 8:30:05 PM", true},
        {"12/25/2026 08:30:05 pm", true},
        {"25/12/2026 20:30:05", true},
        {"25.12.2026 20:30:05", true},
        {"2026/12/25 20:30:05", true},
        {"12/25/2026 20:30:05", true}, // month first, 24-hour: the culture-neutral form
        {"", false},
        {"tomorrow", false},
        {"13/25/2026 8:30:05 PM", false},
        {"31/02/2026 10:00:00", false},
        {"12/25/2026 13:30:05 PM", false},
        {"2026-12-25T20:30", false},
        {"2026-12-25T20:30:05 XM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<std::time_t> t = datetext::parse(c.text);
        ASSERT_EQ(t.has_value(), c.readable);
        if (c.readable) {
            EXPECT_EQ(*t, moment);
        }
    }
    // Midnight and noon in 12-hour time.
    tm.tm_hour = 0, tm.tm_min = 0, tm.tm_sec = 0;
    std::time_t midnight = std::mktime(&tm);
    EXPECT_EQ(datetext::parse("12/25/2026 12:00:00 AM"), midnight);
    EXPECT_EQ(datetext::parse("12/25/2026 12:00:00 PM"), midnight + 12 * 3600);
    // Day and month both 12 or less with '/': both readings, day first; '.' is day first only.
    auto local = [](int y, int mo, int d) {
        std::tm t{};
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = 8, t.tm_min = 7, t.tm_sec = 6;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    EXPECT_EQ(datetext::readings("02/03/2030 08:07:06"),
              (std::vector<std::time_t>{local(2030, 3, 2), local(2030, 2, 3)}));
    EXPECT_EQ(datetext::readings("02.03.2030 08:07:06"), (std::vector<std::time_t>{local(2030, 3, 2)}));
    EXPECT_EQ(datetext::readings("03/03/2030 08:07:06"), (std::vector<std::time_t>{local(2030, 3, 3)}));
    EXPECT_EQ(datetext::parse("02/29/2028 08:07:06"), local(2028, 2, 29));
    EXPECT_EQ(datetext::parse("02/29/2030 08:07:06"), std::nullopt); // no such day either way
}

// A merge can leave an entry twice (the parser would keep one silently) or an entry
// without a language.
TEST(StringsTable, HoldsEachKeyOnceWithEveryLanguage) {
    std::ifstream in(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets" / "data" / "strings.json");
    std::string line;
    std::map<std::string, int> seen;
    while (std::getline(in, line)) {
        size_t q0 = line.find("  \""), q1 = line.find("\": [");
        if (q0 == 0 && q1 != std::string::npos) ++seen[line.substr(3, q1 - 3)];
    }
    ASSERT_GT(seen.size(), 50u);
    for (auto& [key, n] : seen)
        EXPECT_EQ(n, 1) << key;
    std::string error;
    ASSERT_TRUE(strings::load(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets", error)) << error;
    for (const std::string& key : strings::keys())
        for (int lang = 0; lang < 7; ++lang)
            if (key != "daily.item.none") {
                // Its own text, not the English one standing in for it.
                EXPECT_TRUE(strings::has(key, lang)) << key << " " << strings::languageNames()[size_t(lang)];
            }
}

TEST(StringsTable, FirstLanguageIsTheSystemsUntilThePlayerPicksOne) {
    std::string error;
    ASSERT_TRUE(strings::load(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets", error)) << error;
    struct Case {
        const char *all, *messages, *lang; // null: unset
        const char* language;
    } cases[] = {
        {nullptr, nullptr, "pt_BR.UTF-8", "Portuguese"},
        {nullptr, nullptr, "fr_CA", "French"},
        {nullptr, nullptr, "ja_JP.eucJP@mod", "Japanese"},
        {nullptr, nullptr, "zh", "Chinese"},
        {nullptr, "nl_NL.UTF-8", "fr_FR.UTF-8", "Dutch"}, // messages over the general one
        {"ar_EG.UTF-8", "nl_NL.UTF-8", "fr_FR.UTF-8", "Arabic"},
        {"", "", "en_GB.UTF-8", "English"}, // empty counts as unset
        {nullptr, nullptr, "de_DE.UTF-8", ""},
        {nullptr, nullptr, "C", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    auto set = [](const char* var, const char* value) {
        if (value)
            setenv(var, value, 1);
        else
            unsetenv(var);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(none)");
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(strings::systemLanguage(), c.language);
    }
    StoreOpenResult store = KeyValueStore::openInMemory();
    setPrefs(store.store.get());
    set("LANG", "pt_PT.UTF-8");
    strings::reloadLanguage();
    EXPECT_EQ(strings::currentIndex(), 6);
    strings::setLanguage("Dutch");
    EXPECT_EQ(strings::currentIndex(), 2);
    EXPECT_EQ(prefs().getString("setlanguage"), "Dutch");
    setPrefs(nullptr);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C", 1);
}

// The languages are the table's own: a table with other languages speaks those; one whose
// list is bad is refused, naming the entry, and the table in use stays.
TEST(StringsTable, TheLanguagesAreTheTablesAndABadListIsRefused) {
    const std::string two =
        R"({"languages": [{"name": "English", "locale": "en", "title": 0, "default": true},
                                              {"name": "Klingon", "locale": "tlh", "title": 3, "rightToLeft": true}],
                               "strings": {"menu.play": ["PLAY", "QAPLA'"]}})";
    std::string error;
    ASSERT_TRUE(strings::loadText(two, "two.json", error)) << error;
    EXPECT_EQ(strings::languageNames(), (std::vector<std::string>{"English", "Klingon"}));
    EXPECT_EQ(strings::defaultIndex(), 0);
    EXPECT_EQ(strings::textIndex("Klingon"), 1);
    EXPECT_EQ(strings::textIndex("French"), 0) << "another name: the default";
    EXPECT_EQ(strings::titleIndex("Klingon"), 3);
    EXPECT_TRUE(strings::isRightToLeft(1));
    EXPECT_FALSE(strings::isRightToLeft(0));
    EXPECT_EQ(strings::get("menu.play", 1), "QAPLA'");
    setenv("LANG", "tlh_QS.UTF-8", 1);
    EXPECT_EQ(strings::systemLanguage(), "Klingon");
    setenv("LANG", "C", 1);

    const char* lang = R"({"name": "English", "locale": "en", "title": 0, "default": true})";
    struct Case {
        std::string languages;
        const char* message;
    } cases[] = {
        {"[]", "\"languages\": expected a list"},
        {R"(["English"])", "languages[0]: expected {"},
        {R"([{"name": "English", "locale": "en", "title": 0}])", "exactly one language is the default"},
        {std::string("[") + lang + ", " + lang + "]", "languages[1]: English (en) is listed twice"},
        {R"([{"name": "English", "locale": "EN", "title": 0, "default": true}])", "languages[0]: \"locale\""},
        {R"([{"name": "English", "locale": "en", "title": -1, "default": true}])", "languages[0]: \"title\""},
        {R"([{"name": "English", "locale": "en", "title": 0, "default": true, "rtl": true}])",
         "languages[0]: unknown key 'rtl'"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(
            strings::loadText(R"({"languages": )" + c.languages + R"(, "strings": {}})", "bad.json", error))
            << c.languages;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.languages << " gave: " << error;
    }
    EXPECT_FALSE(strings::loadText(R"({"strings": {}})", "none.json", error));
    EXPECT_EQ(strings::languageNames().size(), 2u) << "the table in use stays";
    ASSERT_TRUE(strings::load(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets", error)) << error;
    EXPECT_EQ(strings::languageNames().size(), 7u);
    EXPECT_EQ(strings::defaultIndex(), strings::textIndex("English"));
}

// Hours wrap at 24, so 25 hours show as 1:0:0. Numbers are not padded, five minutes being "5", and
// a wait that is already over shows zeros.
TEST(DailyCountdown, ShowsHoursWithinTheDayAndNeverANegativeWait) {
    EXPECT_EQ(Daily_Reward::countdownText(23 * 3600 + 5 * 60 + 9), "23:5:9");
    EXPECT_EQ(Daily_Reward::countdownText(25 * 3600), "1:0:0");
    EXPECT_EQ(Daily_Reward::countdownText(-40), "0:0:0");
}

// ---------------------------------------------------------------- the menu scene

class MenuScene : public tests::MenuWorld {
  protected:
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    GameObject* at(const char* path) { return world.findByPath(path); }
    void tap(const char* path) {
        std::string error;
        GameObject* o = at(path);
        ASSERT_TRUE(o) << path;
        ASSERT_TRUE(ui->tap(*o, error)) << error;
        seconds(0.2f);
    }
};

// Claiming the first day sets the next claim about 24 hours ahead. With the clock put back ten
// days that date would be eleven days away, and the component has to pull it in to a single day.
// ShowDailyReward is left unset here, so the daily panel is open and its button can be tapped.
TEST_F(MenuScene, ClockSetBackKeepsTheWaitWithinADay) {
    load();
    tap("/Canvas/Daily/Panel/Card/Days/Day 1");
    tap("/Canvas/Daily/Panel/Result/Box/OK");
    auto* daily = at("/Canvas/Daily")->getComponent<Daily_Reward>();
    clock::shift(-10 * 86400.0);
    frames(2);
    EXPECT_FALSE(daily->canClaimReward);
    // Read from the game clock, which carries the shift; the system's own time would be ten days
    // off.
    auto now = std::chrono::system_clock::to_time_t(clock::now());
    EXPECT_LE(daily->FutureDate - now, 24 * 3600);
    // The five seconds are slack for the time that passes between setting the date and reading the
    // clock.
    EXPECT_GT(daily->FutureDate - now, 24 * 3600 - 5);
    // What is stored reads back to the same moment.
    EXPECT_EQ(datetext::parse(prefs().getString("FutureDate")), daily->FutureDate);
    // Forward past it: the claim is allowed at once.
    clock::shift(86401);
    // 86401 seconds is one more than a day, so even the longest wait allowed is over, and one
    // frame must be enough to notice.
    frames(1);
    EXPECT_TRUE(daily->canClaimReward);
}

// A stored day that names no card (an edited or older save) offers day 1, and claiming it
// goes on to day 2.
TEST_F(MenuScene, DayOutOfRangeOffersDayOne) {
    for (int stored : {7, 9, -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(stored);
        prefs().setInt("ShowDailyReward", 0); // the panel opens by itself
        prefs().setString("FutureDate", "");
        prefs().setInt("CurrentItem", stored);
        load();
        for (int d = 1; d <= 7; ++d) {
            std::string card = "/Canvas/Daily/Panel/Card/Days/Day " + std::to_string(d);
            EXPECT_EQ(at(card.c_str())->getComponent<ui::Button>()->interactable, d == 1) << card;
            EXPECT_EQ(at(card.c_str())->getComponent<ui::Image>()->sprite, "day_card") << card;
        }
        int before = data()->Save.Coins;
        tap("/Canvas/Daily/Panel/Card/Days/Day 1");
        EXPECT_EQ(prefs().getInt("CurrentItem", -7), 1);
        EXPECT_EQ(data()->Save.Coins, before + 100);
        EXPECT_TRUE(at("/Canvas/Daily/Panel/Card/Days/Day 2")->getComponent<ui::Button>()->interactable);
    }
}

// "FutureDate" texts of older builds, read at the moment they were meant, with the clock
// 10 hours before it. Day/month texts that read both ways take the reading that can be a
// stored wait (none lies more than a day ahead).
TEST_F(MenuScene, OlderFutureDateTextsReadAsTheMomentStored) {
    auto local = [](int y, int mo, int d, int h) {
        std::tm t{};
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = 7, t.tm_sec = 6;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    struct Case {
        std::time_t now;
        const char* text;
        std::time_t meant;
        bool claimable;
    } cases[] = {
        // Month first (culture-neutral), the day above 12: read only that way.
        {local(2028, 2, 28, 22), "02/29/2028 08:07:06", local(2028, 2, 29, 8), false},
        // 3 February month first; 2 March day first would be weeks ahead.
        {local(2030, 2, 2, 22), "02/03/2030 08:07:06", local(2030, 2, 3, 8), false},
        // The same wait written day first.
        {local(2030, 2, 2, 22), "03/02/2030 08:07:06", local(2030, 2, 3, 8), false},
        // A wait long over, day first (12 January); month first it would be December.
        {local(2030, 2, 2, 22), "12/01/2030 08:07:06", local(2030, 1, 12, 8), true},
    };
    prefs().setInt("ShowDailyReward", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clock::resetOffset();
        clock::shift(double(c.now - std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())));
        prefs().setString("FutureDate", c.text);
        load();
        auto* daily = at("/Canvas/Daily")->getComponent<Daily_Reward>();
        EXPECT_EQ(daily->FutureDate, c.meant);
        EXPECT_EQ(daily->canClaimReward, c.claimable);
    }
}

// The daily panel's "Santa" button opens one of our other games: it says so, shows that
// game's picture and keeps clear of the claim prompt and the day cards, so it is not taken
// for the claim.
TEST_F(MenuScene, OtherGameButtonOnTheDailyPanelSaysWhatItIsAndStandsApart) {
    load();
    GameObject* santa = at("/Canvas/Daily/Panel/Card/Santa");
    ASSERT_TRUE(santa && santa->activeInHierarchy());
    bool labelled = false, pictured = false;
    for (size_t i = 0; i < santa->childCount(); ++i) {
        GameObject* c = santa->child(i);
        if (auto* l = c->getComponent<LocalizedText>())
            labelled |= l->key == "daily.othergame" && !c->getComponent<ui::Text>()->text.empty();
        if (auto* img = c->getComponent<ui::Image>()) pictured |= img->sprite.rfind("house_", 0) == 0;
    }
    EXPECT_TRUE(labelled);
    EXPECT_TRUE(pictured);
    std::vector<std::string> apart = {"Claim", "Wait", "Timer"};
    for (int d = 1; d <= 7; ++d)
        apart.push_back("Days/Day " + std::to_string(d));
    for (const std::string& name : apart)
        at(("/Canvas/Daily/Panel/Card/" + name).c_str())->setActive(true); // the prompt and the wait
    ui->layout();
    ui::Rect r;
    ASSERT_TRUE(ui->rectOf(*santa, r));
    for (const std::string& name : apart) {
        ui::Rect o;
        ASSERT_TRUE(ui->rectOf(*at(("/Canvas/Daily/Panel/Card/" + name).c_str()), o)) << name;
        const float gapX = std::max(o.x - (r.x + r.width), r.x - (o.x + o.width));
        const float gapY = std::max(o.y - (r.y + r.height), r.y - (o.y + o.height));
        EXPECT_GE(std::max(gapX, gapY), 12.0f) << name;
    }
}

TEST_F(MenuScene, UnreadableFutureDateAllowsTheClaim) {
    // Written before load(), as the scene picks up its prefs while it starts. ShowDailyReward at 1
    // keeps the daily panel closed, which other tests use to have the menu itself free.
    prefs().setInt("ShowDailyReward", 1);
    prefs().setString("FutureDate", "not a date");
    // A stored date that can't be parsed counts as already past: the player may claim at once and
    // is not locked out.
    load();
    EXPECT_FALSE(at("/Canvas/Daily/Panel")->activeSelf());
    EXPECT_TRUE(at("/Canvas/Daily")->getComponent<Daily_Reward>()->canClaimReward);
}

TEST_F(MenuScene, FreeCoinsVideoPaysFiveHundredOnceAndOnlyOnTheMenu) {
    prefs().setInt("ShowDailyReward", 1);
    MediationSettings::current().userConsent = false;
    load();
    GameObject* adsObject = world.createObject("Ads");
    AdsPlugin* plugin = adsObject->addComponent<AdsPlugin>();
    plugin->initiliazePlugin(false);
    seconds(0.6f);
    // The menu subscribes when shown: show it again now that the facade exists.
    GameObject* menu = at("/Canvas/Screens/Main Menu");
    menu->setActive(false);
    menu->setActive(true);
    auto* bar = at("/Canvas/Top Bar")->getComponent<TopBarUI>();
    bar->ChangeButton(); // undo the swap of the hide above
    int before = data()->Save.Coins;
    tap("/Canvas/Screens/Main Menu/Free Coins");
    seconds(ads::settings().rewardedSeconds + 0.5f);
    ads::closeFullScreenAd();
    seconds(0.3f);
    EXPECT_EQ(data()->Save.Coins, before + 500);
    EXPECT_EQ(bar->Gold_text->text, std::to_string(before + 500));
    // Watched again (once the next one has loaded) with another screen shown by the time it
    // closes: nothing more here.
    seconds(0.5f);
    tap("/Canvas/Screens/Main Menu/Free Coins");
    ASSERT_TRUE(ads::fullScreenAd().showing);
    at("/Canvas/Screens")->getComponent<UIScreens>()->setScreen(2);
    seconds(ads::settings().rewardedSeconds + 0.5f);
    ads::closeFullScreenAd();
    seconds(0.3f);
    EXPECT_EQ(data()->Save.Coins, before + 500);
}

TEST_F(MenuScene, MenuMusicWalksItsPlaylistAndObeysTheMusicSwitch) {
    prefs().setInt("ShowDailyReward", 1);
    load();
    auto* sound = at("/Sound")->getComponent<Sound_Controller>();
    AudioSource* music = sound->ref_AudioSourceBG.get();
    // Both halves are needed: everything below goes through this pointer, and the later checks
    // mean nothing if no track is playing.
    ASSERT_TRUE(music && music->isPlaying());
    EXPECT_EQ(music->clip, world.assets().find<SoundClip>("music_menu"));
    // A track ends: the next one of the playlist starts, round and round.
    for (const char* next : {"music_showroom", "music_menu", "music_showroom"}) {
        // Stopping the source directly looks like a track that ran out, so the controller starts
        // the next one. The playlist has two tracks and begins with music_menu, so three rounds
        // show that it wraps back to the start.
        music->stop();
        seconds(0.6f);
        EXPECT_TRUE(music->isPlaying()) << next;
        EXPECT_EQ(music->clip, world.assets().find<SoundClip>(next));
    }
    // Music switched off stays off; on again, it plays.
    Constants::_instance->_Set_Music_Status(1);
    // The status counts the other way round: 1 is music off and 0 is music on. A next track starts
    // within 0.6 seconds above, so twice that time is enough to catch a playlist that ignores the
    // switch.
    seconds(1.2f);
    EXPECT_FALSE(music->isPlaying());
    Constants::_instance->_Set_Music_Status(0);
    // No frame runs in between, so switching the music on has to start it within the call.
    EXPECT_TRUE(music->isPlaying());
    // Stopped by the game (a fireworks camera): no playlist until started again.
    sound->stop_Music();
    // This stop went through the controller, which must remember it. Stopping the source alone, as
    // in the loop above, would bring on the next track.
    seconds(1.2f);
    EXPECT_FALSE(music->isPlaying());
}

// The menu's background track: the car takes the coins, knocks the barrels over (a copy
// lying on its side) and tops up at the fuel can, which shows the refuel chip.
TEST_F(MenuScene, BackgroundCarTakesCoinsAndKnocksBarrelsOver) {
    prefs().setInt("ShowDailyReward", 1);
    // Created before the scene loads and destroyed before the fixture's world, to which it holds
    // on. The car's drive and its contacts need it.
    PhysicsSystem physics(world);
    load();
    GameObject* diorama = at("/Diorama");
    // Counts the diorama's direct children whose names start with the given text, so numbered
    // copies are included. rfind with position 0 is a starts-with test, and "Fallen Barrel" does
    // not count as "Barrel".
    auto count = [&](const char* name) {
        int n = 0;
        for (size_t i = 0; i < diorama->childCount(); ++i)
            n += diorama->child(i)->name().rfind(name, 0) == 0;
        return n;
    };
    EXPECT_EQ(count("Coin"), 9);
    EXPECT_EQ(count("Barrel"), 3);
    // Far longer than the eight seconds simulated, so what the car takes stays gone and the counts
    // can reach zero.
    diorama->getComponent<MenuPickupRespawn>()->respawnSeconds = 1000;
    bool chipSeen = false, fallenSeen = false;
    for (int i = 0; i < 60 * 8; ++i) {
        frames(1);
        // Sampled after every frame, because the chip may be visible for only part of the run and
        // be hidden again at its end.
        chipSeen |= at("/Canvas/Screens/Main Menu/Refuel/Chip")->activeSelf();
        world.forEachObject(
            [&](GameObject& o) {
                // The fallen copies are looked for in the whole world, not just among the
                // diorama's children.
                if (o.name().rfind("Fallen Barrel", 0) != 0) return;
                fallenSeen = true;
                Vec3 up = o.transform().rotation() * Vec3::up(); // lying on its side
                // The barrel's own up direction must be level, whichever way it rolled.
                EXPECT_NEAR(up.y, 0, 1e-3f);
            },
            false);
    }
    EXPECT_EQ(count("Coin"), 0);
    EXPECT_EQ(count("Barrel"), 0);
    EXPECT_TRUE(fallenSeen);
    EXPECT_TRUE(chipSeen);
}

TEST(HelpingHand, FillsInFourFramesShowsTheFullPercentageAndResets) {
    std::string error;
    ASSERT_TRUE(strings::load(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets", error)) << error;
    // A percentage halfway between two numbers goes to the even one, so 44.5 becomes 44.
    EXPECT_EQ(UI_helpingHand::progressText("menu.refuel", 0.445f), "Refuelling 44 %");
    EXPECT_EQ(UI_helpingHand::progressText("menu.refuel", 0.125f), "Refuelling 12 %"); // half to even
    World world;
    // The overlay is the bar's parent. The hand is given the bar's image and the label but never
    // the overlay itself, so this parent link matters for the hiding checked below.
    GameObject* overlay = world.createObject("Overlay");
    GameObject* bar = world.createObject("Bar", overlay);
    auto* fill = bar->addComponent<ui::Image>();
    fill->setFillAmount(0);
    GameObject* label = world.createObject("Label");
    auto* text = label->addComponent<ui::Text>();
    auto* hand = world.createObject("Hand")->addComponent<UI_helpingHand>();
    // A quarter per step: three steps give 0.75 and the fourth reaches 1. A quarter is exact in
    // binary, so the sum hits 1 without a rounding error that could cost a fifth step.
    hand->loading_value = 0.25f;
    hand->helping_Loader = fill;
    hand->ref_healing = text;
    for (int i = 0; i < 3; ++i)
        world.step(1.0f / 60);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.75f);
    world.step(1.0f / 60);
    EXPECT_FALSE(overlay->activeSelf());
    // The bar is already reset for its next use, while the label keeps the final 100 %.
    EXPECT_FLOAT_EQ(fill->fillAmount, 0);
    EXPECT_EQ(text->text, "Refuelling 100 %");
}

// Adds a gamepad to the menu fixture: a button press fed in as real input, and a search that
// proves that focus steps lead to every widget.
class MenuPad : public MenuScene {
  protected:
    // A pad button pressed during one frame and released during the next.
    void pad(input::GamepadButton b) {
        for (bool down : {true, false}) {
            // The button is set after the input frame begins and before the step, so scripts see
            // the change in that same frame. The second round releases it, which makes a later
            // press of the same button count as a new one.
            input::global().beginFrame();
            input::global().gamepadButton(b, down);
            world.step(1.0f / 60);
            ui->layout();
        }
    }
    // Every widget reachable now can be reached from the first one by d-pad steps.
    void expectAllReachable(MenuFocus* focus, const std::string& where) {
        std::vector<GameObject*> all = focus->reachable();
        // Must stop here when nothing is reachable, since front() of an empty vector is undefined.
        ASSERT_FALSE(all.empty()) << where;
        std::set<GameObject*> seen{all.front()};
        std::vector<GameObject*> todo{all.front()};
        const int dirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
        // A depth-first search: take a widget, try the four directions and queue whatever had not
        // been seen. It shows that each widget can be reached from the first one, not that there
        // is a way back.
        while (!todo.empty()) {
            GameObject* from = todo.back();
            todo.pop_back();
            for (auto& d : dirs) {
                // Set again for each direction, because the move before may have taken the focus
                // elsewhere.
                focus->setFocus(from);
                // insert().second is true only the first time a widget turns up. Each is therefore
                // expanded once, and the search ends even where the focus runs in a circle.
                if (focus->move(d[0], d[1]) && seen.insert(focus->focused()).second)
                    todo.push_back(focus->focused());
            }
        }
        for (GameObject* o : all)
            EXPECT_TRUE(seen.count(o)) << where << ": the pad never reaches " << o->path();
    }
};

TEST_F(MenuPad, GamepadAloneReachesEveryButtonOfEveryScreen) {
    prefs().setInt("ShowDailyReward", 1);
    load();
    auto* focus = at("/Canvas/Focus")->getComponent<MenuFocus>();
    auto* screens = at("/Canvas/Screens")->getComponent<UIScreens>();
    expectAllReachable(focus, "main menu");
    // Only what a tap could reach: nothing under an open dialog.
    focus->setFocus(nullptr);
    // Real pad input: the first press shows the focus, A presses the focused widget.
    pad(input::GamepadButton::DpadDown);
    // Without a focused widget the press only picks one; the test needs it to be there before it
    // goes on.
    ASSERT_TRUE(focus->focused());
    EXPECT_TRUE(at("/Canvas/Focus Ring")->activeSelf());
    focus->setFocus(at("/Canvas/Screens/Main Menu/Settings"));
    pad(input::GamepadButton::A);
    seconds(0.2f);
    ASSERT_TRUE(at("/Canvas/Settings")->activeSelf());
    // Each reachable path must begin with the dialog's own, so a menu button behind the dialog
    // fails.
    for (GameObject* o : focus->reachable())
        EXPECT_EQ(o->path().rfind("/Canvas/Settings", 0), 0u) << o->path() << " is under the open dialog";
    expectAllReachable(focus, "settings");
    // Left and right move a focused slider.
    auto* tilt = at("/Canvas/Settings/Panel/Row 2/Controls/Tilt")->getComponent<ui::Slider>();
    // On a slider, left and right change the value and don't move the focus, so the value itself
    // is compared.
    focus->setFocus(&tilt->gameObject());
    float before = tilt->value;
    pad(input::GamepadButton::DpadRight);
    EXPECT_GT(tilt->value, before);
    // B closes the dialog.
    pad(input::GamepadButton::B);
    seconds(0.2f);
    EXPECT_FALSE(at("/Canvas/Settings")->activeSelf());
    // Each step opens a screen or dialog from the main menu with A and leaves it with B. It has to
    // end on the main menu again, as that is where the next opener is.
    struct Step {
        const char* opener;
        const char* shown;
    } steps[] = {{"/Canvas/Screens/Main Menu/Daily Reward", "/Canvas/Daily/Panel"},
                 {"/Canvas/Top Bar/Exit", "/Canvas/Exit"},
                 {"/Canvas/Screens/Main Menu/Language", "/Canvas/Screens/Language"},
                 {"/Canvas/Screens/Main Menu/Play", "/Canvas/Screens/Levels"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.opener);
        focus->setFocus(at(step.opener));
        pad(input::GamepadButton::A);
        seconds(0.4f);
        // Looks at the whole chain of parents: a panel can be active itself and still be hidden by
        // the screen around it.
        ASSERT_TRUE(at(step.shown)->activeInHierarchy());
        expectAllReachable(focus, step.shown);
        pad(input::GamepadButton::B);
        seconds(0.4f);
        EXPECT_FALSE(at(step.shown)->activeInHierarchy());
        EXPECT_EQ(screens->current_Screen, 0);
    }
}

// ---------------------------------------------------------------- texts fit their boxes

// The box each text of the table is shown in: the LocalizedText widgets of the scene, and
// for texts that code writes, the widget it writes them into.
// Two buttons of one screen labelled alike leave the player guessing.
TEST_F(MenuScene, MenuButtonsReadApartInEveryLanguage) {
    prefs().setInt("ShowDailyReward", 1);
    load();
    for (const std::string& language : strings::languageNames()) {
        SCOPED_TRACE(language);
        strings::setLanguage(language);
        frames(2);
        std::map<std::string, std::string> byLabel;
        world.forEachObject(
            [&](GameObject& o) {
                if (!o.getComponent<ui::Button>() || !o.activeInHierarchy()) return;
                for (size_t i = 0; i < o.childCount(); ++i)
                    if (auto* t = o.child(i)->getComponent<ui::Text>(); t && !t->text.empty()) {
                        auto [it, fresh] = byLabel.emplace(t->text, o.path());
                        EXPECT_TRUE(fresh)
                            << o.path() << " and " << it->second << " both read \"" << t->text << "\"";
                    }
            },
            false);
        EXPECT_GT(byLabel.size(), 8u);
    }
}

TEST_F(MenuScene, EveryTextOfTheTableFitsItsBoxInEveryLanguage) {
    prefs().setInt("ShowDailyReward", 1);
    load();
    std::unique_ptr<render::TextShaper> shaper = platform::createTextShaper();
    std::map<std::string, std::vector<std::string>> boxes; // key -> widget paths
    // A video button's caption shows its own text and, with no video ready, the notice.
    world.forEachObject([&](GameObject& o) {
        if (auto* v = o.getComponent<VideoButton>()) {
            v->setEnabled(false); // its own caption back
            if (v->caption) boxes[v->notReadyKey].push_back(v->caption->gameObject().path());
        }
    });
    world.forEachObject([&](GameObject& o) {
        if (auto* l = o.getComponent<LocalizedText>()) boxes[l->key].push_back(o.path());
    });
    world.forEachObject([&](GameObject& o) {
        if (auto* g = o.getComponent<LocalizedGroup>())
            for (auto& target : g->texts)
                if (target.text) boxes[target.key].push_back(target.text->gameObject().path());
    });
    auto codeBox = [&](const std::string& key, const char* path) { boxes[key].push_back(path); };
    for (const char* k : {"settings.input.buttons", "settings.input.wheel", "settings.input.tilt"})
        codeBox(k, "/Canvas/Settings/Panel/Row 3/Mode/Label");
    for (int d = 1; d <= 7; ++d)
        codeBox("daily.day" + std::to_string(d),
                ("/Canvas/Daily/Panel/Card/Days/Day " + std::to_string(d) + "/Caption").c_str());
    codeBox("menu.refuel", "/Canvas/Screens/Main Menu/Refuel/Chip/Text");
    codeBox("levels.count", "/Canvas/Screens/Levels/Missions/Pages/Mission 1/Info");
    // The level map's title and pop-up, and the store's texts that code writes.
    for (const char* k : {"levels.title1", "levels.title2", "levels.title3"})
        codeBox(k, "/Canvas/Screens/Levels/Map/Header/Title");
    for (const char* k : {"levels.nocoins.title", "levels.bought.title"})
        codeBox(k, "/Canvas/Screens/Levels/Popup/Panel/Heading");
    for (const char* k : {"levels.nocoins.body", "levels.bought.body"})
        codeBox(k, "/Canvas/Screens/Levels/Popup/Panel/Message");
    codeBox("store.owned", "/Canvas/Screens/Store/Panel/Repair Kits/Detail/Owned");
    // The garage panel's line under the car's name: its blurb, or why it cannot be driven.
    for (const char* k : {"garage.blurb1", "garage.blurb2", "garage.blurb3", "garage.blurb4", "garage.blurb5",
                          "garage.blurb6", "garage.locked", "garage.none_left"})
        codeBox(k, "/Canvas/Screens/Garage/Panel/About");
    codeBox("store.weapon.fail.title", "/Canvas/Screens/Store/Panel/Weapons/Dialog/Panel/Heading");
    codeBox("store.weapon.fail.body", "/Canvas/Screens/Store/Panel/Weapons/Dialog/Panel/Message");
    codeBox("daily.success.body", "/Canvas/Daily/Panel/Result/Box/Congrats Body");
    codeBox("daily.othergame.name", "/Canvas/Daily/Panel/Card/Santa/Name");
    for (const char* k : {"controls.hint", "controls.wait_key", "controls.wait_pad", "controls.conflict",
                          "controls.reserved"})
        codeBox(k, "/Canvas/Controls/Dialog/Panel/Note");
    codeBox("privacy.body", "/Canvas/Consent/Policy/Panel/Body");
    codeBox("privacy.online", "/Canvas/Consent/Policy/Panel/Body");
    std::vector<std::string> itemKeys;
    for (const std::string& k : strings::keys())
        if (k.rfind("daily.item.", 0) == 0) {
            codeBox(k, "/Canvas/Daily/Panel/Result/Box/Congrats Body");
            itemKeys.push_back(k);
        }

    // Every widget's rectangle, with its whole tree shown.
    world.forEachObject([](GameObject& o) { o.setActive(true); });
    ui->layout();
    // Keys the gameplay scene's widgets name are checked with that scene (below).
    std::set<std::string> gameplayKeys;
    {
        std::ifstream in(assets() / "scenes" / "NewGame.json");
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& key : strings::keys())
            if (file.find("\"key\": \"" + key + "\"") != std::string::npos) gameplayKeys.insert(key);
    }
    int checked = 0;
    for (const std::string& key : strings::keys()) {
        if (key.rfind("game.", 0) == 0 || key.rfind("hint.", 0) == 0 || gameplayKeys.count(key))
            continue;                               // the gameplay scene's
        if (key.rfind("splash.", 0) == 0) continue; // the start scenes'

        EXPECT_TRUE(boxes.count(key)) << "text '" << key << "' is shown nowhere the test knows of";
        if (!boxes.count(key)) continue;
        for (const std::string& path : boxes[key]) {
            GameObject* o = at(path.c_str());
            ASSERT_TRUE(o) << path;
            auto* t = o->getComponent<ui::Text>();
            auto* rich = o->getComponent<ui::RichText>();
            ASSERT_TRUE(t || rich) << path;
            ui::Rect r;
            ASSERT_TRUE(ui->rectOf(*o, r)) << path;
            for (int lang = 0; lang < 7; ++lang) {
                std::string s = strings::get(key, lang);
                if (rich) {
                    // Rich text: every line inside the box, at no less than 60 % of its size.
                    const char* lang_name = strings::languageNames()[size_t(lang)].c_str();
                    // The policy with its link to the online copy: the longest it gets.
                    rich->text = key.rfind("privacy.", 0) == 0 ? PrivacyPolicy::markup(lang, true) : s;
                    ui::FittedRichText fit = ui::fitRichText(*rich, r, 1.0f, *shaper);
                    EXPECT_TRUE(fit.fits) << path << " [" << lang_name << "] overflows its box";
                    EXPECT_GE(fit.style.pixelSize, 0.6f * rich->fontSize - 0.5f)
                        << path << " [" << lang_name << "] only fits at " << fit.style.pixelSize << " px";
                    ++checked;
                    continue;
                }
                if (key == "daily.success.body")
                    s = strings::format(key, {"1000", strings::get("daily.item.medikit", lang)});
                if (key.rfind("daily.item.", 0) == 0)
                    s = strings::get("daily.success.body", lang)
                            .replace(strings::get("daily.success.body", lang).find("{1}"), 3,
                                     strings::get(key, lang));
                if (key == "menu.refuel") s = UI_helpingHand::progressText(key, 1.0f);
                if (key == "levels.count") s.replace(s.find("{0}"), 3, "10");
                if (key.rfind("controls.", 0) == 0) {
                    // The longest names the code puts in: a key's and two actions' ("Backspace").
                    std::vector<std::string> names;
                    for (const char* a :
                         {"controls.brake", "controls.reset", "controls.right", "controls.throttle"})
                        names.push_back(strings::get(a, lang));
                    std::sort(names.begin(), names.end(),
                              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
                    if (key == "controls.conflict" || key == "controls.reserved")
                        names.insert(names.begin(), "Backspace");
                    for (size_t i = 0; i < 3; ++i)
                        if (size_t at = s.find("{" + std::to_string(i) + "}"); at != std::string::npos)
                            s.replace(at, 3, names[i]);
                }
                // As drawn: shrunk to fit when it must, but never below 60 % of its size.
                t->text = s;
                ui::FittedText fit = ui::fitText(*t, r, 1.0f, *shaper); // 1280x720: canvas units are pixels
                const char* lang_name = strings::languageNames()[size_t(lang)].c_str();
                EXPECT_TRUE(fit.fits) << path << " [" << lang_name << "] '" << s << "' overflows its box";
                EXPECT_GE(fit.style.pixelSize, 0.6f * t->fontSize - 0.5f)
                    << path << " [" << lang_name << "] '" << s << "' only fits at " << fit.style.pixelSize
                    << " px";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

} // namespace

namespace {

// The gameplay scene's labels and the level hints, in every language, in the boxes that
// show them (the labels are matched by their English text, as the scene shows them).
TEST_F(MenuScene, EveryGameplayTextFitsItsBoxInEveryLanguage) {
    PhysicsSystem physics(world);
    Game_Controller::Instance()->selected_Level = 1;
    std::string error;
    ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
    frames(2);
    std::unique_ptr<render::TextShaper> shaper = platform::createTextShaper();
    std::map<std::string, std::vector<GameObject*>> boxes;
    world.forEachObject([&](GameObject& o) {
        if (auto* v = o.getComponent<VideoButton>()) {
            v->setEnabled(false); // its own caption back
            if (v->caption) boxes[v->notReadyKey].push_back(&v->caption->gameObject());
        }
    });
    world.forEachObject([&](GameObject& o) {
        if (auto* l = o.getComponent<LocalizedText>())
            boxes[l->key].push_back(&o);
        else if (auto* t = o.getComponent<ui::Text>()) {
            std::string key = strings::keyForEnglish(t->text);
            if (key.rfind("game.", 0) == 0) boxes[key].push_back(&o);
        }
    });
    GameObject* hint = world.findByPath("/Canvas/Tutorial/Hint");
    ASSERT_TRUE(hint);
    for (const std::string& key : strings::keys())
        if (key.rfind("hint.", 0) == 0) boxes[key].push_back(hint);
    // Texts that code writes: the replay buttons after a press, the ghost race's HUD.
    auto codeBox = [&](const char* key, const char* path) {
        GameObject* o = world.findByPath(path);
        ASSERT_TRUE(o) << path;
        boxes[key].push_back(o);
    };
    for (const char* key : {"game.replay.saved", "game.replay.failed"})
        for (const char* path : {"/Canvas/Level Complete/Panel/Buttons/Save Replay/Label",
                                 "/Canvas/Level Failed/Panel/Save Replay/Label"})
            codeBox(key, path);
    for (const char* key : {"game.ghost.pilot", "game.ghost.best"})
        codeBox(key, "/Canvas/HUD/Ghost/Label/Text");
    codeBox("game.ghost.gap", "/Canvas/HUD/Ghost/Gap/Text");
    for (const char* key :
         {"game.failed.time", "game.failed.fall", "game.failed.blast", "game.failed.wrecked"})
        codeBox(key, "/Canvas/Level Failed/Panel/Subtitle");
    codeBox("game.moregames.links", "/Canvas/Level Failed/More Games/Links");
    world.forEachObject([](GameObject& o) { o.setActive(true); });
    ui->layout();
    for (const std::string& key : strings::keys()) {
        bool gameplay = key.rfind("game.", 0) == 0 || key.rfind("hint.", 0) == 0;
        if (!gameplay && !boxes.count(key)) continue; // a menu text
        EXPECT_TRUE(boxes.count(key)) << "text '" << key << "' is not in the gameplay scene";
        if (!boxes.count(key)) continue;
        for (GameObject* o : boxes[key]) {
            auto* t = o->getComponent<ui::Text>();
            ui::Rect r;
            ASSERT_TRUE(ui->rectOf(*o, r)) << o->path();
            if (auto* rich = o->getComponent<ui::RichText>(); rich && !t) {
                for (int lang = 0; lang < 7; ++lang) {
                    rich->text = strings::get(key, lang);
                    ui::FittedRichText fit = ui::fitRichText(*rich, r, 1.0f, *shaper);
                    const char* name = strings::languageNames()[size_t(lang)].c_str();
                    EXPECT_TRUE(fit.fits) << o->path() << " [" << name << "] overflows its box";
                    EXPECT_GE(fit.style.pixelSize, 0.6f * rich->fontSize - 0.5f)
                        << o->path() << " [" << name << "] only fits at " << fit.style.pixelSize << " px";
                }
                continue;
            }
            for (int lang = 0; lang < 7; ++lang) {
                t->text = strings::get(key, lang);
                if (key == "game.ghost.gap")
                    t->text.replace(t->text.find("{0}"), 3, "\u221288.8"); // the widest
                ui::FittedText fit = ui::fitText(*t, r, 1.0f, *shaper);
                const char* name = strings::languageNames()[size_t(lang)].c_str();
                EXPECT_TRUE(fit.fits)
                    << o->path() << " [" << name << "] '" << t->text << "' overflows its box";
                EXPECT_GE(fit.style.pixelSize, 0.6f * t->fontSize - 0.5f)
                    << o->path() << " [" << name << "] '" << t->text << "' only fits at "
                    << fit.style.pixelSize << " px";
            }
        }
    }
}

// A language switch re-renders the gameplay labels; an authored English text finds its entry.
TEST_F(MenuScene, GameplayLabelsFollowTheLanguage) {
    PhysicsSystem physics(world);
    Game_Controller::Instance()->selected_Level = 1;
    // Set before the scene loads, so the first check covers labels that come up translated, and
    // the second a switch while the scene is running.
    strings::setLanguage("Dutch");
    std::string error;
    ASSERT_TRUE(world.scenes().loadSceneNow("NewGame", &error)) << error;
    frames(2);
    auto text = [&](const char* path) { return world.findByPath(path)->getComponent<ui::Text>()->text; };
    EXPECT_EQ(text("/Canvas/Pause Panel/Panel/Title"), "GEPAUZEERD");
    strings::setLanguage("Japanese");
    // One frame is all the labels get to pick up the new language.
    frames(1);
    EXPECT_EQ(text("/Canvas/Pause Panel/Panel/Title"), "一時停止");
    // Takes the English wording as the key, which is how hints written in English find their
    // translation. A text that is not in the table comes back unchanged, so it is still shown and
    // not left blank.
    EXPECT_EQ(strings::localize("Smash crates and drums for coins!"),
              "木箱やドラム缶を壊してコインをゲット！");
    EXPECT_EQ(strings::localize("a text the table does not hold"), "a text the table does not hold");
}

// ---------------------------------------------------------------- every text has its translations

bool hasLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// The build list's scenes are the ones a player reaches (developer fixtures are test scenes,
// tests/scenes/, out of the build list).
bool isPlayerScene(const std::string& name) {
    static const std::set<std::string> kPlayer = {"Start", "Splash", "Main_Menu", "NewGame"};
    EXPECT_TRUE(kPlayer.count(name)) << "scene " << name
                                     << ": a player's? (a test's goes under tests/scenes/)";
    return kPlayer.count(name) > 0;
}

std::vector<std::string> buildScenes() {
    std::ifstream in(std::filesystem::path(AEROLANE_SOURCE_DIR) / "assets" / "scenes" / "build.json");
    return nlohmann::json::parse(in)["scenes"].get<std::vector<std::string>>();
}

// Every text a level or a scene shows resolves to a text of the table in every language:
// each level's hints (keys of the table), and each Text of each scene the player reaches,
// whether bound to a key (LocalizedText, LocalizedGroup, LoadingIndicator) or authored in
// English (the scene's SceneTextLocalizer, or the code that writes it, looks it up by that).
// A key the table lacks, an English text it does not hold, or a language left empty would
// show English, or the key itself, to the player.
TEST_F(MenuScene, EveryTextALevelOrSceneShowsHasItsTextInEveryLanguage) {
    PhysicsSystem physics(world);
    std::vector<std::pair<std::string, std::string>> shown; // where -> key
    size_t hints = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets() / "levels")) {
        std::ifstream in(entry.path());
        level::Json root;
        std::string error;
        ASSERT_TRUE(level::build(level::Json::parse(in), root, error)) << entry.path() << ": " << error;
        for (const level::Json& group : root["children"])
            if (group.value("name", "") == "Tutorial")
                for (const level::Json& hint : group["children"]) {
                    shown.push_back({entry.path().filename().string() + " " + hint["name"].get<std::string>(),
                                     hint["set"]["."]["TrutorialTrigger"]["hint"].get<std::string>()});
                    ++hints;
                }
    }
    EXPECT_GE(hints, 12u);

    for (const std::string& scene : buildScenes()) {
        if (!isPlayerScene(scene)) continue;
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow(scene, &error)) << error;
        std::map<const ui::Text*, std::string> bound;
        world.forEachObject([&](GameObject& o) {
            if (auto* l = o.getComponent<LocalizedText>())
                if (auto* t = o.getComponent<ui::Text>()) bound[t] = l->key;
            if (auto* g = o.getComponent<LocalizedGroup>())
                for (const LocalizedTarget& target : g->texts)
                    if (target.text) bound[target.text.get()] = target.key;
            if (auto* indicator = o.getComponent<LoadingIndicator>())
                if (indicator->label) bound[indicator->label.get()] = indicator->key;
            if (o.getComponent<LevelCount>())
                if (auto* t = o.getComponent<ui::Text>()) bound[t] = "levels.count";
        });
        // Texts the garage's panel shows from its items and its own fields.
        auto authored = [&](const std::string& where, const std::string& english) {
            std::string key = strings::keyForEnglish(english);
            EXPECT_FALSE(key.empty()) << where << " shows '" << english << "', which the strings table lacks";
            if (!key.empty()) shown.push_back({where, key});
        };
        world.forEachObject([&](GameObject& o) {
            if (auto* item = o.getComponent<CarouselItem>(); item && !item->description.empty())
                authored(scene + " " + o.path() + " description", item->description);
            if (auto* panel = o.getComponent<SelectorUI>()) {
                authored(scene + " " + o.path() + " ItemLocked", panel->ItemLocked);
                authored(scene + " " + o.path() + " NoAmount", panel->NoAmount);
            }
        });
        world.forEachObject([&](GameObject& o) {
            std::string where = scene + " " + o.path();
            auto* t = o.getComponent<ui::Text>();
            auto b = t ? bound.find(t) : bound.end();
            if (b != bound.end()) {
                shown.push_back({where, b->second});
            } else if (t && hasLetter(t->text)) {
                std::string key = strings::keyForEnglish(t->text);
                EXPECT_FALSE(key.empty())
                    << where << " shows '" << t->text << "', which the strings table lacks";
                if (!key.empty()) shown.push_back({where, key});
            }
            // A rich text (the failed panel's line of our other games) the same way.
            if (auto* rich = o.getComponent<ui::RichText>(); rich && hasLetter(rich->text)) {
                std::string key = strings::keyForEnglish(rich->text);
                EXPECT_FALSE(key.empty())
                    << where << " shows '" << rich->text << "', which the strings table lacks";
                if (!key.empty()) shown.push_back({where, key});
            }
        });
    }
    ASSERT_GT(shown.size(), 150u);
    for (const auto& [where, key] : shown) {
        if (!strings::has(key)) {
            ADD_FAILURE() << where << " names '" << key << "', which the strings table lacks";
            continue;
        }
        for (int lang = 0; lang < 7; ++lang)
            EXPECT_TRUE(strings::has(key, lang))
                << where << " '" << key << "' has no " << strings::languageNames()[size_t(lang)] << " text";
    }
}

// A scene's visible texts follow the language from its first frame: none that the table
// translates is left in English.
TEST_F(MenuScene, EveryVisibleTextOfAPlayerSceneFollowsTheLanguage) {
    PhysicsSystem physics(world);
    Game_Controller::Instance()->selected_Level = 4;
    strings::setLanguage("Japanese");
    const int japanese = strings::textIndex("Japanese");
    for (const std::string& scene : buildScenes()) {
        if (!isPlayerScene(scene)) continue;
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow(scene, &error)) << error;
        frames(2);
        int seen = 0;
        world.forEachObject(
            [&](GameObject& o) {
                auto* t = o.getComponent<ui::Text>();
                if (!t || t->text.empty()) return;
                ++seen;
                std::string key = strings::keyForEnglish(t->text);
                if (!key.empty() && strings::get(key, japanese) != t->text)
                    ADD_FAILURE() << scene << " " << o.path() << " still shows '" << t->text
                                  << "' in English";
            },
            false);
        EXPECT_GT(seen, 0) << scene;
    }
}

// The start scenes' own texts fit their boxes in every language.
TEST_F(MenuScene, StartSceneTextsFitTheirBoxesInEveryLanguage) {
    std::unique_ptr<render::TextShaper> shaper = platform::createTextShaper();
    for (const char* scene : {"Start", "Splash"}) {
        std::string error;
        ASSERT_TRUE(world.scenes().loadSceneNow(scene, &error)) << error;
        ui->layout();
        int checked = 0;
        for (const char* path : {"/Canvas/Tagline", "/Canvas/Starting"}) {
            GameObject* o = at(path);
            ASSERT_TRUE(o) << scene << " " << path;
            auto* t = o->getComponent<ui::Text>();
            ui::Rect r;
            ASSERT_TRUE(t && ui->rectOf(*o, r)) << scene << " " << path;
            std::string key = std::string(path) == "/Canvas/Tagline" ? "splash.tagline" : "splash.starting";
            ASSERT_TRUE(strings::has(key)) << key;
            for (int lang = 0; lang < 7; ++lang) {
                t->text = strings::get(key, lang) + (key == "splash.starting" ? "..." : "");
                ui::FittedText fit = ui::fitText(*t, r, 1.0f, *shaper);
                EXPECT_TRUE(fit.fits && fit.style.pixelSize >= 0.6f * t->fontSize - 0.5f)
                    << scene << " " << path << " [" << strings::languageNames()[size_t(lang)] << "] '"
                    << t->text << "' does not fit";
                ++checked;
            }
        }
        EXPECT_EQ(checked, 14);
    }
}

} // namespace
