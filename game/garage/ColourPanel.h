// What the showroom asks of the colour window when the focused car changes while the window
// is open. ColorSelection answers; the showroom sees it only through this, so the window
// can drive the showroom without the two depending on each other.
#pragma once

class ColourPanel {
  public:
    // The focused car is not bought yet: every scheme button locked.
    virtual void LockAllColorButton() = 0;
    // The focused car's schemes, owned and locked.
    virtual void ShowColorFeature() = 0;

  protected:
    ~ColourPanel() = default;
};
