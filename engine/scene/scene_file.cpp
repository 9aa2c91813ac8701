/*
 * Turns JSON scene and prefab data into staged objects in a World. A JsonSceneBuild is driven by
 * repeated calls to step(): parse the file, count the objects, create them from a queue a slice at
 * a time, and finally resolve the references gathered on the way. JsonSceneLoader supplies files,
 * prefabs and generators to the build, and uses the same build to finish a job in one call for
 * objects copied in play and for prefab templates. step() has three outcomes: true means finished,
 * false with an empty error means call again, and false with an error text means the build has
 * failed.
 */
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>
#include <engine/scene/object.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/world.h>

#include <fmt/format.h>

#include <deque>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

using reflect::Json;

namespace {

bool parseJsonFile(const std::filesystem::path& path, const std::string& shownName, Json& out,
                   std::string& error) {
    return readDataFile(path, shownName, out, error);
}

// The text of a string field, or "" when absent or not a string.
std::string textOf(const Json& node, const char* key) {
    if (!node.is_object()) return {};
    auto it = node.find(key);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Counts nodes as written: a list holding one object with two children gives 3. A prefab instance
// or a generator request counts as one, since nothing is expanded here, and anything other than a
// list gives 0.
size_t countNodes(const Json& nodes) {
    size_t n = 0;
    // A lambda cannot name itself, so it receives itself as a parameter in order to recurse into
    // children.
    auto count = [&](auto& self, const Json& node) -> void {
        ++n;
        if (node.is_object() && node.contains("children") && node["children"].is_array())
            for (const Json& c : node["children"])
                self(self, c);
    };
    if (nodes.is_array())
        for (const Json& node : nodes)
            count(count, node);
    return n;
}

// The keys a node may carry once it is ready to become an object. "prefab", "set" and "generate"
// are absent because they are consumed earlier, so a "set" without a "prefab" is rejected as
// unknown. A key added here is accepted by the check in createNode(), which must then also read
// it, or it would be ignored without an error.
const char* const kNodeKeys[] = {"name",     "tag",   "active",     "position",
                                 "rotation", "scale", "components", "children"};

bool isNodeKey(const std::string& k) {
    for (const char* n : kNodeKeys)
        if (k == n) return true;
    return false;
}

// Finds the node at a relative path ("." or "a/b") inside a node tree.
Json* findNodeByPath(Json& node, std::string_view path) {
    // For "a/b" the first pass takes "a" and leaves "b", the second takes "b" and leaves nothing.
    // Empty and "." segments stay on the current node, so "." gives the node itself. Among
    // children of the same name the first wins, with no return to a later one if the rest of the
    // path fails below it. There is no step up: ".." is looked for as a child's name.
    Json* cur = &node;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        Json* next = nullptr;
        if (cur->contains("children") && (*cur)["children"].is_array())
            for (Json& c : (*cur)["children"])
                if (textOf(c, "name") == seg) {
                    next = &c;
                    break;
                }
        if (!next) return nullptr;
        cur = next;
    }
    return cur;
}

} // namespace

// One build: parses a scene file (or takes nodes), creates its objects a slice at a time,
// then resolves every reference. Objects stay staged (inactive) until the caller commits.
class JsonSceneBuild : public SceneBuild, public reflect::RefContext {
  public:
    // `source` only names the data in messages. `parent` is null for a scene, whose top nodes
    // become roots; otherwise the top nodes are created under it. It also decides how lookup()
    // reads absolute paths.
    JsonSceneBuild(JsonSceneLoader& loader, World& world, std::string source, GameObject* parent)
        : mLoader(loader), mWorld(world), mSource(std::move(source)), mParent(parent) {}

    void setFile(std::filesystem::path file) { mFile = std::move(file); }
    // Replaces the parse step, so it has to come before the first step(). The queue later points
    // into mNodes, which must not change from then on.
    void setNodes(Json nodes) {
        mNodes = std::move(nodes);
        mParsed = true;
    }

    bool step(World&, float& progress, std::string& error) override {
        if (!mParsed) {
            Json doc;
            if (!parseJsonFile(mFile, mSource, doc, error)) return false;
            // Only the outer shape is checked here. Each node is checked when it is created, where
            // the message can name the object.
            if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
                error = fmt::format("{}: a scene file is an object with an \"objects\" list", mSource);
                return false;
            }
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects" && it.key() != "name") {
                    error = fmt::format("{}: unknown key '{}' (a scene holds \"objects\")", mSource,
                                        shownText(it.key()));
                    return false;
                }
            mNodes = std::move(doc["objects"]);
            mParsed = true;
            // Parsing takes a whole step of its own and accounts for the first tenth of the
            // progress.
            progress = 0.1f;
            return false;
        }
        if (!mQueued) {
            // The whole count up front (prefab contents, generator output), so the progress
            // of a load over frames rises with every object made and never steps back. A
            // build made at once (a prefab copied in play) reports no progress: no count.
            mTotal = 0;
            // Unbounded builds count the nodes as they stand and run no generator ahead of time;
            // createNode() then runs each one when it reaches it.
            if (mUnbounded)
                mTotal = countNodes(mNodes);
            else if (mNodes.is_array())
                for (const Json& n : mNodes)
                    mTotal += objectsOf(n, true, 0);
            // At least 1, because an empty scene would otherwise divide by zero in the progress
            // below.
            mTotal = std::max<size_t>(1, mTotal);
            // A quarter of the total, rounded up: 10 objects give (10 + 3) / 4 = 3, so a plain
            // scene is made in slices of 3, 3, 3 and 1. Generator requests also use up a place in
            // a slice, so a scene with generators can need more steps.
            mBatch = std::max<size_t>(1, (mTotal + 3) / 4);
            if (!mNodes.is_array()) {
                error = fmt::format("{}: objects must be a list", mSource);
                return false;
            }
            for (const Json& n : mNodes)
                mQueue.push_back({&n, mParent, mSource});
            mQueued = true;
        }
        size_t done = 0;
        while (!mQueue.empty() && (mUnbounded || done < mBatch)) {
            // Taken off the queue before it is processed, because createNode() pushes children and
            // generated nodes onto the front.
            Work w = std::move(mQueue.front());
            mQueue.pop_front();
            // Whatever a component's field reader or a generator may still throw becomes the
            // standard load error naming the file, object and field.
            bool created = false;
            try {
                created = createNode(w, error);
            } catch (const std::exception& e) {
                fail(error, fmt::format("unexpected error: {}", shownText(e.what(), 200)));
            }
            if (!created) return false;
            ++done;
        }
        // Creation covers 0.1 to 0.9: with 3 of 10 objects made this is 0.1 + 0.8 * 0.3 = 0.34.
        // The count can fall short of what is really created, hence the min. The last tenth is
        // granted only when the references are resolved.
        progress = 0.1f + 0.8f * float(std::min(mCreated, mTotal)) / float(mTotal);
        if (!mQueue.empty()) return false;
        // Must wait for the empty queue: a reference may point to an object that comes later in
        // the file.
        if (!resolveRefs(error)) return false;
        progress = 1.0f;
        return true;
    }

    // Filled as objects are created, so after a failed step it still lists the roots made so far.
    // buildNow() depends on that for its clean-up.
    std::vector<GameObject*> roots() const override { return mRoots; }
    void setUnbounded() { mUnbounded = true; }

    // ---- RefContext: references are collected now and resolved once every object exists.
    bool objectRef(HandleId& slot, const std::string& path, std::string&) override {
        // Returns true even if the path leads nowhere; that shows up in resolveRefs(). The holder
        // is kept for relative paths, and where() is taken now because the current component and
        // field will have changed by then. The slot's address is stored, so the field must not
        // move before the build ends.
        mRefs.push_back({&slot, path, mHolder, nullptr, where()});
        return true;
    }
    bool componentRef(HandleId& slot, const std::string& path, const reflect::TypeDesc& type,
                      std::string&) override {
        mRefs.push_back({&slot, path, mHolder, &type, where()});
        return true;
    }
    // Assets do not depend on the objects being built, so they are looked up at once and a missing
    // one fails on the field being read.
    void* asset(const reflect::TypeDesc& type, const std::string& name, std::string& error) override {
        return mWorld.assets().find(type, name, error);
    }

  private:
    // A node to create. Nodes point into mNodes or mOwned (both stable while the build
    // runs), so deep trees are never copied while they load.
    struct Work {
        const Json* node;
        GameObject* parent;
        std::string source;
    };
    // A null `type` asks for the object itself, otherwise for its component of that type.
    struct PendingRef {
        HandleId* slot;
        std::string path;
        GameObject* holder;
        const reflect::TypeDesc* type;
        std::string where;
    };

    // Gives the prefix of an error, for instance "scenes/level.json: /Door: Hinge.speed". The
    // pending path comes first because it describes an object that does not exist yet, while
    // mHolder is then still its parent.
    std::string where() const {
        std::string w = mCurrentSource + ": " +
                        (!mPendingPath.empty() ? mPendingPath
                         : mHolder             ? mHolder->path()
                                               : std::string("/"));
        if (!mComponent.empty()) w += ": " + mComponent + (mField.empty() ? "" : "." + mField);
        return w;
    }

    // Returns false so that a caller can report and leave in one statement.
    bool fail(std::string& error, const std::string& msg) {
        error = where() + ": " + msg;
        return false;
    }

    // Replaces an instance node by the prefab's content with the instance's changes merged in.
    // Lists and single values merge differently: "components" and "children" are appended to the
    // prefab's own, while other node keys replace the prefab's value whole, so a "position" on the
    // instance is not added to the one in the prefab. Only this node is expanded; a child that is
    // itself a prefab instance is expanded when its turn comes in createNode().
    bool expandPrefab(Json& node, const std::string& source, std::string& error) {
        std::string name = node["prefab"].is_string() ? node["prefab"].get<std::string>() : std::string();
        Json base;
        if (!mLoader.readPrefab(name, base, error)) {
            error = fmt::format("{}: {}", source, error);
            return false;
        }
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& k = it.key();
            if (k == "prefab" || k == "set") continue;
            if (k == "components" || k == "children") {
                if (base.contains(k) && !base[k].is_array()) {
                    error = fmt::format("prefabs/{}.json: '{}' must be a list", name, k);
                    return false;
                }
                if (!it.value().is_array()) {
                    error = fmt::format("{}: prefab {}: '{}' must be a list", source, name, k);
                    return false;
                }
                // If the prefab lacks the list, base[k] creates a null value and push_back turns
                // it into an array.
                for (const Json& extra : it.value())
                    base[k].push_back(extra);
            } else if (isNodeKey(k)) {
                base[k] = it.value();
            } else {
                error = fmt::format("{}: prefab {}: unknown key '{}'", source, name, k);
                return false;
            }
        }
        // Applied after the merge, so a path in "set" can also reach children and components that
        // the instance added.
        if (node.contains("set")) {
            const Json& set = node["set"];
            if (!set.is_object()) {
                error =
                    fmt::format("{}: prefab {}: 'set' maps object paths to component fields", source, name);
                return false;
            }
            for (auto it = set.begin(); it != set.end(); ++it) {
                Json* target = findNodeByPath(base, it.key());
                if (!target) {
                    error = fmt::format("{}: prefab {}: 'set' names '{}', which the prefab does not have",
                                        source, name, it.key());
                    return false;
                }
                if (!it.value().is_object()) {
                    error = fmt::format("{}: prefab {}: set.{} maps component types to fields", source, name,
                                        it.key());
                    return false;
                }
                for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
                    // The first component of the type is taken. With two of the same type, the
                    // prefab's own comes before one added by the instance.
                    Json* comp = nullptr;
                    if (target->contains("components") && (*target)["components"].is_array())
                        for (Json& c : (*target)["components"])
                            if (textOf(c, "type") == ct.key()) {
                                comp = &c;
                                break;
                            }
                    if (!comp) {
                        error = fmt::format("{}: prefab {}: '{}' has no {} component to set", source, name,
                                            it.key(), ct.key());
                        return false;
                    }
                    if (!ct.value().is_object()) {
                        error = fmt::format("{}: prefab {}: set.{}.{} maps field names to values", source,
                                            name, it.key(), ct.key());
                        return false;
                    }
                    for (auto f = ct.value().begin(); f != ct.value().end(); ++f)
                        (*comp)[f.key()] = f.value();
                }
            }
        }
        // Done last, since `set` above refers into the old node. The result no longer has "prefab"
        // or "set", which the key check in createNode() would refuse.
        node = std::move(base);
        return true;
    }

    // The objects `node` makes: a prefab with its contents, a generator's output (run here,
    // once, when `runGenerators`: the creation takes the output from mGenerated). What cannot
    // be read counts as one object; creating it reports the error.
    size_t objectsOf(const Json& node, bool runGenerators, int prefabDepth) {
        // The depth limit ends the count for prefabs that contain themselves, directly or through
        // others.
        if (!node.is_object() || prefabDepth > 32) return 1;
        size_t n = 0;
        if (node.contains("generate")) {
            auto it = mLoader.mGenerators.find(textOf(node, "generate"));
            Json out;
            std::string e;
            if (!runGenerators || it == mLoader.mGenerators.end()) return 1;
            try {
                if (!it->second(node, out, e)) return 1;
            } catch (const std::exception&) {
                return 1; // reported when the object is made
            }
            // A generator may return a single object; it is stored as a list so that the creation
            // can treat both alike.
            if (!out.is_array()) out = Json::array({std::move(out)});
            // Keyed by the node's address, which is how createNode() finds the output again. Map
            // entries stay in place while others are added, so the reference and the addresses of
            // nested requests hold during the recursion.
            const Json& kept = mGenerated.emplace(&node, std::move(out)).first->second;
            for (const Json& c : kept)
                n += objectsOf(c, true, prefabDepth);
            return n;
        }
        if (node.contains("prefab")) {
            Json base;
            std::string e;
            if (!node["prefab"].is_string() ||
                !mLoader.readPrefab(node["prefab"].get<std::string>(), base, e))
                return 1;
            // The prefab's own nodes are copied when it is expanded: their generators run then.
            n += objectsOf(base, false, prefabDepth + 1);
        } else {
            n = 1;
        }
        // A prefab instance's extra children are copied with it, as its own nodes are.
        const bool run = runGenerators && !node.contains("prefab");
        // Adds to what the prefab itself holds: a prefab of three objects with one extra child on
        // the instance gives 3 + 1 = 4.
        if (node.contains("children") && node["children"].is_array())
            for (const Json& c : node["children"])
                n += objectsOf(c, run, prefabDepth);
        return n;
    }

    // Handles one queue entry, which is either a generator request, replaced by its output, or a
    // node that becomes one object. Children go onto the queue instead of being created by
    // recursion, so a build can pause between any two objects. On failure, objects already made
    // are left for the caller to deal with.
    bool createNode(Work& w, std::string& error) {
        // Until the object exists, errors are placed at its parent. Clearing the rest keeps the
        // previous node's component and field out of the message.
        mHolder = w.parent;
        mComponent.clear();
        mField.clear();
        mCurrentSource = w.source;
        mPendingPath.clear();
        if (!w.node->is_object()) return fail(error, "each object is a JSON object");
        const Json* current = w.node;

        if (current->contains("generate")) {
            const Json& request = *current;
            std::string gen = textOf(request, "generate");
            auto it = mLoader.mGenerators.find(gen);
            if (it == mLoader.mGenerators.end())
                return fail(error, fmt::format("unknown generator '{}'", shownText(gen)));
            auto made = mGenerated.find(current);
            // Output made during the count is reused, so the generator does not run twice.
            // Otherwise a new mOwned element receives it, since the queue will point into it.
            Json* out = made != mGenerated.end() ? &made->second : &mOwned.emplace_back();
            if (made == mGenerated.end()) {
                // Not run while counting (a generator inside a prefab): its objects join the count.
                std::string e;
                // A generator that failed during the count left nothing in mGenerated, so it runs
                // again here and its error is reported.
                if (!it->second(request, *out, e))
                    return fail(error, fmt::format("generator {}: {}", gen, e));
                if (!out->is_array()) *out = Json::array({std::move(*out)});
                mTotal += countNodes(*out);
            }
            std::string src = w.source + " (generated by " + gen + ")";
            // Pushed in reverse to come out in order: with output [a, b] and a queue of [c], b and
            // then a go to the front, giving [a, b, c]. The parent is the request's own, so the
            // output takes the place of the request and adds no level.
            for (auto rit = out->rbegin(); rit != out->rend(); ++rit)
                mQueue.push_front({&*rit, w.parent, src});
            return true;
        }
        if (current->contains("prefab")) {
            // The shared source node stays untouched; the copy is changed. It has to outlive this
            // call because its children are queued by address, and adding to the end of a deque
            // leaves existing elements where they are.
            Json& expanded = mOwned.emplace_back(*current);
            if (!expandPrefab(expanded, w.source, error)) return false;
            current = &expanded;
        }
        const Json& node = *current;

        if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty())
            return fail(error, "an object needs a non-empty \"name\"");
        std::string name = node["name"].get<std::string>();
        // The slash separates names in object paths, so an object with one in its name could not
        // be addressed.
        if (name.find('/') != std::string::npos)
            return fail(error, fmt::format("object name '{}' contains '/'", shownText(name)));
        // Spelled out by hand so that an unknown key is reported against this object, which has
        // not been created: a root called Door gives "/Door".
        mPendingPath = (w.parent ? w.parent->path() : std::string()) + "/" + name;
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!isNodeKey(it.key()))
                return fail(error, fmt::format("unknown key '{}'", shownText(it.key())));
        mPendingPath.clear();

        GameObject* o = mWorld.createStaged(name, w.parent);
        ++mCreated;
        // Children are queued with their new parent object, so only top nodes and the output of
        // top-level generators match here.
        if (w.parent == mParent) mRoots.push_back(o);
        mHolder = o;

        std::string e;
        if (node.contains("tag")) {
            std::string tag;
            if (!reflect::Leaf<std::string>::fromJson(tag, node["tag"], e)) return fail(error, "tag: " + e);
            o->setTag(tag);
        }
        if (node.contains("active")) {
            bool active = true;
            if (!reflect::Leaf<bool>::fromJson(active, node["active"], e)) return fail(error, "active: " + e);
            o->setActive(active); // staged objects are not live yet: this only records the flag
        }
        Transform& t = o->transform();
        if (node.contains("position")) {
            Vec3 p;
            if (!reflect::Leaf<Vec3>::fromJson(p, node["position"], e)) return fail(error, "position: " + e);
            t.setLocalPosition(p);
        }
        if (node.contains("rotation")) {
            Quat q;
            if (!reflect::Leaf<Quat>::fromJson(q, node["rotation"], e)) return fail(error, "rotation: " + e);
            t.setLocalRotation(q);
        }
        if (node.contains("scale")) {
            Vec3 s;
            if (!reflect::Leaf<Vec3>::fromJson(s, node["scale"], e)) return fail(error, "scale: " + e);
            t.setLocalScale(s);
        }

        if (node.contains("components")) {
            if (!node["components"].is_array()) return fail(error, "\"components\" must be a list");
            if (node["components"].size() > kMaxComponentsPerObject)
                return fail(error, fmt::format("{} components, at most {} on one object",
                                               node["components"].size(), kMaxComponentsPerObject));
            for (const Json& cj : node["components"]) {
                mComponent.clear();
                mField.clear();
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    return fail(error, "each component is an object with a \"type\"");
                std::string typeName = cj["type"].get<std::string>();
                mComponent = typeName;
                const reflect::TypeDesc* type = reflect::findType(typeName);
                if (!type || !type->isComponent)
                    return fail(error, fmt::format("unknown component type '{}'", typeName));
                // registerComponent() leaves this null for abstract types and for those without a
                // default constructor.
                if (!type->construct)
                    return fail(error, fmt::format("{} cannot be created from data", typeName));
                Component* c = o->addComponent(*type);
                if (!c) return fail(error, "could not be added");
                for (auto it = cj.begin(); it != cj.end(); ++it) {
                    const std::string& key = it.key();
                    if (key == "type") continue;
                    // Set before the value is read, because both fail() and a reference collected
                    // by the reader take their location from it.
                    mField = key;
                    if (key == "enabled") {
                        bool en = true;
                        if (!reflect::Leaf<bool>::fromJson(en, it.value(), e)) return fail(error, e);
                        c->setEnabled(en);
                        continue;
                    }
                    // Field access needs the address of the concrete component type, which can
                    // differ from that of its Component base.
                    void* owner = c->reflectAddress();
                    const reflect::FieldDesc* f = type->findField(key, owner);
                    if (!f) return fail(error, fmt::format("{} has no field '{}'", typeName, key));
                    std::string sub;
                    // Passing *this lets reference fields call back into objectRef(),
                    // componentRef() and asset().
                    if (!reflect::fromJson(*f->type, f->address(owner), it.value(), *this, sub, e)) {
                        // `sub` is the place inside the field's value: for a field "points", "[2]"
                        // gives "points[2]" and "x" gives "points.x".
                        if (!sub.empty()) mField = key + (sub[0] == '[' ? sub : "." + sub);
                        return fail(error, e);
                    }
                }
            }
        }
        // From here errors concern the object again, not its last component.
        mComponent.clear();
        mField.clear();

        if (node.contains("children")) {
            if (!node["children"].is_array()) return fail(error, "\"children\" must be a list");
            // Depth-first: children are created before the parent's later siblings.
            const Json& kids = node["children"];
            for (auto rit = kids.rbegin(); rit != kids.rend(); ++rit)
                mQueue.push_front({&*rit, o, w.source});
        }
        return true;
    }

    // Accepts three forms of path: "prefab:name", absolute from a root, and relative to the
    // holder. Any other text is an error, so a bare name is not searched for.
    GameObject* lookup(GameObject* holder, const std::string& path, std::string& error) {
        // Can start a complete nested build of that prefab, with its own queue and references,
        // before this one goes on.
        if (path.rfind("prefab:", 0) == 0) return mLoader.prefab(mWorld, path.substr(7), error);
        if (!path.empty() && path[0] == '/') {
            std::string_view rest(path);
            rest.remove_prefix(1);
            size_t slash = rest.find('/');
            std::string_view rootName = rest.substr(0, slash);
            std::string_view sub =
                slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            // This build's roots first (a scene's own objects), then what already exists.
            for (GameObject* r : mParent ? std::vector<GameObject*>{} : mRoots)
                if (r->name() == rootName) {
                    GameObject* f = sub.empty() ? r : r->findChild(sub);
                    if (f) return f;
                }
            if (mParent) {
                // Climbs to the top of the tree being built into: with a parent at /Level/Room,
                // the path "/Level/Door" is searched from Level before the world is asked.
                GameObject* top = mParent;
                while (top->parent())
                    top = top->parent();
                if (top->name() == rootName) {
                    GameObject* f = sub.empty() ? top : top->findChild(sub);
                    if (f) return f;
                }
            }
            if (GameObject* f = mWorld.findByPath(path)) return f;
            error = fmt::format("no object at '{}'", path);
            return nullptr;
        }
        if (path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0) {
            if (GameObject* f = holder ? holder->findChild(path) : nullptr) return f;
            error = fmt::format("no object at '{}' (relative to {})", path, holder ? holder->path() : "?");
            return nullptr;
        }
        error = fmt::format("'{}' is not an object path (start with /, ./, ../ or prefab:)", path);
        return nullptr;
    }

    // Stops at the first reference that cannot be found; the slots before it are already filled by
    // then. Unlike creation, it is not divided into slices.
    bool resolveRefs(std::string& error) {
        for (PendingRef& r : mRefs) {
            std::string e;
            GameObject* target = lookup(r.holder, r.path, e);
            if (!target) {
                error = r.where + ": " + e;
                return false;
            }
            if (!r.type) {
                *r.slot = target->handle();
                continue;
            }
            // The object exists but may lack the component, which gets a message of its own.
            Component* c = target->getComponent(*r.type);
            if (!c) {
                error = fmt::format("{}: {} has no {} component", r.where, target->path(), r.type->name);
                return false;
            }
            *r.slot = c->handle();
        }
        mRefs.clear();
        return true;
    }

    JsonSceneLoader& mLoader;
    World& mWorld;
    std::string mSource;
    // Null when the build makes scene roots.
    GameObject* mParent;
    std::filesystem::path mFile;
    Json mNodes;
    std::deque<Json> mOwned;                // generated and prefab-expanded nodes (a deque: stable addresses)
    std::map<const Json*, Json> mGenerated; // generator output made while counting, by request
    bool mParsed = false, mQueued = false, mUnbounded = false;
    std::deque<Work> mQueue;
    std::vector<GameObject*> mRoots;
    std::vector<PendingRef> mRefs;
    // mCreated counts objects, while a slice counts queue entries, generator requests included.
    size_t mCreated = 0, mTotal = 1, mBatch = 1;
    // The object being filled, or its parent while it does not exist yet; relative references
    // start from it.
    GameObject* mHolder = nullptr;
    std::string mComponent, mField, mCurrentSource, mPendingPath;
};

// Checks the name and finds the file but does not read it. Errors in the content therefore come
// from the first step(), not from here.
std::unique_ptr<SceneBuild> JsonSceneLoader::begin(World& world, const std::string& name,
                                                   std::string& error) {
    std::string nameError;
    if (!checkDataName(name, "scene name", nameError)) {
        error = fmt::format("no scene named '{}' ({})", shownText(name), nameError);
        return nullptr;
    }
    std::filesystem::path file = find(std::filesystem::path("scenes") / (name + ".json"));
    std::error_code ec;
    // find() returns a path even when nothing was found, so existence is tested here. The
    // error_code overload reports trouble as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("no scene named '{}' (looked for {})", name, file.string());
        return nullptr;
    }
    auto b = std::make_unique<JsonSceneBuild>(*this, world, "scenes/" + name + ".json", nullptr);
    b->setFile(file);
    return b;
}

// Reads from the loader's own root only, not from the search roots. The old list survives if the
// file cannot be read or has the wrong shape, but a non-string entry leaves it partly filled, so
// the result counts only when this returns true.
bool JsonSceneLoader::loadBuildList(std::vector<std::string>& scenes, std::string& error) const {
    Json doc;
    if (!parseJsonFile(mRoot / "scenes" / "build.json", "scenes/build.json", doc, error)) return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = "scenes/build.json: expected {\"scenes\": [names in build order]}";
        return false;
    }
    scenes.clear();
    for (const Json& s : doc["scenes"]) {
        if (!s.is_string()) {
            error = "scenes/build.json: scene names are strings";
            return false;
        }
        scenes.push_back(s.get<std::string>());
    }
    return true;
}

// Roots are searched in the order they were added. Paths are compared as written, so two spellings
// of one directory count as different.
void JsonSceneLoader::addSearchRoot(std::filesystem::path root) {
    if (root.empty() || root == mRoot) return;
    for (const auto& r : mSearchRoots)
        if (r == root) return;
    mSearchRoots.push_back(std::move(root));
}

// The loader's own root takes precedence over the search roots. If no root has the file, the path
// under the own root is returned, which gives the caller's error a place to name.
std::filesystem::path JsonSceneLoader::find(const std::filesystem::path& relative) const {
    std::error_code ec;
    std::filesystem::path own = mRoot / relative;
    if (std::filesystem::is_regular_file(own, ec)) return own;
    for (const auto& r : mSearchRoots)
        if (std::filesystem::is_regular_file(r / relative, ec)) return r / relative;
    return own;
}

// Gives the caller a node of its own to change: expandPrefab() merges into it and prefab() renames
// it.
bool JsonSceneLoader::readPrefab(const std::string& name, Json& node, std::string& error) {
    if (!checkDataName(name, "prefab name", error)) return false;
    std::filesystem::path file = find(std::filesystem::path("prefabs") / (name + ".json"));
    if (!parseJsonFile(file, "prefabs/" + name + ".json", node, error)) return false;
    if (!node.is_object()) {
        error = fmt::format("prefabs/{}.json: a prefab is one object node", name);
        return false;
    }
    return true;
}

// Builds and brings into play in one call. `error` must be empty on entry: the loop runs only
// while it is, and any text in it afterwards is treated as a failure.
bool JsonSceneLoader::buildNow(World& world, const Json& nodes, GameObject* parent, const std::string& source,
                               std::string& error) {
    JsonSceneBuild b(*this, world, source, parent);
    b.setNodes(nodes.is_array() ? nodes : Json::array({nodes}));
    // With the nodes already set, this lets a single step() create everything and resolve the
    // references.
    b.setUnbounded();
    float progress = 0;
    bool finished = false;
    while (!finished && error.empty())
        finished = b.step(world, progress, error);
    if (!error.empty()) {
        // All or nothing: the roots made before the error are removed, so a failed call does not
        // leave half a tree behind.
        for (GameObject* r : b.roots())
            world.destroy(r);
        world.discardStaged();
        return false;
    }
    // New roots have to be committed to the scene. Objects under a parent already have their place
    // and only need activating, if they are live.
    if (!parent) {
        world.commitStaged(b.roots());
    } else {
        for (GameObject* r : b.roots())
            world.activateIfLive(r);
    }
    return true;
}

// Returns the template of a prefab, building it on first use under the template root. It is
// neither committed nor activated here. As in buildNow(), `error` has to be empty on entry.
GameObject* JsonSceneLoader::prefab(World& world, const std::string& name, std::string& error) {
    GameObject* holder = world.templateRoot();
    // Later calls end here without reading the file. It also ends the recursion when a prefab
    // refers to itself by "prefab:": references are resolved after its objects are created, so the
    // template is already found.
    if (GameObject* existing = holder->findChild(name)) return existing;
    Json node;
    if (!readPrefab(name, node, error)) return nullptr;
    // Overrides the name in the file, because the lookups above and below go by the prefab's name.
    node["name"] = name;
    JsonSceneBuild b(*this, world, "prefabs/" + name + ".json", holder);
    b.setNodes(Json::array({node}));
    b.setUnbounded();
    float progress = 0;
    bool finished = false;
    while (!finished && error.empty())
        finished = b.step(world, progress, error);
    if (!error.empty()) return nullptr;
    return holder->findChild(name);
}

} // namespace engine
