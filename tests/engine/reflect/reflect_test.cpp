/*
 * Exercises the reflection layer on one sample record: reading and writing it as JSON, setting
 * values from text, reaching nested values by path and calling a method by name. The fixture
 * registers the types and keeps the descriptor that the tests pass along with a pointer to a
 * Sample. Most failures are checked by their message, which begins with the path of the offending
 * field. Numbers that do not fit their target are to be refused, not converted.
 */
#include <engine/reflect/reflect.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

using namespace engine;
using namespace engine::reflect;

namespace {

// The numbers are repeated by hand in registerSample, so the two lists have to be changed
// together.
enum class Shade { Light = 0, Dark = 1 };

struct Inner {
    float seconds = 0;
    std::vector<int> slots;
};

// Holds a field of each kind the tests need, with Inner both on its own and in a list so that
// paths can nest. The initial values matter: a refused text must leave speed at 1.
struct Sample {
    bool flag = false;
    int count = 0;
    float speed = 1;
    std::string label;
    Vec3 where;
    Color tint;
    Shade shade = Shade::Light;
    Inner inner;
    std::vector<Inner> many;
    std::optional<std::vector<bool>> locks;
    void twice(int v) { count = 2 * v; }
};

// The names given here are the ones JSON keys, paths and error messages use, so the texts expected
// below depend on them.
void registerSample() {
    enumeration<Shade>("Shade", {{"Light", 0}, {"Dark", 1}});
    record<Inner>("Inner").field<&Inner::seconds>("seconds").field<&Inner::slots>("slots");
    record<Sample>("Sample")
        .field<&Sample::flag>("flag")
        .field<&Sample::count>("count")
        .field<&Sample::speed>("speed")
        .field<&Sample::label>("label")
        .field<&Sample::where>("where")
        .field<&Sample::tint>("tint")
        .field<&Sample::shade>("shade")
        .field<&Sample::inner>("inner")
        .field<&Sample::many>("many")
        .field<&Sample::locks>("locks")
        .method<&Sample::twice>("twice");
}

// Serves as both the resolver for reading and the namer for writing, so one object can be passed
// to either direction. Sample has no object, component or asset fields; a lookup of one would fail
// with a message.
struct NoRefs : RefContext, RefNamer {
    bool objectRef(HandleId&, const std::string&, std::string& e) override {
        e = "no objects here";
        return false;
    }
    bool componentRef(HandleId&, const std::string&, const TypeDesc&, std::string& e) override {
        e = "no objects here";
        return false;
    }
    void* asset(const TypeDesc&, const std::string&, std::string& e) override {
        e = "no assets here";
        return nullptr;
    }
    std::string objectPath(HandleId) override { return ""; }
    std::string assetName(const void*) override { return ""; }
};

class Reflect : public ::testing::Test {
  protected:
    Reflect() { registerSample(); }
    NoRefs ctx;
    // Members are initialised before the constructor body registers the type, so describe has to
    // return the one descriptor that registration then fills in, not a copy.
    const TypeDesc& desc = describe<Sample>();
};

} // namespace

TEST_F(Reflect, JsonRoundTripKeepsEveryField) {
    Json in = Json::parse(R"({"flag": true, "count": 3, "speed": 2.5, "label": "go",
        "where": [1, 2, 3], "tint": "#FF8000", "shade": "Dark",
        "inner": {"seconds": 60, "slots": [0, 2]}, "many": [{"seconds": 1}, {"seconds": 2}],
        "locks": [true, false]})");
    Sample s;
    std::string err;
    ASSERT_TRUE(recordFromJson(desc, &s, in, ctx, err)) << err;
    EXPECT_EQ(s.shade, Shade::Dark);
    EXPECT_EQ(s.inner.slots, (std::vector<int>{0, 2}));
    // The green part of #FF8000 is hex 80, which is 128, and dividing by 255 gives about 0.502.
    EXPECT_NEAR(s.tint.g, 128.0f / 255.0f, 1e-6);
    Sample back;
    // Sample has no equality operator, so the round trip is judged by comparing the JSON of both
    // objects.
    ASSERT_TRUE(recordFromJson(desc, &back, toJson(desc, &s, ctx), ctx, err)) << err;
    EXPECT_EQ(toJson(desc, &back, ctx), toJson(desc, &s, ctx));
    // An absent optional list stays absent.
    Sample none;
    EXPECT_TRUE(toJson(desc, &none, ctx)["locks"].is_null());
}

TEST_F(Reflect, ErrorsNameTheFieldPath) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // The large values would look valid after wrapping to 32 bits: 4294967297 would become 1, and
    // 4294967296 would become 0, which is Light. The true inside slots shows that a bool is not
    // taken as a number.
    const Case cases[] = {
        {R"({"count": "three"})", "count: expected a whole number"},
        {R"({"count": 2.5})", "count: expected a whole number"},
        {R"({"inner": {"seconds": "x"}})", "inner.seconds: expected a number"},
        {R"({"many": [{"seconds": 1}, {"slots": [1, true]}]})", "many[1].slots[1]: expected a whole number"},
        {R"({"shade": "Grey"})", "shade: \"Grey\" is not a value of Shade"},
        {R"({"speedy": 1})", "speedy: Sample has no field 'speedy'"},
        {R"({"where": [1, 2]})", "where: expected a 3-vector"},
        {R"({"tint": "orange"})", "tint: expected a colour"},
        // Out-of-range numbers are refused, not wrapped or cast with undefined results.
        {R"({"count": 4294967297})", "count: expected a whole number from -2147483648 to 2147483647"},
        {R"({"count": -2147483649})", "count: expected a whole number from"},
        {R"({"count": 1e20})", "count: expected a whole number from"},
        {R"({"speed": 1e39})", "speed: expected a finite number in float range"},
        {R"({"inner": {"seconds": -1e300}})", "inner.seconds: expected a finite number"},
        {R"({"where": [1, 1e39, 0]})", "where: expected a 3-vector as an array of 3 finite numbers"},
        {R"({"shade": 4294967296})", "shade: 4294967296 is not a value of Shade"},
    };
    // A new Sample for each case keeps a partly read record from affecting the next one.
    for (const Case& c : cases) {
        Sample s;
        std::string err;
        EXPECT_FALSE(recordFromJson(desc, &s, Json::parse(c.json), ctx, err)) << c.json;
        // rfind with start 0 can only match at the beginning, so the path must come first in the
        // message; text after the expected part is allowed.
        EXPECT_EQ(err.rfind(c.expected, 0), 0u) << c.json << " gave: " << err;
    }
}

TEST_F(Reflect, TextValuesRefuseNonFiniteAndOutOfRangeNumbers) {
    Sample s;
    for (const char* text : {"inf", "-inf", "nan", "1e39"}) {
        std::string err;
        EXPECT_FALSE(fromText(describe<float>(), &s.speed, text, &ctx, err)) << text;
        EXPECT_EQ(s.speed, 1) << text;
    }
    std::string err;
    EXPECT_FALSE(fromText(describe<int>(), &s.count, "4294967297", &ctx, err));
    // A vector in text form is three numbers separated by spaces, and one that is not finite
    // spoils the whole value.
    EXPECT_FALSE(fromText(describe<Vec3>(), &s.where, "1 nan 2", &ctx, err));
    EXPECT_TRUE(fromText(describe<float>(), &s.speed, "2.5", &ctx, err)) << err;
    EXPECT_EQ(s.speed, 2.5f);
}

TEST_F(Reflect, PathsReachNestedIndexedAndSizedValues) {
    Sample s;
    s.inner.seconds = 12.5f;
    // The second entry has seconds 2 and slots 4, 5, 6, so many[1].slots[2] is 6 and
    // many[1].slots.size is 3.
    s.many = {{1, {}}, {2, {4, 5, 6}}};
    s.locks = std::vector<bool>{true};
    struct Case {
        const char* path;
        const char* text;
    };
    const Case cases[] = {{"inner.seconds", "12.5"},   {"many[1].slots[2]", "6"}, {"many.size", "2"},
                          {"many[1].slots.size", "3"}, {"locks.size", "1"},       {"locks[0]", "true"},
                          {"shade", "Light"}};
    for (const Case& c : cases) {
        PathTarget t;
        size_t size = 0;
        std::string err;
        ASSERT_TRUE(resolvePath(desc, &s, c.path, t, size, err)) << c.path << ": " << err;
        // A path ending in .size has no stored value to point at: isSize is set and the number
        // comes back in size. Otherwise t carries the type and address that toText needs.
        std::string text = t.isSize ? std::to_string(size) : toText(*t.type, t.address);
        EXPECT_EQ(text, c.text) << c.path;
    }
    PathTarget t;
    size_t size = 0;
    std::string err;
    EXPECT_FALSE(resolvePath(desc, &s, "many[5].seconds", t, size, err));
    EXPECT_NE(err.find("out of range"), std::string::npos);
    EXPECT_FALSE(resolvePath(desc, &s, "nope", t, size, err));

    // The address points into s itself, so the text written through it shows up in s.inner.seconds
    // without a commit. It is good only while s exists. A null context is enough because a float
    // needs no reference lookup.
    ASSERT_TRUE(resolvePath(desc, &s, "inner.seconds", t, size, err));
    ASSERT_TRUE(fromText(*t.type, t.address, "3.25", nullptr, err));
    EXPECT_FLOAT_EQ(s.inner.seconds, 3.25f);
    EXPECT_FALSE(fromText(*t.type, t.address, "fast", nullptr, err));
    // Entries of a packed bool list are written back explicitly.
    ASSERT_TRUE(resolvePath(desc, &s, "locks[0]", t, size, err));
    ASSERT_TRUE(fromText(*t.type, t.address, "false", nullptr, err));
    // std::vector<bool> packs its entries into bits, so there is no bool inside the list to point
    // at. The parsed value sits outside the list until this call stores it, and without it
    // locks[0] would stay true.
    commitPath(t);
    EXPECT_FALSE((*s.locks)[0]);
}

TEST_F(Reflect, MethodsAreCalledByNameWithTypedArguments) {
    Sample s;
    const MethodDesc* m = desc.findMethod("twice");
    ASSERT_NE(m, nullptr);
    // The argument kind comes from the signature of twice, and it tells parseArg how to read the
    // text.
    EXPECT_EQ(m->arg, ArgKind::Int);
    Value v;
    ASSERT_TRUE(parseArg(m->arg, "21", v));
    // The text "21" has become the int 21 in v, and twice stores 2 * 21 = 42 in count.
    m->invoke(&s, v);
    EXPECT_EQ(s.count, 42);
    // A fraction is refused for an int argument instead of being cut to 2.
    EXPECT_FALSE(parseArg(ArgKind::Int, "2.5", v));
    // Compares addresses: lookup by name must give the same descriptor object as describe, not an
    // equal one.
    EXPECT_EQ(findType("Sample"), &desc);
}
