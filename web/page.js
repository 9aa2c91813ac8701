// The page around the game (served with index.html, aerolane.js, aerolane.wasm and the asset
// package aerolane.data):
// - the address's options become the game's command line: ?level=1&autopilot=1 is
//   --level 1 --autopilot (level, car, mission, seed, scene, log-level; autopilot);
// - one game at a time: a second tab of the same site says the game is open elsewhere and
//   does not start (the saves in IndexedDB have one writer; a Web Lock held by the page);
// - a progress bar while the asset package downloads, hidden at the first frame;
// - the first tap starts the sound (browsers allow it only after one), and a first tap with
//   a finger asks for fullscreen and a landscape lock;
// - a hidden page suspends the sound and copies the saves to IndexedDB (the game itself
//   holds still: engine/platform/web).
// window.aerolaneTimes (milliseconds since the page started) and window.aerolaneLog (the
// game's output lines) are there for the page's tests and figures.
(function () {
  "use strict";
  var times = (window.aerolaneTimes = { navigationStart: 0 });
  var log = (window.aerolaneLog = []);
  var loading = document.getElementById("loading");
  var bar = document.getElementById("progress");
  var statusLine = document.getElementById("status");

  var flags = { autopilot: "--autopilot" };
  var options = {
    level: "--level", car: "--car", mission: "--mission", seed: "--seed", scene: "--scene",
    "log-level": "--log-level",
  };

  function windowSize() {
    var w = Math.max(320, Math.round(window.innerWidth));
    var h = Math.max(240, Math.round(window.innerHeight));
    return w + "x" + h;
  }

  function gameArguments() {
    var args = ["--data-dir", "/data", "--window", windowSize()];
    new URLSearchParams(window.location.search).forEach(function (value, key) {
      if (flags[key]) {
        if (value !== "0" && value !== "false") args.push(flags[key]);
      } else if (options[key]) {
        args.push(options[key], value);
      } else {
        console.warn("aerolane: the page option '" + key + "' means nothing here; ignored");
      }
    });
    return args;
  }

  function message(text) {
    var m = document.getElementById("message");
    m.textContent = text;
    m.hidden = false;
    loading.hidden = true;
  }

  function status(text, fraction) {
    statusLine.textContent = text;
    if (fraction !== undefined) bar.style.width = Math.round(Math.min(1, Math.max(0, fraction)) * 100) + "%";
  }

  var Module = (window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: gameArguments(),
    aerolaneDataDir: "/data",
    print: function (text) {
      log.push(text);
      console.log(text);
    },
    printErr: function (text) {
      log.push(text);
      console.warn(text);
    },
    // The package loader reports "Downloading data... (LOADED/TOTAL)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m && +m[2] > 0) {
        var mb = function (b) { return (b / 1048576).toFixed(1); };
        status("Loading " + mb(+m[1]) + " of " + mb(+m[2]) + " MB", +m[1] / +m[2]);
      }
    },
    // main() has returned or handed its frames to the browser: without frames the game
    // stopped (a bad option in the address, a broken asset), and its last line says why.
    postRun: [function () {
      if (Module.aerolaneRunning) return;
      var last = log.filter(function (l) { return /\S/.test(l); }).pop() || "it ended at start";
      message("Aerolane stopped: " + last.replace(/^aerolane: /, "").replace(/ \(see --help\)$/, ""));
    }],
    onRuntimeInitialized: function () {
      times.started = performance.now();
      status("Starting", 1);
    },
    onFirstFrame: function () {
      times.firstFrame = performance.now();
      loading.hidden = true;
    },
    onQuit: function () {
      message("Thanks for playing Aerolane. Reload the page to play again.");
    },
    onAbort: function (what) {
      message("Aerolane stopped: " + what);
    },
  });

  // What the page's tests ask the running game (engine/platform/web/web.cpp).
  window.aerolane = {
    scene: function () { return Module.ccall ? Module.ccall("aerolane_scene", "string", [], []) : ""; },
    rectOf: function (path) {
      var r = Module.ccall ? Module.ccall("aerolane_rect_of", "string", ["string"], [path]) : "";
      if (!r) return null;
      var v = r.split(" ").map(Number);
      return { x: v[0], y: v[1], width: v[2], height: v[3] };
    },
    storeGet: function (key) { return Module.ccall ? Module.ccall("aerolane_store_get", "string", ["string"], [key]) : ""; },
    storeSetInt: function (key, value) { return Module.ccall("aerolane_store_set_int", "number", ["string", "number"], [key, value]) === 1; },
    // {throttle, brake, steer, speed (km/h), position [x, y, z] (m)} of the player's car, or null.
    playerCar: function () {
      var r = Module.ccall ? Module.ccall("aerolane_player_car", "string", [], []) : "";
      if (!r) return null;
      var v = r.split(" ").map(Number);
      return { throttle: v[0], brake: v[1], steer: v[2], speed: v[3], position: [v[4], v[5], v[6]] };
    },
    savesSettled: function () { return Module.ccall ? Module.ccall("aerolane_saves_settled", "number", [], []) === 1 : true; },
  };

  // ---- sound, fullscreen and landscape on the first tap
  var soundWanted = false;
  var tapped = false;
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  function fullscreenAndLandscape() {
    var root = document.documentElement;
    var request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request || document.fullscreenElement) return;
    Promise.resolve(request.call(root, { navigationUI: "hide" }))
      .then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
      })
      .catch(function (e) {
        console.info("aerolane: fullscreen or landscape not granted: " + e);
      });
  }
  function onFirstInput(event) {
    soundWanted = true;
    var ctx = audioContext();
    if (ctx && ctx.state !== "running" && !document.hidden) ctx.resume();
    if (tapped) return;
    tapped = true;
    if (event.pointerType === "touch" || event.type === "touchend") fullscreenAndLandscape();
  }
  // Browsers count a tap as a gesture when it ends (touchend, pointerup), and a key press.
  document.addEventListener("pointerup", onFirstInput, true);
  document.addEventListener("touchend", onFirstInput, { capture: true, passive: true });
  document.addEventListener("keydown", onFirstInput, true);

  // ---- a hidden page: no sound, saves copied now (it may never come back)
  document.addEventListener("visibilitychange", function () {
    var ctx = audioContext();
    if (document.hidden) {
      if (ctx && ctx.state === "running") ctx.suspend();
      if (Module.aerolaneSyncSaves) Module.aerolaneSyncSaves();
    } else if (ctx && soundWanted) {
      ctx.resume();
    }
  });
  window.addEventListener("pagehide", function () {
    if (Module.aerolaneSyncSaves) Module.aerolaneSyncSaves();
  });

  // ---- start: the asset package's loader first (it fetches alongside the game's code)
  function load(src) {
    return new Promise(function (resolve, reject) {
      var s = document.createElement("script");
      s.src = src;
      s.onload = resolve;
      s.onerror = function () { reject(new Error("cannot load " + src)); };
      document.body.appendChild(s);
    });
  }
  function start() {
    status("Loading", 0);
    load("aerolane.data.js")
      .then(function () { return load("aerolane.js"); })
      .catch(function (e) { message("Aerolane could not load: " + e.message); });
  }
  if (!window.WebGL2RenderingContext) {
    message("Aerolane needs a browser with WebGL 2.");
  } else if (navigator.locks && navigator.locks.request) {
    // A reload can ask before the page it replaces has let go: a few seconds' grace.
    var release = null;
    navigator.locks
      .request("aerolane-game", { signal: AbortSignal.timeout(4000) }, function () {
        start();
        return new Promise(function (resolve) { release = resolve; }); // held while this page lives
      })
      .catch(function (e) {
        if (e && (e.name === "TimeoutError" || e.name === "AbortError"))
          message("Aerolane is already open in another tab or window. Close it there, then reload this page.");
        else start();
      });
    window.addEventListener("pagehide", function () {
      if (release) release();
    });
  } else {
    start();
  }
})();
