#include "frontend/ScreenRequests.h"

namespace screens {

void show(int) {}
void reshow(int) {}
void balanceChanged() {}

}  // namespace screens
