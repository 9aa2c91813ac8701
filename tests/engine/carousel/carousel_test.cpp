// The item carousel: focus that wraps and is written before the event, lock looks,
// appearance switchers and their text forms, and the ring's turn towards the focus.
#include <engine/carousel/carousel.h>

#include <engine/scene/world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// Builds a carousel of three items, each with a lock object of its own, and starts with the focus
// on item 0. The items list is filled by hand in creation order, so index i is the object named
// "Item" plus i.
class CarouselTest : public ::testing::Test {
  protected:
    CarouselTest() {
        GameObject* root = world.createObject("Carousel");
        carousel = root->addComponent<ItemCarousel>();
        for (int i = 0; i < 3; ++i) {
            GameObject* o = world.createObject("Item" + std::to_string(i), root);
            auto* item = o->addComponent<CarouselItem>();
            GameObject* lock = world.createObject("Lock", o);
            item->lockLook = lock;
            carousel->items.push_back(item);
        }
    }
    CarouselItem* item(int i) { return carousel->item(i); }

    World world;
    ItemCarousel* carousel = nullptr;
};

} // namespace

TEST_F(CarouselTest, NextAndPreviousWrapAndTheWriterSeesTheIndexBeforeTheEvent) {
    std::vector<std::string> seen;
    int written = -1;
    // The writer stores the index and the event handler reads it back, so each log entry shows
    // which ran first. Had the event come first, the opening entry would read Item2@-1.
    carousel->focusWriter = [&](int i) { written = i; };
    carousel->itemFocused.add(
        this, [&](GameObject* o) { seen.push_back(o->name() + "@" + std::to_string(written)); });
    // '<' previous, '>' next, and the index expected after each.
    const std::pair<char, int> steps[] = {{'<', 2}, {'>', 0}, {'>', 1}, {'>', 2}, {'>', 0}};
    for (auto [move, expected] : steps) {
        if (move == '<')
            carousel->previous();
        else
            carousel->next();
        EXPECT_EQ(carousel->focusedItemIndex, expected);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Item2@2", "Item0@0", "Item1@1", "Item2@2", "Item0@0"}));
}

TEST_F(CarouselTest, AnEmptyCarouselIgnoresMovesAndClicks) {
    carousel->items.clear();
    int events = 0;
    carousel->itemFocused.add(this, [&](GameObject*) { ++events; });
    // With no items there is no index to wrap to, so both calls must leave without raising an
    // event or choosing anything.
    carousel->next();
    carousel->clickFocused();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(carousel->focused(), nullptr);
    // -1 stands for no item chosen.
    EXPECT_EQ(carousel->indexSelected, -1);
}

TEST_F(CarouselTest, ClickChoosesTheFocusedItem) {
    GameObject* clicked = nullptr;
    carousel->itemClicked.add(this, [&](GameObject* o) { clicked = o; });
    carousel->focus(4); // wraps to 1
    carousel->clickFocused();
    EXPECT_EQ(carousel->indexSelected, 1);
    // The event hands over the item's game object, not the CarouselItem component.
    EXPECT_EQ(clicked, &item(1)->gameObject());
}

TEST_F(CarouselTest, LockLooksFollowTheFlag) {
    // Writing the flag directly needs refreshLockLooks to bring the lock objects into line;
    // setLocked, used further down, updates the look by itself.
    item(0)->locked = true;
    item(1)->locked = false;
    carousel->refreshLockLooks();
    EXPECT_TRUE(item(0)->lockLook->activeSelf());
    EXPECT_FALSE(item(1)->lockLook->activeSelf());
    item(0)->setLocked(false);
    EXPECT_FALSE(item(0)->lockLook->activeSelf());
}

TEST_F(CarouselTest, AppearanceSwitchersAndTheirTextForms) {
    Material red, blue;
    red.name = "Red";
    blue.name = "Blue";
    CarouselItem* car = item(0);
    auto* body = car->gameObject().addComponent<MeshRenderer>();
    // The two switchers work differently: a colour set is a material given to every paint target,
    // while a mesh set is an object that is shown while the others are hidden.
    car->colourSets = {&red, &blue};
    car->paintTargets = {body};
    GameObject* meshA = world.createObject("A", &car->gameObject());
    GameObject* meshB = world.createObject("B", &car->gameObject());
    car->meshSets = {meshA, meshB};

    car->setColourIndexText("1");
    car->setMeshIndexText("1");
    EXPECT_EQ(body->sharedMaterial, &blue);
    EXPECT_FALSE(meshA->activeSelf());
    EXPECT_TRUE(meshB->activeSelf());
    EXPECT_EQ(car->colourIndexText(), "1");

    // Empty text, an index past the two sets, a negative one, a number with a tail and plain
    // letters are all refused, and the index stays at 1 from the earlier valid text.
    for (const char* bad : {"", "7", "-1", "1x", "x"}) {
        car->setColourIndexText(bad);
        EXPECT_EQ(car->colourIndex, 1) << bad;
    }
    car->showColourSet(0);
    EXPECT_EQ(body->sharedMaterial, &red);
}

TEST_F(CarouselTest, TheRingTurnsTheShortWayToTheFocusedItemAndSettles) {
    // Three items stand 120 degrees apart on the ring. The first step places the ring without a
    // turn, so the later steps measure only the move that previous() starts.
    world.step(1.0f / 60); // start: snaps to item 0
    EXPECT_NEAR(carousel->ringAngle(), 0, 1e-3);
    Vec3 front = item(0)->transform().localPosition();
    EXPECT_NEAR(front.z, -carousel->radius, 1e-3); // the focused item is nearest the viewer

    carousel->previous(); // item 2 is 120 degrees back: turn through -120, not +240
    // One frame is enough to show the direction: the angle goes negative at once on the short way
    // and would go positive on the long way.
    world.step(1.0f / 60);
    EXPECT_LT(carousel->ringAngle(), 0);
    for (int i = 0; i < 120; ++i)
        world.step(1.0f / 60);
    // fmod keeps the sign of its first argument, so a full turn is added first: -120 becomes 240.
    EXPECT_NEAR(std::fmod(carousel->ringAngle() + 360.0f, 360.0f), 240.0f, 0.1f);
    EXPECT_NEAR(item(2)->transform().localPosition().z, -carousel->radius, 1e-2);
}

TEST_F(CarouselTest, ASwipeMovesOneItemPerThresholdAndLeftShowsTheNext) {
    auto* swipe = world.createObject("Swipe")->addComponent<CarouselSwipe>();
    swipe->carousel = carousel;
    swipe->threshold = 50;
    // Only x changes between the events, so the moves come from the horizontal drag alone.
    auto at = [](float x) {
        ui::PointerEventData e;
        e.position = {x, 300};
        return e;
    };
    // The first drag is 30 px from the press, the second 60 px, which passes the threshold and
    // moves one item. The later drags each cover more than one threshold but less than two since
    // the last move, so each shifts the focus by exactly one.
    swipe->onPointerDown(at(600));
    swipe->onDrag(at(570)); // under the threshold: nothing yet
    EXPECT_EQ(carousel->focusedItemIndex, 0);
    swipe->onDrag(at(540));
    EXPECT_EQ(carousel->focusedItemIndex, 1);
    swipe->onDrag(at(480));
    EXPECT_EQ(carousel->focusedItemIndex, 2);
    swipe->onDrag(at(560)); // and back
    EXPECT_EQ(carousel->focusedItemIndex, 1);
}
