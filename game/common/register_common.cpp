// Registers the component and record types of game/common/.
#include "common/register_common.h"

#include "common/ActionHandler.h"
#include "common/Language.h"
#include "common/Sound_Controller.h"
#include "core/SelectorData.h"

#include <engine/scene/registration.h>

using engine::registerComponent;
using engine::reflect::enumeration;
using engine::reflect::record;

// Each string here is the name a type, field or method is registered under. It is separate from
// the C++ identifier, so renaming a member in code leaves the registered name as it was unless the
// string is changed too.
void register_common_types() {
    registerComponent<ActionHandler>("ActionHandler");
    // The setters are registered, while the two _Get_ methods are left to C++ callers.
    registerComponent<Constants>("Constants")
        .method<&Constants::_Set_Sound_Status>("_Set_Sound_Status")
        .method<&Constants::_Set_Music_Status>("_Set_Music_Status");
    // "ref_play_one_shot" is bound to the overload that takes a clip name, not to the C++ method
    // of that name, which takes a clip pointer. The private playback state, mMusicStopped and
    // mSinceCheck, is not registered.
    registerComponent<Sound_Controller>("Sound_Controller")
        .field<&Sound_Controller::ref_AudioSourceBG>("ref_AudioSourceBG")
        .field<&Sound_Controller::ref_audio>("ref_audio")
        .field<&Sound_Controller::ButtonSound>("ButtonSound")
        .field<&Sound_Controller::dailyRewardSound>("dailyRewardSound")
        .field<&Sound_Controller::barrelsound>("barrelsound")
        .field<&Sound_Controller::carMusic>("carMusic")
        .field<&Sound_Controller::selected_Music>("selected_Music")
        .field<&Sound_Controller::playlist>("playlist")
        .method<&Sound_Controller::_BtnSound>("_BtnSound")
        .method<&Sound_Controller::Play_backGroundMusic>("Play_backGroundMusic")
        .method<&Sound_Controller::stop_Music>("stop_Music")
        .method<&Sound_Controller::PlayDailyRewardSound>("PlayDailyRewardSound")
        .method<&Sound_Controller::BarrelBlast>("BarrelBlast")
        .method<&Sound_Controller::ref_play_one_shot_named>("ref_play_one_shot")
        .method<&Sound_Controller::Change_Car_Music>("Change_Car_Music");
    registerComponent<LocalizedText>("LocalizedText").field<&LocalizedText::key>("key");
    // This type and the next are registered by name alone, with no fields or methods.
    registerComponent<RtlMirror>("RtlMirror");
    registerComponent<SceneTextLocalizer>("SceneTextLocalizer");
    // Registered as a record, not a component: it describes a plain value with a text and a key.
    record<LocalizedTarget>("LocalizedTarget")
        .field<&LocalizedTarget::text>("text")
        .field<&LocalizedTarget::key>("key");
    registerComponent<LocalizedGroup>("LocalizedGroup").field<&LocalizedGroup::texts>("texts");
    // The numbers are written out by hand, so a change to the order or values of BUTTON_NAME has
    // to be repeated here, or a name such as "Select" would stand for another value.
    enumeration<BUTTON_NAME>("BUTTON_NAME", {{"Color", 0},
                                             {"Purchase", 1},
                                             {"Select", 2},
                                             {"LockedText", 3},
                                             {"LevelReward", 4},
                                             {"Total", 5},
                                             {"Preview", 6}});
    registerComponent<FetchLanguageData>("FetchLanguageData")
        .field<&FetchLanguageData::data>("data")
        .field<&FetchLanguageData::bUTTON_Name>("bUTTON_Name")
        .field<&FetchLanguageData::buttonCultureNames>("buttonCultureNames")
        .field<&FetchLanguageData::lock_CultureNames>("lock_CultureNames")
        .field<&FetchLanguageData::textDescription>("textDescription")
        .field<&FetchLanguageData::temp>("temp")
        .method<&FetchLanguageData::ChangeButtonName>("ChangeButtonName");
    registerComponent<tittle_Change_Sprite>("tittle_Change_Sprite")
        .field<&tittle_Change_Sprite::Tittle_Image>("Tittle_Image")
        .field<&tittle_Change_Sprite::tittle_Sprites>("tittle_Sprites");
    // ButtonClicked is the one method registered for this type, and ticks its one field.
    registerComponent<Language_Screen>("Language_Screen")
        .field<&Language_Screen::ticks>("ticks")
        .method<&Language_Screen::ButtonClicked>("ButtonClicked");
}
