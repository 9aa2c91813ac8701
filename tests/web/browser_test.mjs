// The web build end to end in headless Chromium, as a phone in landscape would play it:
// the page loads, the privacy question is answered with a tap, the menu opens, level 1
// starts from the address (?level=1&autopilot=1, the command line's options), the autopilot
// wins it and the completion panel shows; the balance is still there after a reload; a
// second tab says the game is open elsewhere; a full quota shows the can't-save notice and
// the change reaches IndexedDB once there is room; a browser killed after a save keeps it;
// an option the game refuses is shown. Screenshots of the menu and of the won level
// go to build-web/shots/. Timings are printed as "figure: NAME VALUE" lines.
//
//   node tests/web/browser_test.mjs        (tools/web/test.sh builds and runs it)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import * as h from "./harness.mjs";

h.checkBuilt();
const server = await h.serve();
const { browser, close } = await h.launch();
const page = await h.phonePage(browser);
const touch = new h.Touch(page);
const coinsOf = (record) => {
  const m = /<Coins>(-?\d+)<\/Coins>/.exec(record || "");
  return m ? Number(m[1]) : null;
};
let won = null;

const steps = [
  ["the page loads and draws its first frame", async () => {
    await h.open(page, server.url);
    const t = await page.evaluate(() => window.aerolaneTimes);
    console.log(`figure: first_frame_ms ${t.firstFrame.toFixed(0)}`);
    return `${t.firstFrame.toFixed(0)} ms after the page started`;
  }],
  ["a tap answers the privacy question", async () => {
    const yes = await h.rectOf(page, "/Canvas/Consent/Terms Panel/Panel/Yes");
    await touch.tap(h.centre(yes));
    await h.waitFor(page, "TermsShown to be stored", () => window.aerolane.storeGet("TermsShown") === "1", undefined, 10);
    return `tapped at ${JSON.stringify(h.centre(yes))}`;
  }],
  ["the menu opens", async () => {
    await h.waitFor(page, "the main menu", () => window.aerolane.scene() === "Main_Menu" &&
      window.aerolane.rectOf("/Canvas/Screens/Main Menu/Play"), undefined, 60);
    const ms = await page.evaluate(() => performance.now());
    console.log(`figure: menu_ms ${ms.toFixed(0)}`);
    await h.sleep(1500); // the menu's own entrance
    return `at ${ms.toFixed(0)} ms; ${await h.shot(page, "menu.png")}`;
  }],
  ["?level=1&autopilot=1 starts level 1", async () => {
    await h.open(page, server.url + "?level=1&autopilot=1");
    await h.waitFor(page, "the gameplay scene", () => window.aerolane.scene() === "NewGame", undefined, 60);
  }],
  ["the autopilot wins level 1 and the completion panel shows", async () => {
    const line = await h.waitFor(page, "the autopilot's result",
      () => (window.aerolaneLog || []).find((l) => /^level 1, car \d+: (won|lost)/.test(l)), undefined, 400);
    const text = await line.jsonValue();
    if (!/won/.test(text)) throw new Error(text);
    won = text;
    await h.sleep(2500); // the panel's reward counts up
    return `${text}; ${await h.shot(page, "level1_won.png")}`;
  }],
  ["the balance survives a reload", async () => {
    await h.waitFor(page, "the saves to reach IndexedDB", () => window.aerolane.savesSettled(), undefined, 30);
    const before = coinsOf(await page.evaluate(() => window.aerolane.storeGet("SaveSelectorData")));
    const printed = Number(/coins (\d+)/.exec(won)[1]);
    if (before === null || before < printed) throw new Error(`stored coins ${before}, the level printed ${printed}`);
    await h.open(page, server.url);
    const after = coinsOf(await page.evaluate(() => window.aerolane.storeGet("SaveSelectorData")));
    if (after !== before) throw new Error(`coins ${before} before the reload, ${after} after`);
    return `${after} coins`;
  }],
  ["a second tab says the game is open elsewhere", async () => {
    const second = await h.phonePage(browser);
    await second.goto(server.url, { waitUntil: "load" });
    await h.waitFor(second, "the message", () => {
      const m = document.getElementById("message");
      return m && !m.hidden && /already open/.test(m.textContent);
    }, undefined, 20);
    if (await second.evaluate(() => window.aerolaneTimes.started !== undefined))
      throw new Error("the second tab started the game too");
    await second.close();
  }],
  ["a full quota shows the can't-save notice, and the change is saved once there is room", async () => {
    await page.close(); // lets go of the game's lock
    const full = await h.phonePage(browser);
    // The browser's storage refuses every write while window.quotaFull holds.
    await full.evaluateOnNewDocument(() => {
      window.quotaFull = true;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.quotaFull) throw new DOMException("the quota is used up", "QuotaExceededError");
        return put.apply(this, args);
      };
    });
    await h.open(full, server.url);
    await full.evaluate(() => window.aerolane.storeSetInt("webQuotaProbe", 7));
    await h.rectOf(full, "/-Save Notice/Strip", 20);
    const picture = await h.shot(full, "save_notice.png");
    const log = await full.evaluate(() => window.aerolaneLog.join("\n"));
    if (!/storage for this site is full/.test(log)) throw new Error("the log does not say why");
    await full.evaluate(() => (window.quotaFull = false));
    await h.sleep(3000); // the copy is retried every 2 s
    await h.waitFor(full, "the saves to reach IndexedDB", () => window.aerolane.savesSettled(), undefined, 30);
    await h.open(full, server.url);
    const kept = await full.evaluate(() => window.aerolane.storeGet("webQuotaProbe"));
    if (kept !== "7") throw new Error(`after the reload the key holds '${kept}'`);
    await full.close();
    return picture;
  }],
  ["a killed browser keeps what was saved", async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "aerolane-web-kill-"));
    try {
      const first = await h.launch(profile);
      const tab = await h.phonePage(first.browser);
      await h.open(tab, server.url);
      await tab.evaluate(() => window.aerolane.storeSetInt("webKillProbe", 42));
      await h.waitFor(tab, "the saves to reach IndexedDB", () => window.aerolane.savesSettled(), undefined, 30);
      first.browser.process().kill("SIGKILL");
      await new Promise((resolve) => first.browser.process().once("exit", resolve));
      const again = await h.launch(profile);
      const back = await h.phonePage(again.browser);
      await h.open(back, server.url);
      const kept = await back.evaluate(() => window.aerolane.storeGet("webKillProbe"));
      await again.close();
      if (kept !== "42") throw new Error(`after the kill the key holds '${kept}'`);
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }],
  ["an option the game refuses is shown on the page", async () => {
    const bad = await h.phonePage(browser);
    await bad.goto(server.url + "?level=11", { waitUntil: "load" });
    await h.waitFor(bad, "the message", () => {
      const m = document.getElementById("message");
      return m && !m.hidden && /Aerolane stopped: --level: expected a whole number from 1 to 10/.test(m.textContent);
    }, undefined, 30);
    await bad.close();
  }],
];

let ok = false;
try {
  ok = await h.runSteps(steps);
} finally {
  await close();
  server.stop();
}
process.exit(ok ? 0 : 1);
