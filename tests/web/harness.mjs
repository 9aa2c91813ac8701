// What the browser tests share: the page served from the web build, Debian's chromium
// driven through its DevTools protocol (puppeteer-core: no browser of its own), WebGL 2 on
// the CPU (SwiftShader), a phone-sized landscape viewport with touch, and real touches
// (Input.dispatchTouchEvent, several fingers at once) at the places the game reports for its
// widgets (window.aerolane, web/page.js).
//
// Settings: AEROLANE_CHROMIUM (else chromium on PATH), AEROLANE_WEB_PAGE (else
// build-web/game/page), AEROLANE_WEB_SHOTS (where screenshots go; else build-web/shots).
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, "..", "..");
export const pageDir = process.env.AEROLANE_WEB_PAGE || path.join(repo, "build-web", "game", "page");
export const shotsDir = process.env.AEROLANE_WEB_SHOTS || path.join(repo, "build-web", "shots");
export const phone = { width: 844, height: 390 };

// Stops the test with a message that says what is missing (a missing tool fails, never skips).
export function die(message) {
  console.error(`web test: ${message}`);
  process.exit(1);
}

export function findChromium() {
  const named = process.env.AEROLANE_CHROMIUM;
  if (named) {
    if (!fs.existsSync(named)) die(`AEROLANE_CHROMIUM=${named} does not exist`);
    return named;
  }
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  die("chromium not found on PATH (tools/setup.sh web installs Debian's; AEROLANE_CHROMIUM names another)");
}

export function checkBuilt() {
  for (const f of ["index.html", "aerolane.js", "aerolane.wasm", "aerolane.data", "aerolane.data.js"])
    if (!fs.existsSync(path.join(pageDir, f)))
      die(`${path.join(pageDir, f)} is missing: build the web version first (tools/build.sh web)`);
}

// The static server of the project (tools/web/serve.py) on a free port; resolves to its
// address and a stop function.
export function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [path.join(repo, "tools", "web", "serve.py"), pageDir, "--port", "0"], {
      env: { ...process.env, AEROLANE_SERVE_QUIET: "1" },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (m) resolve({ url: m[0], stop: () => child.kill() });
    });
    child.on("exit", (code) => reject(new Error(`the server stopped (${code}): ${out}`)));
  });
}

// A browser on a fresh profile, or on `profile` (a folder kept after close, for a test that
// starts the browser again on the same saves).
export async function launch(profile = null) {
  const executablePath = findChromium();
  const args = [
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
    "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic",
  ];
  // Chromium's sandbox does not start as root (CI runs as root); users' runs keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), "aerolane-web-"));
  const browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir, protocolTimeout: 300000 });
  const close = async () => {
    await browser.close().catch(() => {});
    if (!profile) fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { browser, close };
}

// A phone-sized landscape page with touch; the game's output lines are echoed when
// AEROLANE_WEB_VERBOSE=1 and kept in window.aerolaneLog either way.
export async function phonePage(browser, size = phone) {
  const page = await browser.newPage();
  await page.setViewport({ ...size, isMobile: true, hasTouch: true, isLandscape: size.width > size.height, deviceScaleFactor: 1 });
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
  if (process.env.AEROLANE_WEB_VERBOSE === "1") page.on("console", (m) => console.log(`page: ${m.text()}`));
  return page;
}

export async function waitFor(page, what, fn, arg, seconds) {
  try {
    return await page.waitForFunction(fn, { timeout: seconds * 1000, polling: 100 }, arg);
  } catch (e) {
    const tail = await page.evaluate(() => (window.aerolaneLog || []).slice(-15).join("\n")).catch(() => "");
    throw new Error(`timed out after ${seconds} s waiting for ${what}\nthe game's last lines:\n${tail}`);
  }
}

export async function open(page, url) {
  await page.goto(url, { waitUntil: "load" });
  await waitFor(page, "the first frame", () => window.aerolaneTimes && window.aerolaneTimes.firstFrame, undefined, 120);
}

export async function rectOf(page, objectPath, seconds = 30) {
  await waitFor(page, `${objectPath} to show`, (p) => window.aerolane && window.aerolane.rectOf(p), objectPath, seconds);
  return page.evaluate((p) => window.aerolane.rectOf(p), objectPath);
}

export const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

// Fingers on the screen, through the DevTools protocol (several at once).
export class Touch {
  constructor(page) {
    this.page = page;
    this.points = new Map();
  }
  async session() {
    if (!this.client) this.client = await this.page.createCDPSession();
    return this.client;
  }
  async send(type) {
    const touchPoints = type === "touchEnd" ? [] : [...this.points].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
    await (await this.session()).send("Input.dispatchTouchEvent", { type, touchPoints });
  }
  async down(id, p) {
    this.points.set(id, p);
    await this.send("touchStart");
  }
  async move(id, p) {
    this.points.set(id, p);
    await this.send("touchMove");
  }
  // Lifting one finger of several sends the others alone: the protocol releases the missing one.
  async up(id) {
    this.points.delete(id);
    await this.send(this.points.size ? "touchMove" : "touchEnd");
  }
  async tap(p) {
    await this.down(99, p);
    await sleep(80);
    await this.up(99);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function shot(page, name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  const file = path.join(shotsDir, name);
  await page.screenshot({ path: file });
  return file;
}

// Runs named steps in order, one line each, and ends with the plain "N passed, N failed".
export async function runSteps(steps) {
  let passed = 0,
    failed = 0;
  for (const [name, fn] of steps) {
    const t0 = Date.now();
    try {
      const note = await fn();
      passed++;
      console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)${note ? ": " + note : ""}`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}: ${e.message}`);
      break; // later steps build on this one
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0;
}
