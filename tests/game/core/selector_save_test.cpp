/*
 * Checks that a SelectorSave survives the trip to XML or JSON and back, and that bad input is
 * turned away. The XML tests work in both directions: the writer is compared with exact text, and
 * the reader is run over tables of hand-written documents, some to be accepted and some refused.
 * The JSON tests load the authored asset, repeat the round trip and look for the name of the
 * faulty field in the error. A reader hands back an empty optional on failure, so the tests assert
 * on it before looking inside. The tests share no state beyond the helpers that build records.
 */
#include "core/SelectorSave.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <fstream>
#include <functional>

namespace {

// Every field set, every list non-empty, values distinct so a swapped field shows.
SelectorSave fullRecord() {
    SelectorSave s;
    s.Coins = 1234;
    s.RestoreCoins = 500;
    s.FocusedItem = 3;
    // Holds 0 twice and is out of order, so a reader that sorted the entries or dropped duplicates
    // would fail the comparison.
    s.Pos_Save_Index = std::vector<int>{0, 2, 1, 0, 5};
    s.Locked = std::vector<bool>{false, true, true};
    s.RestoreLocked = std::vector<bool>{true, true, false};
    s.ItemsAmount = std::vector<int>{1, 0, 7};
    s.RestoreItemsAmount = std::vector<int>{1, 0, 0};
    s.car1Color_Cost = std::vector<int>{0, 101};
    s.car2Color_Cost = std::vector<int>{0, 202};
    s.car3Color_Cost = std::vector<int>{0, 303};
    s.car4Color_Cost = std::vector<int>{0, 404};
    s.car5Color_Cost = std::vector<int>{0, 505};
    // The top of the int range; together with INT_MIN in selectedColor_Index it shows that both
    // extremes can be written and read back.
    s.car6Color_Cost = std::vector<int>{0, INT_MAX};
    s.car1Color_Locked = std::vector<bool>{false};
    s.car2Color_Locked = std::vector<bool>{true};
    s.car3Colorr_Locked = std::vector<bool>{false, true};
    s.car4Color_Locked = std::vector<bool>{true, false};
    s.car5Color_Locked = std::vector<bool>{true, true};
    s.car6Color_Locked = std::vector<bool>{false, false};
    s.selectedColor_Index = std::vector<int>{0, 1, 2, 3, 4, INT_MIN};
    s.itemSelectedIndex = 2;
    s.UseMaterialChanger = true;
    // An empty entry must keep its place in the list, and the last entry holds the characters that
    // XML needs escaped in text or attributes.
    s.MaterialIndex = std::vector<std::string>{"0", "", "a <b> & \"c\" 'd'"};
    // Whitespace is data in a string entry. A reader that trimmed strings the way it trims numbers
    // would lose all four of these.
    s.RestoreMaterialIndex = std::vector<std::string>{"  ", " lead", "trail\t", "line\nbreak"};
    s.UseActiveMesh = true;
    // Multi-byte UTF-8, then a carriage return. An XML parser turns a raw CR LF into a single LF,
    // so the CR comes back only if the writer escapes it.
    s.ActiveMeshIndex = std::vector<std::string>{"Привет", "車 🚗", "cr\r\nlf"};
    // The end mark of a CDATA section, text that already looks escaped and must not be unescaped
    // twice, and two control characters that XML 1.0 does not allow in a document.
    s.RestoreActiveMeshIndex = std::vector<std::string>{"]]>", "&amp;", "\x01\x1f"};
    return s;
}

// Gives every list of one element type the same value: nullopt makes the lists absent, an empty
// vector makes them present with no entries. There is one loop per type because a braced list of
// pointers needs a single pointer type. A list field added to SelectorSave has to be added here
// too, or it keeps whatever value the record already had.
void setAllLists(SelectorSave& s, const std::optional<std::vector<int>>& ints,
                 const std::optional<std::vector<bool>>& bools,
                 const std::optional<std::vector<std::string>>& strings) {
    for (auto* l :
         {&s.Pos_Save_Index, &s.ItemsAmount, &s.RestoreItemsAmount, &s.car1Color_Cost, &s.car2Color_Cost,
          &s.car3Color_Cost, &s.car4Color_Cost, &s.car5Color_Cost, &s.car6Color_Cost, &s.selectedColor_Index})
        *l = ints;
    for (auto* l : {&s.Locked, &s.RestoreLocked, &s.car1Color_Locked, &s.car2Color_Locked,
                    &s.car3Colorr_Locked, &s.car4Color_Locked, &s.car5Color_Locked, &s.car6Color_Locked})
        *l = bools;
    for (auto* l : {&s.MaterialIndex, &s.RestoreMaterialIndex, &s.ActiveMeshIndex, &s.RestoreActiveMeshIndex})
        *l = strings;
}

// The exact start of every written document. It ends in a newline, so an expected body begins
// directly with its two-space indent. The declaration says utf-16 although the text is held as
// bytes in a std::string.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n"
                              "<SelectorSave xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";

} // namespace

TEST(SelectorSaveXml, FullRecordRoundTrips) {
    SelectorSave s = fullRecord();
    std::string xml = selectorSaveToXml(s);
    std::optional<SelectorSave> back = selectorSaveFromXml(xml);
    ASSERT_TRUE(back) << xml;
    EXPECT_EQ(*back, s);
    // The doubled r is part of the element name in the saved format, so correcting the field's
    // spelling would change the format.
    EXPECT_NE(xml.find("<car3Colorr_Locked>"), std::string::npos);
    // Writing the record that was read must give the same text, which also catches a difference
    // that the record's own comparison might not see.
    EXPECT_EQ(selectorSaveToXml(*back), xml);
}

TEST(SelectorSaveXml, AbsentListsAreLeftOutAndEmptyListsAreEmptyElements) {
    SelectorSave absent = fullRecord();
    setAllLists(absent, std::nullopt, std::nullopt, std::nullopt);
    std::string xml = selectorSaveToXml(absent);
    // The whole text is compared, so a list that was still written would show. It also fixes that
    // nothing follows the closing tag, not even a newline.
    EXPECT_EQ(xml, std::string(kHead) + "  <Coins>1234</Coins>\n"
                                        "  <RestoreCoins>500</RestoreCoins>\n"
                                        "  <FocusedItem>3</FocusedItem>\n"
                                        "  <itemSelectedIndex>2</itemSelectedIndex>\n"
                                        "  <UseMaterialChanger>true</UseMaterialChanger>\n"
                                        "  <UseActiveMesh>true</UseActiveMesh>\n"
                                        "</SelectorSave>");
    // An optional is compared with a plain record here, so a failed read counts as unequal and
    // needs no separate check.
    EXPECT_EQ(selectorSaveFromXml(xml), absent);

    SelectorSave empty = absent;
    setAllLists(empty, std::vector<int>{}, std::vector<bool>{}, std::vector<std::string>{});
    xml = selectorSaveToXml(empty);
    // Searching for two neighbouring elements in one string checks the self-closing form, the
    // order of the fields and the indent together.
    EXPECT_NE(xml.find("\n  <Pos_Save_Index />\n  <Locked />\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\n  <MaterialIndex />\n  <RestoreMaterialIndex />\n"), std::string::npos) << xml;
    // Absent and empty are different values of the optional list, so reading an empty element as
    // nullopt would fail here.
    EXPECT_EQ(selectorSaveFromXml(xml), empty);
}

TEST(SelectorSaveXml, WritesTheSerialisersLayout) {
    // Starts from a default record: the plain fields left alone are still written, as 0 or false,
    // while the lists left alone do not appear at all.
    SelectorSave s;
    s.Coins = -5;
    s.Locked = std::vector<bool>{false, true};
    s.car3Colorr_Locked = std::vector<bool>{};
    s.MaterialIndex = std::vector<std::string>{"", "1"};
    EXPECT_EQ(selectorSaveToXml(s), std::string(kHead) + "  <Coins>-5</Coins>\n"
                                                         "  <RestoreCoins>0</RestoreCoins>\n"
                                                         "  <FocusedItem>0</FocusedItem>\n"
                                                         "  <Locked>\n"
                                                         "    <boolean>false</boolean>\n"
                                                         "    <boolean>true</boolean>\n"
                                                         "  </Locked>\n"
                                                         "  <car3Colorr_Locked />\n"
                                                         "  <itemSelectedIndex>0</itemSelectedIndex>\n"
                                                         "  <UseMaterialChanger>false</UseMaterialChanger>\n"
                                                         "  <MaterialIndex>\n"
                                                         "    <string />\n"
                                                         "    <string>1</string>\n"
                                                         "  </MaterialIndex>\n"
                                                         "  <UseActiveMesh>false</UseActiveMesh>\n"
                                                         "</SelectorSave>");
}

// Documents written by hand in the serialiser's form, each with what it must read as.
TEST(SelectorSaveXml, ReadsHandWrittenDocuments) {
    // Each row carries its own check, since the documents fill different fields. The name goes
    // into the trace of a failure.
    const struct {
        const char* name;
        std::string text;
        std::function<void(const SelectorSave&)> check;
    } cases[] = {
        {"utf-8 declaration, tabs, CRLF",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<SelectorSave xmlns:xsi=\"http://www.w3.org/2001/"
         "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n\t<Coins>40</Coins>\r\n"
         "\t<Locked>\r\n\t\t<boolean>true</boolean>\r\n\t</Locked>\r\n</SelectorSave>\r\n",
         [](const SelectorSave& s) {
             EXPECT_EQ(s.Coins, 40);
             EXPECT_EQ(s.Locked, std::vector<bool>{true});
         }},
        {"utf-16 declaration, one line, no namespaces",
         "<?xml version=\"1.0\" encoding=\"utf-16\"?><SelectorSave><FocusedItem>2</FocusedItem>"
         "<MaterialIndex><string>a</string><string /></MaterialIndex></SelectorSave>",
         [](const SelectorSave& s) {
             EXPECT_EQ(s.FocusedItem, 2);
             // An empty string element is an entry in its own right, so the list has two entries,
             // not one.
             EXPECT_EQ(s.MaterialIndex, (std::vector<std::string>{"a", ""}));
         }},
        {"byte order mark, no declaration", "\xEF\xBB\xBF<SelectorSave><Coins>1</Coins></SelectorSave>",
         [](const SelectorSave& s) { EXPECT_EQ(s.Coins, 1); }},
        {"missing elements keep empty values",
         "<SelectorSave><itemSelectedIndex>4</itemSelectedIndex></SelectorSave>",
         [](const SelectorSave& s) {
             // Comparing with a whole default record shows that no other field was touched.
             SelectorSave expected;
             expected.itemSelectedIndex = 4;
             EXPECT_EQ(s, expected);
         }},
        {"empty root", "<SelectorSave />", [](const SelectorSave& s) { EXPECT_EQ(s, SelectorSave{}); }},
        {"unknown elements are nothing",
         "<SelectorSave><Extra>x</Extra><Nested><Coins>9</Coins></Nested><Coins>3</Coins>"
         "<Gems><int>1</int></Gems></SelectorSave>",
         [](const SelectorSave& s) { EXPECT_EQ(s.Coins, 3); }},
        {"any order, first of a repeated field wins",
         "<SelectorSave><UseActiveMesh>true</UseActiveMesh><Coins>1</Coins><Coins>oops</Coins></"
         "SelectorSave>",
         [](const SelectorSave& s) {
             EXPECT_TRUE(s.UseActiveMesh);
             // The second Coins holds "oops", which would be refused as a number. The read
             // succeeds, so a repeated field is passed over without being parsed.
             EXPECT_EQ(s.Coins, 1);
         }},
        {"short list and stray entries",
         "<SelectorSave><Pos_Save_Index><int>3</int><boolean>true</boolean>text<int>4</int></Pos_Save_Index>"
         "</SelectorSave>",
         [](const SelectorSave& s) {
             // The boolean element and the loose text are skipped and the ints close up to {3, 4}.
             // An int element with bad content is different: it fails the whole read.
             EXPECT_EQ(s.Pos_Save_Index, (std::vector<int>{3, 4}));
         }},
        {"nil list is no list", "<SelectorSave><Locked xsi:nil=\"true\" /><RestoreLocked /></SelectorSave>",
         [](const SelectorSave& s) {
             // An element marked nil reads as an absent list, while a plain empty element reads as
             // a list with no entries.
             EXPECT_FALSE(s.Locked);
             EXPECT_EQ(s.RestoreLocked, std::vector<bool>{});
         }},
        {"number and boolean spellings",
         "<SelectorSave><Coins> +12 </Coins><FocusedItem>\n-7\n</FocusedItem><UseMaterialChanger>1"
         "</UseMaterialChanger><Locked><boolean>0</boolean><boolean> true </boolean></Locked></SelectorSave>",
         [](const SelectorSave& s) {
             // Numbers may have whitespace around them and a leading plus sign.
             EXPECT_EQ(s.Coins, 12);
             EXPECT_EQ(s.FocusedItem, -7);
             EXPECT_TRUE(s.UseMaterialChanger);
             EXPECT_EQ(s.Locked, (std::vector<bool>{false, true}));
         }},
        {"escapes, character references and CDATA",
         "<SelectorSave><ActiveMeshIndex><string>&lt;&amp;&#233;&#x263A;</string>"
         "<string><![CDATA[a<b]]></string></ActiveMeshIndex></SelectorSave>",
         [](const SelectorSave& s) {
             // Character 233 is the UTF-8 bytes C3 A9 and hex 263A is E2 98 BA. Inside CDATA the <
             // stands for itself.
             EXPECT_EQ(s.ActiveMeshIndex, (std::vector<std::string>{"<&\xC3\xA9\xE2\x98\xBA", "a<b"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SelectorSave> s = selectorSaveFromXml(c.text);
        // A document that cannot be read ends the whole test here, because the check below needs a
        // record.
        ASSERT_TRUE(s);
        c.check(*s);
    }
}

TEST(SelectorSaveXml, BadTextsYieldNothing) {
    // One fault anywhere refuses the whole document; no partly filled record comes back. An empty
    // Coins element is an error although a missing one reads as 0, and 2147483648 is one more than
    // an int can hold. Names are case-sensitive, and so is "True".
    const char* cases[] = {
        "",
        "   ",
        "not xml at all",
        "<SelectorSave><Coins>1</Coins>",
        "<SelectorSave><Coins>1</Coin></SelectorSave>",
        "<Other><Coins>1</Coins></Other>",
        "<selectorsave />",
        "<SelectorSave xmlns=\"urn:elsewhere\" />",
        "<SelectorSave /><SelectorSave />",
        "<SelectorSave><Coins>abc</Coins></SelectorSave>",
        "<SelectorSave><Coins /></SelectorSave>",
        "<SelectorSave><Coins>12.5</Coins></SelectorSave>",
        "<SelectorSave><Coins>0x10</Coins></SelectorSave>",
        "<SelectorSave><Coins>+-5</Coins></SelectorSave>",
        "<SelectorSave><Coins>2147483648</Coins></SelectorSave>",
        "<SelectorSave><UseActiveMesh>yes</UseActiveMesh></SelectorSave>",
        "<SelectorSave><UseActiveMesh>True</UseActiveMesh></SelectorSave>",
        "<SelectorSave><Locked><boolean>true</boolean><boolean /></Locked></SelectorSave>",
        "<SelectorSave><Pos_Save_Index><int>1</int><int>x</int></Pos_Save_Index></SelectorSave>",
        "<SelectorSave><Coins>1 2</Coins></SelectorSave>",
    };
    for (const char* text : cases)
        EXPECT_FALSE(selectorSaveFromXml(text)) << text;
}

TEST(SelectorSaveJson, AuthoredAssetLoads) {
    std::ifstream in(std::string(AEROLANE_SOURCE_DIR) + "/assets/data/selector_data.json");
    ASSERT_TRUE(in);
    nlohmann::json j = nlohmann::json::parse(in);
    std::string error;
    // Only the object under "Save" is the record; the converter is not given the rest of the file.
    std::optional<SelectorSave> s = selectorSaveFromJson(j["Save"], error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Coins, 500);
    EXPECT_EQ(s->Locked, (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_EQ(s->RestoreLocked, s->Locked);
    EXPECT_EQ(s->ItemsAmount, (std::vector<int>{1, 0, 0, 0, 0, 0}));
    // Round brackets matter here: they make twenty zeros, where braces would make the two entries
    // 20 and 0.
    EXPECT_EQ(s->Pos_Save_Index, std::vector<int>(20, 0));
    // Takes the first and last of the six cost lists. Each pointer leads to an optional, so one
    // star gives the optional and two give the vector.
    for (const auto* costs : {&s->car1Color_Cost, &s->car6Color_Cost}) {
        ASSERT_TRUE(*costs);
        ASSERT_EQ((*costs)->size(), 6u);
        EXPECT_EQ((**costs)[0], 0);
        EXPECT_TRUE(std::is_sorted((*costs)->begin(), (*costs)->end()));
    }
    EXPECT_EQ(s->car3Colorr_Locked, (std::vector<bool>{false, true, true, true, true, true}));
    EXPECT_FALSE(s->UseMaterialChanger);
    EXPECT_FALSE(s->MaterialIndex);
}

TEST(SelectorSaveJson, RoundTripsAndNamesTheBadField) {
    SelectorSave full = fullRecord();
    std::string error;
    EXPECT_EQ(selectorSaveFromJson(selectorSaveToJson(full), error), full) << error;

    // In a braced json value, a list of pairs that start with a string becomes an object, so
    // {{"Coins", "5"}} is an object with one key. An unknown key is an error here, whereas the XML
    // reader skips unknown elements.
    const struct {
        nlohmann::json json;
        const char* error;
    } cases[] = {
        {nlohmann::json::array(), "expected an object"},
        {{{"Coinz", 5}}, "Coinz: unknown field"},
        {{{"Coins", "5"}}, "Coins: expected a 32-bit integer"},
        {{{"Coins", 3000000000LL}}, "Coins: expected a 32-bit integer"},
        {{{"UseActiveMesh", 1}}, "UseActiveMesh: expected true or false"},
        {{{"Locked", {true, 1}}}, "Locked[1]: expected true or false, got 1"},
        {{{"MaterialIndex", "0"}}, "MaterialIndex: expected a list or null"},
        {{{"ActiveMeshIndex", {"a", 2}}}, "ActiveMeshIndex[1]: expected a string"},
    };
    for (const auto& c : cases) {
        // Cleared so that a message left by the previous row cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(selectorSaveFromJson(c.json, error)) << c.json;
        // Looks for the expected words anywhere in the message, so the converter may add text
        // around them.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
