// Touch drives the car in the browser: on level 1 (no autopilot) a finger held on the
// on-screen accelerator moves the car (and a hidden page holds it still, with the sound
// suspended, and comes back paused until RESUME), a tap on the brake pedal presses it, and, in the
// steering-wheel mode, a finger dragged round the wheel steers while a second finger holds
// the accelerator (two touches at once). Each is read from the player's car (its inputs and
// speed, window.aerolane.playerCar()).
//
//   node tests/web/touch_test.mjs        (tools/web/test.sh builds and runs it)
import * as h from "./harness.mjs";

h.checkBuilt();
const server = await h.serve();
const { browser, close } = await h.launch();
const page = await h.phonePage(browser);
const touch = new h.Touch(page);
const car = () => page.evaluate(() => window.aerolane.playerCar());
const controls = "/Canvas/Driving Controls";

// Level 1 with its controls showing (after the intro countdown).
async function startLevel() {
  await h.open(page, server.url + "?level=1");
  return h.rectOf(page, `${controls}/Buttons/Accelerate`, 90);
}

const steps = [
  ["the consent is answered once, so that levels start straight away", async () => {
    await h.open(page, server.url);
    await touch.tap(h.centre(await h.rectOf(page, "/Canvas/Consent/Terms Panel/Panel/Yes")));
    await h.waitFor(page, "TermsShown", () => window.aerolane.storeGet("TermsShown") === "1", undefined, 10);
  }],
  ["a finger on the accelerator drives the car forward", async () => {
    const pedal = h.centre(await startLevel());
    await h.sleep(1000);
    const still = await car();
    await touch.down(1, pedal);
    await h.sleep(2500);
    const held = await car();
    await touch.up(1);
    await h.sleep(300);
    const after = await car();
    if (!(held.throttle > 0.5)) throw new Error(`throttle ${held.throttle} while held`);
    if (!(held.speed > still.speed + 5)) throw new Error(`speed ${still.speed} -> ${held.speed} km/h`);
    if (after.throttle !== 0) throw new Error(`throttle ${after.throttle} after the finger left`);
    return `${still.speed.toFixed(1)} -> ${held.speed.toFixed(1)} km/h`;
  }],
  ["a hidden page holds the game still and silent, and it comes back paused until RESUME", async () => {
    const pedal = h.centre(await startLevel());
    const setHidden = (hidden) =>
      page.evaluate((value) => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
    await h.sleep(1000);
    await touch.down(1, pedal);
    await h.sleep(1000);
    const start = await car();
    await h.sleep(500);
    const driving = await car();
    await setHidden(true);
    await h.sleep(300);
    const a = await car();
    await h.sleep(1200);
    const b = await car();
    const sound = await page.evaluate(() => window.Module.SDL2 && window.Module.SDL2.audioContext.state);
    await setHidden(false);
    // As a window sent to the background: the level's pause panel is up when the player is back.
    const resume = await h.rectOf(page, "/Canvas/Pause Panel/Panel/Resume", 5);
    await touch.up(1);
    await h.sleep(500);
    const c = await car();
    await touch.tap(h.centre(resume));
    await h.waitFor(page, "the pause panel to close",
      () => !window.aerolane.rectOf("/Canvas/Pause Panel/Panel/Resume"), undefined, 5);
    await touch.down(1, pedal);
    await h.sleep(1000);
    const d = await car();
    await touch.up(1);
    const moved = (p, q) => Math.hypot(q.position[0] - p.position[0], q.position[2] - p.position[2]);
    if (!(moved(start, driving) > 0.5)) throw new Error(`the car went ${moved(start, driving).toFixed(2)} m before`);
    if (moved(a, b) > 0.01) throw new Error(`the car went ${moved(a, b).toFixed(2)} m while hidden`);
    if (sound !== "suspended") throw new Error(`the sound is '${sound}' while hidden`);
    if (moved(b, c) > 0.01) throw new Error(`the car went ${moved(b, c).toFixed(2)} m under the pause panel`);
    if (!(moved(c, d) > 1)) throw new Error(`the car went ${moved(c, d).toFixed(2)} m in 1 s after RESUME`);
    return `0 m in 1.2 s hidden, 0 m paused, ${moved(c, d).toFixed(1)} m in 1 s after RESUME`;
  }],
  ["a tap on the brake pedal presses it", async () => {
    const brake = h.centre(await h.rectOf(page, `${controls}/Buttons/Brake`));
    await touch.down(2, brake);
    await h.sleep(250);
    const pressed = await car();
    await touch.up(2);
    if (!(pressed.brake > 0.5)) throw new Error(`brake ${pressed.brake} while the finger is on it`);
  }],
  ["in the wheel mode a drag round the wheel steers while a second finger accelerates", async () => {
    if (!(await page.evaluate(() => window.aerolane.storeSetInt("vehicle.inputMode", 2))))
      throw new Error("the input mode could not be stored");
    await h.waitFor(page, "the saves to reach IndexedDB", () => window.aerolane.savesSettled(), undefined, 30);
    const pedal = h.centre(await startLevel());
    const wheel = await h.rectOf(page, `${controls}/Wheel`);
    const hub = h.centre(wheel);
    const radius = Math.min(wheel.width, wheel.height) * 0.38;
    await touch.down(1, pedal);
    // From the top of the rim a quarter turn clockwise, in small steps as a finger moves.
    const at = (deg) => ({
      x: hub.x + radius * Math.sin((deg * Math.PI) / 180),
      y: hub.y - radius * Math.cos((deg * Math.PI) / 180),
    });
    await touch.down(2, at(0));
    for (let deg = 5; deg <= 90; deg += 5) {
      await touch.move(2, at(deg));
      await h.sleep(30);
    }
    await h.sleep(1500);
    const turning = await car();
    await touch.up(2);
    await touch.up(1);
    if (!(turning.steer > 0.3)) throw new Error(`steer ${turning.steer} with the wheel turned right`);
    if (!(turning.throttle > 0.5)) throw new Error(`throttle ${turning.throttle} with the other finger down`);
    if (!(turning.speed > 3)) throw new Error(`speed ${turning.speed} km/h`);
    return `steer ${turning.steer.toFixed(2)}, ${turning.speed.toFixed(1)} km/h; ${await h.shot(page, "wheel.png")}`;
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
