// Car tunings: validation, the built-in models and the JSON catalogue.
#include <engine/core/log.h>
#include <engine/vehicle/car.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <sstream>

namespace engine::vehicle {

namespace {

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

const char* driveName(Drive d) {
    switch (d) {
    case Drive::Rear: return "rear";
    case Drive::Front: return "front";
    case Drive::All: return "all";
    }
    return "rear";
}

bool parseDrive(const std::string& s, Drive& out) {
    if (s == "rear") out = Drive::Rear;
    else if (s == "front") out = Drive::Front;
    else if (s == "all") out = Drive::All;
    else return false;
    return true;
}

bool validExtents(Vec3 v) {
    auto ok = [](float f) { return std::isfinite(f) && f > 0.01f && f < 20; };
    return ok(v.x) && ok(v.y) && ok(v.z);
}

CarTuning makeCar(const char* name) {
    CarTuning t;
    t.name = name;
    return t;
}

std::vector<CarTuning> makeBuiltIns() {
    std::vector<CarTuning> cars;
    // 0: forgiving starter: modest power, wide steering, strong grip for its speed.
    CarTuning starter = makeCar("Starter");
    starter.mass = 1150;
    starter.maxDriveForce = 5200;
    starter.topSpeedKmh = 140;
    starter.grip = 1.6f;
    starter.maxSteerDeg = 34;
    starter.highSpeedSteerDeg = 10;
    starter.boostForce = 3800;
    starter.boostTopSpeedKmh = 170;
    cars.push_back(starter);
    // 1: light roadster, quicker and a little twitchier.
    CarTuning roadster = makeCar("Roadster");
    roadster.mass = 1050;
    roadster.chassisHalfExtents = {0.8f, 0.28f, 1.9f};
    roadster.wheelbase = 2.45f;
    roadster.maxDriveForce = 5600;
    roadster.topSpeedKmh = 160;
    roadster.grip = 1.7f;
    roadster.boostForce = 4200;
    roadster.boostTopSpeedKmh = 190;
    cars.push_back(roadster);
    // 2: all-wheel-drive rally car: soft, long suspension for rough landings.
    CarTuning rally = makeCar("Rally");
    rally.mass = 1250;
    rally.drive = Drive::All;
    rally.maxDriveForce = 7200;
    rally.topSpeedKmh = 170;
    rally.suspensionRestLength = 0.36f;
    rally.suspensionTravel = 0.26f;
    rally.suspensionStiffness = 38;
    rally.grip = 1.9f;
    rally.boostForce = 5000;
    rally.boostTopSpeedKmh = 205;
    cars.push_back(rally);
    // 3: coupe: fast and planted.
    CarTuning coupe = makeCar("Coupe");
    coupe.mass = 1300;
    coupe.maxDriveForce = 8200;
    coupe.topSpeedKmh = 190;
    coupe.grip = 1.8f;
    coupe.downforce = 1.6f;
    coupe.highSpeedSteerDeg = 7;
    coupe.boostForce = 6000;
    coupe.boostTopSpeedKmh = 225;
    cars.push_back(coupe);
    // 4: heavy muscle car: huge power, less grip, wants care in corners.
    CarTuning muscle = makeCar("Muscle");
    muscle.mass = 1550;
    muscle.chassisHalfExtents = {0.9f, 0.32f, 2.2f};
    muscle.wheelbase = 2.8f;
    muscle.trackWidth = 1.7f;
    muscle.maxDriveForce = 11000;
    muscle.topSpeedKmh = 210;
    muscle.grip = 1.6f;
    muscle.maxSteerDeg = 30;
    muscle.highSpeedSteerDeg = 6;
    muscle.brakeForce = 17000;
    muscle.boostForce = 8000;
    muscle.boostTopSpeedKmh = 250;
    cars.push_back(muscle);
    // 5: top car: all-wheel drive, low, lots of downforce and the strongest nitro.
    CarTuning hyper = makeCar("Hyper");
    hyper.mass = 1400;
    hyper.drive = Drive::All;
    hyper.chassisHalfExtents = {0.9f, 0.26f, 2.15f};
    hyper.centerOfMassHeight = -0.32f;
    hyper.suspensionRestLength = 0.26f;
    hyper.suspensionStiffness = 55;
    hyper.maxDriveForce = 13000;
    hyper.topSpeedKmh = 250;
    hyper.grip = 2.1f;
    hyper.downforce = 2.4f;
    hyper.highSpeedSteerDeg = 6;
    hyper.brakeForce = 20000;
    hyper.boostForce = 10000;
    hyper.boostTopSpeedKmh = 300;
    cars.push_back(hyper);
    return cars;
}

}  // namespace

std::vector<std::string> sanitizeTuning(CarTuning& t) {
    std::vector<std::string> problems;
    const CarTuning defaults;
    for (const FloatField& f : kFloatFields) {
        float v = t.*f.member;
        if (std::isfinite(v) && v >= f.min && v <= f.max) continue;
        problems.push_back(fmt::format("field \"{}\" = {} is outside {}..{}; using {}", f.name, v, f.min, f.max,
                                       defaults.*f.member));
        t.*f.member = defaults.*f.member;
    }
    if (!validExtents(t.chassisHalfExtents)) {
        problems.push_back("field \"chassisHalfExtents\" needs three numbers in 0.01..20; using the default");
        t.chassisHalfExtents = defaults.chassisHalfExtents;
    }
    return problems;
}

const std::vector<CarTuning>& builtInCarTunings() {
    static const std::vector<CarTuning> cars = makeBuiltIns();
    return cars;
}

CarCatalogue parseCarTunings(std::string_view text, std::string_view source) {
    CarCatalogue out;
    const auto& builtIn = builtInCarTunings();
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("cars") || !doc["cars"].is_array()) {
        out.errors.push_back(fmt::format("{}: expected an object with a \"cars\" array; using the built-in cars", source));
        out.cars = builtIn;
        return out;
    }
    const nlohmann::json& list = doc["cars"];
    for (size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& j = list[i];
        CarTuning t = i < builtIn.size() ? builtIn[i] : CarTuning{};
        std::string label = fmt::format("{}: cars[{}]", source, i);
        if (!j.is_object()) {
            out.errors.push_back(label + " is not an object; using the built-in values");
            out.cars.push_back(t);
            continue;
        }
        if (j.contains("name")) {
            if (j["name"].is_string()) t.name = j["name"].get<std::string>();
            else out.errors.push_back(label + ": field \"name\" must be a string");
        }
        label += fmt::format(" (\"{}\")", t.name);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const nlohmann::json& v = it.value();
            if (key == "name") continue;
            if (key == "drive") {
                Drive d;
                if (v.is_string() && parseDrive(v.get<std::string>(), d)) t.drive = d;
                else out.errors.push_back(label + ": field \"drive\" must be \"rear\", \"front\" or \"all\"");
                continue;
            }
            if (key == "chassisHalfExtents") {
                if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
                    Vec3 e{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
                    if (validExtents(e)) t.chassisHalfExtents = e;
                    else out.errors.push_back(label + ": field \"chassisHalfExtents\" needs numbers in 0.01..20");
                } else {
                    out.errors.push_back(label + ": field \"chassisHalfExtents\" must be an array of three numbers");
                }
                continue;
            }
            const FloatField* field = nullptr;
            for (const FloatField& f : kFloatFields)
                if (key == f.name) field = &f;
            if (!field) {
                out.errors.push_back(label + fmt::format(": unknown field \"{}\" ignored", key));
                continue;
            }
            if (!v.is_number()) {
                out.errors.push_back(label + fmt::format(": field \"{}\" must be a number", key));
                continue;
            }
            float value = v.get<float>();
            if (!std::isfinite(value) || value < field->min || value > field->max) {
                out.errors.push_back(label + fmt::format(": field \"{}\" = {} is outside {}..{}", key, value,
                                                         field->min, field->max));
                continue;
            }
            t.*field->member = value;
        }
        out.cars.push_back(t);
    }
    if (out.cars.empty()) {
        out.errors.push_back(fmt::format("{}: no cars listed; using the built-in cars", source));
        out.cars = builtIn;
    }
    return out;
}

CarCatalogue loadCarTunings(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::info("vehicle: {} not found; using the built-in cars", path);
        return {builtInCarTunings(), {}};
    }
    std::stringstream text;
    text << in.rdbuf();
    CarCatalogue c = parseCarTunings(text.str(), path);
    for (const std::string& e : c.errors) log::error("vehicle: {}", e);
    return c;
}

std::string formatCarTunings(const std::vector<CarTuning>& cars) {
    // Six significant digits: the text shows 0.85, not the float's 0.8500000238.
    auto tidy = [](float v) { return std::stod(fmt::format("{:.6g}", v)); };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CarTuning& t : cars) {
        nlohmann::ordered_json j;
        j["name"] = t.name;
        j["drive"] = driveName(t.drive);
        j["chassisHalfExtents"] = {tidy(t.chassisHalfExtents.x), tidy(t.chassisHalfExtents.y),
                                   tidy(t.chassisHalfExtents.z)};
        for (const FloatField& f : kFloatFields) j[f.name] = tidy(t.*f.member);
        list.push_back(j);
    }
    nlohmann::ordered_json doc;
    doc["cars"] = list;
    return doc.dump(2) + "\n";
}

}  // namespace engine::vehicle
