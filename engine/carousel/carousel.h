// The item carousel: an ordered ring of items on show (the cars of a showroom), one of
// them in focus at the front, the others placed around a turntable behind it.
//
// Items. Each item is a CarouselItem on its own object (a child of the carousel's object
// or anywhere else): a description, a price (`value`), how many the player holds
// (`amount`), a locked flag with a lock look, an optional template to clone when the item
// is chosen (`originalItem`), and two appearance switchers: colour sets (one material per
// set, put on the item's paint renderers) and mesh sets (one child object shown at a
// time). Both switchers have a text form ("2") that a save record can keep.
//
// Focus. next() and previous() wrap at both ends. Before the focus event fires, the
// `focusWriter` callback (when set) receives the new index, so a save record is up to
// date when listeners read it. The focus event carries the focused item's object.
//
// Layout. Every frame the ring turns smoothly towards the focused item (about a quarter of
// the remaining angle per 1/60 s, independent of the frame rate) and the focused item
// spins slowly on its own axis, as on a showroom turntable. Time is real time, so the
// showroom keeps turning behind a paused menu (time scale 0).
#pragma once

#include <engine/core/event.h>
#include <engine/render/components.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/ui/ui.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

class CarouselItem : public Component {
  public:
    std::string description;
    bool locked = false;
    int value = 0;                // price in coins
    int amount = 1;               // how many the player holds; an item needs 1 to be chosen
    Ref<GameObject> originalItem; // what to clone when chosen; empty: the item's own object
    Ref<GameObject> lockLook;     // shown exactly while locked (a padlock badge, a dark cover)

    // Colour sets: set i puts colourSets[i] on every renderer of paintTargets.
    std::vector<Material*> colourSets;
    std::vector<Ref<MeshRenderer>> paintTargets;
    int colourIndex = 0;
    // Mesh sets: only meshSets[meshIndex] is active.
    std::vector<Ref<GameObject>> meshSets;
    int meshIndex = 0;

    void setLocked(bool value);
    // Shows colour set `index` (ignored outside 0 .. colourSets.size()-1).
    void showColourSet(int index);
    void showMeshSet(int index);
    bool hasColourSets() const { return !colourSets.empty(); }
    bool hasMeshSets() const { return !meshSets.empty(); }

    // Text forms of the chosen indices ("2"); reading accepts what writing gives and ignores
    // anything else (the current index stays).
    std::string colourIndexText() const { return std::to_string(colourIndex); }
    void setColourIndexText(const std::string& text);
    std::string meshIndexText() const { return std::to_string(meshIndex); }
    void setMeshIndexText(const std::string& text);

    // Shows the lock look and the chosen appearance.
    void refreshLooks();

    void onCreate() override { refreshLooks(); }
};

class ItemCarousel : public Component {
  public:
    std::vector<Ref<CarouselItem>> items;
    int focusedItemIndex = 0;
    int indexSelected = -1; // -1 until an item is clicked (chosen)

    float radius = 6;                // metres from the turntable's centre to each item
    float spinDegreesPerSecond = 20; // the focused item's own turn
    bool arrange = true;             // false: items stay where the scene put them

    AuthoredEvent onItemFocusedAuthored; // authored listeners of the focus event
    AuthoredEvent onItemClickedAuthored;

    // Code listeners; the argument is the item's object.
    Event<GameObject*> itemFocused;
    Event<GameObject*> itemClicked;
    // Receives the new focused index before the focus event fires.
    std::function<void(int)> focusWriter;

    int count() const { return int(items.size()); }
    // The focused item, or null when there is none.
    CarouselItem* focused() const;
    CarouselItem* item(int index) const;

    void next();
    void previous();
    // Focuses `index` (wrapped into range); fires the focus event even when it is unchanged.
    void focus(int index);
    // Sets the focused index without events or writer (a save record being applied).
    void setFocusedIndexSilently(int index);
    // Marks the focused item chosen and fires the click event.
    void clickFocused();
    void refreshLockLooks();

    void onStart() override;
    void onUpdate() override;

    // The ring's current turn in degrees (0 shows item 0 at the front).
    float ringAngle() const { return mAngle; }
    // Puts the ring at the focused item at once (no turning animation).
    void snap();

  private:
    float targetAngle() const;
    void place();
    float mAngle = 0;
    float mSpin = 0;
};

// Registers CarouselItem and ItemCarousel.
void registerCarouselTypes();

} // namespace engine

namespace engine {

// A swipe area for a carousel: a horizontal drag of at least `threshold` canvas pixels
// moves the carousel one item (dragging left shows the next item, as a finger pushes the
// ring round). Put it on a transparent image that receives touches.
class CarouselSwipe : public Component, public ui::PointerHandler {
  public:
    Ref<ItemCarousel> carousel;
    float threshold = 60;   // pixels
    AuthoredEvent onSwiped; // after each move (the panel refreshes)

    void onPointerDown(const ui::PointerEventData& e) override;
    void onDrag(const ui::PointerEventData& e) override;

  private:
    float mStartX = 0;
    bool mDown = false;
};

} // namespace engine
