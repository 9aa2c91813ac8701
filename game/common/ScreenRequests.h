// What the selection and store screens ask of the front end's screen stack, in one place:
// show a screen, show the current one again (so it rebuilds), and tell the top bar that a
// balance changed. Each does nothing while the menu scene has no screen stack.
#pragma once

#include "core/ScreenStack.h"

namespace engine {
struct SoundClip;
}

namespace screens {

void show(Screen screen);
// Hides and shows `screen` again through the stack registered in the game controller.
void reshow(Screen screen);
void balanceChanged();
// The reward jingle of the scene's sound player (a purchase or a grant went through), when
// sound effects are on.
void playRewardJingle();
// A short sound of the scene's sound player, when sound effects are on.
void playSound(engine::SoundClip* clip);

} // namespace screens
