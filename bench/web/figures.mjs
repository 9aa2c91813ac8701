// The web build's figures for BENCHMARKS.md, in headless Chromium (SwiftShader WebGL 2) on
// two cores (taskset -c 0,1), against the desktop build on llvmpipe on the same two cores:
// - frames per second of levels 1 and 10 driven by the autopilot, at 1280x720 and at phone
//   size (844x390), counted over 10 s of driving (the page's animation frames; the browser
//   caps them at 60, the desktop's offscreen window has no such cap);
// - time from the page's start to the first frame and to the menu (privacy question
//   already answered: the start-up chain waits 2 s and 5 s by design);
// - download size (wasm + data, raw and gzip -9) and the tab's memory (the renderer's
//   resident set, the wasm heap).
//
//   node bench/web/figures.mjs      (after tools/build.sh web and tools/build.sh all)
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import * as h from "../../tests/web/harness.mjs";

h.checkBuilt();
const cores = "0,1";
const wrapper = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "aerolane-figures-")), "chromium");
fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cores} ${h.findChromium()} "$@"\n`, { mode: 0o755 });
process.env.AEROLANE_CHROMIUM = wrapper;

const server = await h.serve();
const { browser, close } = await h.launch();
const results = [];
const say = (line) => {
  results.push(line);
  console.log(line);
};

// Resident memory of the renderer processes under the browser (the tab), in MB.
function tabMemoryMb() {
  const root = browser.process().pid;
  const all = execFileSync("ps", ["-e", "-o", "pid=,ppid=,rss=,args="], { encoding: "utf8" }).trim().split("\n");
  const rows = all.map((l) => {
    const m = /^\s*(\d+)\s+(\d+)\s+(\d+)\s+(.*)$/.exec(l);
    return { pid: +m[1], ppid: +m[2], rss: +m[3], args: m[4] };
  });
  const under = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const r of rows) if (!under.has(r.pid) && under.has(r.ppid)) (under.add(r.pid), (grew = true));
  }
  const renderers = rows.filter((r) => under.has(r.pid) && /--type=renderer/.test(r.args));
  return Math.max(0, ...renderers.map((r) => r.rss)) / 1024;
}

async function webFps(size, level) {
  const page = await h.phonePage(browser, size);
  await h.open(page, `${server.url}?level=${level}&autopilot=1`);
  await h.rectOf(page, "/Canvas/Driving Controls/Buttons/Accelerate", 120);
  await h.sleep(2000);
  const fps = await page.evaluate(
    () =>
      new Promise((resolve) => {
        let frames = 0;
        const start = performance.now();
        const tick = (now) => {
          frames++;
          if (now - start < 10000) requestAnimationFrame(tick);
          else resolve((frames * 1000) / (now - start));
        };
        requestAnimationFrame(tick);
      }),
  );
  const heap = await page.evaluate(() => (window.Module.HEAPU8 ? window.Module.HEAPU8.length / 1048576 : 0));
  const rss = tabMemoryMb();
  await page.close();
  return { fps, heap, rss };
}

function desktopFps(size, level) {
  const exe = path.join(h.repo, "build", "aerolane");
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "aerolane-figures-data-"));
  const r = spawnSync("taskset", ["-c", cores, exe, "--level", String(level), "--autopilot", "--seconds", "14",
    "--window", `${size.width}x${size.height}`, "--windowed", "--data-dir", data],
  { env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }, encoding: "utf8" });
  fs.rmSync(data, { recursive: true, force: true });
  const m = /([\d.]+) frames per second/.exec(r.stderr + r.stdout);
  return m ? Number(m[1]) : NaN;
}

// ---- start-up: three fresh loads of the page with the question answered
{
  const page = await h.phonePage(browser);
  await h.open(page, server.url);
  const touch = new h.Touch(page);
  await touch.tap(h.centre(await h.rectOf(page, "/Canvas/Consent/Terms Panel/Panel/Yes")));
  await h.waitFor(page, "TermsShown", () => window.aerolane.storeGet("TermsShown") === "1", undefined, 10);
  await h.waitFor(page, "saves", () => window.aerolane.savesSettled(), undefined, 30);
  const first = [], menu = [];
  for (let i = 0; i < 3; i++) {
    await h.open(page, server.url);
    first.push(await page.evaluate(() => window.aerolaneTimes.firstFrame));
    await h.waitFor(page, "the menu", () => window.aerolane.scene() === "Main_Menu", undefined, 60);
    menu.push(await page.evaluate(() => performance.now()));
  }
  const med = (v) => v.sort((a, b) => a - b)[1];
  say(`page start to first frame: ${med(first).toFixed(0)} ms (median of 3; ${first.map((v) => v.toFixed(0)).join(", ")})`);
  say(`page start to menu: ${med(menu).toFixed(0)} ms (median of 3)`);
  await page.close();
}

// ---- frames per second
for (const size of [{ width: 1280, height: 720 }, h.phone]) {
  for (const level of [1, 10]) {
    const web = await webFps(size, level);
    const desk = desktopFps(size, level);
    say(`level ${level} at ${size.width}x${size.height}: web ${web.fps.toFixed(1)} fps, desktop ${desk.toFixed(1)} fps; ` +
        `tab ${web.rss.toFixed(0)} MB resident, wasm heap ${web.heap.toFixed(0)} MB`);
  }
}

// ---- download size
let raw = 0, gz = 0;
for (const f of ["aerolane.wasm", "aerolane.data", "aerolane.js", "aerolane.data.js", "index.html", "page.js", "page.css"]) {
  const bytes = fs.readFileSync(path.join(h.pageDir, f));
  const z = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += z;
  say(`size ${f}: ${(bytes.length / 1048576).toFixed(2)} MB, gzip ${(z / 1048576).toFixed(2)} MB`);
}
say(`size in all: ${(raw / 1048576).toFixed(2)} MB, gzip ${(gz / 1048576).toFixed(2)} MB`);

await close();
server.stop();
