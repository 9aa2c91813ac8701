/*
 * Adds to stored item counts, ignoring negative amounts.
 */
#include "frontend/RewardGrants.h"

#include <engine/store/prefs.h>

#include <algorithm>
#include <limits>

namespace grants {

void addItem(const std::string& key, int amount) {
    // Summed as long long so that a large count cannot overflow before the cap.
    long long total = (long long)engine::prefs().getInt(key, 0) + std::max(amount, 0);
    engine::prefs().setInt(key, int(std::min<long long>(total, std::numeric_limits<int>::max())));
}

}  // namespace grants
