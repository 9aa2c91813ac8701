// The browser's platform: the desktop platform's window, input and drawing (SDL over
// WebGL 2) driven by the browser's animation frames, with what a page adds around them:
// - links open in a new tab (os::openUrl);
// - a hidden page holds the game still, as a window in the background does;
// - the save folder lives in IndexedDB: the page mounts it at the data directory before the
//   game starts (web/pre.js), and the folder is copied back after each committed write of
//   the store (checked once per frame by the store file's change counter);
// - the page hears of the first frame drawn (Module.onFirstFrame) and of a quit
//   (Module.onQuit).
// The page's own side (consent of the browser to play sound, fullscreen, landscape) is in
// web/ of the repository.
#pragma once

#include <engine/app/app.h>

#include <functional>
#include <memory>
#include <string>

namespace engine {

namespace ui {
class UiSystem;
}

// The UI that `ui()` returns receives the page's pointer and touch input (see
// createDesktopPlatform).
std::unique_ptr<Platform> createWebPlatform(std::function<ui::UiSystem*()> ui);

namespace web {

// Called with one line when the browser does not keep the saves (private browsing, a full
// quota, storage switched off): once, and again only after saving has worked in between. The
// copy is retried every few seconds and at the next write.
void onSaveFailed(std::function<void(const std::string& why)> handler);

} // namespace web

} // namespace engine
