// Coin arithmetic: payments into or out of a balance saturate at the ends of int, so a
// reward paid into a balance near the maximum leaves it at the maximum instead of wrapping
// it negative.
#pragma once

#include <climits>

inline int addCoins(int balance, int amount) {
    if (amount > 0 && balance > INT_MAX - amount) return INT_MAX;
    if (amount < 0 && balance < INT_MIN - amount) return INT_MIN;
    return balance + amount;
}
