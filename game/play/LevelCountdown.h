// What a level's countdown (Level_Meta) asks of the scene that plays the level. The
// gameplay scene's Scene_Organiser answers; the level records see it only through this, so
// they do not depend on the gameplay flow that reads them.
#pragma once

class LevelCountdownHost {
  public:
    // The clock stands still: the finish is crossed, the level is decided or the
    // extra-chance message shows (the level reloads after it with a fresh clock).
    virtual bool countdownHeld() const = 0;
    // The clock ran out: the level is lost.
    virtual void countdownExpired() = 0;

  protected:
    ~LevelCountdownHost() = default;
};
