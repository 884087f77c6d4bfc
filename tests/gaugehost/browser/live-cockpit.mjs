// The live cockpit in a real browser: starts `gaugehost --serve` on a free port, drives headless
// Chromium through its DevTools protocol to turn the COM 1 inner knob and hold AP, and checks the
// served picture and the log; then bad requests, "Save as scenario" replayed, and Ctrl-C.
// usage: node --experimental-websocket live-cockpit.mjs GAUGEHOST CHROMIUM [SCREENSHOT.png]
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const [gaugehost, chromium, screenshotPath] = process.argv.slice(2);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "gaugehost-live-browser-"));
const out = path.join(folder, "out");
const children = [];
let failures = 0;

function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}
function fatal(what) {
  console.log("FAIL " + what);
  for (const child of children) child.kill("SIGKILL");
  process.exit(1);
}
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
async function until(what, test, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) fatal("timed out waiting for " + what);
    await sleep(100);
  }
}
function logRecords() {
  const file = path.join(out, "events.jsonl");
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, "utf8").split("\n").filter(l => l.endsWith("}")).map(l => JSON.parse(l));
}

if (!fs.existsSync(chromium)) fatal("no Chromium at " + chromium + " (Debian's chromium package is needed)");
if (!fs.existsSync(gaugehost)) fatal("no gaugehost at " + gaugehost);

// --- gaugehost --serve on a free port
const host = spawn(gaugehost, ["--serve", "--port", "0", "-o", out], { stdio: ["ignore", "pipe", "pipe"] });
children.push(host);
let hostOutput = "";
host.stdout.on("data", d => { hostOutput += d; });
host.stderr.on("data", d => { hostOutput += d; });
const hostExit = new Promise(resolve => host.on("exit", (code, signal) => resolve({ code, signal })));
const port = await until("the server's address", () => (hostOutput.match(/127\.0\.0\.1:(\d+)\//) || [])[1]);
const base = `http://127.0.0.1:${port}`;

// --- headless Chromium with a fresh profile, nothing fetched in the background
const profile = path.join(folder, "profile");
const flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-port=0",
  "--window-size=1280,1100", "about:blank"];
if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox");
const browser = spawn(chromium, flags, { stdio: "ignore" });
children.push(browser);
const devtools = await until("Chromium's DevTools port", () => {
  try { return fs.readFileSync(path.join(profile, "DevToolsActivePort"), "utf8").split("\n")[0]; } catch { return null; }
});
const targets = await until("a page target", async () => {
  try {
    const list = await (await fetch(`http://127.0.0.1:${devtools}/json/list`)).json();
    return list.find(t => t.type === "page");
  } catch { return null; }
});
const socket = new WebSocket(targets.webSocketDebuggerUrl);
await new Promise((resolve, reject) => { socket.onopen = resolve; socket.onerror = reject; });
let nextId = 1;
const waiting = new Map();
const consoleErrors = [];
socket.onmessage = message => {
  const data = JSON.parse(message.data);
  if (data.id && waiting.has(data.id)) { waiting.get(data.id)(data); waiting.delete(data.id); }
  if (data.method === "Runtime.exceptionThrown") consoleErrors.push(JSON.stringify(data.params.exceptionDetails));
};
function send(method, params = {}) {
  const id = nextId++;
  socket.send(JSON.stringify({ id, method, params }));
  return new Promise(resolve => waiting.set(id, resolve));
}
async function evaluate(expression) {
  const reply = await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
  if (reply.result.exceptionDetails) fatal("page script failed: " + JSON.stringify(reply.result.exceptionDetails));
  return reply.result.result.value;
}
await send("Runtime.enable");
await send("Page.enable");
await send("Page.navigate", { url: base + "/" });
const drawn = await until("the controls on the page", () => evaluate("document.querySelectorAll('.control').length"));
check(drawn > 60, `the page draws the controls (${drawn})`);

// A region of the served avionics picture, as the browser decodes it.
const regionOf = (x0, y0, x1, y1) => evaluate(`(async () => {
  const image = new Image();
  image.src = "/api/picture?name=avionics&t=" + Math.random();
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = image.width; canvas.height = image.height;
  const context = canvas.getContext("2d");
  context.drawImage(image, 0, 0);
  const data = context.getImageData(${x0}, ${y0}, ${x1 - x0}, ${y1 - y0}).data;
  let hash = 0;
  for (let i = 0; i < data.length; i++) hash = (hash * 31 + data[i]) >>> 0;
  return image.width + "x" + image.height + ":" + hash;
})()`);
const status = async () => (await fetch(base + "/api/status")).json();
async function centreOf(name, side) {
  const box = await evaluate(`(() => { const r = document.getElementById("control-${name}").getBoundingClientRect();
    return [r.left, r.top, r.width, r.height]; })()`);
  return { x: box[0] + box[2] * (side === "right" ? 0.8 : 0.5), y: box[1] + box[3] / 2 };
}
async function centreOfElement(id) {
  const box = await evaluate(`(() => { const r = document.getElementById("${id}").getBoundingClientRect();
    return [r.left, r.top, r.width, r.height]; })()`);
  return { x: box[0] + box[2] / 2, y: box[1] + box[3] / 2 };
}
async function mouse(type, point) {
  await send("Input.dispatchMouseEvent", { type, x: point.x, y: point.y, button: "left", clickCount: 1 });
}
const cockpitWrites = name => logRecords().filter(r => r.kind === "named_write" && r.source === "cockpit" && r.name === name);

// The cockpit is powered from the start; the autopilot's self test and COM 1's start are over by 9 s.
await until("9 s of the run", async () => (await status()).time >= 9.0, 40000);
const com1Before = await regionOf(0, 0, 360, 94);
await sleep(700);
check(com1Before === await regionOf(0, 0, 360, 94), "COM 1's display stands still before the knob is touched");
check(com1Before.startsWith("1024x447:"), "the served avionics picture is 1024 x 447");

// --- COM 1 inner knob: a click on its right half steps it up
await mouse("mouseMoved", await centreOf("Com1FreqInnerKnob", "right"));
await mouse("mousePressed", await centreOf("Com1FreqInnerKnob", "right"));
await mouse("mouseReleased", await centreOf("Com1FreqInnerKnob", "right"));
await until("the knob's step in the log", () => cockpitWrites("Com1FreqInnerKnob").length === 1);
check(cockpitWrites("Com1FreqInnerKnob")[0].value === 1, "the knob stepped up by one");
await until("COM 1's answer", () => logRecords().some(r => r.event === "COM_RADIO_FRACT_INC"));
check(true, "COM 1 sent COM_RADIO_FRACT_INC for the step");
// The pictures are made a few times a second on the frame thread: a loaded machine may take longer.
await until("COM 1's display to change in the served picture", async () => (await regionOf(0, 0, 360, 94)) !== com1Before);
check(true, "COM 1's display changed in the served picture");

// --- AP held for half a second
const apBefore = await regionOf(427, 252, 1024, 447);
const ap = await centreOf("kap140_ap_button");
await mouse("mouseMoved", ap);
await mouse("mousePressed", ap);
await sleep(500);
await mouse("mouseReleased", ap);
await until("the AP button's release in the log", () => cockpitWrites("kap140_ap_button").length === 2);
const apWrites = cockpitWrites("kap140_ap_button").map(r => r.value);
check(apWrites[0] === 1 && apWrites[1] === 0, "AP was pressed and released: " + JSON.stringify(apWrites));
await until("the autopilot engaging", () => logRecords().some(r => r.event === "AP_MASTER"));
check(true, "the autopilot engaged (AP_MASTER in the log)");
await until("the autopilot's display to change in the served picture",
  async () => (await regionOf(427, 252, 1024, 447)) !== apBefore);
check(true, "the autopilot's display changed in the served picture");

// --- pause holds the virtual time; 4x runs it four times as fast as the wall clock
const pauseButton = await centreOfElement("pause");
await mouse("mousePressed", pauseButton);
await mouse("mouseReleased", pauseButton);
await until("the pause", async () => (await status()).paused === true);
const pausedAt = (await status()).time;
await sleep(1000);
check((await status()).time === pausedAt, "the virtual time stands still while paused");
await mouse("mousePressed", pauseButton);
await mouse("mouseReleased", pauseButton);
await evaluate(`(() => { const s = document.getElementById("speed"); s.value = "4"; s.dispatchEvent(new Event("change")); })()`);
await until("4x", async () => (await status()).speed === 4 && (await status()).paused === false);
const fastFrom = (await status()).time;
const wallFrom = Date.now();
await sleep(3000);
const ratio = ((await status()).time - fastFrom) / ((Date.now() - wallFrom) / 1000);
check(ratio > 1.8 && ratio < 4.6, "at 4x the virtual time runs " + ratio.toFixed(2) + " times the wall clock");
await evaluate(`(() => { const s = document.getElementById("speed"); s.value = "1"; s.dispatchEvent(new Event("change")); })()`);

// --- a mark, for the saved scenario
await evaluate(`document.getElementById("mark").click()`);
await until("the mark", async () => (await (await fetch(base + "/api/scenario")).text()).includes("mark-01"));

// --- bad requests: refused, and nothing reaches the cockpit
const writesBefore = logRecords().filter(r => r.source === "cockpit").length;
const refused = await evaluate(`(async () => {
  const post = (path, body) => fetch(path, { method: "POST", body: new URLSearchParams(body) }).then(r => r.status);
  return [
    await post("/api/control", { name: "NoSuchKnob", op: "turn", value: "1" }),
    await post("/api/control", { name: "Com1FreqInnerKnob", op: "turn", value: "7" }),
    await post("/api/control", { name: "Com1FreqInnerKnob", op: "turn", value: "1", extra: "1" }),
    await post("/api/control", { name: "Com1OnOff", op: "set", value: "1e400" }),
    await post("/api/control", { name: "x".repeat(5000), op: "set", value: "1" }),
    await post("/api/speed", { factor: "100" }),
    await post("/api/pause", { on: "maybe" }),
    await fetch("/api/picture?name=../../etc/passwd").then(r => r.status),
    await fetch("/no/such/page").then(r => r.status),
  ];
})()`);
check(JSON.stringify(refused) === JSON.stringify([400, 400, 400, 400, 413, 400, 400, 404, 404]),
  "bad requests are refused: " + JSON.stringify(refused));
function raw(method, pathName, headers) {
  return new Promise(resolve => {
    const request = http.request({ host: "127.0.0.1", port, method, path: pathName, headers }, r => { r.resume(); resolve(r.statusCode); });
    request.on("error", () => resolve(-1));
    request.end(method === "POST" ? "name=Com1FreqInnerKnob&op=turn&value=1" : undefined);
  });
}
const form = { "Content-Type": "application/x-www-form-urlencoded" };
check(await raw("GET", "/api/status", { Host: "attacker.example:" + port }) === 403, "another Host name is refused");
check(await raw("POST", "/api/control", { ...form, Origin: "http://attacker.example" }) === 403,
  "an action from another origin is refused");
await sleep(800);
check(logRecords().filter(r => r.source === "cockpit").length === writesBefore, "no refused request reached the cockpit");

if (screenshotPath) {
  const shot = await send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(screenshotPath, Buffer.from(shot.result.data, "base64"));
}
check(consoleErrors.length === 0, "no script error on the page " + consoleErrors.join(" "));

// --- Save as scenario: the download replays with gaugehost
const saved = path.join(folder, "saved.toml");
fs.writeFileSync(saved, await (await fetch(base + "/api/scenario")).text());

// --- Ctrl-C: the server stops, the modules unload
host.kill("SIGINT");
const exit = await Promise.race([hostExit, sleep(30000).then(() => null)]);
check(exit !== null && exit.code === 0, "gaugehost stops cleanly on SIGINT: " + JSON.stringify(exit) + " " + hostOutput);
const unloads = logRecords().filter(r => r.kind === "module_unload");
check(unloads.length === 2 && unloads.every(r => r.unloaded === true), "both modules were unloaded");
check(fs.existsSync(path.join(out, "summary.json")), "the run's summary was written");

const replayOut = path.join(folder, "replay");
const replay = spawnSync(gaugehost, [saved, "-q", "-o", replayOut], { encoding: "utf8", timeout: 120000 });
check(replay.status === 0, "the saved scenario replays: " + replay.stderr);
check(fs.existsSync(path.join(replayOut, "mark-01_avionics.png")), "the mark became a screenshot");
const replayLog = fs.readFileSync(path.join(replayOut, "events.jsonl"), "utf8");
check(replayLog.includes("COM_RADIO_FRACT_INC") && replayLog.includes("\"AP_MASTER\""),
  "the replay turns the knob and engages the autopilot again");

socket.close();
const browserExit = new Promise(resolve => browser.on("exit", resolve));
browser.kill("SIGTERM");
await Promise.race([browserExit, sleep(10000)]);
if (failures === 0) {
  try { fs.rmSync(folder, { recursive: true, force: true }); } catch { /* the profile still in use: left in /tmp */ }
}
console.log(failures === 0 ? "all checks passed" : `${failures} check(s) failed; files in ${folder}`);
process.exit(failures === 0 ? 0 : 1);
