// Ready-made effects: assets/data/particles.json, {"presets": {"explosion": {"duration": 1,
// "emitters": [...]}, ...}}, read through the reflected ParticlePreset and ParticleEmitter
// records. Figures are tuned for a car about 4 m long seen from a chase camera 6-10 m away;
// every effect stays within a few hundred live particles (rain about 1,000).
#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/fx/detail/presets.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/registration.h>

#include <nlohmann/json.hpp>

#include <map>

namespace engine::fx {

using detail::Preset;

namespace {

struct PresetFile {
    std::map<std::string, Preset, std::less<>> presets;
};

// The presets of an assets folder, read once per run; a bad preset is reported (file,
// preset, field) and left out, the others still load.
struct PresetFiles {
    std::map<std::filesystem::path, PresetFile> byRoot;
};
const PresetFile& presetsOf(const std::filesystem::path& assetsRoot) {
    std::map<std::filesystem::path, PresetFile>& loaded = Context::current().get<PresetFiles>().byRoot;
    auto it = loaded.find(assetsRoot);
    if (it != loaded.end()) return it->second;
    PresetFile file;
    std::filesystem::path path = assetsRoot / "data" / "particles.json";
    reflect::Json doc;
    std::string error;
    if (assetsRoot.empty()) {
        log::error("fx: no assets folder, so no particle presets");
    } else if (!readDataFile(path, path.string(), doc, error)) {
        log::error("fx: {}", error);
    } else if (!doc.is_object() || !doc.contains("presets") || !doc["presets"].is_object()) {
        log::error("fx: {}: expected an object with a \"presets\" object", path.string());
    } else {
        reflect::NoRefs refs;
        for (auto p = doc["presets"].begin(); p != doc["presets"].end(); ++p) {
            Preset preset;
            if (reflect::recordFromJson(reflect::describe<Preset>(), &preset, p.value(), refs, error))
                file.presets.emplace(p.key(), std::move(preset));
            else
                log::error("fx: {}: preset '{}': {}", path.string(), p.key(), error);
        }
    }
    return loaded.emplace(assetsRoot, std::move(file)).first->second;
}

} // namespace

void detail::registerPresetType() {
    reflect::record<Preset>("ParticlePreset")
        .field<&Preset::duration>("duration")
        .field<&Preset::loop>("loop")
        .field<&Preset::prewarm>("prewarm")
        .field<&Preset::space>("space")
        .field<&Preset::emitters>("emitters");
}

bool applyPreset(ParticleSystem& system, std::string_view name) {
    const PresetFile& file = presetsOf(system.world().assets().root());
    auto it = file.presets.find(name);
    if (it == file.presets.end()) return false;
    const Preset& p = it->second;
    system.emitters = p.emitters;
    system.duration = p.duration;
    system.loop = p.loop;
    system.prewarm = p.prewarm;
    system.space = p.space;
    return true;
}

std::vector<std::string> presetNames(World& world) {
    std::vector<std::string> names;
    for (auto& [n, p] : presetsOf(world.assets().root()).presets)
        names.push_back(n);
    return names;
}

} // namespace engine::fx
