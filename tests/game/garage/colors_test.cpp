// The colour window: previewing, buying and choosing schemes of the focused car, and the
// gameplay painter.
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "garage/ColorSelection.h"
#include "garage/SelectorManager.h"
#include "garage_world.h"

#include <engine/carousel/carousel.h>
#include <engine/scene/registration.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using engine::GameObject;

namespace {

// Builds a garage of two cars with three colour schemes each and works the colour window on the
// focused car, index 1. Button_Id puts a scheme under the cursor; buying, unlocking by video or
// closing the window then acts on it. Results are read from three places: the material on the
// car's body, the save record in memory, and the stored copy. Indexes count from 0 but the
// record's lists are named from 1, so the focused car's lists are the car2Color ones. Two tests at
// the end do without the fixture and check the list lookup and the gameplay painter.
class Colours : public tests::GarageWorld {
  protected:
    Colours() {
        for (int i = 0; i < 3; ++i)
            paints[i].name = "Paint" + std::to_string(i);
        SelectorSave& s = data.Save;
        // Chosen against the costs below: exactly enough for scheme 1 at 200, too little for
        // scheme 2 at 500.
        s.Coins = 200;
        s.FocusedItem = 1;
        s.Locked = std::vector<bool>{false, false};
        s.ItemsAmount = std::vector<int>{1, 1};
        // Costs and locks are parallel lists indexed by scheme: scheme 0 is free and open, 1 costs
        // 200 and 2 costs 500, both locked. The two cars start out equal, so a change made to the
        // wrong car's list can be told by comparing them.
        s.car1Color_Cost = s.car2Color_Cost = std::vector<int>{0, 200, 500};
        s.car1Color_Locked = s.car2Color_Locked = std::vector<bool>{false, true, true};
        s.selectedColor_Index = std::vector<int>{0, 0};

        GameObject* root = world.createObject("Garage");
        // Inactive until the carousel, manager and window are linked to each other, so that
        // activation finds the references set.
        root->setActive(false);
        GameObject* ring = world.createObject("Ring", root);
        auto* carousel = ring->addComponent<engine::ItemCarousel>();
        for (int i = 0; i < 2; ++i) {
            GameObject* car = world.createObject("Car" + std::to_string(i), ring);
            auto* item = car->addComponent<engine::CarouselItem>();
            body[i] = car->addComponent<engine::MeshRenderer>();
            // The order has to match the scheme indexes of the save record: the tests expect
            // scheme 2 to put &paints[2] on the body.
            item->colourSets = {&paints[0], &paints[1], &paints[2]};
            item->paintTargets = {body[i]};
            carousel->items.push_back(item);
        }
        // Same car as FocusedItem in the record; keep the two equal when changing the focus.
        carousel->focusedItemIndex = 1;
        manager = root->addComponent<SelectorManager>();
        manager->Data = &data;
        GameObject* window = world.createObject("Colours", root);
        colours = window->addComponent<ColorSelection>();
        colours->data = &data;
        colours->manager = manager;
        colours->purchaseBtn = world.createObject("Buy", window);
        colours->videoBtn = world.createObject("Video", window);
        Color_Meta meta;
        for (int i = 0; i < 3; ++i) {
            meta.lock_Imgs.push_back(world.createObject("Lock" + std::to_string(i), window));
            GameObject* frame = world.createObject("Frame" + std::to_string(i), window);
            meta.selectedImg.push_back(frame->addComponent<engine::ui::Image>());
            // The button must stay the first child of its frame, because the locked-car test
            // reaches it through child(0).
            world.createObject("Button", frame)->addComponent<engine::ui::Button>();
        }
        // Both cars' entries refer to the same lock and frame objects, so the images cannot show
        // which car's entry was updated; the body and the record's lists can.
        colours->ref_color = {meta, meta};
        root->setActive(true);
    }

    engine::Material paints[3];
    engine::MeshRenderer* body[2] = {};
    SelectorManager* manager = nullptr;
    ColorSelection* colours = nullptr;
};

} // namespace

TEST_F(Colours, ALockedSchemePreviewsAndClosingPutsTheChosenOneBack) {
    colours->Button_Id(2);
    // A preview changes only the material. The record still says scheme 0, and that is what
    // closing the panel restores.
    EXPECT_EQ(body[1]->sharedMaterial, &paints[2]);
    EXPECT_TRUE(colours->purchaseBtn->activeSelf());
    EXPECT_EQ(colours->ref_color[1].selectedImg[2]->sprite, colours->ClickedSprite);
    colours->Close_Color_Panel();
    EXPECT_EQ(body[1]->sharedMaterial, &paints[0]);
    EXPECT_EQ((*data.Save.selectedColor_Index)[1], 0);
}

TEST_F(Colours, BuyingWithExactlyTheCostLeavesNothingAndIsStoredAtOnce) {
    colours->Button_Id(1);
    colours->Purchase_Item_Colors();
    // 200 - 200 = 0: a balance equal to the cost is accepted.
    EXPECT_EQ(data.Save.Coins, 0);
    EXPECT_FALSE((*data.Save.car2Color_Locked)[1]);
    EXPECT_EQ((*data.Save.selectedColor_Index)[1], 1);
    EXPECT_FALSE(colours->ref_color[1].lock_Imgs[1]->activeSelf());
    EXPECT_EQ(body[1]->sharedMaterial, &paints[1]);
    // Read back while the panel is still open, so the purchase does not depend on closing it to be
    // saved.
    SelectorSave s = stored();
    EXPECT_EQ(s.Coins, 0);
    EXPECT_EQ((*s.selectedColor_Index)[1], 1);
    EXPECT_FALSE((*s.car2Color_Locked)[1]);
    // The first car's lists are not touched.
    EXPECT_TRUE((*s.car1Color_Locked)[1]);

    colours->Button_Id(2); // 500 > 0: nothing happens, no message
    colours->Purchase_Item_Colors();
    EXPECT_TRUE((*data.Save.car2Color_Locked)[2]);
    EXPECT_EQ(data.Save.Coins, 0);
}

TEST_F(Colours, BuyAndVideoShowOnlyWhileALockedSchemeIsUnderTheCursor) {
    // One Buy and one Video button serve all the schemes, so they must come back after an owned
    // one: moving from 2 to 0 hides them, 0 to 1 shows them, and 1 to 2 keeps them.
    struct Step {
        int scheme;
        bool offered; // Buy and Video shown
    };
    // Locked, owned, locked again, then the other locked one.
    for (const Step& s : {Step{2, true}, Step{0, false}, Step{1, true}, Step{2, true}}) {
        colours->Button_Id(s.scheme);
        EXPECT_EQ(colours->purchaseBtn->activeSelf(), s.offered) << s.scheme;
        EXPECT_EQ(colours->videoBtn->activeSelf(), s.offered) << s.scheme;
    }
}

TEST_F(Colours, AVideoUnlocksTheSchemeUnderTheCursor) {
    colours->Button_Id(2);
    colours->UnlockColorByVideo();
    EXPECT_FALSE((*data.Save.car2Color_Locked)[2]);
    EXPECT_EQ((*stored().selectedColor_Index)[1], 2);
    // The scheme costs 500 and the balance is 200, yet a video neither needs nor takes coins.
    EXPECT_EQ(data.Save.Coins, 200);
}

TEST_F(Colours, ALockedCarShowsEverySchemeLockedAndNoButtonReacts) {
    // This changes the display, not the record: scheme 0 is open in the save data and still gets
    // its lock image and a dead button.
    colours->LockAllColorButton();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(colours->ref_color[1].lock_Imgs[size_t(i)]->activeSelf());
        auto* button = colours->ref_color[1]
                           .selectedImg[size_t(i)]
                           ->gameObject()
                           .child(0)
                           ->getComponent<engine::ui::Button>();
        EXPECT_FALSE(button->interactable);
    }
    // Shows the locks from the record again, so scheme 0 loses its image while scheme 1, still
    // locked there, keeps it.
    colours->ShowColorFeature();
    EXPECT_FALSE(colours->ref_color[1].lock_Imgs[0]->activeSelf());
    EXPECT_TRUE(colours->ref_color[1].lock_Imgs[1]->activeSelf());
}

TEST(ColourLists, CarsBeyondTheSixthHaveNone) {
    SelectorSave s;
    s.car3Colorr_Locked = std::vector<bool>{true};
    // Index 2 is the third car. Callers must be ready for null, which stands both for an index
    // outside 0 to 5 and for a list the record does not hold.
    EXPECT_NE(colorLocks(s, 2), nullptr);
    EXPECT_EQ(colorLocks(s, 6), nullptr);
    EXPECT_EQ(colorLocks(s, -1), nullptr);
    EXPECT_EQ(colorCosts(s, 0), nullptr); // an absent list
}

TEST(MaterialChange, PaintsTheDrivenCarWithItsChosenScheme) {
    engine::World world;
    SelectorData data;
    data.Save.itemSelectedIndex = 1;
    data.Save.selectedColor_Index = std::vector<int>{0, 2};
    engine::Material a, b, c;
    GameObject* o = world.createObject("Body");
    // The painting happens on activation, with no frame stepped, so the materials and the record
    // have to be set before it.
    o->setActive(false);
    auto* r = o->addComponent<engine::MeshRenderer>();
    auto* m = o->addComponent<Material_Change>();
    m->carMat = {&a, &b, &c};
    m->data = &data;
    o->setActive(true);
    // Car 1 is driven and selectedColor_Index[1] is 2, so carMat[2], which is &c, is applied.
    // index holds the car's number, 1, not the scheme's.
    EXPECT_EQ(r->sharedMaterial, &c);
    EXPECT_EQ(m->index, 1);
}
