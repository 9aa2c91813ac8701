/*
 * Turns the save record into XML text or JSON and back, refusing input with a wrong value type or
 * a negative coin, amount or price. One visitor, forEachField, supplies the names and order of the
 * fields; the four converters walk it with a lambda, and overloads of writeValue, parseValue,
 * jsonValue and toJson pick the treatment from the field's type. Both readers fill a local record,
 * run selectorSaveRangeError over it and return it only on success, so a caller does not receive a
 * half-read one. The functions share no mutable state and may be called in any order.
 */
#include "core/SelectorSave.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <charconv>
#include <limits>

namespace {

// Calls v(name, field) for every field of the record, in serialised order.
template <typename Save, typename Visitor> void forEachField(Save& s, Visitor&& v) {
    // These strings are the element names in stored records and the keys in the authored JSON.
    // After a rename, the XML reader would skip the old element as unknown and leave the field at
    // its default, while the JSON reader would report an error.
    v("Coins", s.Coins);
    v("RestoreCoins", s.RestoreCoins);
    v("FocusedItem", s.FocusedItem);
    v("Pos_Save_Index", s.Pos_Save_Index);
    v("Locked", s.Locked);
    v("RestoreLocked", s.RestoreLocked);
    v("ItemsAmount", s.ItemsAmount);
    v("RestoreItemsAmount", s.RestoreItemsAmount);
    v("car1Color_Cost", s.car1Color_Cost);
    v("car2Color_Cost", s.car2Color_Cost);
    v("car3Color_Cost", s.car3Color_Cost);
    v("car4Color_Cost", s.car4Color_Cost);
    v("car5Color_Cost", s.car5Color_Cost);
    v("car6Color_Cost", s.car6Color_Cost);
    v("car1Color_Locked", s.car1Color_Locked);
    v("car2Color_Locked", s.car2Color_Locked);
    v("car3Colorr_Locked", s.car3Colorr_Locked);
    v("car4Color_Locked", s.car4Color_Locked);
    v("car5Color_Locked", s.car5Color_Locked);
    v("car6Color_Locked", s.car6Color_Locked);
    v("selectedColor_Index", s.selectedColor_Index);
    v("itemSelectedIndex", s.itemSelectedIndex);
    v("UseMaterialChanger", s.UseMaterialChanger);
    v("MaterialIndex", s.MaterialIndex);
    v("RestoreMaterialIndex", s.RestoreMaterialIndex);
    v("UseActiveMesh", s.UseActiveMesh);
    v("ActiveMeshIndex", s.ActiveMeshIndex);
    v("RestoreActiveMeshIndex", s.RestoreActiveMeshIndex);
}

// Must equal the number of v(...) calls in forEachField: selectorSaveFromXml sizes its seen array
// with it and indexes that array by visit position, so an added field without a raised count would
// write past the end.
constexpr int kFieldCount = 28;

// Element name of a list entry, after the entry type.
template <typename T> constexpr const char* entryName() {
    // The names serve both directions: the writer creates entries with them and the reader looks
    // up children by them, so the two cannot drift apart.
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, bool>)
        return "boolean";
    else
        return "string";
}

// ---- Writing ------------------------------------------------------------------------

struct StringWriter : pugi::xml_writer {
    // Collects the output by appending, because pugixml may deliver a document in several chunks.
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void writeValue(pugi::xml_node e, int v) {
    e.text().set(v);
}
void writeValue(pugi::xml_node e, bool v) {
    e.text().set(v ? "true" : "false");
}
void writeValue(pugi::xml_node e, const std::string& v) {
    // An empty string stays an empty element (<string />).
    if (!v.empty()) e.append_child(pugi::node_pcdata).set_value(v.c_str());
}

// ---- Reading ------------------------------------------------------------------------

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text content of an element: its text and CDATA children joined (nested elements and
// their text are not part of it).
std::string textOf(pugi::xml_node e) {
    std::string s;
    for (pugi::xml_node c : e.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
    return s;
}

// The result points into s, so the string has to outlive it; the parsers below therefore keep
// textOf's result in a named local rather than passing a temporary.
std::string_view trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b]))
        ++b;
    while (e > b && isXmlSpace(s[e - 1]))
        --e;
    return std::string_view(s).substr(b, e - b);
}

bool parseValue(pugi::xml_node e, int& out) {
    std::string text = textOf(e);
    std::string_view t = trimmed(text);
    // std::from_chars does not accept a leading plus, so it is removed first: " +4 " is trimmed to
    // "+4" and read as 4. The second test stops "+-4" from passing as -4 once its plus is gone.
    if (!t.empty() && t[0] == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '-') return false;
    }
    if (t.empty()) return false;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // Both conditions are needed: ec reports text without digits or a number too large for int,
    // and the end check rejects leftovers, as in "12x", where parsing stops after 12.
    return ec == std::errc() && end == t.data() + t.size();
}

bool parseValue(pugi::xml_node e, bool& out) {
    std::string text = textOf(e);
    std::string_view t = trimmed(text);
    if (t == "true" || t == "1")
        out = true;
    else if (t == "false" || t == "0")
        out = false;
    else
        return false;
    return true;
}

bool parseValue(pugi::xml_node e, std::string& out) {
    // Not trimmed, unlike numbers and booleans, since spaces can be part of a string's value.
    out = textOf(e);
    return true;
}

// xsi:nil="true" on a list element: the serialiser's way of saying "no list".
bool isNil(pugi::xml_node e) {
    std::string_view v = e.attribute("xsi:nil").value();
    return v == "true" || v == "1";
}

template <typename T> bool parseValue(pugi::xml_node e, SaveList<T>& out) {
    if (isNil(e)) {
        out.reset();
        return true;
    }
    // The list is created before any entry is read, so an empty element yields an empty list
    // instead of no list. Entries with another element name are passed over, and one unreadable
    // entry fails the whole list.
    out.emplace();
    for (pugi::xml_node c : e.children(entryName<T>())) {
        T v{};
        if (!parseValue(c, v)) return false;
        out->push_back(v);
    }
    return true;
}

// ---- JSON ---------------------------------------------------------------------------

using Json = nlohmann::json;

bool jsonValue(const Json& j, int& out, std::string& why) {
    if (j.is_number_integer()) {
        // Unsigned values are compared as 64-bit unsigned before any conversion. Read as signed
        // straight away, 18446744073709551615 would become -1 and pass the range test.
        bool fits = j.is_number_unsigned()
                        ? j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                        : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              j.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (fits) {
            out = int(j.get<std::int64_t>());
            return true;
        }
    }
    why = "expected a 32-bit integer, got " + j.dump();
    return false;
}

// Stricter than the XML reader: the numbers 1 and 0 are refused here, although the texts "1" and
// "0" count as booleans in XML.
bool jsonValue(const Json& j, bool& out, std::string& why) {
    if (j.is_boolean()) {
        out = j.get<bool>();
        return true;
    }
    why = "expected true or false, got " + j.dump();
    return false;
}

bool jsonValue(const Json& j, std::string& out, std::string& why) {
    if (j.is_string()) {
        out = j.get<std::string>();
        return true;
    }
    why = "expected a string, got " + j.dump();
    return false;
}

template <typename T> bool jsonValue(const Json& j, SaveList<T>& out, std::string& why) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_array()) {
        why = "expected a list or null, got " + j.dump();
        return false;
    }
    out.emplace();
    for (size_t i = 0; i < j.size(); ++i) {
        T v{};
        if (!jsonValue(j[i], v, why)) {
            // Puts the entry position in front of the inner message, giving for example "[2]:
            // expected true or false, got 1". selectorSaveFromJson recognises the leading bracket
            // and joins it directly to the field name.
            why = "[" + std::to_string(i) + "]: " + why;
            return false;
        }
        out->push_back(v);
    }
    return true;
}

Json toJson(int v) {
    return v;
}
Json toJson(bool v) {
    return v;
}
template <typename T> Json toJson(const SaveList<T>& v) {
    // An absent list becomes null and an empty one becomes [], which jsonValue maps back to the
    // same two states.
    if (!v) return nullptr;
    Json a = Json::array();
    for (const T& e : *v)
        a.push_back(e);
    return a;
}

} // namespace

std::string selectorSaveToXml(const SelectorSave& save) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    // This is just the label the .NET-style form carries; the bytes are written as UTF-8 below,
    // and the reader forces UTF-8 too instead of following the label. Having a declaration node in
    // the document also keeps pugixml from adding its own.
    decl.append_attribute("encoding") = "utf-16";
    pugi::xml_node root = doc.append_child("SelectorSave");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    forEachField(save, [&](const char* name, const auto& field) {
        using F = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<F, int> || std::is_same_v<F, bool>) {
            writeValue(root.append_child(name), field);
        } else {
            // Leaving the element out is what marks an absent list; an empty list still gets its
            // element, so the two read back differently.
            if (!field) return;
            pugi::xml_node list = root.append_child(name);
            const char* entry = entryName<typename F::value_type::value_type>();
            for (const auto& v : *field)
                writeValue(list.append_child(entry), v);
        }
    });
    StringWriter out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    // pugixml ends the document with a line break, which the stored form does not have.
    while (!out.text.empty() && out.text.back() == '\n')
        out.text.pop_back();
    // The explicit move is needed because text is a member of a local object, which a plain return
    // would copy.
    return std::move(out.text);
}

std::string selectorSaveRangeError(const SelectorSave& s) {
    std::string error;
    // Once error is set, later checks leave it alone, so the message names the first offending
    // field in the order of the calls below.
    auto atLeastZero = [&](const std::string& name, int v) {
        if (error.empty() && v < 0) error = name + ": " + std::to_string(v) + " is below 0";
    };
    auto eachAtLeastZero = [&](const char* name, const SaveList<int>& list) {
        // No list at all is within range, as is an empty one.
        if (!list) return;
        for (size_t i = 0; i < list->size() && error.empty(); ++i)
            atLeastZero(std::string(name) + "[" + std::to_string(i) + "]", (*list)[i]);
    };
    atLeastZero("Coins", s.Coins);
    atLeastZero("RestoreCoins", s.RestoreCoins);
    eachAtLeastZero("ItemsAmount", s.ItemsAmount);
    eachAtLeastZero("RestoreItemsAmount", s.RestoreItemsAmount);
    eachAtLeastZero("car1Color_Cost", s.car1Color_Cost);
    eachAtLeastZero("car2Color_Cost", s.car2Color_Cost);
    eachAtLeastZero("car3Color_Cost", s.car3Color_Cost);
    eachAtLeastZero("car4Color_Cost", s.car4Color_Cost);
    eachAtLeastZero("car5Color_Cost", s.car5Color_Cost);
    eachAtLeastZero("car6Color_Cost", s.car6Color_Cost);
    return error;
}

std::optional<SelectorSave> selectorSaveFromXml(std::string_view text) {
    std::string why;
    return selectorSaveFromXml(text, why);
}

std::optional<SelectorSave> selectorSaveFromXml(std::string_view text, std::string& why) {
    pugi::xml_document doc;
    // Line ends are kept as written (no CR/LF folding), so any string the writer emits reads
    // back unchanged; a lone whitespace text is kept too (a string entry of spaces).
    unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;
    if (pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
        !parsed) {
        why = std::string("not XML (") + parsed.description() + " at byte " + std::to_string(parsed.offset) +
              ")";
        return std::nullopt;
    }

    // (Text outside the root element is dropped by the parser, and so ignored.)
    pugi::xml_node root;
    // pugixml accepts several top-level elements, so the single root that XML requires is enforced
    // here.
    for (pugi::xml_node n : doc.children()) {
        if (n.type() != pugi::node_element) continue;
        if (root) {
            why = "a second element beside the <SelectorSave> root";
            return std::nullopt;
        }
        root = n;
    }
    if (!root || std::string_view(root.name()) != "SelectorSave") {
        why = "the root element is not <SelectorSave>";
        return std::nullopt;
    }
    // A missing attribute reads as an empty string in pugixml, so a root without a default
    // namespace passes.
    if (!std::string_view(root.attribute("xmlns").value()).empty()) {
        why = "<SelectorSave> is in another XML namespace";
        return std::nullopt;
    }

    SelectorSave save;
    // One flag per field, by its position in forEachField. The first element of a name supplies
    // the value and a repeat is ignored, even when its content could not be parsed.
    bool seen[kFieldCount] = {};
    bool ok = true;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element) continue;
        std::string_view name = e.name();
        int index = 0;
        // Looks the element up by walking the whole field list; index has to advance on fields
        // that do not match as well, or it would no longer name the right flag. An element that
        // matches nothing leaves ok true and is skipped.
        forEachField(save, [&](const char* field, auto& value) {
            if (ok && name == field && !seen[index]) {
                seen[index] = true;
                ok = parseValue(e, value);
            }
            ++index;
        });
        if (!ok) {
            why = std::string(name) + ": not a value of its type";
            return std::nullopt;
        }
    }
    // Also clears any text the caller left in why when the record is accepted.
    why = selectorSaveRangeError(save);
    if (!why.empty()) return std::nullopt;
    return save;
}

std::optional<SelectorSave> selectorSaveFromJson(const nlohmann::json& json, std::string& error) {
    if (!json.is_object()) {
        error = "expected an object of field values, got " + json.dump();
        return std::nullopt;
    }
    SelectorSave save;
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool known = false;
        std::string why;
        forEachField(save, [&](const char* field, auto& value) {
            if (known || it.key() != field) return;
            known = true;
            // List messages start with a bracket and join without a separator, as in "Locked[2]:
            // expected true or false, got 1"; scalar ones get a colon, as in "Coins: expected a
            // 32-bit integer, got true". Reading why[0] relies on each failing jsonValue having
            // filled why.
            if (!jsonValue(*it, value, why)) error = it.key() + (why[0] == '[' ? "" : ": ") + why;
        });
        if (!known) {
            error = it.key() + ": unknown field of the save record";
            return std::nullopt;
        }
        // Tests why and not error, because error may still hold text from before the call.
        if (!why.empty()) return std::nullopt;
    }
    error = selectorSaveRangeError(save);
    if (!error.empty()) return std::nullopt;
    return save;
}

nlohmann::json selectorSaveToJson(const SelectorSave& save) {
    Json j = Json::object();
    // nlohmann::json sorts object keys by name, so the result does not follow the serialised
    // order; the reader looks fields up by key and does not depend on it.
    forEachField(save, [&](const char* name, const auto& field) { j[name] = toJson(field); });
    return j;
}
