// What the selection and store screens ask of the front end's screen stack, in one place:
// show a screen, show the current one again (so it rebuilds), and tell the top bar that a
// balance changed. Each does nothing while the menu scene has no screen stack.
#pragma once

namespace screens {

void show(int screen);
// Hides and shows `screen` again through the stack registered in the game controller.
void reshow(int screen);
void balanceChanged();

}  // namespace screens
