// Car tunings: validation and the JSON catalogue (assets/data/cars.json), read and written
// through the tuning's reflected record.
#include <engine/core/log.h>
#include <engine/reflect/reflect.h>
#include <engine/vehicle/car.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace engine::vehicle {

namespace {

// Turns JSON text into a list of car tunings that is never empty, and turns such a list back into
// text. Parsing starts each car from the defaults, decodes its keys one at a time through the
// reflected record, then hands the result to sanitizeTuning, which puts defaults in place of
// numbers outside the ranges tabled here. Problems are collected as text beside the cars instead
// of stopping the parse; the file loader also logs them. Reading and writing both get the record
// through tuningType, which makes sure it is registered first.
struct FloatField {
    const char* name;
    float CarTuning::*member;
    float min, max;
};

// Every number of a tuning with its sane range; the JSON field names are these names.
const FloatField kFloatFields[] = {
    {"mass", &CarTuning::mass, 50, 50000},
    {"centerOfMassHeight", &CarTuning::centerOfMassHeight, -5, 5},
    {"wheelRadius", &CarTuning::wheelRadius, 0.05f, 3},
    {"wheelbase", &CarTuning::wheelbase, 0.3f, 20},
    {"trackWidth", &CarTuning::trackWidth, 0.3f, 10},
    {"connectionHeight", &CarTuning::connectionHeight, -5, 5},
    {"suspensionRestLength", &CarTuning::suspensionRestLength, 0.01f, 3},
    {"suspensionTravel", &CarTuning::suspensionTravel, 0, 3},
    {"suspensionStiffness", &CarTuning::suspensionStiffness, 1, 2000},
    {"dampingCompression", &CarTuning::dampingCompression, 0, 5},
    {"dampingRelaxation", &CarTuning::dampingRelaxation, 0, 5},
    {"rollInfluence", &CarTuning::rollInfluence, 0, 1},
    {"antiRoll", &CarTuning::antiRoll, 0, 1e7f},
    {"maxDriveForce", &CarTuning::maxDriveForce, 0, 1e7f},
    {"topSpeedKmh", &CarTuning::topSpeedKmh, 1, 1000},
    {"reverseSpeedKmh", &CarTuning::reverseSpeedKmh, 0, 1000},
    {"brakeForce", &CarTuning::brakeForce, 0, 1e7f},
    {"handbrakeForce", &CarTuning::handbrakeForce, 0, 1e7f},
    {"grip", &CarTuning::grip, 0.01f, 100},
    {"handbrakeGrip", &CarTuning::handbrakeGrip, 0, 1},
    {"downforce", &CarTuning::downforce, 0, 1000},
    {"aeroDrag", &CarTuning::aeroDrag, 0, 100},
    {"rollingResistance", &CarTuning::rollingResistance, 0, 1},
    {"maxSteerDeg", &CarTuning::maxSteerDeg, 0, 80},
    {"highSpeedSteerDeg", &CarTuning::highSpeedSteerDeg, 0, 80},
    {"steerSpeedDeg", &CarTuning::steerSpeedDeg, 1, 10000},
    {"airDamping", &CarTuning::airDamping, 0, 100},
    {"airUpright", &CarTuning::airUpright, 0, 1000},
    {"airMaxSpin", &CarTuning::airMaxSpin, 0.1f, 100},
    {"nitroConsumption", &CarTuning::nitroConsumption, 0, 10000},
    {"nitroRegenDelay", &CarTuning::nitroRegenDelay, 0, 10000},
    {"nitroRegenRate", &CarTuning::nitroRegenRate, 0, 10000},
    {"boostForce", &CarTuning::boostForce, 0, 1e7f},
    {"boostTopSpeedKmh", &CarTuning::boostTopSpeedKmh, 1, 1000},
};

// Both bounds are exclusive and apply to each axis, so {0.85, 0.01, 2.0} fails on y. The finite
// test also rejects NaN and infinity.
bool validExtents(Vec3 v) {
    auto ok = [](float f) { return std::isfinite(f) && f > 0.01f && f < 20; };
    return ok(v.x) && ok(v.y) && ok(v.z);
}

// The tuning as a reflected record: the catalogue is read and written through it.
const reflect::TypeDesc& tuningType() {
    // Registration has to come before describe, so the catalogue functions work even when nothing
    // was registered at start-up.
    registerCarTuningTypes();
    return reflect::describe<CarTuning>();
}

} // namespace

// The initialiser of a function-local static runs once, so repeated calls register nothing twice.
// A new float needs an entry here and in kFloatFields: without this one its JSON key is reported
// as unknown and formatCarTunings leaves it out, without the other its range goes unchecked.
void registerCarTuningTypes() {
    static const bool registered = [] {
        reflect::enumeration<Drive>(
            "Drive", {{"rear", int(Drive::Rear)}, {"front", int(Drive::Front)}, {"all", int(Drive::All)}});
        auto r = reflect::record<CarTuning>("CarTuning")
                     .field<&CarTuning::name>("name")
                     .field<&CarTuning::drive>("drive")
                     .field<&CarTuning::chassisHalfExtents>("chassisHalfExtents");
        r.field<&CarTuning::mass>("mass")
            .field<&CarTuning::centerOfMassHeight>("centerOfMassHeight")
            .field<&CarTuning::wheelRadius>("wheelRadius")
            .field<&CarTuning::wheelbase>("wheelbase")
            .field<&CarTuning::trackWidth>("trackWidth")
            .field<&CarTuning::connectionHeight>("connectionHeight")
            .field<&CarTuning::suspensionRestLength>("suspensionRestLength")
            .field<&CarTuning::suspensionTravel>("suspensionTravel")
            .field<&CarTuning::suspensionStiffness>("suspensionStiffness")
            .field<&CarTuning::dampingCompression>("dampingCompression")
            .field<&CarTuning::dampingRelaxation>("dampingRelaxation")
            .field<&CarTuning::rollInfluence>("rollInfluence")
            .field<&CarTuning::antiRoll>("antiRoll")
            .field<&CarTuning::maxDriveForce>("maxDriveForce")
            .field<&CarTuning::topSpeedKmh>("topSpeedKmh")
            .field<&CarTuning::reverseSpeedKmh>("reverseSpeedKmh")
            .field<&CarTuning::brakeForce>("brakeForce")
            .field<&CarTuning::handbrakeForce>("handbrakeForce")
            .field<&CarTuning::grip>("grip")
            .field<&CarTuning::handbrakeGrip>("handbrakeGrip")
            .field<&CarTuning::downforce>("downforce")
            .field<&CarTuning::aeroDrag>("aeroDrag")
            .field<&CarTuning::rollingResistance>("rollingResistance")
            .field<&CarTuning::maxSteerDeg>("maxSteerDeg")
            .field<&CarTuning::highSpeedSteerDeg>("highSpeedSteerDeg")
            .field<&CarTuning::steerSpeedDeg>("steerSpeedDeg")
            .field<&CarTuning::airDamping>("airDamping")
            .field<&CarTuning::airUpright>("airUpright")
            .field<&CarTuning::airMaxSpin>("airMaxSpin")
            .field<&CarTuning::nitroConsumption>("nitroConsumption")
            .field<&CarTuning::nitroRegenDelay>("nitroRegenDelay")
            .field<&CarTuning::nitroRegenRate>("nitroRegenRate")
            .field<&CarTuning::boostForce>("boostForce")
            .field<&CarTuning::boostTopSpeedKmh>("boostTopSpeedKmh");
        return true;
    }();
    (void)registered;
}

namespace {} // namespace

// Compares each number with its table row through the member pointer, then checks the chassis box.
// A second call on the same tuning reports nothing, as long as the defaults themselves lie within
// the ranges.
std::vector<std::string> sanitizeTuning(CarTuning& t) {
    std::vector<std::string> problems;
    const CarTuning defaults;
    for (const FloatField& f : kFloatFields) {
        float v = t.*f.member;
        // Bounds are inclusive: a grip of 100 stays, while 100.5 is reported and becomes 1.7.
        if (std::isfinite(v) && v >= f.min && v <= f.max) continue;
        // The message is built before the assignment below, while v still holds the rejected
        // value.
        problems.push_back(fmt::format("field \"{}\" = {} is outside {}..{}; using {}", f.name, v, f.min,
                                       f.max, defaults.*f.member));
        t.*f.member = defaults.*f.member;
    }
    if (!validExtents(t.chassisHalfExtents)) {
        problems.push_back("field \"chassisHalfExtents\" needs three numbers in 0.01..20; using the default");
        // One bad axis replaces all three, so the box never mixes given and default sizes.
        t.chassisHalfExtents = defaults.chassisHalfExtents;
    }
    return problems;
}

CarCatalogue parseCarTunings(std::string_view text, std::string_view source) {
    CarCatalogue out;
    const reflect::TypeDesc& type = tuningType();
    // With exceptions turned off, malformed text yields a discarded value, which the next test
    // catches.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    // The order matters: the lookup of "cars" runs only once doc is known to be an object holding
    // that key.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("cars") || !doc["cars"].is_array()) {
        out.errors.push_back(
            fmt::format("{}: expected an object with a \"cars\" array; using a default car", source));
        out.cars.push_back(CarTuning{});
        return out;
    }
    const nlohmann::json& list = doc["cars"];
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& j = list[i];
        CarTuning t;
        std::string label = fmt::format("{}: cars[{}]", source, i);
        if (!j.is_object()) {
            out.errors.push_back(label + " is not an object; using the default values");
            // A default car still takes the slot, so cars[i] always comes from entry i of the JSON
            // array.
            out.cars.push_back(t);
            continue;
        }
        // The name is read ahead of the loop so that every message about this car can carry it. A
        // name of the wrong type leaves "Car" in the label and is reported by the loop.
        if (j.contains("name") && j["name"].is_string()) t.name = j["name"].get<std::string>();
        label += fmt::format(" (\"{}\")", t.name);
        // Field by field, so that one bad field is reported and keeps its default while
        // the others still land.
        reflect::NoRefs refs;
        // The JSON object iterates in sorted key order, so messages follow the alphabet and not
        // the order in the file.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == kShowroomKey) continue; // the game's garage reads it
            const reflect::FieldDesc* field = type.findField(it.key());
            if (!field) {
                out.errors.push_back(label + fmt::format(": unknown field \"{}\" ignored", it.key()));
                continue;
            }
            // Decoding goes into a copy that is kept only on success, so a value that fails
            // partway, such as an array with a bad last element, can't leave t half changed.
            CarTuning trial = t;
            std::string error;
            if (reflect::fromJson(*field->type, field->address(&trial), it.value(), refs, error))
                t = trial;
            else
                out.errors.push_back(label + fmt::format(": field \"{}\": {}", it.key(), error));
        }
        // Ranges are checked after all keys are in. A mass of 10 decodes without error, is then
        // found below 50, and becomes 1200.
        for (const std::string& problem : sanitizeTuning(t))
            out.errors.push_back(label + ": " + problem);
        out.cars.push_back(t);
    }
    // Reached with an empty list only when the "cars" array has no entries, since each entry adds
    // one car.
    if (out.cars.empty()) {
        out.errors.push_back(fmt::format("{}: no cars listed; using a default car", source));
        out.cars.push_back(CarTuning{});
    }
    return out;
}

// The path doubles as the source name, so each message starts with it. An empty file gives empty
// text, which fails to parse and so ends as one default car with an error.
CarCatalogue loadCarTunings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::error("vehicle: {} not found; using a default car", path);
        return {{CarTuning{}}, {}};
    }
    std::stringstream text;
    text << in.rdbuf();
    CarCatalogue c = parseCarTunings(text.str(), path);
    for (const std::string& e : c.errors)
        log::error("vehicle: {}", e);
    return c;
}

std::string formatCarTunings(const std::vector<CarTuning>& cars) {
    // Six significant digits: the text shows 0.85, not the float's 0.8500000238.
    auto tidy = [](const nlohmann::json& v) -> nlohmann::ordered_json {
        // Rounding goes through text and back: 1234567 is written as 1234570.
        if (v.is_number_float()) return std::stod(fmt::format("{:.6g}", v.get<double>()));
        if (v.is_array()) {
            nlohmann::ordered_json a = nlohmann::ordered_json::array();
            for (const auto& e : v)
                a.push_back(e.is_number() ? std::stod(fmt::format("{:.6g}", e.get<double>())) : 0.0);
            return a;
        }
        // Other values, such as the name, are dumped and parsed again to convert them from the
        // sorted JSON type to the ordered one.
        return nlohmann::ordered_json::parse(v.dump());
    };
    const reflect::TypeDesc& type = tuningType();
    reflect::NoRefs refs;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CarTuning& t : cars) {
        // The ordered type keeps insertion order, so fields appear in the order of the record's
        // field list.
        nlohmann::ordered_json j;
        for (const reflect::FieldDesc& f : type.fields)
            j[f.name] = tidy(reflect::toJson(*f.type, f.address(const_cast<CarTuning*>(&t)), refs));
        list.push_back(j);
    }
    nlohmann::ordered_json doc;
    doc["cars"] = list;
    return doc.dump(2) + "\n";
}

} // namespace engine::vehicle
