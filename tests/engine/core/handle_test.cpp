// Handles and Refs: a slot reused after a destroy never answers to an old handle, and a
// Ref whose target is released tests empty before the target's memory goes.
#include <engine/core/handle.h>
#include <engine/core/ref.h>

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

struct Thing : HandleOwner {
    using HandleOwner::releaseHandle; // what a deferred destroy does first
};
struct Special : Thing {};
// An interface a target may implement beside its handle-owning base (a cross-cast away).
struct Talker {
    virtual ~Talker() = default;
    virtual int say() const = 0;
};
struct TalkingThing : Thing, Talker {
    int say() const override { return 7; }
};

} // namespace

TEST(Handles, AReusedSlotGetsANewGenerationAndOldHandlesStayEmpty) {
    auto first = std::make_unique<Thing>();
    HandleId old = first->handle();
    Ref<Thing> oldRef(first.get());
    size_t live = handles::liveCount();
    first.reset();
    EXPECT_EQ(handles::liveCount(), live - 1);

    auto second = std::make_unique<Thing>();
    ASSERT_EQ(second->handle().index, old.index) << "the freed slot is reused first";
    EXPECT_NE(second->handle().generation, old.generation);
    EXPECT_EQ(handles::resolve(old), nullptr);
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(oldRef.get(), nullptr);
    EXPECT_EQ(handles::resolve(second->handle()), second.get());

    // Reused again and again, the slot never answers to any earlier generation.
    std::vector<HandleId> earlier{old, second->handle()};
    for (int i = 0; i < 5; ++i) {
        second = std::make_unique<Thing>();
        for (HandleId h : earlier)
            EXPECT_EQ(handles::resolve(h), nullptr);
        earlier.push_back(second->handle());
    }
}

TEST(Handles, NullAndOutOfRangeHandlesResolveToNothing) {
    EXPECT_EQ(handles::resolve(HandleId{}), nullptr);
    EXPECT_EQ(handles::resolve(HandleId{0xFFFFFFF0u, 1}), nullptr);
    Thing t;
    EXPECT_EQ(handles::resolve(HandleId{t.handle().index, 0}), nullptr) << "generation 0 is null";
}

TEST(Refs, ReleasedTargetTestsEmptyWhileItsMemoryIsAlive) {
    Special s;
    Ref<Special> ref(&s);
    Ref<Thing> base = ref; // converts to a base type, same target
    ASSERT_TRUE(ref);
    EXPECT_EQ(base.get(), &s);
    EXPECT_TRUE(ref == &s);

    s.releaseHandle();
    EXPECT_TRUE(s.isReleased());
    EXPECT_FALSE(ref);
    EXPECT_FALSE(base);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_THROW((void)ref->handle(), NullReference);
    s.releaseHandle(); // idempotent
    EXPECT_FALSE(Ref<Thing>::fromId(HandleId{}));
}

TEST(Refs, AsReachesAnInterfaceTheTargetImplementsAndNothingElse) {
    TalkingThing talker;
    Thing plain;
    Ref<Thing> toTalker(&talker), toPlain(&plain);
    ASSERT_NE(toTalker.as<Talker>(), nullptr);
    EXPECT_EQ(toTalker.as<Talker>()->say(), 7);
    EXPECT_EQ(toPlain.as<Talker>(), nullptr);
    EXPECT_EQ(Ref<Thing>().as<Talker>(), nullptr);
    talker.releaseHandle();
    EXPECT_EQ(toTalker.as<Talker>(), nullptr) << "a released target is not reached through an interface";
}
