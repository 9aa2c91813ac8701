// The animation module's types as the scene loader sees them (clips, controllers and the
// Animator), and the resolver that finds a clip by name: a JSON file in the clips folder,
// else a ready-made clip.
#include <engine/anim/anim.h>

#include <engine/scene/assets.h>
#include <engine/scene/registration.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine::anim {

namespace {
// Reads the whole file and parses it into `out`. On failure `error` begins with the file's path,
// so the caller can pass it on unchanged.
bool readFile(const std::filesystem::path& p, reflect::Json& out, std::string& error) {
    std::ifstream in(p);
    if (!in) {
        error = p.string() + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next check turns into an error message.
    out = reflect::Json::parse(ss.str(), nullptr, false);
    if (out.is_discarded()) {
        error = p.string() + ": not valid JSON";
        return false;
    }
    return true;
}
} // namespace

void registerAnimTypes(Assets& assets, std::filesystem::path clipsDir) {
    // The numbers in these three enumerations are written by hand and must match the order of the
    // enumerators in anim.h. Inserting one in the middle there without renumbering here would make
    // a name in scene data load as a different value.
    reflect::enumeration<ParameterType>("AnimatorParameterType",
                                        {{"Trigger", 0}, {"Bool", 1}, {"Int", 2}, {"Float", 3}});
    reflect::enumeration<ConditionMode>(
        "AnimatorConditionMode",
        {{"If", 0}, {"IfNot", 1}, {"Equals", 2}, {"NotEqual", 3}, {"Greater", 4}, {"Less", 5}});
    reflect::enumeration<UpdateMode>("AnimatorUpdateMode", {{"Scaled", 0}, {"Unscaled", 1}});
    registerAsset<AnimationClip>("AnimationClip")
        .field<&AnimationClip::length>("length")
        .field<&AnimationClip::loop>("loop")
        .field<&AnimationClip::tracks>("tracks")
        .field<&AnimationClip::events>("events");
    reflect::record<AnimatorParameter>("AnimatorParameter")
        .field<&AnimatorParameter::name>("name")
        .field<&AnimatorParameter::type>("type")
        .field<&AnimatorParameter::defaultValue>("defaultValue");
    reflect::record<AnimatorCondition>("AnimatorCondition")
        .field<&AnimatorCondition::parameter>("parameter")
        .field<&AnimatorCondition::mode>("mode")
        .field<&AnimatorCondition::threshold>("threshold");
    reflect::record<AnimatorState>("AnimatorState")
        .field<&AnimatorState::name>("name")
        .field<&AnimatorState::clip>("clip")
        .field<&AnimatorState::speed>("speed");
    reflect::record<AnimatorTransition>("AnimatorTransition")
        .field<&AnimatorTransition::from>("from")
        .field<&AnimatorTransition::to>("to")
        .field<&AnimatorTransition::trigger>("trigger")
        .field<&AnimatorTransition::conditions>("conditions")
        .field<&AnimatorTransition::exitTime>("exitTime")
        .field<&AnimatorTransition::duration>("duration")
        .field<&AnimatorTransition::canTransitionToSelf>("canTransitionToSelf");
    registerAsset<AnimatorController>("AnimatorController")
        .field<&AnimatorController::parameters>("parameters")
        .field<&AnimatorController::states>("states")
        .field<&AnimatorController::transitions>("transitions")
        .field<&AnimatorController::defaultState>("defaultState");
    // The three methods made callable by name each take a single string. playAt, crossFade and the
    // setters for bools, ints and floats need two arguments and are reachable from C++ only.
    registerComponent<Animator>("Animator")
        .field<&Animator::parameters>("parameters")
        .field<&Animator::states>("states")
        .field<&Animator::transitions>("transitions")
        .field<&Animator::defaultState>("defaultState")
        .field<&Animator::controller>("controller")
        .field<&Animator::updateMode>("updateMode")
        .field<&Animator::speed>("speed")
        .field<&Animator::keepStateOnDisable>("keepStateOnDisable")
        .method<&Animator::setTrigger>("SetTrigger")
        .method<&Animator::resetTrigger>("ResetTrigger")
        .method<&Animator::play>("Play");

    // The lambda keeps its own copy of clipsDir because it is called long after this function has
    // returned. Each successful call hands over a newly allocated clip and keeps no pointer to it.
    assets.setResolver("AnimationClip", [clipsDir](const std::string& name, std::string& error) -> void* {
        // A name must be one plain file name, so that the path built below stays directly inside
        // clipsDir: "ui/pop" and ".." are refused, and so is "a..b". An empty name would otherwise
        // look for a file called ".json".
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find("..") != std::string::npos) {
            error = "'" + name + "' is not an animation clip name";
            return nullptr;
        }
        std::filesystem::path file = clipsDir / (name + ".json");
        std::error_code ec;
        // With the error_code overload a failed lookup does not throw. It counts as "no such file"
        // and the ready-made clips are tried.
        if (std::filesystem::exists(file, ec)) {
            reflect::Json j;
            // A file that exists but cannot be read or parsed is an error, even when a ready-made
            // clip has the same name. Falling back would hide the broken file.
            if (!readFile(file, j, error)) return nullptr;
            // Held by a unique_ptr so that a half-filled clip is freed when clipFromJson fails.
            auto clip = std::make_unique<AnimationClip>();
            std::string e;
            if (!clipFromJson(j, *clip, e)) {
                error = file.string() + ": " + e;
                return nullptr;
            }
            return clip.release();
        }
        // Hands out a copy, so both paths return an object of the same kind and the ready-made
        // clip itself is never given away.
        if (const AnimationClip* c = builtinClip(name)) return new AnimationClip(*c);
        error =
            "no animation clip '" + name + "' (no " + file.string() + " and no ready-made clip of that name)";
        return nullptr;
    });
}

} // namespace engine::anim
