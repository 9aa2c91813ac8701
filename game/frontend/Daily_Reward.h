// The daily reward: a row of day cards; the current day's card claims that day's item,
// moves to the next day (wrapping after the last) and locks claims until a stored moment
// some hours later, counting down as H:M:S meanwhile.
//
// Store keys: "FutureDate" (text, the moment from which the next claim is allowed; empty
// or unreadable: at once) and "CurrentItem" (int, the day to claim next, 0-based; a value
// that names no day offers day 1).
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <ctime>
#include <string>
#include <vector>

enum class item_Type {
    None = 0,
    Coins = 1,
    Cash = 2,
    Gems = 3,
    Medikit = 4,
    Armors = 5,
    Missiles = 6,
    AirStrikes = 7
};

// One reward day.
struct Get_Daily_Bonus {
    item_Type selected_Item = item_Type::Coins;
    int bonus_Quantity = 0;
    engine::Ref<engine::ui::Button> bonus_Button;
    std::string bonus_day_string; // caption: a key of the strings table, or the text itself
    engine::Ref<engine::ui::Text> bonus_day_Text;
    engine::Ref<engine::ui::Text> bonus_amount_Text; // "+N", written at start
    engine::Ref<engine::ui::Image> bonus_Icon;       // the reward on the card, faded once claimed
    std::string noraml_Sprite;                       // current and coming days
    std::string claim_Sprite;                        // days claimed in this cycle
    std::string reward_Sprite;                       // the reward's picture in the result dialog
};

class Daily_Reward : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Daily_Reward_Button; // shown while a claim is allowed
    engine::Ref<engine::GameObject> Daily_Bonus_Dialouge;
    engine::Ref<engine::GameObject> Reward_Dialouge;
    engine::Ref<engine::GameObject> Congrats_Reward_Text_Heading;
    engine::Ref<engine::GameObject> Congrats_Reward_Text_Description;
    engine::Ref<engine::GameObject> Failed_Reward_Text_Heading;
    engine::Ref<engine::GameObject> Failed_Reward_Text_Description;
    engine::Ref<engine::ui::Image> Reward_Image;
    engine::Ref<engine::GameObject> remaining_Time;
    engine::Ref<engine::GameObject> claim_reward_text;
    engine::Ref<engine::ui::Text> timer_text;
    std::vector<Get_Daily_Bonus> ref_Get_Daily_Bonus;
    // The longest wait a claim sets (the hours the day buttons pass): a clock moved back
    // never makes the countdown longer than this.
    int cycle_Hours = 24;

    std::time_t FutureDate = 0;
    std::time_t CurrentDate = 0;
    bool canClaimReward = false;
    bool isrewardClaimed = false;
    bool isRewardedDialougeActive = true;
    int button_Clicked_Id = 0;

    void onStart() override;
    void onUpdate() override;

    void ButtonId(int iD);
    // The claim; `hours` until the next one is allowed.
    void StartCounter(int hours);
    // "Back", "OK", "Santa".
    void ButtonClicked(std::string name);

    static int Get_Reward_Item();
    // Adds `value` to "CurrentItem".
    static void Set_Reward_Item(int value);

    // "H:M:S" of a wait in seconds, hours within the day (23:5:9).
    static std::string countdownText(long long seconds);

  private:
    engine::Routine press(std::string name);
    void refreshDays();
    // The day captions in the current language.
    void showCaptions();
    void showResult();
    void grant(const Get_Daily_Bonus& day);
    void readFutureDate();
    // "CurrentItem", or the first day when the stored value names none (an edited or
    // older save): claims go on from day 1 rather than every card staying locked.
    int currentDay() const;
    unsigned mCaptionsVersion = 0; // strings::version() the captions were written in
};
