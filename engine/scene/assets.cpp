/*
 * Keeps loaded assets by name and hands out raw pointers to them, loading on first request. A
 * lookup tries what is already loaded, then the manifest, then a resolver registered for the
 * wanted type, and stores what it makes so that later lookups return the same object. An asset
 * built from JSON may name others, which go through the same lookup while it is being filled. The
 * root must be set before the manifest is loaded, since both the manifest and the asset files are
 * found under it.
 */
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/data_file.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace engine {
namespace {

// Assets are built from data alone: they cannot reference scene objects.
class AssetRefContext : public reflect::RefContext {
  public:
    explicit AssetRefContext(Assets& assets) : mAssets(assets) {}
    bool objectRef(HandleId&, const std::string&, std::string& e) override {
        e = "assets cannot reference scene objects";
        return false;
    }
    bool componentRef(HandleId&, const std::string&, const reflect::TypeDesc&, std::string& e) override {
        e = "assets cannot reference scene objects";
        return false;
    }
    void* asset(const reflect::TypeDesc& t, const std::string& name, std::string& e) override {
        return mAssets.find(t, name, e);
    }

  private:
    Assets& mAssets;
};

bool readJsonFile(const std::filesystem::path& path, reflect::Json& out, std::string& error) {
    return readDataFile(path, path.string(), out, error);
}

// Compares descriptor addresses along the base chain, so it relies on there being one TypeDesc per
// type. A null `t` gives false.
bool isA(const reflect::TypeDesc* t, const reflect::TypeDesc& wanted) {
    for (; t; t = t->base)
        if (t == &wanted) return true;
    return false;
}

} // namespace

// The manifest starts as an empty object so that lookups can query it even if none is ever loaded.
Assets::Assets() : mManifest(std::make_unique<reflect::Json>(reflect::Json::object())) {}
Assets::~Assets() {
    clear();
}

void Assets::setRoot(std::filesystem::path root) {
    mRoot = std::move(root);
}

bool Assets::loadManifest(std::string& error) {
    std::filesystem::path p = mRoot / "assets.json";
    std::error_code ec;
    // A missing manifest is not an error: added assets and resolvers work without one. A failure
    // of exists() itself also returns false and ends here.
    if (!std::filesystem::exists(p, ec)) return true;
    // Parsed into a local first, so a bad file leaves the manifest already in place untouched.
    reflect::Json j;
    if (!readJsonFile(p, j, error)) return false;
    if (!j.is_object()) {
        error = p.string() + ": expected an object of asset names";
        return false;
    }
    *mManifest = std::move(j);
    return true;
}

void Assets::add(const reflect::TypeDesc& type, const std::string& name, void* object,
                 void (*destroy)(void*)) {
    // Replacing a name destroys the old object, so pointers given out for it must no longer be
    // used. An object added with a null `destroy` is never freed here and stays its owner's
    // concern.
    auto it = mLoaded.find(name);
    if (it != mLoaded.end() && it->second.destroy) it->second.destroy(it->second.object);
    mLoaded[name] = Entry{&type, object, destroy};
}

void Assets::setResolver(const std::string& typeName, Resolver resolver) {
    mResolvers[typeName] = std::move(resolver);
}

void* Assets::create(const std::string& name, const reflect::TypeDesc& type, const reflect::Json& entry,
                     std::string& error) {
    if (!type.construct) {
        error = "asset " + name + ": type " + type.name + " cannot be built from data";
        return nullptr;
    }
    reflect::Json fields = reflect::Json::object();
    std::string where = "assets.json";
    // 'file' wins when an entry has both keys. With neither, the object is filled from an empty
    // JSON object.
    if (entry.contains("file")) {
        if (!entry["file"].is_string()) {
            error = "assets.json: " + name + ": 'file' must be a file name";
            return nullptr;
        }
        const std::string& relative = entry["file"].get_ref<const std::string&>();
        // Has to come before the join: with an absolute path on the right, the filesystem's /
        // operator drops the root.
        if (!checkDataPath(relative, "file under the assets folder", error)) {
            error = "assets.json: " + name + ": " + error;
            return nullptr;
        }
        std::filesystem::path file = mRoot / relative;
        where = file.string();
        if (!readJsonFile(file, fields, error)) return nullptr;
    } else if (entry.contains("fields")) {
        fields = entry["fields"];
    }
    void* object = type.construct();
    AssetRefContext ctx(*this);
    std::string e;
    bool filled = false;
    // An exception becomes an ordinary error, so the object constructed above is still destructed
    // on that path.
    try {
        filled = reflect::recordFromJson(type, object, fields, ctx, e);
    } catch (const std::exception& x) {
        e = std::string("unexpected error: ") + x.what();
    }
    if (!filled) {
        type.destruct(object);
        error = where + ": asset " + name + ": " + e;
        return nullptr;
    }
    // The hook sees a completely filled object, and runs before the entry is stored, so no lookup
    // can return the asset until it has finished.
    if (type.loaded) type.loaded(object);
    mLoaded[name] = Entry{&type, object, type.destruct};
    return object;
}

void* Assets::find(const reflect::TypeDesc& type, const std::string& name, std::string& error) {
    // Names come from data files and end up in file paths (clips, sprites): plain names only.
    if (!checkDataName(name, "asset name", error)) return nullptr;
    auto it = mLoaded.find(name);
    if (it != mLoaded.end()) {
        // A derived asset satisfies a request for its base type, but not the reverse. Names are
        // shared by all types, so a mismatch is an error and does not fall through to the manifest
        // or a resolver.
        if (isA(it->second.type, type)) return it->second.object;
        error = "asset " + name + " is a " + it->second.type->name + ", not a " + type.name;
        return nullptr;
    }
    if (mManifest->contains(name)) {
        const reflect::Json& entry = (*mManifest)[name];
        std::string typeName = entry.is_object() && entry.contains("type") && entry["type"].is_string()
                                   ? entry["type"].get<std::string>()
                                   : std::string();
        const reflect::TypeDesc* t = reflect::findType(typeName);
        if (!t || !t->isAsset) {
            error = "assets.json: " + name + ": unknown asset type '" + typeName + "'";
            return nullptr;
        }
        // Checked before anything is built or read from disk. The object is then made as the
        // entry's own type, which may derive from the one asked for.
        if (!isA(t, type)) {
            error = "asset " + name + " is a " + t->name + ", not a " + type.name;
            return nullptr;
        }
        return create(name, *t, entry, error);
    }
    for (const reflect::TypeDesc* t = &type; t; t = nullptr) {
        // Looked up by the exact type requested; a resolver registered for one of its bases is not
        // tried.
        auto r = mResolvers.find(t->name);
        if (r != mResolvers.end()) {
            void* object = nullptr;
            try {
                object = r->second(name, error);
            } catch (const std::exception& x) {
                error = "asset " + name + ": " + x.what();
            }
            // The object now belongs to this class and is freed with type.destruct, so a resolver
            // must return one that function can take. A null result is not stored, so the next
            // request asks the resolver again.
            if (object) mLoaded[name] = Entry{&type, object, type.destruct};
            return object;
        }
    }
    error = "no " + (type.name.empty() ? std::string("asset") : type.name) + " named '" + name + "'";
    return nullptr;
}

// Takes the type from the loaded entry or the manifest. Resolvers play no part, because they are
// chosen by type and the caller gives none.
void* Assets::findAny(const std::string& name, const reflect::TypeDesc*& type, std::string& error) {
    if (!checkDataName(name, "asset name", error)) return nullptr;
    auto it = mLoaded.find(name);
    if (it == mLoaded.end() && mManifest->contains(name)) {
        const reflect::Json& entry = (*mManifest)[name];
        const reflect::TypeDesc* t = entry.is_object() && entry.contains("type") && entry["type"].is_string()
                                         ? reflect::findType(entry["type"].get<std::string>())
                                         : nullptr;
        if (!t) {
            error = "assets.json: " + name + ": unknown asset type";
            return nullptr;
        }
        if (!find(*t, name, error)) return nullptr;
        // The earlier iterator was the end; the entry exists only since find() stored it.
        it = mLoaded.find(name);
    }
    if (it == mLoaded.end()) {
        error = "no asset named '" + name + "'";
        return nullptr;
    }
    type = it->second.type;
    return it->second.object;
}

// Searches all entries in turn. An empty string means the object is not held here.
std::string Assets::nameOf(const void* object) const {
    for (auto& [n, e] : mLoaded)
        if (e.object == object) return n;
    return {};
}

// The manifest and resolvers stay, so a later lookup builds assets anew. Objects go in the map's
// order, not the order of loading, so a destroy function must not rely on another asset still
// being alive.
void Assets::clear() {
    for (auto& [n, e] : mLoaded)
        if (e.destroy) e.destroy(e.object);
    mLoaded.clear();
}

} // namespace engine
