/*
 * Runs two ways of browsing, buying and choosing a car, and an orbiting camera show with
 * fireworks. In both choosers, showing a car the player owns also makes it the driven one, through
 * driveCar, while a car not owned is only displayed with its price and a buy button. Buying checks
 * the coins, then marks the car as owned, pays and chooses it inside one store batch. The camera
 * show starts when first enabled, runs on two routines in real time, and ends once in
 * Skip_Fire_Work, which puts the hidden objects back.
 */
#include "garage/CarBrowsers.h"

#include "common/ButtonPress.h"
#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"
#include "garage/GarageHooks.h"
#include "garage/Store_Inventroy.h"
#include "play/Scene_Organiser.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/scene/world.h>
#include <engine/store/prefs.h>

#include <algorithm>

namespace {

// An unset reference is skipped, here and in setText, so a scene can leave out widgets it does not
// use.
void show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (engine::GameObject* g = o.get()) g->setActive(shown);
}

void setText(const engine::Ref<engine::ui::Text>& t, const std::string& s) {
    if (engine::ui::Text* text = t.get()) text->text = s;
}

// The chooser's own store reference comes first, then the one the game controller holds. The
// result can still be null, so callers check it.
Store_Inventroy* storeOf(const engine::Ref<Store_Inventroy>& ref) {
    if (Store_Inventroy* s = ref.get()) return s;
    return Game_Controller::Instance()->ref_Store_Inventory.get();
}

// The car a chooser picked becomes the car driven, kept at once.
void driveCar(SelectorData* data, int car) {
    // Without a record nothing is stored, and the choice lasts only in the chooser's own state.
    if (!data) return;
    data->Save.itemSelectedIndex = car;
    data->SetData();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Car_Selection_Handler

engine::Ref<Car_Selection_Handler> Car_Selection_Handler::_instance;
namespace {
// Kept in the engine context instead of a plain static, so worlds run under different contexts do
// not share a choice.
struct RunChosenCar {
    int car = 0;
};
} // namespace

int& Car_Selection_Handler::selected_Car() {
    return engine::Context::current().get<RunChosenCar>().car;
}

void Car_Selection_Handler::Set_Car(int n) {
    engine::prefs().setInt("car" + std::to_string(n), 1);
}
// A key that was never written reads as 0, which is_Car_Purchase takes as not owned. Car 2, for
// example, is looked up under "car2".
int Car_Selection_Handler::Get_Car(int n) {
    return engine::prefs().getInt("car" + std::to_string(n), 0);
}

void Car_Selection_Handler::onCreate() {
    // The first instance takes both references; while _instance is set, later ones leave them
    // alone.
    if (!_instance) {
        _instance = this;
        Game_Controller::Instance()->ref_Car_Selection_Handler = this;
    }
}

void Car_Selection_Handler::onEnable() {
    // This button is refreshed on each enabling, since the player may arrive by another way; the
    // rest of the set-up runs once.
    show(nextscreen_Button, garage::isPlayPressed());
    if (!mFirstEnable) return;
    mFirstEnable = false;
    selected_Color = 0;
    show(buy_Button, false);
    setText(car_Price_text, "");
    selected_Car() = 0;
    // This has to come before showCar, which reads the ownership: otherwise the first car would
    // appear with a buy button and would not be chosen.
    Set_Car(0); // the first car is always owned
    showCar();
}

void Car_Selection_Handler::onUpdate() {
    Game_Controller::Instance()->player_selected_Car = selected_Car();
}

// The highest index that can be shown: 2 for three cars. A missing or empty list gives 0 instead
// of -1, so clamping to it never produces a negative index.
int Car_Selection_Handler::lastIndex() const {
    Total_Cars* cars = ref_Total_Cars.get();
    return cars ? std::max(0, int(cars->Player_Cars.size()) - 1) : 0;
}

void Car_Selection_Handler::Click_Button(std::string name) {
    startRoutine(press(std::move(name)));
}

// The name is taken by value because the routine goes on after Click_Button has returned; a
// reference could then point at a string that is gone.
engine::Routine Car_Selection_Handler::press(std::string name) {
    playButtonClick();
    co_await buttonPressWait();
    if (name == "Next") {
        // Browsing stops at the ends instead of wrapping round. With three cars, Next on index 2
        // goes to 3 and is set back to 2, and the same car is shown again.
        ref_active_Car_no += 1;
        if (ref_active_Car_no > lastIndex()) {
            ref_active_Car_no = lastIndex();
            Game_Controller::Instance()->player_selected_Car = selected_Car();
        }
        showCar();
    } else if (name == "Back") {
        ref_active_Car_no -= 1;
        if (ref_active_Car_no < 0) {
            ref_active_Car_no = 0;
            Game_Controller::Instance()->player_selected_Car = selected_Car();
        }
        showCar();
    } else if (name == "Buy") {
        buy_Car();
    } else if (name == "NextScreen") {
        garage::setScreen(Screen::AfterCarBrowser);
    }
}

void Car_Selection_Handler::showCar() {
    // A car without a controls picture keeps the previous one on screen; the car itself is still
    // switched below.
    if (car_controls_Image && ref_active_Car_no >= 0 && ref_active_Car_no < int(car_Controls_sprites.size()))
        car_controls_Image->sprite = car_Controls_sprites[size_t(ref_active_Car_no)];
    Active_Car(ref_active_Car_no);
}

// Shows one car and hides the others. The purchase state is refreshed only for an index found in
// the list, so a number out of range hides every car and leaves the buttons and price as they
// were.
void Car_Selection_Handler::Active_Car(int car_no) {
    engine::log::debug("car no active is {}", car_no);
    Total_Cars* cars = ref_Total_Cars.get();
    if (!cars) return;
    for (int i = 0; i < int(cars->Player_Cars.size()); ++i) {
        show(cars->Player_Cars[size_t(i)].Car_Parent, i == car_no);
        if (i == car_no) is_Car_Purchase(car_no);
    }
}

void Car_Selection_Handler::choose(int n) {
    selected_Car() = n;
    driveCar(data, n);
}

// More than a query: it sets the buttons and the price text, and for an owned car it also makes
// the choice and stores it. The next-screen button is touched only when the player came by way of
// Play.
void Car_Selection_Handler::is_Car_Purchase(int car_no) {
    int ownedValue = Get_Car(car_no);
    bool owned = ownedValue != 0;
    bool onTheWay = garage::isPlayPressed();
    if (onTheWay) engine::log::debug("CAR NUMBER == {}", ownedValue);
    Total_Cars* cars = ref_Total_Cars.get();
    int price = cars && car_no >= 0 && car_no < int(cars->Player_Cars.size())
                    ? cars->Player_Cars[size_t(car_no)].car_Price
                    : 0;
    // Any value but 0 counts as owned here, while the card list below accepts only 1.
    if (owned) {
        show(buy_Button, false);
        if (onTheWay) show(nextscreen_Button, true);
        setText(car_Price_text, "");
        choose(car_no);
    } else {
        show(buy_Button, true);
        if (onTheWay) show(nextscreen_Button, false);
        setText(car_Price_text, std::to_string(price));
    }
}

void Car_Selection_Handler::buy_Car() {
    Total_Cars* cars = ref_Total_Cars.get();
    if (!cars || ref_active_Car_no < 0 || ref_active_Car_no >= int(cars->Player_Cars.size())) return;
    int price = cars->Player_Cars[size_t(ref_active_Car_no)].car_Price;
    Store_Inventroy* store = storeOf(ref_store);
    // One balance: cars are paid from the Coins the player earns and sees.
    if (!store || !store->Is_Coins_Enough(price)) return;
    engine::StoreBatch purchase(engine::prefs()); // owned, paid and chosen together
    selected_Car() = ref_active_Car_no;
    // Ownership is written before is_Car_Purchase reads it, so that call hides the buy button and
    // clears the price instead of offering the car again.
    Set_Car(selected_Car());
    is_Car_Purchase(selected_Car());
    store->Spend_Coins(price); // the run's one save record: the store and this chooser share it
    driveCar(data, selected_Car());
}

// ---------------------------------------------------------------------------------------
// car_selection_Handler

bool car_selection_Handler::owned(int card) const {
    // A card outside the list counts as not owned, so callers may pass an unchecked index.
    if (card < 0 || card >= int(ref_car_Details.size())) return false;
    // The card's name is the key, so names must differ: two cards with the same name would be
    // bought together.
    return engine::prefs().getInt(ref_car_Details[size_t(card)].ref_car_name, 0) == 1;
}

void car_selection_Handler::showModel(int card, bool shown) {
    if (card >= 0 && card < int(ref_car_Details.size())) show(ref_car_Details[size_t(card)].model, shown);
}

void car_selection_Handler::onEnable() {
    if (!mFirstEnable) return;
    mFirstEnable = false;
    show(newlight, true);
    // The first card is given to the player before click_Car(0) below, which drives a card only
    // when it is owned. A value already stored is left alone.
    if (!ref_car_Details.empty() && engine::prefs().getInt(ref_car_Details[0].ref_car_name, 0) == 0)
        engine::prefs().setInt(ref_car_Details[0].ref_car_name, 1);
    click_Car(0);
    show(Buy_Popup, false);
    show(loadingScreen, false);
    show(Buy_Car, false);
    Car_lock_Settings();
    // Comes last because the highlight of the current card has to be painted over the lock
    // colours.
    click_Car_Effect();
}

// The play button appears only when the player came by way of Play and owns the card. The buy
// button depends on ownership alone.
void car_selection_Handler::applyButtons(int card) {
    bool isOwned = owned(card);
    if (garage::isPlayPressed()) {
        show(play_Btn, isOwned);
        show(Buy_Car, !isOwned);
    } else {
        show(play_Btn, false);
        show(Buy_Car, !isOwned);
    }
}

// The one place where a card becomes current: clicks, next, previous and Cancel all end here. It
// updates the picture, name, price and model, and drives the car if it is owned.
void car_selection_Handler::click_Car(int carno) {
    if (carno < 0 || carno >= int(ref_car_Details.size())) return;
    playButtonClick();
    const car_Details& card = ref_car_Details[size_t(carno)];
    setText(car_Name, card.ref_car_name);
    if (Car_Image) Car_Image->sprite = card.ref_car_sprite;
    // The old model is hidden before the new one is shown, so clicking the current card again
    // leaves its model visible. In the opposite order it would vanish.
    previous_Car = current_Car;
    showModel(previous_Car, false);
    current_Car = carno;
    showModel(current_Car, true);
    setText(car_price, std::to_string(card.ref_car_price));
    // The card's id is used later as an index into ref_car_Details, by onUpdate and buy_Car_Btn.
    // The ids therefore have to match the cards' positions in the list.
    temp_car_no = card.ref_car_id;
    Game_Controller::Instance()->active_Car_no = carno;
    if (owned(carno)) driveCar(data, carno);
    applyButtons(carno);
    click_Car_Effect();
}

void car_selection_Handler::onUpdate() {
    // Worked out again on each update, so a purchase or a change of the Play state reaches the
    // buttons without another click.
    applyButtons(temp_car_no);
}

void car_selection_Handler::next_button() {
    if (ref_car_Details.empty()) return;
    playButtonClick();
    showModel(current_Car, false);
    // This list wraps round: with four cards, next on index 3 goes to 0, and previous on 0 goes to
    // 3.
    current_Car = current_Car + 1 >= int(ref_car_Details.size()) ? 0 : current_Car + 1;
    showModel(current_Car, true);
    // current_Car has already moved, so click_Car finds the same card as previous and current; the
    // model of the card that was left had to be hidden above.
    click_Car(current_Car);
}

void car_selection_Handler::previous_button() {
    if (ref_car_Details.empty()) return;
    playButtonClick();
    showModel(current_Car, false);
    current_Car = current_Car - 1 < 0 ? int(ref_car_Details.size()) - 1 : current_Car - 1;
    showModel(current_Car, true);
    click_Car(current_Car);
}

// Tries to buy the card in temp_car_no and shows the outcome in a popup; the model and the ramp
// stay hidden until Cancel brings them back. Spend_Coins is reached only after the balance check
// passes, and its own refusal also leads to the failure popup. With a price of 500, a balance of
// 501 is the least that passes.
void car_selection_Handler::buy_Car_Btn() {
    showModel(current_Car, false);
    playButtonClick();
    if (temp_car_no < 0 || temp_car_no >= int(ref_car_Details.size())) return;
    const car_Details& card = ref_car_Details[size_t(temp_car_no)];
    Store_Inventroy* store = storeOf(ref_store);
    // No store counts as a balance of 0 and ends in the failure popup.
    int balance = store ? store->Get_Coins() : 0;
    // Paid, unlocked and chosen together, or none of it.
    engine::StoreBatch purchase(engine::prefs());
    // This chooser asks for more than the price: an equal balance is refused.
    if (store && balance > card.ref_car_price && store->Spend_Coins(card.ref_car_price)) {
        engine::prefs().setInt(card.ref_car_name, 1);
        show(Buy_Popup, true);
        show(buy_success, true);
        show(ramp, false);
        show(buy_fail, false);
        driveCar(data, temp_car_no);
    } else {
        show(Buy_Popup, true);
        show(buy_fail, true);
        show(buy_success, false);
        show(ramp, false);
    }
}

void car_selection_Handler::other_buttons_Clicks(std::string name) {
    playButtonClick();
    if (name == "Cancel") {
        // Undoes what buy_Car_Btn hid, after a success as well as after a failure. Clicking the
        // card again then refreshes its buttons from the ownership as it now stands.
        showModel(current_Car, true);
        if (Car_Image && current_Car >= 0 && current_Car < int(ref_car_Details.size()))
            Car_Image->sprite = ref_car_Details[size_t(current_Car)].ref_car_sprite;
        show(Buy_Popup, false);
        show(buy_success, false);
        show(buy_fail, false);
        show(ramp, true);
        click_Car(temp_car_no);
        Car_lock_Settings();
    } else if (name == "Store") {
        garage::setScreen(Screen::Store);
    } else if (name == "Video") {
        show(Video_Dialouge, true);
    } else if (name == "Play") {
        showModel(current_Car, false);
        show(ramp, false);
        show(newlight, false);
        show(loadingScreen, true);
    }
}

void car_selection_Handler::Car_lock_Settings() {
    // Starts at 1: the first card, which onEnable gives to the player, keeps its colour.
    for (int i = 1; i < int(ref_car_Details.size()); ++i)
        if (engine::ui::Image* img = ref_car_Details[size_t(i)].ref_car_image.get())
            img->color = owned(i) ? engine::Color{1, 0, 1, 1} : engine::Color{0, 0, 0, 1};
}

void car_selection_Handler::click_Car_Effect() {
    for (int i = 0; i < int(ref_car_Details.size()); ++i)
        if (engine::ui::Image* img = ref_car_Details[size_t(i)].ref_car_image.get())
            img->color = owned(i) ? engine::Color{1, 0, 1, 1} : engine::Color{0, 0, 0, 1};
    // Painted after the loop, which gives each card its owned or locked colour and would otherwise
    // cover the highlight.
    if (current_Car >= 0 && current_Car < int(ref_car_Details.size()))
        if (engine::ui::Image* img = ref_car_Details[size_t(current_Car)].ref_car_image.get())
            img->color = engine::Color{0, 1, 1, 1};
}

// ---------------------------------------------------------------------------------------
// CamRotate

void CamRotate::onEnable() {
    // The show plays once for each component; enabling it again does not restart it.
    if (!mFirstEnable) return;
    mFirstEnable = false;
    Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
    if (so && so->kivButtonControls) so->kivButtonControls->setActive(false);
    // The show has the screen to itself: the HUD and the controls go until it ends.
    for (auto& o : hideDuringShow)
        if (o && o->activeSelf()) {
            // Only objects that were visible are remembered, so the end of the show does not
            // reveal something that was already hidden before it.
            o->setActive(false);
            mHidden.push_back(o);
        }
    // Levels are generated, so the show starts beside whichever car is driven: ahead of it
    // and to its right, looking back at it.
    if (!target && so) target = so->selectedVehicle;
    // The heading is read once. The orbit keeps this starting angle even if the car turns while it
    // rolls to a stop.
    if (engine::GameObject* t = target.get()) mStartYaw = t->transform().rotation().eulerAngles().y;
    mOrbitAngle = 0;
    // Places the camera at once, so it does not wait for the next update to leave its authored
    // position.
    onUpdate();
    if (skip_btn) skip_btn->setActive(true);
    mFireLoop = startRoutine(fireworks());
    startRoutine(autoSkip());
}

// It circles the car at the start offset's distance and height, following the car as it
// rolls to a stop, and keeps it in the middle of the picture.
void CamRotate::onUpdate() {
    engine::GameObject* t = target.get();
    if (!t) return;
    // The radius is the offset's length across the ground, without its height: an offset of (6, 3,
    // 11) gives about 12.5 m. The lower limit of 0.5 keeps the division below away from zero.
    const float radius = std::max(0.5f, engine::Vec2{startOffset.x, startOffset.z}.length());
    const float dt = world().time().unscaledDeltaTime();
    // Distance along the circle divided by the radius is an angle in radians, turned here into
    // degrees. At 10 m/s and a 12.5 m radius that is about 46 degrees a second, a full turn in
    // roughly 8 seconds. Unscaled time keeps it moving while the game stands still.
    mOrbitAngle += orbitSpeed * dt / radius * (180.0f / 3.14159265f);
    const engine::Vec3 centre = t->transform().position();
    // In a narrower picture than 16:9 (a tall window) it stands further off, up to twice as
    // far, so the car still fits across.
    float reach = 1;
    // A square picture gives 16/9 divided by 1, so about 1.78 times the distance; one twice as
    // tall as wide would give 3.56 and is held at 2. Wider pictures stay at 1.
    if (const engine::ui::UiSystem* ui = engine::ui::UiSystem::current())
        if (ui->screenWidth() > 0 && ui->screenHeight() > 0)
            reach = std::clamp((16.0f / 9.0f) / (ui->screenWidth() / ui->screenHeight()), 1.0f, 2.0f);
    transform().setPosition(centre +
                            engine::Quat::euler(0, mStartYaw + mOrbitAngle, 0) * (startOffset * reach));
    engine::Vec3 to = centre + engine::Vec3{0, lookHeight, 0} - transform().position();
    // When the camera sits on the point it looks at there is no direction to normalise, so the
    // last rotation is kept.
    if (to.length() > 1e-4f) transform().setRotation(engine::Quat::lookRotation(to.normalized()));
    // Only the heading is passed on, so a car that pitches or leans does not tilt the burst
    // points.
    if (effectAnchor)
        effectAnchor->transform().setPositionAndRotation(
            centre, engine::Quat::euler(0, t->transform().rotation().eulerAngles().y, 0));
}

engine::GameObject* CamRotate::burst(const engine::Ref<engine::GameObject>& templ, int point) {
    // A missing template or point gives null and no burst; fireworks checks for that before it
    // removes one.
    engine::GameObject* original = templ.get();
    if (!original || point < 0 || point >= int(effect_Point.size()) || !effect_Point[size_t(point)])
        return nullptr;
    engine::Transform& p = effect_Point[size_t(point)]->transform();
    // Under the anchor a burst goes on going off round the car as it rolls to a stop.
    engine::GameObject* copy = world().instantiate(
        *original, p.position(), p.rotation(), effectAnchor ? effect_Point[size_t(point)].get() : nullptr);
    // Switched on explicitly, so the burst shows whatever state its template is in.
    copy->setActive(true);
    return copy;
}

// The show runs in real time: it plays while the gameplay scene stands still behind it.
engine::Routine CamRotate::fireworks() {
    // The waits add up: the bursts start 0.5, 2.5 and 4.5 seconds into the show, well before
    // autoSkip ends it at 10.
    co_await engine::realSeconds(0.5f);
    clone1 = burst(EffectTemplate, 0);
    co_await engine::realSeconds(2.0f);
    clone2 = burst(holly_Effect4, 1);
    if (clone1) world().destroy(clone1.get(), 1.0f);
    co_await engine::realSeconds(2.0f);
    clone3 = burst(medi_Effect, 2);
    if (clone2) world().destroy(clone2.get(), 2.0f);
    if (clone3) world().destroy(clone3.get(), 6.0f);
    // Marks the routine as finished, so Skip_Fire_Work does not try to stop it.
    mFireLoop = 0;
}

engine::Routine CamRotate::autoSkip() {
    co_await engine::realSeconds(10.0f);
    Skip_Fire_Work();
}

void CamRotate::Skip_Fire_Work() {
    // Both the button and the timer lead here; the flag lets only the first one end the show, so
    // onSkipped fires once.
    if (mSkipped) return;
    mSkipped = true;
    // The routine is stopped before the bursts are destroyed, or it could set off another one
    // after the show.
    if (mFireLoop) stopRoutine(mFireLoop);
    mFireLoop = 0;
    for (auto* c : {&clone1, &clone2, &clone3})
        if (*c) world().destroy(c->get());
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->stop_Music();
    if (skip_btn) skip_btn->setActive(false);
    for (auto& o : mHidden)
        if (o) o->setActive(true);
    mHidden.clear();
    if (Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get())
        if (so->firstCam) so->firstCam->setActive(true);
    // Listeners run after the hidden objects and the first camera are back, but before this object
    // is switched off. If hideWhenDone is false, the orbit goes on.
    onSkipped.invoke();
    // The orbit ends with the show: the scene's own camera takes over again.
    if (hideWhenDone) gameObject().setActive(false);
}
