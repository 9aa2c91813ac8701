// Assets: named data that lives for the whole run and is shared by reference (data
// assets such as the save-record container, curves, materials, sound clips, sprites).
//
// An asset is found by type and name. It comes from the manifest (assets/assets.json:
// name → {"type": T, "file": "data/x.json"} or {"type": T, "fields": {...}}), filled
// through the type's registered fields, or from a resolver registered for its type
// (sound clips by file name, generated sprites). It is created on first use and kept; a
// type registered with afterLoad<&T::fn>() has fn called once it is filled, before the
// first caller gets it.
#pragma once

#include <engine/reflect/reflect.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Assets {
  public:
    Assets();
    ~Assets();
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    // Folder that holds the manifest and the files it names.
    void setRoot(std::filesystem::path root);
    const std::filesystem::path& root() const { return mRoot; }
    // Reads assets/assets.json (no file: no manifest entries). False with an error on bad data.
    bool loadManifest(std::string& error);

    // Makes a custom-built asset available by name (the registry takes ownership).
    void add(const reflect::TypeDesc& type, const std::string& name, void* object, void (*destroy)(void*));
    // Creates assets of `type` on demand for names the manifest does not list.
    using Resolver = std::function<void*(const std::string& name, std::string& error)>;
    void setResolver(const std::string& typeName, Resolver resolver);

    // The asset `name` of `type` (or of a type derived from it), created on first use;
    // nullptr with an error when unknown or bad.
    void* find(const reflect::TypeDesc& type, const std::string& name, std::string& error);
    template <typename T> T* find(const std::string& name) {
        std::string e;
        return static_cast<T*>(find(reflect::describe<T>(), name, e));
    }
    // Any asset by name (scripts address assets as @Name); sets its type.
    void* findAny(const std::string& name, const reflect::TypeDesc*& type, std::string& error);
    // The name of a loaded asset, empty when unknown.
    std::string nameOf(const void* object) const;
    // Drops every loaded asset (tests).
    void clear();

  private:
    struct Entry {
        const reflect::TypeDesc* type = nullptr;
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    void* create(const std::string& name, const reflect::TypeDesc& type, const reflect::Json& entry,
                 std::string& error);

    std::filesystem::path mRoot;
    std::unique_ptr<reflect::Json> mManifest; // an object, empty until loaded
    std::map<std::string, Entry> mLoaded;
    std::map<std::string, Resolver> mResolvers;
};

} // namespace engine
