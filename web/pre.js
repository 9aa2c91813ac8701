// Bundled into aerolane.js (--pre-js): the save folder in IndexedDB.
//
// Before main() the data directory (Module.aerolaneDataDir, "/data" by default) is mounted
// from IndexedDB and filled from it; the game starts once that is done. After each committed
// write of the store the game calls Module.aerolaneSyncSaves() (engine/platform/web), which
// copies the folder back in one IndexedDB transaction; copies asked for while one runs are
// folded into one more. How the last copy went waits in Module.aerolaneSaveNews for the game
// to read ({ok: true} or {ok: false, error: "..."}).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = Module.aerolaneDataDir || "/data";
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency("aerolane-saves");
  FS.syncfs(true, function (err) {
    if (err) Module.aerolaneSaveNews = { ok: false, error: aerolaneSaveError(err) };
    removeRunDependency("aerolane-saves");
  });
});

function aerolaneSaveError(err) {
  var name = (err && err.name) || "";
  if (name === "QuotaExceededError") return "the browser's storage for this site is full";
  if (name === "InvalidStateError" || name === "SecurityError" || name === "UnknownError")
    return "the browser keeps no storage for this site (private browsing?)";
  return "IndexedDB: " + ((err && (err.message || err.name)) || String(err));
}

var aerolaneSyncing = false;
var aerolaneSyncAgain = false;
Module.aerolaneSyncSaves = function () {
  if (aerolaneSyncing) {
    aerolaneSyncAgain = true;
    return;
  }
  aerolaneSyncing = true;
  FS.syncfs(false, function (err) {
    aerolaneSyncing = false;
    Module.aerolaneSaveNews = err ? { ok: false, error: aerolaneSaveError(err) } : { ok: true };
    if (aerolaneSyncAgain) {
      aerolaneSyncAgain = false;
      Module.aerolaneSyncSaves();
    }
  });
};
// True when no copy is running or waiting (the page's tests wait for it before a reload).
Module.aerolaneSavesSettled = function () {
  return !aerolaneSyncing && !aerolaneSyncAgain;
};
