// The development menu (until the front end's menus exist): choose a level and a car,
// then play. It loads the save record, as the showroom does when the menu starts.
#pragma once

#include <engine/ui/ui.h>

class SelectorData;

class DevelopmentMenu : public engine::Component {
public:
    SelectorData* data = nullptr;
    engine::Ref<engine::ui::Text> status;
    engine::Ref<engine::GameObject> loading;  // the loading overlay; none: load at once
    int level = 1;
    int car = -1;  // -1: the car of the save record

    void onStart() override;
    void SelectLevel(int n);
    void SelectCar(int n);
    void Play();

private:
    void refresh();
};
