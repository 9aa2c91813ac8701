#include "frontend/Daily_Reward.h"

#include "common/ButtonPress.h"
#include "common/Links.h"
#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "frontend/DateText.h"
#include "frontend/MainMenuUI.h"
#include "frontend/UIScreens.h"
#include "garage/Store_Inventroy.h"

#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

using engine::prefs;

namespace {

const char* kFutureDateKey = "FutureDate";
const char* kCurrentItemKey = "CurrentItem";

std::time_t nowSeconds() {
    return std::chrono::system_clock::to_time_t(engine::clock::now());
}

// Accepts an unset reference, so callers can switch an optional widget without testing it first.
void setActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (o) o->setActive(active);
}

// The return after the switch covers a value outside the enumeration, such as a number cast to
// item_Type.
const char* itemKey(item_Type t) {
    switch (t) {
    case item_Type::None:
        return "daily.item.none";
    case item_Type::Coins:
        return "daily.item.coins";
    case item_Type::Cash:
        return "daily.item.cash";
    case item_Type::Gems:
        return "daily.item.gems";
    case item_Type::Medikit:
        return "daily.item.medikit";
    case item_Type::Armors:
        return "daily.item.armors";
    case item_Type::Missiles:
        return "daily.item.missiles";
    case item_Type::AirStrikes:
        return "daily.item.airstrikes";
    }
    return "daily.item.none";
}

} // namespace

int Daily_Reward::Get_Reward_Item() {
    return prefs().getInt(kCurrentItemKey, 0);
}
// Because the value is added to the stored day, going back to day 0 means passing the negated
// current day.
void Daily_Reward::Set_Reward_Item(int value) {
    prefs().setInt(kCurrentItemKey, Get_Reward_Item() + value);
}

// 83109 seconds give 23:5:9, without padding zeros. The hours wrap at 24, so 90000 seconds give
// 1:0:0, and a negative wait gives 0:0:0.
std::string Daily_Reward::countdownText(long long seconds) {
    if (seconds < 0) seconds = 0;
    return fmt::format("{}:{}:{}", (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
}

void Daily_Reward::readFutureDate() {
    // Unreadable text counts as long past: the reward can be claimed at once. Text of an
    // older build may read two ways (day and month both 12 or less): a claim never sets a
    // moment more than cycle_Hours ahead, so a reading beyond that is not what was stored;
    // of the others the later one wins (a wait still running, rather than one long over),
    // and with none left the day-first one (the countdown then caps it to the cycle).
    std::vector<std::time_t> readings = datetext::readings(prefs().getString(kFutureDateKey, ""));
    const std::time_t latest = nowSeconds() + std::time_t(std::max(cycle_Hours, 0)) * 3600;
    std::optional<std::time_t> best;
    for (std::time_t t : readings)
        if (t <= latest && (!best || t > *best)) best = t;
    FutureDate = best ? *best : readings.empty() ? 0 : readings.front();
}

int Daily_Reward::currentDay() const {
    int c = Get_Reward_Item();
    return c >= 0 && c < int(ref_Get_Daily_Bonus.size()) ? c : 0;
}

void Daily_Reward::onStart() {
    button_Clicked_Id = 0;
    isRewardedDialougeActive = true;
    setActive(Reward_Dialouge, false);
    if (Reward_Image) Reward_Image->setEnabled(false);
    readFutureDate();
    CurrentDate = nowSeconds();
    if (int c = Get_Reward_Item(); c != currentDay())
        engine::log::warn("Daily_Reward: \"CurrentItem\" {} names no reward day (0 to {}); day 1 is offered",
                          c, int(ref_Get_Daily_Bonus.size()) - 1);
    for (Get_Daily_Bonus& day : ref_Get_Daily_Bonus)
        if (day.bonus_amount_Text) day.bonus_amount_Text->text = fmt::format("+{}", day.bonus_Quantity);
    refreshDays();
}

void Daily_Reward::refreshDays() {
    int c = currentDay();
    for (size_t i = 0; i < ref_Get_Daily_Bonus.size(); ++i) {
        Get_Daily_Bonus& day = ref_Get_Daily_Bonus[i];
        if (day.bonus_Button) day.bonus_Button->interactable = int(i) == c;
    }
    showCaptions();
    for (size_t i = 0; i < ref_Get_Daily_Bonus.size(); ++i) {
        Get_Daily_Bonus& day = ref_Get_Daily_Bonus[i];
        auto* image =
            day.bonus_Button ? day.bonus_Button->gameObject().getComponent<engine::ui::Image>() : nullptr;
        if (day.bonus_Icon) day.bonus_Icon->color.a = int(i) < c ? 0.35f : 1.0f;
        if (int(i) < c) {
            if (image) image->sprite = day.claim_Sprite;
            if (Reward_Image) Reward_Image->sprite = day.reward_Sprite;
        } else if (image) {
            image->sprite = day.noraml_Sprite;
        }
    }
}

void Daily_Reward::showCaptions() {
    mCaptionsVersion = strings::version();
    for (Get_Daily_Bonus& day : ref_Get_Daily_Bonus)
        if (day.bonus_day_Text)
            day.bonus_day_Text->text = strings::has(day.bonus_day_string) ? strings::get(day.bonus_day_string)
                                                                          : day.bonus_day_string;
}

void Daily_Reward::onUpdate() {
    // The captions follow a change of language made on another screen.
    if (strings::version() != mCaptionsVersion) showCaptions();
    CurrentDate = nowSeconds();
    long long cycle = (long long)cycle_Hours * 3600;
    // A clock moved back would stretch the wait past the cycle: the wait starts again from now.
    if (FutureDate - CurrentDate > cycle) {
        FutureDate = CurrentDate + cycle;
        prefs().setString(kFutureDateKey, datetext::format(FutureDate));
    }
    if (CurrentDate > FutureDate) {
        canClaimReward = true;
        setActive(claim_reward_text, true);
        setActive(remaining_Time, false);
        if (timer_text) timer_text->gameObject().setActive(false);
        setActive(Daily_Reward_Button, true);
        if (Daily_Reward_Button)
            if (auto* b = Daily_Reward_Button->getComponent<engine::ui::Button>()) b->interactable = true;
    } else if (isRewardedDialougeActive) {
        setActive(claim_reward_text, false);
        setActive(remaining_Time, true);
        if (timer_text) {
            timer_text->gameObject().setActive(true);
            timer_text->text = countdownText(FutureDate - CurrentDate);
        }
        setActive(Daily_Reward_Button, false);
        canClaimReward = false;
    }
}

// Takes the 0-based index into ref_Get_Daily_Bonus. It must be set before StartCounter, which
// grants the entry it names.
void Daily_Reward::ButtonId(int iD) {
    button_Clicked_Id = iD;
}

void Daily_Reward::StartCounter(int hours) {
    playButtonClick();
    // Decided on the clock now, not on the last frame's look: a second tap in the same frame
    // as a claim is refused.
    CurrentDate = nowSeconds();
    if (CurrentDate <= FutureDate) canClaimReward = false;
    if (!canClaimReward) {
        isrewardClaimed = false;
        showResult();
        return;
    }
    // The claim (the next date, the next day and the reward) reaches the disk whole or not at all.
    engine::StoreBatch claim(prefs());
    hours = std::clamp(hours, 0, std::max(cycle_Hours, 0));
    std::time_t next = CurrentDate + std::time_t(hours) * 3600;
    prefs().setString(kFutureDateKey, "");
    prefs().setString(kFutureDateKey, datetext::format(next));
    readFutureDate();
    int n = int(ref_Get_Daily_Bonus.size());
    // The last day wraps to the first; a stored day out of range counts as the first (the
    // next day is written, not added: any stored value may be there).
    int c = currentDay();
    prefs().setInt(kCurrentItemKey, c + 1 < n ? c + 1 : 0);
    isrewardClaimed = true;
    canClaimReward = false;
    showResult();
    refreshDays();
    if (button_Clicked_Id >= 0 && button_Clicked_Id < n)
        grant(ref_Get_Daily_Bonus[size_t(button_Clicked_Id)]);
}

// Fills in the result dialog's picture and description, then credits the item. Coins go to the
// save record reached through the top bar; the other types except None need the store inventory.
void Daily_Reward::grant(const Get_Daily_Bonus& day) {
    int q = day.bonus_Quantity;
    if (Reward_Image && !day.reward_Sprite.empty()) Reward_Image->sprite = day.reward_Sprite;
    if (auto* desc = Congrats_Reward_Text_Description
                         ? Congrats_Reward_Text_Description->getComponent<engine::ui::Text>()
                         : nullptr)
        desc->text = strings::format("daily.success.body",
                                     {std::to_string(q), strings::get(itemKey(day.selected_Item))});
    switch (day.selected_Item) {
    case item_Type::Coins: {
        TopBarUI* bar = Game_Controller::Instance()->ref_TopBarUI.get();
        SelectorData* data = bar ? bar->data : nullptr;
        if (!data) {
            engine::log::warn("Daily_Reward: no top bar save record; {} coins not granted", q);
            return;
        }
        // The sum is formed in 64 bits and capped: 2147483600 coins plus 100 stop at 2147483647
        // instead of overflowing. A negative quantity adds nothing.
        long long coins = (long long)data->Save.Coins + std::max(q, 0);
        data->Save.Coins = int(std::min<long long>(coins, std::numeric_limits<int>::max()));
        if (bar->Gold_text) bar->Gold_text->text = std::to_string(data->Save.Coins);
        data->SetData();
        ActionHandler::Update_UI();
        break;
    }
    case item_Type::None:
        break;
    default: {
        // The controller's reference comes first, and the inventory's own static instance is the
        // fallback.
        Store_Inventroy* store = Game_Controller::Instance()->ref_Store_Inventory.get();
        if (!store) store = Store_Inventroy::_instance.get();
        if (!store) {
            engine::log::warn("Daily_Reward: no store inventory in the scene; day {} not granted",
                              button_Clicked_Id + 1);
            return;
        }
        switch (day.selected_Item) {
        case item_Type::Cash:
            store->Set_Total_Gems(q);
            break;
        case item_Type::Medikit:
            store->Set_Madikit(q);
            break;
        // Types that had no effect go to their own store keys, so that a claim that
        // says "success" never grants nothing.
        case item_Type::Gems:
            store->Set_Total_Gems(q);
            break;
        case item_Type::Armors:
            store->Set_Armor(q);
            break;
        case item_Type::Missiles:
            store->Set_Inventory("Missiles", std::max(q, 0));
            break;
        case item_Type::AirStrikes:
            store->Set_Inventory("AirStrikes", std::max(q, 0));
            break;
        default:
            break;
        }
    }
    }
}

// Both branches set the headings, the descriptions and the picture's visibility, because the same
// dialog may still show the opposite result from an earlier press.
void Daily_Reward::showResult() {
    setActive(Reward_Dialouge, true);
    if (isrewardClaimed) {
        if (Reward_Image) Reward_Image->setEnabled(true);
        setActive(Congrats_Reward_Text_Heading, true);
        setActive(Congrats_Reward_Text_Description, true);
        if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
            s->PlayDailyRewardSound();
        setActive(Failed_Reward_Text_Heading, false);
        setActive(Failed_Reward_Text_Description, false);
        isRewardedDialougeActive = false;
    } else {
        if (Reward_Image) Reward_Image->setEnabled(false);
        setActive(Congrats_Reward_Text_Heading, false);
        setActive(Congrats_Reward_Text_Description, false);
        setActive(Failed_Reward_Text_Heading, true);
        setActive(Failed_Reward_Text_Description, true);
    }
}

void Daily_Reward::ButtonClicked(std::string name) {
    playButtonClick();
    startRoutine(press(std::move(name)));
}

// The name is taken by value so that the coroutine owns it across the wait, when the caller's
// string may be gone.
engine::Routine Daily_Reward::press(std::string name) {
    co_await buttonPressWait();
    if (name == "Back") {
        setActive(Daily_Bonus_Dialouge, false);
    } else if (name == "OK") {
        setActive(Reward_Dialouge, false);
        // Lets onUpdate switch to the countdown again after a successful claim.
        isRewardedDialougeActive = true;
        setActive(Daily_Bonus_Dialouge, false);
    } else if (name == "Santa") {
        links::open(links::santa());
    }
}
