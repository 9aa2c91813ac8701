// The not-enough-coins message: a purchase the balance cannot pay (a paint, a revive) shows
// it instead of doing nothing. OK closes it; STORE leads to the store, where free coins are
// earned with a video: at once in the menu, and from a level by leaving it (the level is
// lost; the message says so) for the menu, which then opens on the store.
#pragma once

#include <engine/scene/routine.h>
#include <engine/scene/world.h>

class NotEnoughCoins : public engine::Component {
  public:
    void Show();
    void OK();
    void Open_Store();

  private:
    engine::Routine press(bool toStore);
};
