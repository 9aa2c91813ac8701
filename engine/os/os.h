// Services of the operating system the game asks for: opening a web page or store page
// in the browser, vibrating the device, and quitting. The handlers and the last URL belong
// to the current engine context (engine/core/context.h).
#pragma once

#include <engine/core/event.h>

#include <filesystem>
#include <functional>
#include <string>

namespace engine::os {

// Opens an http(s) URL in the user's browser (xdg-open, started without a shell, with
// the URL as its only argument). Anything that is not a plain http(s) URL is refused and
// logged. Returns whether a browser was asked.
bool openUrl(const std::string& url);
// Replaces what openUrl does (tests and headless runs record instead of opening).
void setUrlOpener(std::function<bool(const std::string&)> opener);
// An opener that only records: logs "would open URL" and returns true. Headless runs use it.
void recordUrlsInsteadOfOpening();
// The last URL openUrl accepted (whoever opened it); empty before the first.
const std::string& lastOpenedUrl();

// A short vibration; desktops have none (a gamepad may rumble when a handler is set).
void vibrate();
void setVibrator(std::function<void()> vibrator);

// Asks the window to go fullscreen or back to a window; nothing happens without a window
// (headless runs). Returns whether a window took the request.
bool setFullscreen(bool fullscreen);
void setFullscreenHandler(std::function<void(bool)> handler);

// The window losing focus (false: the player switched to another window, or minimised it)
// and getting it back (true). Raised by the application between frames, before the world
// steps; headless runs never raise it. Handlers may change the world (a level opens its
// pause panel, so that the player comes back to a paused game).
Event<bool>& windowFocusChanged();

// Asks the program to end after the current frame.
void quit();
void setQuitHandler(std::function<void()> handler);

// True for "http://..." or "https://..." with a host and no spaces or control characters.
bool isWebUrl(const std::string& url);

// A new private folder (mode 0700) under the system's temporary folder ($TMPDIR, else
// /tmp) named PREFIX-XXXXXX; empty when none can be made.
std::filesystem::path makeTempFolder(const std::string& prefix);

} // namespace engine::os
