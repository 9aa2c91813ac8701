// The store counts the daily reward adds to ("Gems", "Madikit" and other item keys), each
// increased by a non-negative amount and held at the largest int. A stand-in for the
// store's inventory operations until the front end can reach them.
#pragma once

#include <string>

namespace grants {

void addItem(const std::string& key, int amount);
inline void Set_Total_Gems(int amount) { addItem("Gems", amount); }
inline void Set_Madikit(int amount) { addItem("Madikit", amount); }

}  // namespace grants
