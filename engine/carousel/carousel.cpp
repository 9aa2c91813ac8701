/*
 * Turns a ring of items so that the focused one comes to the front, and switches the looks an item
 * can show. Steps and swipes end in focus(), which sets the index and tells the listeners;
 * onUpdate then eases the ring toward that index and place() writes the item transforms. Focus
 * indices wrap round the ring, while colour and mesh indices out of range are ignored. Motion runs
 * in unscaled time, so scaling or pausing game time doesn't stop it.
 */
#include <engine/carousel/carousel.h>

#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <charconv>
#include <cmath>

namespace engine {

namespace {

int wrapIndex(int index, int count) {
    if (count <= 0) return 0;
    // The remainder keeps the sign of the index: with 5 items, -1 gives -1 and then 4.
    int r = index % count;
    return r < 0 ? r + count : r;
}

// Brings an angle into -180 up to but not including 180: 270 becomes -90, and 180 becomes -180.
float wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}

bool parseIndex(const std::string& text, int& out) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be a number: "", "3x", " 3" and "-1" all fail, and out keeps its value.
    if (ec != std::errc() || p != end || v < 0) return false;
    out = v;
    return true;
}

} // namespace

// ---- CarouselItem

void CarouselItem::setLocked(bool value) {
    locked = value;
    // The lock object is active exactly while the item is locked.
    if (GameObject* look = lockLook.get()) look->setActive(locked);
}

void CarouselItem::showColourSet(int index) {
    // A bad index leaves both the stored index and the visible paint as they were. Otherwise all
    // paint targets get the same material.
    if (index < 0 || index >= int(colourSets.size())) return;
    colourIndex = index;
    for (auto& target : paintTargets)
        if (MeshRenderer* r = target.get()) r->sharedMaterial = colourSets[size_t(index)];
}

void CarouselItem::showMeshSet(int index) {
    if (index < 0 || index >= int(meshSets.size())) return;
    meshIndex = index;
    // Goes through every set, so the one shown before is switched off as the chosen one comes on.
    for (size_t i = 0; i < meshSets.size(); ++i)
        if (GameObject* o = meshSets[i].get()) o->setActive(int(i) == index);
}

void CarouselItem::setColourIndexText(const std::string& text) {
    int v = 0;
    if (parseIndex(text, v)) showColourSet(v);
}

void CarouselItem::setMeshIndexText(const std::string& text) {
    int v = 0;
    if (parseIndex(text, v)) showMeshSet(v);
}

// Applies the stored fields again through the setters, for when the fields were changed directly.
void CarouselItem::refreshLooks() {
    setLocked(locked);
    showColourSet(colourIndex);
    showMeshSet(meshIndex);
}

// ---- ItemCarousel

CarouselItem* ItemCarousel::item(int index) const {
    // Null stands for an index out of range as well as for an empty slot, so callers check the
    // result.
    if (index < 0 || index >= count()) return nullptr;
    return items[size_t(index)].get();
}

CarouselItem* ItemCarousel::focused() const {
    return item(focusedItemIndex);
}

void ItemCarousel::next() {
    focus(focusedItemIndex + 1);
}
void ItemCarousel::previous() {
    focus(focusedItemIndex - 1);
}

void ItemCarousel::focus(int index) {
    if (items.empty()) return;
    // Wrapping here lets next() and previous() pass an index one beyond either end: with 5 items,
    // focus(5) gives 0.
    focusedItemIndex = wrapIndex(index, count());
    // The newly focused item starts its spin from the resting angle.
    mSpin = 0;
    // The index is already set when the writer and then the events run, so listeners that ask for
    // focused() get the new item. An empty slot raises the event with null.
    if (focusWriter) focusWriter(focusedItemIndex);
    CarouselItem* f = focused();
    GameObject* object = f ? &f->gameObject() : nullptr;
    itemFocused.raise(object);
    onItemFocusedAuthored.invoke();
}

// No writer or event runs, but the ring still turns there, as targetAngle() reads the index.
void ItemCarousel::setFocusedIndexSilently(int index) {
    focusedItemIndex = wrapIndex(index, count());
}

void ItemCarousel::clickFocused() {
    CarouselItem* f = focused();
    if (!f) return;
    // Stored before the events, so click listeners can read the selection.
    indexSelected = focusedItemIndex;
    itemClicked.raise(&f->gameObject());
    onItemClickedAuthored.invoke();
}

void ItemCarousel::refreshLockLooks() {
    for (auto& ref : items)
        if (CarouselItem* i = ref.get()) i->setLocked(i->locked);
}

float ItemCarousel::targetAngle() const {
    // The ring angle that brings the focused item to the front: index 3 of 8 gives 135 degrees.
    return items.empty() ? 0 : focusedItemIndex * 360.0f / float(count());
}

void ItemCarousel::snap() {
    mAngle = targetAngle();
    place();
}

void ItemCarousel::onStart() {
    // The index may come from scene data, so it is wrapped before snap() places the ring by it.
    focusedItemIndex = wrapIndex(focusedItemIndex, count());
    refreshLockLooks();
    snap();
}

void ItemCarousel::onUpdate() {
    float dt = world().time().unscaledDeltaTime();
    // Takes the short way round: from item 4 of 5 at 288 degrees to item 0, the difference is +72
    // and not -288. The angle then ends at 360, which is fine because later differences are
    // wrapped too.
    float diff = wrap180(targetAngle() - mAngle);
    // About a quarter of the remaining turn per 1/60 s, whatever the frame rate.
    float k = 1.0f - std::pow(0.75f, dt * 60.0f);
    // The last 0.05 degrees are closed in one go, since easing alone would never quite arrive.
    mAngle += std::fabs(diff) < 0.05f ? diff : diff * k;
    // Keeping the spin within a turn stops it from growing until a float loses its fine steps.
    mSpin = std::fmod(mSpin + spinDegreesPerSecond * dt, 360.0f);
    place();
}

void ItemCarousel::place() {
    if (!arrange || items.empty()) return;
    float step = 360.0f / float(count());
    for (int i = 0; i < count(); ++i) {
        CarouselItem* it = item(i);
        if (!it) continue;
        // Zero for the item at the front. With 4 items, radius 2 and the ring at 0, item 1 is at
        // 90 degrees and sits at x = 2, z = 0.
        float phiDeg = i * step - mAngle;
        float phi = phiDeg * float(M_PI) / 180.0f;
        // The front of the ring is the point nearest the viewer, on the carousel's -z side.
        Vec3 p{radius * std::sin(phi), 0, -radius * std::cos(phi)};
        Transform& t = it->transform();
        // The focused item turns on the spot; the others show a three-quarter view.
        float yaw = (i == focusedItemIndex) ? 150.0f + mSpin : 150.0f + phiDeg;
        Quat local = Quat::euler(0, yaw, 0);
        // A direct child takes the pose as local. Any other item gets it in world space, built
        // from the carousel's position and rotation but not its scale.
        if (t.parent() == &transform()) {
            t.setLocalPosition(p);
            t.setLocalRotation(local);
        } else {
            t.setPositionAndRotation(transform().position() + transform().rotation() * p,
                                     transform().rotation() * local);
        }
    }
}

// ---- CarouselSwipe

void CarouselSwipe::onPointerDown(const ui::PointerEventData& e) {
    mStartX = e.position.x;
    mDown = true;
}

void CarouselSwipe::onDrag(const ui::PointerEventData& e) {
    ItemCarousel* c = carousel.get();
    // A drag counts only after a press and with a carousel to turn.
    if (!mDown || !c) return;
    float dx = e.position.x - mStartX;
    if (std::fabs(dx) < threshold) return;
    // One item per swipe distance; the drag goes on from here.
    if (dx < 0)
        c->next();
    else
        c->previous();
    // With a threshold of 50, a drag from 300 steps at 250 and again at 200. One event moves at
    // most one item, however far it jumped.
    mStartX = e.position.x;
    onSwiped.invoke();
}

void registerCarouselTypes() {
    registerComponent<CarouselItem>("CarouselItem")
        .field<&CarouselItem::description>("description")
        .field<&CarouselItem::locked>("locked")
        .field<&CarouselItem::value>("value")
        .field<&CarouselItem::amount>("amount")
        .field<&CarouselItem::originalItem>("originalItem")
        .field<&CarouselItem::lockLook>("lockLook")
        .field<&CarouselItem::colourSets>("colourSets")
        .field<&CarouselItem::paintTargets>("paintTargets")
        .field<&CarouselItem::colourIndex>("colourIndex")
        .field<&CarouselItem::meshSets>("meshSets")
        .field<&CarouselItem::meshIndex>("meshIndex");
    // The two authored events are registered without their suffix, so their registered names
    // differ from the members.
    registerComponent<ItemCarousel>("ItemCarousel")
        .field<&ItemCarousel::items>("items")
        .field<&ItemCarousel::focusedItemIndex>("focusedItemIndex")
        .field<&ItemCarousel::indexSelected>("indexSelected")
        .field<&ItemCarousel::radius>("radius")
        .field<&ItemCarousel::spinDegreesPerSecond>("spinDegreesPerSecond")
        .field<&ItemCarousel::arrange>("arrange")
        .field<&ItemCarousel::onItemFocusedAuthored>("onItemFocused")
        .field<&ItemCarousel::onItemClickedAuthored>("onItemClicked")
        .method<&ItemCarousel::next>("next")
        .method<&ItemCarousel::previous>("previous")
        .method<&ItemCarousel::clickFocused>("clickFocused");
    registerComponent<CarouselSwipe>("CarouselSwipe")
        .field<&CarouselSwipe::carousel>("carousel")
        .field<&CarouselSwipe::threshold>("threshold")
        .field<&CarouselSwipe::onSwiped>("onSwiped");
}

} // namespace engine
