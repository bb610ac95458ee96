// The web page's speed in Debian's Chromium: how long after the start of
// loading the page window.tunepack.ready resolves, and how long
// window.tunepack.convert takes for a MIDI file, beside the native program's
// wall time for the same conversion (tunepack -q --report=json -o out.sng).
//
//     node bench/web.mjs [MIDI file ...]      (default: examples/example.mid)
//
// Needs the wasm and native builds (build-wasm/web, build/app/tunepack) and
// playwright-core (npm ci in web/). TUNEPACK_NATIVE, CHROMIUM and
// TUNEPACK_WEB_SITE override where the program, the browser and the page are.
// The targets: ready within 1 s, the example converted within 100 ms.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const site = process.env.TUNEPACK_WEB_SITE || path.join(root, 'build-wasm/web');
const native = process.env.TUNEPACK_NATIVE || path.join(root, 'build/app/tunepack');
const chromiumpath = process.env.CHROMIUM || '/usr/bin/chromium';
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');
const files = process.argv.length > 2 ? process.argv.slice(2) : [path.join(root, 'examples/example.mid')];
const loads = 7, runs = 25;

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const range = (xs) => Math.min(...xs).toFixed(1) + '..' + Math.max(...xs).toFixed(1);

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
  { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((resolve) => {
  let text = '';
  server.stdout.on('data', (d) => { text += d; const m = /port (\d+)/.exec(text); if (m) resolve(m[1]); });
});
const url = 'http://127.0.0.1:' + port + '/index.html';
const browser = await chromium.launch({ executablePath: chromiumpath, args: ['--no-sandbox'] });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const ready = [];
  let page;
  for (let i = 0; i < loads; ++i) {
    if (page) await page.close();
    page = await context.newPage();
    await page.goto(url, { waitUntil: 'commit' });
    await page.waitForFunction(() => window.tunepack !== undefined, null, { polling: 5 });
    ready.push(await page.evaluate(async () => { await window.tunepack.ready; return performance.now(); }));
  }
  console.log(`page ready: median ${median(ready).toFixed(1)} ms after navigation start (${range(ready)} ms, ${loads} loads)`);
  console.log(`tunepack.wasm: ${fs.statSync(path.join(site, 'tunepack.wasm')).size} bytes, tunepack.js: ${fs.statSync(path.join(site, 'tunepack.js')).size} bytes`);
  for (const file of files) {
    const name = path.basename(file);
    const bytes = fs.readFileSync(file);
    const page_ms = await page.evaluate(async ({ name, b64, runs }) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const times = [];
      for (let i = 0; i < runs; ++i) {
        const t = performance.now();
        const r = await window.tunepack.convert([{ name, bytes }], {});
        times.push(performance.now() - t);
        if (r.status > 1) throw new Error(r.messages);
      }
      return times;
    }, { name, b64: bytes.toString('base64'), runs });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tunepack-bench-'));
    fs.writeFileSync(path.join(dir, name), bytes);
    const native_ms = [];
    for (let i = 0; i < runs; ++i) {
      const t = process.hrtime.bigint();
      spawnSync(native, ['-q', '--report=json', '-o', 'out.sng', '--', name], { cwd: dir });
      native_ms.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    fs.rmSync(dir, { recursive: true, force: true });
    const p = median(page_ms), n = median(native_ms);
    console.log(`${name} (${bytes.length} bytes): page ${p.toFixed(1)} ms (${range(page_ms)}), ` +
      `native ${n.toFixed(1)} ms (${range(native_ms)}), page/native ${(p / n).toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.kill();
}
