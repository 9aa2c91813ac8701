// Fuzz target for the save record reader. A text either yields nothing, or a record whose
// XML text reads back as the same record and serialises to the same text again.
#include "core/SelectorSave.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<SelectorSave> first = selectorSaveFromXml(text);
    if (!first) return 0;
    std::string xml = selectorSaveToXml(*first);
    std::optional<SelectorSave> second = selectorSaveFromXml(xml);
    if (!second) {
        std::fprintf(stderr, "the written text does not read back:\n%s\n", xml.c_str());
        std::abort();
    }
    if (!(*second == *first)) {
        std::fprintf(stderr, "the record changed through its text:\n%s\n", xml.c_str());
        std::abort();
    }
    if (selectorSaveToXml(*second) != xml) {
        std::fprintf(stderr, "writing the record twice gave two texts:\n%s\n", xml.c_str());
        std::abort();
    }
    return 0;
}
