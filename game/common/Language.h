// Texts and pictures that follow the player's language: a label bound to a key of the
// strings table, the garage's per-kind labels, the title picture, and the language screen.
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

class SelectorData;

// Shows the text of `key` on this object's Text, redrawn whenever the language changes.
// For right-to-left languages a left- or right-aligned text is mirrored.
class LocalizedText : public engine::Component {
  public:
    std::string key;

    void onEnable() override;
    void onUpdate() override;
    void apply();

  private:
    unsigned mVersion = 0;
    bool mHaveAlignment = false;
    engine::ui::TextAnchor mAlignment = engine::ui::TextAnchor::MiddleCenter;
};

// Texts of templates this scene copies in (a prefab's labels), each bound to a key of the
// strings table from outside, redrawn whenever the language changes.
struct LocalizedTarget {
    engine::Ref<engine::ui::Text> text;
    std::string key;
};
class LocalizedGroup : public engine::Component {
  public:
    std::vector<LocalizedTarget> texts;

    void onEnable() override;
    void onUpdate() override;
    void apply();

  private:
    unsigned mVersion = 0;
};

// Shows every authored English label of the scene in the player's language: texts that
// are the English of a strings-table entry are swapped for the entry in the current language
// when the scene starts and whenever the language changes. A text that code has rewritten
// since (a count, a time) is left alone.
class SceneTextLocalizer : public engine::Component {
  public:
    void onStart() override;
    void onUpdate() override;
    void apply();

  private:
    struct Seen {
        engine::Ref<engine::ui::Text> text;
        engine::Ref<engine::ui::RichText> rich; // or a rich text (its links in the entry's text)
        std::string key;
        std::string shown; // what this component last wrote
    };
    std::vector<Seen> mTexts;
    bool mScanned = false;
    unsigned mVersion = 0;
};

// Mirrors the horizontal placement of this object's children while the language reads
// right to left (a settings row: label on the right, its switch on the left).
class RtlMirror : public engine::Component {
  public:
    void onEnable() override;
    void onUpdate() override;

  private:
    void apply();
    unsigned mVersion = 0;
    bool mMirrored = false;
};

enum class BUTTON_NAME {
    Color = 0,
    Purchase = 1,
    Select = 2,
    LockedText = 3,
    LevelReward = 4,
    Total = 5,
    Preview = 6
};

// A garage label in the stored language, from per-language lists set on the label.
class FetchLanguageData : public engine::Component {
  public:
    SelectorData* data = nullptr;
    BUTTON_NAME bUTTON_Name = BUTTON_NAME::Color;
    std::vector<std::string> buttonCultureNames; // by text index
    std::vector<std::string> lock_CultureNames;
    std::vector<std::string> textDescription;
    int temp = 3; // the text index last read

    void onEnable() override;
    void onUpdate() override;
    void ChangeButtonName();

  private:
    static const std::string* at(const std::vector<std::string>& list, int index);
};

// The title picture of the stored language.
class tittle_Change_Sprite : public engine::Component {
  public:
    engine::Ref<engine::ui::Image> Tittle_Image;
    std::vector<std::string> tittle_Sprites; // seven pictures, by title-picture index

    void onEnable() override;
    void onUpdate() override;
    void apply();

  private:
    unsigned mVersion = 0;
};

// Screen 6: one button per language (each labelled in its own script); the chosen one ticked.
class Language_Screen : public engine::Component {
  public:
    // Tick marks in the order of the language names (Arabic, Chinese, Dutch, English, French,
    // Japanese, Portuguese).
    std::vector<engine::Ref<engine::GameObject>> ticks;

    void onEnable() override;
    // A language name: stores it under "setlanguage"; every visible text follows at once.
    void ButtonClicked(std::string name);
    void refresh();

  private:
    engine::Routine press(std::string name);
};
